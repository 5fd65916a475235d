// Throughput of the object container: checksum and chunk codec. Every codec benchmark is
// followed by a plain memcpy of the same number of bytes, so the ratio can be read off one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "container/ChunkCodec.h"
#include "container/tag_DATHEADER.h"
#include "framework/LittleEndian.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kChecksumBytes = 6 * 1024 * 1024;
constexpr size_t kObjectBytes = 1024 * 1024;

// The game palette is laid out in ramps of 12 shades of one hue.
constexpr int kRampShades = 12;
constexpr int kFirstRamp = 10;
constexpr int kRampCount = 19;

struct ArtStyle {
    double maxGradient;    // shade change per pixel, either way
    double textureChance;  // chance of a pixel one shade off
};

// Rendered objects with textured, shaded surfaces; the default data of every benchmark.
constexpr ArtStyle kShaded{0.25, 0.15};
// Flat-coloured surfaces (signs, paths): long stretches of one index.
constexpr ArtStyle kFlat{0.04, 0.0};

// One sprite in scanline form, like a rendered object: a blob whose rows hold one to three opaque
// stretches with transparent gaps between them. Each stretch is a lit surface: one hue whose
// shade follows a gentle gradient across the row, quantised to the ramp, with an occasional
// texture pixel a shade off.
void AppendSprite(std::mt19937& random, const ArtStyle& style, Bytes& pixels, Bytes& entries)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int width = 24 + int(random() % 40);
    const int height = 24 + int(random() % 60);
    const size_t start = pixels.size();
    pixels.resize(start + 2 * size_t(height));
    for (int row = 0; row < height; ++row) {
        const size_t rowStart = pixels.size() - start;
        pixels[start + 2 * size_t(row)] = static_cast<uint8_t>(rowStart);
        pixels[start + 2 * size_t(row) + 1] = static_cast<uint8_t>(rowStart >> 8);

        const int inset = int(random() % (width / 4 + 1));
        int x = inset;
        const int right = width - int(random() % (width / 4 + 1));
        const int stretches = 1 + int(random() % 3);
        size_t lastRun = 0;
        for (int stretch = 0; stretch < stretches && x < right; ++stretch) {
            const int end = stretch == stretches - 1 ? right : std::min(right, x + 4 + int(random() % (width / 2)));
            const int count = std::max(1, end - x);
            lastRun = pixels.size();
            pixels.push_back(static_cast<uint8_t>(count));
            pixels.push_back(static_cast<uint8_t>(x));
            const int ramp = kFirstRamp + kRampShades * int(random() % kRampCount);
            const double shade = 2 + 8 * unit(random);
            const double gradient = style.maxGradient * (2 * unit(random) - 1);
            for (int p = 0; p < count; ++p) {
                int level = int(shade + gradient * p);
                if (unit(random) < style.textureChance)
                    level += random() % 2 ? 1 : -1;
                pixels.push_back(static_cast<uint8_t>(ramp + std::clamp(level, 0, kRampShades - 1)));
            }
            x = end + 1 + int(random() % 6);   // transparent gap
        }
        if (lastRun == 0) {   // a row without opaque pixels
            pixels.push_back(0x80);
            pixels.push_back(0);
        } else {
            pixels[lastRun] |= 0x80;
        }
    }
    // Sprite entry: offset, width, height, x and y offsets, flags 5.
    const size_t offset = start;
    for (int i = 0; i < 4; ++i)
        entries.push_back(static_cast<uint8_t>(offset >> (8 * i)));
    PutU16(entries, static_cast<uint16_t>(width));
    PutU16(entries, static_cast<uint16_t>(height));
    PutU16(entries, 0);
    PutU16(entries, 0);
    entries.insert(entries.end(), {5, 0, 0, 0});
}

// Object data as a scenery group holds it: fixed data, a string table, the sprite table and the
// sprites' pixel data.
Bytes MakeObjectLikeData(size_t size, const ArtStyle& style)
{
    std::mt19937 random(1997);
    Bytes data;
    data.reserve(size + 64 * 1024);
    data.resize(270);
    data[0x10] = 0x12;
    data[0x10C] = 0x40;
    const char strings[] = "\0Bench Group\0\x01Groupe\0\xFF";
    data.insert(data.end(), strings, strings + sizeof strings - 1);
    Bytes entries;
    Bytes pixels;
    while (pixels.size() + entries.size() + data.size() < size)
        AppendSprite(random, style, pixels, entries);
    data.insert(data.end(), entries.begin(), entries.end());
    data.insert(data.end(), pixels.begin(), pixels.end());
    data.resize(size);
    return data;
}

const Bytes& ObjectData()
{
    static const Bytes data = MakeObjectLikeData(kObjectBytes, kShaded);
    return data;
}

const Bytes& FlatObjectData()
{
    static const Bytes data = MakeObjectLikeData(kObjectBytes, kFlat);
    return data;
}

Bytes Encoded(const Bytes& plain, uint8_t encoding)
{
    tag_DATCHUNK chunk{encoding, plain};
    if (!EncodeChunk(chunk))
        std::abort();
    return chunk.data;
}

// Size ratio and the mean output of one run-length run: the decoder's cost is mostly per run.
std::string DescribeRuns(const Bytes& plain, const Bytes& encoded)
{
    size_t runs = 0;
    for (size_t pos = 0; pos < encoded.size(); ++runs)
        pos += encoded[pos] < 0x80 ? encoded[pos] + 2 : 2;
    char text[96];
    std::snprintf(text, sizeof text, "output bytes; encoded/plain %.2f, %.1f bytes per run",
                  double(encoded.size()) / double(plain.size()), double(plain.size()) / double(runs));
    return text;
}

void Finish(benchmark::State& state, size_t bytesPerIteration)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytesPerIteration));
}

void BM_Memcpy(benchmark::State& state, size_t bytes)
{
    Bytes from(bytes, 0x5A);
    Bytes to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    Finish(state, bytes);
}

void BM_ObjectChecksum(benchmark::State& state, bool reference)
{
    Bytes data(kChecksumBytes);
    std::mt19937 random(5);
    for (uint8_t& b : data)
        b = static_cast<uint8_t>(random());
    tag_DATHEADER header;
    header.flags = 7;
    std::memcpy(header.name, "BENCHSUM", 8);
    for (auto _ : state) {
        const uint32_t sum = reference ? ObjectChecksumReference(header, data.data(), data.size())
                                       : ObjectChecksum(header, data.data(), data.size());
        benchmark::DoNotOptimize(sum);
    }
    Finish(state, data.size());
}

// Decoding replaces the chunk's data, so each iteration starts from a fresh copy of the input,
// made outside the timed part.
void BM_Decode(benchmark::State& state, uint8_t encoding, const Bytes& plain)
{
    const Bytes encoded = Encoded(plain, encoding);
    tag_DATCHUNK chunk{encoding, {}};
    for (auto _ : state) {
        state.PauseTiming();
        chunk.data = encoded;
        state.ResumeTiming();
        if (!DecodeChunk(chunk))
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(chunk.data.data());
    }
    state.SetLabel(DescribeRuns(plain, encoded));
    Finish(state, plain.size());
}

void BM_Encode(benchmark::State& state, uint8_t encoding, const Bytes& plain)
{
    tag_DATCHUNK chunk{encoding, {}};
    for (auto _ : state) {
        state.PauseTiming();
        chunk.data = plain;
        state.ResumeTiming();
        if (!EncodeChunk(chunk))
            state.SkipWithError("encoding failed");
        benchmark::DoNotOptimize(chunk.data.data());
    }
    state.SetLabel("input bytes");
    Finish(state, plain.size());
}

void BM_RoundTrip(benchmark::State& state, uint8_t encoding, const Bytes& plain)
{
    tag_DATCHUNK chunk{encoding, {}};
    for (auto _ : state) {
        state.PauseTiming();
        chunk.data = plain;
        state.ResumeTiming();
        if (!EncodeChunk(chunk) || !DecodeChunk(chunk))
            state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(chunk.data.data());
    }
    state.SetLabel("plain bytes");
    Finish(state, plain.size());
}

using CodecBenchmark = void (*)(benchmark::State&, uint8_t, const Bytes&);

void RegisterWithMemcpy(const std::string& name, CodecBenchmark run, uint8_t encoding, const Bytes& plain)
{
    benchmark::RegisterBenchmark(name.c_str(), run, encoding, std::cref(plain))->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("memcpy/same bytes as " + name).c_str(), BM_Memcpy, plain.size())
        ->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("ObjectChecksum/6MiB", BM_ObjectChecksum, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ObjectChecksumReference/6MiB", BM_ObjectChecksum, true)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("memcpy/same bytes as ObjectChecksum/6MiB", BM_Memcpy, kChecksumBytes)
        ->Unit(benchmark::kMicrosecond);
    const Bytes& shaded = ObjectData();
    RegisterWithMemcpy("DecodeChunk/encoding1", BM_Decode, 1, shaded);
    RegisterWithMemcpy("EncodeChunk/encoding1", BM_Encode, 1, shaded);
    RegisterWithMemcpy("DecodeChunk/encoding1/flat", BM_Decode, 1, FlatObjectData());
    RegisterWithMemcpy("EncodeChunk/encoding1/flat", BM_Encode, 1, FlatObjectData());
    RegisterWithMemcpy("DecodeChunk/encoding2", BM_Decode, 2, shaded);
    RegisterWithMemcpy("EncodeChunk/encoding2", BM_Encode, 2, shaded);
    RegisterWithMemcpy("RoundTrip/encoding2", BM_RoundTrip, 2, shaded);
    RegisterWithMemcpy("RoundTrip/encoding3", BM_RoundTrip, 3, shaded);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
