// The run-length encoder against the first encoder, whose bytes are the format: every input must
// give exactly the same stream; and the decoder against the plain decoder, with the same result
// and output for every stream, broken or not. The fast encoder cuts inputs of 4096 bytes or more
// into parts where stretches of equal bytes start, decides runs from 64-bit mask windows and
// copies runs in 16-byte blocks until the last 128 bytes of the input; the fast decoder walks
// eight stretches of streams of 4096 bytes or more side by side and joins them. The inputs put
// runs across all of those places.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "container/ChunkCodec.h"
#include "container/ChunkRunLength.h"
#include "support/FixtureFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes without two equal neighbours, so that only what is placed into them makes repeat runs.
Bytes Distinct(size_t count, uint8_t first = 1)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(first + i % 200);
    return bytes;
}

// What the two encoders give for plain, with the first difference shown.
void ExpectSameStream(const Bytes& plain, const std::string& what)
{
    const Bytes expected = chunk::EncodeRunLengthReference(plain.data(), plain.size());
    const Bytes actual = chunk::EncodeRunLength(plain.data(), plain.size());
    if (actual == expected)
        return;
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    ADD_FAILURE() << what << " (" << plain.size() << " bytes): streams of " << actual.size() << " and "
                  << expected.size() << " bytes differ from byte " << at;
}

struct EncoderInput {
    const char* name;
    Bytes (*make)();
};

class RunLengthEncoder : public ::testing::TestWithParam<EncoderInput> {};

TEST_P(RunLengthEncoder, WritesTheBytesOfTheFirstEncoder)
{
    const Bytes plain = GetParam().make();
    ExpectSameStream(plain, GetParam().name);
    // Every shorter input ending in the last 300 bytes: the end of the input meets each kind of
    // run at each of its offsets, and moves across the switch to exact copies.
    for (size_t cut = plain.size() > 300 ? plain.size() - 300 : 0; cut < plain.size(); ++cut)
        ExpectSameStream(Bytes(plain.begin(), plain.begin() + cut), GetParam().name + std::string(" cut"));
}

Bytes Equal(size_t count, uint8_t byte = 0x5A) { return Bytes(count, byte); }

// A pair, a run of 3, one of 64, 65 and 200 at every offset from 0 to 300 of distinct bytes, each
// input cut across the first mask block.
Bytes RunsAtEveryOffset()
{
    Bytes all;
    for (size_t run : {2, 3, 63, 64, 65, 66, 124, 125, 126, 127, 128, 129, 200})
        for (size_t offset = 0; offset <= 300; offset += 7) {
            Bytes part = Distinct(offset, static_cast<uint8_t>(run));
            part.insert(part.end(), run, 0xEE);
            all.insert(all.end(), part.begin(), part.end());
        }
    return all;
}

// Distinct bytes with pairs placed where one or two 64-bit windows end after a literal's start.
Bytes PairsAtWindowEnds()
{
    Bytes all;
    for (size_t gap : {1, 2, 62, 63, 64, 65, 66, 123, 124, 125, 126, 127, 128, 129, 130}) {
        Bytes part = Distinct(gap, static_cast<uint8_t>(gap));
        part.push_back(0xEE);
        part.push_back(0xEE);
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Distinct bytes around each 4096-byte mask block's end, with a run crossing it.
Bytes RunAcrossBlockEnd()
{
    Bytes all = Distinct(4090);
    all.insert(all.end(), 20, 0x00);
    const Bytes more = Distinct(4096 * 2 + 7, 9);
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// Runs of 1 to 300 bytes of few values, literal stretches of random bytes between them.
Bytes MixedRuns(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes;
    while (bytes.size() < count) {
        const size_t length = 1 + random() % (random() % 3 == 0 ? 300 : 8);
        if (random() % 2) {
            bytes.insert(bytes.end(), std::min(length, count - bytes.size()), static_cast<uint8_t>(random() % 4));
        } else {
            for (size_t i = 0; i < length && bytes.size() < count; ++i)
                bytes.push_back(static_cast<uint8_t>(random()));
        }
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Inputs, RunLengthEncoder,
    ::testing::Values(
        EncoderInput{"Empty", [] { return Bytes{}; }},
        EncoderInput{"OneByte", [] { return Bytes{0x42}; }},
        EncoderInput{"TwoEqual", [] { return Equal(2); }},
        EncoderInput{"AllEqual", [] { return Equal(10000); }},
        EncoderInput{"AllDistinct", [] { return Distinct(10000); }},
        EncoderInput{"AllZero", [] { return Equal(5000, 0x00); }},
        EncoderInput{"AllFF", [] { return Equal(5000, 0xFF); }},
        EncoderInput{"Alternating", [] {
            Bytes bytes(3000);
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = i % 2 ? 0xAA : 0x55;
            return bytes;
        }},
        EncoderInput{"PairsEverywhere", [] {
            Bytes bytes(3000);
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<uint8_t>(i / 2);
            return bytes;
        }},
        EncoderInput{"RunsAtEveryOffset", RunsAtEveryOffset},
        EncoderInput{"PairsAtWindowEnds", PairsAtWindowEnds},
        EncoderInput{"RunAcrossBlockEnd", RunAcrossBlockEnd},
        EncoderInput{"Random", [] { return RandomBytes(20000, 1); }},
        EncoderInput{"MixedRuns", [] { return MixedRuns(50000, 2); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunLengthEncoder, WritesTheBytesOfTheFirstEncoderForRandomInputs)
{
    std::mt19937 random(13);
    for (int round = 0; round < 400; ++round) {
        const size_t length = random() % (round % 10 == 0 ? 20000 : 700);
        const Bytes plain = round % 3 == 0 ? RandomBytes(length, round) : MixedRuns(length, round);
        ExpectSameStream(plain, "round " + std::to_string(round));
    }
}

// Every input of up to ten bytes drawn from three values: all ways short runs can meet.
TEST(RunLengthEncoder, WritesTheBytesOfTheFirstEncoderForEveryShortInputOfThreeValues)
{
    for (size_t length = 0; length <= 10; ++length) {
        size_t combinations = 1;
        for (size_t i = 0; i < length; ++i)
            combinations *= 3;
        for (size_t code = 0; code < combinations; ++code) {
            Bytes plain;
            for (size_t i = 0, rest = code; i < length; ++i, rest /= 3)
                plain.push_back(static_cast<uint8_t>(rest % 3));
            const Bytes expected = chunk::EncodeRunLengthReference(plain.data(), plain.size());
            ASSERT_EQ(chunk::EncodeRunLength(plain.data(), plain.size()), expected) << "length " << length << " code "
                                                                                    << code;
        }
    }
}

// The decoder's result and output for stream, against the plain decoder's, with room for the whole
// output, for exactly the output and for one byte less.
void ExpectSameDecoding(const Bytes& stream, const std::string& what)
{
    const ChunkBytes input(stream);
    ChunkBytes expected;
    const bool expectedOk = chunk::DecodeRunLengthReference(input, expected, kMaxDecodedChunkSize);
    const uint64_t exact = expected.size();
    for (const uint64_t maxOutput : {uint64_t(kMaxDecodedChunkSize), exact, exact - 1}) {
        if (maxOutput == exact - 1 && (exact == 0 || !expectedOk))
            continue;
        const ChunkBytes before = {0xA5};
        ChunkBytes actual = before;
        const bool ok = chunk::DecodeRunLength(input, actual, maxOutput);
        const bool shouldBeOk = expectedOk && exact <= maxOutput;
        ASSERT_EQ(ok, shouldBeOk) << what << " (" << stream.size() << " bytes), room for " << maxOutput;
        if (ok)
            ASSERT_EQ(actual, expected) << what;
        else
            ASSERT_EQ(actual, before) << what << ": a failed decode changed the output";
    }
}

struct DecoderInput {
    const char* name;
    Bytes (*make)();
};

class RunLengthDecoder : public ::testing::TestWithParam<DecoderInput> {};

TEST_P(RunLengthDecoder, GivesWhatThePlainDecoderGives)
{
    const Bytes stream = GetParam().make();
    ExpectSameDecoding(stream, GetParam().name);
    // Cut short at each of the last 300 bytes: a stream ending inside each kind of run.
    for (size_t cut = stream.size() > 300 ? stream.size() - 300 : 0; cut < stream.size(); ++cut)
        ExpectSameDecoding(Bytes(stream.begin(), stream.begin() + cut), GetParam().name + std::string(" cut"));
}

Bytes EncodedBy(const Bytes& plain) { return chunk::EncodeRunLengthReference(plain.data(), plain.size()); }

// Literal runs of every length from 1 to 128 and repeat runs of every count from 2 to 129, in turn.
Bytes EveryRunLength()
{
    Bytes stream;
    for (int length = 1; length <= 128; ++length) {
        stream.push_back(static_cast<uint8_t>(length - 1));
        const Bytes literal = Distinct(size_t(length));
        stream.insert(stream.end(), literal.begin(), literal.end());
        stream.push_back(static_cast<uint8_t>(257 - (length + 1)));
        stream.push_back(static_cast<uint8_t>(length));
    }
    return stream;
}

INSTANTIATE_TEST_SUITE_P(Streams, RunLengthDecoder,
    ::testing::Values(
        DecoderInput{"Empty", [] { return Bytes{}; }},
        DecoderInput{"EveryRunLength", EveryRunLength},
        DecoderInput{"EveryRunLengthTwelveTimes", [] {
            Bytes stream;
            for (int i = 0; i < 12; ++i) {
                const Bytes part = EveryRunLength();
                stream.insert(stream.end(), part.begin(), part.end());
            }
            return stream;
        }},
        // One-byte literals of zero: every byte looks like a control byte, so no stretch's guessed
        // start falls in step with the true walk.
        DecoderInput{"OneByteLiteralsOfZero", [] { return Bytes(20000, 0x00); }},
        DecoderInput{"LongestLiteralsOf7F", [] { return Bytes(129 * 100, 0x7F); }},
        DecoderInput{"LongestRepeats", [] { return Bytes(20000, 0x80); }},
        DecoderInput{"EncodedMixedRuns", [] { return EncodedBy(MixedRuns(60000, 5)); }},
        DecoderInput{"EncodedRandom", [] { return EncodedBy(RandomBytes(30000, 6)); }},
        DecoderInput{"EncodedRunsAtEveryOffset", [] { return EncodedBy(RunsAtEveryOffset()); }},
        DecoderInput{"RandomBytes", [] { return RandomBytes(30000, 7); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Random streams of random runs, valid or cut off, of lengths around the split into stretches.
TEST(RunLengthDecoder, GivesWhatThePlainDecoderGivesForRandomStreams)
{
    std::mt19937 random(17);
    for (int round = 0; round < 300; ++round) {
        Bytes stream;
        const size_t target = random() % (round % 5 == 0 ? 40000 : 9000);
        while (stream.size() < target) {
            const uint8_t control = static_cast<uint8_t>(random() % 3 == 0 ? random() : random() % 8 + (random() % 2) * 0xF8);
            stream.push_back(control);
            const size_t data = control < 0x80 ? control + 1 : 1;
            for (size_t i = 0; i < data; ++i)
                stream.push_back(static_cast<uint8_t>(random()));
        }
        if (round % 2)
            stream.resize(target);
        ExpectSameDecoding(stream, "round " + std::to_string(round));
    }
}

} // namespace
