#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>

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
                   Concat({{0x02, 0x00, 0x7F, 0x00}, std::vector<uint8_t>(127, 9), {0x83, 0x7F, 9, 9, 9}})},
        // Columns 10 to 265: 10/127 and 137/127 would leave 2 pixels for a run at column 264, so
        // the second run stops at 254 and the last starts at 255.
        EncodeCase{"StretchPastColumn255HasItsLastRunStartThere", 266, 1,
                   Concat({std::vector<uint8_t>(10, 0), std::vector<uint8_t>(256, 9)}),
                   Concat({{0x02, 0x00, 0x7F, 0x0A}, std::vector<uint8_t>(127, 9), {0x76, 0x89},
                           std::vector<uint8_t>(118, 9), {0x8B, 0xFF}, std::vector<uint8_t>(11, 9)})}),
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

// The last pixel a run can hold is column 381 (a run of 127 from column 255); a stretch must also start
// by column 255. A full row 255 wide takes 261 bytes: with 250 rows the last starts at 65489, with 251
// at 65752.
INSTANTIATE_TEST_SUITE_P(Limits, EncodeLimitTest,
                         ::testing::Values(LimitCase{"RunAtColumn255", 256, 1, 255, true},
                                           LimitCase{"RunAtColumn256", 257, 1, 256, false},
                                           LimitCase{"FullRowOf381", 381, 1, 0, true},
                                           LimitCase{"FullRowOf382", 382, 1, 0, true},
                                           LimitCase{"FullRowOf383", 383, 1, 0, false},
                                           LimitCase{"StretchFrom10To265", 266, 1, 10, true},
                                           LimitCase{"StretchFrom100To381", 382, 1, 100, true},
                                           LimitCase{"StretchFrom255To381", 382, 1, 255, true},
                                           LimitCase{"StretchFrom255To382", 383, 1, 255, false},
                                           LimitCase{"LastRowStartsBelow65536", 255, 250, 0, true},
                                           LimitCase{"RowStartsPast65535", 255, 251, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The runs of one encoded row, as (start column, pixel count) pairs.
std::vector<std::pair<int, int>> RunsOfRow(const std::vector<uint8_t>& encoded)
{
    std::vector<std::pair<int, int>> runs;
    size_t pos = static_cast<size_t>(encoded[0]) | static_cast<size_t>(encoded[1]) << 8;
    for (;;) {
        const int count = encoded[pos] & 0x7F;
        runs.emplace_back(encoded[pos + 1], count);
        if (encoded[pos] & 0x80)
            return runs;
        pos += 2 + static_cast<size_t>(count);
    }
}

// Every stretch that some split into valid runs can store is stored, in as few runs as any split
// needs, each within the form's limits; every other stretch is refused.
TEST(EncodeSplit, StoresEveryStretchThatValidRunsCanHold)
{
    for (int start = 0; start <= 260; start += 5) {
        for (int count = 1; count <= 400; ++count) {
            const int end = start + count - 1;
            PixelMatrix m(end + 1, 1);
            for (int x = start; x <= end; ++x)
                m.at(x, 0) = static_cast<uint8_t>(1 + x % 200);
            std::vector<uint8_t> out;
            const bool storable = start <= 255 && end <= 381;
            ASSERT_EQ(EncodeScanlines(m, out), storable) << "start " << start << " count " << count;
            if (!storable)
                continue;
            const auto runs = RunsOfRow(out);
            EXPECT_EQ(runs.size(), static_cast<size_t>((count + 126) / 127)) << "start " << start << " count " << count;
            int next = start;
            for (const auto& [x, length] : runs) {
                EXPECT_EQ(x, next);
                EXPECT_LE(x, 255);
                EXPECT_GE(length, 1);
                EXPECT_LE(length, 127);
                next = x + length;
            }
            EXPECT_EQ(next, end + 1);
            PixelMatrix decoded;
            EXPECT_TRUE(DecodeScanlines(out.data(), out.size(), m.width, 1, decoded));
            EXPECT_EQ(decoded.pixels, m.pixels) << "start " << start << " count " << count;
        }
    }
}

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
        // A row holds at most width + 1 runs: three empty runs and then one with a pixel is one too many.
        DecodeCase{"RowOfWidthPlusOneRuns", {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81, 0x00, 0x07}, 2, 1, {7, 0}, true},
        DecodeCase{"RowPastWidthPlusOneRunsStops",
                   {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81, 0x00, 0x07}, 2, 1, {0, 0}, false},
        // Nor do the runs before its last hold more pixels than the row is wide.
        DecodeCase{"RunsHoldingMoreThanTheRowStop",
                   {0x02, 0x00, 0x02, 0x00, 0x05, 0x06, 0x01, 0x00, 0x07, 0x81, 0x01, 0x08}, 2, 1, {7, 6}, false},
        // Every row of a tall sprite starts the same chain of empty runs: each stops after its own
        // width + 1 runs instead of walking the whole chain.
        DecodeCase{"RowsSharingAnEndlessChain",
                   Concat({{0x06, 0x00, 0x06, 0x00, 0x06, 0x00}, std::vector<uint8_t>(2000, 0x00), {0x81, 0x00, 0x07}}),
                   1, 3, {0, 0, 0}, false},
        DecodeCase{"RunPastWidth", {0x02, 0x00, 0x83, 0x01, 0x07, 0x08, 0x09}, 2, 1, {0, 7}, false},
        DecodeCase{"RunStartsBeyondWidth", {0x02, 0x00, 0x81, 0xFF, 0x07}, 2, 1, {0, 0}, false},
        DecodeCase{"NegativeSize", {0x02, 0x00, 0x81, 0x00, 0x07}, -1, 1, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
