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
#include "container/ChunkRunLength.h"
#include "container/tag_DATHEADER.h"
#include "framework/LittleEndian.h"
#include "support/SpriteArt.h"

namespace {

using Bytes = std::vector<uint8_t>;
using bench::AppendSprite;
using bench::ArtStyle;
using bench::kFlat;
using bench::kShaded;

// Kept apart from kObjectBytes because the checksum runs over raw random bytes, while the codecs
// need data built like an object.
constexpr size_t kChecksumBytes = 6 * 1024 * 1024;
constexpr size_t kObjectBytes = 1024 * 1024;

// Object data as a scenery group holds it: fixed data, a string table, the sprite table and the
// sprites' pixel data.
Bytes MakeObjectLikeData(size_t size, const ArtStyle& style)
{
    // A fixed seed gives the same bytes on every run, so timings of different runs can be
    // compared.
    std::mt19937 random(1997);
    Bytes data;
    // The extra 64 KiB leaves room for the last sprite, which can carry the data past size before
    // it is trimmed.
    data.reserve(size + 64 * 1024);
    data.resize(270);
    data[0x10] = 0x12;
    data[0x10C] = 0x40;
    const char strings[] = "\0Bench Group\0\x01Groupe\0\xFF";
    // The length leaves out the literal's own terminator, so the table ends with the 0xFF byte. It
    // adds 22 bytes, making 292 with the fixed part.
    data.insert(data.end(), strings, strings + sizeof strings - 1);
    Bytes entries;
    Bytes pixels;
    // Entries and pixels grow in separate buffers because the whole sprite table has to come
    // before the first pixel, and its length is not known until the loop ends.
    while (pixels.size() + entries.size() + data.size() < size)
        AppendSprite(random, style, pixels, entries);
    data.insert(data.end(), entries.begin(), entries.end());
    data.insert(data.end(), pixels.begin(), pixels.end());
    // The loop stops at or beyond size, so this only cuts. The result is exactly size bytes, and
    // the last sprite's pixels may be incomplete.
    data.resize(size);
    return data;
}

const Bytes& ObjectData()
{
    // Built on first use and kept until exit, as the registered benchmarks hold references to it.
    static const Bytes data = MakeObjectLikeData(kObjectBytes, kShaded);
    return data;
}

const Bytes& FlatObjectData()
{
    static const Bytes data = MakeObjectLikeData(kObjectBytes, kFlat);
    return data;
}

// Encodes a copy, as EncodeChunk replaces the chunk's data in place. A failure ends the program,
// since there would be nothing to decode.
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
    // A control byte below 0x80 stands before that many plus one literal bytes: 3 is followed by
    // four, so the step is 3 + 2 = 5. Any other control byte is followed by a single byte, so the
    // step is 2.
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
    // Filling both buffers here touches their memory before the timing starts, so the first copy
    // does not pay for that.
    Bytes from(bytes, 0x5A);
    Bytes to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler treat the copied bytes as read, so that it cannot drop the memcpy.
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
    // Fills the eight-byte name exactly, without a terminator.
    std::memcpy(header.name, "BENCHSUM", 8);
    for (auto _ : state) {
        // Both forms get the same header and bytes, as the seed is fixed, so their times compare
        // directly.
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
    // The rate counts decoded bytes, not the smaller or larger encoded input, which matches the
    // memcpy registered next to it.
    Finish(state, plain.size());
}

void BM_Encode(benchmark::State& state, uint8_t encoding, const Bytes& plain)
{
    tag_DATCHUNK chunk{encoding, {}};
    for (auto _ : state) {
        state.PauseTiming();
        // EncodeChunk leaves the encoded bytes in the chunk, so without this copy the next pass
        // would encode its own output.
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
        // Decoding works directly on what encoding left in the chunk and is not tried if encoding
        // fails.
        if (!EncodeChunk(chunk) || !DecodeChunk(chunk))
            state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(chunk.data.data());
    }
    state.SetLabel("plain bytes");
    // The plain size is counted once, although each pass goes over the data in both directions.
    Finish(state, plain.size());
}

// The run-length stage alone, fast or plain, so that the gain over the plain forms the tests compare
// against can be read off the same run.
void BM_RunLengthDecode(benchmark::State& state, bool plainForm, const Bytes& plain)
{
    // The input comes from the fast encoder for both decoders, so they work on identical runs.
    const ChunkBytes encoded = chunk::EncodeRunLength(plain.data(), plain.size());
    ChunkBytes decoded;
    for (auto _ : state) {
        const bool ok = plainForm ? chunk::DecodeRunLengthReference(encoded, decoded, plain.size())
                                  : chunk::DecodeRunLength(encoded, decoded, plain.size());
        if (!ok)
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(decoded.data());
    }
    Finish(state, plain.size());
}

void BM_RunLengthEncode(benchmark::State& state, bool plainForm, const Bytes& plain)
{
    for (auto _ : state) {
        // The result is created and destroyed inside the loop, so its allocation is part of the
        // time for both forms.
        const ChunkBytes encoded = plainForm ? chunk::EncodeRunLengthReference(plain.data(), plain.size())
                                                    : chunk::EncodeRunLength(plain.data(), plain.size());
        benchmark::DoNotOptimize(encoded.data());
    }
    Finish(state, plain.size());
}

using CodecBenchmark = void (*)(benchmark::State&, uint8_t, const Bytes&);

// The library keeps copies of the arguments, so std::cref makes it hold a reference instead of a
// megabyte of data. The plain data must therefore outlive the run in main, which the static
// buffers do.
void RegisterWithMemcpy(const std::string& name, CodecBenchmark run, uint8_t encoding, const Bytes& plain)
{
    benchmark::RegisterBenchmark(name.c_str(), run, encoding, std::cref(plain))->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("memcpy/same bytes as " + name).c_str(), BM_Memcpy, plain.size())
        ->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    // The flag picks the form: false runs ObjectChecksum, true the reference.
    benchmark::RegisterBenchmark("ObjectChecksum/6MiB", BM_ObjectChecksum, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ObjectChecksumReference/6MiB", BM_ObjectChecksum, true)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("memcpy/same bytes as ObjectChecksum/6MiB", BM_Memcpy, kChecksumBytes)
        ->Unit(benchmark::kMicrosecond);
    const Bytes& shaded = ObjectData();
    RegisterWithMemcpy("DecodeChunk/encoding1", BM_Decode, 1, shaded);
    RegisterWithMemcpy("EncodeChunk/encoding1", BM_Encode, 1, shaded);
    RegisterWithMemcpy("DecodeChunk/encoding1/flat", BM_Decode, 1, FlatObjectData());
    RegisterWithMemcpy("EncodeChunk/encoding1/flat", BM_Encode, 1, FlatObjectData());
    // The fast form is registered first under the bare name, then the plain form with the suffix,
    // on the same shaded data.
    for (const bool plainForm : {false, true}) {
        const std::string form = plainForm ? "/one run at a time" : "";
        benchmark::RegisterBenchmark(("RunLengthDecode" + form).c_str(), BM_RunLengthDecode, plainForm, std::cref(shaded))
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("RunLengthEncode" + form).c_str(), BM_RunLengthEncode, plainForm, std::cref(shaded))
            ->Unit(benchmark::kMicrosecond);
    }
    RegisterWithMemcpy("DecodeChunk/encoding2", BM_Decode, 2, shaded);
    RegisterWithMemcpy("EncodeChunk/encoding2", BM_Encode, 2, shaded);
    RegisterWithMemcpy("RoundTrip/encoding2", BM_RoundTrip, 2, shaded);
    RegisterWithMemcpy("RoundTrip/encoding3", BM_RoundTrip, 3, shaded);

    // Takes the library's own options out of argv; whatever is left over is reported below and
    // ends the program with status 1 before anything is measured.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
