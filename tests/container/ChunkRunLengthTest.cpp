// The run-length encoder against the first encoder, whose bytes are the format: every input must
// give exactly the same stream. The fast encoder decides runs from a mask built per 4096-byte block
// and copies runs in 16-byte blocks until the last 128 bytes of the input, so the inputs put runs
// across those places as well as across its 64-bit mask windows.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "container/ChunkRunLength.h"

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

Bytes RandomBytes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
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
            Bytes plain(length);
            for (size_t i = 0, rest = code; i < length; ++i, rest /= 3)
                plain[i] = static_cast<uint8_t>(rest % 3);
            const Bytes expected = chunk::EncodeRunLengthReference(plain.data(), plain.size());
            ASSERT_EQ(chunk::EncodeRunLength(plain.data(), plain.size()), expected) << "length " << length << " code "
                                                                                    << code;
        }
    }
}

} // namespace
