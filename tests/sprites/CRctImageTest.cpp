/*
 * Checks a sprite from the outside: a test gives it pixel data, size and flags, runs an operation
 * on it, and compares its data, size, offsets, name or messages. SetData leaves the width as it
 * was, so the tests set the size and flags themselves after it. Framing puts a 31 x 27 form in the
 * sprite's place and keeps the sprite's own form for RestoreFramedForm. Showing builds a bottom-up
 * display image or returns null, and a CRecordingSink created before the call collects the reason.
 * The last tests repeat the operations while large allocations fail.
 */
#include <gtest/gtest.h>

#include <functional>

#include "SpriteTestSupport.h"
#include "container/CFailingAllocations.h"
#include "sprites/CRctImage.h"
#include "sprites/GamePalette.h"
#include "sprites/Scanlines.h"


namespace {

// Gives the sprite the scanline form of a w x h block of one colour.
void FillOpaque(CRctImage& sprite, int w, int h, uint8_t value)
{
    // A failed ASSERT returns from this helper alone, so the calling test goes on with a sprite
    // that did not get its data.
    PixelMatrix m(w, h);
    std::fill(m.pixels.begin(), m.pixels.end(), value);
    std::vector<uint8_t> data;
    ASSERT_TRUE(EncodeScanlines(m, data));
    EXPECT_TRUE(sprite.SetData(data.data(), static_cast<uint32_t>(data.size())));
    sprite.width = static_cast<int16_t>(w);
    sprite.height = static_cast<int16_t>(h);
    sprite.flags = kScanlineForm;
}

// Uses EXPECT because an ASSERT macro cannot return from a function that gives back a value. The
// sprite's own width and height steer the decoding, so they must fit its data.
PixelMatrix Decoded(const CRctImage& sprite)
{
    PixelMatrix m;
    EXPECT_TRUE(DecodeScanlines(sprite.GetData().data(), sprite.GetDataSize(), sprite.width, sprite.height, m));
    return m;
}

TEST(CRctImage, StartsEmptyWithItsNumber)
{
    CRctImage sprite(7);
    EXPECT_EQ(sprite.GetNumber(), 7);
    EXPECT_EQ(sprite.width, 0);
    EXPECT_EQ(sprite.height, 0);
    EXPECT_EQ(sprite.flags, 0u);
    EXPECT_EQ(sprite.GetDataSize(), 0u);
    EXPECT_FALSE(sprite.HasBitmapFile());
    EXPECT_FALSE(sprite.HasDisplayBitmap());
}

TEST(CRctImage, NamesOf256CharactersOrMoreAreIgnored)
{
    // 255 characters is the longest name taken here. Refusing 256 leaves the earlier name in
    // place; the new one is not cut to fit.
    CRctImage sprite(0);
    EXPECT_TRUE(sprite.SetName(std::string(255, 'a')));
    EXPECT_FALSE(sprite.SetName(std::string(256, 'b')));
    EXPECT_EQ(sprite.GetName(), std::string(255, 'a'));
}

// Sprites from object data are named after their number; whatever name is set last is the name.
TEST(CRctImage, NameIsTheOneSetLast)
{
    CRctImage sprite(3);
    EXPECT_EQ(sprite.GetName(), "");
    // The list leaves "Image 3", which matches the sprite's number, and comes back to it, then
    // tries an empty name and "Image 03", so each name must come back character for character.
    for (const char* name : {"Image 3", "Image 4", "tree.bmp", "Image 3", "", "Image 03"}) {
        EXPECT_TRUE(sprite.SetName(name));
        EXPECT_EQ(sprite.GetName(), name);
    }
}

// The frame's background at (x, y), straight from the drawing of the frame.
uint8_t FrameBackground(bool first, int x, int y)
{
    // The two frames are drawn alike in shades one index apart: the first uses 251, 249, 250 and
    // 247 where the second uses 252, 250, 251 and 248.
    const uint8_t edge = first ? 251 : 252, fill = first ? 249 : 250, corner = first ? 250 : 251, shade = first ? 247 : 248;
    // This must come before the column tests: the bottom row of the first frame is 252 from side
    // to side, while the second frame keeps its side columns there.
    if (first && y == 26)
        return 252;
    // Rows 0 and 1 have rounded corners. Row 0 is transparent outside columns 2-28, and row 1 is
    // transparent at columns 0 and 30.
    if (y == 0)
        return x >= 2 && x <= 28 ? edge : 0;
    if (y == 1)
        return x == 0 || x == 30 ? 0 : x == 1 ? edge : x == 29 ? corner : fill;
    if (x == 0)
        return edge;
    // For the first frame row 26 has already returned above, so the fill at the foot of this
    // column belongs to the second frame, where it is 250.
    if (x == 30)
        return y == 26 ? fill : shade;
    return fill;
}

// The bounds are inclusive. A left bound greater than the right one describes a sprite that covers
// nothing.
struct FramedCase {
    const char* name;
    int width, height;
    bool first;
    int left, right, top, bottom; // frame area the sprite covers
};

class FramedFormTest : public ::testing::TestWithParam<FramedCase> {};

TEST_P(FramedFormTest, PlacesTheSpriteOnTheFrame)
{
    const FramedCase& c = GetParam();
    CRctImage sprite(0);
    // The value 7 does not occur in either frame, so a sprite pixel cannot be mistaken for
    // background.
    FillOpaque(sprite, c.width, c.height, 7);
    ASSERT_TRUE(sprite.MakeFramedForm(c.first));
    EXPECT_EQ(sprite.width, 31);
    EXPECT_EQ(sprite.height, 27);
    EXPECT_EQ(sprite.xOffset, 0);
    EXPECT_EQ(sprite.yOffset, 0);
    EXPECT_EQ(sprite.flags, kScanlineForm);

    const PixelMatrix frame = Decoded(sprite);
    for (int y = 0; y < 27; ++y) {
        for (int x = 0; x < 31; ++x) {
            bool covered = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
            // The sprite must not square off the frame's rounded corners, so in row 1 it may cover
            // columns 2-28 and no others.
            if (y == 1 && (x < 2 || x > 28))
                covered = false;
            // The first frame draws its bottom row over the sprite. A tall sprite whose area runs
            // to row 26 therefore shows down to row 25.
            if (c.first && y == 26)
                covered = false;
            EXPECT_EQ(frame.at(x, y), covered ? 7 : FrameBackground(c.first, x, y)) << "column " << x << " row " << y;
        }
    }
}

// A small sprite is centred and stands on row 25: width 10 starts at (31 - 10) / 2 = 10, and
// height 10 starts at 25 - 10 + 1 = 16. Width 4 leaves 27 columns, so the left margin is rounded
// down to 13. The 31 x 30 sprite is clipped to columns 1-29 and rows 1-26. The empty sprite's
// bounds of 99 to 0 match no pixel.
INSTANTIATE_TEST_SUITE_P(Frames, FramedFormTest,
                         ::testing::Values(FramedCase{"SmallCentredOnRow25", 10, 10, false, 10, 19, 16, 25},
                                           FramedCase{"SmallFirst", 10, 10, true, 10, 19, 16, 25},
                                           FramedCase{"OddWidthRoundsLeft", 4, 1, false, 13, 16, 25, 25},
                                           FramedCase{"LargeFirstCutOff", 31, 30, true, 1, 29, 1, 26},
                                           FramedCase{"LargeSecondReachesRow26", 31, 30, false, 1, 29, 1, 26},
                                           FramedCase{"EmptySpriteLeavesFrame", 0, 0, false, 99, 0, 99, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FramedForm, RestoreGivesBackEverything)
{
    CRctImage sprite(0);
    // The sprite is wider than the 31-column frame and has offsets other than 0, so restoring has
    // to bring back pixels that were cut off as well as values that framing set to 0.
    FillOpaque(sprite, 40, 3, 9);
    sprite.xOffset = -3;
    sprite.yOffset = 12;
    const std::vector<uint8_t> before = sprite.GetData();

    // Framing twice before one restore still restores the sprite's own form.
    ASSERT_TRUE(sprite.MakeFramedForm(true));
    // If this second call saved the sprite again, it would save the first framed form, and the
    // restore below would bring that back.
    ASSERT_TRUE(sprite.MakeFramedForm(false));
    sprite.RestoreFramedForm();
    EXPECT_EQ(sprite.GetData(), before);
    EXPECT_EQ(sprite.width, 40);
    EXPECT_EQ(sprite.height, 3);
    EXPECT_EQ(sprite.xOffset, -3);
    EXPECT_EQ(sprite.yOffset, 12);
    EXPECT_EQ(sprite.flags, kScanlineForm);

    sprite.RestoreFramedForm(); // nothing left to restore
    EXPECT_EQ(sprite.GetData(), before);
}

TEST(FramedForm, SetDataDiscardsTheSavedForm)
{
    CRctImage sprite(0);
    FillOpaque(sprite, 5, 5, 9);
    ASSERT_TRUE(sprite.MakeFramedForm(false));
    // One row in scanline form: the row offset 2, then 0x81 for a last run of one pixel, start
    // column 0 and the pixel value 4.
    const uint8_t replacement[] = {0x02, 0x00, 0x81, 0x00, 0x04};
    EXPECT_TRUE(sprite.SetData(replacement, sizeof replacement));
    // Must do nothing. Putting the old form back here would overwrite the data that was just set.
    sprite.RestoreFramedForm();
    EXPECT_EQ(sprite.GetData(), std::vector<uint8_t>(replacement, replacement + sizeof replacement));
    // Still the framed width: SetData replaces the bytes but not the size, and the discarded form
    // no longer supplies the old width of 5.
    EXPECT_EQ(sprite.width, 31);
}

// Data that cannot be framed, with the flags that say how it is to be read.
struct UnframeableCase {
    const char* name;
    uint32_t flags;
    std::vector<uint8_t> data;
};

class UnframeableTest : public ::testing::TestWithParam<UnframeableCase> {};

TEST_P(UnframeableTest, LeavesTheSpriteAsItWas)
{
    const UnframeableCase& c = GetParam();
    CRctImage sprite(0);
    // SetData accepts these bytes although they do not decode; the damage shows when framing has
    // to read them.
    EXPECT_TRUE(sprite.SetData(c.data.data(), static_cast<uint32_t>(c.data.size())));
    sprite.width = 2;
    sprite.height = 1;
    sprite.flags = c.flags;
    EXPECT_FALSE(sprite.MakeFramedForm(true));
    EXPECT_EQ(sprite.GetData(), c.data);
    EXPECT_EQ(sprite.width, 2);
    EXPECT_EQ(sprite.flags, c.flags);
}

// The first case is not in scanline form. In the second, the row offset 0x40 points to byte 64 of
// 5. In the third, 0x83 announces three pixels for a sprite two pixels wide.
INSTANTIATE_TEST_SUITE_P(Cases, UnframeableTest,
                         ::testing::Values(UnframeableCase{"PlainForm", 1, {3, 4}},
                                           UnframeableCase{"RowOffsetPastData", 5, {0x40, 0x00, 0x81, 0x00, 0x04}},
                                           UnframeableCase{"RunPastWidth", 5, {0x02, 0x00, 0x83, 0x00, 1, 2, 3}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows of a display image from the top, without the padding.
std::vector<std::vector<uint8_t>> RowsFromTop(const DisplayImage& image)
{
    // The image stores its bottom row first, so the walk starts at the last stored row. For 3 x 2
    // pixels with stride 4 the top row begins at byte 4, and the fourth byte of each row is
    // padding that is left out.
    std::vector<std::vector<uint8_t>> rows;
    for (int y = image.height - 1; y >= 0; --y) {
        auto begin = image.pixels.begin() + static_cast<ptrdiff_t>(y) * image.stride;
        rows.emplace_back(begin, begin + image.width);
    }
    return rows;
}

// The rows are listed from the top, as a reader sees the picture; RowsFromTop turns the stored
// image round to match them.
struct DisplayCase {
    const char* name;
    uint32_t flags;
    int width, height;
    std::vector<uint8_t> data;
    int stride;
    std::vector<std::vector<uint8_t>> rows;
};

class DisplayTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayTest, ShowsThePictureBottomRowFirst)
{
    const DisplayCase& c = GetParam();
    CRecordingSink sink;
    CRctImage sprite(0);
    EXPECT_TRUE(sprite.SetData(c.data.data(), static_cast<uint32_t>(c.data.size())));
    sprite.flags = c.flags;
    sprite.width = static_cast<int16_t>(c.width);
    sprite.height = static_cast<int16_t>(c.height);

    const DisplayImage* image = sprite.GetDisplayBitmap();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(sink.Plain().empty());
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(image->stride, c.stride);
    EXPECT_EQ(image->pixels.size(), static_cast<size_t>(c.stride * c.height));
    // Compares addresses: the image points to the shared palette table and does not carry a copy
    // of its own.
    EXPECT_EQ(image->palette, &GamePaletteTable());
    EXPECT_EQ(RowsFromTop(*image), c.rows);
}

// Strides are rounded up to a multiple of 4, so width 3 gives 4 and width 5 gives 8. In the
// scanline case the offsets 4 and 8 lead to a run of two pixels from column 1, {0, 5, 5}, and a
// run of one pixel, {7, 0, 0}. In the damaged case the second offset lies past the data, so that
// row stays 0 while the first is shown. Framing refuses such data; showing does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayTest,
    ::testing::Values(
        DisplayCase{"PlainForm", 1, 3, 2, {1, 2, 3, 4, 5, 6}, 4, {{1, 2, 3}, {4, 5, 6}}},
        DisplayCase{"PlainFormLongDataShowsItsFirstPixels", 1, 3, 1, {1, 2, 3, 4}, 4, {{1, 2, 3}}},
        DisplayCase{"AsWideAsAGameSpriteCanBe", 1, 4096, 1, std::vector<uint8_t>(4096, 8), 4096,
                    {std::vector<uint8_t>(4096, 8)}},
        DisplayCase{"ScanlineForm", 5, 3, 2, {0x04, 0x00, 0x08, 0x00, 0x82, 0x01, 0x05, 0x05, 0x81, 0x00, 0x07}, 4, {{0, 5, 5}, {7, 0, 0}}},
        DisplayCase{"DamagedScanlinesShowWhatDecodes", 5, 2, 2, {0x04, 0x00, 0x40, 0x00, 0x82, 0x00, 0x03, 0x03}, 4, {{3, 3}, {0, 0}}},
        DisplayCase{"FiveWideRowsOfEight", 1, 5, 1, {1, 2, 3, 4, 5}, 8, {{1, 2, 3, 4, 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayImage, OtherFormsAreRefusedWithTheirType)
{
    CRecordingSink sink;
    CRctImage sprite(0);
    sprite.flags = 21;
    // A size above zero matters here, because an empty sprite also gives null but without a
    // message.
    sprite.width = 2;
    sprite.height = 2;
    EXPECT_EQ(sprite.GetDisplayBitmap(), nullptr);
    EXPECT_FALSE(sprite.HasDisplayBitmap());
    EXPECT_EQ(sink.Plain(), std::vector<std::string>{"Can't convert type 21 image to a bitmap"});
}

// Sizes and data a file may announce without holding them: such a sprite is not shown, and a
// message names it, so that showing costs in proportion to what the sprite really holds.
struct UnshownCase {
    const char* name;
    uint32_t flags;
    int width, height;
    std::vector<uint8_t> data;
    const char* spriteName; // nullptr: the sprite keeps the name it gets from object data
    const char* message;
};

class UnshownTest : public ::testing::TestWithParam<UnshownCase> {};

TEST_P(UnshownTest, IsNotShownAndAMessageNamesIt)
{
    const UnshownCase& c = GetParam();
    CRecordingSink sink;
    // The number 3 goes with the default name "Image 3" that the messages quote.
    CRctImage sprite(3);
    EXPECT_TRUE(sprite.SetName(c.spriteName ? c.spriteName : "Image 3"));
    EXPECT_TRUE(sprite.SetData(c.data.data(), static_cast<uint32_t>(c.data.size())));
    sprite.flags = c.flags;
    sprite.width = static_cast<int16_t>(c.width);
    sprite.height = static_cast<int16_t>(c.height);
    EXPECT_EQ(sprite.GetDisplayBitmap(), nullptr);
    EXPECT_FALSE(sprite.HasDisplayBitmap());
    EXPECT_EQ(sink.Plain(), std::vector<std::string>{c.message});
}

// 4096 pixels a side is the limit: the display cases show a sprite that wide, and 4097 is refused
// here. The 32767 x 32767 sprite is also short of data, but the message about its size comes
// first. The 1 x 4097 sprite has a byte for each pixel, so its height alone refuses it.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnshownTest,
    ::testing::Values(
        UnshownCase{"PlainDataShorterThanItsPixels", 1, 3, 2, {1, 2, 3, 4}, nullptr,
                    "Can't show Image 3: its 4 bytes of pixel data are fewer than its 3 x 2 pixels"},
        UnshownCase{"HugePlainSpriteOfFourBytes", 1, 32767, 32767, {1, 2, 3, 4}, "tree.bmp",
                    "Can't show tree.bmp: at 32767 x 32767 pixels it is larger than any game sprite"},
        UnshownCase{"WiderThanAnyGameSprite", 5, 4097, 1, {0x02, 0x00, 0x81, 0x00, 0x04}, nullptr,
                    "Can't show Image 3: at 4097 x 1 pixels it is larger than any game sprite"},
        UnshownCase{"TallerThanAnyGameSprite", 1, 1, 4097, std::vector<uint8_t>(4097, 1), nullptr,
                    "Can't show Image 3: at 1 x 4097 pixels it is larger than any game sprite"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayImage, EmptySpriteShowsNothingWithoutAMessage)
{
    CRecordingSink sink;
    // One zero side is enough to make a sprite empty, and a negative side counts as empty too.
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{4, 0}, std::pair{0, 4}, std::pair{-2, 3}}) {
        CRctImage sprite(0);
        sprite.flags = kScanlineForm;
        sprite.width = static_cast<int16_t>(w);
        sprite.height = static_cast<int16_t>(h);
        EXPECT_EQ(sprite.GetDisplayBitmap(), nullptr) << w << " x " << h;
        EXPECT_FALSE(sprite.HasDisplayBitmap());
    }
    EXPECT_TRUE(sink.Plain().empty());
}

TEST(DisplayImage, ReleaseDropsTheImage)
{
    CRctImage sprite(0);
    FillOpaque(sprite, 2, 2, 243);
    ASSERT_NE(sprite.GetDisplayBitmap(), nullptr);
    // Asks a second time because a repeated call must still give a usable image. The first pointer
    // is not kept, as the second call may have replaced what it points to.
    const DisplayImage* second = sprite.GetDisplayBitmap();
    ASSERT_NE(second, nullptr);
    // All four pixels are 243, so the first stored pixel is 243 whichever row comes first, and the
    // palette gives 0x000063 for it.
    EXPECT_EQ((*second->palette)[second->pixels[0]], 0x000063u);
    sprite.ReleaseDisplayBitmap();
    EXPECT_FALSE(sprite.HasDisplayBitmap());
}

// ---- running out of memory: every operation fails cleanly and leaves the sprite as it was ----

// Larger than any bookkeeping of the operations, smaller than the 200 x 200 sprite's blocks.
constexpr size_t kLargeBlock = 16 * 1024;
// A static buffer of 64 KiB: the input needs no allocation of its own while large ones are made to
// fail.
uint8_t g_replacement[4 * kLargeBlock];

struct MemoryCase {
    const char* name;
    // Returns true when the operation succeeded, so the test expects false from it.
    std::function<bool(CRctImage&, const std::string& bitmapPath)> operation;
    const char* message; // nullptr: none
};

class OutOfMemoryTest : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(OutOfMemoryTest, FailsAndLeavesTheSpriteAsItWas)
{
    const MemoryCase& c = GetParam();
    sprites_test::TempDir dir;
    BmpOptions bitmap = sprites_test::BlackBmpWith(200, 200, 0x47AF27, {{0, 0, 200, 200}});
    // The bitmap file is built and written before allocations start to fail, so the import fails
    // on its own memory and not for want of a file.
    const std::string bitmapPath = dir.Write("big.bmp", BuildBmp(bitmap));
    CRecordingSink sink;
    CRctImage sprite(0);
    FillOpaque(sprite, 200, 200, 7);
    const std::vector<uint8_t> before = sprite.GetData();

    bool ok = true;
    {
        // Lives in a block of its own so that large allocations work again before the checks
        // below, which may need memory to report a failure.
        const CFailingAllocations noLargeBlocks(kLargeBlock);
        ok = c.operation(sprite, bitmapPath);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(sprite.GetData(), before);
    EXPECT_EQ(sprite.width, 200);
    EXPECT_EQ(sprite.height, 200);
    EXPECT_EQ(sprite.flags, kScanlineForm);
    EXPECT_FALSE(sprite.HasBitmapFile());
    EXPECT_FALSE(sprite.HasDisplayBitmap());
    if (c.message)
        EXPECT_EQ(sink.Plain(), std::vector<std::string>{c.message});
    else
        EXPECT_TRUE(sink.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Operations, OutOfMemoryTest,
    ::testing::Values(
        MemoryCase{"SetData",
                   [](CRctImage& sprite, const std::string&) { return sprite.SetData(g_replacement, sizeof g_replacement); },
                   nullptr},
        MemoryCase{"Display", [](CRctImage& sprite, const std::string&) { return sprite.GetDisplayBitmap() != nullptr; },
                   "Can't show Image 0: there is not enough memory for its 200 x 200 pixels"},
        MemoryCase{"FramedForm",
                   [](CRctImage& sprite, const std::string&) {
                       // The result is false only when framing failed and also reported a lack of
                       // memory. A refusal for another reason returns true and fails the test.
                       bool noMemory = false;
                       const bool framed = sprite.MakeFramedForm(true, &noMemory);
                       return framed || !noMemory;
                   },
                   nullptr},
        MemoryCase{"BitmapImport",
                   [](CRctImage& sprite, const std::string& path) { return sprite.LoadBitmapFile(path); }, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
