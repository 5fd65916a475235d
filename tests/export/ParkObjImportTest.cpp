/*
 * Checks that an OpenRCT2 package opens as a document and that what was opened can be saved or
 * exported again. The fixture builds a scenery group, exports it to object.json text and images,
 * and writes these as an archive, a folder or a loose json file. Tests then change the json, open
 * the result, and compare the document and the messages shown. Object files named by a package are
 * looked up in an index of a temporary folder, which the reader gets from the fixture through a
 * callback. So that folder has to be filled and indexed before a package is opened.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>

#include <nlohmann/json.hpp>

#include "CheckFixtures.h"
#include "checks/ObjectIndex.h"
#include "export/ParkObjExport.h"
#include "export/ParkObjImport.h"
#include "export/ZipMembers.h"
#include "framework/GameText.h"
#include "sprites/ImageFormats.h"
#include "sprites/PngFile.h"
#include "support/DocumentTestBase.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// The bytes are in the encoding the game uses for that language, not UTF-8. A character that this
// encoding lacks fails the test with the text in the message. An ASSERT could not be used here,
// since it needs a function that returns void.
tag_SBKEL Text(uint8_t language, const std::string& utf8)
{
    std::string bytes;
    char32_t refused = 0;
    EXPECT_TRUE(EncodeGameText(language, utf8, bytes, refused)) << utf8;
    return tag_SBKEL{language, bytes};
}

// The JSON writer refuses what is not UTF-8.
bool IsValidUtf8(const std::string& text)
{
    // dump() checks the encoding while it writes the string and throws on a malformed sequence,
    // such as the byte C3 followed by 28.
    try {
        (void)Json(text).dump();
        return true;
    } catch (const Json::exception&) {
        return false;
    }
}

// The offsets go to the encoder along with the picture. The index i has to be valid for images,
// imageX and imageY, which run in parallel.
Bytes PngOf(const tag_PARKOBJCONTENT& content, int i)
{
    Bytes png;
    EXPECT_TRUE(kPngImageFormat.encode(content.images[i], content.imageX[i], content.imageY[i], png));
    return png;
}

// ASSERT_TRUE leaves just this helper when the archive cannot be built: the file is then not
// written, and the caller goes on until it misses it.
void WriteZip(const std::string& path, const std::vector<tag_ZIPENTRY>& entries)
{
    Bytes archive;
    ASSERT_TRUE(BuildZipArchive(entries, std::time(nullptr), archive));
    WriteBytes(path, archive);
}

// How a package is laid out on disk.
enum class Layout { ParkObj, Folder, LooseJson };

// Holds a folder of installed objects and the index made from it. The package reader is shared by
// the documents of the whole process, so SetUp puts in one bound to this fixture and TearDown
// takes it out again.
class ParkObjImportTest : public DocumentTestBase {
protected:
    void SetUp() override
    {
        DocumentTestBase::SetUp();
        fs::create_directories(objects);
        // The lambda reads the member index when it is called, not now: at this point index is
        // still null, and tests replace it later.
        InstallParkObjReader([this] { return index; });
    }
    void TearDown() override
    {
        // The installed lambda holds this, so it has to go before the fixture is destroyed. A
        // document opened later would otherwise call into a dead object.
        CPLOVEXDoc::SetPackageReader({});
        DocumentTestBase::TearDown();
    }

    // Replaces the index by a newly built one, so it has to be called again after object files
    // were added or removed.
    void IndexObjects() { index = CObjectIndex::Build({objects.string()}); }

    // A group with two tab sprites, names in three languages, a priority, two costumes and one
    // member whose object file is installed.
    std::unique_ptr<CPLOVEXDoc> Group()
    {
        // The file has to exist before the index is built and before AddPackage() reads it below.
        // Its flags 1 and its name are what the export turns into the entry
        // $DAT:00000001|ROSEBUSH.
        WriteBytes((objects / "ROSEBUSH.DAT").string(), MakeMemberFile(1, "ROSEBUSH", "Rose", "TREES   "));
        IndexObjects();
        auto doc = NewGroup();
        const std::string tab = dir / "tab.bmp";
        // This picture is 4 by 3 pixels and the next one 6 by 2, so images that changed places
        // would show up in the comparisons.
        WriteBitmap8(tab, {{0, 40, 41, 0}, {42, 243, 44, 45}, {0, 0, 46, 0}});
        const std::string pressed = dir / "pressed.bmp";
        WriteBitmap8(pressed, {{100, 101, 102, 103, 104, 105}, {106, 0, 0, 0, 0, 250}});
        AddBitmapSprite(*doc, tab);
        AddBitmapSprite(*doc, pressed);
        // Replaces the whole block of names. Language 2 is the one exported as fr-FR.
        doc->GetStringBlock(1) = {Text(0, "Trees"), Text(2, "Arbres"), Text(8, "木")};
        AddPackage(*doc, (objects / "ROSEBUSH.DAT").string());
        // The priority, which a package gives as properties.priority, a whole number from 0 to
        // 255.
        doc->GetFixedData()[0x108] = 17;
        // Bits 4 and 6 make 0x50. The export writes them as the entries
        // rct2.peep_animations.entertainer_panda and rct2.peep_animations.entertainer_elephant,
        // and opening the package turns these back into bits.
        doc->GetFixedData()[0x10A] = 1u << 4 | 1u << 6; // panda and elephant
        return doc;
    }

    // object.json and the two PNGs of a package made of the given object.json text.
    void WritePackage(Layout layout, const std::string& path, const std::string& json, const Bytes& png0,
                      const Bytes& png1)
    {
        // What path means depends on the layout: the archive itself, the folder that holds
        // object.json, or the json file.
        switch (layout) {
        case Layout::ParkObj:
            WriteZip(path, {{"object.json", BytesOf(json)}, {"images/0.png", png0}, {"images/1.png", png1}});
            break;
        case Layout::Folder:
        case Layout::LooseJson: {
            // The images are beside object.json.
            const fs::path root = layout == Layout::Folder ? fs::path(path) : fs::path(path).parent_path();
            fs::create_directories(root / "images");
            WriteBytes((root / "images/0.png").string(), png0);
            WriteBytes((root / "images/1.png").string(), png1);
            // A loose json file keeps the name given in path. In a folder the name has to be
            // object.json, by which the folder is recognised as a package.
            WriteBytes((root / (layout == Layout::Folder ? "object.json" : fs::path(path).filename())).string(),
                       BytesOf(json));
            break;
        }
        }
    }

    fs::path objects = dir.Path() / "objects";
    // Null until IndexObjects() runs. The reader gets a shared pointer, so it can keep the index
    // it was given even when a test puts another in its place.
    std::shared_ptr<const CObjectIndex> index;
};

// ---------------------------------------------------------------------------------------------
// The round trip: object file, package, object file

struct LayoutCase {
    // Becomes the suffix of the test name, so it may hold just letters, digits and underscores and
    // has to be unique.
    const char* name;
    Layout layout;
    const char* package; // where the package goes
};

class ParkObjRoundTripTest : public ParkObjImportTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ParkObjRoundTripTest, PackageOfAnObjectFileConvertsBackToTheSameFile)
{
    // The group is saved and opened again first, so the package is made from what the object file
    // holds and not from the document in memory. That is why the last file can be expected to
    // equal the first byte for byte.
    auto doc = Group();
    ASSERT_TRUE(doc->OnSaveDocument(dir / "TREES.DAT"));
    auto saved = Open(dir / "TREES.DAT");
    tag_PARKOBJOPTIONS options;
    // A plain pointer: the fixture's index has to stay in place while options is used.
    options.index = index.get();
    tag_PARKOBJCONTENT content;
    ASSERT_TRUE(BuildParkObjContent(*saved, options, content));

    fs::create_directories(dir.Path() / "pkg");
    const std::string package = (dir.Path() / "pkg" / GetParam().package).string();
    if (GetParam().layout == Layout::Folder)
        fs::create_directories(package);
    WritePackage(GetParam().layout, package, content.objectJson, PngOf(content, 0), PngOf(content, 1));
    ASSERT_TRUE(CPLOVEXDoc::IsPackageFile(package));

    sink.Clear();
    auto opened = Open(package);
    // An empty list shows that nothing was left out: the names, the costumes and the member had
    // their place in the object file.
    EXPECT_EQ(sink.Messages(), std::vector<CRecordingSink::Shown>{});
    // The second file goes to a folder of its own under the same name, so the first stays for the
    // comparison.
    fs::create_directories(dir.Path() / "back");
    ASSERT_TRUE(opened->OnSaveDocument(dir / "back/TREES.DAT"));
    EXPECT_EQ(ReadBytes(dir / "back/TREES.DAT"), ReadBytes(dir / "TREES.DAT"));
    // The member is the installed file, found by its flags and name.
    ASSERT_EQ(opened->GetPackageList().size(), 1u);
    EXPECT_EQ(fs::path(opened->GetPackageList()[0]->GetPath()), objects / "ROSEBUSH.DAT");
}

INSTANTIATE_TEST_SUITE_P(Layouts, ParkObjRoundTripTest,
                         ::testing::Values(LayoutCase{"parkobj", Layout::ParkObj, "trees.parkobj"},
                                           LayoutCase{"folder", Layout::Folder, "trees"},
                                           LayoutCase{"loose_json", Layout::LooseJson, "object.json"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// What the object file cannot hold

class ParkObjIdentityTest : public ParkObjImportTest {
protected:
    // A package of the tab images of Group() with the given object.json fields over its own.
    std::string Package(const std::function<void(Json&)>& change)
    {
        // Group() writes ROSEBUSH.DAT into the objects folder and rebuilds the index. A test that
        // adds object files afterwards has to call IndexObjects() once more before it opens the
        // package.
        auto doc = Group();
        tag_PARKOBJCONTENT content;
        EXPECT_TRUE(BuildParkObjContent(*doc, tag_PARKOBJOPTIONS{}, content));
        Json json = Json::parse(content.objectJson);
        // The change is made to a valid export, so the package differs from a good one just in
        // what the test did to it.
        change(json);
        const std::string path = dir / "group.parkobj";
        WritePackage(Layout::ParkObj, path, json.dump(), PngOf(content, 0), PngOf(content, 1));
        // Drops messages from making the group, so what the sink holds later comes from opening
        // the package.
        sink.Clear();
        return path;
    }
};

TEST_F(ParkObjIdentityTest, IdentityNamesAndEntriesWithoutRoomAreKeptAndWrittenAgain)
{
    // The empty third argument leaves the bench without an originalId. It is installed and can be
    // found by its id, yet it offers no flags, name and checksum that an object file could store
    // for it.
    WriteParkObj((objects / "bench.parkobj").string(),
                 ObjectJson("maker.scenery_small.bench", "scenery_small", "", "Bench"));
    const std::string path = Package([](Json& json) {
        json["id"] = "maker.scenery_group.trees";
        json["authors"] = {"Ann", "Bo"};
        json["version"] = "2.1.3";
        // Flags, name padded to eight characters, and checksum. The middle part becomes the
        // document's name, TREES with three blanks, as checked below.
        json["originalId"] = "00000087|TREES   |0BADF00D";
        json["strings"]["name"]["ru-RU"] = "Деревья";
        json["strings"]["name"]["ar-EG"] = "أشجار";
        json["properties"]["entries"].push_back("maker.scenery_small.bench");
        // No object of this id is installed, so this entry is left out for another reason than the
        // bench, and the message has to give each its own.
        json["properties"]["entries"].push_back("nobody.scenery_wall.fence");
    });
    IndexObjects();
    auto doc = Open(path);

    const tag_PACKAGEIDENTITY& identity = doc->GetPackageIdentity();
    EXPECT_TRUE(identity.fromPackage);
    EXPECT_EQ(identity.id, "maker.scenery_group.trees");
    EXPECT_EQ(identity.authors, (std::vector<std::string>{"Ann", "Bo"}));
    EXPECT_EQ(identity.version, "2.1.3");
    EXPECT_EQ(identity.originalId, "00000087|TREES   |0BADF00D");
    EXPECT_EQ(doc->GetName(), "TREES   ");
    // Just the entries that found no place are kept here: ROSEBUSH became a member of the group,
    // and the two entertainers became the bits at 0x10A.
    EXPECT_EQ(identity.entries, (std::vector<std::string>{"maker.scenery_small.bench", "nobody.scenery_wall.fence"}));
    // The costumes are fixed data, the priority too.
    EXPECT_EQ(doc->GetFixedData()[0x108], 17);
    EXPECT_EQ(doc->GetFixedData()[0x10A], 1u << 4 | 1u << 6);
    // Everything left out is named in one message.
    EXPECT_EQ(sink.Messages(),
              (std::vector<CRecordingSink::Shown>{
                  {MessageKind::Plain,
                   "group.parkobj: Not held by an object file, and left out of the document: the entry "
                   "maker.scenery_small.bench (an OpenRCT2 object without an originalId), the entry "
                   "nobody.scenery_wall.fence (an object that is not installed), the ru-RU name (no language of the "
                   "object file is ru-RU) and the ar-EG name (no language of the object file is ar-EG)."}}));

    // The export proposes and writes it all again.
    tag_PARKOBJOPTIONS options = ProposedParkObjOptions(*doc);
    // The proposal takes the id from the identity of the opened package instead of making a new
    // one.
    EXPECT_EQ(options.id, "maker.scenery_group.trees");
    EXPECT_TRUE(options.originalId);
    tag_PARKOBJCONTENT content;
    ASSERT_TRUE(BuildParkObjContent(*doc, options, content));
    const Json again = Json::parse(content.objectJson);
    EXPECT_EQ(again["id"], "maker.scenery_group.trees");
    EXPECT_EQ(again["authors"], Json::array({"Ann", "Bo"}));
    EXPECT_EQ(again["version"], "2.1.3");
    EXPECT_EQ(again["originalId"], "00000087|TREES   |0BADF00D");
    EXPECT_EQ(again["strings"]["name"]["ru-RU"], "Деревья");
    EXPECT_EQ(again["strings"]["name"]["ar-EG"], "أشجار");
    // This name went through the string block as language 2, unlike the two above, which have no
    // language there and survive beside the object data.
    EXPECT_EQ(again["strings"]["name"]["fr-FR"], "Arbres");
    // The order is members, then kept entries, then costumes. The test had added the two kept
    // entries at the end, so the position of an entry is not preserved.
    EXPECT_EQ(again["properties"]["entries"],
              Json::array({"$DAT:00000001|ROSEBUSH", "maker.scenery_small.bench", "nobody.scenery_wall.fence",
                           "rct2.peep_animations.entertainer_panda", "rct2.peep_animations.entertainer_elephant"}));
}

struct MemberCase {
    const char* name;
    const char* entry;
    bool installed; // the objects folder holds what the entry names
    bool hasFile;   // the member is read from an object file
    uint32_t flags;
    // Padded with blanks to eight characters, the form in which object names are compared.
    const char* name8;
    uint32_t checksum;   // expected; 0: the file's own (hasFile) or none known
    const char* message; // expected part of the one message, "" for none
};

TEST_F(ParkObjIdentityTest, MembersAreFoundByFlagsAndNameOrThroughOriginalIds)
{
    const Bytes wall = MakeMemberFile(3, "MYWALL  ", "Wall", nullptr);
    // The second row asks for flags 0x13 where the installed file has 3: the name and the low four
    // bits agree, yet this is no match. The last row finds no object file; its flags, name and
    // checksum come from the originalId of the installed json.
    const MemberCase cases[] = {
        {"installed object file", "$DAT:00000003|MYWALL  ", true, true, 3, "MYWALL  ", HeaderOf(wall).checksum, ""},
        {"object file of other flags", "$DAT:00000013|MYWALL  ", true, false, 0x13, "MYWALL  ", 0,
         "No installed object file has the name of MYWALL, so its checksum is 0."},
        {"not installed", "$DAT:00000003|MYWALL  ", false, false, 3, "MYWALL  ", 0,
         "No installed object file has the name of MYWALL, so its checksum is 0."},
        {"id of an object with an originalId", "rct2.scenery_wall.wall1", true, false, 0x83, "WALL1   ", 0xCAFE, ""},
    };
    for (const MemberCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each row from an empty folder, so that files of the row before cannot be found.
        fs::remove_all(objects);
        fs::create_directories(objects);
        // The new array replaces the entries of the costumes too, which leaves one entry and so
        // one member.
        const std::string path = Package([&](Json& json) { json["properties"]["entries"] = Json::array({c.entry}); });
        // Package() has just put this file there through Group(). With it gone, the folder holds
        // nothing but what the row installs.
        fs::remove(objects / "ROSEBUSH.DAT");
        if (c.installed) {
            WriteBytes((objects / "MYWALL.DAT").string(), wall);
            WriteText((objects / "object.json").string(),
                      ObjectJson("rct2.scenery_wall.wall1", "scenery_wall", OriginalId(0x83, "WALL1   ", 0xCAFE), "W"));
        }
        // Needed after the changes above: the index built inside Package() was made before the
        // files of this row were there.
        IndexObjects();
        auto doc = Open(path);
        ASSERT_EQ(doc->GetPackageList().size(), 1u);
        const CDatHeader& member = *doc->GetPackageList()[0];
        EXPECT_EQ(member.HasPath(), c.hasFile);
        EXPECT_EQ(member.GetHeader().flags, c.flags);
        EXPECT_EQ(member.GetName(), c.name8);
        EXPECT_EQ(member.GetHeader().checksum, c.checksum);
        const std::string shown = sink.Messages().empty() ? "" : sink.Messages().back().text;
        // For a row without a message, finding the empty text gives 0 and passes; the next check
        // then demands that nothing was shown.
        EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
        EXPECT_EQ(std::string(c.message).empty(), sink.Messages().empty()) << shown;
    }
}

TEST_F(ParkObjIdentityTest, ImagesOfAnOriginalObjectAreTakenFromItsInstalledFile)
{
    auto original = Group();
    // Saved into the objects folder under the file name that the image source below gives.
    ASSERT_TRUE(original->OnSaveDocument((objects / "SCGTREES.DAT").string()));
    auto installed = Open((objects / "SCGTREES.DAT").string());
    // The range [0..1] takes in both ends, so it stands for images 0 and 1.
    const std::string path =
        Package([](Json& json) { json["images"] = Json::array({"$RCT2:OBJDATA/SCGTREES.DAT[0..1]"}); });
    IndexObjects();
    auto doc = Open(path);
    ASSERT_EQ(doc->GetImageList().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const CRctImage& got = *doc->GetImageList()[i];
        const CRctImage& want = *installed->GetImageList()[i];
        EXPECT_EQ(got.GetData(), want.GetData()) << i;
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        EXPECT_EQ(got.xOffset, want.xOffset);
        EXPECT_EQ(got.yOffset, want.yOffset);
    }

    // Without the file, the open names it.
    index = CObjectIndex::Build({});
    CPLOVEXDoc missing;
    EXPECT_FALSE(missing.OnOpenDocument(path));
    ASSERT_FALSE(sink.Messages().empty());
    EXPECT_NE(sink.Messages().back().text.find("SCGTREES.DAT of the original game, which is not installed"),
              std::string::npos)
        << sink.Messages().back().text;
}

// ---------------------------------------------------------------------------------------------
// Malformed packages

struct BrokenCase {
    // Also becomes the test name once the generator has put underscores for blanks and signs; two
    // names must not become equal by that.
    const char* name;
    std::function<void(Json&)> change; // of a good object.json; nullptr: raw is the whole file
    // Used where change is empty. A text that begins with a brace is put into an archive as
    // object.json; another one is written as the package file itself.
    const char* raw;
    const char* message; // expected part of the refusal
};

std::vector<BrokenCase> BrokenCases()
{
    // Some rows depend on the package they start from. The archive holds images/0.png and
    // images/1.png, so images/9.png is missing, while object.json is there but is no picture. The
    // entry with ROSE has four of the eight name characters. The nested arrays go 100 levels deep,
    // past the limit of 64. In the row about UTF-8, the byte C3 opens a two-byte sequence that 28
    // cannot continue.
    return {
        {"not a zip archive", nullptr, "PLAIN TEXT", "it is not a Zip archive"},
        {"bad json", nullptr, "{\"id\": ", "object.json is not JSON"},
        {"json with bytes that are not UTF-8", nullptr, "{\"id\": \"\xC3\x28\n\"}", "object.json is not JSON"},
        {"json of an array", [](Json& j) { j = Json::array({1}); }, "", "object.json is an array, not an object"},
        {"no object type", [](Json& j) { j.erase("objectType"); }, "", "it has no objectType"},
        {"a ride", [](Json& j) { j["objectType"] = "ride"; }, "",
         "its objectType is \"ride\"; packages of scenery groups and small scenery are opened"},
        {"small scenery of a price that is no number",
         [](Json& j) {
             j["objectType"] = "scenery_small";
             // The double braces make an object with the one property price. The assignment drops
             // the properties of the group, so these cannot cause the refusal.
             j["properties"] = {{"price", "cheap"}};
         },
         "", "the property price takes"},
        {"small scenery of frame offsets that are no numbers",
         [](Json& j) {
             j["objectType"] = "scenery_small";
             // The inner braces around one text make an array, so frameOffsets is of the right
             // kind and the refusal has to come from its element.
             j["properties"] = {{"frameOffsets", {"a"}}};
         },
         "", "an element of properties.frameOffsets is a text, not a whole number"},
        {"no id", [](Json& j) { j.erase("id"); }, "", "it has no id"},
        {"id of a number", [](Json& j) { j["id"] = 7; }, "", "id is a number, not a text"},
        {"authors of a number", [](Json& j) { j["authors"] = 7; }, "", "authors is a number, not an array of texts"},
        {"entries of an object", [](Json& j) { j["properties"]["entries"] = Json::object(); }, "",
         "properties.entries is an object, not an array of texts"},
        {"short $DAT entry", [](Json& j) { j["properties"]["entries"] = Json::array({"$DAT:00000001|ROSE"}); }, "",
         "the entry \"$DAT:00000001|ROSE\" is not $DAT:FFFFFFFF|NAME    "},
        {"priority too large", [](Json& j) { j["properties"]["priority"] = 300; }, "",
         "properties.priority is not a whole number from 0 to 255"},
        {"bad originalId", [](Json& j) { j["originalId"] = "TREES"; }, "",
         "its originalId \"TREES\" is not FFFFFFFF|NAME    |CCCCCCCC"},
        {"image missing", [](Json& j) { j["images"][1]["path"] = "images/9.png"; }, "",
         "image 1: images/9.png is missing from the archive"},
        {"image not a picture", [](Json& j) { j["images"][0]["path"] = "object.json"; }, "",
         "image 0 (object.json) is not a PNG or BMP picture that can be read"},
        {"image outside the package", [](Json& j) { j["images"][0]["path"] = "../x.png"; }, "",
         "the path ../x.png of image 0 is not inside the package"},
        {"image offset of a text", [](Json& j) { j["images"][0]["x"] = "1"; }, "",
         "x of image 0 is not a whole number from -32768 to 32767"},
        {"part of a picture", [](Json& j) { j["images"][0]["srcX"] = 4; }, "", "image 0 has srcX, which is not read"},
        {"no images", [](Json& j) { j.erase("images"); }, "", "it has no images"},
        {"unknown image source", [](Json& j) { j["images"] = Json::array({"$LGX:images.dat[0..1]"}); }, "",
         "the image source \"$LGX:images.dat[0..1]\" is not read"},
        {"deep nesting", [](Json& j) { j["x"] = Json::parse(std::string(100, '[') + std::string(100, ']')); }, "",
         "object.json nests arrays and objects deeper than 64 levels"},
        {"names of numbers", [](Json& j) { j["strings"]["name"]["en-GB"] = 1; }, "",
         "strings.name.en-GB is a number, not a text"},
    };
}

class ParkObjBrokenTest : public ParkObjIdentityTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(ParkObjBrokenTest, IsRefusedWithWhatIsWrong)
{
    const BrokenCase& c = GetParam();
    std::string path;
    // An empty std::function counts as false, which sends the rows with raw contents to the
    // branches below.
    if (c.change) {
        path = Package(c.change);
    } else if (std::string(c.raw).rfind("{", 0) == 0) {
        path = dir / "group.parkobj";
        WriteZip(path, {{"object.json", BytesOf(c.raw)}});
    } else {
        path = dir / "group.parkobj";
        WriteBytes(path, BytesOf(c.raw));
    }
    // A fresh document, so the last three checks show that a refused package leaves no images,
    // members or type in it, even if the error comes after other parts were read.
    CPLOVEXDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(path));
    ASSERT_FALSE(sink.Messages().empty());
    const std::string& shown = sink.Messages().back().text;
    EXPECT_EQ(sink.Messages().back().kind, MessageKind::Error);
    // rfind() from position 0 can match at the start alone, so this tests how the message begins.
    EXPECT_EQ(shown.rfind("group.parkobj is not an OpenRCT2 package that can be opened: ", 0), 0u) << shown;
    EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
    // Refusals quote parts of the package, such as an entry or a path, so malformed bytes could
    // otherwise reach the message.
    EXPECT_TRUE(IsValidUtf8(shown)) << shown;
    EXPECT_TRUE(doc.GetImageList().empty());
    EXPECT_TRUE(doc.GetPackageList().empty());
    EXPECT_EQ(doc.GetType(), CPLOVEXDoc::kNoType);
}

INSTANTIATE_TEST_SUITE_P(Breakages, ParkObjBrokenTest, ::testing::ValuesIn(BrokenCases()), [](const auto& info) {
    // Test names may hold letters, digits and underscores: "bad json" becomes bad_json. The cast
    // in the loop matters because isalnum() is undefined for negative char values.
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

TEST_F(ParkObjImportTest, PackagesAreRecognisedByWhatTheyHold)
{
    fs::create_directories(dir.Path() / "with");
    fs::create_directories(dir.Path() / "without");
    // An empty object would be refused on opening, as it has no objectType. Recognition does not
    // depend on whether the package can be opened.
    WriteText((dir.Path() / "with/object.json").string(), "{}");
    const Bytes zip = [] {
        Bytes archive;
        EXPECT_TRUE(BuildZipArchive({{"object.json", BytesOf("{}")}}, 0, archive));
        return archive;
    }();
    struct Row {
        const char* name;
        std::string path;
        bool package;
    };
    // Name and content decide together. The endings json and parkobj are enough even for damaged
    // bytes. Another name needs a Zip archive or a brace as its first byte, so the blanks in
    // BLANK.DAT rule it out, while obj.json may begin with a byte order mark and blanks. The
    // ending dax, in capitals or not, excludes even a real archive. A path where nothing exists is
    // no package in spite of its ending.
    const Row rows[] = {
        {"a zip archive of any name", Fixture("GROUP.DAT", zip), true},
        {"json beginning with a brace", Fixture("thing.txt", BytesOf("{\"id\": 1}")), true},
        {"json file after blanks", Fixture("obj.json", BytesOf("\xEF\xBB\xBF \r\n\t{}")), true},
        {"damaged json file", Fixture("bad.json", BytesOf("\x07\x00\x00\x00")), true},
        {"blanks before a brace in another file", Fixture("BLANK.DAT", BytesOf("  {}")), false},
        {"an object file", Fixture("ROSE.DAT", MakePackageFile(1, "ROSE    ")), false},
        {"a template beginning with a brace", Fixture("TREES.DAX", BytesOf("{\x12\x28\x00")), false},
        {"a zip archive named as a template", Fixture("ZIPPED.dax", zip), false},
        {"a damaged parkobj", Fixture("broken.parkobj", BytesOf("nothing")), true},
        {"folder with object.json", (dir.Path() / "with").string(), true},
        {"folder without", (dir.Path() / "without").string(), false},
        {"nothing there", dir / "gone.json", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsParkObjPackage(row.path), row.package) << row.name;
}

} // namespace
