/*
 * Tests how documents are saved as templates and opened again, mostly by comparing the decoded
 * bytes. A template file is a four-byte checksum and an encoded body; the body is an 88-byte
 * header, the fixed data, string records of 257 bytes and path records of 256, with packages
 * before sprites and the object file's path last. Packages and sprites are stored as paths only,
 * so opening a template reads those files again and has to cope when they are gone. The tests
 * build bodies by hand or save real documents, then check the document, the files in the temporary
 * folder and the messages collected in the sink. That sink is shared by all steps of a test, so it
 * is cleared wherever earlier messages would get in the way.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "framework/Paths.h"
#include "document/tag_TEMPLATEHEADER.h"
#include "support/CCurrentFolder.h"
#include "support/DocumentTestBase.h"

namespace fs = std::filesystem;

namespace {

using TemplateFileTest = DocumentTestBase;

// A decoded template body: the header fields, then the records as given.
Bytes Body(uint8_t flags, uint32_t s1, uint32_t np, uint32_t ni, uint32_t op, size_t fixedSize = 270)
{
    tag_TEMPLATEHEADER header;
    header.flags = flags;
    // Only the first of the three string counts is set here. The counts are written as given and
    // nothing is appended for them, so the caller must add matching records or, for a broken file,
    // leave them out.
    header.stringCounts[0] = s1;
    header.packageCount = np;
    header.imageCount = ni;
    header.objectPathFollows = op;
    // ToBytes writes into the buffer, so the body must already have the header's full size before
    // the call.
    Bytes body(tag_TEMPLATEHEADER::kSize);
    header.ToBytes(body.data());
    // A running pattern instead of zeros, cut to one byte: index 37 gives 259, stored as 3. A size
    // other than the group's 270 makes a body whose fixed data is cut short.
    for (size_t i = 0; i < fixedSize; ++i)
        body.push_back(static_cast<uint8_t>(i * 7));
    return body;
}

void AppendPath(Bytes& body, const std::string& path) { AppendPathRecord(body, path); }

// The size adds up as 88 + 270 + 2 * 257 + 3 * 256 = 1640: header, fixed data, two strings, one
// package path and two sprite paths. The test saves such a document, checks each part at its
// offset and then opens the file again.
TEST_F(TemplateFileTest, BodyOfTwoStringsOnePackageTwoSpritesIs1640BytesAndReadsBack)
{
    auto doc = NewGroup();
    doc->GetStringBlock(1) = {{0, "Garden"}, {5, "Giardino"}};
    doc->GetFixedData()[7] = 0x77;
    const std::string package = Fixture("a1.dat", MakePackageFile(1, "A1      "));
    AddPackage(*doc, package);
    const std::string bitmaps[] = {dir / "one.bmp", dir / "two.bmp"};
    WriteSolidBitmap8(bitmaps[0], 3, 2, 20);
    WriteSolidBitmap8(bitmaps[1], 2, 5, 40);
    for (const std::string& bitmap : bitmaps)
        AddBitmapSprite(*doc, bitmap);
    // Set by hand so that the check after the save can show that saving clears it.
    doc->SetModifiedFlag(true);

    ASSERT_TRUE(doc->OnSaveDocument(dir / "garden.dax"));
    const std::string written = dir / "GARDEN.DAX";
    EXPECT_EQ(lastFiles.back(), written);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(sink.Messages().empty());

    const Bytes file = ReadBytes(written);
    const Bytes encoded(file.begin() + 4, file.end());
    EXPECT_EQ(U32At(file, 0), ObjectChecksum(TemplatePseudoHeader(), encoded.data(), encoded.size()));
    const Bytes body = DecodeTemplateBody(file);
    ASSERT_EQ(body.size(), 1640u);
    EXPECT_EQ(body[0], 0x07);
    EXPECT_EQ(U32At(body, 4), 2u);
    EXPECT_EQ(U32At(body, 8), 0u);
    EXPECT_EQ(U32At(body, 12), 0u);
    EXPECT_EQ(U32At(body, 16), 1u);
    EXPECT_EQ(U32At(body, 20), 2u);
    EXPECT_EQ(U32At(body, 24), 0u);
    // The header bytes after the object path field stay zero for a group, up to the fixed data at
    // 88.
    EXPECT_EQ(Bytes(body.begin() + 28, body.begin() + 88), Bytes(60, 0));
    EXPECT_EQ(body[88 + 7], 0x77);
    // A string record starts with its language byte, so this is the 5 of the second string, at 88
    // + 270 + 257 = 615.
    EXPECT_EQ(body[88 + 270 + 257], 5);
    EXPECT_EQ(ReadPathRecord(body.data() + 88 + 270 + 2 * 257), package);
    // The paths start at 872, after both strings. The package takes the first 256 bytes and the
    // first sprite the next, so the second sprite is at 872 + 512 = 1384 and ends exactly at 1640.
    EXPECT_EQ(ReadPathRecord(body.data() + 88 + 270 + 2 * 257 + 256 * 2), bitmaps[1]);

    // Reopened under another name: the name follows the file, everything else comes back.
    fs::rename(written, dir / "Renamed.dax");
    auto reread = Open(dir / "Renamed.dax");
    // The body holds no object name. It is made from the file name, in capitals and padded to
    // eight characters.
    EXPECT_EQ(reread->GetName(), "RENAMED ");
    EXPECT_TRUE(reread->IsTemplate());
    EXPECT_FALSE(reread->IsStock());
    EXPECT_EQ(reread->GetObjectFilePath(), "");
    EXPECT_EQ(Bytes(reread->GetFixedData(), reread->GetFixedData() + 270),
              Bytes(doc->GetFixedData(), doc->GetFixedData() + 270));
    ASSERT_EQ(reread->GetStringBlock(1).size(), 2u);
    EXPECT_EQ(reread->GetStringBlock(1)[1].language, 5);
    EXPECT_EQ(reread->GetStringBlock(1)[1].text, "Giardino");
    ASSERT_EQ(reread->GetPackageList().size(), 1u);
    EXPECT_EQ(reread->GetPackageList()[0]->GetPath(), package);
    EXPECT_EQ(reread->GetPackageList()[0]->GetName(), "A1      ");
    ASSERT_EQ(reread->GetImageList().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const CRctImage& image = *reread->GetImageList()[i];
        EXPECT_EQ(image.GetNumber(), static_cast<int32_t>(i));
        EXPECT_EQ(image.GetBitmapPath(), bitmaps[i]);
        // The template keeps no pixels, so equal data means that the bitmap was found through its
        // path and read again.
        EXPECT_EQ(image.GetData(), doc->GetImageList()[i]->GetData());
    }
    EXPECT_TRUE(reread->IsComplete());
    EXPECT_FALSE(reread->IsModified());
}

TEST_F(TemplateFileTest, UntouchedNewTemplateIsShorterThanAnObjectFileAndStillReopens)
{
    auto doc = NewGroup();
    ASSERT_TRUE(doc->OnSaveDocument(dir / "empty.dax"));
    // The decoded body is 88 + 270 = 358 bytes, but it encodes to very little. A lower size limit
    // suited to object files would turn this valid template away.
    EXPECT_LT(ReadBytes(dir / "EMPTY.DAX").size(), 22u);
    auto reread = Open(dir / "EMPTY.DAX");
    EXPECT_EQ(reread->GetType(), 7);
    // A byte near the end of the fixed data that is not zero, so a reader that left the area blank
    // or stopped early would be noticed.
    EXPECT_EQ(reread->GetFixedData()[264], 40);
}

TEST_F(TemplateFileTest, ObjectFilePathIsKeptSoTheExportIsAvailableAtOnce)
{
    auto doc = NewGroup();
    // The order matters: saving the object file gives the document the path that the template save
    // then records.
    ASSERT_TRUE(doc->OnSaveDocument(dir / "group.dat"));
    ASSERT_TRUE(doc->OnSaveDocument(dir / "group.dax"));
    const Bytes body = DecodeTemplateBody(ReadBytes(dir / "GROUP.DAX"));
    EXPECT_EQ(U32At(body, 24), 1u);
    // With no strings, packages or sprites the object path is the only record, so it follows the
    // fixed data directly at 358 and ends the body at 614.
    ASSERT_EQ(body.size(), 88u + 270 + 256);
    EXPECT_EQ(ReadPathRecord(body.data() + 88 + 270), dir / "GROUP.DAT");

    auto reread = Open(dir / "GROUP.DAX");
    EXPECT_EQ(reread->GetObjectFilePath(), dir / "GROUP.DAT");
    std::string refusal;
    EXPECT_TRUE(reread->CheckExportAllowed(refusal)) << refusal;
}

// A document opened from an object file has its packages and sprites inside it, with no files a
// template could name. Saving it as a template would lose them, so the user is asked first, and
// both answers are tried on the same document.
TEST_F(TemplateFileTest, ItemsWithoutFilesAreLeftOutOnlyWhenTheUserSaysSo)
{
    Bytes members[2] = {Bytes(16), Bytes(16)};
    MakeHeader(0x01, "TREE1   ").ToBytes(members[0].data());
    // This name is padded with zero bytes and the first one with spaces, yet the question is
    // expected to show both padded with spaces.
    MakeHeader(0x01, "TREE2\0\0\0").ToBytes(members[1].data());
    const Bytes plain = MakeGroupData({}, {{0, "Old"}}, {members[0], members[1]},
                                      {{1, 1, 0, 0, 1, {3}}, {1, 1, 0, 0, 1, {4}}});
    auto doc = Open(Fixture("old.dat", MakeObjectFile(0x07, "OLD     ", plain)));
    const std::string question = std::string(dir / "OLD.DAX") +
                                 "\nkeeps only what has a file of its own: 2 package DATs and 2 sprites without one "
                                 "would be left out.\nERROR:  No file for TREE1   \nERROR:  No file for TREE2   "
                                 "\nERROR:  No file for Image 0\nERROR:  No file for Image 1\nSave the template "
                                 "without them?";

    // Answered No, nothing is written and the document stays as it was.
    doc->SetModifiedFlag(true);
    // No answer has been scripted yet, and the sink then counts as having said No.
    EXPECT_FALSE(doc->OnSaveDocument(dir / "old.dax"));
    EXPECT_EQ(sink.Questions(), std::vector<std::string>{question});
    EXPECT_EQ(sink.Errors(), std::vector<std::string>{"File not saved"});
    EXPECT_FALSE(fs::exists(dir / "OLD.DAX"));
    EXPECT_TRUE(doc->IsModified());

    sink.Clear();
    // The answer has to be scripted after Clear and before the save that asks. The question must
    // come again word for word, since the refused save changed nothing.
    sink.ScriptAnswer(true);
    ASSERT_TRUE(doc->OnSaveDocument(dir / "old.dax"));
    EXPECT_EQ(sink.Questions(), std::vector<std::string>{question});
    EXPECT_TRUE(sink.Messages().empty());
    const Bytes body = DecodeTemplateBody(ReadBytes(dir / "OLD.DAX"));
    EXPECT_EQ(U32At(body, 4), 1u);
    EXPECT_EQ(U32At(body, 16), 0u);
    EXPECT_EQ(U32At(body, 20), 0u);
    // Only the string is left: 88 + 270 + 257 = 615 bytes, with both item counts at zero.
    EXPECT_EQ(body.size(), 88u + 270 + 257);
}

// Of eight sprites the first five are named, images 0 to 4, and the remaining three are only
// counted. The save returns false because the question is not answered with Yes.
TEST_F(TemplateFileTest, QuestionAboutManyItemsNamesTheFirstFew)
{
    std::vector<SpriteEntry> sprites(8, SpriteEntry{1, 1, 0, 0, 1, {3}});
    const Bytes plain = MakeGroupData({}, {}, {}, sprites);
    auto doc = Open(Fixture("many.dat", MakeObjectFile(0x07, "MANY    ", plain)));
    EXPECT_FALSE(doc->OnSaveDocument(dir / "many.dax"));
    ASSERT_EQ(sink.Questions().size(), 1u);
    EXPECT_NE(sink.Questions()[0].find(": 8 sprites without one would be left out.\nERROR:  No file for Image 0\n"),
              std::string::npos);
    EXPECT_NE(sink.Questions()[0].find("\nERROR:  No file for Image 4\n... and 3 more\nSave the template"),
              std::string::npos);
    EXPECT_EQ(sink.Questions()[0].find("Image 5"), std::string::npos);
}

TEST_F(TemplateFileTest, StockFlagRoundTrips)
{
    // 0x87 is type 7 with the bit 0x80, which marks a stock object. The whole byte must come back
    // in the template, not just the type.
    auto doc = Open(Fixture("stock.dat", MakeObjectFile(0x87, "STOCK   ", MakeGroupData({}, {}, {}, {}))));
    ASSERT_TRUE(doc->OnSaveDocument(dir / "stock.dax"));
    EXPECT_TRUE(sink.Questions().empty()); // only object files ask
    EXPECT_EQ(DecodeTemplateBody(ReadBytes(dir / "STOCK.DAX"))[0], 0x87);
    EXPECT_TRUE(Open(dir / "STOCK.DAX")->IsStock());

    // 0x17 has 0x10 where the first file had 0x80, and it counts as stock too. The type comes from
    // the low four bits, so it is still 7.
    auto source = Open(Fixture("source.dax", MakeTemplateFile(Body(0x17, 0, 0, 0, 0))));
    EXPECT_TRUE(source->IsStock());
    EXPECT_EQ(source->GetType(), 7);
}

// A string record has one language byte and 256 for the text, the last of which is kept for the
// terminator. That leaves 255 bytes, so the first text fits without a message and the second, of
// 300, is cut and reported.
TEST_F(TemplateFileTest, LongTextIsStoredAsItsFirst255CharactersWithAMessageNamingItsLanguage)
{
    auto doc = NewGroup();
    const std::string text(300, 'q');
    doc->GetStringBlock(1).push_back({0, std::string(255, 'f')}); // fits exactly: no message
    doc->GetStringBlock(1).push_back({1, text});
    ASSERT_TRUE(doc->OnSaveDocument(dir / "long.dax"));
    EXPECT_EQ(sink.Plain(), std::vector<std::string>{"The text of language 1 is longer than 255 bytes; the template "
                                                     "keeps only its first 255."});
    EXPECT_TRUE(sink.Errors().empty());
    const Bytes body = DecodeTemplateBody(ReadBytes(dir / "LONG.DAX"));
    // The second record, after one record of 257 bytes. Its byte 256 is therefore the last one it
    // has.
    const uint8_t* second = body.data() + 88 + 270 + 257;
    EXPECT_EQ(ReadStringRecord(second).text, text.substr(0, 255));
    EXPECT_EQ(second[256], 0); // the record always ends in a terminator
    EXPECT_EQ(Open(dir / "LONG.DAX")->GetStringBlock(1)[1].text, text.substr(0, 255));
}

// A text cut at the record's end keeps whole characters: a 0xFF code (or a double-byte pair)
// that would straddle byte 255 is left out.
TEST_F(TemplateFileTest, LongTextIsCutAfterItsLastWholeCharacter)
{
    using namespace std::string_literals;
    // One letter and 100 codes of three bytes make 301 bytes. After 84 codes the text is 1 + 84 *
    // 3 = 253 long; another code would end at 256, one past the limit, so it is dropped whole.
    std::string japanese = "A";
    for (int i = 0; i < 100; ++i)
        japanese += "\xFF\x95\x5C"s; // 表 as the ja-JP slot stores it
    const struct {
        uint8_t language;
        std::string text;
        size_t kept;
    } rows[] = {
        {8, japanese, 253},                                      // 'A' and 84 whole codes
        {8, std::string(254, 'a') + "\x82\xA0"s, 254},         // lead byte at 254, trail past the end
        {8, std::string(255, 'a') + "\xFF\x82\xA0"s, 255},    // a code just past the end
        {0, std::string(253, 'x') + "\xFF\x01\x04"s + "y", 253}, // FF code over 253-255
        {0, std::string(254, 'x') + "\xFF\x01\x04"s, 254},
        {10, std::string(256, 'z'), 255},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.language) + " kept " + std::to_string(row.kept));
        Bytes body;
        AppendStringRecord(body, tag_SBKEL{row.language, row.text});
        // However much of the text is kept, the record must have its full size, because readers
        // find the next record by counting in steps of that size.
        ASSERT_EQ(body.size(), kStringRecordSize);
        const tag_SBKEL back = ReadStringRecord(body.data());
        EXPECT_EQ(back.language, row.language);
        EXPECT_EQ(back.text, row.text.substr(0, row.kept));
    }
}

TEST_F(TemplateFileTest, RecordFilledToItsEndReadsOnlyItsOwnBytes)
{
    Bytes body = Body(0x07, 2, 0, 0, 0);
    body.push_back(4);
    // All 256 text bytes are used and none is left for a terminator. The reader has to stop at the
    // record's end by itself; going on to the next zero would add the following record's language
    // byte and "next" to this text.
    body.insert(body.end(), 256, 'z');
    AppendStringRecord(body, {6, "next"});
    auto doc = Open(Fixture("full.dax", MakeTemplateFile(body)));
    ASSERT_EQ(doc->GetStringBlock(1).size(), 2u);
    EXPECT_EQ(doc->GetStringBlock(1)[0].text, std::string(256, 'z'));
    EXPECT_EQ(doc->GetStringBlock(1)[1].language, 6);
    EXPECT_EQ(doc->GetStringBlock(1)[1].text, "next");
}

// Three package DATs of which the second is missing, and two sprites of which the first is: the
// pressed tab (sprite 1) must stay sprite 1.
class MissingFilesTest : public TemplateFileTest {
protected:
    void SetUp() override
    {
        // GoogleTest calls only the overriding SetUp, so the base's has to be called here.
        TemplateFileTest::SetUp();
        // Announces three packages, two sprites and an object path. The paths below must be
        // appended in just that order, since nothing in a record says what kind of item it belongs
        // to.
        Bytes body = Body(0x07, 0, 3, 2, 1);
        present[0] = Fixture("a1.dat", MakePackageFile(1, "A1      "));
        present[1] = Fixture("c3.dat", MakePackageFile(2, "C3      "));
        WriteSolidBitmap8(tab, 4, 3, 40);
        AppendPath(body, present[0]);
        AppendPath(body, missingDat);
        AppendPath(body, present[1]);
        AppendPath(body, missingBmp);
        AppendPath(body, tab);
        // No file is written under this path. The tests rely on it not counting as a missing item:
        // the opening message speaks of two files, not three.
        AppendPath(body, dir / "THREE.DAT");
        templatePath = Fixture("three.dax", MakeTemplateFile(body));
    }

    std::string present[2];
    // These paths are built from the base's folder, which exists before the members of this class
    // are initialised, so SetUp can already use them.
    const std::string missingDat = dir / "b2.dat";
    const std::string missingBmp = dir / "gone.bmp";
    const std::string tab = dir / "tab.bmp";
    std::string templatePath;
};

TEST_F(MissingFilesTest, KeepTheirItemsInPlaceMarkedAndAreToldOnce)
{
    auto doc = Open(templatePath);
    const PackageList& packages = doc->GetPackageList();
    ASSERT_EQ(packages.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(packages[static_cast<size_t>(i)]->GetIndex(), i);
    EXPECT_FALSE(packages[0]->IsMissing());
    EXPECT_EQ(packages[1]->GetFileState(), ItemFileState::Missing);
    EXPECT_EQ(packages[1]->GetPath(), missingDat);
    // The package's own header cannot be read, so the name is taken from the file name: b2.dat
    // becomes B2, padded to eight characters.
    EXPECT_EQ(packages[1]->GetName(), "B2      ");
    EXPECT_EQ(packages[2]->GetPath(), present[1]);

    const ImageList& images = doc->GetImageList();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0]->GetFileState(), ItemFileState::Missing);
    EXPECT_EQ(images[0]->GetBitmapPath(), missingBmp);
    EXPECT_EQ(images[0]->GetName(), "gone.bmp");
    EXPECT_EQ(images[0]->GetDataSize(), 0u);
    EXPECT_FALSE(images[1]->IsMissing());
    EXPECT_EQ(images[1]->GetBitmapPath(), tab);

    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(doc->HasMissingItems());
    // Both missing files are told in a single message, packages before sprites. Opening still
    // succeeds, so this is a plain message and not an error.
    EXPECT_EQ(sink.Plain(),
              std::vector<std::string>{"2 files this template names cannot be found or read; their "
                                       "items are kept in place, marked missing:\nERROR: " +
                                       missingDat + " cannot be found\nERROR: " + missingBmp + " cannot be found"});
    EXPECT_TRUE(sink.Errors().empty());
}

TEST_F(MissingFilesTest, TemplateSaveKeepsTheirPaths)
{
    auto doc = Open(templatePath);
    // Drops the message from opening, so that what follows is about the save alone.
    sink.Clear();
    ASSERT_TRUE(doc->OnSaveDocument(dir / "again.dax"));
    EXPECT_TRUE(sink.Questions().empty());
    const Bytes body = DecodeTemplateBody(ReadBytes(dir / "AGAIN.DAX"));
    EXPECT_EQ(U32At(body, 16), 3u);
    EXPECT_EQ(U32At(body, 20), 2u);
    const uint8_t* records = body.data() + 88 + 270;
    const std::string expected[] = {present[0], missingDat, present[1], missingBmp, tab};
    // With no strings the paths start right after the fixed data. The missing items must stand at
    // their old positions; leaving them out would move the later records up and change the numbers
    // of the sprites.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(ReadPathRecord(records + 256 * i), expected[i]) << i;

    auto reread = Open(dir / "AGAIN.DAX");
    EXPECT_TRUE(reread->GetPackageList()[1]->IsMissing());
    EXPECT_TRUE(reread->GetImageList()[0]->IsMissing());
}

// An object file or an export needs the contents of every item, so both are refused while one is
// missing, unlike a template save. The refusal names the first missing item, packages before
// sprites, and counts the others.
TEST_F(MissingFilesTest, NothingIsBuiltFromTheDocumentWhileAnyIsMissing)
{
    auto doc = Open(templatePath);
    sink.Clear();
    EXPECT_FALSE(doc->OnSaveDocument(dir / "three.dat"));
    // Packages are numbered from 1 in messages, so index 1 is called package DAT 2. Sprites keep
    // their index, as the sprite 0 further down shows.
    EXPECT_EQ(sink.Errors(), std::vector<std::string>{"File not saved: package DAT 2 is missing: " + missingDat +
                                                      " (and 1 more item)"});
    EXPECT_FALSE(fs::exists(dir / "THREE.DAT"));

    std::string refusal;
    EXPECT_FALSE(doc->CheckExportAllowed(refusal));
    EXPECT_EQ(refusal, "Zip file not exported: package DAT 2 is missing: " + missingDat + " (and 1 more item)");

    // With the package DAT found, the sprite is named.
    WriteBytes(missingDat, MakePackageFile(3, "B2      "));
    ASSERT_TRUE(doc->LocatePackage(1, missingDat));
    // Locating a file marks the document as modified. The flag is cleared so that the missing
    // sprite is the only thing left for the refusal to name.
    doc->SetModifiedFlag(false);
    EXPECT_FALSE(doc->CheckExportAllowed(refusal));
    EXPECT_EQ(refusal, "Zip file not exported: sprite 0 is missing: " + missingBmp);
}

TEST_F(MissingFilesTest, LocatePointsAnItemAtAFile)
{
    auto doc = Open(templatePath);
    sink.Clear();
    // Only a missing item is located.
    EXPECT_FALSE(doc->LocatePackage(0, present[1]));
    EXPECT_FALSE(doc->LocateSprite(1, tab));
    // The list has two sprites, so index 2 lies just past its end and has to be refused, not
    // looked up.
    EXPECT_FALSE(doc->LocateSprite(2, tab));
    EXPECT_FALSE(doc->IsModified());

    // A file that does not read leaves the item as it was.
    const std::string text = Fixture("notes.bmp", BytesOf("not a picture"));
    // The file exists but is not a bitmap. The item must keep its old path and its missing state,
    // and the document must not count as modified by a failed attempt.
    EXPECT_FALSE(doc->LocateSprite(0, text));
    EXPECT_FALSE(doc->LocatePackage(1, text));
    EXPECT_EQ(sink.Plain(), (std::vector<std::string>{"ERROR: Invalid BMP file!", "ERROR: Invalid DAT file!"}));
    EXPECT_TRUE(doc->GetImageList()[0]->IsMissing());
    EXPECT_EQ(doc->GetImageList()[0]->GetBitmapPath(), missingBmp);
    EXPECT_TRUE(doc->GetPackageList()[1]->IsMissing());
    EXPECT_FALSE(doc->IsModified());

    const std::string elsewhere = dir / "found.bmp";
    WriteSolidBitmap8(elsewhere, 2, 2, 60);
    ASSERT_TRUE(doc->LocateSprite(0, elsewhere));
    EXPECT_FALSE(doc->GetImageList()[0]->IsMissing());
    EXPECT_EQ(doc->GetImageList()[0]->GetBitmapPath(), elsewhere);
    EXPECT_EQ(doc->GetImageList()[0]->GetName(), "found.bmp");
    EXPECT_EQ(doc->GetImageList()[0]->width, 2);
    EXPECT_TRUE(doc->IsModified());

    const std::string member = Fixture("b2real.dat", MakePackageFile(3, "B2REAL  "));
    ASSERT_TRUE(doc->LocatePackage(1, member));
    const CDatHeader& entry = *doc->GetPackageList()[1];
    EXPECT_FALSE(entry.IsMissing());
    EXPECT_EQ(entry.GetIndex(), 1);
    EXPECT_EQ(entry.GetPath(), member);
    EXPECT_EQ(entry.GetName(), "B2REAL  ");
    EXPECT_EQ(entry.GetHeader().GetType(), 3);

    EXPECT_FALSE(doc->HasMissingItems());
    ASSERT_TRUE(doc->OnSaveDocument(dir / "three.dat"));
    const Bytes plain = DecodeObjectData(ReadBytes(dir / "THREE.DAT"));
    EXPECT_EQ(plain[270], 0xFF); // no strings
    // The string block is just its end mark at 270, so the package headers start at 271. Each
    // takes 16 bytes with the name at 4 to 11, which puts the second name at 271 + 16 + 4 = 291.
    EXPECT_EQ(std::string(plain.begin() + 271 + 16 + 4, plain.begin() + 271 + 16 + 12), "B2REAL  ");
}

// Tells two states apart: a file that exists but has the wrong contents is Unreadable, while a
// path with no file behind it is Missing. Both keep an item from being used to build anything.
TEST_F(TemplateFileTest, FileThatIsThereButDoesNotReadIsUnreadable)
{
    Bytes body = Body(0x07, 0, 1, 1, 0);
    const std::string badDat = Fixture("bad.dat", BytesOf("not an object"));
    const std::string badBmp = Fixture("bad.bmp", BytesOf("not a picture"));
    AppendPath(body, badDat);
    AppendPath(body, badBmp);
    auto doc = Open(Fixture("bad.dax", MakeTemplateFile(body)));
    ASSERT_EQ(doc->GetPackageList().size(), 1u);
    EXPECT_EQ(doc->GetPackageList()[0]->GetFileState(), ItemFileState::Unreadable);
    ASSERT_EQ(doc->GetImageList().size(), 1u);
    EXPECT_EQ(doc->GetImageList()[0]->GetFileState(), ItemFileState::Unreadable);
    ASSERT_EQ(sink.Plain().size(), 1u);
    EXPECT_NE(sink.Plain()[0].find("ERROR: " + badDat + " is not a valid DAT file\nERROR: " + badBmp +
                                   " is not a valid BMP file"),
              std::string::npos);
    std::string refusal;
    EXPECT_FALSE(doc->CheckNothingMissing("Not done", refusal));
    EXPECT_EQ(refusal, "Not done: package DAT 1 is unreadable: " + badDat + " (and 1 more item)");

    // One problem is one message of its own; a folder is no file.
    sink.Clear();
    Bytes one = Body(0x07, 0, 0, 1, 0);
    // The folder exists, but it is expected to be Missing and not Unreadable. With just one
    // problem the message is the bare line, without the count and introduction used for several.
    const std::string folder = dir.Path().string();
    AppendPath(one, folder);
    EXPECT_EQ(Open(Fixture("one.dax", MakeTemplateFile(one)))->GetImageList()[0]->GetFileState(),
              ItemFileState::Missing);
    EXPECT_EQ(sink.Plain(), std::vector<std::string>{"ERROR: " + folder + " cannot be found"});
}

// A record may be blank. It still takes its place, so the real bitmap stays sprite 1, and the
// messages speak of the record because there is no path to show. A sprite without a file name is
// called by its number.
TEST_F(TemplateFileTest, EmptyRecordsKeepTheirPlaceWithoutAFile)
{
    Bytes body = Body(0x07, 0, 1, 2, 0);
    AppendPath(body, "");
    AppendPath(body, "");
    const std::string tab = dir / "tab.bmp";
    WriteSolidBitmap8(tab, 4, 3, 40);
    AppendPath(body, tab);
    auto doc = Open(Fixture("empty.dax", MakeTemplateFile(body)));
    ASSERT_EQ(doc->GetPackageList().size(), 1u);
    EXPECT_TRUE(doc->GetPackageList()[0]->IsMissing());
    EXPECT_FALSE(doc->GetPackageList()[0]->HasPath());
    ASSERT_EQ(doc->GetImageList().size(), 2u);
    EXPECT_TRUE(doc->GetImageList()[0]->IsMissing());
    EXPECT_FALSE(doc->GetImageList()[0]->HasBitmapFile());
    EXPECT_EQ(doc->GetImageList()[0]->GetName(), "Image 0");
    EXPECT_EQ(doc->GetImageList()[1]->GetBitmapPath(), tab);
    ASSERT_EQ(sink.Plain().size(), 1u);
    EXPECT_NE(sink.Plain()[0].find(":\nERROR: the record of package DAT 1 names no file\nERROR: the record of "
                                   "sprite 0 names no file"),
              std::string::npos)
        << sink.Plain()[0];
}

TEST_F(TemplateFileTest, ThousandsOfMissingFilesAreOneMessage)
{
    constexpr uint32_t kSprites = 3000;
    Bytes body = Body(0x07, 0, 0, kSprites, 0);
    for (uint32_t i = 0; i < kSprites; ++i)
        AppendPath(body, dir / ("gone" + std::to_string(i) + ".bmp"));
    auto doc = Open(Fixture("many.dax", MakeTemplateFile(body)));
    EXPECT_EQ(doc->GetImageList().size(), kSprites);
    ASSERT_EQ(sink.Messages().size(), 1u);
    const std::string& text = sink.Messages()[0].text;
    // Searching backwards from position 0 can match only at the start, so this checks what the
    // message begins with.
    EXPECT_EQ(text.rfind("3000 files this template names cannot be found or read", 0), 0u) << text;
    // Five files are listed, gone0 to gone4, and 3000 - 5 = 2995 are counted. The single message
    // stays short however many items are missing.
    EXPECT_NE(text.find("gone4.bmp cannot be found\n... and 2995 more"), std::string::npos) << text;
    EXPECT_EQ(text.find("gone5.bmp"), std::string::npos);
}

// Every count is 1, so the body has each kind of record: 88 + 270 + 3 * 257 + 3 * 256 = 1897
// bytes. Any shorter length must be refused, wherever the cut falls.
TEST_F(TemplateFileTest, EveryShorterBodyFailsToParseBeforeAnyItemIsRead)
{
    tag_TEMPLATEHEADER header;
    header.flags = 0x07;
    header.stringCounts[0] = header.stringCounts[1] = header.stringCounts[2] = 1;
    header.packageCount = header.imageCount = header.objectPathFollows = 1;
    Bytes full(tag_TEMPLATEHEADER::kSize);
    header.ToBytes(full.data());
    full.resize(full.size() + 270, 0x33);
    for (int block = 0; block < 3; ++block)
        AppendStringRecord(full, {static_cast<uint8_t>(block), "text"});
    for (const char* path : {"/nowhere/a.dat", "/nowhere/b.bmp", "/nowhere/g.dat"})
        AppendPathRecord(full, path);
    ASSERT_EQ(full.size(), 88u + 270 + 3 * 257 + 3 * 256);
    // The complete body has to open first, otherwise the failures below would prove nothing. Its
    // paths lead nowhere, which is allowed because missing items do not stop a template from
    // opening.
    ASSERT_TRUE(Open(Fixture("full.dax", MakeTemplateFile(full)))->GetObjectFilePath() == "/nowhere/g.dat");

    for (size_t length = 1; length < full.size(); ++length) {
        sink.Clear();
        CPLOVEXDoc doc;
        const Bytes cut(full.begin(), full.begin() + static_cast<long>(length));
        EXPECT_FALSE(doc.OnOpenDocument(Fixture("cut.dax", MakeTemplateFile(cut)))) << length;
        EXPECT_EQ(sink.Errors(), std::vector<std::string>{"Error Parsing Data"}) << length;
        // A second message would be the report of files not found. Having only the parse error
        // shows that the sizes are checked before the first path is followed.
        EXPECT_EQ(sink.Messages().size(), 1u) << length;
    }
}

// ---- template files that must fail ----

struct BrokenTemplateRow {
    const char* name;
    // A function instead of ready bytes, so each file is built only when its own test runs.
    std::function<Bytes()> make;
    const char* message;
};

Bytes WithChangedByte()
{
    Bytes file = MakeTemplateFile(Body(0x07, 0, 0, 0, 0));
    // Byte 6 lies behind the four checksum bytes, in the encoded part. The stored checksum
    // therefore no longer fits, and the file must fail before decoding is tried.
    file[6] ^= 0x01;
    return file;
}

// The rows go deeper step by step: file size, checksum, decoding, object type, and then the
// records announced by the header. Each file is sound up to the step it is meant to fail at. The
// huge counts call for over 2^32 strings' worth of bytes, a total that does not fit in 32 bits and
// must not wrap round to something small.
const BrokenTemplateRow kBrokenTemplates[] = {
    {"FourBytes", [] { return Bytes{1, 2, 3, 4}; }, "File Too Small"},
    {"ChangedByte", WithChangedByte, "Invalid Checksum"},
    {"UndecodableBody", [] { return MakeTemplateFileEncoded(Bytes{0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}); },
     "Error While Expanding SC6 Chunk"},
    {"TypeThree", [] { return MakeTemplateFile(Body(0x03, 0, 0, 0, 0)); }, "Can't Read Object Type"},
    {"HeaderCut", [] { return MakeTemplateFile(Bytes(60, 0)); }, "Error Parsing Data"},
    {"FixedDataCut", [] { return MakeTemplateFile(Body(0x07, 0, 0, 0, 0, 200)); }, "Error Parsing Data"},
    {"StringRecordMissing", [] { return MakeTemplateFile(Body(0x07, 1, 0, 0, 0)); }, "Error Parsing Data"},
    {"PathRecordsPastTheBody",
     [] {
         Bytes body = Body(0x07, 0, 2, 0, 0);
         AppendPathRecord(body, "only one");
         return MakeTemplateFile(body);
     },
     "Error Parsing Data"},
    {"ObjectPathRecordMissing", [] { return MakeTemplateFile(Body(0x07, 0, 0, 0, 1)); }, "Error Parsing Data"},
    {"HugeCounts", [] { return MakeTemplateFile(Body(0x07, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 1)); },
     "Error Parsing Data"},
};

// Uses WithParamInterface because the base is already a test fixture; TestWithParam would bring in
// a second one.
class BrokenTemplateTest : public DocumentTestBase, public ::testing::WithParamInterface<BrokenTemplateRow> {};

TEST_P(BrokenTemplateTest, OpenFailsWithItsMessageAndReadsNoItem)
{
    CPLOVEXDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(Fixture("broken.dax", GetParam().make())));
    EXPECT_EQ(sink.Errors(), std::vector<std::string>{GetParam().message});
    EXPECT_EQ(sink.Messages().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, BrokenTemplateTest, ::testing::ValuesIn(kBrokenTemplates),
                         [](const auto& info) { return std::string(info.param.name); });

// A template far larger than its data could decode to is refused before it is read.
TEST_F(TemplateFileTest, HugeFileIsRefusedUnread)
{
    // Starts as a valid template, so its size is the only thing wrong with it after the resize.
    const std::string path = Fixture("huge.dax", MakeTemplateFile(Body(0x07, 0, 0, 0, 0)));
    std::error_code error;
    fs::resize_file(path, uint64_t{100} << 30, error); // 100 GiB, sparse
    if (error)
        GTEST_SKIP() << "the file system takes no sparse file of 100 GiB";
    CPLOVEXDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(path));
    // The message is the one for a body that does not decode, not the one for a bad checksum. So
    // the size is judged before the checksum is worked out, which would mean reading all 100 GiB.
    EXPECT_EQ(sink.Errors(), std::vector<std::string>{"Error While Expanding SC6 Chunk"});
    EXPECT_EQ(sink.Messages().size(), 1u);
}

// ---- paths enter the document as full paths ----

// Members, bitmaps and the object file are named relative to the folder the work starts in; the
// template, opened from another folder, still finds every one of them and saves them again.
TEST_F(TemplateFileTest, RelativePathsAreKeptFullSoTheTemplateOpensFromAnyFolder)
{
    for (const char* folder : {"ObjData", "art", "work", "elsewhere"})
        fs::create_directories(dir.Path() / folder);
    Fixture("ObjData/TREE1.DAT", MakePackageFile(1, "TREE1   "));
    WriteSolidBitmap8(dir / "art/tree.bmp", 4, 3, 30);
    // The temporary folder may be reached through a symbolic link. The canonical form is taken so
    // that the expected paths match those built from the current folder.
    const std::string root = fs::canonical(dir.Path()).string();
    // A path under the test folder, joined as the system joins it.
    const auto under = [&](const std::string& relative) {
        return Utf8FromPath((fs::path(root) / PathFromUtf8(relative)).make_preferred());
    };
    {
        // The block limits this object's life, so the first change of folder is over before the
        // second one below begins.
        const CCurrentFolder here(dir.Path());
        auto doc = NewGroup();
        AddPackage(*doc, "ObjData/TREE1.DAT");
        AddBitmapSprite(*doc, "art/tree.bmp");
        ASSERT_TRUE(doc->OnSaveDocument("ObjData/trees.dat"));
        // The leading "./" must not end up in the stored path, as the next check shows.
        ASSERT_TRUE(doc->OnSaveDocument("./work/trees.dax"));
        EXPECT_EQ(lastFiles.back(), under("work/TREES.DAX"));
    }
    const CCurrentFolder elsewhere(dir.Path() / "elsewhere");
    auto reread = Open(under("work/TREES.DAX"));
    ASSERT_EQ(reread->GetPackageList().size(), 1u);
    EXPECT_EQ(reread->GetPackageList()[0]->GetPath(), under("ObjData/TREE1.DAT"));
    ASSERT_EQ(reread->GetImageList().size(), 1u);
    EXPECT_EQ(reread->GetImageList()[0]->GetBitmapPath(), under("art/tree.bmp"));
    EXPECT_EQ(reread->GetObjectFilePath(), under("ObjData/TREES.DAT"));
    // No message means that nothing was reported missing. Relative paths kept as typed would now
    // be looked up under "elsewhere" and not found.
    EXPECT_TRUE(sink.Messages().empty());

    // A bare file name is taken from the current folder, so the copy is expected in "elsewhere"
    // and not beside the template it was opened from.
    ASSERT_TRUE(reread->OnSaveDocument("again.dax"));
    const Bytes body = DecodeTemplateBody(ReadBytes(dir / "elsewhere/AGAIN.DAX"));
    EXPECT_EQ(U32At(body, 16), 1u);
    EXPECT_EQ(U32At(body, 20), 1u);
}

// ---- what a template record cannot hold ----

// Nested folders under the test folder whose full path is longer than a path record holds.
std::string LongFolder(const CTempDir& dir)
{
    fs::path folder = dir.Path();
    // Adds names of 100 characters until the path is longer than 260, which is over the 255 a
    // record holds even before a file name is added. From 40 characters it grows to 141, 242 and
    // 343. Several nested names are used because file systems commonly limit a single name to 255.
    while (folder.string().size() <= 260)
        folder /= std::string(100, 'd');
    fs::create_directories(folder);
    return folder.string();
}

struct LongPathRow {
    const char* name;
    // Gives the document an item with a long path. The test is passed as its base type because
    // LongPathTest is only declared further down; a row that needs its helper casts it back.
    std::function<void(CPLOVEXDoc&, const std::string& longFolder, DocumentTestBase&)> setup;
    const char* messageStart; // the refusal names the item
};

class LongPathTest : public DocumentTestBase, public ::testing::WithParamInterface<LongPathRow> {
public:
    // Public because the table's functions call it from outside the class.
    void AddPackageAt(CPLOVEXDoc& doc, const std::string& path)
    {
        WriteBytes(path, MakePackageFile(1, "TREE1   "));
        AddPackage(doc, path);
    }
};

TEST_P(LongPathTest, TemplateIsRefusedNamingTheItem)
{
    const std::string longFolder = LongFolder(dir);
    auto doc = NewGroup();
    GetParam().setup(*doc, longFolder, *this);
    doc->SetModifiedFlag(true);
    // The setup may leave messages of its own, and the check below expects exactly one error.
    sink.Clear();

    EXPECT_FALSE(doc->OnSaveDocument(dir / "group.dax"));
    ASSERT_EQ(sink.Errors().size(), 1u);
    EXPECT_EQ(sink.Errors()[0].rfind(GetParam().messageStart, 0), 0u) << sink.Errors()[0];
    EXPECT_FALSE(fs::exists(dir / "GROUP.DAX"));
    // The refused save must leave the document marked as modified, since its changes are still not
    // on disk.
    EXPECT_TRUE(doc->IsModified());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LongPathTest,
    ::testing::Values(
        LongPathRow{"PackageDat",
                    [](CPLOVEXDoc& doc, const std::string& folder, DocumentTestBase& test) {
                        // The cast holds because these rows are run by LongPathTest alone.
                        static_cast<LongPathTest&>(test).AddPackageAt(doc, folder + "/TREE1.DAT");
                    },
                    "Template not saved: the path of package DAT TREE1 is longer than 255 characters"},
        // A picture reads from any path; the template is what cannot name it.
        LongPathRow{"Sprite",
                    [](CPLOVEXDoc& doc, const std::string& folder, DocumentTestBase&) {
                        WriteBitmap8(folder + "/deep.bmp", 2, 2, Bytes(4, 64));
                        // Loads the sprite directly and puts it in the list, so that the long path
                        // first meets a limit when the template is saved.
                        auto sprite = std::make_unique<CRctImage>(0);
                        ASSERT_TRUE(sprite->LoadBitmapFile(folder + "/deep.bmp"));
                        doc.GetImageList().push_back(std::move(sprite));
                    },
                    "Template not saved: the path of deep.bmp is longer than 255 characters"},
        LongPathRow{"ObjectFile",
                    [](CPLOVEXDoc& doc, const std::string& folder, DocumentTestBase&) {
                        // Saving the object file in the long folder works and leaves its path with
                        // the document. Only the template, which has to record that path, is then
                        // refused.
                        ASSERT_TRUE(doc.OnSaveDocument(folder + "/group.dat"));
                    },
                    "Template not saved: the path of its object file is longer than 255 characters"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
