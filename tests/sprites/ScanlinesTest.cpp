#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "SpriteTestSupport.h"
#include "sprites/Scanlines.h"

using sprites_test::MatrixOf;

namespace {

struct EncodeCase {
    const char* name;
    int width, height;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> encoded;
};

class EncodeExampleTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeExampleTest, EncodesToTheBytesAndDecodesBack)
{
    const EncodeCase& c = GetParam();
    std::vector<uint8_t> out;
    ASSERT_TRUE(EncodeScanlines(MatrixOf(c.width, c.height, c.pixels), out));
    EXPECT_EQ(out, c.encoded);

    PixelMatrix decoded;
    EXPECT_TRUE(DecodeScanlines(out.data(), out.size(), c.width, c.height, decoded));
    EXPECT_EQ(decoded.pixels, c.pixels);
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, EncodeExampleTest,
    ::testing::Values(
        EncodeCase{"TwoRowsOfThree", 3, 2, {0, 5, 5, 7, 0, 0}, {0x04, 0x00, 0x08, 0x00, 0x82, 0x01, 0x05, 0x05, 0x81, 0x00, 0x07}},
        EncodeCase{"TwoRunsOnlySecondLast", 3, 1, {3, 0, 4}, {0x02, 0x00, 0x01, 0x00, 0x03, 0x81, 0x02, 0x04}},
        EncodeCase{"RowWithoutOpaquePixelIsOneEmptyRun", 2, 2, {0, 0, 0, 6}, {0x04, 0x00, 0x06, 0x00, 0x80, 0x00, 0x81, 0x01, 0x06}},
        // Found by fuzzing: rows of a matrix without columns were taken from its empty pixel block.
        EncodeCase{"ZeroWidthRowsAreEmptyRuns", 0, 2, {}, {0x04, 0x00, 0x06, 0x00, 0x80, 0x00, 0x80, 0x00}},
        // 130 opaque pixels: 127 from column 0, then the 3 left over from column 127.
        EncodeCase{"LongStretchSplitsIntoAdjacentRuns", 130, 1, std::vector<uint8_t>(130, 9),
                   Concat({{0x02, 0x00, 0x7F, 0x00}, std::vector<uint8_t>(127, 9), {0x83, 0x7F, 9, 9, 9}})}),
    [](const auto& info) { return std::string(info.param.name); });

struct LimitCase {
    const char* name;
    int width, height;
    int firstOpaqueColumn; // every row is opaque from here to the right edge
    bool encodable;
};

class EncodeLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(EncodeLimitTest, RefusesWhatTheFormCannotStore)
{
    const LimitCase& c = GetParam();
    PixelMatrix m(c.width, c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = c.firstOpaqueColumn; x < c.width; ++x)
            m.at(x, y) = 1;
    std::vector<uint8_t> out{1, 2, 3};
    EXPECT_EQ(EncodeScanlines(m, out), c.encodable);
    if (!c.encodable) {
        EXPECT_TRUE(out.empty());
    }
}

// A full row of 381 is three runs of 127 starting at 0, 127 and 254; one more pixel needs a run at 381.
// A full row 255 wide takes 261 bytes: with 250 rows the last starts at 65489, with 251 at 65752.
INSTANTIATE_TEST_SUITE_P(Limits, EncodeLimitTest,
                         ::testing::Values(LimitCase{"RunAtColumn255", 256, 1, 255, true},
                                           LimitCase{"RunAtColumn256", 257, 1, 256, false},
                                           LimitCase{"FullRowOf381", 381, 1, 0, true},
                                           LimitCase{"FullRowOf382", 382, 1, 0, false},
                                           LimitCase{"LastRowStartsBelow65536", 255, 250, 0, true},
                                           LimitCase{"RowStartsPast65535", 255, 251, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class RoundTripTest : public ::testing::TestWithParam<int> {};

TEST_P(RoundTripTest, DecodeOfEncodeGivesTheMatrixBack)
{
    const int width = GetParam();
    std::mt19937 random(static_cast<unsigned>(width));
    for (int density : {5, 50, 95}) {
        for (int height : {1, 3, 17}) {
            PixelMatrix m(width, height);
            for (uint8_t& v : m.pixels)
                v = static_cast<int>(random() % 100) < density ? static_cast<uint8_t>(1 + random() % 255) : 0;
            for (int y = 0; y < height; ++y)
                m.at(static_cast<int>(random() % static_cast<unsigned>(width)), y) = static_cast<uint8_t>(1 + random() % 255);

            std::vector<uint8_t> out;
            ASSERT_TRUE(EncodeScanlines(m, out)) << "density " << density << " height " << height;
            PixelMatrix decoded;
            EXPECT_TRUE(DecodeScanlines(out.data(), out.size(), width, height, decoded));
            EXPECT_EQ(decoded.pixels, m.pixels) << "density " << density << " height " << height;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, RoundTripTest, ::testing::Values(1, 2, 31, 127, 128, 129, 200, 255, 256));

struct DecodeCase {
    const char* name;
    std::vector<uint8_t> data;
    int width, height;
    std::vector<uint8_t> expected; // top row first
    bool intact;
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, StaysInsideItsBuffersAndKeepsWhatFits)
{
    const DecodeCase& c = GetParam();
    // An exact-size copy, so that any read past the data is caught by the sanitizer build.
    const std::vector<uint8_t> data(c.data);
    PixelMatrix out;
    EXPECT_EQ(DecodeScanlines(data.data(), data.size(), c.width, c.height, out), c.intact);
    EXPECT_EQ(out.width, std::max(c.width, 0));
    EXPECT_EQ(out.height, std::max(c.height, 0));
    EXPECT_EQ(out.pixels, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTest,
    ::testing::Values(
        DecodeCase{"EmptyLastRunIsTransparentRow", {0x02, 0x00, 0x80, 0x00}, 3, 1, {0, 0, 0}, true},
        DecodeCase{"RunsOfZeroPixelsAccepted", {0x02, 0x00, 0x00, 0x00, 0x81, 0x01, 0x04}, 2, 1, {0, 4}, true},
        DecodeCase{"RowOffsetPastData", {0x04, 0x00, 0xFF, 0x00, 0x81, 0x00, 0x05}, 1, 2, {5, 0}, false},
        DecodeCase{"RowOffsetOnLastByte", {0x04, 0x00, 0x07, 0x00, 0x81, 0x00, 0x05, 0x81}, 1, 2, {5, 0}, false},
        DecodeCase{"TableCutShort", {0x04, 0x00, 0x81}, 1, 2, {0, 0}, false},
        DecodeCase{"NoData", {}, 2, 1, {0, 0}, false},
        DecodeCase{"RunPastData", {0x02, 0x00, 0x85, 0x00, 0x01, 0x02}, 5, 1, {1, 2, 0, 0, 0}, false},
        DecodeCase{"RowNeverEnds", {0x02, 0x00, 0x01, 0x00, 0x05}, 2, 1, {5, 0}, false},
        DecodeCase{"RunPastWidth", {0x02, 0x00, 0x83, 0x01, 0x07, 0x08, 0x09}, 2, 1, {0, 7}, false},
        DecodeCase{"RunStartsBeyondWidth", {0x02, 0x00, 0x81, 0xFF, 0x07}, 2, 1, {0, 0}, false},
        DecodeCase{"NegativeSize", {0x02, 0x00, 0x81, 0x00, 0x07}, -1, 1, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
