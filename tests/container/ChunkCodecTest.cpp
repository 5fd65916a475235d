/*
 * Tests DecodeChunk and EncodeChunk, which change a chunk's data in place and leave it untouched
 * when they fail. Encoding 0 is stored data, 1 is run-length, 2 is a repeat stage whose output is
 * run-length encoded in turn, and 3 rotates the bits of each byte. Small helpers write encoded
 * streams by hand, so decoding is checked without the encoder. Tables then pin exact bytes, round
 * trips, broken input, output limits and lack of memory.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "CFailingAllocations.h"
#include "container/ChunkCodec.h"
#include "support/FixtureFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Repeat(size_t count, uint8_t byte) { return Bytes(count, byte); }

// 1, 2, ..., count: no two neighbours equal.
Bytes Distinct(size_t count)
{
    // Values wrap after 255, so a count of 256 ends with 0 and still has no equal neighbours.
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i + 1);
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Wraps bytes in literal runs of encoding 1, so that a repeat-stage stream can be written by hand
// without going through the encoder under test.
Bytes AsLiterals(const Bytes& stream)
{
    Bytes encoded;
    // A literal run holds at most 128 bytes, and its control byte is the count less one: the 65
    // bytes of RepeatStream(1) become 0x40 and the bytes themselves.
    for (size_t pos = 0; pos < stream.size(); pos += 128) {
        const size_t count = std::min<size_t>(128, stream.size() - pos);
        encoded.push_back(static_cast<uint8_t>(count - 1));
        encoded.insert(encoded.end(), stream.begin() + pos, stream.begin() + pos + count);
    }
    return encoded;
}

// Repeat-stage stream: 32 literal bytes 1..32, then copies of 8 bytes from 32 back.
Bytes RepeatStream(size_t copies)
{
    Bytes stream;
    // In this stage 0xFF announces one literal byte.
    for (uint8_t b = 1; b <= 32; ++b)
        stream.insert(stream.end(), {0xFF, b});
    // Any other byte is a copy: the low three bits hold the length less one, the high five bits
    // the distance, counted down from 32. So 0x07 is 8 bytes from 32 back, and 0xF8 is 1 byte from
    // 1 back.
    stream.insert(stream.end(), copies, 0x07);
    return stream;
}

Bytes Text(const char* text) { return Bytes(text, text + std::char_traits<char>::length(text)); }

// The 8-byte copy from 32 back with only 31 bytes produced.
Bytes CopyBeforeStartStream()
{
    Bytes stream = RepeatStream(1);
    // Drops the first literal pair, which leaves 31 bytes of output when the copy reaches 32 back.
    stream.erase(stream.begin(), stream.begin() + 2);
    return stream;
}

// Used in both directions: decoding goes from encoded to plain, encoding from plain to encoded.
struct CodecCase {
    const char* name;
    uint8_t encoding;
    Bytes plain;
    Bytes encoded;
};

class DecodeExample : public ::testing::TestWithParam<CodecCase> {};

TEST_P(DecodeExample, GivesThePlainData)
{
    tag_DATCHUNK chunk{GetParam().encoding, GetParam().encoded};
    ASSERT_TRUE(DecodeChunk(chunk));
    EXPECT_EQ(chunk.data, GetParam().plain);
    EXPECT_EQ(chunk.length(), GetParam().plain.size());
}

const Bytes kBytes128 = Distinct(128);

// A run-length control below 0x80 is followed by that many literals plus one; from 0x80 on, the
// next byte is repeated 257 less the control times, so 0xFE gives 3 and 0x80 gives 129. In the
// overlapping copy, 0xF9 takes 2 bytes from 1 back and so reads a byte it has just written. The
// rotation goes 1, 3, 5, 7 bits and starts over: 0x01 is stored as 0x02, 0x08, 0x20, 0x80 and then
// 0x02 again.
INSTANTIATE_TEST_SUITE_P(Examples, DecodeExample,
    ::testing::Values(
        CodecCase{"Stored", 0, {1, 2, 3}, {1, 2, 3}},
        CodecCase{"Literal", 1, {'A', 'B', 'C'}, {0x02, 'A', 'B', 'C'}},
        CodecCase{"Repeat", 1, Repeat(3, 0x5A), {0xFE, 0x5A}},
        CodecCase{"LongestLiteral", 1, kBytes128, Concat({{0x7F}, kBytes128})},
        CodecCase{"LongestRepeat", 1, Repeat(129, 0x5A), {0x80, 0x5A}},
        CodecCase{"RunLengthEmpty", 1, {}, {}},
        // Long enough to be decoded in several stretches, and made of nothing but control bytes
        // that look alike, so a stretch's guessed start never falls in step with the true one.
        CodecCase{"LongStreamOfOneByteLiterals", 1, Repeat(5000, 0x00), Repeat(10000, 0x00)},
        CodecCase{"CopyFromOneBackOverlaps", 2, Repeat(4, 0x41), {0x03, 0xFF, 0x41, 0xF8, 0xF9}},
        CodecCase{"CopyFromWindowStart", 2, Concat({Distinct(32), Distinct(8)}), AsLiterals(RepeatStream(1))},
        CodecCase{"RepeatEmpty", 2, {}, {}},
        CodecCase{"Rotated", 3, {0x01, 0x01}, {0x02, 0x08}},
        CodecCase{"RotationCycles", 3, Repeat(5, 0x01), {0x02, 0x08, 0x20, 0x80, 0x02}}),
    [](const auto& info) { return std::string(info.param.name); });

// The encoder's choices decide the bytes of every file written, so they are pinned exactly.
class EncodeExample : public ::testing::TestWithParam<CodecCase> {};

TEST_P(EncodeExample, GivesExactlyTheseBytesAndDecodesBack)
{
    tag_DATCHUNK chunk{GetParam().encoding, GetParam().plain};
    ASSERT_TRUE(EncodeChunk(chunk));
    EXPECT_EQ(chunk.data, GetParam().encoded);
    // The encoder must not hand back a buffer with spare room.
    EXPECT_EQ(chunk.data.capacity(), chunk.data.size());
    ASSERT_TRUE(DecodeChunk(chunk));
    EXPECT_EQ(chunk.data, GetParam().plain);
}

// The encoder stops at 125 bytes per run, though the decoder takes more: 300 equal bytes become
// 125, 125 and 50, with controls 0x84, 0x84 and 0xCF. Its copies never overlap, so four equal
// bytes end in 0xF1, 2 bytes from 2 back, and not in 0xF9. Of equally long matches the farthest is
// taken, but length comes first: in ACABAB the last AB is copied whole from 2 back, although a
// single A lies 4 back.
INSTANTIATE_TEST_SUITE_P(Examples, EncodeExample,
    ::testing::Values(
        CodecCase{"ThreeHundredEqual", 1, Repeat(300, 0x33), {0x84, 0x33, 0x84, 0x33, 0xCF, 0x33}},
        CodecCase{"PairEndsLiteral", 1, {0x41, 0x42, 0x42, 0x43}, {0x00, 0x41, 0xFF, 0x42, 0x00, 0x43}},
        CodecCase{"FullWindowThenPair", 1, Concat({Distinct(125), {200, 200}}),
                  Concat({{0x7C}, Distinct(125), {0xFF, 200}})},
        CodecCase{"PairAcrossWindowEnd", 1, Concat({Distinct(124), {200, 200}}),
                  Concat({{0x7B}, Distinct(124), {0xFF, 200}})},
        CodecCase{"LiteralSplitAfter125", 1, Distinct(126), Concat({{0x7C}, Distinct(125), {0x00, 126}})},
        CodecCase{"OneByte", 1, {0x99}, {0x00, 0x99}},
        CodecCase{"RunLengthEmpty", 1, {}, {}},
        CodecCase{"RepeatsNeverOverlap", 2, Repeat(4, 0x41), {0x03, 0xFF, 0x41, 0xF8, 0xF1}},
        CodecCase{"EqualLengthsFarthestWins", 2, Repeat(3, 0x41), {0x03, 0xFF, 0x41, 0xF8, 0xF0}},
        CodecCase{"LongerNearerWins", 2, Text("ACABAB"),
                  {0x07, 0xFF, 0x41, 0xFF, 0x43, 0xF0, 0xFF, 0x42, 0xF1}},
        CodecCase{"RepeatEmpty", 2, {}, {}},
        CodecCase{"Rotated", 3, {0x01, 0x01}, {0x02, 0x08}},
        CodecCase{"RotatedEmpty", 3, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Holds a function and not the bytes, so the large inputs are made only when their test runs.
struct RoundTripInput {
    const char* name;
    Bytes (*make)();
};

// Runs of 1 to 300 bytes from a few values, like pixel data with transparent stretches.
Bytes RunsOfFewValues(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes;
    while (bytes.size() < count) {
        const size_t run = 1 + random() % (random() % 4 == 0 ? 300 : 6);
        // The last run is cut so that the result has exactly count bytes.
        bytes.insert(bytes.end(), std::min(run, count - bytes.size()), static_cast<uint8_t>(random() % 5));
    }
    return bytes;
}

Bytes AllByteValuesTwice()
{
    Bytes bytes = Distinct(256);
    bytes.insert(bytes.end(), bytes.rbegin(), bytes.rend());
    return bytes;
}

Bytes Alternating()
{
    // No two neighbours are equal, so the run-length stage finds no repeats, while encoding 2 can
    // copy from two bytes back.
    Bytes bytes(1001);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = i % 2 ? 0xAA : 0x55;
    return bytes;
}

class RoundTrip : public ::testing::TestWithParam<std::tuple<int, RoundTripInput>> {};

TEST_P(RoundTrip, DecodingTheEncodingGivesTheInputBack)
{
    const Bytes plain = std::get<1>(GetParam()).make();
    tag_DATCHUNK chunk{static_cast<uint8_t>(std::get<0>(GetParam())), plain};
    ASSERT_TRUE(EncodeChunk(chunk));
    ASSERT_TRUE(DecodeChunk(chunk));
    EXPECT_EQ(chunk.data, plain);
}

// Three encodings with seven inputs give 21 tests. The encoding is part of the name, because names
// within a suite must differ.
INSTANTIATE_TEST_SUITE_P(Inputs, RoundTrip,
    ::testing::Combine(::testing::Values(1, 2, 3),
        ::testing::Values(
            RoundTripInput{"Empty", [] { return Bytes{}; }},
            RoundTripInput{"OneByte", [] { return Bytes{0xFF}; }},
            RoundTripInput{"AllEqual", [] { return Repeat(1000, 0); }},
            RoundTripInput{"Alternating", Alternating},
            RoundTripInput{"AllByteValues", AllByteValuesTwice},
            RoundTripInput{"Random", [] { return RandomBytes(70000, 1); }},
            RoundTripInput{"Runs", [] { return RunsOfFewValues(200000, 2); }})),
    [](const auto& info) {
        return std::string(std::get<1>(info.param).name) + "Encoding" + std::to_string(std::get<0>(info.param));
    });

TEST(RoundTrip, HoldsForRandomShortInputsOfEveryLength)
{
    for (uint8_t encoding = 1; encoding <= 3; ++encoding)
        for (unsigned length = 0; length <= 300; ++length) {
            // The length also serves as the seed, so a failing case comes back the same on the
            // next run. Odd lengths are random bytes, even ones have runs, which lets both kinds
            // cross the limits near 125 and 128.
            const Bytes plain = length % 2 ? RandomBytes(length, length) : RunsOfFewValues(length, length);
            tag_DATCHUNK chunk{encoding, plain};
            ASSERT_TRUE(EncodeChunk(chunk));
            ASSERT_TRUE(DecodeChunk(chunk));
            ASSERT_EQ(chunk.data, plain) << "encoding " << int(encoding) << " length " << length;
        }
}

struct BrokenCase {
    const char* name;
    uint8_t encoding;
    Bytes encoded;
};

class BrokenInput : public ::testing::TestWithParam<BrokenCase> {};

// The chunk is compared with its input afterwards, because output decoded before the fault was met
// must not reach it.
TEST_P(BrokenInput, FailsToDecodeAndLeavesTheChunkAsItWas)
{
    tag_DATCHUNK chunk{GetParam().encoding, GetParam().encoded};
    EXPECT_FALSE(DecodeChunk(chunk));
    EXPECT_EQ(chunk.encoding, GetParam().encoding);
    EXPECT_EQ(chunk.data, GetParam().encoded);
}

// The long stream of 9999 zeros is 4999 complete pairs and one control byte without its literal.
// For encoding 2 a fault can lie in either stage: 0x01, 0xFF promises two literals and has one,
// whereas 0x00, 0xFF passes the run-length stage and leaves a literal mark with nothing behind it.
// An unknown encoding is refused even when the chunk is empty.
INSTANTIATE_TEST_SUITE_P(Malformed, BrokenInput,
    ::testing::Values(
        BrokenCase{"LiteralPastEnd", 1, {0x02, 0x41, 0x42}},
        BrokenCase{"LiteralControlAlone", 1, {0x00}},
        BrokenCase{"RepeatWithoutByte", 1, {0xFE}},
        BrokenCase{"LiteralPastEndAfterGoodRuns", 1, {0xFE, 0x5A, 0x03, 0x41}},
        BrokenCase{"LongStreamCutInsideItsLastRun", 1, Repeat(9999, 0x00)},
        BrokenCase{"RunLengthStageBroken", 2, {0x01, 0xFF}},
        BrokenCase{"RepeatLiteralWithoutByte", 2, {0x00, 0xFF}},
        BrokenCase{"CopyBeforeOutputStart", 2, {0x00, 0xF8}},
        BrokenCase{"CopyTwoBackAfterOneByte", 2, {0x02, 0xFF, 0x41, 0xF0}},
        BrokenCase{"CopyFromWindowStartTooEarly", 2, AsLiterals(CopyBeforeStartStream())},
        BrokenCase{"EncodingFour", 4, {0x00, 0x41}},
        BrokenCase{"EncodingNine", 9, {}},
        BrokenCase{"Encoding255", 255, {0x00, 0x41}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RepeatStage, ProducesAtMostTheWorkAreaSize)
{
    // 32 literal bytes and 8-byte copies: exactly the work area, then one byte more.
    const size_t copies = (kRepeatWorkAreaSize - 32) / 8;
    tag_DATCHUNK fits{2, AsLiterals(RepeatStream(copies))};
    ASSERT_TRUE(DecodeChunk(fits));
    EXPECT_EQ(fits.data.size(), kRepeatWorkAreaSize);

    Bytes stream = RepeatStream(copies);
    // One more byte, copied from 1 back, so the stream itself stays valid and only its size is at
    // fault.
    stream.push_back(0xF8);
    tag_DATCHUNK tooLong{2, AsLiterals(stream)};
    EXPECT_FALSE(DecodeChunk(tooLong));
}

TEST(RunLength, RefusesOutputBeyondWhatAChunkLengthCanHold)
{
    // 129-byte repeats adding up to 2^32 bytes, a few times the size of anything real.
    const size_t runs = (size_t(1) << 32) / 129 + 1;
    Bytes encoded(2 * runs);
    for (size_t i = 0; i < runs; ++i)
        encoded[2 * i] = 0x80;
    // Moved and not copied, as the input alone is over 60 MB; the check afterwards therefore
    // compares only the size.
    tag_DATCHUNK chunk{1, std::move(encoded)};
    EXPECT_FALSE(DecodeChunk(chunk));
    EXPECT_EQ(chunk.data.size(), 2 * runs);
}

// Output of exactly the bound, or one byte more, from each encoding. Run-length input: repeats of
// 128 bytes (control 0x81), then for one byte more a literal of one.
struct BoundCase {
    const char* name;
    uint8_t encoding;
    bool overBound;
};

class OutputBound : public ::testing::TestWithParam<BoundCase> {};

Bytes InputOfSize(uint8_t encoding, uint64_t plainSize)
{
    // Stored and rotated data are as long as their plain form, so any bytes of that size will do.
    if (encoding != 1)
        return Bytes(size_t(plainSize), 0x5A);
    Bytes encoded;
    // Two bytes for every 128 of output, and two for the literal at the end.
    encoded.reserve(size_t(plainSize / 64 + 2));
    for (uint64_t done = 0; done + 128 <= plainSize; done += 128)
        encoded.insert(encoded.end(), {0x81, 0x5A});
    // Only sizes that are a multiple of 128, or one more, come out exact; other remainders would
    // be left off.
    if (plainSize % 128 == 1)
        encoded.insert(encoded.end(), {0x00, 0x5A});
    return encoded;
}

TEST_P(OutputBound, DecodesUpTo256MiBAndRefusesMore)
{
    // Pins the constant itself, since the sizes below are derived from it and would follow any
    // change.
    ASSERT_EQ(kMaxDecodedChunkSize, uint64_t(256) << 20);
    const uint64_t plainSize = kMaxDecodedChunkSize + (GetParam().overBound ? 1 : 0);
    tag_DATCHUNK chunk{GetParam().encoding, InputOfSize(GetParam().encoding, plainSize)};
    const size_t inputSize = chunk.data.size();
    if (GetParam().overBound) {
        EXPECT_FALSE(DecodeChunk(chunk));
        // Only the size is compared, which avoids a second copy of up to 256 MiB.
        EXPECT_EQ(chunk.data.size(), inputSize);
    } else {
        ASSERT_TRUE(DecodeChunk(chunk));
        EXPECT_EQ(chunk.data.size(), plainSize);
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, OutputBound,
    ::testing::Values(
        BoundCase{"RunLengthAtTheBound", 1, false},
        BoundCase{"RunLengthOneByteOver", 1, true},
        BoundCase{"StoredOneByteOver", 0, true},
        BoundCase{"RotatedOneByteOver", 3, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EncodeChunk, RefusesCodesOtherThanOneToThree)
{
    // 0 is refused here, although decoding accepts it as stored data.
    for (int encoding : {0, 4, 255}) {
        tag_DATCHUNK chunk{static_cast<uint8_t>(encoding), {1, 2, 3}};
        EXPECT_FALSE(EncodeChunk(chunk)) << encoding;
        EXPECT_EQ(chunk.data, (Bytes{1, 2, 3}));
    }
}

struct OutOfMemoryCase {
    const char* name;
    bool decode;
    uint8_t encoding;
    Bytes (*input)();
};

class OutOfMemory : public ::testing::TestWithParam<OutOfMemoryCase> {};

TEST_P(OutOfMemory, IsAFailureThatKeepsTheChunk)
{
    const Bytes input = GetParam().input();
    // Input and chunk are allocated before the limit is set; at 1 MiB some of them would fail
    // under it.
    tag_DATCHUNK chunk{GetParam().encoding, input};
    bool ok = true;
    {
        // The block ends this object before the checks, so the test framework can allocate freely
        // when it reports a failure.
        const CFailingAllocations noLargeBlocks(512 * 1024);
        ok = GetParam().decode ? DecodeChunk(chunk) : EncodeChunk(chunk);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(chunk.data, input);
}

// The decoding rows keep their input below the limit of 524288 bytes, so it is the output that
// fails: the repeat row has 100064 bytes of stream before wrapping and yields 32 + 800000 bytes.
// The encoding rows use random data, which hardly shrinks, so their result needs a large block
// too.
INSTANTIATE_TEST_SUITE_P(Allocations, OutOfMemory,
    ::testing::Values(
        // 8192 repeats of 129 bytes: a 1 MiB output.
        OutOfMemoryCase{"RunLengthOutput", true, 1, [] {
            Bytes bytes(2 * 8192);
            for (size_t i = 0; i < bytes.size(); i += 2)
                bytes[i] = 0x80;
            return bytes;
        }},
        // A small intermediate whose copies need most of the work area.
        OutOfMemoryCase{"RepeatWorkArea", true, 2, [] { return AsLiterals(RepeatStream(100000)); }},
        OutOfMemoryCase{"RunLengthEncoding", false, 1, [] { return RandomBytes(1 << 20, 3); }},
        OutOfMemoryCase{"RepeatEncoding", false, 2, [] { return RandomBytes(1 << 20, 4); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
