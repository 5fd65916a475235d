/*
 * Follows a document from creation through naming, emptying, saving and export to destruction, and
 * checks the state left after each step. The type for a new document comes from a chooser set on
 * the class, not on one object, so a test that depends on it sets it first. What cannot be seen in
 * the document is watched from outside: lastFiles for the remembered file, the sink for messages,
 * and captured trace lines for the order in which items are removed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/CTraceCapture.h"
#include "support/DocumentTestBase.h"

namespace {

using DocumentLifecycleTest = DocumentTestBase;

TEST_F(DocumentLifecycleTest, NewTemplateIsAnEmptyUnmodifiedSceneryGroup)
{
    auto doc = NewGroup();
    EXPECT_EQ(doc->GetType(), 7);
    EXPECT_TRUE(doc->IsTemplate());
    EXPECT_FALSE(doc->IsStock());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetName(), "");
    EXPECT_EQ(doc->GetObjectFilePath(), "");
    for (int block = 1; block <= 3; ++block)
        EXPECT_TRUE(doc->GetStringBlock(block).empty());
    EXPECT_TRUE(doc->GetPackageList().empty());
    EXPECT_TRUE(doc->GetImageList().empty());

    ASSERT_EQ(doc->GetFixedDataLength(), 270u);
    Bytes expected(270, 0);
    // Byte 264 is the one byte that is not zero in a new group's fixed data.
    expected[264] = 40;
    EXPECT_EQ(Bytes(doc->GetFixedData(), doc->GetFixedData() + 270), expected);
    // The last file type becomes the template type: the handler hears an empty path.
    EXPECT_EQ(lastFiles, std::vector<std::string>{""});
}

// The columns are independent: type 3 is created although its fixed data has length 0, while a
// choice of -1 creates nothing and leaves lastFiles untouched.
struct NewTypeRow {
    const char* name;
    int chosen;
    bool created;
    uint32_t fixedLength;
};

class NewTypeChoiceTest : public DocumentTestBase, public ::testing::WithParamInterface<NewTypeRow> {};

TEST_P(NewTypeChoiceTest, ChoiceDecidesWhetherAndWhatIsCreated)
{
    const NewTypeRow& row = GetParam();
    CPLOVEXDoc::SetNewTypeChooser([&] { return row.chosen; });
    CPLOVEXDoc doc;
    EXPECT_EQ(doc.OnNewDocument(), row.created);
    EXPECT_EQ(doc.GetFixedDataLength(), row.fixedLength);
    EXPECT_EQ(lastFiles.size(), row.created ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Rows, NewTypeChoiceTest,
                         ::testing::Values(NewTypeRow{"SceneryGroup", 7, true, 270},
                                           NewTypeRow{"SmallScenery", 1, true, 28},
                                           NewTypeRow{"TypeWithoutFixedData", 3, true, 0},
                                           NewTypeRow{"CancelOrNothingChosen", -1, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentLifecycleTest, WithoutAChooserNoDocumentIsCreated)
{
    CPLOVEXDoc::SetNewTypeChooser(nullptr);
    CPLOVEXDoc doc;
    EXPECT_FALSE(doc.OnNewDocument());
}

// The folder ends at the last slash or backslash, so the dot in dir.v2 is no extension. Only the
// last dot of the file name starts one: my.group.dax gives MY.GROUP. The rest is put in upper case
// and cut or padded to eight. The trimmed name ends at the first space, which turns "MY GROUP"
// into "MY".
struct NameRow {
    const char* path;
    const char* name;
    const char* trimmed;
};

class NameFromPathTest : public ::testing::TestWithParam<NameRow> {};

TEST_P(NameFromPathTest, NameIsUpperCaseTitlePaddedToEight)
{
    CPLOVEXDoc doc;
    doc.SetNameFromPath(GetParam().path);
    EXPECT_EQ(doc.GetName(), GetParam().name);
    EXPECT_EQ(doc.GetTrimmedName(), GetParam().trimmed);
}

INSTANTIATE_TEST_SUITE_P(Rows, NameFromPathTest,
                         ::testing::Values(NameRow{"my group.dax", "MY GROUP", "MY"},
                                           NameRow{"mygroupname.dax", "MYGROUPN", "MYGROUPN"},
                                           NameRow{"x.dat", "X       ", "X"},
                                           NameRow{"C:\\Games\\ObjData\\tree.DAT", "TREE    ", "TREE"},
                                           NameRow{"/home/u/dir.v2/ab", "AB      ", "AB"},
                                           NameRow{"/home/u/my.group.dax", "MY.GROUP", "MY.GROUP"}));

TEST_F(DocumentLifecycleTest, DeleteContentsRemovesImagesFirstThenPackagesAndKeepsTheName)
{
    auto doc = NewGroup();
    const std::string bitmap = dir / "tree.bmp";
    WriteSolidBitmap8(bitmap, 4, 3, 20);
    AddBitmapSprite(*doc, bitmap);
    AddBitmapSprite(*doc, bitmap);
    AddPackage(*doc, Fixture("a1.dat", MakePackageFile(1, "A1      ")));
    doc->GetStringBlock(1).push_back({0, "Trees"});
    doc->SetNameFromPath("trees.dax");

    // Starts after the setup, so the three lines counted below come from DeleteContents alone: two
    // images, then one package.
    CTraceCapture traces;
    doc->DeleteContents();
    ASSERT_EQ(traces.Lines().size(), 3u);
    // rfind with position 0 tests for a prefix; the address that follows differs from run to run.
    EXPECT_EQ(traces.Lines()[0].rfind("CPLOVEXDoc::DeleteContents removing image 0 at ", 0), 0u);
    EXPECT_EQ(traces.Lines()[1].rfind("CPLOVEXDoc::DeleteContents removing image 1 at ", 0), 0u);
    EXPECT_EQ(traces.Lines()[2].rfind("CPLOVEXDoc::DeleteContents removing DAT 0 at ", 0), 0u);
    // "... at " followed by 8 hex digits and the line end.
    EXPECT_EQ(traces.Lines()[0].size(), std::string("CPLOVEXDoc::DeleteContents removing image 0 at ").size() + 9);
    EXPECT_EQ(traces.Lines()[0].back(), '\n');

    EXPECT_EQ(doc->GetType(), CPLOVEXDoc::kNoType);
    EXPECT_TRUE(doc->GetImageList().empty());
    EXPECT_TRUE(doc->GetPackageList().empty());
    EXPECT_TRUE(doc->GetStringBlock(1).empty());
    EXPECT_EQ(doc->GetFixedData(), nullptr);
    EXPECT_EQ(doc->GetFixedDataLength(), 0u);
    EXPECT_EQ(doc->GetName(), "TREES   ");
    EXPECT_TRUE(doc->IsTemplate());
}

// The capture outlives the inner scope, so it hears the destructor. Exactly two lines, worded with
// IMG where DeleteContents says image, show that the destructor removes the items itself: a call
// to DeleteContents would add or replace lines with the other texts.
TEST_F(DocumentLifecycleTest, DestructionTracesWithItsOwnTexts)
{
    CTraceCapture traces;
    {
        auto doc = NewGroup();
        const std::string bitmap = dir / "tree.bmp";
        WriteSolidBitmap8(bitmap, 2, 2, 20);
        AddBitmapSprite(*doc, bitmap);
        AddPackage(*doc, Fixture("a1.dat", MakePackageFile(1, "A1      ")));
    }
    ASSERT_EQ(traces.Lines().size(), 2u);
    EXPECT_EQ(traces.Lines()[0].rfind("CPLOVEXDoc::~CPLOVEXDoc removing IMG 0 at ", 0), 0u);
    EXPECT_EQ(traces.Lines()[1].rfind("CPLOVEXDoc::~CPLOVEXDoc removing DAT 0 at ", 0), 0u);
}

TEST_F(DocumentLifecycleTest, CompleteOnlyWhenEveryPackageAndImageHasItsFile)
{
    auto doc = NewGroup();
    // A group without packages and images counts as complete.
    EXPECT_TRUE(doc->IsComplete());

    const std::string bitmap = dir / "tree.bmp";
    WriteSolidBitmap8(bitmap, 2, 2, 20);
    AddBitmapSprite(*doc, bitmap);
    AddPackage(*doc, Fixture("a1.dat", MakePackageFile(1, "A1      ")));
    EXPECT_TRUE(doc->IsComplete());

    // An image made from an index alone has no file. It is taken out again before the package is
    // tried, so that the second refusal has the package as its cause.
    doc->GetImageList().push_back(std::make_unique<CRctImage>(1));
    EXPECT_FALSE(doc->IsComplete());
    doc->GetImageList().pop_back();

    doc->GetPackageList().push_back(std::make_unique<CDatHeader>(1));
    EXPECT_FALSE(doc->IsComplete());
}

// Type 1 can be opened but not written. The file has to open properly, so its data starts with the
// 28 fixed bytes of that type; both saves are then refused with the same single message.
TEST_F(DocumentLifecycleTest, SmallSceneryCannotBeSavedInEitherFormat)
{
    Bytes plain(28, 3);
    plain.push_back(0xFF);
    plain.resize(plain.size() + 16, 0xAB);
    AppendSpriteTable(plain, {});
    auto doc = Open(Fixture("small.dat", MakeObjectFile(0x01, "SMALL   ", plain)));
    ASSERT_EQ(doc->GetType(), 1);

    for (const char* name : {"out.dat", "out.dax"}) {
        sink.Clear();
        EXPECT_FALSE(doc->OnSaveDocument(dir / name));
        EXPECT_EQ(sink.Errors(), std::vector<std::string>{"Can't Write Object Type"});
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "OUT.DAT"));
    EXPECT_FALSE(std::filesystem::exists(dir / "OUT.DAX"));
}

// The path is remembered although nothing could be read from it, and the handler hears it once.
TEST_F(DocumentLifecycleTest, FailedOpenStillRemembersTheFile)
{
    CPLOVEXDoc doc;
    const std::string path = dir / "broken.dat";
    EXPECT_FALSE(doc.OnOpenDocument(path));
    EXPECT_EQ(lastFiles, std::vector<std::string>{path});
    EXPECT_EQ(sink.Errors(), std::vector<std::string>{"Error Opening File: " + path + ": No such file or directory"});
}

// A new group was never saved as a DAT file, yet once modified it gets the message about the
// modification: that check comes before the one for a template. Saving as DAT clears both reasons,
// and a later change brings back the first.
TEST_F(DocumentLifecycleTest, ExportRefusalsComeInOrder)
{
    auto doc = NewGroup();
    std::string refusal;
    EXPECT_FALSE(doc->CheckExportAllowed(refusal));
    EXPECT_EQ(refusal, "You must save this template as a DAT file before exporting a Zip file");

    doc->SetModifiedFlag(true);
    EXPECT_FALSE(doc->CheckExportAllowed(refusal));
    EXPECT_EQ(refusal, "DAT has been modified.  Please save it before exporting a Zip file.");

    ASSERT_TRUE(doc->OnSaveDocument(dir / "group.dat"));
    EXPECT_TRUE(doc->CheckExportAllowed(refusal));
    doc->SetModifiedFlag(true);
    EXPECT_FALSE(doc->CheckExportAllowed(refusal));
    EXPECT_EQ(refusal, "DAT has been modified.  Please save it before exporting a Zip file.");
}

} // namespace
