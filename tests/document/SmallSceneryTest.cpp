// Small scenery objects made in the editor: their properties by name, the new document's
// defaults, the object file and the template they are saved as, and the edit that changes them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "container/ObjectFileReader.h"
#include "document/SmallScenery.h"
#include "framework/LittleEndian.h"
#include "support/DocumentTestBase.h"

namespace {

// Each row is one call to SetSmallSceneryProperty on a fresh set of defaults. A refused row gives
// offset 0 and no bytes, because the test returns before it looks at either.
struct PropertyCase {
    const char* name;
    const char* property;
    const char* value;
    bool ok;
    // The fixed data bytes at offset after the property was set on the defaults.
    size_t offset;
    // Its length also decides how much is compared. Price 150 expects {150, 0}, the low byte
    // first, so two bytes from 0x0C are checked and the rest of the fixed data is left to the
    // read-back comparison.
    Bytes bytes;
};

// GoogleTest finds this function by the argument's type and prints the row's name in a failure,
// where it would otherwise dump the raw bytes of the struct.
void PrintTo(const PropertyCase& row, std::ostream* out) { *out << row.name; }

class SmallSceneryProperty : public ::testing::TestWithParam<PropertyCase> {};

// Follows one value from its text form through the property struct into the fixed data bytes and
// back. The row's own bytes pin down the place and the byte order; reading the whole block back
// then shows that writer and reader agree on the other fields too.
TEST_P(SmallSceneryProperty, IsStoredWhereTheGameReadsIt)
{
    const PropertyCase& row = GetParam();
    tag_SMALLSCENERY properties = DefaultSmallScenery();
    std::string error;
    EXPECT_EQ(SetSmallSceneryProperty(properties, row.property, row.value, error), row.ok) << error;
    // The error text has to be filled exactly when the call returns false, so a success that
    // leaves a message behind fails as well.
    EXPECT_EQ(error.empty(), row.ok) << error;
    if (!row.ok) {
        // A refusal names the property and leaves the others alone.
        EXPECT_NE(error.find(row.property), std::string::npos) << error;
        // Compared with a newly made set of defaults, so a value that was partly stored before the
        // refusal, such as the 1 of "1,255", would show up here.
        EXPECT_EQ(properties, DefaultSmallScenery());
        return;
    }
    uint8_t fixed[kSmallSceneryFixedDataSize] = {};
    WriteSmallScenery(properties, fixed);
    EXPECT_EQ(Bytes(fixed + row.offset, fixed + row.offset + row.bytes.size()), row.bytes);
    // The fixed data has no room for the frame offsets themselves, only for the flag that says
    // they exist. They are therefore handed to the reader separately; without them the rows that
    // set a list could not compare equal.
    EXPECT_EQ(ReadSmallScenery(fixed, properties.frameOffsets), properties);
}

// The defaults: flags 0x00000001, height 16, cursor 10, price 10, removal price 5.
INSTANTIATE_TEST_SUITE_P(
    Rows, SmallSceneryProperty,
    ::testing::Values(
        PropertyCase{"Price", "price", "150", true, 0x0C, {150, 0}},
        PropertyCase{"NegativeRemovalPriceIsARefund", "removal-price", "-3", true, 0x0E, {0xFD, 0xFF}},
        PropertyCase{"RemovalPriceByItsJsonName", "removalPrice", "7", true, 0x0E, {7, 0}},
        PropertyCase{"PriceOutOfRange", "price", "40000", false, 0, {}},
        PropertyCase{"PriceNotANumber", "price", "10p", false, 0, {}},
        PropertyCase{"Height", "height", "96", true, 0x0A, {96}},
        PropertyCase{"HeightAbove255", "height", "256", false, 0, {}},
        PropertyCase{"CursorByName", "cursor", "CURSOR_TREE_DOWN", true, 0x0B, {8}},
        PropertyCase{"CursorByNumber", "cursor", "26", true, 0x0B, {26}},
        PropertyCase{"CursorBeyondTheLast", "cursor", "27", false, 0, {}},
        PropertyCase{"CursorNameInOtherCase", "cursor", "cursor_tree_down", false, 0, {}},
        PropertyCase{"ShapeQuarter", "shape", "1/4", true, 0x06, {0x00, 0x00, 0x00, 0x00}},
        PropertyCase{"ShapeHalfDiagonal", "shape", "2/4+D", true, 0x06, {0x01, 0x01, 0x00, 0x01}},
        PropertyCase{"ShapeThreeQuarters", "shape", "3/4", true, 0x06, {0x01, 0x00, 0x00, 0x02}},
        PropertyCase{"ShapeUnknown", "shape", "5/4", false, 0, {}},
        PropertyCase{"ShapeWithSomethingElseAfter", "shape", "4/4+X", false, 0, {}},
        PropertyCase{"FlagByItsJsonName", "isRotatable", "true", true, 0x06, {0x09, 0x00, 0x00, 0x00}},
        PropertyCase{"FlagInCapitals", "SMALL_SCENERY_FLAG_COG", "true", true, 0x06, {0x01, 0x00, 0x40, 0x00}},
        PropertyCase{"FullTileIsTheShapesNotAFlag", "occupiesFullTile", "false", false, 0, {}},
        PropertyCase{"FlagNotABoolean", "isClock", "yes", false, 0, {}},
        PropertyCase{"AnimationDelay", "animation-delay", "513", true, 0x14, {0x01, 0x02}},
        PropertyCase{"AnimationMaskByItsJsonName", "animationMask", "15", true, 0x16, {15, 0}},
        PropertyCase{"Frames", "numFrames", "65535", true, 0x18, {0xFF, 0xFF}},
        PropertyCase{"FrameOffsetsSetFlag15", "frame-offsets", "0,1,2,1", true, 0x06, {0x01, 0x80, 0x00, 0x00}},
        PropertyCase{"NoFrameOffsetsClearFlag15", "frameOffsets", "", true, 0x06, {0x01, 0x00, 0x00, 0x00}},
        PropertyCase{"FrameOffsetThatEndsTheList", "frame-offsets", "1,255", false, 0, {}},
        PropertyCase{"FrameOffsetsWithAGap", "frame-offsets", "1,,2", false, 0, {}},
        PropertyCase{"UnknownProperty", "colour", "red", false, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Starts with every bit set, so the parser has to clear shape bits as well as set them. The mask
// 0x03000101 covers the bits a shape may change: with all four cleared the flags are 0xFCFFFEFE,
// and putting the mask back gives 0xFFFFFFFF. Another bit lost on the way would stay 0 and fail.
TEST(SmallSceneryShape, EveryShapeReadsBackFromItsFlags)
{
    for (const char* shape : {"1/4", "2/4", "3/4", "4/4", "1/4+D", "2/4+D", "3/4+D", "4/4+D"}) {
        uint32_t flags = 0xFFFFFFFF;
        ASSERT_TRUE(ParseSmallSceneryShape(shape, flags)) << shape;
        EXPECT_EQ(SmallSceneryShape(flags), shape);
        // The other flags are left as they were.
        EXPECT_EQ(flags | 0x03000101u, 0xFFFFFFFFu) << shape;
    }
}

// Goes from the plain count of 4 to 8 with the glass bit, and then adds the animation. The offsets
// are set before the animated bit on purpose: the count must stay at 8 until that bit is on, and
// only then becomes 8 + 3 * 4 = 20.
TEST(SmallSceneryImages, AreAsManyAsTheFlagsCallFor)
{
    tag_SMALLSCENERY properties;
    EXPECT_EQ(SmallSceneryImagesNeeded(properties), 4u);
    properties.SetFlag(small_scenery::kGlassBit, true);
    EXPECT_EQ(SmallSceneryImagesNeeded(properties), 8u);
    std::string error;
    ASSERT_TRUE(SetSmallSceneryProperty(properties, "frame-offsets", "0,2,1", error));
    // Frame offsets count only for an animated object.
    EXPECT_EQ(SmallSceneryImagesNeeded(properties), 8u);
    properties.SetFlag(small_scenery::kAnimatedBit, true);
    EXPECT_EQ(SmallSceneryImagesNeeded(properties), 8u + 3 * 4);
}

// A name is put in capitals and padded with spaces to eight characters, and SceneryGroupName takes
// the padding off again. The refused names are an empty one, one of nine characters, one that
// begins with a space and one with bytes outside ASCII.
TEST(SmallSceneryGroup, ATypedNameBecomesAGroupHeader)
{
    tag_DATHEADER group;
    ASSERT_TRUE(SceneryGroupHeaderFromName("scgtrees", group));
    EXPECT_EQ(std::string(group.name, group.name + 8), "SCGTREES");
    EXPECT_EQ(group.flags, 0x07u);
    ASSERT_TRUE(SceneryGroupHeaderFromName("MyGrp", group));
    EXPECT_EQ(std::string(group.name, group.name + 8), "MYGRP   ");
    EXPECT_EQ(SceneryGroupName(group), "MYGRP");
    for (const char* refused : {"", "NINECHARS", " LEADING", "T\xC3\xA9"})
        EXPECT_FALSE(SceneryGroupHeaderFromName(refused, group)) << refused;
    // The header still holds the last accepted name, so a refused name must not have touched its
    // output argument.
    EXPECT_EQ(SceneryGroupName(group), "MYGRP");
}

class SmallSceneryDocumentTest : public DocumentTestBase {
protected:
    std::unique_ptr<CPLOVEXDoc> NewSmallScenery()
    {
        // The chooser belongs to the class and not to one document, so it has to be in place
        // before OnNewDocument runs. Its answer 1 is what makes the new document a small scenery
        // object.
        CPLOVEXDoc::SetNewTypeChooser([] { return 1; });
        auto doc = std::make_unique<CPLOVEXDoc>();
        EXPECT_TRUE(doc->OnNewDocument());
        return doc;
    }

    // A small scenery object with a name, a primary group, frame offsets and two sprites.
    std::unique_ptr<CPLOVEXDoc> MakeFountain()
    {
        auto doc = NewSmallScenery();
        // The properties are changed in a copy and reach the document only through the command
        // below, together with the group. Three refused calls would otherwise go unnoticed, hence
        // the check on each.
        tag_SMALLSCENERY properties = doc->GetSmallScenery();
        std::string error;
        EXPECT_TRUE(SetSmallSceneryProperty(properties, "isAnimated", "true", error));
        EXPECT_TRUE(SetSmallSceneryProperty(properties, "frame-offsets", "0,1,0", error));
        EXPECT_TRUE(SetSmallSceneryProperty(properties, "price", "42", error));
        tag_DATHEADER group;
        EXPECT_TRUE(SceneryGroupHeaderFromName("SCGWATER", group));
        doc->Perform(std::make_unique<CSetSmallSceneryCommand>("Set Price", properties, group));
        doc->GetStringBlock(1).push_back({0, "Fountain"});
        const std::string bitmap = dir / "f.bmp";
        WriteSolidBitmap8(bitmap, 5, 3, 20);
        // Both sprites come from the same 5 by 3 bitmap, which is enough for the tests to compare
        // their count, width and data.
        AddBitmapSprite(*doc, bitmap);
        AddBitmapSprite(*doc, bitmap);
        return doc;
    }
};

// The defaults have to satisfy the same rules a finished object is held to: a price above zero, a
// removal price no higher than the price, and a shape and a cursor that have names.
TEST_F(SmallSceneryDocumentTest, ANewOneStartsWithPropertiesThatPassTheChecks)
{
    auto doc = NewSmallScenery();
    ASSERT_EQ(doc->GetType(), 1);
    ASSERT_EQ(doc->GetFixedDataLength(), 28u);
    const tag_SMALLSCENERY properties = doc->GetSmallScenery();
    EXPECT_GT(properties.price, 0);
    EXPECT_LE(properties.removalPrice, properties.price);
    EXPECT_EQ(SmallSceneryShape(properties.flags), "4/4");
    EXPECT_EQ(SmallSceneryCursorName(properties.cursor), "CURSOR_STATUE_DOWN");
    // The game's bytes stay zero.
    const uint8_t* fixed = doc->GetFixedData();
    // These twelve offsets are the ones no property uses. The properties take 0x06 to 0x0F and
    // 0x14 to 0x19, which is 16 of the 28 bytes.
    for (size_t i : {0, 1, 2, 3, 4, 5, 0x10, 0x11, 0x12, 0x13, 0x1A, 0x1B})
        EXPECT_EQ(fixed[i], 0) << i;
    EXPECT_TRUE(DescribeObjectType(1).offeredForNew);
}

TEST_F(SmallSceneryDocumentTest, SavedAsAnObjectFileItReadsBackWithTheGamesChecksum)
{
    auto doc = MakeFountain();
    // Data and width are taken before the save, so the later comparisons show that neither writing
    // nor reading changed them.
    const Bytes before = doc->BuildObjectData().data;
    const int16_t width = doc->GetImageList()[0]->width;
    ASSERT_TRUE(doc->OnSaveDocument(dir / "fountain.dat")) << (sink.Errors().empty() ? "" : sink.Errors()[0]);
    // The document saves under the file name in capitals, so the file is looked for as
    // FOUNTAIN.DAT although fountain.dat was asked for.
    const std::string saved = dir / "FOUNTAIN.DAT";
    const Bytes file = ReadBytes(saved);
    const tag_DATHEADER header = tag_DATHEADER::FromBytes(file.data());
    EXPECT_EQ(header.flags, 0x01u);
    const Bytes plain = DecodeObjectData(file);
    EXPECT_EQ(plain, before);
    // The checksum is worked out again from the header and the decoded data, not from the encoded
    // bytes in the file.
    EXPECT_EQ(header.checksum, ObjectChecksum(header, plain.data(), plain.size()));

    auto again = Open(saved);
    EXPECT_EQ(again->GetSmallScenery(), doc->GetSmallScenery());
    EXPECT_EQ(SceneryGroupName(again->GetSceneryGroupHeader()), "SCGWATER");
    EXPECT_EQ(again->GetFrameOffsets(), (Bytes{0, 1, 0}));
    ASSERT_EQ(again->GetImageList().size(), 2u);
    // Small scenery sprites are not a tab's: none is framed.
    EXPECT_EQ(again->GetImageList()[0]->width, width);
    EXPECT_EQ(again->GetImageList()[1]->GetData(), doc->GetImageList()[1]->GetData());
    EXPECT_TRUE(sink.Errors().empty());
}

TEST_F(SmallSceneryDocumentTest, ATemplateKeepsThePrimaryGroupAndTheFrameOffsets)
{
    auto doc = MakeFountain();
    ASSERT_TRUE(doc->OnSaveDocument(dir / "fountain.dax"));
    auto again = Open(dir / "FOUNTAIN.DAX");
    EXPECT_EQ(again->GetType(), 1);
    EXPECT_EQ(again->GetSmallScenery(), doc->GetSmallScenery());
    EXPECT_EQ(SceneryGroupName(again->GetSceneryGroupHeader()), "SCGWATER");
    EXPECT_EQ(again->GetImageList().size(), 2u);
    // Builds the object data from both documents, which also covers what the checks above leave
    // out, such as the name string and the pixels of the sprites.
    EXPECT_EQ(again->BuildObjectData().data, doc->BuildObjectData().data);
}

TEST_F(SmallSceneryDocumentTest, ATemplateOfTheOlderFormReadsAsItAlwaysDid)
{
    // Header with type 1 and no records, the 28 bytes of fixed data, nothing after them.
    Bytes body(88 + 28, 0);
    body[0] = 0x01;
    // The fixed data starts at 88 and the price lies at 0x0C in it, so this sets body byte 100.
    // The header bytes at 28 and 32 stay zero, which means that no group record and no frame
    // offsets follow.
    body[88 + 0x0C] = 9;
    auto doc = Open(Fixture("old.dax", MakeTemplateFile(body)));
    EXPECT_EQ(doc->GetSmallScenery().price, 9);
    EXPECT_EQ(SceneryGroupName(doc->GetSceneryGroupHeader()), "");
    EXPECT_TRUE(doc->GetFrameOffsets().empty());
    EXPECT_TRUE(sink.Errors().empty());
}

TEST_F(SmallSceneryDocumentTest, ATemplateWhoseRecordsRunPastItsEndIsRefused)
{
    // A group header record and 40 bytes of frame offsets announced, of which there are 16 + 4.
    Bytes body(88 + 28 + 16 + 4, 0);
    body[0] = 0x01;
    // Byte 28 announces the group header record and byte 32 the length of the frame offsets. The
    // records would need 16 + 40 = 56 bytes, but only 20 follow the fixed data, so the file must
    // fail as a whole and not load a shortened list.
    body[28] = 1;
    body[32] = 40;
    CPLOVEXDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(Fixture("cut.dax", MakeTemplateFile(body))));
    EXPECT_EQ(sink.Errors(), std::vector<std::string>{"Error Parsing Data"});
}

TEST_F(SmallSceneryDocumentTest, APropertyChangeIsOneStepThatUndoes)
{
    auto doc = NewSmallScenery();
    // A copy, because GetFixedData points into the document and its bytes change with the command.
    const Bytes fixedBefore(doc->GetFixedData(), doc->GetFixedData() + 28);
    tag_SMALLSCENERY properties = doc->GetSmallScenery();
    properties.height = 80;
    properties.frameOffsets = {3, 4};
    tag_DATHEADER group;
    ASSERT_TRUE(SceneryGroupHeaderFromName("SCGPARK", group));
    // Height, frame offsets and group go in with one command, so one Undo has to take back all
    // three and also clear the modified flag.
    doc->Perform(std::make_unique<CSetSmallSceneryCommand>("Set Height", properties, group));
    EXPECT_EQ(doc->GetHistory().GetUndoName(), "Set Height");
    EXPECT_EQ(doc->GetFixedData()[small_scenery::kHeightAt], 80);
    EXPECT_EQ(doc->GetFrameOffsets(), (Bytes{3, 4}));
    EXPECT_TRUE(doc->IsModified());

    ASSERT_TRUE(doc->Undo());
    EXPECT_EQ(Bytes(doc->GetFixedData(), doc->GetFixedData() + 28), fixedBefore);
    EXPECT_TRUE(doc->GetFrameOffsets().empty());
    EXPECT_EQ(SceneryGroupName(doc->GetSceneryGroupHeader()), "");
    EXPECT_FALSE(doc->IsModified());
    ASSERT_TRUE(doc->Redo());
    EXPECT_EQ(SceneryGroupName(doc->GetSceneryGroupHeader()), "SCGPARK");

    // Setting what is already there makes no step.
    doc->Perform(
        std::make_unique<CSetSmallSceneryCommand>("Set Height", doc->GetSmallScenery(), doc->GetSceneryGroupHeader()));
    // This Undo must reach the Set Height step that was redone above. Had the command without a
    // change been recorded, Undo would only take that one back, the height would stay 80 and the
    // next comparison would fail.
    ASSERT_TRUE(doc->Undo());
    EXPECT_EQ(Bytes(doc->GetFixedData(), doc->GetFixedData() + 28), fixedBefore);
}

} // namespace
