// corvane-cli parkobj: the OpenRCT2 object package of a group, from the command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <minizip/unzip.h>
#include <nlohmann/json.hpp>

#include "framework/Paths.h"
#include "CheckFixtures.h"
#include "support/CTempDir.h"
#include "support/FixtureFiles.h"
#include "support/ProgramRun.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// The object.json of a package, read back with minizip; null when there is none.
Json ObjectJsonOf(const std::string& path)
{
    // The handle is null when the file does not exist or is no Zip archive, and the caller then
    // gets a null value.
    unzFile zip = unzOpen(path.c_str());
    if (!zip)
        return nullptr;
    Json json;
    // The 1 asks for a comparison that heeds case, so OBJECT.JSON would not be taken for it. When
    // the entry is not found, json keeps the null it was made with.
    if (unzLocateFile(zip, "object.json", 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        unz_file_info info {};
        unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
        std::string text(info.uncompressed_size, '\0');
        unzReadCurrentFile(zip, text.data(), static_cast<unsigned>(text.size()));
        // Closing an entry that was read to its end reports a wrong CRC, so damaged data leaves
        // json null. The last argument of parse turns exceptions off: text that is not JSON gives
        // a discarded value, and the comparisons in the test fail.
        if (unzCloseCurrentFile(zip) == UNZ_OK)
            json = Json::parse(text, nullptr, false);
    }
    unzClose(zip);
    return json;
}

// corvane-cli with home, configuration and data folders of the test's own.
class ParkObjCliTest : public ::testing::Test {
protected:
    // Prepares what BuildGroup hands to the program. The member is not installed anywhere, so a
    // test that wants it found has to copy it or write an object for it.
    void SetUp() override
    {
        fs::create_directories(dir.Path() / "home/.config");
        bitmap = dir / "tab.bmp";
        WriteSolidBitmap8(bitmap, 20, 15, 100);
        member = dir / "ROSE.DAT";
        WriteBytes(member, MakeMemberFile(1, "ROSE    ", "Rose", "TREES   "));
    }

    // Reads the program's path and the environment afresh on each call, so folders that a test
    // adds to the sandbox are seen by its next run.
    ProgramResult Run(const std::vector<std::string>& args)
    {
        return RunProgram(CORVANE_CLI_PATH, args, {.environment = SandboxEnvironment(dir.Path().string()), .folder = {}});
    }

    // TREES.DAT: two names, the member, two tab sprites.
    std::string BuildGroup(int sprites = 2, const std::vector<std::string>& strings = {"0=Tree Group", "2=Arbres"})
    {
        std::vector<std::string> args = {"build", dir / "trees.dat", "--member", member};
        for (const std::string& text : strings)
            args.insert(args.end(), {"--string", text});
        for (int i = 0; i < sprites; ++i)
            args.insert(args.end(), {"--sprite", bitmap});
        // A check that does not end the function, because GoogleTest's ASSERT macros can be used
        // just where nothing is returned. After a failed build the caller goes on with a path that
        // may not exist.
        EXPECT_EQ(Run(args).status, 0);
        // Build puts the file's name in upper case: trees.dat is saved as TREES.DAT.
        return dir / "TREES.DAT";
    }

    CTempDir dir{"corvane-parkobj-cli"};
    std::string bitmap, member;
};

// Gives the command nothing but its input and output, to pin what it fills in by itself.
TEST_F(ParkObjCliTest, DefaultsNameTheGroupAfterItsObjectFile)
{
    const std::string group = BuildGroup();
    const std::string out = dir / "out.parkobj";
    const ProgramResult result = Run({"parkobj", group, out});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    // The name is kept as given.
    ASSERT_TRUE(fs::exists(out));
    Json json = ObjectJsonOf(out);
    // Made of custom, the kind of object and the object's name TREES in lower case.
    EXPECT_EQ(json["id"], "custom.scenery_group.trees");
    EXPECT_EQ(json["authors"], Json::array());
    EXPECT_EQ(json["version"], "1.0");
    // The field is written just when --original-id asks for it, as
    // OptionsGiveTheIdAuthorsVersionAndOriginalId shows.
    EXPECT_FALSE(json.contains("originalId"));
    // A member without an OpenRCT2 object is named by its flags as eight hex digits and its name
    // filled up to eight characters: flags 1 and ROSE give 00000001|ROSE and four spaces.
    EXPECT_EQ(json["properties"]["entries"], Json::array({"$DAT:00000001|ROSE    "}));
    EXPECT_EQ(json["properties"]["priority"], 40);
    // Language 0 becomes en-GB and language 2 fr-FR.
    EXPECT_EQ(json["strings"]["name"], Json({{"en-GB", "Tree Group"}, {"fr-FR", "Arbres"}}));
}

// A package that cannot be written names the file and the system's reason, as every other file
// message of the command line does.
TEST_F(ParkObjCliTest, AnUnwritablePackageNamesTheFileAndTheReason)
{
    const std::string group = BuildGroup();
    // A folder that bears the output's name, so that the file cannot be opened for writing
    // whatever the user's rights are.
    fs::create_directories(dir.Path() / "folder.parkobj");
    const struct {
        std::string out;
        const char* reason;
    } rows[] = {
        {dir / "none/out.parkobj", "No such file or directory"},
        {dir / "folder.parkobj", "Is a directory"},
    };
    for (const auto& row : rows) {
        const ProgramResult result = Run({"parkobj", group, row.out});
        EXPECT_EQ(result.status, 1);
        // Compares the whole error output, so a second message would fail the test as well.
        EXPECT_EQ(result.err, "error: Error writing " + row.out + ": " + row.reason + "\n");
    }
}

// The package is never written over a file it is made from: the opened file, the group's object
// file or a member's file that a template names, under any name; each is left as it was.
TEST_F(ParkObjCliTest, APackageIsNotWrittenOverTheFilesItIsMadeOf)
{
    ASSERT_EQ(Run({"build", dir / "trees.dax", "--string", "0=Trees", "--member", member, "--sprite", bitmap,
                   "--sprite", bitmap})
                  .status,
              0);
    // A template that remembers its object file.
    ASSERT_EQ(Run({"convert", dir / "TREES.DAX", dir / "trees.dat", dir / "trees.dax"}).status, 0);
    const std::string group = dir / "TREES.DAT";
    // A hard link is the same file under an unrelated name. Comparing paths would not notice it,
    // so the command has to compare the files themselves.
    fs::create_hard_link(member, dir / "rose-link.parkobj");
    // A template and its object file in a folder whose name goes beyond ASCII.
    fs::create_directory(PathFromUtf8(dir / "G\u00e4rten"));
    const std::string wide = dir / "G\u00e4rten/TREES.DAT";
    const std::string wideTemplate = dir / "G\u00e4rten/TREES.DAX";
    ASSERT_EQ(Run({"convert", dir / "TREES.DAX", wide, wideTemplate}).status, 0);
    const std::string wideLink = dir / "G\u00e4rten/LINK.DAT";
    // Both paths go through PathFromUtf8, because on Windows a path made from a plain string would
    // not be read as UTF-8.
    fs::create_hard_link(PathFromUtf8(wide), PathFromUtf8(wideLink));
    // The rows give the file that is opened, the output that must be refused and the file whose
    // bytes have to stay. The last two differ where the output is a hard link.
    const struct {
        const char* name;
        std::string in;
        std::string out;
        std::string kept;
    } rows[] = {
        {"the opened object file", group, group, group},
        {"the opened object file in a folder beyond ASCII", wide, wide, wide},
        {"the template's object file under another name beyond ASCII", wideTemplate, wideLink, wide},
        {"the opened template", dir / "TREES.DAX", dir / "TREES.DAX", dir / "TREES.DAX"},
        {"the template's object file", dir / "TREES.DAX", group, group},
        {"a member's file", dir / "TREES.DAX", member, member},
        {"a member's file under another name", dir / "TREES.DAX", dir / "rose-link.parkobj", member},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Read anew for each row, just before the command. Had an earlier row spoilt the file,
        // that row's own comparison would already have failed.
        const Bytes before = ReadBytes(row.kept);
        const ProgramResult result = Run({"parkobj", row.in, row.out});
        EXPECT_EQ(result.status, 1);
        // The message goes on to say which file the output is. That part differs from row to row
        // and is left open here.
        EXPECT_NE(result.err.find("error: Package not exported: " + row.out + " is "), std::string::npos) << result.err;
        // For the link rows this reads the original name, which would show a write made through
        // the link, as both names share one content.
        EXPECT_EQ(ReadBytes(row.kept), before);
    }
}

// Exports the same object twice, first with one image too few, then with the right number, so the
// refusal is shown to hang on the count alone.
TEST_F(ParkObjCliTest, SmallSceneryIsWrittenAsAScenerySmallPackage)
{
    const std::string group = BuildGroup();
    // --group takes the object file of a scenery group, and the new object names that group as its
    // primary one: TREES in the package below.
    std::vector<std::string> args = {"build", dir / "rose.dat", "--type", "small-scenery", "--string", "0=Rose",
                                     "--property", "height=24", "--group", group};
    for (int i = 0; i < 3; ++i)
        args.insert(args.end(), {"--sprite", bitmap});
    ASSERT_EQ(Run(args).status, 0);
    // Three images where the four view directions are needed.
    const ProgramResult refused = Run({"parkobj", dir / "ROSE.DAT", dir / "rose.parkobj", "--original-id"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("it has 3 images, and its flags call for 4"), std::string::npos) << refused.err;
    // The count is checked before anything is written, so a refused export leaves no file behind.
    EXPECT_FALSE(fs::exists(dir / "rose.parkobj"));

    // Adds a fourth sprite to the arguments used before; building again replaces ROSE.DAT.
    args.insert(args.end(), {"--sprite", bitmap});
    ASSERT_EQ(Run(args).status, 0);
    const ProgramResult result = Run({"parkobj", dir / "ROSE.DAT", dir / "rose.parkobj", "--original-id"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const Json json = ObjectJsonOf(dir / "rose.parkobj");
    EXPECT_EQ(json["id"], "custom.scenery_small.rose");
    EXPECT_EQ(json["objectType"], "scenery_small");
    // The first 18 characters are eight hex digits of flags, a bar, the eight characters of the
    // name and another bar. The checksum after them depends on the object's content and is not
    // compared.
    EXPECT_EQ(json["originalId"].get<std::string>().substr(0, 18), "00000001|ROSE    |");
    EXPECT_EQ(json["properties"]["height"], 24);
    // Here the group stands by its bare name without filling spaces, unlike the $DAT form of a
    // group's entries.
    EXPECT_EQ(json["properties"]["sceneryGroup"], "TREES");
    EXPECT_EQ(json["images"].size(), 4u);
    EXPECT_EQ(json["strings"]["name"], Json({{"en-GB", "Rose"}}));
}

TEST_F(ParkObjCliTest, OptionsGiveTheIdAuthorsVersionAndOriginalId)
{
    const std::string group = BuildGroup();
    const std::string out = dir / "ann.scenery_group.trees.parkobj";
    const ProgramResult result = Run({"parkobj", group, out, "--id", "ann.scenery_group.trees", "--author", "Ann Maker",
                                  "--author", "Bo Ström", "--version", "2.0", "--original-id"});
    ASSERT_EQ(result.status, 0) << result.err;
    Json json = ObjectJsonOf(out);
    EXPECT_EQ(json["id"], "ann.scenery_group.trees");
    // --author may be given more than once; the names keep their order, and letters beyond ASCII
    // come through unchanged.
    EXPECT_EQ(json["authors"], Json::array({"Ann Maker", "Bo Ström"}));
    EXPECT_EQ(json["version"], "2.0");
    // The expected value is worked out from the header of the file just built, since its checksum
    // changes with the content and cannot be written down beforehand.
    const tag_DATHEADER header = HeaderOf(ReadBytes(group));
    EXPECT_EQ(json["originalId"], OriginalId(header.flags, "TREES   ", header.checksum));
}

TEST_F(ParkObjCliTest, MembersInstalledAsOpenRct2ObjectsAreNamedByTheirIds)
{
    const std::string group = BuildGroup();
    const tag_DATHEADER rose = HeaderOf(ReadBytes(member));
    // This is what ties the two kinds of object together: the member's flags, name and checksum,
    // stated by an OpenRCT2 object as its originalId. Without such a match the entry would take
    // the $DAT form.
    const std::string originalId = OriginalId(rose.flags, "ROSE    ", rose.checksum);
    // Found in OpenRCT2's user object folder, and in a folder named with --objects.
    fs::create_directories(PathFromUtf8(dir / (SandboxOpenRct2Folder() + "/object")));
    WriteParkObj(dir / (SandboxOpenRct2Folder() + "/object/rose.parkobj"),
                 ObjectJson("ann.scenery_small.rose", "scenery_small", originalId, "Rose"));
    ASSERT_EQ(Run({"parkobj", group, dir / "a.parkobj"}).status, 0);
    EXPECT_EQ(ObjectJsonOf(dir / "a.parkobj")["properties"]["entries"], Json::array({"ann.scenery_small.rose"}));

    // The first object has to go, or the second export could still find the member there and would
    // not show that --objects is searched.
    fs::remove_all(PathFromUtf8(dir / SandboxOpenRct2Folder()));
    fs::create_directories(dir.Path() / "more");
    // An unpacked object.json in a folder serves as well as a .parkobj file.
    WriteText(dir / "more/object.json", ObjectJson("bo.scenery_small.rose", "scenery_small", originalId, "Rose"));
    ASSERT_EQ(Run({"parkobj", group, dir / "b.parkobj", "--objects", dir / "more"}).status, 0);
    EXPECT_EQ(ObjectJsonOf(dir / "b.parkobj")["properties"]["entries"], Json::array({"bo.scenery_small.rose"}));
}

// A text that OpenRCT2 has no locale for does not stop the export. It is left out, named on the
// error output as a message, and the status stays 0.
TEST_F(ParkObjCliTest, TextsLeftOutAreNamedAsMessages)
{
    const std::string group = BuildGroup(2, {"0=Trees", "12=Twelve"});
    const ProgramResult result = Run({"parkobj", group, dir / "t.parkobj"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "message: Left out of the OpenRCT2 object, which has no locale for it and shows the en-GB "
                          "name in its place: the text of language 12.\n");
}

// OpenRCT2 leaves out a package whose id an installed object has, unless it is the file replaced.
TEST_F(ParkObjCliTest, IdOfAnInstalledObjectIsRefusedUnlessItIsTheOutput)
{
    const std::string group = BuildGroup();
    fs::create_directories(PathFromUtf8(dir / (SandboxOpenRct2Folder() + "/object")));
    const std::string installed = dir / (SandboxOpenRct2Folder() + "/object/trees.parkobj");
    WriteParkObj(installed, ObjectJson("custom.scenery_group.trees", "scenery_group", "", "Trees"));
    const std::string out = dir / "out.parkobj";
    const ProgramResult refused = Run({"parkobj", group, out});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "error: The id custom.scenery_group.trees is already the id of the installed object " +
                               installed +
                               ": OpenRCT2 would report an object conflict and leave the package out. Choose another "
                               "id, or write the package over that file.\n");
    // The refusal comes before the output is opened, so no file is left at the other path.
    EXPECT_FALSE(fs::exists(out));

    const ProgramResult replaced = Run({"parkobj", group, installed});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    // The installed package had the name Trees, so Tree Group shows that the new content took its
    // place.
    EXPECT_EQ(ObjectJsonOf(installed)["strings"]["name"]["en-GB"], "Tree Group");
    // Another id settles the conflict while the installed package is still there.
    EXPECT_EQ(Run({"parkobj", group, out, "--id", "custom.scenery_group.trees2"}).status, 0);
}

// The group is opened from the very folder that OpenRCT2 reads. A package beside it would list the
// group twice, which is worth a warning but does not fail the export.
TEST_F(ParkObjCliTest, InstalledObjectFileOfTheGroupIsAWarningWithoutOriginalId)
{
    fs::create_directories(PathFromUtf8(dir / (SandboxOpenRct2Folder() + "/object")));
    const std::string installed = dir / (SandboxOpenRct2Folder() + "/object/TREES.DAT");
    fs::copy_file(BuildGroup(), installed);
    const ProgramResult warned = Run({"parkobj", installed, dir / "a.parkobj"});
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.err, "warning: The group's object file is installed as " + installed +
                              ": without originalId OpenRCT2 lists both it and the package, and the group appears "
                              "twice. Writing originalId (--original-id, or \"Replace the group's .DAT in existing "
                              "parks\") avoids that.\n");
    // With originalId in the package the same export is silent, so the warning depends on that
    // option.
    const ProgramResult quiet = Run({"parkobj", installed, dir / "b.parkobj", "--original-id"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
}

// A group that build accepts but the export must refuse. The error is the start of the message,
// and the name becomes part of the test's name, so it has to be letters, digits and underscores.
struct RefusalRow {
    const char* name;
    int sprites;
    std::vector<std::string> strings;
    const char* error;
};

class ParkObjCliRefusalTest : public ParkObjCliTest, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(ParkObjCliRefusalTest, FailsWithTheMessageAndWritesNothing)
{
    const RefusalRow& row = GetParam();
    // BuildGroup checks that the build succeeds, so the failure that follows belongs to the export
    // and not to the making of the group.
    const std::string group = BuildGroup(row.sprites, row.strings);
    const std::string out = dir / "out.parkobj";
    const ProgramResult result = Run({"parkobj", group, out});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(std::string("error: ") + row.error), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(out));
}

// The first row has one tab sprite instead of the two that BuildGroup gives by default. The second
// has a text for language 0 made of a space, a tab and a space, which counts as no name.
INSTANTIATE_TEST_SUITE_P(
    Groups, ParkObjCliRefusalTest,
    ::testing::Values(
        RefusalRow{"OneSprite", 1, {"0=Trees"}, "The group cannot be exported for OpenRCT2: it has 1 sprite,"},
        RefusalRow{"NoNameThatOpenRct2Shows", 2, {"0= \t "},
                   "The group cannot be exported for OpenRCT2: it has no name in a language that OpenRCT2 reads"}),
    [](const ::testing::TestParamInfo<RefusalRow>& info) { return std::string(info.param.name); });

TEST_F(ParkObjCliTest, UsageErrors)
{
    const std::string group = BuildGroup();
    // The first row spells out its type so that the element type of the list can be deduced; from
    // bare braces alone it could not. The version rows cover an empty value, words, an empty part,
    // a negative number, a part above 65535 and four parts.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"parkobj", group}, {"parkobj", group, dir / "a.parkobj", dir / "b.parkobj"},
          {"parkobj", group, dir / "a.parkobj", "--id"}, {"parkobj", group, dir / "a.parkobj", "--id", ""},
          {"parkobj", group, dir / "a.parkobj", "--version", ""},
          {"parkobj", group, dir / "a.parkobj", "--version", "banana"},
          {"parkobj", group, dir / "a.parkobj", "--version", "v1.0"},
          {"parkobj", group, dir / "a.parkobj", "--version", "1..2"},
          {"parkobj", group, dir / "a.parkobj", "--version", "-1"},
          {"parkobj", group, dir / "a.parkobj", "--version", "70000.1"},
          {"parkobj", group, dir / "a.parkobj", "--version", "1.2.3.4"},
#ifndef _WIN32
          // Windows command lines are UTF-16: no program can be handed bytes that are not UTF-8.
          {"parkobj", group, dir / "a.parkobj", "--author", "\xFF"},
#endif
          {"parkobj", group, dir / "a.parkobj", "--objects", dir / "missing"},
          {"parkobj", group, dir / "a.parkobj", "--colour"}}) {
        const ProgramResult result = Run(args);
        EXPECT_EQ(result.status, 2) << args.back();
        // The rows that name an output share this path, so a file written by any of them would
        // show here.
        EXPECT_FALSE(fs::exists(dir / "a.parkobj"));
        // True for the rows that end in a version value. The shortest row has three arguments, so
        // the index cannot fall below 0.
        if (args[args.size() - 2] == "--version") {
            // Takes the text up to the first line feed, leaving open what is printed after the
            // message.
            EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
                      "corvane-cli: --version takes one to three numbers from 0 to 65535 separated by dots, such as 1, "
                      "1.0 or 2.10.3: " +
                          args.back());
        }
    }
    // The same path and option with a good value, to show that the rows failed for their values
    // and not for anything they share.
    EXPECT_EQ(Run({"parkobj", group, dir / "a.parkobj", "--version", "2.10.3"}).status, 0);
    EXPECT_EQ(ObjectJsonOf(dir / "a.parkobj")["version"], "2.10.3");
}

// The group's package read back by every command that opens a file, its members found in --objects.
TEST_F(ParkObjCliTest, PackagesOpenInEveryCommandAndConvertBackToTheObjectFile)
{
    const std::string group = BuildGroup();
    fs::create_directories(dir.Path() / "objects");
    // Convert needs the member's object file to fill in the checksum, which the package's $DAT
    // entry does not hold.
    fs::copy_file(member, dir.Path() / "objects/ROSE.DAT");
    const std::string package = dir / "trees.parkobj";
    ASSERT_EQ(Run({"parkobj", group, package, "--id", "ann.scenery_group.trees", "--author", "Ann", "--version", "1.5",
                   "--objects", dir / "objects"})
                  .status,
              0);
    fs::create_directories(dir.Path() / "back");
    const ProgramResult converted = Run({"convert", package, dir / "back/TREES.DAT", "--objects", dir / "objects"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(converted.err, "");
    // The object file made from the package equals the one it was exported from, byte for byte, so
    // nothing in this group is lost on the way there and back.
    EXPECT_EQ(ReadBytes(dir / "back/TREES.DAT"), ReadBytes(group));

    EXPECT_EQ(Run({"check", package, "--objects", dir / "objects"}).out, package + ": OK\n");
    const ProgramResult info = Run({"info", package, "--objects", dir / "objects"});
    ASSERT_EQ(info.status, 0) << info.err;
    const Json printed = Json::parse(info.out);
    EXPECT_EQ(printed["packages"][0]["name"], "ROSE    ");
    // What info tells of the package itself. The original_id is empty because the export was not
    // asked to write one.
    EXPECT_EQ(printed["package"], (Json{{"id", "ann.scenery_group.trees"},
                                        {"authors", {"Ann"}},
                                        {"version", "1.5"},
                                        {"original_id", ""},
                                        {"names", Json::object()},
                                        {"entries", Json::array()}}));
    EXPECT_EQ(Run({"sprites", package, dir / "sprites", "--objects", dir / "objects"}).status, 0);
    EXPECT_TRUE(fs::exists(dir.Path() / "sprites/001.bmp"));
    // Written again, the package proposes what it said.
    ASSERT_EQ(Run({"parkobj", package, dir / "again.parkobj", "--objects", dir / "objects"}).status, 0);
    const Json again = ObjectJsonOf(dir / "again.parkobj");
    // No --id, --author or --version was given this time, so these values can come just from the
    // package that was opened, not from the defaults such as custom.scenery_group.trees.
    EXPECT_EQ(again["id"], "ann.scenery_group.trees");
    EXPECT_EQ(again["authors"], Json::array({"Ann"}));
    EXPECT_EQ(again["version"], "1.5");
    EXPECT_EQ(again["properties"]["entries"], Json::array({"$DAT:00000001|ROSE    "}));

    // Without the member's file it is a member without one, and the message says so.
    const ProgramResult alone = Run({"convert", package, dir / "ALONE.DAT"});
    // A member that cannot be found is no error: the object file is written all the same, with 0
    // as the member's checksum.
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.err, "message: trees.parkobj: No installed object file has the name of ROSE, so its checksum is "
                         "0.\n");
    WriteBytes(dir / "bad.parkobj", BytesOf("not a zip"));
    const ProgramResult broken = Run({"info", dir / "bad.parkobj"});
    EXPECT_EQ(broken.status, 1);
    // The message gives the file's name without its folder.
    EXPECT_EQ(broken.err, "error: bad.parkobj is not an OpenRCT2 package that can be opened: it is not a Zip "
                          "archive.\n");
}

// Small scenery goes to a package and back through the same property names, its primary group
// found again among the installed objects.
TEST_F(ParkObjCliTest, SmallSceneryPackagesConvertBackToTheObjectFile)
{
    fs::create_directories(dir.Path() / "objects");
    const std::string group = BuildGroup();
    // The package names its scenery group by name, so the group's object file must be among the
    // installed objects for convert to restore the full reference.
    fs::copy_file(group, dir.Path() / "objects/TREES.DAT");
    // Two sets, so that plain and animated scenery both make the trip. The first has a negative
    // removal price, the second a list of frame offsets.
    const std::vector<std::vector<std::string>> properties = {
        {"--property", "price=12", "--property", "removal-price=-3", "--property", "height=40", "--property",
         "cursor=CURSOR_TREE_DOWN", "--property", "isRotatable=true", "--property", "shape=2/4+D"},
        {"--property", "isAnimated=true", "--property", "animation-delay=3", "--property", "animation-mask=7",
         "--property", "frames=2", "--property", "frame-offsets=0,1", "--property", "hasGlass=true"},
    };
    for (const std::vector<std::string>& set : properties) {
        std::vector<std::string> args = {"build", dir / "tree1.dat", "--type", "small-scenery", "--string",
                                         "0=Oak", "--string", "2=Chene", "--group", group};
        args.insert(args.end(), set.begin(), set.end());
        // Sixteen sprites meet the image count that the export works out from the flags, for
        // either set; with too few it refuses, as the three of ROSE.DAT show.
        for (int i = 0; i < 16; ++i)
            args.insert(args.end(), {"--sprite", bitmap});
        const ProgramResult built = Run(args);
        ASSERT_EQ(built.status, 0) << built.err;
        const std::string package = dir / "tree1.parkobj";
        // Clears the package of the pass before, so the export writes a new file each time.
        // Removing a file that does not exist is no error, which suits the first pass.
        fs::remove(package);
        const ProgramResult packed = Run({"parkobj", dir / "TREE1.DAT", package, "--objects", dir / "objects"});
        ASSERT_EQ(packed.status, 0) << packed.err;
        fs::create_directories(dir.Path() / "back");
        const ProgramResult converted = Run({"convert", package, dir / "back/TREE1.DAT", "--objects", dir / "objects"});
        ASSERT_EQ(converted.status, 0) << converted.err;
        // Silence matters here: a group that was not found would be expected to show up as a
        // message, as the member does in the test above.
        EXPECT_EQ(converted.err, "");
        // On failure set[1], the first property such as price=12, tells which set it was.
        EXPECT_EQ(ReadBytes(dir / "back/TREE1.DAT"), ReadBytes(dir / "TREE1.DAT")) << set[1];
    }
}

TEST_F(ParkObjCliTest, HelpNamesTheCommand)
{
    // Looks for the usage line within the help on standard output, so a change to the command's
    // options has to be made here too.
    EXPECT_NE(Run({"--help"}).out.find("parkobj IN OUT.parkobj [--id ID] [--author NAME]... [--version V]"),
              std::string::npos);
}

} // namespace
