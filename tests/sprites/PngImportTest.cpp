// PNG pictures through the image-format seam: every colour type and bit depth to game palette
// indexes, transparency, the keep-indices option, refused files, and sprite -> PNG -> sprite.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "SpriteTestSupport.h"
#include "framework/Files.h"
#include "sprites/CRctImage.h"
#include "sprites/CTrueColourMatcher.h"
#include "sprites/GamePalette.h"
#include "sprites/ImageFormats.h"
#include "sprites/PngFile.h"
#include "sprites/Scanlines.h"
#include "sprites/SpriteFromPicture.h"
#include "support/PngFixtures.h"

using namespace sprites_test;
using namespace pngtest;

namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGreen{0x47, 0xAF, 0x27};  // game index 100
constexpr Rgb kLilac{0xEF, 0xEF, 0xFF};  // 129
constexpr Rgb kSlate{0x17, 0x23, 0x23};  // 10
constexpr Rgb kYellow{0xFF, 0xFF, 0x00}; // 229
constexpr Rgb kNavy{0x00, 0x00, 0x63};   // 243, a remap colour the game does not animate
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};  // nearest: 129

// Resets the program-wide import options around each test.
class ImportOptionsGuard {
public:
    // The constructor copies the options in force and the destructor puts them back. That also
    // happens when a failed ASSERT leaves the test early, so later tests do not inherit changed
    // options.
    ImportOptionsGuard() : m_saved(GetSpriteImportOptions()) {}
    ~ImportOptionsGuard() { SetSpriteImportOptions(m_saved); }

private:
    SpriteImportOptions m_saved;
};

// Parses a PNG from memory and maps it to game indexes. A refused file gives a default matrix;
// callers that need to tell this apart pass the parsed flag.
PixelMatrix MapFile(const Bytes& file, const SpriteImportOptions& options, bool* parsed = nullptr)
{
    Picture picture;
    const bool ok = ParsePngFile(file.data(), file.size(), picture) == PictureReadResult::Ok;
    if (parsed)
        *parsed = ok;
    PixelMatrix mapped;
    // Mapping is skipped after a refused parse, since the picture is not to be relied on then.
    if (ok) {
        EXPECT_TRUE(MapToGamePalette(picture, options, mapped));
    }
    return mapped;
}

// Lays the colours out as red, green, blue samples. The defaults give 8-bit samples; a shift of 8
// with low byte 0xC3 turns 0x47 into the 16-bit sample 0x47C3.
std::vector<uint16_t> RgbSamples(const std::vector<Rgb>& colours, int shift16 = 0, uint16_t low = 0)
{
    std::vector<uint16_t> samples;
    for (const Rgb& c : colours)
        for (uint8_t v : {c.red, c.green, c.blue})
            samples.push_back(static_cast<uint16_t>(v << shift16 | low));
    return samples;
}

// Takes one sample for each pixel, an index into the palette.
PngRecipe Palette(int bitDepth, std::vector<Rgb> palette, std::vector<uint16_t> samples, int width, int height)
{
    PngRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.colourType = PNG_COLOR_TYPE_PALETTE;
    recipe.bitDepth = bitDepth;
    recipe.palette = std::move(palette);
    recipe.samples = std::move(samples);
    return recipe;
}

// For pictures without a palette. The samples of a pixel stand side by side, so RGBA needs four
// for each pixel and grey with alpha needs two.
PngRecipe Plain(int colourType, int bitDepth, std::vector<uint16_t> samples, int width, int height)
{
    PngRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.colourType = colourType;
    recipe.bitDepth = bitDepth;
    recipe.samples = std::move(samples);
    return recipe;
}

std::vector<Rgb> GamePaletteColours()
{
    std::vector<Rgb> colours;
    for (const PaletteColour& c : kGamePalette)
        colours.push_back(Rgb{c.red, c.green, c.blue});
    return colours;
}

// ---- colour types and bit depths ----------------------------------------------------------------

struct DepthCase {
    const char* name;
    // A function, so the recipe is built when its test runs and not while the cases are being
    // registered.
    std::function<PngRecipe()> recipe;
    std::vector<uint8_t> indexes; // top row first, the picture's own size
};

class PngDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(PngDepth, GivesTheGamePaletteIndexes)
{
    const DepthCase& c = GetParam();
    const PngRecipe recipe = c.recipe();
    const Bytes file = WritePng(recipe);
    // An empty result means the fixture could not write the picture, which would say nothing about
    // the reader.
    ASSERT_FALSE(file.empty());
    bool parsed = false;
    const PixelMatrix mapped = MapFile(file, SpriteImportOptions{}, &parsed);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(mapped.width, recipe.width);
    EXPECT_EQ(mapped.height, recipe.height);
    // The expected indexes also fix the row order: the top row comes first in the mapped matrix.
    EXPECT_EQ(mapped.pixels, c.indexes);

    // The same picture interlaced, and assembled by a writer that is not libpng.
    PngRecipe interlaced = recipe;
    // An interlaced file delivers its pixels in several passes, which must end up in the same
    // places as in the plain file.
    interlaced.interlaced = true;
    EXPECT_EQ(MapFile(WritePng(interlaced), SpriteImportOptions{}).pixels, c.indexes) << "interlaced";
    // The assembled variant is tried for 8-bit recipes alone; other depths are covered by the two
    // files above.
    if (recipe.bitDepth == 8) {
        EXPECT_EQ(MapFile(AssemblePng(recipe, 7), SpriteImportOptions{}).pixels, c.indexes) << "assembled";
    }
}

// Five columns, so that rows of fewer than 8 bits a pixel end inside a byte.
INSTANTIATE_TEST_SUITE_P(
    ColourTypes, PngDepth,
    ::testing::Values(
        DepthCase{"Palette1", [] { return Palette(1, {kBlack, kGreen}, {0, 1, 0, 1, 1, 1, 0, 0, 1, 0}, 5, 2); },
                  {0, 100, 0, 100, 100, 100, 0, 0, 100, 0}},
        DepthCase{"Palette2",
                  [] { return Palette(2, {kBlack, kGreen, kLilac, kSlate}, {0, 1, 2, 3, 1, 3, 2, 1, 0, 3}, 5, 2); },
                  {0, 100, 129, 10, 100, 10, 129, 100, 0, 10}},
        DepthCase{"Palette4",
                  [] {
                      // Entries that are not set below stay white, so the sample 3 maps to 129,
                      // the game colour nearest to white.
                      std::vector<Rgb> palette(16, kWhite);
                      palette[0] = kBlack;
                      palette[9] = kYellow;
                      palette[15] = kNavy;
                      return Palette(4, palette, {0, 9, 15, 3, 9, 15, 0, 0, 9, 3}, 5, 2);
                  },
                  {0, 229, 243, 129, 229, 243, 0, 0, 229, 129}},
        // A palette that is the game's own: every colour maps to itself except black, which
        // maps to 0 wherever it is (246 and 5 are black).
        DepthCase{"Palette8", [] { return Palette(8, GamePaletteColours(), {246, 100, 5, 129, 243, 10, 0, 229, 255, 21}, 5, 2); },
                  {0, 100, 0, 129, 243, 10, 0, 229, 0, 21}},
        // Opaque black takes the first black the game does not animate (240), never 0.
        DepthCase{"Grey1", [] { return Plain(PNG_COLOR_TYPE_GRAY, 1, {0, 1, 1, 0, 1}, 5, 1); }, {240, 129, 129, 240, 129}},
        DepthCase{"Grey2", [] { return Plain(PNG_COLOR_TYPE_GRAY, 2, {0, 1, 2, 3, 1}, 5, 1); }, {240, 13, 18, 129, 13}},
        DepthCase{"Grey4", [] { return Plain(PNG_COLOR_TYPE_GRAY, 4, {0, 1, 6, 14, 15}, 5, 1); }, {240, 10, 15, 21, 129}},
        DepthCase{"Grey8", [] { return Plain(PNG_COLOR_TYPE_GRAY, 8, {0, 64, 128, 192, 255}, 5, 1); }, {240, 12, 16, 19, 129}},
        // 16-bit samples count by their high byte.
        DepthCase{"Grey16", [] { return Plain(PNG_COLOR_TYPE_GRAY, 16, {0x00FF, 0x40A0, 0x8011, 0xC0FF, 0xFFFF}, 5, 1); },
                  {240, 12, 16, 19, 129}},
        DepthCase{"GreyAlpha8", [] { return Plain(PNG_COLOR_TYPE_GRAY_ALPHA, 8, {255, 255, 255, 127, 64, 128, 0, 0}, 4, 1); },
                  {129, 0, 12, 0}},
        DepthCase{"GreyAlpha16",
                  [] { return Plain(PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0xFFFF, 0x8000, 0xFFFF, 0x7FFF, 0x4000, 0xFFFF}, 3, 1); },
                  {129, 0, 12}},
        DepthCase{"Rgb8", [] { return Plain(PNG_COLOR_TYPE_RGB, 8, RgbSamples({kGreen, kBlack, kYellow, kNavy, kWhite}), 5, 1); },
                  {100, 240, 229, 243, 129}},
        DepthCase{"Rgb16",
                  [] { return Plain(PNG_COLOR_TYPE_RGB, 16, RgbSamples({kGreen, kBlack, kYellow, kNavy, kWhite}, 8, 0xC3), 5, 1); },
                  {100, 240, 229, 243, 129}},
        DepthCase{"Rgba8",
                  [] {
                      // An alpha of 128 or more is opaque. Green with 127 therefore becomes 0, and
                      // navy with 128 becomes 243. The yellow pixel with alpha 0 vanishes whatever
                      // its colour.
                      return Plain(PNG_COLOR_TYPE_RGB_ALPHA, 8,
                                   {0x47, 0xAF, 0x27, 255, 0x47, 0xAF, 0x27, 127, 0, 0, 0x63, 128, 255, 255, 0, 0}, 4, 1);
                  },
                  {100, 0, 243, 0}},
        DepthCase{"Rgba16",
                  [] {
                      // The same threshold at 16 bits: 0x8000 is still opaque and 0x7FFF is not.
                      return Plain(PNG_COLOR_TYPE_RGB_ALPHA, 16,
                                   {0x4700, 0xAF00, 0x2700, 0x8000, 0x4700, 0xAF00, 0x2700, 0x7FFF, 0xFFFF, 0xFFFF, 0, 0xFFFF},
                                   3, 1);
                  },
                  {100, 0, 229}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngPalette, ValuesBeyondAShortPaletteStayTransparentOrAreKept)
{
    // libpng will not write such a file; another writer may.
    const Bytes file = AssemblePng(Palette(8, {kBlack, kGreen}, {1, 7, 1, 200, 0}, 5, 1), 100);
    // The palette has two entries, so the values 7 and 200 have no colour and become 0. The last
    // pixel is a valid palette black and also becomes 0.
    EXPECT_EQ(MapFile(file, SpriteImportOptions{false}).pixels, (std::vector<uint8_t>{100, 0, 100, 0, 0}));
    // With indexes kept, the colours are not consulted, so a value without a palette entry is as
    // good as any other.
    EXPECT_EQ(MapFile(file, SpriteImportOptions{true}).pixels, (std::vector<uint8_t>{1, 7, 1, 200, 0}));
}

// ---- transparency ------------------------------------------------------------------------------

struct TransparencyCase {
    const char* name;
    std::function<PngRecipe()> recipe;
    std::vector<uint8_t> indexes;
};

class PngTransparency : public ::testing::TestWithParam<TransparencyCase> {};

TEST_P(PngTransparency, MakesPixelsTransparent)
{
    // Runs with the keep option off and on: transparency has to apply either way, and a kept index
    // must not bring a transparent pixel back.
    for (bool keep : {false, true}) {
        const PngRecipe recipe = GetParam().recipe();
        // The keep option concerns palette pictures; others have no indexes to keep, so a second
        // run would add nothing.
        if (keep && recipe.colourType != PNG_COLOR_TYPE_PALETTE)
            continue;
        EXPECT_EQ(MapFile(WritePng(recipe), SpriteImportOptions{keep}).pixels, GetParam().indexes) << "keep " << keep;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, PngTransparency,
    ::testing::Values(
        // Entry 129 has alpha 0 and goes; 100's partial alpha is still opaque; 243 lies beyond the
        // tRNS entries. The colours used are unique in the game palette, so both ways of mapping
        // give the same indexes.
        TransparencyCase{"PaletteTrns",
                         [] {
                             PngRecipe recipe = Palette(8, GamePaletteColours(), {100, 129, 243, 10}, 4, 1);
                             // The 200 alpha entries cover indexes 0-199. Index 243 has none and
                             // is therefore opaque.
                             recipe.paletteAlpha = std::vector<uint8_t>(200, 255);
                             recipe.paletteAlpha[129] = 0;
                             // Palette alpha has another rule than pixel alpha: 50 is below 128,
                             // yet the entry stays opaque, because here an alpha of 0 is what
                             // makes an entry transparent.
                             recipe.paletteAlpha[100] = 50;
                             return recipe;
                         },
                         {100, 0, 243, 10}},
        TransparencyCase{"GreyColourKey",
                         [] {
                             PngRecipe recipe = Plain(PNG_COLOR_TYPE_GRAY, 8, {0, 255, 64, 255}, 4, 1);
                             // The fields are index, red, green, blue and grey, so the key is the
                             // grey value 255. It hides both white pixels, which would otherwise
                             // map to 129.
                             recipe.colourKey = png_color_16{0, 0, 0, 0, 255};
                             return recipe;
                         },
                         {240, 0, 12, 0}},
        TransparencyCase{"RgbColourKey",
                         [] {
                             PngRecipe recipe = Plain(PNG_COLOR_TYPE_RGB, 8, RgbSamples({kGreen, kYellow, kGreen}), 3, 1);
                             // A pixel is transparent when all three channels equal the key, so
                             // both green pixels go and the yellow one stays.
                             recipe.colourKey = png_color_16{0, 0x47, 0xAF, 0x27, 0};
                             return recipe;
                         },
                         {0, 229, 0}},
        TransparencyCase{"Rgb16ColourKeyComparesAllSixteenBits",
                         [] {
                             PngRecipe recipe = Plain(PNG_COLOR_TYPE_RGB, 16, RgbSamples({kGreen, kGreen}, 8, 0), 2, 1);
                             recipe.samples[3] = 0x4701; // same high bytes, another colour
                             // The key has to be compared before samples are cut to their high
                             // bytes. Afterwards 0x4700 and 0x4701 would both be 0x47, and the
                             // second pixel would vanish as well.
                             recipe.colourKey = png_color_16{0, 0x4700, 0xAF00, 0x2700, 0};
                             return recipe;
                         },
                         {0, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- keep palette indices ------------------------------------------------------------------------

TEST(PngKeepIndices, KeepsIndexesWhoseColoursRepeat)
{
    // The game palette holds black at 0-9, 230-242 and 246-255: mapped by colour all of them
    // become transparent; kept, the remap and special indexes survive.
    const std::vector<uint16_t> values = {246, 254, 3, 240, 231, 255, 100, 0};
    // Seven of the eight values stand for black. Index 100 is the one that survives mapping by
    // colour.
    const Bytes file = WritePng(Palette(8, GamePaletteColours(), values, 8, 1));
    EXPECT_EQ(MapFile(file, SpriteImportOptions{false}).pixels, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 100, 0}));
    EXPECT_EQ(MapFile(file, SpriteImportOptions{true}).pixels, (std::vector<uint8_t>{246, 254, 3, 240, 231, 255, 100, 0}));

    // Kept indexes do not depend on the colours at all, and a low bit depth keeps its values.
    const Bytes lowDepth = WritePng(Palette(2, {kWhite, kWhite, kWhite, kWhite}, {3, 2, 1, 0}, 4, 1));
    // All four colours are white, so mapping by colour would give 129 four times; the result 3, 2,
    // 1, 0 can only come from the stored values.
    EXPECT_EQ(MapFile(lowDepth, SpriteImportOptions{true}).pixels, (std::vector<uint8_t>{3, 2, 1, 0}));
}

TEST(PngKeepIndices, ProgramWideOptionReachesTheImportAndBmpToo)
{
    // The options set below are shared by the whole program, so they have to be put back when this
    // test ends.
    ImportOptionsGuard guard;
    TempDir dir;
    CRecordingSink sink;
    const std::string png = dir.Write("remap.png", WritePng(Palette(8, GamePaletteColours(), {0, 246, 247, 0}, 4, 1)));
    BmpOptions bmpOptions;
    bmpOptions.width = 4;
    bmpOptions.height = 1;
    // Gives the bitmap the same 256 colours as the PNG, packed as 0xRRGGBB, so both files describe
    // the same picture.
    for (const Rgb& c : GamePaletteColours())
        bmpOptions.colours.push_back(uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue);
    bmpOptions.pixels = {0, 246, 247, 0};
    const std::string bmp = dir.Write("remap.bmp", BuildBmp(bmpOptions));

    // The transparent columns on both sides are cropped away, which leaves one row of two pixels:
    // row offset 2, then 0x82 for a last run of two, start column 0, and the values 246 and 247.
    const std::vector<uint8_t> kept = {0x02, 0x00, 0x82, 0x00, 246, 247};
    for (const std::string& path : {png, bmp}) {
        SetSpriteImportOptions(SpriteImportOptions{true});
        CRctImage sprite(0);
        ASSERT_TRUE(sprite.LoadBitmapFile(path)) << path;
        EXPECT_EQ(sprite.GetData(), kept) << path;
        EXPECT_EQ(sprite.width, 2);

        // By colour, both are black: an empty sprite.
        SetSpriteImportOptions(SpriteImportOptions{false});
        // Loads into the same sprite again, so the empty result also has to clear the data left by
        // the first load.
        ASSERT_TRUE(sprite.LoadBitmapFile(path)) << path;
        EXPECT_EQ(sprite.GetDataSize(), 0u) << path;
    }
    // Two files loaded by colour give one warning each. Loading them with kept indexes gives none.
    EXPECT_EQ(sink.Plain(), (std::vector<std::string>{"WARNING:  No scanlines", "WARNING:  No scanlines"}));
}

// ---- import through the sprite -------------------------------------------------------------------

class PngSpriteTest : public ::testing::Test {
protected:
    // Each test gets a fresh directory, sink and guard. The guard is declared last and so is
    // destroyed first, which restores the options before the other two go.
    TempDir m_dir;
    CRecordingSink m_sink;
    ImportOptionsGuard m_guard;
};

// A 20 x 10 RGBA picture, transparent but for a 4 x 3 green block at columns 5-8, rows 2-4.
PngRecipe BlockPicture()
{
    // All samples start at 0, so pixels outside the block have alpha 0 and are transparent black.
    PngRecipe recipe = Plain(PNG_COLOR_TYPE_RGB_ALPHA, 8, std::vector<uint16_t>(20 * 10 * 4, 0), 20, 10);
    for (int y = 2; y <= 4; ++y)
        for (int x = 5; x <= 8; ++x) {
            // Four samples make a pixel. The first green pixel, at column 5 of row 2, starts at
            // sample 4 * (2 * 20 + 5) = 180.
            uint16_t* pixel = &recipe.samples[static_cast<size_t>(4 * (y * 20 + x))];
            pixel[0] = kGreen.red;
            pixel[1] = kGreen.green;
            pixel[2] = kGreen.blue;
            pixel[3] = 255;
        }
    return recipe;
}

// The scanline form of the cropped block. Three row offsets take 6 bytes, and each row takes 6
// more, so the rows start at 6, 12 and 18. In each row 0x84 marks a last run of four pixels, and
// the 0 after it is the start column.
const std::vector<uint8_t> kBlockSprite = {
    0x06, 0x00, 0x0C, 0x00, 0x12, 0x00, //
    0x84, 0x00, 100, 100, 100, 100,     //
    0x84, 0x00, 100, 100, 100, 100,     //
    0x84, 0x00, 100, 100, 100, 100,
};

TEST_F(PngSpriteTest, IsCroppedAndEncodedAsABitmapIs)
{
    const std::string path = m_dir.Write("block.png", WritePng(BlockPicture()));
    EXPECT_TRUE(IsImportableImageFile(path));
    CRctImage sprite(0);
    ASSERT_TRUE(sprite.LoadBitmapFile(path));
    EXPECT_EQ(sprite.GetData(), kBlockSprite);
    EXPECT_EQ(sprite.width, 4);
    EXPECT_EQ(sprite.height, 3);
    // Cropping alone does not move the sprite. Without a grAb chunk the offsets stay 0, although
    // the block lay at column 5 and row 2.
    EXPECT_EQ(sprite.xOffset, 0);
    EXPECT_EQ(sprite.yOffset, 0);
    EXPECT_EQ(sprite.flags, kScanlineForm);
    EXPECT_EQ(sprite.GetBitmapPath(), path);
    // The name is the file name without its directory, while the bitmap path keeps the whole path.
    EXPECT_EQ(sprite.GetName(), "block.png");
    EXPECT_TRUE(m_sink.Messages().empty());
}

Bytes GrabChunk(int32_t x, int32_t y)
{
    Bytes data(8);
    // Both offsets are signed 32-bit numbers with the high byte first, so a chunk of the right
    // size is 8 bytes long.
    png_save_int_32(data.data(), x);
    png_save_int_32(data.data() + 4, y);
    return data;
}

// The block picture (opaque at columns 5-8, rows 2-4) with a grAb chunk: the offsets say where its
// top left pixel goes, so the cropped sprite stands that much further right and down.
struct GrabCase {
    const char* name;
    std::vector<std::pair<std::string, Bytes>> chunks;
    // When this is false the file must be refused, and the two offsets below are not looked at.
    bool imported;
    int16_t xOffset, yOffset;
};

// GoogleTest finds this function by its name and uses it in failure messages; without it the
// struct would be printed as raw bytes.
void PrintTo(const GrabCase& grabCase, std::ostream* out) { *out << grabCase.name; }

// Joins the fixture with a parameter, so the cases share the directory, sink and guard of the
// other sprite tests.
class PngGrab : public PngSpriteTest, public ::testing::WithParamInterface<GrabCase> {};

TEST_P(PngGrab, OffsetsBecomeTheSpritesOffsets)
{
    PngRecipe recipe = BlockPicture();
    recipe.ancillary = GetParam().chunks;
    const std::string path = m_dir.Write("grab.png", WritePng(recipe));
    CRctImage sprite(0);
    // Stops the test on a mismatch, because the two outcomes below are checked in different ways.
    ASSERT_EQ(sprite.LoadBitmapFile(path), GetParam().imported);
    if (!GetParam().imported) {
        EXPECT_FALSE(sprite.HasBitmapFile());
        // A refusal for offsets is explained to the user by exactly one message, unlike a damaged
        // file, which LoadBitmapFile refuses without one.
        ASSERT_EQ(m_sink.Plain().size(), 1u);
        EXPECT_NE(m_sink.Plain()[0].find("grab.png cannot be made into a sprite"), std::string::npos);
        return;
    }
    EXPECT_EQ(sprite.GetData(), kBlockSprite);
    EXPECT_EQ(sprite.xOffset, GetParam().xOffset);
    EXPECT_EQ(sprite.yOffset, GetParam().yOffset);
    EXPECT_TRUE(m_sink.Messages().empty());
}

// The block's place in the picture is added to the chunk's offsets: (-20, -15) becomes (-20 + 5,
// -15 + 2) = (-15, -13), and (3, 4) becomes (8, 6). The 7-byte chunk counts as none, so the
// offsets are 0, 0 and not 5, 2. 32765 + 5 = 32770 no longer fits a 16-bit field, and neither does
// the far negative offset, so those pictures are refused.
INSTANTIATE_TEST_SUITE_P(
    Chunks, PngGrab,
    ::testing::Values(GrabCase{"None", {}, true, 0, 0},
                      GrabCase{"AtTheOrigin", {{"grAb", GrabChunk(0, 0)}}, true, 5, 2},
                      GrabCase{"Negative", {{"grAb", GrabChunk(-20, -15)}}, true, -15, -13},
                      GrabCase{"NotEightBytes", {{"grAb", Bytes{0, 0, 0, 1, 0, 0, 0}}}, true, 0, 0},
                      GrabCase{
                          "BesideOtherChunks", {{"tEXt", Bytes{'a', 0, 'b'}}, {"grAb", GrabChunk(3, 4)}}, true, 8, 6},
                      GrabCase{"PastTheSpriteFields", {{"grAb", GrabChunk(32765, 0)}}, false, 0, 0},
                      GrabCase{"FarPastThem", {{"grAb", GrabChunk(0, -2147483647)}}, false, 0, 0}),
    [](const ::testing::TestParamInfo<GrabCase>& info) { return std::string(info.param.name); });

TEST_F(PngSpriteTest, OpaquePartTooWideForTheFormIsRefused)
{
    // White grey pixels are opaque, so nothing can be cropped away. The scanline form stores a
    // run's start column in one byte, which cannot reach across a row of 400 pixels.
    PngRecipe wide = Plain(PNG_COLOR_TYPE_GRAY, 8, std::vector<uint16_t>(400 * 2, 255), 400, 2);
    CRctImage sprite(0);
    EXPECT_FALSE(sprite.LoadBitmapFile(m_dir.Write("wide.png", WritePng(wide))));
    EXPECT_EQ(m_sink.Plain(),
              std::vector<std::string>{"wide.png cannot be made into a sprite: its picture is too wide or too tall."});
    EXPECT_FALSE(sprite.HasBitmapFile());
}

// ---- refused files -------------------------------------------------------------------------------

struct BrokenCase {
    const char* name;
    // Changes the bytes of a good file in place, by flipping, cutting or rewriting them.
    std::function<void(Bytes&)> spoil;
};

class BrokenPng : public PngSpriteTest, public ::testing::WithParamInterface<BrokenCase> {};

void SetIhdrSize(Bytes& file, uint32_t width, uint32_t height)
{
    const std::vector<ChunkAt> chunks = ChunksOf(file);
    const ChunkAt& ihdr = chunks.front();
    for (int i = 0; i < 4; ++i) {
        // A chunk starts with 4 bytes of length and 4 of type, so the width is at offset 8 and the
        // height at 12, high byte first. A width of 32768 is written as 00 00 80 00.
        file[ihdr.offset + 8 + static_cast<size_t>(i)] = static_cast<uint8_t>(width >> (24 - 8 * i));
        file[ihdr.offset + 12 + static_cast<size_t>(i)] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    // Without a new CRC the file would be refused for its checksum, and the test would say nothing
    // about the size.
    FixCrc(file, ihdr);
}

void CutTo(Bytes& file, size_t size)
{
    // Never makes a file longer: a size at or past the end leaves it as it is.
    if (size < file.size())
        file.erase(file.begin() + static_cast<std::ptrdiff_t>(size), file.end());
}

size_t ChunkOffset(const Bytes& file, const char* type)
{
    const std::vector<ChunkAt> chunks = ChunksOf(file);
    const ChunkAt* chunk = FindChunk(chunks, type);
    // A missing chunk gives the file's size, an index just past the last byte. Callers that go on
    // to index the file must know that the chunk is there.
    return chunk ? chunk->offset : file.size();
}

TEST_P(BrokenPng, IsRefusedAndLeavesTheSpriteAsItWas)
{
    CRctImage sprite(0);
    const std::string goodPath = m_dir.Write("block.png", WritePng(BlockPicture()));
    // Loads a good picture first, so that a refused import has data and a path it could spoil.
    ASSERT_TRUE(sprite.LoadBitmapFile(goodPath));

    PngRecipe recipe = BlockPicture();
    // Adds a chunk that a decoder may ignore, for the case that damages the CRC of exactly such a
    // chunk.
    recipe.ancillary.push_back({"tEXt", Bytes{'T', 'i', 't', 'l', 'e', 0, 'x'}});
    Bytes file = WritePng(recipe);
    const std::vector<ChunkAt> chunks = ChunksOf(file);
    // The cases look these two chunks up and write at the places found, so both must exist before
    // the file is spoiled.
    ASSERT_TRUE(FindChunk(chunks, "tEXt") && FindChunk(chunks, "IDAT"));
    Picture picture;
    // Shows that the file is accepted before the damage, so the refusal below is due to the damage
    // alone.
    ASSERT_EQ(ParsePngFile(file.data(), file.size(), picture), PictureReadResult::Ok);
    GetParam().spoil(file);
    EXPECT_EQ(ParsePngFile(file.data(), file.size(), picture), PictureReadResult::NotAPicture);

    const std::string badPath = m_dir.Write("bad.png", file);
    EXPECT_FALSE(sprite.LoadBitmapFile(badPath));
    // The import reports nothing itself for a damaged file; the wording comes from the two message
    // functions checked below.
    EXPECT_TRUE(m_sink.Messages().empty());
    EXPECT_EQ(sprite.GetData(), kBlockSprite);
    EXPECT_EQ(sprite.GetBitmapPath(), goodPath);
    // Still a PNG by its first bytes, so a drop takes it and then names it in its message.
    if (file.size() >= 16) {
        // The file cut to 6 bytes skips this check, since it does not hold the whole 8-byte
        // signature. The shortest file that gets here has 20 bytes.
        EXPECT_EQ(InvalidImageMessage(badPath), "ERROR: Invalid PNG file!");
        EXPECT_EQ(InvalidImageFileMessage(badPath), "ERROR: " + badPath + " is not a valid PNG file");
    }
}

// Sides of 32768 and 40000 do not fit a signed 16-bit sprite size, which ends at 32767. Sides of
// 8000 do, so there the total of 64 million pixels is what is refused. A height of 11 asks for one
// row more than the compressed data holds. Cutting the last 12 bytes removes exactly the IEND
// chunk: length, type and CRC without data.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenPng,
    ::testing::Values(
        // Only the CRC is wrong; the data it covers is sound.
        BrokenCase{"IdatCrc",
                   [](Bytes& b) {
                       const std::vector<ChunkAt> chunks = ChunksOf(b);
                       const ChunkAt* idat = FindChunk(chunks, "IDAT");
                       // The CRC follows the data, so it starts at the chunk's offset plus 8 bytes
                       // of length and type plus the data length.
                       b[idat->offset + 8 + idat->length] ^= 0x01;
                   }},
        BrokenCase{"IhdrCrc", [](Bytes& b) { b[8 + 8 + 13] ^= 0x80; }},
        BrokenCase{"AncillaryChunkCrc", [](Bytes& b) { b[ChunkOffset(b, "tEXt") + 8] ^= 0x20; }},
        BrokenCase{"IendCrc", [](Bytes& b) { b[b.size() - 1] ^= 0xFF; }},
        BrokenCase{"CutInTheSignature", [](Bytes& b) { CutTo(b, 6); }},
        BrokenCase{"CutInIhdr", [](Bytes& b) { CutTo(b, 20); }},
        BrokenCase{"CutInIdat", [](Bytes& b) { CutTo(b, ChunkOffset(b, "IDAT") + 20); }},
        BrokenCase{"CutBeforeIend", [](Bytes& b) { CutTo(b, b.size() - 12); }},
        BrokenCase{"WiderThanASprite", [](Bytes& b) { SetIhdrSize(b, 32768, 10); }},
        BrokenCase{"TallerThanASprite", [](Bytes& b) { SetIhdrSize(b, 20, 40000); }},
        BrokenCase{"LargerThanAnImport", [](Bytes& b) { SetIhdrSize(b, 8000, 8000); }},
        BrokenCase{"HugeSides", [](Bytes& b) { SetIhdrSize(b, 0x7FFFFFFF, 0x7FFFFFFF); }},
        BrokenCase{"ZeroWidth", [](Bytes& b) { SetIhdrSize(b, 0, 10); }},
        BrokenCase{"MoreRowsThanTheData", [](Bytes& b) { SetIhdrSize(b, 20, 11); }},
        BrokenCase{"BadDepthForRgba",
                   [](Bytes& b) {
                       // The depth is byte 24 of the file: 8 bytes of signature, 8 of length and
                       // type, then 4 each for width and height.
                       b[8 + 8 + 8] = 4; // RGBA at 4 bits a sample does not exist
                       FixCrc(b, ChunksOf(b).front());
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// The file with its image stream recompressed as one IDAT chunk that goes on, after the image's
// rows, with extra zeros: compressed data that a decoder inflates for nothing.
Bytes WithZerosAfterTheImage(const Bytes& file, size_t zeros)
{
    // The IDAT chunks of a PNG carry one compressed stream cut in pieces, so their data has to be
    // joined before it can be unpacked.
    Bytes packed;
    const std::vector<ChunkAt> chunks = ChunksOf(file);
    for (const ChunkAt& chunk : chunks)
        if (chunk.type == "IDAT") {
            const Bytes data = ChunkData(file, chunk);
            packed.insert(packed.end(), data.begin(), data.end());
        }
    // Room for 1 MiB of unpacked rows, plenty for the small pictures used here. A larger picture
    // would make uncompress fail its check.
    Bytes raw(1 << 20);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    EXPECT_EQ(uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    // uncompress has replaced rawSize with the number of bytes it wrote; the rest of the buffer is
    // not part of the image.
    raw.resize(rawSize);

    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, 9), Z_OK);
    Bytes repacked;
    // One block of zeros is fed again and again, so 256 MiB of zeros never have to be in memory at
    // once.
    const Bytes none(1 << 20, 0);
    Bytes out(1 << 16);
    const auto feed = [&](const Bytes& in, size_t count, int flush) {
        stream.next_in = const_cast<Bytef*>(in.data());
        stream.avail_in = static_cast<uInt>(count);
        // Goes round while input is left or the output buffer came back full, since a full buffer
        // may mean that more output is waiting. What deflate wrote is the buffer less avail_out.
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            repacked.insert(repacked.end(), out.begin(), out.end() - stream.avail_out);
        } while (stream.avail_out == 0 || stream.avail_in > 0);
    };
    feed(raw, raw.size(), Z_NO_FLUSH);
    // Feeds at most 1 MiB at a time: 1000 zeros take one round and 256 MiB take 256.
    for (size_t left = zeros; left > 0; left -= std::min(left, none.size()))
        feed(none, std::min(left, none.size()), Z_NO_FLUSH);
    // Finishing without further input writes out what deflate still holds and ends the stream, so
    // the result is a complete stream.
    feed(none, 0, Z_FINISH);
    deflateEnd(&stream);

    // The 8-byte signature comes before the first chunk and is not in the chunk list, so it is
    // copied separately.
    Bytes result(file.begin(), file.begin() + 8);
    bool placed = false;
    for (const ChunkAt& chunk : chunks) {
        if (chunk.type == "IDAT") {
            // The new stream takes the place of the first IDAT chunk. Any later ones are dropped,
            // because their data is already in it.
            if (!placed)
                AppendChunk(result, "IDAT", repacked);
            placed = true;
            continue;
        }
        const auto begin = file.begin() + static_cast<std::ptrdiff_t>(chunk.offset);
        // Copies the chunk whole: 12 bytes of length, type and CRC besides its data.
        result.insert(result.end(), begin, begin + 12 + chunk.length);
    }
    return result;
}

// Reading ends soon after the image's last row: compressed data after it, however much, is not
// inflated, so neither is a damaged CRC far behind it seen. One close behind the rows still is.
TEST(PngTrailingData, IsNotReadFarPastTheLastRow)
{
    // One picture is read as indexes and the other as RGBA. The second is also interlaced, so the
    // end of its rows is reached after several passes.
    PngRecipe palette = Palette(8, {kBlack, kGreen, kLilac}, {0, 1, 2, 2, 1, 0}, 3, 2);
    PngRecipe grey = Plain(PNG_COLOR_TYPE_GRAY_ALPHA, 16, std::vector<uint16_t>(6 * 5 * 2, 0x8000), 6, 5);
    grey.interlaced = true;
    for (size_t i = 0; i < grey.samples.size(); ++i)
        grey.samples[i] = static_cast<uint16_t>(i * 2000);
    struct Row {
        const char* name;
        size_t zeros;
        // Whether the file with the damaged CRC is still expected to be read as a picture.
        bool read;
    };
    for (const PngRecipe& recipe : {palette, grey}) {
        const Bytes clean = WritePng(recipe);
        Picture expected;
        // The undamaged file supplies the pixels that the padded one has to reproduce.
        ASSERT_EQ(ParsePngFile(clean.data(), clean.size(), expected), PictureReadResult::Ok);
        for (const Row& row : {Row{"a little after the rows", 1000, false}, Row{"256 MiB after the rows", 256u << 20, true}}) {
            SCOPED_TRACE(row.name);
            Bytes file = WithZerosAfterTheImage(clean, row.zeros);
            const std::vector<ChunkAt> chunks = ChunksOf(file);
            const ChunkAt* idat = FindChunk(chunks, "IDAT");
            ASSERT_NE(idat, nullptr);
            if (row.read) {
                // Zeros pack very tightly, so this makes sure that the compressed chunk is still
                // long enough for its CRC to lie well behind the point where reading stops.
                ASSERT_GT(idat->length, 128u * 1024); // far more than is read after the rows
            }
            file[idat->offset + 8 + idat->length] ^= 0xFF; // the CRC
            Picture picture;
            const PictureReadResult result = ParsePngFile(file.data(), file.size(), picture);
            if (!row.read) {
                // With 1000 zeros the CRC is close behind the rows, so it is read and refuses the
                // file.
                EXPECT_EQ(result, PictureReadResult::NotAPicture);
                continue;
            }
            ASSERT_EQ(result, PictureReadResult::Ok);
            EXPECT_EQ(picture.width, expected.width);
            EXPECT_EQ(picture.height, expected.height);
            EXPECT_EQ(picture.indexes, expected.indexes);
            // Both pixel stores are compared, so the same checks serve the indexed picture and the
            // RGBA one.
            EXPECT_EQ(picture.rgba, expected.rgba);
        }
    }
}

// Damage that keeps every CRC right reaches the decoder itself; whatever it makes of the bytes,
// a picture it accepts holds exactly its pixels.
TEST(PngDamage, DecoderNeverGoesPastTheFileOrThePicture)
{
    PngRecipe palette = Palette(4, {kBlack, kGreen, kLilac, kSlate, kYellow}, std::vector<uint16_t>(9 * 7, 0), 9, 7);
    // The samples use the five palette entries in turn. At 4 bits a pixel, damaged data can also
    // produce values up to 15, which have no entry.
    for (size_t i = 0; i < palette.samples.size(); ++i)
        palette.samples[i] = static_cast<uint16_t>(i % 5);
    palette.paletteAlpha = {0, 255, 80};
    PngRecipe grey = Plain(PNG_COLOR_TYPE_GRAY_ALPHA, 16, std::vector<uint16_t>(6 * 5 * 2, 0x8000), 6, 5);
    grey.interlaced = true;
    // A fixed seed repeats the same damage on each run, so a failure can be reproduced.
    std::mt19937 random(5);
    for (const PngRecipe& recipe : {palette, grey}) {
        const Bytes good = WritePng(recipe);
        for (int round = 0; round < 1500; ++round) {
            Bytes file = good;
            const std::vector<ChunkAt> chunks = ChunksOf(file);
            // Leaves out the last chunk, IEND, which has no data to damage.
            const ChunkAt& chunk = chunks[random() % (chunks.size() - 1)];
            // An empty chunk would also make the remainder below divide by zero.
            if (chunk.length == 0)
                continue;
            // Makes one to three changes. The value is 1 to 255 and never 0, so each change alters
            // its byte.
            for (int hits = 1 + static_cast<int>(random() % 3); hits > 0; --hits)
                file[chunk.offset + 8 + random() % chunk.length] ^= static_cast<uint8_t>(1 + random() % 255);
            // Recomputes the CRC so that the damage gets past the checksum and into the decoder.
            FixCrc(file, chunk);
            Picture picture;
            // Refusing damaged data is a good outcome; what remains to be checked are the pictures
            // that were accepted.
            if (ParsePngFile(file.data(), file.size(), picture) != PictureReadResult::Ok)
                continue;
            const size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
            // RGBA pictures use four bytes for a pixel, indexed ones a single byte.
            const size_t stored = picture.kind == Picture::Kind::Indexed ? picture.indexes.size() : picture.rgba.size() / 4;
            ASSERT_EQ(stored, pixels);
            PixelMatrix mapped;
            // Mapping must cope with whatever indexes the damage produced, including ones past the
            // palette's five entries.
            ASSERT_TRUE(MapToGamePalette(picture, SpriteImportOptions{}, mapped));
        }
    }
}

TEST_F(PngSpriteTest, MissingOrUnknownFilesAreNamedByTheirExtension)
{
    // There is no file to look into, so the extension decides, in capitals or not.
    EXPECT_EQ(InvalidImageMessage(m_dir.PathOf("missing.PNG")), "ERROR: Invalid PNG file!");
    EXPECT_EQ(InvalidImageMessage(m_dir.PathOf("missing.bmp")), "ERROR: Invalid BMP file!");
    // Neither the contents nor the extension name a known format, and the message then falls back
    // to BMP.
    EXPECT_EQ(InvalidImageMessage(m_dir.Write("words.txt", Bytes{'h', 'i'})), "ERROR: Invalid BMP file!");
    // Contents win over the name.
    EXPECT_EQ(InvalidImageMessage(m_dir.Write("really-a-png.bmp", WritePng(BlockPicture()))), "ERROR: Invalid PNG file!");
}

// A picture file larger than any sprite source is refused before it is read: a good picture
// followed by a sparse stretch (nothing of which is used) would otherwise be read whole into memory.
TEST_F(PngSpriteTest, PictureFilesPastTheReadLimitAreRefusedUnread)
{
    const struct {
        const char* name;
        Bytes file;
    } rows[] = {
        {"block.png", WritePng(BlockPicture())},
        {"block.bmp", BuildBmp(BlackBmpWith(20, 10, 0x47AF27, {{5, 2, 4, 3}}))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = m_dir.Write(row.name, row.file);
        CRctImage sprite(0);
        // The file imports before it is made longer, so the refusal below can only come from its
        // size.
        ASSERT_TRUE(sprite.LoadBitmapFile(path));
        std::error_code error;
        // One byte past the limit. The picture at the start stays intact, and a reader that
        // ignored the length would accept it.
        std::filesystem::resize_file(path, kMaxPictureFileSize + 1, error); // sparse
        // Not every file system can hold such a file; the test is then skipped and not counted as
        // a failure.
        if (error)
            GTEST_SKIP() << "the file system takes no sparse file of 256 MiB";
        CRctImage refused(1);
        EXPECT_FALSE(refused.LoadBitmapFile(path));
        EXPECT_FALSE(refused.HasBitmapFile());
        EXPECT_TRUE(m_sink.Plain().empty());
    }
}

// ---- writing -------------------------------------------------------------------------------------

// A sprite in scanline form of every pixel value 1-255 once, 17 x 16, with gaps.
void FillAllIndexes(CRctImage& sprite)
{
    PixelMatrix m(17, 16);
    // Puts value i in cell i. Cell 0 and the cells after 255 stay transparent, yet opaque pixels
    // still touch all four sides, so an import crops nothing and the size comes back as 17 x 16.
    for (int i = 1; i < 256; ++i)
        m.pixels[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    // Cells 40 and 41 are columns 6 and 7 of row 2. Clearing them splits that row into two runs.
    m.pixels[40] = m.pixels[41] = 0;
    std::vector<uint8_t> data;
    ASSERT_TRUE(EncodeScanlines(m, data));
    EXPECT_TRUE(sprite.SetData(data.data(), static_cast<uint32_t>(data.size())));
    sprite.width = 17;
    sprite.height = 16;
    sprite.flags = kScanlineForm;
}

TEST_F(PngSpriteTest, WrittenFileHoldsThePaletteTransparencyAndOffsetsAndNothingElse)
{
    CRctImage sprite(0);
    FillAllIndexes(sprite);
    // One negative offset and one above 255, so that sign and byte order both show in the file.
    sprite.xOffset = -5;
    sprite.yOffset = 300;
    const std::string path = m_dir.PathOf("000.png");
    ASSERT_TRUE(WriteSpritePicture(sprite, path, kPngImageFormat));

    Bytes file;
    ASSERT_TRUE(ReadWholeFile(path, file));
    const std::vector<ChunkAt> chunks = ChunksOf(file);
    std::vector<std::string> types;
    // Neighbouring chunks of the same type count once, because a writer may split the image data
    // over several IDAT chunks.
    for (const ChunkAt& chunk : chunks)
        if (types.empty() || types.back() != chunk.type)
            types.push_back(chunk.type);
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "grAb", "IDAT", "IEND"}));

    // IHDR data holds the width at byte 0, the height at 4, the depth at 8, the colour type at 9
    // and the interlace method at 12.
    const Bytes ihdr = ChunkData(file, chunks[0]);
    EXPECT_EQ(U32BE(ihdr.data()), 17u);
    EXPECT_EQ(U32BE(ihdr.data() + 4), 16u);
    EXPECT_EQ(ihdr[8], 8);                     // bit depth
    EXPECT_EQ(ihdr[9], PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(ihdr[12], 0);                    // not interlaced
    const Bytes plte = ChunkData(file, *FindChunk(chunks, "PLTE"));
    // 256 entries of three bytes: the whole palette is written, whichever indexes the sprite uses.
    ASSERT_EQ(plte.size(), 768u);
    for (size_t i = 0; i < 256; ++i)
        EXPECT_EQ(uint32_t{plte[3 * i]} << 16 | uint32_t{plte[3 * i + 1]} << 8 | plte[3 * i + 2], GamePaletteTable()[i]) << i;
    // One alpha byte, for entry 0, is enough: entries beyond the tRNS data are opaque by the PNG
    // rules.
    EXPECT_EQ(ChunkData(file, *FindChunk(chunks, "tRNS")), Bytes{0});
    // Two big-endian numbers: -5 is FF FF FF FB, and 300 is 0x012C.
    EXPECT_EQ(ChunkData(file, *FindChunk(chunks, "grAb")), (Bytes{0xFF, 0xFF, 0xFF, 0xFB, 0x00, 0x00, 0x01, 0x2C}));

    // The pixels are the sprite's indexes, 0 where it is transparent.
    Picture picture;
    ASSERT_EQ(ParsePngFile(file.data(), file.size(), picture), PictureReadResult::Ok);
    ASSERT_EQ(picture.kind, Picture::Kind::Indexed);
    PixelMatrix decoded;
    ASSERT_TRUE(DecodeScanlines(sprite.GetData().data(), sprite.GetDataSize(), 17, 16, decoded));
    // The display image pads its 17-pixel rows and stores them from the bottom; the file must hold
    // them from the top and without padding, as the decoded sprite does.
    EXPECT_EQ(picture.indexes, decoded.pixels);
    EXPECT_EQ(picture.colourAlpha, Bytes{0});
}

TEST_F(PngSpriteTest, SpriteToPngToSpriteIsTheSameSprite)
{
    CRctImage sprite(0);
    FillAllIndexes(sprite);
    sprite.xOffset = -5;
    sprite.yOffset = 300;
    const std::string path = m_dir.PathOf("round.png");
    ASSERT_TRUE(WriteSpritePicture(sprite, path, kPngImageFormat));

    // Needed for an exact copy: by colour, the indexes whose colour is black would all come back
    // as 0.
    SetSpriteImportOptions(SpriteImportOptions{true});
    CRctImage again(1);
    ASSERT_TRUE(again.LoadBitmapFile(path));
    EXPECT_EQ(again.GetData(), sprite.GetData());
    EXPECT_EQ(again.width, sprite.width);
    EXPECT_EQ(again.height, sprite.height);
    // The offsets travel in the grAb chunk. Nothing is cropped at the left or top, so nothing is
    // added to them.
    EXPECT_EQ(again.xOffset, -5);
    EXPECT_EQ(again.yOffset, 300);

    // By colour, indexes whose colour is unique come back too.
    CRctImage block(2);
    ASSERT_TRUE(block.LoadBitmapFile(m_dir.Write("block.png", WritePng(BlockPicture()))));
    ASSERT_TRUE(WriteSpritePicture(block, m_dir.PathOf("BLOCK2.png"), kPngImageFormat));
    // The block sprite holds index 100 alone, whose colour occurs once in the palette, so this
    // second round trip works without keeping indexes.
    SetSpriteImportOptions(SpriteImportOptions{false});
    CRctImage block2(3);
    ASSERT_TRUE(block2.LoadBitmapFile(m_dir.PathOf("BLOCK2.png")));
    EXPECT_EQ(block2.GetData(), kBlockSprite);
}

TEST_F(PngSpriteTest, EmptyOrInconsistentImagesAreNotWritten)
{
    DisplayImage empty;
    DisplayImage shortPixels;
    shortPixels.width = 3;
    shortPixels.height = 2;
    shortPixels.stride = 4;
    // Two rows with a stride of 4 need 8 bytes. With 7 the last row would be read past the end.
    shortPixels.pixels.assign(7, 1);
    for (const DisplayImage* image : {&empty, &shortPixels}) {
        EXPECT_FALSE(WritePngFile(m_dir.PathOf("NONE.PNG"), *image, 0, 0));
        // A refused write must leave no file behind, not even an empty one.
        EXPECT_FALSE(std::filesystem::exists(m_dir.PathOf("NONE.PNG")));
    }
    CRctImage unshowable(0);
    unshowable.width = 2;
    unshowable.height = 1;
    // Such a sprite has a size but cannot be turned into a display image, so there is nothing to
    // write.
    unshowable.flags = 21;
    EXPECT_FALSE(WriteSpritePicture(unshowable, m_dir.PathOf("NONE.PNG"), kPngImageFormat));
    EXPECT_FALSE(std::filesystem::exists(m_dir.PathOf("NONE.PNG")));
    // GetDisplayBitmap reports type 21 in a message, but writing such a sprite fails without one.
    EXPECT_TRUE(m_sink.Messages().empty());
}

// ---- the true-colour matcher ---------------------------------------------------------------------

uint8_t BruteForceNearest(int red, int green, int blue)
{
    // Marks that no entry has been taken yet. Index 0 could not serve for that, because it is
    // never a valid answer here.
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < 256; ++i) {
        // True colours must not turn into the transparent index or a reserved one.
        // IsReservedGameIndex is false for 0, so 0 has to be left out by name.
        if (i == 0 || IsReservedGameIndex(static_cast<uint8_t>(i)))
            continue;
        const PaletteColour& c = kGamePalette[static_cast<size_t>(i)];
        const int distance = (c.red - red) * (c.red - red) + (c.green - green) * (c.green - green) +
                             (c.blue - blue) * (c.blue - blue);
        // On a tie the lowest index stays, and the matcher has to agree with that.
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return static_cast<uint8_t>(best);
}

TEST(TrueColourMatcher, AgreesWithASearchOfTheWholePalette)
{
    // A single matcher serves all the queries, so an answer must not depend on the colours asked
    // for before.
    CTrueColourMatcher matcher;
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> channel(0, 255);
    for (int i = 0; i < 200000; ++i) {
        const int r = channel(random), g = channel(random), b = channel(random);
        ASSERT_EQ(matcher.Match(uint8_t(r), uint8_t(g), uint8_t(b)), BruteForceNearest(r, g, b)) << r << "," << g << "," << b;
    }
    // Cell corners and every palette colour, where ties are likeliest.
    for (int r = 0; r < 256; r += 7)
        for (int g = 0; g < 256; g += 7)
            for (int b : {0, 7, 8, 127, 128, 255})
                ASSERT_EQ(matcher.Match(uint8_t(r), uint8_t(g), uint8_t(b)), BruteForceNearest(r, g, b)) << r << "," << g << "," << b;
    // Includes the colours of reserved entries. Their own index is not allowed, so the matcher has
    // to give the nearest one that is.
    for (const PaletteColour& c : kGamePalette)
        EXPECT_EQ(matcher.Match(c.red, c.green, c.blue), BruteForceNearest(c.red, c.green, c.blue));
}

TEST(TrueColourMatcher, NeverGivesTransparentOrAnimatedIndexes)
{
    CTrueColourMatcher matcher;
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5) {
                const uint8_t index = matcher.Match(uint8_t(r), uint8_t(g), uint8_t(b));
                // Checked separately because the reserved test below does not cover 0.
                ASSERT_NE(index, 0);
                ASSERT_FALSE(IsReservedGameIndex(index)) << int(index);
            }
    // Black occurs many times in the palette; 240 is the lowest black index that is neither 0 nor
    // reserved.
    EXPECT_EQ(matcher.Match(0, 0, 0), 240);
    // Both ends of the reserved ranges, 1-9 and 230-239, and the single index 255. The loop below
    // tries their neighbours on the other side.
    for (int i : {1, 9, 230, 239, 255})
        EXPECT_TRUE(IsReservedGameIndex(uint8_t(i))) << i;
    for (int i : {0, 10, 229, 240, 254})
        EXPECT_FALSE(IsReservedGameIndex(uint8_t(i))) << i;
}

} // namespace
