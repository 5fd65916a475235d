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
    unzFile zip = unzOpen(path.c_str());
    if (!zip)
        return nullptr;
    Json json;
    if (unzLocateFile(zip, "object.json", 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        unz_file_info info {};
        unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
        std::string text(info.uncompressed_size, '\0');
        unzReadCurrentFile(zip, text.data(), static_cast<unsigned>(text.size()));
        if (unzCloseCurrentFile(zip) == UNZ_OK)
            json = Json::parse(text, nullptr, false);
    }
    unzClose(zip);
    return json;
}

// corvane-cli with home, configuration and data folders of the test's own.
class ParkObjCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir.Path() / "home/.config");
        bitmap = dir / "tab.bmp";
        WriteSolidBitmap8(bitmap, 20, 15, 100);
        member = dir / "ROSE.DAT";
        WriteBytes(member, MakeMemberFile(1, "ROSE    ", "Rose", "TREES   "));
    }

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
        EXPECT_EQ(Run(args).status, 0);
        return dir / "TREES.DAT";
    }

    CTempDir dir{"corvane-parkobj-cli"};
    std::string bitmap, member;
};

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
    EXPECT_EQ(json["id"], "custom.scenery_group.trees");
    EXPECT_EQ(json["authors"], Json::array());
    EXPECT_EQ(json["version"], "1.0");
    EXPECT_FALSE(json.contains("originalId"));
    EXPECT_EQ(json["properties"]["entries"], Json::array({"$DAT:00000001|ROSE    "}));
    EXPECT_EQ(json["properties"]["priority"], 40);
    EXPECT_EQ(json["strings"]["name"], Json({{"en-GB", "Tree Group"}, {"fr-FR", "Arbres"}}));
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
    EXPECT_EQ(json["authors"], Json::array({"Ann Maker", "Bo Ström"}));
    EXPECT_EQ(json["version"], "2.0");
    const tag_DATHEADER header = HeaderOf(ReadBytes(group));
    EXPECT_EQ(json["originalId"], OriginalId(header.flags, "TREES   ", header.checksum));
}

TEST_F(ParkObjCliTest, MembersInstalledAsOpenRct2ObjectsAreNamedByTheirIds)
{
    const std::string group = BuildGroup();
    const tag_DATHEADER rose = HeaderOf(ReadBytes(member));
    const std::string originalId = OriginalId(rose.flags, "ROSE    ", rose.checksum);
    // Found in OpenRCT2's user object folder, and in a folder named with --objects.
    fs::create_directories(PathFromUtf8(dir / (SandboxOpenRct2Folder() + "/object")));
    WriteParkObj(dir / (SandboxOpenRct2Folder() + "/object/rose.parkobj"),
                 ObjectJson("ann.scenery_small.rose", "scenery_small", originalId, "Rose"));
    ASSERT_EQ(Run({"parkobj", group, dir / "a.parkobj"}).status, 0);
    EXPECT_EQ(ObjectJsonOf(dir / "a.parkobj")["properties"]["entries"], Json::array({"ann.scenery_small.rose"}));

    fs::remove_all(PathFromUtf8(dir / SandboxOpenRct2Folder()));
    fs::create_directories(dir.Path() / "more");
    WriteText(dir / "more/object.json", ObjectJson("bo.scenery_small.rose", "scenery_small", originalId, "Rose"));
    ASSERT_EQ(Run({"parkobj", group, dir / "b.parkobj", "--objects", dir / "more"}).status, 0);
    EXPECT_EQ(ObjectJsonOf(dir / "b.parkobj")["properties"]["entries"], Json::array({"bo.scenery_small.rose"}));
}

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
    EXPECT_FALSE(fs::exists(out));

    const ProgramResult replaced = Run({"parkobj", group, installed});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(ObjectJsonOf(installed)["strings"]["name"]["en-GB"], "Tree Group");
    EXPECT_EQ(Run({"parkobj", group, out, "--id", "custom.scenery_group.trees2"}).status, 0);
}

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
    const ProgramResult quiet = Run({"parkobj", installed, dir / "b.parkobj", "--original-id"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
}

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
    const std::string group = BuildGroup(row.sprites, row.strings);
    const std::string out = dir / "out.parkobj";
    const ProgramResult result = Run({"parkobj", group, out});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(std::string("error: ") + row.error), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(out));
}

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
        EXPECT_FALSE(fs::exists(dir / "a.parkobj"));
        if (args[args.size() - 2] == "--version") {
            EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
                      "corvane-cli: --version takes one to three numbers from 0 to 65535 separated by dots, such as 1, "
                      "1.0 or 2.10.3: " +
                          args.back());
        }
    }
    EXPECT_EQ(Run({"parkobj", group, dir / "a.parkobj", "--version", "2.10.3"}).status, 0);
    EXPECT_EQ(ObjectJsonOf(dir / "a.parkobj")["version"], "2.10.3");
}

TEST_F(ParkObjCliTest, HelpNamesTheCommand)
{
    EXPECT_NE(Run({"--help"}).out.find("parkobj IN OUT.parkobj [--id ID] [--author NAME]... [--version V]"),
              std::string::npos);
}

} // namespace
