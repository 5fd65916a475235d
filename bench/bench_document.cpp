// Opening and saving an object file through the document, at three sizes so that the cost can be
// seen to grow linearly. Each is followed by a plain memcpy of the same number of bytes, so the
// ratio can be read off one run. Then the two kinds of file that announce far more work than they
// hold: a tall sprite whose rows all start one long chain of empty runs, and an object of hundreds
// of thousands of empty sprites, whose heap use per sprite is reported.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "document/CPLOVEXDoc.h"
#include "framework/LittleEndian.h"
#include "framework/Messages.h"
#include "sprites/Scanlines.h"
#include "support/GroupFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kMiB = 1024 * 1024;
// 2000 sprites in 6 MiB of object data; smaller files keep the same sprite size.
constexpr size_t kSpritesPer6MiB = 2000;

class SilentSink final : public IMessageSink {
public:
    void ShowMessage(const std::string&, MessageKind) override {}
    bool AskYesNo(const std::string&) override { return false; }
};

// Pixel data that looks like game art to the run-length encoding: short bands of one colour,
// interrupted by single pixels, with a transparent gap now and then.
void AppendPixels(std::mt19937& random, Bytes& out, size_t size)
{
    const size_t end = out.size() + size;
    while (out.size() < end) {
        const auto colour = static_cast<uint8_t>(random() % 8 == 0 ? 0 : 10 + random() % 220);
        const size_t band = 1 + random() % 6;
        for (size_t i = 0; i < band && out.size() < end; ++i)
            out.push_back(colour);
    }
}

// The object file of a scenery group with the given size of object data, as the game stores it.
Bytes MakeObjectFile(size_t dataSize)
{
    std::mt19937 random(7);
    const size_t sprites = kSpritesPer6MiB * dataSize / (6 * kMiB);
    const size_t fixedPart = 270 + 2 + 8 + 16 * sprites;
    const size_t pixelBytes = dataSize - fixedPart;

    Bytes data(270, 0);
    data[264] = 40;
    data.push_back(0xFF);
    data.push_back(0xFF);
    PutU32(data, static_cast<uint32_t>(sprites));
    PutU32(data, static_cast<uint32_t>(pixelBytes));
    for (size_t i = 0; i < sprites; ++i) {
        const size_t start = pixelBytes * i / sprites;
        PutU32(data, static_cast<uint32_t>(start));
        PutU16(data, 48);
        PutU16(data, 64);
        PutU32(data, 0);
        PutU32(data, 5);
    }
    AppendPixels(random, data, pixelBytes);
    return bench::GroupObjectFile(std::move(data));
}

// A folder of its own with the object file of each size written once.
class BenchFiles {
public:
    BenchFiles()
    {
        m_dir = std::filesystem::temp_directory_path() / ("corvane-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        SetMessageSink(&m_sink);
    }
    ~BenchFiles()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::string ObjectFile(size_t mib)
    {
        const std::string path = (m_dir / ("IN" + std::to_string(mib) + ".DAT")).string();
        if (!std::filesystem::exists(path)) {
            const Bytes file = MakeObjectFile(mib * kMiB);
            FILE* out = std::fopen(path.c_str(), "wb");
            std::fwrite(file.data(), 1, file.size(), out);
            std::fclose(out);
        }
        return path;
    }
    // A scenery group of count sprites without pixel data, as the game stores it.
    std::string EmptySprites(size_t count)
    {
        const std::string path = (m_dir / ("EMPTY" + std::to_string(count) + ".DAT")).string();
        if (std::filesystem::exists(path))
            return path;
        Bytes data(270, 0);
        data.push_back(0xFF);
        data.push_back(0xFF);
        PutU32(data, static_cast<uint32_t>(count));
        PutU32(data, 0);
        data.resize(data.size() + 16 * count, 0);
        const Bytes file = bench::GroupObjectFile(std::move(data), "EMPTYGRP");
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
        return path;
    }
    std::string OutputFile(size_t mib) const { return (m_dir / ("OUT" + std::to_string(mib) + ".DAT")).string(); }

private:
    std::filesystem::path m_dir;
    SilentSink m_sink;
};

BenchFiles& Files()
{
    static BenchFiles files;
    return files;
}

void BM_OpenObjectFile(benchmark::State& state)
{
    const auto mib = static_cast<size_t>(state.range(0));
    const std::string path = Files().ObjectFile(mib);
    CPLOVEXDoc doc;
    for (auto _ : state) {
        if (!doc.OnOpenDocument(path))
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(doc.GetImageList().data());
    }
    state.counters["sprites"] = static_cast<double>(doc.GetImageList().size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mib * kMiB));
}

void BM_SaveObjectFile(benchmark::State& state)
{
    const auto mib = static_cast<size_t>(state.range(0));
    CPLOVEXDoc doc;
    if (!doc.OnOpenDocument(Files().ObjectFile(mib)))
        state.SkipWithError("open failed");
    const std::string out = Files().OutputFile(mib);
    for (auto _ : state) {
        if (!doc.OnSaveDocument(out))
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mib * kMiB));
}

void BM_Memcpy(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0)) * kMiB;
    Bytes source(size, 0x5A), target(size);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// Every row of a 64-pixel-wide sprite starts the same chain of 30000 empty runs. The decoder follows
// each row for at most 65 runs, so the time grows with the rows, not with rows times the chain.
void BM_DecodeSharedRunChain(benchmark::State& state)
{
    const auto height = static_cast<size_t>(state.range(0));
    constexpr int kWidth = 64;
    constexpr size_t kChainRuns = 30000;
    Bytes data(2 * height);
    for (size_t y = 0; y < height; ++y) {
        data[2 * y] = static_cast<uint8_t>((2 * height) & 0xFF);
        data[2 * y + 1] = static_cast<uint8_t>((2 * height) >> 8);
    }
    data.resize(data.size() + 2 * kChainRuns, 0);
    data.insert(data.end(), {0x81, 0x00, 0x07});
    PixelMatrix out;
    for (auto _ : state) {
        DecodeScanlines(data.data(), data.size(), kWidth, static_cast<int>(height), out);
        benchmark::DoNotOptimize(out.pixels.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * height * kWidth));
}

// Heap held per sprite by a document opened from a file of empty sprites (glibc's count of bytes
// in use, before and after the open).
void BM_OpenEmptySprites(benchmark::State& state)
{
    const auto count = static_cast<size_t>(state.range(0));
    const std::string path = Files().EmptySprites(count);
    double perSprite = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        {
            CPLOVEXDoc doc;
            if (!doc.OnOpenDocument(path))
                state.SkipWithError("open failed");
            perSprite = static_cast<double>(mallinfo2().uordblks - before) / static_cast<double>(count);
        }
    }
    state.counters["heap_bytes_per_sprite"] = perSprite;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

} // namespace

BENCHMARK(BM_OpenObjectFile)->Arg(2)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Arg(2)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveObjectFile)->Arg(2)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSharedRunChain)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenEmptySprites)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
