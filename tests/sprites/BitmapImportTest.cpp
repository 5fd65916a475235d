/*
 * Builds small BMP files in memory, writes them to a temporary folder and imports them through
 * CRctImage::LoadBitmapFile, then compares the sprite's bytes, size, path and name, and the
 * messages a recording sink caught. The refusal tests load a good bitmap first, so that a failed
 * import has something to damage and the sprite can be checked against its former state. The
 * stored-form and bad-run tests put hand-written pixel data behind generated headers and call
 * ParseBitmapFile directly before they go through a sprite. Later tests write a sprite's display
 * image back to a BMP, import it again and expect the same sprite data.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "SpriteTestSupport.h"
#include "framework/Files.h"
#include "sprites/BitmapFile.h"
#include "sprites/CRctImage.h"
#include "sprites/GamePalette.h"
#include "sprites/Scanlines.h"
#include "support/CCurrentFolder.h"

using namespace sprites_test;

namespace {

constexpr uint32_t kGreen = 0x47AF27; // game palette index 100
constexpr uint8_t kGreenIndex = 100;

// GoogleTest constructs a new fixture for every test, so files and recorded messages do not carry
// over from one test to the next.
class BitmapImportTest : public ::testing::Test {
protected:
    std::string WriteBmp(const std::string& name, const BmpOptions& options) { return m_dir.Write(name, BuildBmp(options)); }

    // The 20 x 10 bitmap with its 4 x 3 block at columns 5-8, rows 2-4.
    BmpOptions BlockBitmap() const { return BlackBmpWith(20, 10, kGreen, {{5, 2, 4, 3}}); }

    // The name and the 4 x 3 size are fixed here, so a caller must have loaded BlockBitmap() from
    // a file called block.bmp beforehand. Only the data and the path are passed in.
    void ExpectUnchanged(const CRctImage& sprite, const std::vector<uint8_t>& data, const std::string& path)
    {
        EXPECT_EQ(sprite.GetData(), data);
        EXPECT_EQ(sprite.GetBitmapPath(), path);
        EXPECT_EQ(sprite.GetName(), "block.bmp");
        EXPECT_EQ(sprite.width, 4);
        EXPECT_EQ(sprite.height, 3);
    }

    TempDir m_dir;
    // An empty Plain() is how these tests establish that an import said nothing, whether it
    // succeeded or was refused silently.
    CRecordingSink m_sink;
};

// Three row offsets of two bytes, low byte first, take 6 bytes, so row 0 starts at 6. A row is a
// count byte, a start column and four pixels, 6 bytes in all, which puts the others at 12 and 18.
// In the count byte the high bit marks the last run of the row: 0x84 is a last run of 4 pixels.
const std::vector<uint8_t> kBlockSprite = {
    0x06, 0x00, 0x0C, 0x00, 0x12, 0x00,                  // row offsets 6, 12, 18
    0x84, 0x00, kGreenIndex, kGreenIndex, kGreenIndex, kGreenIndex, //
    0x84, 0x00, kGreenIndex, kGreenIndex, kGreenIndex, kGreenIndex, //
    0x84, 0x00, kGreenIndex, kGreenIndex, kGreenIndex, kGreenIndex,
};

TEST_F(BitmapImportTest, CropsToTheOpaqueBlock)
{
    // A BMP may store its rows from the bottom or from the top. Both orders must give the same
    // sprite.
    for (bool topDown : {false, true}) {
        BmpOptions options = BlockBitmap();
        options.topDown = topDown;
        CRctImage sprite(3);
        ASSERT_TRUE(sprite.LoadBitmapFile(WriteBmp("block.bmp", options))) << "top-down " << topDown;
        EXPECT_EQ(sprite.GetData(), kBlockSprite);
        EXPECT_EQ(sprite.width, 4);
        EXPECT_EQ(sprite.height, 3);
        // The block sat at column 5, row 2 of the bitmap, but the crop does not carry that
        // position over into the offsets.
        EXPECT_EQ(sprite.xOffset, 0);
        EXPECT_EQ(sprite.yOffset, 0);
        EXPECT_EQ(sprite.flags, kScanlineForm);
    }
    EXPECT_TRUE(m_sink.Plain().empty());
}

TEST_F(BitmapImportTest, RecordsPathAndName)
{
    CRctImage sprite(0);
    const std::string path = WriteBmp("tree.bmp", BlockBitmap());
    ASSERT_TRUE(sprite.LoadBitmapFile(path));
    EXPECT_TRUE(sprite.HasBitmapFile());
    EXPECT_EQ(sprite.GetBitmapPath(), path);
    EXPECT_EQ(sprite.GetName(), "tree.bmp");
}

TEST_F(BitmapImportTest, DropsEmptyRowsBetweenOpaqueOnes)
{
    CRctImage sprite(0);
    // The bars cover columns 1-3 of row 1 and 2-4 of row 3. Together they span columns 1-4, hence
    // width 4, and the blank row 2 goes, hence height 2. After the crop the second bar starts at
    // column 1, which is the 0x01 after its count byte. Two offsets take 4 bytes and the first row
    // 5, so the second row starts at 9.
    ASSERT_TRUE(sprite.LoadBitmapFile(WriteBmp("gap.bmp", BlackBmpWith(6, 5, kGreen, {{1, 1, 3, 1}, {2, 3, 3, 1}}))));
    EXPECT_EQ(sprite.width, 4);
    EXPECT_EQ(sprite.height, 2);
    const std::vector<uint8_t> expected = {0x04, 0x00, 0x09, 0x00, 0x83, 0x00, kGreenIndex, kGreenIndex, kGreenIndex,
                                           0x83, 0x01, kGreenIndex, kGreenIndex, kGreenIndex};
    EXPECT_EQ(sprite.GetData(), expected);
}

TEST_F(BitmapImportTest, MapsColoursToTheNearestGameColour)
{
    // Index 1 white, index 2 black, index 5 beyond the three-entry table.
    BmpOptions options;
    options.width = 4;
    options.height = 1;
    options.colours = {0x000000, 0xFFFFFF, 0x000000};
    options.pixels = {1, 5, 2, 1};
    CRctImage sprite(0);
    ASSERT_TRUE(sprite.LoadBitmapFile(WriteBmp("white.bmp", options)));
    // The two middle pixels, one out of the table and one black, become a gap. What remains is a
    // run of one at column 0 without the end bit (0x01) and a last run of one at column 3 (0x81).
    // White is expected as game palette index 129.
    EXPECT_EQ(sprite.GetData(), (std::vector<uint8_t>{0x02, 0x00, 0x01, 0x00, 129, 0x81, 0x03, 129}));
}

TEST_F(BitmapImportTest, AllBlackGivesAnEmptySpriteWithAWarning)
{
    CRctImage sprite(0);
    ASSERT_TRUE(sprite.LoadBitmapFile(WriteBmp("block.bmp", BlockBitmap())));
    // Leaves a saved form behind, so that the RestoreFramedForm call at the end has something it
    // could wrongly bring back.
    ASSERT_TRUE(sprite.MakeFramedForm(true));
    // A picture without an opaque pixel still counts as imported: the call returns true, the old
    // pixels are replaced by nothing, and the warning is the sole sign of it.
    ASSERT_TRUE(sprite.LoadBitmapFile(WriteBmp("black.bmp", BlackBmpWith(8, 8, kGreen, {}))));
    EXPECT_EQ(m_sink.Plain(), std::vector<std::string>{"WARNING:  No scanlines"});
    EXPECT_EQ(sprite.GetDataSize(), 0u);
    EXPECT_EQ(sprite.width, 0);
    EXPECT_EQ(sprite.height, 0);
    EXPECT_EQ(sprite.flags, kScanlineForm);
    EXPECT_EQ(sprite.GetName(), "black.bmp");
    sprite.RestoreFramedForm(); // the saved form went with the old pixels
    EXPECT_EQ(sprite.GetDataSize(), 0u);
}

TEST_F(BitmapImportTest, PicturesTooWideForTheFormAreRefused)
{
    CRctImage sprite(0);
    const std::string path = WriteBmp("block.bmp", BlockBitmap());
    ASSERT_TRUE(sprite.LoadBitmapFile(path));
    // A run holds at most 127 pixels and its start column is one byte, so no run reaches past
    // column 255 + 126 = 381. The opaque row here goes on to column 399.
    EXPECT_FALSE(sprite.LoadBitmapFile(WriteBmp("wide.bmp", BlackBmpWith(400, 2, kGreen, {{0, 0, 400, 1}}))));
    EXPECT_EQ(m_sink.Plain(),
              std::vector<std::string>{"wide.bmp cannot be made into a sprite: its picture is too wide or too tall."});
    ExpectUnchanged(sprite, kBlockSprite, path);
}

// Columns 10 to 265 of a 266-pixel row can be stored as runs from 10, 137 and 255: the picture is
// taken, not refused as too wide. Row 0's pixel at column 0 keeps the crop from moving the stretch.
TEST_F(BitmapImportTest, PictureThatValidRunsCanStoreIsTaken)
{
    CRctImage sprite(0);
    // Full runs from column 10 would start at 10, 137 and 264, and 264 does not fit in the start
    // byte. Starting the third run at 255 instead makes it 11 pixels long and reaches column 265.
    ASSERT_TRUE(sprite.LoadBitmapFile(WriteBmp("wide.bmp", BlackBmpWith(266, 2, kGreen, {{0, 0, 1, 1}, {10, 1, 256, 1}}))));
    EXPECT_TRUE(m_sink.Plain().empty());
    EXPECT_EQ(sprite.width, 266);
    EXPECT_EQ(sprite.height, 2);
    PixelMatrix decoded;
    // The pixels are compared after decoding, not the raw bytes, so the test does not depend on
    // where the encoder splits the long stretch.
    ASSERT_TRUE(DecodeScanlines(sprite.GetData().data(), sprite.GetDataSize(), 266, 2, decoded));
    for (int x = 0; x < 266; ++x) {
        EXPECT_EQ(decoded.at(x, 0), x == 0 ? kGreenIndex : 0) << x;
        EXPECT_EQ(decoded.at(x, 1), x >= 10 ? kGreenIndex : 0) << x;
    }
}

// The sprite keeps the full path of the file it was made from, however the path was typed.
TEST_F(BitmapImportTest, RelativePathIsKeptAsTheFullPath)
{
    std::filesystem::create_directories(m_dir.Path() / "art");
    WriteBmp("art/tree.bmp", BlockBitmap());
    CRctImage sprite(0);
    {
        const CCurrentFolder here(m_dir.Path());
        ASSERT_TRUE(sprite.LoadBitmapFile("art/./tree.bmp"));
    }
    // The expected path starts from the canonical temporary folder, because the current folder may
    // be reported with symbolic links resolved. The "./" step must be gone as well.
    EXPECT_EQ(sprite.GetBitmapPath(), (std::filesystem::canonical(m_dir.Path()) / "art" / "tree.bmp").string());
    EXPECT_EQ(sprite.GetName(), "tree.bmp");
}

TEST_F(BitmapImportTest, PathsLongerThanATemplateRecordAreTaken)
{
    // Nested folders make full paths of 255 characters, one more, and far more; a path is only
    // limited where a template record has to hold it.
    const std::string base = m_dir.PathOf("");
    // Pads the folder path to exactly 200 characters, whatever the length of the temporary
    // folder's own path. The subtraction is unsigned, so base must not be longer than 200.
    std::string folder = base + std::string(200 - base.size(), 'd');
    std::filesystem::create_directories(folder);
    // The 1 is the slash and the 4 is ".bmp": 200 + 1 + 50 + 4 = 255. The next path has one letter
    // more.
    const std::string fits = folder + "/" + std::string(255 - folder.size() - 1 - 4, 'f') + ".bmp";
    const std::string oneMore = folder + "/" + std::string(256 - folder.size() - 1 - 4, 'g') + ".bmp";
    // Comes to 611 characters, split over several folders because file systems commonly limit a
    // single name to 255.
    const std::string deep = folder + "/" + std::string(200, 'e') + "/" + std::string(200, 'e') + "/deep.bmp";
    std::filesystem::create_directories(std::filesystem::path(deep).parent_path());
    ASSERT_EQ(fits.size(), 255u);
    ASSERT_EQ(oneMore.size(), 256u);
    const std::vector<uint8_t> bytes = BuildBmp(BlockBitmap());
    for (const std::string& path : {fits, oneMore, deep}) {
        ASSERT_TRUE(WriteFileAtomic(path, bytes.data(), bytes.size()));
        CRctImage sprite(0);
        EXPECT_TRUE(sprite.LoadBitmapFile(path)) << path.size();
        EXPECT_EQ(sprite.GetBitmapPath(), path);
    }
    EXPECT_TRUE(m_sink.Plain().empty());
}

// One way to spoil a valid bitmap. spoil edits the file's bytes in place before they are written.
struct RefusedCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
    const char* message; // nullptr: refused silently as not a bitmap
};

class RefusedBitmapTest : public BitmapImportTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedBitmapTest, LeavesTheSpriteAsItWas)
{
    const RefusedCase& c = GetParam();
    CRctImage sprite(0);
    // ExpectUnchanged relies on this file name. The spoiled file gets another name, so a path or
    // name taken over from it would show.
    const std::string goodPath = WriteBmp("block.bmp", BlockBitmap());
    ASSERT_TRUE(sprite.LoadBitmapFile(goodPath));

    std::vector<uint8_t> bytes = BuildBmp(BlockBitmap());
    c.spoil(bytes);
    EXPECT_FALSE(sprite.LoadBitmapFile(m_dir.Write("bad.bmp", bytes)));
    EXPECT_EQ(m_sink.Plain(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    ExpectUnchanged(sprite, kBlockSprite, goodPath);
}

void Truncate(std::vector<uint8_t>& b, size_t size) { b.resize(size); }
// Byte 28 is the low byte of the bits-per-pixel field, 14 bytes into the info header that follows
// the 14-byte file header. The high byte is left alone, so this works for depths up to 255.
void SetDepth(std::vector<uint8_t>& b, uint16_t bits) { b[28] = static_cast<uint8_t>(bits); }

// The cases with a message have an unsupported depth or plane count; the others are turned down
// silently. A colours-used count of 0 stands for the full 256 entries, whose 1024 bytes would run
// past this small file. A pixel offset of 58 leaves room for a single colour after the 54 bytes of
// headers.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedBitmapTest,
    ::testing::Values(
        RefusedCase{"TrueColour", [](auto& b) { SetDepth(b, 24); }, "Bitmap does not have a 256-color palette!"},
        RefusedCase{"TwoColour", [](auto& b) { SetDepth(b, 1); }, "Bitmap does not have a 256-color palette!"},
        RefusedCase{"SixteenColourWith17Colours",
                    [](auto& b) {
                        SetDepth(b, 4);
                        // Four bits can select 16 colours, so a table of 17 contradicts the depth.
                        // Sixteen-colour files as such are accepted, as the stored-form tests
                        // show.
                        SetU32At(b, kBmpColoursUsedField, 17);
                    },
                    nullptr},
        RefusedCase{"TwoPlanes", [](auto& b) { b[26] = 2; }, "Bitmap does not have a 256-color palette!"},
        RefusedCase{"Empty", [](auto& b) { Truncate(b, 0); }, nullptr},
        RefusedCase{"TruncatedFileHeader", [](auto& b) { Truncate(b, 10); }, nullptr},
        RefusedCase{"TruncatedInfoHeader", [](auto& b) { Truncate(b, 30); }, nullptr},
        RefusedCase{"NotBM", [](auto& b) { b[1] = 'A'; }, nullptr},
        RefusedCase{"CoreHeader", [](auto& b) { SetU32At(b, kBmpHeaderSizeField, 12); }, nullptr},
        RefusedCase{"ColourTablePastTheFile", [](auto& b) { SetU32At(b, kBmpColoursUsedField, 0); }, nullptr},
        RefusedCase{"TooManyColours", [](auto& b) { SetU32At(b, kBmpColoursUsedField, 257); }, nullptr},
        RefusedCase{"ColourTableOverThePixels", [](auto& b) { SetU32At(b, kBmpPixelOffsetField, 58); }, nullptr},
        RefusedCase{"ZeroWidth", [](auto& b) { SetU32At(b, kBmpWidthField, 0); }, nullptr},
        RefusedCase{"HugeWidth", [](auto& b) { SetU32At(b, kBmpWidthField, 0x7FFFFFFF); }, nullptr},
        RefusedCase{"MostNegativeHeight", [](auto& b) { SetU32At(b, kBmpHeightField, 0x80000000); }, nullptr},
        RefusedCase{"WidthTimesHeightPast32Bits",
                    [](auto& b) {
                        // 0x10000 x 0x10000 is 2 to the power 32, which becomes 0 in 32-bit
                        // arithmetic, so a size check done in 32 bits would let the file pass.
                        SetU32At(b, kBmpWidthField, 0x10000);
                        SetU32At(b, kBmpHeightField, 0x10000);
                    },
                    nullptr},
        RefusedCase{"PixelArrayPastTheEnd", [](auto& b) { Truncate(b, b.size() - 1); }, nullptr},
        RefusedCase{"PixelOffsetPastTheEnd", [](auto& b) { SetU32At(b, kBmpPixelOffsetField, 0xFFFFFFF0); }, nullptr},
        RefusedCase{"FourBitRunLengthOfEightBitPixels", [](auto& b) { SetU32At(b, kBmpCompressionField, 2); }, nullptr},
        RefusedCase{"BitFields", [](auto& b) { SetU32At(b, kBmpCompressionField, 3); }, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// One 5 x 3 picture of values below 16, top row first, in each form a paint program may store it.
const Bytes kFormsPicture = {1, 1, 1, 2, 3, //
                             0, 0, 4, 4, 0, //
                             5, 6, 7, 8, 9};

// One way of storing a 5 x 3 picture. compression holds the BMP header's value: 0 for plain rows,
// 1 for 8-bit run-length data, 2 for 4-bit run-length data.
struct StoredForm {
    const char* name;
    uint16_t bitsPerPixel;
    uint32_t compression;
    bool topDown;
    Bytes pixelData;
    Bytes picture; // what it reads as, top row first
};

// A 5 x 3 BMP of 16 colours whose pixel array is pixelData as given.
Bytes BmpWithPixelData(const StoredForm& form)
{
    BmpOptions options;
    options.width = 5;
    options.height = 3;
    options.bitsPerPixel = form.bitsPerPixel;
    options.topDown = form.topDown;
    // Sixteen greys in even steps. Entry 15 is 15 x 0x0F = 0xE1 in each channel, the value the
    // test looks for in the last colour.
    for (uint32_t i = 0; i < 16; ++i)
        options.colours.push_back(i * 0x0F0F0F);
    Bytes bytes = BuildBmp(options);
    // Cuts off the rows BuildBmp produced and keeps the headers and colour table, so that the
    // given bytes become the whole pixel array.
    bytes.resize(U32At(bytes, kBmpPixelOffsetField));
    bytes.insert(bytes.end(), form.pixelData.begin(), form.pixelData.end());
    // Offset 2 holds the file size, which has to be written again now that the length has changed.
    SetU32At(bytes, 2, static_cast<uint32_t>(bytes.size()));
    SetU32At(bytes, kBmpCompressionField, form.compression);
    return bytes;
}

// GoogleTest finds this overload through the parameter's namespace and prints the name in reports
// instead of a dump of the struct's bytes.
void PrintTo(const StoredForm& form, std::ostream* out) { *out << form.name; }

class BitmapStoredForm : public BitmapImportTest, public ::testing::WithParamInterface<StoredForm> {};

TEST_P(BitmapStoredForm, ReadsAsThePicture)
{
    const Bytes file = BmpWithPixelData(GetParam());
    Picture picture;
    // An ASSERT, since the checks below would mean nothing on a picture that was not filled in.
    ASSERT_EQ(ParseBitmapFile(file.data(), file.size(), picture), PictureReadResult::Ok);
    EXPECT_EQ(picture.width, 5);
    EXPECT_EQ(picture.height, 3);
    // The indexes come out top row first whichever way the file orders its rows.
    EXPECT_EQ(picture.indexes, GetParam().picture);
    ASSERT_EQ(picture.colours.size(), 16u);
    EXPECT_EQ(picture.colours[15].red, 0xE1);

    // The tree takes the file, and it becomes a sprite.
    const std::string path = m_dir.Write("form.bmp", file);
    EXPECT_TRUE(IsImportableImageFile(path));
    CRctImage sprite(0);
    EXPECT_TRUE(sprite.LoadBitmapFile(path));
    EXPECT_TRUE(m_sink.Plain().empty());
}

// 8-bit rows padded to 8 bytes, 4-bit rows (leftmost pixel in the high nibble) to 4.
const Bytes kPlain8 = {5, 6, 7, 8, 9, 0, 0, 0, 0, 0, 4, 4, 0, 0, 0, 0, 1, 1, 1, 2, 3, 0, 0, 0};
// The bottom row 5 6 7 8 9 packs into 0x56 0x78 0x90. The low half of the third byte is spare, and
// a fourth byte pads the row.
const Bytes kPlain4 = {0x56, 0x78, 0x90, 0, 0x00, 0x44, 0x00, 0, 0x11, 0x12, 0x30, 0};
const Bytes kPlain4TopDown = {0x11, 0x12, 0x30, 0, 0x00, 0x44, 0x00, 0, 0x56, 0x78, 0x90, 0};
// Bottom row: 5 pixels as they are (padded to 2 bytes), end of row. Middle row: 2 pixels skipped,
// a run of two 4s, end of row (the last pixel skipped). Top row: runs, end of picture.
const Bytes kRunLength8 = {0, 5, 5, 6, 7, 8, 9, 0, 0, 0, //
                           0, 2, 2, 0, 2, 4, 0, 0,       //
                           3, 1, 1, 2, 1, 3, 0, 1};
// The same with 4-bit values: a run repeats its two values in turn.
const Bytes kRunLength4 = {0, 5,    0x56, 0x78, 0x90, 0,    0, 0, //
                           2, 0x00, 2,    0x44, 1,    0x00, 0, 0, //
                           3, 0x11, 2,    0x23, 0,    1};
// The last row's end of row instead of the end marker.
const Bytes kRunLength8EndOfRow = [] {
    // Needs kRunLength8 to be defined above it, because such constants are initialised in order of
    // definition. The closing pair 0, 1 becomes 0, 0.
    Bytes data = kRunLength8;
    data.back() = 0;
    return data;
}();
// Runs longer than the row are cut at its end; the picture ends early: what is left stays 0.
const Bytes kRunLengthCut = {9, 7, 0, 0, 0, 1};

// Plain4LastRowUnpadded lacks just the final padding byte, so every pixel is still there and the
// file is taken. The refused PixelArrayPastTheEnd case differs: its 20-byte rows have no padding,
// so one byte less costs a pixel. In RunLength8EndsEarly nine 7s are cut to the five of the bottom
// row, which come last in the top-first result, after two rows of zeros.
INSTANTIATE_TEST_SUITE_P(Forms, BitmapStoredForm,
                         ::testing::Values(StoredForm{"Plain8", 8, 0, false, kPlain8, kFormsPicture},
                                           StoredForm{"Plain4", 4, 0, false, kPlain4, kFormsPicture},
                                           StoredForm{"Plain4TopDown", 4, 0, true, kPlain4TopDown, kFormsPicture},
                                           StoredForm{"Plain4LastRowUnpadded", 4, 0, false,
                                                      Bytes(kPlain4.begin(), kPlain4.end() - 1), kFormsPicture},
                                           StoredForm{"RunLength8", 8, 1, false, kRunLength8, kFormsPicture},
                                           StoredForm{"RunLength4", 4, 2, false, kRunLength4, kFormsPicture},
                                           StoredForm{"RunLength8EndsEarly", 8, 1, false, kRunLengthCut,
                                                      Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7}},
                                           StoredForm{"RunLength8EndingInAnEndOfRow", 8, 1, false, kRunLength8EndOfRow,
                                                      kFormsPicture}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadRunCase {
    const char* name;
    uint32_t compression;
    Bytes pixelData;
};

void PrintTo(const BadRunCase& badRun, std::ostream* out) { *out << badRun.name; }

class BitmapBadRuns : public BitmapImportTest, public ::testing::WithParamInterface<BadRunCase> {};

TEST_P(BitmapBadRuns, AreRefusedAsNotABitmap)
{
    // Name and picture stay empty because BmpWithPixelData does not read them. The depth has to
    // agree with the compression, 8 bits for 1 and 4 bits for 2. Both arms are uint16_t, since an
    // int chosen at run time would be a narrowing error inside the braces.
    StoredForm form{"",
                    GetParam().compression == 1 ? uint16_t{8} : uint16_t{4},
                    GetParam().compression,
                    false,
                    GetParam().pixelData,
                    {}};
    const Bytes file = BmpWithPixelData(form);
    Picture picture;
    EXPECT_EQ(ParseBitmapFile(file.data(), file.size(), picture), PictureReadResult::NotAPicture);
    CRctImage sprite(0);
    EXPECT_FALSE(sprite.LoadBitmapFile(m_dir.Write("bad.bmp", file)));
    EXPECT_TRUE(m_sink.Plain().empty());
}

// Each stream stops before it is complete. {0, 5, 1, 2, 3} announces five literal pixels and
// brings three. {0, 3, 1, 2, 3} has its three but not the byte that pads them to an even count.
// {0, 2, 1} has one of the two skip distances. In 4-bit form five literals need three bytes and
// only two follow. The last case ends after the first of three rows, whereas ending after the
// final row is accepted.
INSTANTIATE_TEST_SUITE_P(Runs, BitmapBadRuns,
                         ::testing::Values(BadRunCase{"NoData", 1, {}}, BadRunCase{"EndsInARun", 1, {2, 4}},
                                           BadRunCase{"HalfAPair", 1, {2, 4, 0}},
                                           BadRunCase{"AbsolutePastTheData", 1, {0, 5, 1, 2, 3}},
                                           BadRunCase{"AbsolutePaddingPastTheData", 1, {0, 3, 1, 2, 3}},
                                           BadRunCase{"DeltaPastTheData", 1, {0, 2, 1}},
                                           BadRunCase{"FourBitAbsolutePastTheData", 2, {0, 5, 0x12, 0x34}},
                                           BadRunCase{"FourBitEndsInARun", 2, {2, 0x44, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BitmapImportTest, RunLengthPicturesLargerThanAnyImportAreRefused)
{
    // The pair 0, 1 ends the picture at once, so two bytes are valid data for any size. The file's
    // length therefore says nothing about the dimensions, and the reader needs a limit of its own.
    StoredForm form{"", 8, 1, false, {0, 1}, {}};
    Bytes file = BmpWithPixelData(form);
    SetU32At(file, kBmpWidthField, 0x10000);
    SetU32At(file, kBmpHeightField, 0x10000);
    Picture picture;
    EXPECT_EQ(ParseBitmapFile(file.data(), file.size(), picture), PictureReadResult::NotAPicture);
    // 4096 x 4096 is 16,777,216 pixels and still within the limit.
    SetU32At(file, kBmpWidthField, 4096);
    SetU32At(file, kBmpHeightField, 4096);
    EXPECT_EQ(ParseBitmapFile(file.data(), file.size(), picture), PictureReadResult::Ok);
}

TEST_F(BitmapImportTest, MissingFileOrEmptyPathFailsSilently)
{
    CRctImage sprite(0);
    EXPECT_FALSE(sprite.LoadBitmapFile(m_dir.PathOf("missing.bmp")));
    // An empty path fails just as a missing file does: false, no message, and no bitmap recorded
    // for the sprite.
    EXPECT_FALSE(sprite.LoadBitmapFile(""));
    EXPECT_FALSE(sprite.HasBitmapFile());
    EXPECT_TRUE(m_sink.Plain().empty());
}

TEST_F(BitmapImportTest, WrittenDisplayImageReadsBackAndReimportsTheSameSprite)
{
    CRctImage sprite(0);
    // Two blocks of different widths with an empty row between them, so the crop, the dropped row
    // and differing run starts all pass through the round trip.
    ASSERT_TRUE(sprite.LoadBitmapFile(WriteBmp("block.bmp", BlackBmpWith(9, 7, kGreen, {{1, 1, 5, 2}, {3, 4, 2, 3}}))));
    const DisplayImage* image = sprite.GetDisplayBitmap();
    // Must stop the test on null, as the image is dereferenced next.
    ASSERT_NE(image, nullptr);
    const std::string out = m_dir.PathOf("OUT.BMP");
    ASSERT_TRUE(WriteBitmapFile(out, *image));

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(out, bytes));
    Picture read;
    ASSERT_EQ(ParseBitmapFile(bytes.data(), bytes.size(), read), PictureReadResult::Ok);
    ASSERT_EQ(read.kind, Picture::Kind::Indexed);
    ASSERT_EQ(read.colours.size(), 256u);
    for (size_t i = 0; i < 256; ++i) {
        const PaletteColour& c = read.colours[i];
        // Packs the three channels as 0xRRGGBB, the layout of the game palette table, to compare
        // all 256 entries.
        EXPECT_EQ((uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue, GamePaletteTable()[i]) << "entry " << i;
    }
    // The loops below index both pixel arrays by the image's size, so a mismatch has to end the
    // test here.
    ASSERT_EQ(read.width, image->width);
    ASSERT_EQ(read.height, image->height);
    // The display image keeps its bottom row first and steps by stride, while the picture read
    // back is top row first without padding. At a height of 5, row 0 of the picture is compared
    // with stored row 4.
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            EXPECT_EQ(read.indexes[static_cast<size_t>(y * read.width + x)],
                      image->pixels[static_cast<size_t>((image->height - 1 - y) * image->stride + x)]);

    CRctImage again(1);
    ASSERT_TRUE(again.LoadBitmapFile(out));
    // Equal data means that the background came back as transparent and the palette indexes mapped
    // to themselves.
    EXPECT_EQ(again.GetData(), sprite.GetData());
    EXPECT_EQ(again.width, sprite.width);
    EXPECT_EQ(again.height, sprite.height);
}

TEST_F(BitmapImportTest, EmptyOrInconsistentImagesAreNotWritten)
{
    DisplayImage empty;
    DisplayImage shortPixels;
    shortPixels.width = 3;
    shortPixels.height = 2;
    shortPixels.stride = 4;
    // Two rows of stride 4 need 8 bytes and 7 are given, so the last row would be read past its
    // end.
    shortPixels.pixels.assign(7, 1);
    for (const DisplayImage* image : {&empty, &shortPixels}) {
        EXPECT_FALSE(WriteBitmapFile(m_dir.PathOf("NONE.BMP"), *image));
        // The refusal has to come before anything is created under that name; no empty or partial
        // file may remain.
        EXPECT_FALSE(std::filesystem::exists(m_dir.PathOf("NONE.BMP")));
    }
}

} // namespace
