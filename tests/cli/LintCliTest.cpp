/*
 * Runs the lint command of corvane-cli as a separate process and checks its exit status, its
 * output lines, its JSON and its error text. A test first makes a group, mostly with the program's
 * own build command, then lints the saved file, whose name build has put in upper case:
 * mygroup.dat is looked for as MYGROUP.DAT. Errors make the status 1, warnings and notes leave it
 * 0, and a wrong command line gives 2. The fixture supplies a group with nothing to find, so a
 * test adds one fault and can compare what is printed exactly.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "framework/Paths.h"
#include "CheckFixtures.h"
#include "support/FixtureFiles.h"
#include "support/CTempDir.h"
#include "support/ProgramRun.h"

namespace fs = std::filesystem;

namespace {

// Splits text at line feeds. A line feed at the end adds no empty line, so "a\n" and "a" both give
// one line, and an empty text gives none; the tests rely on this when they count findings.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // When no line feed is left, end is npos and end - start is a huge count, which substr
        // cuts to the rest of the text.
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// corvane-cli with a home, configuration and data folders of the test's own, so that only the
// objects the test installs are found.
class LintCliTest : public ::testing::Test {
protected:
    // Makes the bitmap and the member before each test, since CleanBuild passes both paths on to
    // the program, which has to find the files there.
    void SetUp() override
    {
        fs::create_directories(dir.Path() / "objects");
        fs::create_directories(dir.Path() / "home/.config");
        bitmap = dir / "tab.bmp";
        WriteSolidBitmap8(bitmap, 20, 15, 100);
        tree = dir / "objects/TREE1.DAT";
        // The member names MYGROUP as its primary group. In a group saved under another name it
        // draws a member-group note, as TooManyMembersIsAnErrorOnlyForTheOriginalGame shows.
        WriteBytes(tree, MakeMemberFile(1, "TREE1   ", "Oak", "MYGROUP "));
    }

    // Passes args on as they are, so the command's name must be among them. The environment points
    // into the temporary folder, where tests also put OpenRCT2's folders when they want them
    // found.
    ProgramResult Run(const std::vector<std::string>& args)
    {
        return RunProgram(CORVANE_CLI_PATH, args, {.environment = SandboxEnvironment(dir.Path().string()), .folder = {}});
    }

    // A group with a UK English name, two tab sprites and the installed member: nothing to find.
    std::vector<std::string> CleanBuild(const std::string& out, bool withMember = true)
    {
        std::vector<std::string> args = {"build", out, "--string", "0=My Group", "--sprite", bitmap, "--sprite", bitmap};
        // Left out for groups not called MYGROUP, where TREE1 would add a finding of its own.
        if (withMember)
            args.insert(args.end(), {"--member", tree});
        return args;
    }

    // GoogleTest makes a new fixture object for each test, so each has a temporary folder of its
    // own and cannot see objects that another test installed.
    CTempDir dir{"corvane-lint"};
    std::string bitmap, tree;
};

// Covers both forms that build writes, the object file and the template. TREE1 lies in the folder
// given with --objects, so it counts as installed.
TEST_F(LintCliTest, CleanGroupPrintsNothingAndSucceeds)
{
    ASSERT_EQ(Run(CleanBuild(dir / "mygroup.dat")).status, 0);
    ASSERT_EQ(Run(CleanBuild(dir / "mygroup.dax")).status, 0);
    for (const char* file : {"MYGROUP.DAT", "MYGROUP.DAX"}) {
        const ProgramResult result = Run({"lint", dir / file, "--objects", dir / "objects"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "") << file;
    }
}

// One fault for the clean group and what lint must make of it. The name serves three ends: it is
// the test's name, so it may hold just letters, digits and underscores; it is the file's name; and
// in the clashing row it is also the object name that collides.
struct CliFaultRow {
    const char* name;
    std::vector<std::string> buildExtra;  // after the clean build's arguments
    std::vector<std::string> lintExtra;   // after "lint FILE --objects DIR"
    const char* line;                     // the start of the expected line after "FILE: "
    int status;
};

// Takes its set-up and helpers from LintCliTest, so a row's group is built in a fresh folder like
// that of the other tests.
class LintCliFaultTest : public LintCliTest, public ::testing::WithParamInterface<CliFaultRow> {};

// Builds the clean group with the row's extra arguments, lints it and expects exactly one line. A
// row therefore also shows that its fault sets off no second rule.
TEST_P(LintCliFaultTest, PrintsTheFindingAndExitsByItsLevel)
{
    const CliFaultRow& row = GetParam();
    // A group of the same name installed under other flags.
    fs::create_directories(dir.Path() / "objects/OTHER");
    // Lies in a subfolder of the one given with --objects, so the clashing row also needs the
    // search to go below the top folder. The other rows have different names and are not touched
    // by it.
    WriteBytes(dir / "objects/OTHER/CLASHING.DAT", MakeObjectFile(0x87, "CLASHING", MakeGroupData({}, {}, {}, {})));

    std::vector<std::string> build = CleanBuild(dir / (std::string(row.name) + ".dat"), false);
    // The option belongs before the command's name, hence the insertion at the front.
    build.insert(build.begin(), "--yes");
    build.insert(build.end(), row.buildExtra.begin(), row.buildExtra.end());
    const ProgramResult built = Run(build);
    ASSERT_EQ(built.status, 0) << built.err;

    // Build saves stock.dat as STOCK.DAT, and on a file system that tells case apart lint must be
    // given that spelling. The cast to unsigned char is needed because toupper is undefined for
    // negative values.
    std::string upper = row.name;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string saved = dir / (upper + ".DAT");
    std::vector<std::string> lint = {"lint", saved, "--objects", dir / "objects"};
    lint.insert(lint.end(), row.lintExtra.begin(), row.lintExtra.end());
    const ProgramResult result = Run(lint);
    EXPECT_EQ(result.status, row.status) << result.out;
    const std::vector<std::string> lines = Lines(result.out);
    // An assertion that ends the test, because lines[0] below does not exist when nothing was
    // printed.
    ASSERT_EQ(lines.size(), 1u) << result.out;
    // With 0 as its position rfind tries just the start of the line, so this asks whether the line
    // begins with the text. Rows can thus leave out the end of a long message.
    EXPECT_EQ(lines[0].rfind(saved + ": " + row.line, 0), 0u) << lines[0];
}

// Writes 128 member files and returns the --member arguments for them. The names run from M1000000
// to M1000127, each exactly the eight characters of an object name and each different. They name
// TOOMANY as their group, so in that group they draw no member-group note.
std::vector<std::string> ManyMembers(const std::string& folder)
{
    std::vector<std::string> args;
    for (int i = 0; i < 128; ++i) {
        std::string name = "M";
        name += std::to_string(1000000 + i);
        std::string path = folder;
        path += '/';
        path += name;
        path += ".DAT";
        WriteBytes(path, MakeMemberFile(1, name.c_str(), "Member", "TOOMANY "));
        args.push_back("--member");
        args.push_back(path);
    }
    return args;
}

// The fixed row spells 270 bytes as 540 hex digits: 16 zeros for bytes 0 to 7, 01 for byte 0x008,
// 510 zeros up to byte 0x107, then 28 at byte 0x108 and five zero bytes. Byte 0x108 lies outside
// the two ranges the rule names, so one byte is reported, not two. The two formatting rows hold
// the same text "Arbres~", which is a warning for rct2 and draws nothing for openrct2.
INSTANTIATE_TEST_SUITE_P(
    Rows, LintCliFaultTest,
    ::testing::Values(
        CliFaultRow{"stock", {"--stock"}, {}, "error: stock-flag: ", 1},
        CliFaultRow{"clashing", {}, {}, "error: name-clash: the name CLASHING is also the name of the official object", 1},
        CliFaultRow{"formatting", {"--string", "2=Arbres~"}, {"--target", "rct2"}, "warning: string-format-code: ", 0},
        CliFaultRow{"formatting_openrct2", {"--string", "2=Arbres~", "--string", "3= "}, {"--target", "openrct2"},
                    "note: string-blank: ", 0},
        CliFaultRow{"fixed",
                    {"--fixed", std::string(16, '0') + "01" + std::string(540 - 18 - 12, '0') + "280000000000"},
                    {},
                    "warning: runtime-bytes: 1 fixed data byte that the game fills on load (0x000-0x107 and 0x109) "
                    "is not zero: 0x008",
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LintCliTest, UndecodableTextIsAnError)
{
    // corvane-cli build refuses such a text, so the object file is made by hand.
    const std::string group = dir / "ODDTEXT.DAT";
    WriteBytes(group, MakeObjectFile(0x07, "ODDTEXT ", MakeGroupData({}, {{0, "Odd"}, {2, "Arbres\xFF"}}, {}, {})));
    const ProgramResult result = Run({"lint", group, "--objects", dir / "objects"});
    EXPECT_EQ(result.status, 1);
    // Checks the first line alone and stops before the bad byte, leaving open how that byte is
    // shown and which findings follow. With at(0) an empty output fails the test by an exception
    // instead of reading past the end.
    EXPECT_EQ(Lines(result.out).at(0).rfind(group + ": error: string-undecodable: the text \"Arbres", 0), 0u)
        << result.out;
}

TEST_F(LintCliTest, MissingMemberIsAWarningOnlyWithAnIndex)
{
    ASSERT_EQ(Run(CleanBuild(dir / "mygroup.dat")).status, 0);
    const std::string group = dir / "MYGROUP.DAT";
    fs::create_directories(dir.Path() / "empty");
    // An empty folder still makes an index, one that does not hold TREE1. That is a warning, so
    // the status stays 0.
    const ProgramResult missing = Run({"lint", group, "--objects", dir / "empty"});
    EXPECT_EQ(missing.status, 0);
    EXPECT_EQ(missing.out, group + ": warning: member-missing: member 1 (TREE1) is not installed: no object of that "
                                   "name was found\n");
    // No folder at all: no index, so nothing can be missing.
    const ProgramResult noIndex = Run({"lint", group});
    // Without --objects lint turns to its default folders, and this test has put none of those in
    // the sandbox.
    EXPECT_EQ(noIndex.status, 0);
    EXPECT_EQ(noIndex.out, "");
}

// The same group is linted for three targets. For both games together the stricter level holds, an
// error with status 1; for OpenRCT2 alone it is a note with status 0.
TEST_F(LintCliTest, TooManyMembersIsAnErrorOnlyForTheOriginalGame)
{
    std::vector<std::string> build = {"build", dir / "toomany.dat", "--string", "0=Many", "--sprite", bitmap,
                                      "--sprite", bitmap, "--member", tree};
    // The files go into the folder that lint later searches, so the made-up members count as
    // installed and no member-missing lines appear.
    const std::vector<std::string> members = ManyMembers(dir / "objects");
    // Added after TREE1, which stays member 1 in the messages. 1 + 128 members make 129, one more
    // than the original game has room for.
    build.insert(build.end(), members.begin(), members.end());
    ASSERT_EQ(Run(build).status, 0);
    const std::string group = dir / "TOOMANY.DAT";
    struct Row {
        const char* target;
        int status;
        const char* level;
    };
    for (const Row& row : {Row{"both", 1, "error"}, Row{"rct2", 1, "error"}, Row{"openrct2", 0, "note"}}) {
        const ProgramResult result = Run({"lint", "--target", row.target, group, "--objects", dir / "objects"});
        EXPECT_EQ(result.status, row.status) << row.target;
        // TREE1 names MYGROUP as its group, the made-up members this one.
        EXPECT_EQ(result.out, group + ": " + row.level +
                                  ": too-many-members: the group has 129 members; the original game has room for 128\n" +
                                  group + ": note: member-group: member 1 (TREE1) names MYGROUP as its primary scenery "
                                          "group (in " + tree +
                                  ") and may show up in that group's tab instead; setting its primary group to this "
                                  "group (Small Scenery Properties, or corvane-cli build --group) mends it\n")
            << row.target;
    }
}

// A file that cannot be opened becomes a finding on standard output and does not end the run. The
// good file, given first, prints nothing, and the other two get their lines in the order of the
// arguments.
TEST_F(LintCliTest, FilesThatCannotBeOpenedAreErrorFindings)
{
    ASSERT_EQ(Run(CleanBuild(dir / "mygroup.dat")).status, 0);
    Bytes damaged = ReadBytes(dir / "MYGROUP.DAT");
    // One changed bit is enough for the file to be refused for its checksum. The copy gets a new
    // name, so MYGROUP.DAT stays good.
    damaged[12] ^= 1;
    WriteBytes(dir / "DAMAGED.DAT", damaged);
    const ProgramResult result =
        Run({"lint", dir / "MYGROUP.DAT", dir / "DAMAGED.DAT", dir / "missing.dax", "--objects", dir / "objects"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, dir / "DAMAGED.DAT" + ": error: open-failed: Invalid Checksum\n" + dir / "missing.dax" +
                              ": error: open-failed: Error Opening File: " + dir / "missing.dax" +
                              ": No such file or directory\n");
    // A name with a line break in it cannot forge a line of its own.
    const std::string forged = dir / "x.dax\n/y.dax: error: forged: text";
    // Quoted: the line break shown as \n, a backslash (Windows' separator) doubled.
    std::string expected = "\"";
    for (const char c : forged)
        expected += c == '\n' ? std::string("\\n") : c == '\\' ? std::string("\\\\") : std::string(1, c);
    // The message repeats the name, and there the line break is a space instead of a quoted \n.
    // The whole finding stays on one line either way.
    expected += "\": error: open-failed: Error Opening File: " + dir / "x.dax /y.dax: error: forged: text" +
                ": No such file or directory\n";
    EXPECT_EQ(Run({"lint", forged, "--objects", dir / "objects"}).out, expected);
}

// Findings that cannot be written are a failure, whatever their levels, in both forms.
TEST_F(LintCliTest, FindingsThatCannotBeWrittenFail)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // The group is made to have one warning, so that lint has something to write and would still
    // exit with 0. A status of 1 below can then come just from the failed writing.
    std::vector<std::string> build = CleanBuild(dir / "mygroup.dat");
    build.insert(build.end(), {"--string", "2=Arbres~"}); // one warning: a formatting code
    ASSERT_EQ(Run(build).status, 0);
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, std::vector<std::string>{"--json"}}) {
        std::vector<std::string> args = {"lint", dir / "MYGROUP.DAT", "--objects", dir / "objects"};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProgramResult written = Run(args);
        ASSERT_EQ(written.status, 0);
        ASSERT_NE(written.out.find("string-format-code"), std::string::npos) << written.out;
        // The shell takes the program's path as $0 and the arguments as $@, so nothing in them is
        // parsed again as shell text. With exec the program replaces the shell, and the status is
        // its own.
        std::vector<std::string> toFull = {"-c", "exec \"$0\" \"$@\" >/dev/full", CORVANE_CLI_PATH};
        toFull.insert(toFull.end(), args.begin(), args.end());
        const ProgramResult result =
            RunProgram("/bin/sh", toFull, {.environment = SandboxEnvironment(dir.Path().string()), .folder = {}});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "error: Error writing the findings to standard output\n");
    }
}

TEST_F(LintCliTest, JsonGivesOneObjectPerFile)
{
    // A stock group without a name in language 0 and without sprites, whose one text is blank.
    // That makes one error, two warnings and one note, four findings together.
    ASSERT_EQ(Run({"--yes", "build", dir / "stock.dat", "--stock", "--string", "3=  "}).status, 0);
    ASSERT_EQ(Run(CleanBuild(dir / "mygroup.dat")).status, 0);
    const ProgramResult result =
        Run({"lint", "--json", dir / "STOCK.DAT", dir / "MYGROUP.DAT", "--objects", dir / "objects"});
    // One faulty file decides the status of the run, though the second file has no findings.
    EXPECT_EQ(result.status, 1);
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 2u) << result.out;
    const auto stock = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(stock["file"], dir / "STOCK.DAT");
    EXPECT_EQ(stock["errors"], 1);
    EXPECT_EQ(stock["warnings"], 2);
    EXPECT_EQ(stock["notes"], 1);
    ASSERT_EQ(stock["findings"].size(), 4u);
    EXPECT_EQ(stock["findings"][0]["rule"], "stock-flag");
    EXPECT_EQ(stock["findings"][0]["level"], "error");
    EXPECT_EQ(stock["findings"][0]["item"], "object");
    EXPECT_TRUE(stock["findings"][0]["index"].is_null());
    EXPECT_EQ(stock["findings"][1]["rule"], "string-blank");
    EXPECT_EQ(stock["findings"][1]["item"], "strings");
    // The index is the place in the list counted from 0, not the language: the text is for
    // language 3 but is the first one. A finding about the object as a whole has null here.
    EXPECT_EQ(stock["findings"][1]["index"], 0);
    EXPECT_EQ(stock["findings"][2]["rule"], "string-missing");
    EXPECT_EQ(stock["findings"][3]["rule"], "tab-images");
    const auto clean = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(clean["file"], dir / "MYGROUP.DAT");
    // A file with nothing to find still gets its line, with an empty array, so the lines can be
    // matched to the files.
    EXPECT_EQ(clean["findings"], nlohmann::json::array());
}

// Gives no --objects, so the objects must come from the default folders inside the sandbox, which
// are filled one after another.
TEST_F(LintCliTest, DefaultFoldersAreTheGamesAndOpenRct2s)
{
    ASSERT_EQ(Run(CleanBuild(dir / "mygroup.dat")).status, 0);
    const std::string group = dir / "MYGROUP.DAT";
    // The game folder named by OpenRCT2's configuration holds the member...
    fs::create_directories(dir.Path() / "game/ObjData");
    fs::copy_file(tree, dir / "game/ObjData/TREE1.DAT");
    fs::create_directories(PathFromUtf8(dir / (SandboxOpenRct2Folder() + "/object/sub")));
    WriteText(dir / (SandboxOpenRct2Folder() + "/config.ini"), "[general]\ngame_path = \"" + dir / "game" + "\"\n");
    EXPECT_EQ(Run({"lint", group}).out, "");
    // ...OpenRCT2's user folder an object of the group's name, the bundled folder another.
    WriteParkObj(dir / (SandboxOpenRct2Folder() + "/object/sub/mine.parkobj"),
                 ObjectJson("me.scenery_group.mygroup", "scenery_group", OriginalId(7, "MYGROUP ", 42), "Mine"));
    ProgramResult result = Run({"lint", group});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("error: name-clash: the name MYGROUP is also the name of the installed object "
                              "me.scenery_group.mygroup"),
              std::string::npos)
        << result.out;
    // Removed so that the clash found next can come from the shared data folder alone.
    fs::remove(dir / (SandboxOpenRct2Folder() + "/object/sub/mine.parkobj"));
#ifndef _WIN32
    // OpenRCT2's own objects, in the system's shared data folders (on Windows they lie in its
    // program folder instead).
    fs::create_directories(dir.Path() / "data/openrct2/object/rct2.scenery_group.mygroup");
    WriteText(dir / "data/openrct2/object/rct2.scenery_group.mygroup/object.json",
              ObjectJson("rct2.scenery_group.mygroup", "scenery_group", OriginalId(0x87, "MYGROUP ", 42), "Mine"));
    result = Run({"lint", group});
    EXPECT_NE(result.out.find("name-clash: the name MYGROUP is also the name of the official object"),
              std::string::npos)
        << result.out;
#endif
}

// A row is a whole command line, beginning with the command's name.
class LintCliUsageTest : public LintCliTest, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(LintCliUsageTest, UsageErrorExitsWithTwo)
{
    std::vector<std::string> args = GetParam();
    // The rows are made before any fixture exists, so they cannot know the temporary folder; the
    // word DIR holds its place until here.
    for (std::string& arg : args)
        if (arg == "DIR")
            arg = dir / "objects";
    const ProgramResult result = Run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("Usage: corvane-cli"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}

// The file a.dat does not exist, yet the status is 2 and not the 1 of a file that fails to open,
// so the arguments are judged before any file is. An --objects folder that does not exist counts
// as a wrong command line too.
INSTANTIATE_TEST_SUITE_P(Rows, LintCliUsageTest,
                         ::testing::Values(std::vector<std::string>{"lint"},
                                           std::vector<std::string>{"lint", "--objects", "DIR"},
                                           std::vector<std::string>{"lint", "a.dat", "--objects"},
                                           std::vector<std::string>{"lint", "a.dat", "--objects", "/no/such/folder"},
                                           std::vector<std::string>{"lint", "a.dat", "--target"},
                                           std::vector<std::string>{"lint", "a.dat", "--target", "rct3"},
                                           std::vector<std::string>{"lint", "a.dat", "--bogus"}));

} // namespace
