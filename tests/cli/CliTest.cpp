/*
 * Runs the corvane-cli program as a separate process and judges it by its exit status, its two
 * output streams and the files it leaves. The tests write their input into the test folder and
 * mostly read results back through the info command, whose JSON shows the document, or byte by
 * byte where the file format matters. Status 0 stands for success, 1 for work that failed and 2
 * for a command line that cannot be understood. Object files, templates and archives are looked
 * for under upper-case names, as the program writes group.dat as GROUP.DAT.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "framework/Paths.h"
#include "sprites/GamePalette.h"
#include "support/DocumentTestBase.h"
#include "support/PngFixtures.h"
#include "support/ProgramRun.h"

namespace fs = std::filesystem;

namespace {

// Gives 270 bytes as 540 lower-case hex digits, the length of a scenery group's fixed data and the
// form in which info prints it. Byte i is i * 5 modulo 256, so byte 1 is 05 and byte 52, from 260,
// is 04. Neighbours differ, and a shifted byte shows.
std::string FixedHex()
{
    std::string hex;
    for (int i = 0; i < 270; ++i) {
        // Two digits and the terminating zero that snprintf writes.
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", (i * 5) & 0xFF);
        hex += digits;
    }
    return hex;
}

// A width x 1 grey PNG of one level.
pngtest::PngRecipe GreyPng(int width, uint16_t level)
{
    pngtest::PngRecipe recipe;
    recipe.width = width;
    recipe.colourType = PNG_COLOR_TYPE_GRAY;
    recipe.samples.assign(static_cast<size_t>(width), level);
    return recipe;
}

// A palette PNG with the game palette whose pixels are the given indexes, one row.
pngtest::PngRecipe GamePalettePng(const std::vector<uint16_t>& indexes)
{
    pngtest::PngRecipe recipe;
    recipe.width = static_cast<int>(indexes.size());
    // The colours go in by their own order, so that pixel value n of the PNG means entry n of the
    // game palette. The test of --keep-indices rests on that.
    for (const PaletteColour& c : kGamePalette)
        recipe.palette.push_back(pngtest::Rgb{c.red, c.green, c.blue});
    recipe.samples = indexes;
    return recipe;
}

class CliTest : public DocumentTestBase {
protected:
    // Runs corvane-cli with args, started from folder when one is given.
    ProgramResult Run(const std::vector<std::string>& args, const std::string& folder = std::string())
    {
        return RunProgram(CORVANE_CLI_PATH, args, {.environment = {}, .folder = folder});
    }

    // Runs info on path and parses what it printed. ordered_json keeps the keys in printed order,
    // which a test below compares. A failed run is only an EXPECT here, as gtest's ASSERT needs a
    // function without a return value; output that is not JSON then makes parse throw, which fails
    // the test.
    nlohmann::ordered_json Info(const std::string& path)
    {
        const ProgramResult result = Run({"info", path});
        EXPECT_EQ(result.status, 0) << result.err;
        return nlohmann::ordered_json::parse(result.out);
    }
};

TEST_F(CliTest, HelpPrintsTheUsageAndSucceeds)
{
    const ProgramResult result = Run({"--help"});
    EXPECT_EQ(result.status, 0);
    // rfind with position 0 finds the text only at the very start, so nothing may be printed
    // before the usage line.
    EXPECT_EQ(result.out.rfind("Usage: corvane-cli", 0), 0u);
    for (const char* command : {"info", "check", "build", "convert", "export", "sprites", "--yes", "--keep-indices", "--png"})
        EXPECT_NE(result.out.find(command), std::string::npos) << command;
}

TEST_F(CliTest, VersionBeforeTheCommandPrintsTheVersion)
{
    const ProgramResult result = Run({"--version"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, std::string("corvane-cli ") + CORVANE_VERSION + "\n");
    EXPECT_TRUE(result.err.empty()) << result.err;
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
};

void PrintTo(const UsageCase& row, std::ostream* out) { *out << row.name; }

// Fixed data of the right length with its last byte written as text.
std::string FixedEndingIn(const char* lastByte) { return std::string(538, '0') + lastByte; }

class CliUsageTest : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

// A command line that cannot be understood gives status 2, unlike the 1 of a command that ran and
// failed. Standard output stays empty, so a script that reads results from it gets none.
TEST_P(CliUsageTest, UsageErrorExitsWithTwoAndShowsTheUsage)
{
    const ProgramResult result = Run(GetParam().args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("Usage: corvane-cli"), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty());
}

// FixedEndingIn makes 538 zeros and two characters, the 540 digits of a group's fixed data, so the
// length is not what fails in those rows: "+f", "-1" and " f" are texts that strtoul would read as
// numbers. Language 16 is one past the last slot, and \xC3 opens a UTF-8 pair that has no second
// byte. The 540 valid digits of the small scenery row are the wrong length for that type.
INSTANTIATE_TEST_SUITE_P(
    Rows, CliUsageTest,
    ::testing::Values(UsageCase{"noVerb", {}}, UsageCase{"unknownVerb", {"frobnicate"}},
                      UsageCase{"infoWithoutFile", {"info"}}, UsageCase{"infoOfTwoFiles", {"info", "a.dat", "b.dat"}},
                      UsageCase{"checkWithoutFile", {"check"}}, UsageCase{"convertWithoutTarget", {"convert", "a.dat"}},
                      UsageCase{"buildWithoutFile", {"build"}},
                      UsageCase{"buildOfTwoFiles", {"build", "o.dat", "p.dat"}},
                      UsageCase{"unknownOption", {"build", "o.dat", "--bogus"}},
                      UsageCase{"optionWithoutValue", {"build", "o.dat", "--member"}},
                      UsageCase{"fixedDataTooShort", {"build", "o.dat", "--fixed", "00ff"}},
                      UsageCase{"fixedDataWithASign", {"build", "o.dat", "--fixed", FixedEndingIn("+f")}},
                      UsageCase{"fixedDataWithAMinus", {"build", "o.dat", "--fixed", FixedEndingIn("-1")}},
                      UsageCase{"fixedDataWithASpace", {"build", "o.dat", "--fixed", FixedEndingIn(" f")}},
                      UsageCase{"fixedDataNotHex", {"build", "o.dat", "--fixed", FixedEndingIn("0g")}},
                      UsageCase{"stringWithoutLanguage", {"build", "o.dat", "--string", "nolanguage"}},
                      UsageCase{"languageOutOfRange", {"build", "o.dat", "--string", "16=Too far"}},
                      UsageCase{"stringNotUtf8", {"build", "o.dat", "--string", "0=not UTF-8 \xC3"}},
                      UsageCase{"unknownType", {"build", "o.dat", "--type", "walls"}},
                      UsageCase{"propertyOfAGroup", {"build", "o.dat", "--property", "price=3"}},
                      UsageCase{"groupOfAGroup", {"build", "o.dat", "--group", "g.dat"}},
                      UsageCase{"memberOfSmallScenery", {"build", "o.dat", "--type", "small-scenery", "--member", "m.dat"}},
                      UsageCase{"propertyWithoutValue", {"build", "o.dat", "--type", "small-scenery", "--property", "price"}},
                      UsageCase{"unknownProperty", {"build", "o.dat", "--type", "small-scenery", "--property", "x=1"}},
                      UsageCase{"propertyOutOfRange",
                                {"build", "o.dat", "--type", "small-scenery", "--property", "height=300"}},
                      UsageCase{"groupFixedDataForSmallScenery",
                                {"build", "o.dat", "--type", "small-scenery", "--fixed", FixedEndingIn("00")}},
                      UsageCase{"spritesWithoutFolder", {"sprites", "in.dat", "out", "--bmp"}},
                      UsageCase{"spritesOptionFirst", {"sprites", "--png", "in.dat"}},
                      UsageCase{"objectsOfBuild", {"build", "o.dat", "--objects", "."}},
                      UsageCase{"objectsWithoutFolder", {"info", "in.dat", "--objects", "no such folder"}}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

TEST_F(CliTest, BuiltObjectFileShowsInInfo)
{
    const std::string member = Fixture("a1.dat", MakePackageFile(1, "A1      "));
    const std::string bitmap = dir / "tree.bmp";
    WriteSolidBitmap8(bitmap, 5, 4, 30);
    // The second name is typed as UTF-8. Info below gives it both as text and as stored, where É
    // and é take the single bytes c9 and e9.
    const ProgramResult built = Run({"build", dir / "group.dat", "--string", "0=Hello", "--string", "3=\xC3\x89t\xC3\xA9",
                                 "--member", member, "--sprite", bitmap, "--fixed", FixedHex()});
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_TRUE(built.err.empty()) << built.err;

    const nlohmann::ordered_json info = Info(dir / "GROUP.DAT");
    std::vector<std::string> keys;
    for (const auto& item : info.items())
        keys.push_back(item.key());
    // The whole list is compared in order, so a key added, dropped or moved in what info prints
    // for a scenery group has to be changed here too.
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "stock", "template", "name", "object_path", "complete",
                                              "fixed_data", "strings", "packages", "sprites"}));
    EXPECT_EQ(info["type"], 7);
    EXPECT_EQ(info["stock"], false);
    EXPECT_EQ(info["template"], false);
    // The name comes from the file name, in capitals and filled with blanks to 8 characters.
    EXPECT_EQ(info["name"], "GROUP   ");
    // The path is empty here, as it is for the package and the sprite below: an object file
    // carries its items but not where they came from. The template test further down gets the
    // paths of its items back.
    EXPECT_EQ(info["object_path"], "");
    EXPECT_EQ(info["complete"], false);
    EXPECT_EQ(info["fixed_data"], FixedHex());
    EXPECT_EQ(info["strings"], nlohmann::ordered_json::parse(R"([{"language":0,"text":"Hello","bytes":"48656c6c6f"},
                                                                 {"language":3,"text":"Été","bytes":"c974e9"}])"));
    ASSERT_EQ(info["packages"].size(), 1u);
    EXPECT_EQ(info["packages"][0]["index"], 0);
    EXPECT_EQ(info["packages"][0]["name"], "A1      ");
    EXPECT_EQ(info["packages"][0]["path"], "");
    // 24 hex digits are the first 12 bytes: 1 as a little-endian 32-bit number, then A1 (41 31)
    // and six blanks. The full header is 16 bytes, and of the last four only their presence is
    // checked.
    EXPECT_EQ(info["packages"][0]["header"].get<std::string>().substr(0, 24), "010000004131202020202020");
    EXPECT_EQ(info["packages"][0]["header"].get<std::string>().size(), 32u);
    ASSERT_EQ(info["sprites"].size(), 1u);
    const nlohmann::ordered_json& sprite = info["sprites"][0];
    EXPECT_EQ(sprite["number"], 0);
    EXPECT_EQ(sprite["name"], "Image 0");
    EXPECT_EQ(sprite["bitmap_path"], "");
    EXPECT_EQ(sprite["width"], 31); // the first sprite is written framed
    EXPECT_EQ(sprite["height"], 27);
    EXPECT_EQ(sprite["flags"], 5);
    // Each row has a two-byte offset, low byte first: 27 rows take 54 bytes, which is 36 in hex,
    // so the first offset reads 3600.
    EXPECT_EQ(sprite["data"].get<std::string>().substr(0, 4), "3600"); // row 0 starts after 27 offsets
}

// The whole workflow in one tool: a small scenery object built with its properties and primary
// group, shown by info, and a group built of it.
TEST_F(CliTest, SmallSceneryIsBuiltWithItsPropertiesAndGroup)
{
    const std::string bitmap = dir / "statue.bmp";
    WriteSolidBitmap8(bitmap, 5, 9, 30);
    // The group has to be on disk before the statue is built, for --group reads it. It has no
    // members yet and is built again below with the statue as its member.
    ASSERT_EQ(Run({"build", dir / "scgstat.dat"}).status, 0);
    const ProgramResult built =
        Run({"build", dir / "statue.dat", "--type", "small-scenery", "--string", "0=Statue", "--property", "price=120",
             "--property", "removal-price=-20", "--property", "shape=1/4+D", "--property", "cursor=CURSOR_BENCH_DOWN",
             "--property", "isRotatable=true", "--property", "frameOffsets=0,1", "--group", dir / "SCGSTAT.DAT",
             "--sprite", bitmap, "--sprite", bitmap, "--sprite", bitmap, "--sprite", bitmap});
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_TRUE(built.err.empty()) << built.err;

    const nlohmann::ordered_json info = Info(dir / "STATUE.DAT");
    EXPECT_EQ(info["type"], 1);
    const nlohmann::ordered_json& scenery = info["small_scenery"];
    EXPECT_EQ(scenery["price"], 120);
    EXPECT_EQ(scenery["removalPrice"], -20);
    EXPECT_EQ(scenery["shape"], "1/4+D");
    EXPECT_EQ(scenery["cursor"], "CURSOR_BENCH_DOWN");
    // Not given on the command line: 16 is the height that a new object starts with.
    EXPECT_EQ(scenery["height"], 16);
    EXPECT_EQ(scenery["isRotatable"], true);
    EXPECT_EQ(scenery["isAnimated"], false);
    // Giving the offsets did not turn animation on: isAnimated above is still false.
    EXPECT_EQ(scenery["frameOffsets"], nlohmann::ordered_json::parse("[0, 1]"));
    // Shown without the blanks that fill a name up to 8 characters, unlike the names of packages.
    EXPECT_EQ(scenery["sceneryGroup"], "SCGSTAT");
    ASSERT_EQ(info["sprites"].size(), 4u);
    // Not framed as a tab is.
    EXPECT_EQ(info["sprites"][0]["width"], 5);

    // A group of it names it as its member.
    ASSERT_EQ(Run({"build", dir / "scgstat.dat", "--member", dir / "STATUE.DAT"}).status, 0);
    EXPECT_EQ(Info(dir / "SCGSTAT.DAT")["packages"][0]["name"], "STATUE  ");

    const ProgramResult notAGroup =
        Run({"build", dir / "x.dat", "--type", "small-scenery", "--group", dir / "STATUE.DAT"});
    // Status 1, not 2: the command line is well formed, and only reading the file shows it to be
    // of the wrong kind.
    EXPECT_EQ(notAGroup.status, 1);
    EXPECT_EQ(notAGroup.err, "error: " + (dir / "STATUE.DAT") + " is not a scenery group's object file\n");
    EXPECT_FALSE(fs::exists(dir / "X.DAT"));
}

// A name in every slot, typed as UTF-8, stored as the game reads that slot and read back the same.
TEST_F(CliTest, StringsAreEncodedForTheirSlotAndReadBack)
{
    struct Row {
        int language;
        const char* text;
        const char* bytes;
    };
    // The bytes are in hex. Slots 8 to 11 put ff before each two-byte character: パ in slot 8 is ff
    // 83 70. The same 熊 is d0dc in slot 10 and bab5 in slot 11, so the encoding goes by the slot
    // and not by the text. In the other slots each character takes one byte, as with Ą as 9f and €
    // as b5 in slot 0.
    const Row rows[] = {
        {0, "Ąą Łł €", "9fdd20a7f720b5"},
        {1, "Tree Group", "547265652047726f7570"},
        {2, "Groupe d'arbres", "47726f757065206427617262726573"},
        {3, "Bäume", "42e4756d65"},
        {4, "Árboles ✓", "c172626f6c657320ac"},
        {5, "Alberi ▲▼", "416c6265726920a0aa"},
        {6, "Bomen", "426f6d656e"},
        {7, "Träd", "5472e464"},
        {8, "パンダのテーマ", "ff8370ff8393ff835fff82ccff8365ff815bff837d"},
        {9, "판다 테마", "ffc6c7ffb4d920ffc5d7ffb8b6"},
        {10, "熊猫主题", "ffd0dcffc3a8ffd6f7ffcce2"},
        {11, "熊貓主題區", "ffbab5ffbfdfffa544ffc344ffb0cf"},
        {12, "{formatting}", "7b666f726d617474696e677d"},
        {13, "Árvores", "c172766f726573"},
        {14, "Ńoś", "c66ff8"},
        {15, "żź", "fdfe"},
    };
    // All sixteen names go into one build, so a slot that was written over another would show as a
    // missing entry.
    std::vector<std::string> args = {"build", dir / "names.dat"};
    for (const Row& row : rows) {
        args.push_back("--string");
        args.push_back(std::to_string(row.language) + "=" + row.text);
    }
    const ProgramResult built = Run(args);
    ASSERT_EQ(built.status, 0) << built.err;
    const nlohmann::ordered_json strings = Info(dir / "NAMES.DAT")["strings"];
    ASSERT_EQ(strings.size(), std::size(rows));
    // The rows stand in slot order and are typed in that order too, so row i is expected as entry
    // i.
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(strings[i]["language"], rows[i].language);
        EXPECT_EQ(strings[i]["text"], rows[i].text);
        EXPECT_EQ(strings[i]["bytes"], rows[i].bytes);
    }
}

TEST_F(CliTest, CharacterThatCannotBeStoredFailsTheBuild)
{
    // Each row pairs a --string argument with the whole of standard error. The first literal is
    // split after \xA6 because the b that follows is a hex digit and would be read as part of the
    // escape.
    const std::pair<const char*, const char*> rows[] = {
        {"0=\xC3\xA6" "ble", "error: '\xC3\xA6' (U+00E6) cannot be stored in language 0 (en-GB)\n"},
        {"8=5 \xE2\x82\xAC", "error: '\xE2\x82\xAC' (U+20AC) cannot be stored in language 8 (ja-JP)\n"},
        {"12=\xC3\xBF", "error: '\xC3\xBF' (U+00FF) cannot be stored in language 12 (not used by OpenRCT2)\n"},
        {"1=\xC4\x80", "error: '\xC4\x80' (U+0100) cannot be stored in language 1 (en-US)\n"},
    };
    for (const auto& [argument, message] : rows) {
        // The good name for slot 2 comes first: one bad character must stop the whole build, with
        // no file written, and not just drop its own name.
        const ProgramResult result = Run({"build", dir / "out.dat", "--string", "2=ok", "--string", argument});
        EXPECT_EQ(result.status, 1) << argument;
        EXPECT_EQ(result.err, message);
        EXPECT_TRUE(result.out.empty());
        EXPECT_FALSE(fs::exists(dir / "OUT.DAT"));
    }
}

TEST_F(CliTest, InfoShowsBytesThatDoNotDecodeAsReplacementsAndKeepsThem)
{
    // The ff in slot 0 announces two bytes that are not there. In slot 8, ff 82 a0 is あ, and the
    // lone 82 after it is half a character. Slot 20 lies beyond the sixteen that build accepts,
    // but a file may hold it and it is still shown: its e6 reads as ę.
    const Bytes plain = MakeGroupData({}, {{0, "Bad\xFF"}, {8, "\xFF\x82\xA0\x82"}, {20, "\xE6"}}, {}, {});
    const std::string in = Fixture("odd.dat", MakeObjectFile(0x07, "ODD     ", plain));
    const nlohmann::ordered_json strings = Info(in)["strings"];
    EXPECT_EQ(strings, nlohmann::ordered_json::parse(R"([{"language":0,"text":"Bad\ufffd","bytes":"426164ff"},
                                                        {"language":8,"text":"\u3042\ufffd","bytes":"ff82a082"},
                                                        {"language":20,"text":"\u0119","bytes":"e6"}])"));
    // Converting does not touch the bytes.
    ASSERT_EQ(Run({"convert", in, dir / "copy.dat"}).status, 0);
    // The lists are compared together with their bytes: a save that encoded the shown text again
    // would have lost the ff behind a replacement character.
    EXPECT_EQ(Info(dir / "COPY.DAT")["strings"], strings);
}

// A .dax template stores where its items came from, so the paths typed for the build come back.
// The sprite is shown at its bitmap's own width of 5, not framed to 31 as in the object file
// above.
TEST_F(CliTest, BuiltTemplateKeepsItsSourceFiles)
{
    const std::string member = Fixture("a1.dat", MakePackageFile(1, "A1      "));
    const std::string bitmap = dir / "tree.bmp";
    WriteSolidBitmap8(bitmap, 5, 4, 30);
    ASSERT_EQ(Run({"build", dir / "group.dax", "--member", member, "--sprite", bitmap}).status, 0);
    const nlohmann::ordered_json info = Info(dir / "GROUP.DAX");
    EXPECT_EQ(info["template"], true);
    EXPECT_EQ(info["complete"], true);
    EXPECT_EQ(info["packages"][0]["path"], member);
    EXPECT_EQ(info["sprites"][0]["bitmap_path"], bitmap);
    EXPECT_EQ(info["sprites"][0]["name"], "tree.bmp");
    EXPECT_EQ(info["sprites"][0]["width"], 5);
}

TEST_F(CliTest, CheckPrintsOneLinePerFileAndFailsIfAnyFailed)
{
    const std::string good = Fixture("good.dat", MakeObjectFile(0x07, "GOOD    ", MakeGroupData({}, {}, {}, {})));
    Bytes broken = ReadBytes(good);
    // Byte 12 follows the 4 bytes of flags and the 8 of the name and is the first of the stored
    // checksum. Changing one bit there leaves the data whole, so the checksum is what fails.
    broken[12] ^= 1;
    const std::string bad = Fixture("bad.dat", broken);
    const std::string missing = dir / "missing.dat";
    // The bad file stands in the middle, to show that a failure does not stop the run and that the
    // lines keep the order of the arguments. The verdicts go to standard output, the failures
    // among them.
    const ProgramResult result = Run({"check", good, bad, missing});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, good + ": OK\n" + bad + ": Invalid Checksum\n" + missing + ": Error Opening File: " + missing +
                              ": No such file or directory\n");
    EXPECT_TRUE(result.err.empty()) << result.err;
    EXPECT_EQ(Run({"check", good}).status, 0);
}

// A name with a control character in it is quoted, so that it cannot make a line of its own.
TEST_F(CliTest, CheckQuotesNamesThatHoldControlCharacters)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names cannot hold control characters or quotes";
#endif
    const Bytes group = MakeObjectFile(0x07, "GOOD    ", MakeGroupData({}, {}, {}, {}));
    struct Row {
        const char* name;
        const char* shown;
    };
    // Printed as it is, the first name would give a line of its own reading "b.dat: OK". The last
    // one holds a quote and a backslash, which have to be escaped as well, or the end of the
    // quoted name could not be told.
    for (const Row& row : {Row{"a.dat\nb.dat: OK", "a.dat\\nb.dat: OK"}, Row{"c\r\t\x01\x7F.dat", "c\\r\\t\\x01\\x7F.dat"},
                           Row{"q\"\\\n.dat", "q\\\"\\\\\\n.dat"}}) {
        const std::string path = Fixture(row.name, group);
        const ProgramResult result = Run({"check", path});
        EXPECT_EQ(result.status, 0) << result.err;
        // Only the file name is given escaped in the row. The folder is joined as it is, so the
        // comparison needs a test folder whose path holds nothing to escape.
        std::string expected = dir / row.shown;
        expected.insert(expected.begin(), '"');
        expected += "\": OK\n";
        EXPECT_EQ(result.out, expected);
    }
}

TEST_F(CliTest, ResultsThatCannotBeWrittenFail)
{
    // On Linux this device can be opened, but each write to it fails as on a full disk.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const std::string good = Fixture("good.dat", MakeObjectFile(0x07, "GOOD    ", MakeGroupData({}, {}, {}, {})));
    struct Row {
        std::vector<std::string> args;
        std::string error;
    };
    for (const Row& row : {Row{{"check", good}, "error: Error writing the results to standard output\n"},
                           Row{{"info", good}, "error: Error writing the document to standard output\n"}}) {
        // With ordinary output the same command succeeds, so the failure below comes from the
        // writing alone.
        ASSERT_EQ(Run(row.args).status, 0);
        // sh -c takes the first argument after its script as $0 and the rest as $@, so the program
        // and its arguments reach exec whole, without being quoted here. exec puts the program in
        // the shell's place, and the status that comes back is the program's own.
        std::vector<std::string> toFull = {"-c", "exec \"$0\" \"$@\" >/dev/full", CORVANE_CLI_PATH};
        toFull.insert(toFull.end(), row.args.begin(), row.args.end());
        const ProgramResult result = RunProgram("/bin/sh", toFull);
        EXPECT_EQ(result.status, 1) << row.args[0];
        EXPECT_EQ(result.err, row.error);
    }
}

TEST_F(CliTest, StockQuestionIsAnsweredNoUnlessYesIsGiven)
{
    const std::string out = dir / "stock.dat";
    // The question counts as answered No: it is shown on standard error, the file is not written
    // and the status is 1.
    const ProgramResult refused = Run({"build", out, "--stock"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "question: " + out +
                               " is a stock game object.  Overwriting it may lead to problems while playing the "
                               "game. Do you really want to overwrite it?\nerror: File not saved\n");
    EXPECT_FALSE(fs::exists(dir / "STOCK.DAT"));

    const ProgramResult accepted = Run({"--yes", "build", out, "--stock"});
    EXPECT_EQ(accepted.status, 0) << accepted.err;
    // The first byte holds the type in its low bits and the stock mark in its top bit: 0x07 for a
    // scenery group and 0x80 together give 0x87.
    EXPECT_EQ(ReadBytes(dir / "STOCK.DAT").at(0), 0x87);
}

// One item that build must refuse. expected is the whole of standard error, in which {file} stands
// for the item's full path, known only once the test folder exists.
struct RefusedItemRow {
    const char* name;
    const char* option;
    const char* file;
    const char* expected;
};

class CliRefusedItemTest : public CliTest, public ::testing::WithParamInterface<RefusedItemRow> {};

TEST_P(CliRefusedItemTest, RefusedItemFailsTheBuildWithTheDropMessage)
{
    const RefusedItemRow& row = GetParam();
    // The files are made for every row, whichever it needs; a row names one of them or one that is
    // missing.
    Fixture("group.dat", MakeObjectFile(0x07, "GROUP   ", MakeGroupData({}, {}, {}, {})));
    WriteBytes(dir / "text.bmp", {'h', 'e', 'l', 'l', 'o'});
    pngtest::Bytes png = pngtest::WritePng(GreyPng(4, 255));
    // The closing IEND chunk takes 12 bytes and the checksum of IDAT 4, so a cut of 20 also loses
    // the last 4 bytes of image data. The signature at the front is untouched.
    png.erase(png.end() - 20, png.end()); // cut inside IDAT
    WriteBytes(dir / "cut.png", png);
    const ProgramResult result = Run({"build", dir / "out.dat", row.option, dir / row.file});
    EXPECT_EQ(result.status, 1);
    std::string expected = row.expected;
    // A row without the mark is compared as it stands. The 6 is the length of {file}.
    if (const size_t at = expected.find("{file}"); at != std::string::npos)
        expected.replace(at, 6, dir / row.file);
    EXPECT_EQ(result.err, expected);
    EXPECT_FALSE(fs::exists(dir / "OUT.DAT"));
}

// A missing member gives two lines, the reason and then the refusal; a missing picture gives both
// in one.
INSTANTIATE_TEST_SUITE_P(
    Rows, CliRefusedItemTest,
    ::testing::Values(RefusedItemRow{"SceneryGroupAsMember", "--member", "group.dat", "message: ERROR: Invalid DAT file!\n"},
                      RefusedItemRow{"MissingMember", "--member", "none.dat",
                                     "error: Error Opening File: {file}: No such file or directory\n"
                                     "message: ERROR: Invalid DAT file!\n"},
                      RefusedItemRow{"NotABitmap", "--sprite", "text.bmp", "message: ERROR: Invalid BMP file!\n"},
                      RefusedItemRow{"CutPng", "--sprite", "cut.png", "message: ERROR: Invalid PNG file!\n"},
                      RefusedItemRow{"MissingPng", "--sprite", "none.png",
                                     "message: ERROR: Invalid PNG file!: {file}: No such file or directory\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, ConvertLeavesOutItemsThatATemplateCannotKeepOnlyWhenToldTo)
{
    // The sprite comes from an object file, which stores its pixels but no path, so a template has
    // nothing to point to. The name "Old" needs no file and is kept.
    const Bytes plain = MakeGroupData({}, {{0, "Old"}}, {}, {{1, 1, 0, 0, 1, {3}}});
    const std::string in = Fixture("old.dat", MakeObjectFile(0x07, "OLD     ", plain));
    const std::string question = "question: " + std::string(dir / "OLD.DAX") +
                                 " keeps only what has a file of its own: 1 sprite without one would be left out. "
                                 "ERROR:  No file for Image 0 Save the template without them?\n";
    // The question is answered No: nothing is written, and the outputs after it are not tried.
    const ProgramResult refused = Run({"convert", in, dir / "old.dax", dir / "again.dat"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, question + "error: File not saved\n");
    EXPECT_FALSE(fs::exists(dir / "OLD.DAX"));
    EXPECT_FALSE(fs::exists(dir / "AGAIN.DAT"));

    // With --yes the question is still printed, but the save goes ahead and the status is 0.
    const ProgramResult result = Run({"--yes", "convert", in, dir / "old.dax"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, question);
    EXPECT_EQ(Info(dir / "OLD.DAX")["strings"][0]["text"], "Old");
    EXPECT_EQ(Run({"convert", dir / "none.dat", dir / "x.dax"}).status, 1);
}

// An archive is never written over the template it is made from, under any name.
TEST_F(CliTest, ExportDoesNotReplaceTheTemplateItIsMadeOf)
{
    const std::string member = Fixture("a1.dat", MakePackageFile(1, "A1      "));
    WriteSolidBitmap8(dir / "tab.bmp", 5, 4, 30);
    ASSERT_EQ(Run({"build", dir / "group.dax", "--member", member, "--sprite", dir / "tab.bmp"}).status, 0);
    // Saving as an object file and then as the template again makes the template name its object
    // file. Export refuses a template that names none, and the refusal meant here might not be
    // reached.
    ASSERT_EQ(Run({"convert", dir / "GROUP.DAX", dir / "group.dat", dir / "group.dax"}).status, 0);
    // A hard link is the same file under another name, so comparing the two paths would not reveal
    // it.
    fs::create_hard_link(dir / "GROUP.DAX", dir / "LINK.ZIP");
    const Bytes before = ReadBytes(dir / "GROUP.DAX");
    // The second target is typed in small letters; it stands for LINK.ZIP, the name the archive
    // would be written under, and so meets the link.
    for (const std::string& out : {dir / "GROUP.DAX", dir / "link.zip"}) {
        const ProgramResult result = Run({"export", dir / "GROUP.DAX", out});
        EXPECT_EQ(result.status, 1) << out;
        EXPECT_EQ(result.err, "message: Error Creating Zip File: " + UpperCaseFileName(out) + " is the file of this document\n");
        // Compared after each try: a target opened for writing before the refusal would already
        // have lost its content.
        EXPECT_EQ(ReadBytes(dir / "GROUP.DAX"), before) << out;
    }
}

// A finished template whose member file is gone: every command that builds from it refuses and
// names the file; a template save keeps it.
TEST_F(CliTest, CommandsRefuseATemplateWithAMissingMemberAndNameIt)
{
    const std::string member = Fixture("a1.dat", MakePackageFile(1, "A1      "));
    const std::string bitmaps[] = {dir / "tab.bmp", dir / "pressed.bmp"};
    for (const std::string& bitmap : bitmaps)
        WriteSolidBitmap8(bitmap, 5, 4, 30);
    ASSERT_EQ(
        Run({"build", dir / "group.dat", "--member", member, "--sprite", bitmaps[0], "--sprite", bitmaps[1]}).status,
        0);
    ASSERT_EQ(
        Run({"build", dir / "group.dax", "--member", member, "--sprite", bitmaps[0], "--sprite", bitmaps[1]}).status,
        0);
    ASSERT_EQ(Run({"convert", dir / "GROUP.DAX", dir / "group.dat", dir / "group.dax"}).status, 0);
    // Removed only now, as the saves above need the member. From here on the template points to a
    // file that is gone.
    fs::remove(member);
    // The first text is the line expected ahead of the refusal from export, convert and parkobj
    // alike. The second is the reason that each of them puts after its own words; it counts
    // packages from 1.
    const std::string found = "message: ERROR: " + member + " cannot be found\n";
    const std::string named = "package DAT 1 is missing: " + member + "\n";

    const ProgramResult exported = Run({"export", dir / "GROUP.DAX", dir / "pack.zip"});
    EXPECT_EQ(exported.status, 1);
    EXPECT_EQ(exported.err, found + "message: Zip file not exported: " + named);
    EXPECT_FALSE(fs::exists(dir / "PACK.ZIP"));

    const ProgramResult saved = Run({"convert", dir / "GROUP.DAX", dir / "other.dat"});
    EXPECT_EQ(saved.status, 1);
    EXPECT_EQ(saved.err, found + "error: File not saved: " + named);
    EXPECT_FALSE(fs::exists(dir / "OTHER.DAT"));

    const ProgramResult parkobj = Run({"parkobj", dir / "GROUP.DAX", dir / "group.parkobj"});
    EXPECT_EQ(parkobj.status, 1);
    EXPECT_EQ(parkobj.err, found + "error: Package not exported: " + named);
    EXPECT_FALSE(fs::exists(dir / "group.parkobj"));

    // lint reports the missing file as a finding, on standard output and with the file, level and
    // rule before the message. The line is searched for, not compared whole, so other findings may
    // stand beside it.
    const ProgramResult linted = Run({"lint", dir / "GROUP.DAX"});
    EXPECT_EQ(linted.status, 1);
    EXPECT_NE(linted.out.find(dir / "GROUP.DAX" + ": error: file-missing: missing: " + member + "\n"),
              std::string::npos)
        << linted.out;

    // Succeeds because a template stores paths, not contents: the missing member stays in it by
    // its path, and the second bitmap keeps its place too.
    const ProgramResult kept = Run({"convert", dir / "GROUP.DAX", dir / "kept.dax"});
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(Info(dir / "KEPT.DAX")["packages"][0]["path"], member);
    EXPECT_EQ(Info(dir / "KEPT.DAX")["sprites"][1]["bitmap_path"], bitmaps[1]);
}

TEST_F(CliTest, ExportRunsOnlyWhereTheCommandWouldBeEnabledAndAllowed)
{
    const std::string member = Fixture("a1.dat", MakePackageFile(1, "A1      "));
    ASSERT_EQ(Run({"build", dir / "group.dax", "--member", member}).status, 0);
    // Not converted to an object file afterwards, so this template names none and export has to
    // refuse it below.
    ASSERT_EQ(Run({"build", dir / "unsaved.dax", "--member", member}).status, 0);
    // Saved as an object file and then as a template: the template now names its object file.
    const ProgramResult converted = Run({"convert", dir / "GROUP.DAX", dir / "group.dat", dir / "group.dax"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(Info(dir / "GROUP.DAX")["object_path"], dir / "GROUP.DAT");
    // A small scenery object made by hand: 28 bytes of fixed data, 0xFF to end a string table
    // without strings, 16 bytes for the header of its group, and an empty sprite table.
    Bytes small(28, 0);
    small.push_back(0xFF);
    small.resize(small.size() + 16, 0);
    AppendSpriteTable(small, {});
    const std::string smallScenery = Fixture("small.dat", MakeObjectFile(0x01, "SMALL   ", small));

    const ProgramResult exported = Run({"export", dir / "GROUP.DAX", dir / "pack.zip"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(exported.err.empty());
    ASSERT_TRUE(fs::exists(dir / "PACK.ZIP"));
    const Bytes zip = ReadBytes(dir / "PACK.ZIP");
    // A zip stores the names of its entries as plain bytes, so they can be searched for in the
    // file. The - 1 leaves out the zero that ends the C literal, which is no part of the name.
    EXPECT_NE(std::search(zip.begin(), zip.end(), std::begin("GROUP.DAT") , std::end("GROUP.DAT") - 1), zip.end());
    EXPECT_NE(std::search(zip.begin(), zip.end(), std::begin("a1.dat"), std::end("a1.dat") - 1), zip.end());

    const ProgramResult neverSaved = Run({"export", dir / "UNSAVED.DAX", dir / "x.zip"});
    EXPECT_EQ(neverSaved.status, 1);
    EXPECT_EQ(neverSaved.err, "message: You must save this template as a DAT file before exporting a Zip file\n");

    // An object file holds its members without a path, so there is no file to put into the
    // archive. The message shows the name with its filling blanks.
    const ProgramResult members = Run({"export", dir / "GROUP.DAT", dir / "x.zip"});
    EXPECT_EQ(members.status, 1);
    EXPECT_EQ(members.err, "error: Export is not available: package DAT A1       has no source file\n");

    const ProgramResult notGroup = Run({"export", smallScenery, dir / "x.zip"});
    EXPECT_EQ(notGroup.status, 1);
    EXPECT_EQ(notGroup.err, "error: Export is not available: " + smallScenery + " is not a scenery group\n");
    EXPECT_FALSE(fs::exists(dir / "X.ZIP"));
}

// Every sprite that can be shown is written; one that cannot (flags 21) is named and makes the
// command fail. Flags 4 are the scanline form as OpenRCT2's tools write it.
TEST_F(CliTest, SpritesAreWrittenAsNumberedBitmaps)
{
    // Each entry is width, height, x and y offset, flags and data. In the scanline data 02 00 is
    // the offset of row 0; 82 is a run of 2 pixels, its top bit marking the last run of the row;
    // 01 is its first column, and then come pixels 20 and 21. Column 0 is left transparent.
    const std::vector<SpriteEntry> sprites = {{3, 2, 0, 0, 1, {10, 11, 12, 13, 14, 15}},
                                             {2, 2, 0, 0, 21, {1, 2, 3, 4}},
                                             {3, 1, 0, 0, 5, {0x02, 0x00, 0x82, 0x01, 20, 21}},
                                             {3, 1, 0, 0, 4, {0x02, 0x00, 0x82, 0x01, 20, 21}}};
    const std::string in = Fixture("sprites.dat", MakeObjectFile(0x07, "SPRITES ", MakeGroupData({}, {}, {}, sprites)));
    const ProgramResult result = Run({"sprites", in, dir / "out"});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, "message: Can't convert type 21 image to a bitmap\n");
    EXPECT_TRUE(fs::exists(dir / "out/000.bmp"));
    // The file number is the sprite's own: one that cannot be shown leaves a gap, and those after
    // it do not move up.
    EXPECT_FALSE(fs::exists(dir / "out/001.bmp"));
    ASSERT_TRUE(fs::exists(dir / "out/002.bmp"));
    EXPECT_EQ(ReadBytes(dir / "out/003.bmp"), ReadBytes(dir / "out/002.bmp"));

    // 002.bmp: 3 x 1, 8 bits per pixel, colour table of 256 entries, one row padded to 4 bytes.
    const Bytes bmp = ReadBytes(dir / "out/002.bmp");
    // 54 bytes of headers, 256 colours of 4 bytes and one row of 3 pixels filled up to 4. In the
    // headers, offset 10 says where the pixels start, 18 and 22 give width and height, and 28 the
    // bits per pixel.
    ASSERT_GE(bmp.size(), 54u + 1024 + 4);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(U32At(bmp, 18), 3u);
    EXPECT_EQ(U32At(bmp, 22), 1u);
    EXPECT_EQ(bmp[28], 8);
    const size_t pixels = U32At(bmp, 10);
    EXPECT_EQ(Bytes(bmp.begin() + static_cast<long>(pixels), bmp.begin() + static_cast<long>(pixels) + 3),
              (Bytes{0, 20, 21}));

    // 000.bmp holds the plain-form sprite with its top row stored last.
    const Bytes first = ReadBytes(dir / "out/000.bmp");
    const size_t firstPixels = U32At(first, 10);
    EXPECT_EQ(Bytes(first.begin() + static_cast<long>(firstPixels), first.begin() + static_cast<long>(firstPixels) + 3),
              (Bytes{13, 14, 15}));
}

TEST_F(CliTest, PngSpritesKeepTheirPathAndKeepIndicesKeepsTheirIndexes)
{
    // 100 has a colour of its own; 246 and 250 are black, which maps to 0 by colour.
    const std::string png = Fixture("remap.png", pngtest::WritePng(GamePalettePng({100, 246, 250, 100})));
    ASSERT_EQ(Run({"build", dir / "bycolour.dax", "--sprite", png}).status, 0);
    const ProgramResult kept = Run({"--keep-indices", "build", dir / "kept.dax", "--sprite", png});
    ASSERT_EQ(kept.status, 0) << kept.err;

    // The template keeps the PNG's path and reads it again on opening, by the option then in force.
    const nlohmann::ordered_json byColour = Info(dir / "BYCOLOUR.DAX");
    EXPECT_EQ(byColour["sprites"][0]["bitmap_path"], png);
    EXPECT_EQ(byColour["sprites"][0]["name"], "remap.png");
    // 02 00 is the offset of the row. 01 00 64 is one pixel at column 0 with the value 64 hex, or
    // 100; 81 03 64 is the last run, one pixel at column 3. The two black pixels between them
    // became transparent and are skipped.
    EXPECT_EQ(byColour["sprites"][0]["data"], "0200010064810364"); // two runs of one pixel
    const ProgramResult keptInfo = Run({"info", dir / "KEPT.DAX", "--keep-indices"});
    ASSERT_EQ(keptInfo.status, 0) << keptInfo.err;
    // With the indexes kept no pixel is transparent: 84 00 is one last run of 4 from column 0,
    // holding 100, 246 (f6), 250 (fa) and 100. The option has to be given to info again, because
    // the picture is read anew.
    EXPECT_EQ(nlohmann::ordered_json::parse(keptInfo.out)["sprites"][0]["data"], "0200840064f6fa64");

    // A PNG that no longer reads is named as a PNG when the template is opened.
    WriteBytes(png, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
    // The file now has the PNG signature and the start of a header, then nothing, and the message
    // still calls it a PNG. The status stays 0, as info can show the rest of the document.
    const ProgramResult reopened = Run({"info", dir / "KEPT.DAX"});
    EXPECT_EQ(reopened.status, 0);
    EXPECT_EQ(reopened.err, "message: ERROR: " + png + " is not a valid PNG file\n");
}

TEST_F(CliTest, SpritesAreWrittenAsPngWithTheirOffsets)
{
    const std::vector<SpriteEntry> sprites = {{3, 2, -4, 7, 1, {10, 11, 12, 13, 14, 15}},
                                             {2, 2, 0, 0, 21, {1, 2, 3, 4}},
                                             {3, 1, 0, 0, 5, {0x02, 0x00, 0x82, 0x01, 20, 21}}};
    const std::string in = Fixture("sprites.dat", MakeObjectFile(0x07, "SPRITES ", MakeGroupData({}, {}, {}, sprites)));
    const ProgramResult result = Run({"sprites", "--png", in, dir / "out"});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, "message: Can't convert type 21 image to a bitmap\n");
    EXPECT_TRUE(fs::exists(dir / "out/000.png"));
    EXPECT_FALSE(fs::exists(dir / "out/001.png"));
    EXPECT_TRUE(fs::exists(dir / "out/002.png"));
    EXPECT_FALSE(fs::exists(dir / "out/000.bmp"));

    const Bytes file = ReadBytes(dir / "out/000.png");
    const std::vector<pngtest::ChunkAt> chunks = pngtest::ChunksOf(file);
    // The first four chunks are checked by their place below; PNG wants the palette before its
    // transparency. Six leaves room for the picture's IDAT and the closing IEND.
    ASSERT_GE(chunks.size(), 6u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "PLTE");
    EXPECT_EQ(chunks[2].type, "tRNS");
    EXPECT_EQ(chunks[3].type, "grAb");
    // grAb holds the two offsets as signed 32-bit numbers, high byte first: -4 is FF FF FF FC and
    // 7 is 00 00 00 07.
    EXPECT_EQ(pngtest::ChunkData(file, chunks[3]), (Bytes{0xFF, 0xFF, 0xFF, 0xFC, 0, 0, 0, 7}));
    EXPECT_EQ(chunks.back().type, "IEND");

    // Read back, it is the sprite's picture.
    const std::string again = dir / "again.dax";
    ASSERT_EQ(Run({"--keep-indices", "build", again, "--sprite", dir / "out/000.png"}).status, 0);
    EXPECT_EQ(Info(dir / "AGAIN.DAX")["sprites"][0]["width"], 3);
}

// The README's own example, typed with paths relative to the folder the work happens in: the
// template keeps full paths, so it opens, exports and saves again from any other folder.
TEST_F(CliTest, RelativePathsTypedOnTheCommandLineAreKeptFull)
{
    for (const char* folder : {"ObjData", "art", "work", "elsewhere", "dist"})
        fs::create_directories(dir.Path() / folder);
    Fixture("ObjData/TREE1.DAT", MakePackageFile(1, "TREE1   "));
    WriteSolidBitmap8(dir / "art/tree.bmp", 5, 4, 30);
    // canonical resolves links in the path of the test folder. Relative paths are completed from
    // the current folder, which the system may report resolved, and the comparisons below are of
    // plain text.
    const std::string root = fs::canonical(dir.Path()).string();
    // A path under the test folder, joined as the system joins it.
    const auto under = [&](const std::string& relative) {
        // make_preferred turns the slashes into the system's own, so on Windows the expected text
        // has backslashes.
        return Utf8FromPath((fs::path(root) / PathFromUtf8(relative)).make_preferred());
    };

    const ProgramResult built = Run({"build", "work/trees.dax", "--string", "0=Tree Group", "--member", "ObjData/TREE1.DAT",
                                 "--sprite", "art/tree.bmp"},
                                root);
    ASSERT_EQ(built.status, 0) << built.err;
    const ProgramResult converted = Run({"convert", "work/TREES.DAX", "ObjData/trees.dat", "work/trees.dax"}, root);
    ASSERT_EQ(converted.status, 0) << converted.err;

    // The next commands start in another folder. A path kept as art/tree.bmp would now be looked
    // for under elsewhere, and the empty standard error shows that nothing was missed.
    const std::string elsewhere = under("elsewhere");
    const ProgramResult shown = Run({"info", "../work/TREES.DAX"}, elsewhere);
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_TRUE(shown.err.empty()) << shown.err;
    const nlohmann::ordered_json info = nlohmann::ordered_json::parse(shown.out);
    ASSERT_EQ(info["packages"].size(), 1u);
    EXPECT_EQ(info["packages"][0]["path"], under("ObjData/TREE1.DAT"));
    ASSERT_EQ(info["sprites"].size(), 1u);
    EXPECT_EQ(info["sprites"][0]["bitmap_path"], under("art/tree.bmp"));
    EXPECT_EQ(info["object_path"], under("ObjData/TREES.DAT"));
    EXPECT_EQ(info["complete"], true);

    const ProgramResult exported = Run({"export", "../work/TREES.DAX", "../dist/trees.zip"}, elsewhere);
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(fs::exists(dir / "dist/TREES.ZIP"));
    // copy.dax is typed relative to elsewhere and lands there, while the items it names lie
    // outside it. Info then opens the copy without being given a starting folder.
    const ProgramResult resaved = Run({"convert", "../work/TREES.DAX", "copy.dax"}, elsewhere);
    ASSERT_EQ(resaved.status, 0) << resaved.err;
    const nlohmann::ordered_json copy = Info(elsewhere + "/COPY.DAX");
    EXPECT_EQ(copy["packages"].size(), 1u);
    EXPECT_EQ(copy["sprites"].size(), 1u);
}

// info prints the document one sprite at a time, in exactly the form the whole JSON would take.
TEST_F(CliTest, InfoPrintsWhatTheWholeJsonWouldPrint)
{
    // No sprite, one and three: the cases where a list printed piece by piece can go wrong at its
    // brackets and commas. The last table ends in a sprite of no size and no data.
    const std::vector<std::vector<SpriteEntry>> tables = {
        {}, {{1, 1, 0, 0, 1, {7}}}, {{2, 1, 0, 0, 1, {1, 2}}, {1, 1, -3, 4, 5, {0x02, 0x00, 0x81, 0x00, 9}}, {0, 0, 0, 0, 1, {}}}};
    for (size_t i = 0; i < tables.size(); ++i) {
        const std::string in = Fixture("info.dat", MakeObjectFile(0x07, "INFO    ", MakeGroupData({}, {{0, "Name"}}, {}, tables[i])));
        const ProgramResult result = Run({"info", in});
        ASSERT_EQ(result.status, 0) << result.err;
        // Parsing the output and dumping it with an indent of 2 gives the text that the library
        // writes for the whole. ordered_json keeps the order of the keys, so a difference would
        // lie in blanks, commas, escapes or the form of a number.
        EXPECT_EQ(result.out, nlohmann::ordered_json::parse(result.out).dump(2) + "\n") << i;
        // The comparison above would also hold for output with sprites left out, so their number
        // is checked on its own.
        EXPECT_EQ(nlohmann::ordered_json::parse(result.out)["sprites"].size(), tables[i].size());
    }
    // Names and paths that need escaping.
#ifdef _WIN32
    // Windows takes no quote in a file name; one outside ASCII goes through every conversion.
    const std::string name = "tr'\u00e9e\u20ac.bmp";
#else
    // The quote has to be escaped in JSON, both in the sprite's name and in its path.
    const std::string name = "tr\"ee.bmp";
#endif
    const std::string bitmap = dir / name;
    WriteSolidBitmap8(bitmap, 2, 2, 30);
    ASSERT_EQ(Run({"build", dir / "quoted.dax", "--sprite", bitmap, "--sprite", bitmap}).status, 0);
    const ProgramResult result = Run({"info", dir / "QUOTED.DAX"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, nlohmann::ordered_json::parse(result.out).dump(2) + "\n");
    EXPECT_EQ(nlohmann::ordered_json::parse(result.out)["sprites"][1]["name"], name);
}

// The pictures of a large group are made and written side by side, and what goes wrong is told in
// the order of the sprites: every sprite that cannot be shown is named, and a file that cannot be
// written (a folder in its place) is named, with none after it, and keeps every picture from its
// name.
TEST_F(CliTest, SpritesOfALargeGroupAreToldInTheirOrder)
{
    std::vector<SpriteEntry> sprites;
    // Sprite i is one pixel of value 10 + i % 200, from 10 to 209, so a picture written under a
    // neighbour's number is told by its colour.
    for (int i = 0; i < 1000; ++i)
        sprites.push_back({1, 1, 0, 0, 1, {static_cast<uint8_t>(10 + i % 200)}});
    // The places lie around the files blocked below: 5 comes before 300, 400 between 300 and 600,
    // and 700 after both.
    for (const size_t unshown : {5, 400, 700})
        sprites[unshown].flags = 21;
    const std::string in = Fixture("large.dat", MakeObjectFile(0x07, "LARGE   ", MakeGroupData({}, {}, {}, sprites)));
    const std::string unshownMessage = "message: Can't convert type 21 image to a bitmap\n";
    const auto written = [this] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path() / "out"))
            names.insert(entry.path().filename().string());
        return names;
    };

    fs::create_directories(dir.Path() / "out/300.bmp");
    fs::create_directories(dir.Path() / "out/600.bmp");
    const ProgramResult refused = Run({"sprites", in, dir / "out"});
    EXPECT_EQ(refused.status, 1);
    // Told up to the first file that fails: sprite 5, then 300.bmp. Nothing may follow about 400,
    // 600 or 700, even if the work had already reached them. The system's reason after the colon
    // is not compared.
    const std::string first = unshownMessage + "error: Error writing " + (dir / "out/300.bmp") + ": ";
    EXPECT_EQ(refused.err.substr(0, first.size()), first) << refused.err;
    EXPECT_EQ(refused.err.find("600"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("Can't", first.size()), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("error: No picture in " + (dir / "out") + " was replaced or added\n"), std::string::npos)
        << refused.err;
    // The pictures before 300 had nothing in their way, yet none may be left under its name: only
    // the two folders made above remain.
    EXPECT_EQ(written(), (std::set<std::string>{"300.bmp", "600.bmp"}));

    fs::remove(dir.Path() / "out/300.bmp");
    fs::remove(dir.Path() / "out/600.bmp");
    const ProgramResult result = Run({"sprites", in, dir / "out"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, unshownMessage + unshownMessage + unshownMessage);
    // 1000 sprites less the three with flags 21.
    EXPECT_EQ(written().size(), 997u);
    // Both ends, the two numbers blocked before and a neighbour: 0 holds 10, 299 holds 109, 300
    // holds 110, 600 is back at 10 and 999 holds 209.
    for (const int i : {0, 299, 300, 600, 999}) {
        char name[16];
        std::snprintf(name, sizeof name, "out/%03d.bmp", i);
        const Bytes bmp = ReadBytes(dir / name);
        ASSERT_GE(bmp.size(), 54u) << name;
        EXPECT_EQ(bmp[U32At(bmp, 10)], 10 + i % 200) << name;
    }
}

// A small file may announce sprites of any size; only what it really holds is shown.
TEST_F(CliTest, SpritesThatAnnounceMoreThanTheyHoldAreNotWritten)
{
    // 32767 x 32767 is over a thousand million pixels, announced by sprites that hold one to five
    // bytes. The fourth needs 2 x 2 = 4 bytes and has 3, and the last has exactly the 2 it needs.
    const std::vector<SpriteEntry> sprites = {{32767, 32767, 0, 0, 1, {1, 2}},
                                             {32767, 32767, 0, 0, 1, {3}},
                                             {32767, 32767, 0, 0, 5, {0x02, 0x00, 0x81, 0x00, 4}},
                                             {2, 2, 0, 0, 1, {5, 6, 7}},
                                             {2, 1, 0, 0, 1, {8, 9}}};
    const std::string in = Fixture("huge.dat", MakeObjectFile(0x07, "HUGE    ", MakeGroupData({}, {}, {}, sprites), 1));
    ASSERT_LT(fs::file_size(in), 200u);
    const ProgramResult result = Run({"sprites", in, dir / "out"});
    EXPECT_EQ(result.status, 1) << result.err;
    // The size is told before the data: Image 0 also holds too few bytes, but the message is about
    // its size. A refused sprite does not stop the ones after it.
    EXPECT_EQ(result.err,
              "message: Can't show Image 0: at 32767 x 32767 pixels it is larger than any game sprite\n"
              "message: Can't show Image 1: at 32767 x 32767 pixels it is larger than any game sprite\n"
              "message: Can't show Image 2: at 32767 x 32767 pixels it is larger than any game sprite\n"
              "message: Can't show Image 3: its 3 bytes of pixel data are fewer than its 2 x 2 pixels\n");
    for (const char* name : {"000.bmp", "001.bmp", "002.bmp", "003.bmp"})
        EXPECT_FALSE(fs::exists(dir.Path() / "out" / name)) << name;
    EXPECT_TRUE(fs::exists(dir / "out/004.bmp"));
}

// A sprite whose picture a template cannot find is named and fails the command; the pictures
// around it are still written under their own numbers.
TEST_F(CliTest, SpritesOfATemplateWithAMissingPictureFail)
{
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        WriteSolidBitmap8(dir / name, 5, 4, 30);
    ASSERT_EQ(Run({"build", dir / "t.dax", "--string", "0=Group", "--sprite", dir / "a.bmp", "--sprite",
                   dir / "b.bmp", "--sprite", dir / "c.bmp"})
                  .status,
              0);
    fs::remove(dir.Path() / "b.bmp");
    const ProgramResult result = Run({"sprites", dir / "T.DAX", dir / "out"});
    EXPECT_EQ(result.status, 1) << result.err;
    // Searched for, not compared whole, so that other lines about the missing file may stand
    // beside it.
    EXPECT_NE(result.err.find("message: Can't show Image 1: it is missing: " + (dir / "b.bmp")), std::string::npos)
        << result.err;
    EXPECT_TRUE(fs::exists(dir / "out/000.bmp"));
    EXPECT_FALSE(fs::exists(dir / "out/001.bmp"));
    EXPECT_TRUE(fs::exists(dir / "out/002.bmp"));
}

// A target typed as a folder ("." or a name with a trailing slash) is refused as a folder is; it
// never becomes a file named after the folder beside it.
TEST_F(CliTest, TargetsThatNameAFolderAreRefusedAndNothingIsWritten)
{
    fs::create_directories(dir.Path() / "work/sub");
    const std::string source = Fixture("group.dat", MakeObjectFile(0x07, "GROUP   ", MakeGroupData({}, {}, {}, {})));
    // Resolved, since the messages checked below begin with the full path of this folder as the
    // program sees it.
    const std::string work = fs::canonical(dir.Path() / "work").string();
    const auto entries = [this] {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
            names.insert(entry.path().lexically_relative(dir.Path()).string());
        return names;
    };
    const std::set<std::string> before = entries();
    // The forms are the folder itself, a folder in it, and names that do not exist yet. new.dat/
    // has the extension of an object file, but the slash at its end makes it the name of a folder.
    for (const char* target : {".", "./", "./.", "sub/.", "sub/", "new.dat/", "new.dax/", "sub/new.dax/."}) {
        SCOPED_TRACE(target);
        const ProgramResult converted = Run({"convert", source, target}, work);
        EXPECT_EQ(converted.status, 1);
        // convert saves a document it has read and build one it has made; both must refuse in the
        // same words.
        for (const ProgramResult& result : {converted, Run({"build", target, "--string", "0=Group"}, work)}) {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err.rfind("error: Error Opening File: " + work, 0), 0u) << result.err;
            EXPECT_TRUE(result.err.ends_with(": Is a directory\n")) << result.err;
        }
        // Neither a file nor a folder may have appeared, in sub or beside work either, for the
        // listing covers the whole test folder.
        EXPECT_EQ(entries(), before);
    }
}

} // namespace
