// Importing true-colour pictures: a 1024 x 1024 RGBA PNG made into a sprite (read, colour
// matching, crop, scanline form) should take under 50 ms. The two halves are also measured on
// their worst cases: reading a picture of pure noise, which zlib cannot shrink, and matching a
// picture whose every pixel is opaque and nearly every one a colour of its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "framework/Files.h"
#include "framework/Messages.h"
#include "sprites/CRctImage.h"
#include "sprites/ImageFormats.h"
#include "sprites/PngFile.h"
#include "sprites/SpriteFromPicture.h"
#include "support/PngFixtures.h"

namespace {

constexpr int kSide = 1024;
// The opaque part, as large as the scanline form allows (row offsets stop at 65535).
constexpr int kOpaqueSide = 240;

class SilentSink final : public IMessageSink {
public:
    void ShowMessage(const std::string&, MessageKind) override {}
    bool AskYesNo(const std::string&) override { return false; }
};

// Painted art on a see-through canvas, as paint programs save it: in the middle a noisy painted
// square, around it a soft shadow fading out (alpha below 128, so transparent), and clear pixels
// (all four bytes 0) everywhere else.
pngtest::PngRecipe CanvasPicture()
{
    std::mt19937 random(1024);
    pngtest::PngRecipe recipe;
    recipe.width = kSide;
    recipe.height = kSide;
    recipe.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    recipe.samples.resize(static_cast<size_t>(kSide) * kSide * 4);
    const int start = (kSide - kOpaqueSide) / 2;
    const int end = start + kOpaqueSide;
    constexpr int kShadow = 120;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            uint16_t* pixel = &recipe.samples[(static_cast<size_t>(y) * kSide + static_cast<size_t>(x)) * 4];
            const int outside = std::max({start - x, x - (end - 1), start - y, y - (end - 1), 0});
            if (outside == 0) {
                const int noise = static_cast<int>(random() % 24);
                pixel[0] = static_cast<uint16_t>((x * 2 + noise) & 0xFF);
                pixel[1] = static_cast<uint16_t>((y * 3 + noise) & 0xFF);
                pixel[2] = static_cast<uint16_t>(((x + y) / 4 + noise / 2) & 0xFF);
                pixel[3] = 255;
            } else if (outside < kShadow) {
                pixel[3] = static_cast<uint16_t>(120 - outside);
            }
        }
    }
    return recipe;
}

// The same size with noise in every channel of every pixel: what compresses worst.
pngtest::PngRecipe NoisyPicture()
{
    std::mt19937 random(99);
    pngtest::PngRecipe recipe;
    recipe.width = kSide;
    recipe.height = kSide;
    recipe.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    recipe.samples.resize(static_cast<size_t>(kSide) * kSide * 4);
    for (uint16_t& sample : recipe.samples)
        sample = static_cast<uint16_t>(random() & 0xFF);
    return recipe;
}

// Every pixel opaque; red and green walk the plane, blue is noise.
Picture WorstCasePicture()
{
    std::mt19937 random(7);
    Picture picture;
    picture.kind = Picture::Kind::Rgba;
    picture.width = kSide;
    picture.height = kSide;
    picture.rgba.resize(static_cast<size_t>(kSide) * kSide * 4);
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        const size_t pixel = i / 4;
        picture.rgba[i] = static_cast<uint8_t>(pixel % kSide / 4);
        picture.rgba[i + 1] = static_cast<uint8_t>(pixel / kSide / 4);
        picture.rgba[i + 2] = static_cast<uint8_t>(random());
        picture.rgba[i + 3] = 255;
    }
    return picture;
}

void BM_ImportRgbaPng1024(benchmark::State& state)
{
    SilentSink sink;
    SetMessageSink(&sink);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("corvane-bench-" + std::to_string(::getpid()) + ".png");
    const pngtest::Bytes file = pngtest::WritePng(CanvasPicture());
    if (!WriteFileAtomic(path.string(), file.data(), file.size())) {
        state.SkipWithError("the picture could not be written");
        SetMessageSink(nullptr);
        return;
    }
    for (auto _ : state) {
        CRctImage sprite(0);
        if (!sprite.LoadBitmapFile(path.string())) {
            state.SkipWithError("the picture was not imported");
            break;
        }
        benchmark::DoNotOptimize(sprite.GetData().data());
    }
    std::filesystem::remove(path);
    SetMessageSink(nullptr);
}
BENCHMARK(BM_ImportRgbaPng1024)->Unit(benchmark::kMillisecond);

void BM_ReadNoisyRgbaPng1024(benchmark::State& state)
{
    const pngtest::Bytes file = pngtest::WritePng(NoisyPicture());
    for (auto _ : state) {
        Picture picture;
        if (ParsePngFile(file.data(), file.size(), picture) != PictureReadResult::Ok) {
            state.SkipWithError("the picture was not read");
            break;
        }
        benchmark::DoNotOptimize(picture.rgba.data());
    }
}
BENCHMARK(BM_ReadNoisyRgbaPng1024)->Unit(benchmark::kMillisecond);

void BM_MatchOpaqueDistinctColours1024(benchmark::State& state)
{
    const Picture picture = WorstCasePicture();
    for (auto _ : state) {
        PixelMatrix mapped;
        MapToGamePalette(picture, SpriteImportOptions{}, mapped);
        benchmark::DoNotOptimize(mapped.pixels.data());
    }
}
BENCHMARK(BM_MatchOpaqueDistinctColours1024)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
