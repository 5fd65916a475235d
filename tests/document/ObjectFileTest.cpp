/*
 * These tests exercise opening, building and saving object files through CPLOVEXDoc. Helpers put a
 * plain object layout together byte by byte, wrap it with MakeObjectFile, write it as a fixture
 * and open it; the results are compared with the document's fields or with the bytes that
 * BuildObjectData and OnSaveDocument give back. Messages and questions go to the shared sink,
 * where a test scripts an answer before the call that will ask for it. Table-driven suites cover
 * frame offsets, stock objects, broken files, a huge sparse file and failing allocations, with the
 * expected message in the row where one is due.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

#include "container/CFailingAllocations.h"
#include "framework/LittleEndian.h"
#include "support/DocumentTestBase.h"
#include "support/SparseFiles.h"

namespace fs = std::filesystem;

namespace {

using ObjectFileTest = DocumentTestBase;

// Gives the 16 bytes by which one object refers to another. The name has to be eight characters,
// padded with blanks, and the checksum is put in by hand so that a test can recognise the header
// after parsing.
Bytes Member(uint8_t flags0, const char* name8, uint32_t checksum)
{
    tag_DATHEADER header = MakeHeader(flags0, name8);
    header.checksum = checksum;
    Bytes bytes(16);
    header.ToBytes(bytes.data());
    return bytes;
}

// Makes bytes that differ by position and by seed, so a slice taken from the wrong place or the
// wrong sprite shows up. The sum wraps at 256: seed 1 gives 1, 14, 27 and so on. As 13 is odd, 256
// bytes in a row hold each byte value once, the 0xFF used as an end marker among them.
Bytes Pattern(size_t size, uint8_t seed)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 13);
    return bytes;
}

// A copy by value of what a save could disturb in a sprite, so it can be taken before an operation
// and compared afterwards. The defaulted comparison covers each member, pixel data included.
struct SpriteState {
    int16_t width, height, xOffset, yOffset;
    uint32_t flags;
    Bytes data;
    bool operator==(const SpriteState&) const = default;
};

SpriteState StateOf(const CRctImage& image)
{
    // The values are matched to the members by position, so this order has to follow the
    // declaration of SpriteState.
    return {image.width, image.height, image.xOffset, image.yOffset, image.flags, image.GetData()};
}

TEST_F(ObjectFileTest, EmptyGroupBuildsTwoHundredEightyBytes)
{
    auto doc = NewGroup();
    const tag_DATCHUNK chunk = doc->BuildObjectData();
    EXPECT_EQ(chunk.encoding, 1);
    // 270 bytes of fixed data, one end marker for the strings, one for the group members, then
    // sprite count and pixel size at 4 bytes each: 270 + 1 + 1 + 8 = 280.
    ASSERT_EQ(chunk.data.size(), 280u);
    EXPECT_TRUE(std::equal(chunk.data.begin(), chunk.data.begin() + 270, doc->GetFixedData()));
    EXPECT_EQ(Bytes(chunk.data.begin() + 270, chunk.data.end()), (Bytes{0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ObjectFileTest, SpriteEntriesCarryRunningOffsets)
{
    auto doc = NewGroup();
    // The sizes differ between the first sprite and the others, so that an offset derived from the
    // index times one size would not match.
    const size_t sizes[] = {100, 150, 150};
    for (int i = 0; i < 3; ++i) {
        auto image = std::make_unique<CRctImage>(i);
        image->width = static_cast<int16_t>(10 + i);
        image->height = -2;
        image->xOffset = static_cast<int16_t>(-i);
        image->yOffset = 7;
        image->flags = kPlainForm;
        const Bytes data = Pattern(sizes[i], static_cast<uint8_t>(i));
        EXPECT_TRUE(image->SetData(data.data(), static_cast<uint32_t>(data.size())));
        doc->GetImageList().push_back(std::move(image));
    }
    const Bytes data = doc->BuildObjectData().data;
    // With no strings and no members, only the two end markers stand between the 270 fixed bytes
    // and the sprite table.
    const size_t table = 272;
    EXPECT_EQ(U32At(data, table), 3u);
    EXPECT_EQ(U32At(data, table + 4), 400u);
    // Each offset is the sum of the sizes before it: 0, then 100, then 100 + 150 = 250. The total
    // of 400 stands in the table's second field.
    const uint32_t offsets[] = {0, 100, 250};
    for (size_t i = 0; i < 3; ++i) {
        const size_t entry = table + 8 + 16 * i;
        EXPECT_EQ(U32At(data, entry), offsets[i]);
        // After the 4-byte offset come width, height, both offsets and the flags, little-endian.
        // Height -2 becomes FE FF; the x offset of -i is 00 00 for the first sprite, FF FF for the
        // second and FE FF for the third, which is why its high byte depends on i.
        EXPECT_EQ(Bytes(data.begin() + entry + 4, data.begin() + entry + 16),
                  (Bytes{static_cast<uint8_t>(10 + i), 0, 0xFE, 0xFF, static_cast<uint8_t>(-static_cast<int>(i)),
                         static_cast<uint8_t>(i ? 0xFF : 0), 7, 0, 1, 0, 0, 0}));
    }
    EXPECT_EQ(data.size(), table + 8 + 48 + 400);
    // The pixel area begins after 8 bytes of counts and 3 x 16 bytes of entries. Bytes 100 to 249
    // of it belong to the second sprite, whose pattern has seed 1.
    EXPECT_EQ(Bytes(data.begin() + table + 8 + 48 + 100, data.begin() + table + 8 + 48 + 250), Pattern(150, 1));
}

TEST_F(ObjectFileTest, DecodingSplitsThePixelAreaByOffsets)
{
    std::vector<SpriteEntry> sprites;
    const size_t sizes[] = {100, 150, 150};
    for (int i = 0; i < 3; ++i)
        sprites.push_back({static_cast<int16_t>(3 + i), 4, -1, 2, 5, Pattern(sizes[i], static_cast<uint8_t>(i))});
    // The fixed data holds the value 0xFF too, at index 78 (9 + 78 * 13 = 1023, low byte 255), so
    // it has to be taken by its length and not searched for a marker. The second string is empty
    // and still counts as an entry.
    const Bytes plain = MakeGroupData(Pattern(270, 9), {{0, "Trees"}, {2, ""}}, {}, sprites);
    auto doc = Open(Fixture("trees.dat", MakeObjectFile(0x07, "TREES   ", plain, 1)));

    EXPECT_EQ(Bytes(doc->GetFixedData(), doc->GetFixedData() + doc->GetFixedDataLength()), Pattern(270, 9));
    ASSERT_EQ(doc->GetStringBlock(1).size(), 2u);
    EXPECT_EQ(doc->GetStringBlock(1)[0].text, "Trees");
    EXPECT_EQ(doc->GetStringBlock(1)[1].language, 2);
    EXPECT_EQ(doc->GetStringBlock(1)[1].text, "");
    ASSERT_EQ(doc->GetImageList().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const CRctImage& image = *doc->GetImageList()[static_cast<size_t>(i)];
        // An entry carries neither number nor name; both come from its position in the table.
        EXPECT_EQ(image.GetNumber(), i);
        EXPECT_EQ(image.GetName(), "Image " + std::to_string(i));
        EXPECT_FALSE(image.HasBitmapFile());
        EXPECT_EQ(StateOf(image), (SpriteState{static_cast<int16_t>(3 + i), 4, -1, 2, 5,
                                               Pattern(sizes[i], static_cast<uint8_t>(i))}));
    }
    // A document opened from an object file is no template, and so its object file path stays
    // empty although it was just read from one.
    EXPECT_FALSE(doc->IsTemplate());
    EXPECT_EQ(doc->GetName(), "TREES   ");
    EXPECT_EQ(doc->GetObjectFilePath(), "");
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(ObjectFileTest, GroupMembersBecomePackageEntriesWithoutPaths)
{
    // The three flag bytes and checksums differ, so that headers landing in the wrong package are
    // noticed.
    const Bytes plain = MakeGroupData({}, {},
                                      {Member(0x01, "TREE1   ", 0x11111111), Member(0x82, "BIGTREE ", 0x22222222),
                                       Member(0x03, "WALL    ", 0x33333333)},
                                      {});
    auto doc = Open(Fixture("group.dat", MakeObjectFile(0x07, "GROUP   ", plain)));
    const PackageList& packages = doc->GetPackageList();
    ASSERT_EQ(packages.size(), 3u);
    const char* names[] = {"TREE1   ", "BIGTREE ", "WALL    "};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(packages[i]->GetIndex(), static_cast<int32_t>(i));
        EXPECT_EQ(packages[i]->GetName(), names[i]);
        // A member header names an object but not where its file lies. The packages therefore
        // start without a path, and the document counts as incomplete.
        EXPECT_FALSE(packages[i]->HasPath());
    }
    EXPECT_EQ(packages[1]->GetHeader().flags, 0x82u);
    EXPECT_EQ(packages[2]->GetHeader().checksum, 0x33333333u);
    EXPECT_FALSE(doc->IsComplete());
}

TEST_F(ObjectFileTest, SmallScenerySkipsTheHeaderSizedFieldWhateverItHolds)
{
    // Frame offsets follow the header field when flag 15 is set, which is the top bit of byte 7.
    // Here that byte is 1 + 7 * 13 = 92, or 0x5C, with the bit clear. Another seed may set it, and
    // the sprite table would then be read as frame offsets.
    Bytes plain = Pattern(28, 1);
    plain.push_back(0);
    AppendText(plain, "Bench");
    plain.push_back(0);
    plain.push_back(0xFF);
    // The 16 bytes are filled with the end marker on purpose: code that took this field for a
    // member list would stop at its first byte and look for the sprite table 15 bytes too early.
    plain.resize(plain.size() + 16, 0xFF);
    AppendSpriteTable(plain, {{1, 2, 0, 0, 1, {4, 5}}});
    auto doc = Open(Fixture("bench.dat", MakeObjectFile(0x01, "BENCH   ", plain, 3)));
    EXPECT_EQ(doc->GetType(), 1);
    EXPECT_EQ(Bytes(doc->GetFixedData(), doc->GetFixedData() + doc->GetFixedDataLength()), Pattern(28, 1));
    ASSERT_EQ(doc->GetStringBlock(1).size(), 1u);
    EXPECT_EQ(doc->GetStringBlock(1)[0].text, "Bench");
    EXPECT_TRUE(doc->GetPackageList().empty());
    ASSERT_EQ(doc->GetImageList().size(), 1u);
    EXPECT_EQ(doc->GetImageList()[0]->GetData(), (Bytes{4, 5}));
}

// Small scenery data: fixed data with the given flags, a name, the primary group's header, then
// what follows it (frame offsets when flag 15 is set) and one sprite.
Bytes SmallSceneryData(uint32_t flags, const Bytes& afterGroupHeader)
{
    Bytes plain(28, 0);
    // The flags lie little-endian at offsets 6 to 9, so 0x00008010 is stored as 10 80 00 00 and
    // flag 15 ends up in byte 7.
    plain[6] = static_cast<uint8_t>(flags);
    plain[7] = static_cast<uint8_t>(flags >> 8);
    plain[8] = static_cast<uint8_t>(flags >> 16);
    plain[9] = static_cast<uint8_t>(flags >> 24);
    plain[0x18] = 4; // number of frames
    plain.push_back(0);
    AppendText(plain, "Fountain");
    plain.push_back(0);
    plain.push_back(0xFF);
    const Bytes group = Member(0x07, "SCGWATER", 0x12345678);
    plain.insert(plain.end(), group.begin(), group.end());
    plain.insert(plain.end(), afterGroupHeader.begin(), afterGroupHeader.end());
    AppendSpriteTable(plain, {{1, 2, -3, 4, 1, {4, 5}}});
    return plain;
}

// One kind of small scenery: the bytes placed after the group's header, and the offsets the
// document is expected to make of them. The end marker is in the former and not in the latter.
struct FrameOffsetsCase {
    const char* name;
    uint32_t flags;
    Bytes afterGroupHeader;
    Bytes frameOffsets;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of its type. Without it a failure would print the raw bytes of the row.
void PrintTo(const FrameOffsetsCase& frames, std::ostream* out) { *out << frames.name; }

class SmallSceneryFrames : public ObjectFileTest, public ::testing::WithParamInterface<FrameOffsetsCase> {};

TEST_P(SmallSceneryFrames, AreReadAndBuiltBackTheSame)
{
    const FrameOffsetsCase& c = GetParam();
    const Bytes plain = SmallSceneryData(c.flags, c.afterGroupHeader);
    auto doc = Open(Fixture("fountain.dat", MakeObjectFile(0x01, "FOUNTAIN", plain, 1)));
    ASSERT_EQ(doc->GetType(), 1);
    EXPECT_EQ(doc->GetFrameOffsets(), c.frameOffsets);
    EXPECT_EQ(std::string(doc->GetSceneryGroupHeader().name, doc->GetSceneryGroupHeader().name + 8), "SCGWATER");
    ASSERT_EQ(doc->GetImageList().size(), 1u);
    EXPECT_EQ(doc->GetImageList()[0]->GetData(), (Bytes{4, 5}));
    EXPECT_EQ(doc->GetImageList()[0]->xOffset, -3);
    // Building has to put the end marker back, though the document's list lacks it, and has to
    // write no marker when flag 15 is clear. One byte more or less would shift the sprite table
    // behind it.
    EXPECT_EQ(doc->BuildObjectData().data, plain);
    EXPECT_TRUE(sink.Errors().empty());
}

// Flag 15 alone decides whether a list follows: 0x10 without it brings none, and 0x8000 with a
// lone 0xFF gives an empty list. The list of six is longer than the frame count of 4 in the fixed
// data, so the marker ends it and not the count. 0xFE is an ordinary offset.
INSTANTIATE_TEST_SUITE_P(
    Objects, SmallSceneryFrames,
    ::testing::Values(FrameOffsetsCase{"NotAnimated", 0x00000001, {}, {}},
                      FrameOffsetsCase{"AnimatedWithoutOffsets", 0x00000010, {}, {}},
                      FrameOffsetsCase{"FrameOffsets", 0x00008010, {0, 1, 2, 3, 2, 1, 0xFF}, {0, 1, 2, 3, 2, 1}},
                      FrameOffsetsCase{"NoFrameOffsets", 0x00008000, {0xFF}, {}},
                      FrameOffsetsCase{"AmongOtherFlags", 0xFFFFFFFF, {7, 0xFE, 0xFF}, {7, 0xFE}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectFileTest, ZeroOrNegativeSpriteCountMeansNoSprites)
{
    // Read as signed, the second and third value are -1 and the smallest 32-bit integer. Taken as
    // unsigned they would ask for billions of entries.
    for (const uint32_t count : {0u, 0xFFFFFFFFu, 0x80000000u}) {
        Bytes plain = MakeGroupData({}, {}, {}, {});
        // Without sprites the table is just its two 4-byte fields, so cutting 8 bytes removes it
        // and lets the loop put its own count there.
        plain.resize(plain.size() - 8);
        PutU32(plain, count);
        PutU32(plain, 0xFFFFFFFFu); // T is not used without sprites
        auto doc = Open(Fixture("none.dat", MakeObjectFile(0x07, "NONE    ", plain)));
        EXPECT_TRUE(doc->GetImageList().empty()) << count;
    }
}

TEST_F(ObjectFileTest, SavingWritesTheUpperCaseFileNameInTheChosenFolder)
{
    auto doc = NewGroup();
    doc->GetStringBlock(1).push_back({0, "My Group"});
    AddPackage(*doc, Fixture("a1.dat", MakePackageFile(1, "A1      ")));
    doc->SetModifiedFlag(true);
    // The save gets a folder of its own, because the package fixture lies in the main one and
    // would spoil the count of files below.
    const fs::path folder = dir.Path() / "ObjData";
    fs::create_directories(folder);

    ASSERT_TRUE(doc->OnSaveDocument((folder / "mygroup.dat").string()));
    const std::string written = (folder / "MYGROUP.DAT").string();
    ASSERT_TRUE(fs::exists(written));
    // The one name in the folder, as the file system keeps it (which may ignore case when it finds one).
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_EQ(fs::directory_iterator(folder)->path().filename().string(), "MYGROUP.DAT");

    const Bytes file = ReadBytes(written);
    const tag_DATHEADER header = tag_DATHEADER::FromBytes(file.data());
    EXPECT_EQ(header.flags, 0x07u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.name), 8), "MYGROUP ");
    EXPECT_EQ(file[16], 1);
    // The data follows 16 bytes of header, one byte of encoding and 4 bytes of length, 21 in all.
    // The length is that of the data as stored, not as expanded.
    EXPECT_EQ(U32At(file, 17), file.size() - 21);
    const Bytes plain = DecodeObjectData(file);
    EXPECT_EQ(plain, doc->BuildObjectData().data);
    // The checksum is taken over the expanded data, so it is recomputed from the decoded bytes and
    // not from those in the file.
    EXPECT_EQ(header.checksum, ObjectChecksum(header, plain.data(), plain.size()));

    // The object's name follows from the chosen file name: upper case, without the extension and
    // padded with blanks to eight characters.
    EXPECT_EQ(doc->GetName(), "MYGROUP ");
    EXPECT_EQ(doc->GetObjectFilePath(), written);
    EXPECT_EQ(lastFiles.back(), written);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(sink.Messages().empty());
}

TEST_F(ObjectFileTest, WrittenFileReadsBackWithTheFirstTwoSpritesFramed)
{
    auto doc = NewGroup();
    doc->GetStringBlock(1).push_back({0, "Garden"});
    // The text is in a single-byte character set. The letter t is no hex digit and so ends the
    // escape before it; a letter from a to f there would be swallowed by it.
    doc->GetStringBlock(1).push_back({3, "Jardin \xE9t\xE9"});
    doc->GetFixedData()[0] = 0x5A;
    AddPackage(*doc, Fixture("a1.dat", MakePackageFile(1, "A1      ")));
    AddPackage(*doc, Fixture("b2.dat", MakePackageFile(3, "B2      ")));
    const int sizes[][2] = {{10, 10}, {4, 3}, {5, 6}};
    for (int i = 0; i < 3; ++i) {
        const std::string bitmap = dir / (std::string("s") + std::to_string(i) + ".bmp");
        WriteSolidBitmap8(bitmap, sizes[i][0], sizes[i][1], static_cast<uint8_t>(20 + i));
        AddBitmapSprite(*doc, bitmap);
    }
    // Framing is meant for the file only. The snapshots from before and after the save show that
    // the document keeps its small pictures, so a second save starts from the same sprites and
    // does not frame a frame.
    std::vector<SpriteState> before;
    for (const auto& image : doc->GetImageList())
        before.push_back(StateOf(*image));

    ASSERT_TRUE(doc->OnSaveDocument(dir / "garden.dat"));
    std::vector<SpriteState> after;
    for (const auto& image : doc->GetImageList())
        after.push_back(StateOf(*image));
    EXPECT_EQ(after, before);

    auto reread = Open(dir / "GARDEN.DAT");
    EXPECT_EQ(Bytes(reread->GetFixedData(), reread->GetFixedData() + 270),
              Bytes(doc->GetFixedData(), doc->GetFixedData() + 270));
    ASSERT_EQ(reread->GetStringBlock(1).size(), 2u);
    EXPECT_EQ(reread->GetStringBlock(1)[1].language, 3);
    EXPECT_EQ(reread->GetStringBlock(1)[1].text, "Jardin \xE9t\xE9");
    ASSERT_EQ(reread->GetPackageList().size(), 2u);
    // Comparing all 16 bytes of the headers covers flags, name and checksum together. The paths
    // are left out, as the object file does not hold them.
    for (size_t i = 0; i < 2; ++i) {
        uint8_t expected[16], actual[16];
        doc->GetPackageList()[i]->GetHeader().ToBytes(expected);
        reread->GetPackageList()[i]->GetHeader().ToBytes(actual);
        EXPECT_EQ(0, std::memcmp(expected, actual, 16));
    }
    ASSERT_EQ(reread->GetImageList().size(), 3u);
    // Only the first two sprites are brought to 31 x 27 with zero offsets. The third, a 5 x 6
    // picture, has to come back just as it was.
    for (size_t i = 0; i < 2; ++i) {
        const CRctImage& framed = *reread->GetImageList()[i];
        EXPECT_EQ(framed.width, 31);
        EXPECT_EQ(framed.height, 27);
        EXPECT_EQ(framed.xOffset, 0);
        EXPECT_EQ(framed.yOffset, 0);
        EXPECT_EQ(framed.flags, kScanlineForm);
    }
    // Both frames have the same size, so only the fill colours, 20 and 21, tell them apart. Equal
    // data would mean that a picture was lost or used twice.
    EXPECT_NE(reread->GetImageList()[0]->GetData(), reread->GetImageList()[1]->GetData());
    EXPECT_EQ(StateOf(*reread->GetImageList()[2]), before[2]);
}

// A picture that is already a finished tab of 31 x 27 is written as it is; one a row or a column
// smaller is framed.
TEST_F(ObjectFileTest, FinishedTabPicturesAreWrittenAsTheyAre)
{
    struct Row {
        int width, height;
        bool framed;
    };
    const Row rows[] = {{31, 27, false}, {31, 26, true}, {30, 27, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
        auto doc = NewGroup();
        for (int i = 0; i < 2; ++i) {
            const std::string bitmap = dir / ("tab" + std::to_string(i) + ".bmp");
            WriteSolidBitmap8(bitmap, row.width, row.height, static_cast<uint8_t>(20 + i));
            AddBitmapSprite(*doc, bitmap);
        }
        ASSERT_TRUE(doc->OnSaveDocument(dir / "tabs.dat"));
        auto reread = Open(dir / "TABS.DAT");
        ASSERT_EQ(reread->GetImageList().size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const CRctImage& written = *reread->GetImageList()[i];
            EXPECT_EQ(written.width, 31);
            EXPECT_EQ(written.height, 27);
            // The size read back is 31 x 27 in each row, so it cannot tell whether a frame was
            // added. The pixel data can: it equals the document's own when the picture was taken
            // over as it is.
            EXPECT_EQ(written.GetData() != doc->GetImageList()[i]->GetData(), row.framed) << i;
        }
    }
}

TEST_F(ObjectFileTest, SpritesWithoutBitmapsAreWrittenUnchanged)
{
    // Both sprites are far smaller than a tab picture and stand in the first two places, but they
    // come from an object file and have no bitmap. That keeps them from being framed, and the
    // decoded copy equals the input byte for byte.
    const Bytes plain = MakeGroupData({}, {}, {}, {{2, 1, 0, 0, 5, {0x02, 0x00, 0x82, 0x00, 7, 8}}, {1, 1, 0, 0, 1, {9}}});
    auto doc = Open(Fixture("plain.dat", MakeObjectFile(0x07, "PLAIN   ", plain)));
    ASSERT_TRUE(doc->OnSaveDocument(dir / "copy.dat"));
    EXPECT_EQ(DecodeObjectData(ReadBytes(dir / "COPY.DAT")), plain);
    EXPECT_EQ(doc->GetObjectFilePath(), ""); // only templates remember the object file
}

TEST_F(ObjectFileTest, StringWithTheEndMarkerAsLanguageIsLeftOutOfTheObjectDataWithAMessage)
{
    auto doc = NewGroup();
    // Language 0xFF is also the byte that ends the string table. Written out, it would end the
    // table after A, and the rest would be read as group members. The entry is placed in the
    // middle to show that the text after it survives.
    doc->GetStringBlock(1) = {{0, "A"}, {0xFF, "B"}, {1, "C"}};
    ASSERT_TRUE(doc->OnSaveDocument(dir / "marker.dat"));
    EXPECT_EQ(sink.Plain(),
              std::vector<std::string>{"The text of language 255 cannot be stored in an object file and is left out."});
    EXPECT_TRUE(sink.Errors().empty());
    auto reread = Open(dir / "MARKER.DAT");
    ASSERT_EQ(reread->GetStringBlock(1).size(), 2u);
    EXPECT_EQ(reread->GetStringBlock(1)[1].text, "C");
}

// The answer does double duty: a value of 0 or more also says that the object counts as stock. The
// written flags are looked at only in rows that save.
struct StockRow {
    const char* name;
    uint8_t flags0;
    int answer; // -1: no question expected, 0: No, 1: Yes
    bool saved;
    uint8_t writtenFlags;
};

class StockSaveTest : public DocumentTestBase, public ::testing::WithParamInterface<StockRow> {};

TEST_P(StockSaveTest, StockObjectsAreOverwrittenOnlyAfterYes)
{
    const StockRow& row = GetParam();
    auto doc = Open(Fixture("stock.dat", MakeObjectFile(row.flags0, "SCGTREES", MakeGroupData({}, {}, {}, {}))));
    EXPECT_EQ(doc->IsStock(), row.answer >= 0);
    // An answer is scripted only where a question is due; the list of questions is then checked to
    // be empty in the other case.
    if (row.answer >= 0)
        sink.ScriptAnswer(row.answer == 1);
    doc->SetModifiedFlag(true);

    // The name differs from that of the fixture, so SCGTREES.DAT can exist afterwards only if this
    // save wrote it. The question quotes the path as it was passed in, while the file gets the
    // upper-case name.
    const std::string path = dir / "scgtrees.dat";
    EXPECT_EQ(doc->OnSaveDocument(path), row.saved);
    if (row.answer >= 0) {
        EXPECT_EQ(sink.Questions(),
                  std::vector<std::string>{path + "\nis a stock game object.  Overwriting it may lead to problems "
                                                  "while playing the game.\nDo you really want to overwrite it?"});
    } else {
        EXPECT_TRUE(sink.Questions().empty());
    }
    EXPECT_EQ(fs::exists(dir / "SCGTREES.DAT"), row.saved);
    // A refusal counts as a failed save: the flag stays set, so the changes are still known to be
    // unsaved.
    EXPECT_EQ(doc->IsModified(), !row.saved);
    if (row.saved) {
        EXPECT_EQ(ReadBytes(dir / "SCGTREES.DAT")[0], row.writtenFlags);
        EXPECT_TRUE(sink.Errors().empty());
    } else {
        EXPECT_EQ(sink.Errors(), std::vector<std::string>{"File not saved"});
    }
}

// The low four bits, 7 here, give the type, and a bit set in the upper four makes the object
// stock. 0x17 shows that it need not be the top bit, and that the byte is written back as it was
// and not turned into 0x87.
INSTANTIATE_TEST_SUITE_P(Rows, StockSaveTest,
                         ::testing::Values(StockRow{"NotStock", 0x07, -1, true, 0x07},
                                           StockRow{"StockAnsweredNo", 0x87, 0, false, 0},
                                           StockRow{"StockAnsweredYes", 0x87, 1, true, 0x87},
                                           StockRow{"AnySourceBitIsStockAndIsKept", 0x17, 1, true, 0x17}),
                         [](const auto& info) { return std::string(info.param.name); });

// The original game matches an object by all 32 bits of its flags: a changed object file keeps
// those it was opened with, and so does the header a save is predicted to write (the package's
// originalId).
TEST_F(ObjectFileTest, OpenedObjectKeepsItsHeaderFlags)
{
    // The first byte in the file is the lowest one: 0x12345607 starts with 07 and is not stock,
    // though its higher bytes are set, while 0xABCDEF87 starts with 87 and is. The value has to
    // survive in both cases.
    const uint32_t rows[] = {0x12345607u, 0xABCDEF87u, 0x00000017u, 0x00000007u};
    for (const uint32_t flags : rows) {
        SCOPED_TRACE(flags);
        auto doc = Open(Fixture("kept.dat", MakeObjectFile(flags, "KEPT    ", MakeGroupData({}, {}, {}, {}))));
        // Stock objects ask before they are overwritten, and without a scripted yes the save below
        // would be refused.
        if (doc->IsStock())
            sink.ScriptAnswer(true);
        doc->GetStringBlock(1).push_back({0, "Changed"});
        doc->SetModifiedFlag(true);
        EXPECT_EQ(doc->PredictObjectHeader(dir / "kept.dat").flags, flags);
        ASSERT_TRUE(doc->OnSaveDocument(dir / "kept.dat"));
        const Bytes written = ReadBytes(dir / "KEPT.DAT");
        EXPECT_EQ(ReadU32(written.data()), flags);
        EXPECT_EQ(doc->GetObjectHeader().flags, flags);
        const Bytes plain = DecodeObjectData(written);
        // The checksum lies at offset 12 of the header. Computing it from the document's own
        // header shows that the document and the file agree after the save.
        EXPECT_EQ(ObjectChecksum(doc->GetObjectHeader(), plain.data(), plain.size()), ReadU32(written.data() + 12));
    }
    // A document made anew has flags bytes 1-3 of 0.
    auto fresh = NewGroup();
    EXPECT_EQ(fresh->PredictObjectHeader(dir / "new.dat").flags, 0x07u);
}

TEST_F(ObjectFileTest, SaveIntoAMissingFolderFailsAndKeepsTheModifiedFlag)
{
    auto doc = NewGroup();
    doc->SetModifiedFlag(true);
    EXPECT_FALSE(doc->OnSaveDocument(dir / "missing/group.dat"));
    EXPECT_EQ(sink.Errors(),
              std::vector<std::string>{"Error Opening File: " + (dir / "missing/GROUP.DAT") + ": No such file or directory"});
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetObjectFilePath(), "");
}

TEST_F(ObjectFileTest, SaveOntoAFolderIsRefusedAndLeavesNothingBehind)
{
    auto doc = NewGroup();
    doc->SetModifiedFlag(true);
    fs::create_directories(dir.Path() / "GROUP.DAT"); // a folder in the target's place
    EXPECT_FALSE(doc->OnSaveDocument(dir / "group.dat"));
    EXPECT_EQ(sink.Errors(), std::vector<std::string>{"Error Opening File: " + (dir / "GROUP.DAT") + ": Is a directory"});
    EXPECT_TRUE(doc->IsModified());
    // The one entry left is the folder itself, so the failed save left no partly written file
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST_F(ObjectFileTest, EveryShorterObjectDataFailsToParse)
{
    // The layout takes 270 + 16 for the strings, 17 for the member list, 56 for the sprite table
    // and 7 for pixels, 366 bytes in all. The last sprite needs pixels of its own, so that losing
    // just the final byte is noticed; the empty one before it shows that equal offsets are valid.
    const Bytes full = MakeGroupData(Pattern(270, 1), {{0, "Trees"}, {1, "Arbres"}}, {Member(0x01, "TREE1   ", 5)},
                                     {{2, 2, 0, 0, 1, Pattern(4, 1)}, {1, 1, 0, 0, 1, {}}, {3, 1, 0, 0, 1, Pattern(3, 2)}});
    // The whole data has to open first. Otherwise the failures below could have some cause other
    // than the cut.
    ASSERT_EQ(Open(Fixture("full.dat", MakeObjectFile(0x07, "FULL    ", full)))->GetImageList().size(), 3u);
    for (size_t length = 1; length < full.size(); ++length) {
        // Errors pile up in the sink, so it is emptied for each length; a fresh document likewise
        // keeps one attempt from affecting the next.
        sink.Clear();
        CPLOVEXDoc doc;
        const Bytes cut(full.begin(), full.begin() + static_cast<long>(length));
        EXPECT_FALSE(doc.OnOpenDocument(Fixture("cut.dat", MakeObjectFile(0x07, "CUT     ", cut)))) << length;
        EXPECT_EQ(sink.Errors(), std::vector<std::string>{"Error Parsing Data"}) << length;
    }
}

// ---- files that must fail, one per message of the object file branch ----

struct BrokenRow {
    // One broken file and the message it has to cause. The bytes are made by a function, so they
    // are built when the row runs. Each file is meant to pass the checks that come before the one
    // it names.
    const char* name;
    std::function<Bytes()> make;
    const char* message;
};

Bytes Group(const Bytes& plain) { return MakeObjectFile(0x07, "BROKEN  ", plain); }

// Supplies valid fixed data and the two end markers for strings and members, so that whatever the
// callback appends is read as the sprite table.
Bytes GroupWithSpriteTable(const std::function<void(Bytes&)>& table)
{
    Bytes plain(270, 0);
    plain.push_back(0xFF);
    plain.push_back(0xFF);
    table(plain);
    return Group(plain);
}

Bytes WithChecksumOffByOne()
{
    Bytes file = Group(MakeGroupData({}, {}, {}, {}));
    // Byte 12 is the lowest byte of the checksum; flipping its last bit changes the value by one
    // and leaves length and data intact.
    file[12] ^= 1;
    return file;
}

Bytes WithLengthOffByOne(int delta)
{
    Bytes file = Group(MakeGroupData({}, {}, {}, {}));
    // The cast turns -1 into 0xFFFFFFFF, and unsigned addition wraps, so adding it takes one away.
    // The result is put back in little-endian order.
    const uint32_t length = U32At(file, 17) + static_cast<uint32_t>(delta);
    for (int i = 0; i < 4; ++i)
        file[17 + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
    return file;
}

Bytes WithEncodedRunPastTheEnd()
{
    Bytes file = Group(MakeGroupData({}, {}, {}, {}));
    file.resize(21);
    file[16] = 1;
    // The first byte starts a run that is longer than the single byte behind it. The length field
    // is set to 2 to agree with the file, so the length check passes and the fault is met while
    // expanding. The old checksum no longer matters, as expansion fails before it is compared.
    file.insert(file.end(), {0x05, 0x41});
    file[17] = 2;
    file[18] = file[19] = file[20] = 0;
    return file;
}

// Many rows miss by a single byte: 269 of 270 fixed bytes, 15 of 16 header bytes, 49 of 50 pixel
// bytes. A limit that is off by one in the parser makes such a row fail.
const BrokenRow kBrokenRows[] = {
    {"TwentyOneBytes", [] { return Bytes(21, 0x07); }, "File Too Small"},
    {"TypeTwo", [] { return MakeObjectFile(0x02, "LARGE   ", Bytes(300, 0)); }, "Can't Read Object Type"},
    {"LengthOneTooSmall", [] { return WithLengthOffByOne(-1); }, "Actual File Size Does Not Match Header Value"},
    {"LengthOneTooLarge", [] { return WithLengthOffByOne(1); }, "Actual File Size Does Not Match Header Value"},
    {"RunPastTheEnd", WithEncodedRunPastTheEnd, "Error While Expanding SC6 Chunk"},
    {"ChecksumOffByOne", WithChecksumOffByOne, "Invalid Checksum"},
    {"FixedDataCut", [] { return Group(Bytes(269, 0)); }, "Error Parsing Data"},
    {"SmallSceneryFixedDataCut", [] { return MakeObjectFile(0x01, "SMALL   ", Bytes(20, 0)); }, "Error Parsing Data"},
    {"StringTableWithoutEnd",
     [] {
         Bytes plain(270, 0);
         plain.insert(plain.end(), {0, 'A', 0, 1, 'B', 0});
         return Group(plain);
     },
     "Error Parsing Data"},
    {"StringWithoutTerminator",
     [] {
         Bytes plain(270, 0);
         plain.insert(plain.end(), {0, 'A', 'B', 'C'});
         return Group(plain);
     },
     "Error Parsing Data"},
    {"MemberHeaderCut",
     [] {
         Bytes plain(270, 0);
         plain.push_back(0xFF);
         plain.insert(plain.end(), 10, 0x01);
         return Group(plain);
     },
     "Error Parsing Data"},
    {"MemberListWithoutEnd",
     [] {
         Bytes plain(270, 0);
         plain.push_back(0xFF);
         const Bytes member = Member(1, "TREE1   ", 0);
         plain.insert(plain.end(), member.begin(), member.end());
         return Group(plain);
     },
     "Error Parsing Data"},
    {"SmallSceneryHeaderFieldCut",
     [] {
         Bytes plain(28, 0);
         plain.push_back(0xFF);
         plain.insert(plain.end(), 15, 0);
         return MakeObjectFile(0x01, "SMALL   ", plain);
     },
     "Error Parsing Data"},
    {"FrameOffsetsWithoutEnd",
     [] {
         Bytes plain(28, 0);
         // This sets flag 15, so the eight bytes after the 16-byte header are read as frame
         // offsets, and the data ends before a marker is found.
         plain[7] = 0x80;
         plain.push_back(0xFF);
         plain.insert(plain.end(), 16, 0);
         plain.insert(plain.end(), {0, 1, 2, 3, 4, 5, 6, 7});
         return MakeObjectFile(0x01, "SMALL   ", plain);
     },
     "Error Parsing Data"},
    {"NoSpriteTable", [] { return GroupWithSpriteTable([](Bytes& out) { PutU32(out, 0); }); }, "Error Parsing Data"},
    {"SpriteEntriesDoNotFit",
     [] {
         return GroupWithSpriteTable([](Bytes& out) {
             PutU32(out, 1000);
             PutU32(out, 0);
             out.resize(out.size() + 16 * 10, 0);
         });
     },
     "Error Parsing Data"},
    {"HugeSpriteCount",
     [] {
         return GroupWithSpriteTable([](Bytes& out) {
             // At 16 bytes each, this count needs 0x7FFFFFFF0 bytes. Cut to 32 bits that is
             // 0xFFFFFFF0, or -16 when signed, which would seem to fit into the data; the
             // comparison depends on arithmetic that does not wrap.
             PutU32(out, 0x7FFFFFFF);
             PutU32(out, 0);
         });
     },
     "Error Parsing Data"},
    {"PixelAreaCut",
     [] {
         return GroupWithSpriteTable([](Bytes& out) {
             AppendSpriteTable(out, {{1, 1, 0, 0, 1, Bytes(50, 1)}});
             out.resize(out.size() - 1);
         });
     },
     "Error Parsing Data"},
    {"OffsetsDecrease",
     [] {
         return GroupWithSpriteTable([](Bytes& out) {
             AppendSpriteTable(out, {{1, 1, 0, 0, 1, Bytes(10, 1)}, {1, 1, 0, 0, 1, Bytes(10, 2)}});
             // Counted from the end, 20 pixel bytes and two entries of 16 lead to the lowest
             // offset byte of the first entry. It becomes 15 while the second stays at 10; both
             // lie within the area of 20, so only their order is wrong.
             out[out.size() - 20 - 32] = 15; // first sprite starts after the second
         });
     },
     "Error Parsing Data"},
    {"OffsetPastTheArea",
     [] {
         return GroupWithSpriteTable([](Bytes& out) {
             AppendSpriteTable(out, {{1, 1, 0, 0, 1, Bytes(10, 1)}});
             // Past 10 pixel bytes and one entry, this is the sprite's offset. 11 is the smallest
             // value beyond the area of 10 bytes.
             out[out.size() - 10 - 16] = 11;
         });
     },
     "Error Parsing Data"},
};

class BrokenObjectFileTest : public DocumentTestBase, public ::testing::WithParamInterface<BrokenRow> {};

TEST_P(BrokenObjectFileTest, OpenFailsWithItsMessage)
{
    CPLOVEXDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(Fixture("broken.dat", GetParam().make())));
    EXPECT_EQ(sink.Errors(), std::vector<std::string>{GetParam().message});
    // The sink holds one message in total, so a fault is reported once and not again by the
    // callers further up.
    EXPECT_EQ(sink.Messages().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, BrokenObjectFileTest, ::testing::ValuesIn(kBrokenRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a file far larger than memory is judged by its first 21 bytes ----

struct HugeRow {
    const char* name;
    uint8_t flags0;
    const char* message;
};

// The length field of both files is far from matching 100 GiB. The ride type is still reported as
// an unreadable type, which shows that the type is judged before the size.
class HugeObjectFileTest : public DocumentTestBase, public ::testing::WithParamInterface<HugeRow> {};

TEST_P(HugeObjectFileTest, ReportsTheFirstFaultOfItsHeader)
{
    const std::string path = dir / "huge.dat";
    Bytes start = MakeObjectFile(GetParam().flags0, "HUGE    ", Bytes(1, 0));
    start.resize(21);
    WriteBytes(path, start);
    // The constant has to be 64 bits wide before the shift, as 100 << 30 does not fit into an int.
    // The file is sparse and takes up hardly any disk space; where that is not possible, the test
    // is skipped.
    if (!GrowSparse(path, uint64_t{100} << 30)) // 100 GiB
        GTEST_SKIP() << "the file system takes no sparse file of 100 GiB";

    CPLOVEXDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(path));
    EXPECT_EQ(sink.Errors(), std::vector<std::string>{GetParam().message});
}

INSTANTIATE_TEST_SUITE_P(Rows, HugeObjectFileTest,
                         ::testing::Values(HugeRow{"RideType", 0x00, "Can't Read Object Type"},
                                           HugeRow{"SceneryGroup", 0x07, "Actual File Size Does Not Match Header Value"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- running out of memory: each step fails with its message, nothing escapes ----

// Larger than any bookkeeping of an open or a save, smaller than the sprite's blocks.
constexpr size_t kLargeBlock = 32 * 1024;

struct MemoryOpenRow {
    const char* name;
    size_t granted; // large blocks that may still be had
    const char* message;
};

class OutOfMemoryOpenTest : public DocumentTestBase, public ::testing::WithParamInterface<MemoryOpenRow> {};

TEST_P(OutOfMemoryOpenTest, OpenFailsWithTheMessageOfItsStep)
{
    // Stored, so the chunk's own block is the only large one before the sprite's copy.
    const Bytes plain = MakeGroupData({}, {{0, "Big"}}, {}, {{200, 200, 0, 0, 1, Bytes(40000, 9)}});
    const std::string path = Fixture("big.dat", MakeObjectFile(0x07, "BIG     ", plain));
    CPLOVEXDoc doc;
    bool opened = true;
    {
        // The limit holds only within this block, so the checks after it and their failure
        // messages can allocate as usual.
        const CFailingAllocations noLargeBlocks(kLargeBlock, GetParam().granted);
        opened = doc.OnOpenDocument(path);
    }
    EXPECT_FALSE(opened);
    EXPECT_EQ(sink.Errors(), std::vector<std::string>{GetParam().message});
}

// With no large block granted, the chunk's data cannot be read. With one granted, the chunk gets
// it and the copy of the 40000 sprite bytes fails, which is reported as a parsing error.
INSTANTIATE_TEST_SUITE_P(Rows, OutOfMemoryOpenTest,
                         ::testing::Values(MemoryOpenRow{"ChunkData", 0, "Could Not Allocate Memory For Chunk Data"},
                                           MemoryOpenRow{"SpriteCopy", 1, "Error Parsing Data"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MemorySaveRow {
    const char* name;
    const char* file;
    int bitmapSide; // the first sprite's bitmap: a large one cannot even be framed
    const char* message;
};

class OutOfMemorySaveTest : public DocumentTestBase, public ::testing::WithParamInterface<MemorySaveRow> {};

TEST_P(OutOfMemorySaveTest, SaveFailsWritesNothingAndKeepsTheDocument)
{
    // A sprite from a bitmap, which an object file frames; a 200 x 200 one without a bitmap.
    auto doc = NewGroup();
    const std::string bitmap = dir / "big.bmp";
    WriteSolidBitmap8(bitmap, GetParam().bitmapSide, GetParam().bitmapSide, 30);
    AddBitmapSprite(*doc, bitmap);
    auto plain = std::make_unique<CRctImage>(1);
    const Bytes pixels(40000, 9);
    ASSERT_TRUE(plain->SetData(pixels.data(), static_cast<uint32_t>(pixels.size())));
    plain->width = plain->height = 200;
    plain->flags = kPlainForm;
    doc->GetImageList().push_back(std::move(plain));
    // The texts add 20000 characters, which remain in the template after the large sprite has been
    // left out. The languages run from 0 to 15 and so stay clear of the end marker 255.
    for (int i = 0; i < 200; ++i)
        doc->GetStringBlock(1).push_back({static_cast<uint8_t>(i % 16), std::string(100, 'n')});
    doc->SetModifiedFlag(true);
    std::vector<SpriteState> before;
    for (const auto& image : doc->GetImageList())
        before.push_back(StateOf(*image));
    sink.Clear();
    // The template leaves out the sprite without a bitmap when told to.
    sink.ScriptAnswer(true);

    bool saved = true;
    {
        const CFailingAllocations noLargeBlocks(kLargeBlock);
        saved = doc->OnSaveDocument(dir / GetParam().file);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(sink.Errors(), std::vector<std::string>{GetParam().message});
    EXPECT_TRUE(doc->IsModified());
    // Since framing works on sprites, a save that breaks off halfway could leave them changed.
    // Their state and the bitmap path have to be those from before the call.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(StateOf(*doc->GetImageList()[i]), before[i]) << i;
    EXPECT_EQ(doc->GetImageList()[0]->GetBitmapPath(), bitmap);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1); // the bitmap
}

// A 200 x 200 bitmap already exceeds the limit when it is framed. One of 20 x 20 needs only 400
// bytes there, so the save gets as far as building the data with the other sprite's 40000 bytes.
// The extension .dax selects the template instead of the object file.
INSTANTIATE_TEST_SUITE_P(Rows, OutOfMemorySaveTest,
                         ::testing::Values(MemorySaveRow{"Framing", "big.dat", 200, "Could Not Allocate Memory For Chunk Data"},
                                           MemorySaveRow{"Building", "big.dat", 20, "Could Not Allocate Memory For Chunk Data"},
                                           MemorySaveRow{"TemplateBody", "big.dax", 20, "Could Not Allocate Memory For Chunk Data"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
