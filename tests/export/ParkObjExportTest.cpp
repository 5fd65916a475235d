/*
 * Checks the export of scenery groups and small scenery for OpenRCT2 at two levels:
 * BuildParkObjContent fills object.json and the images in memory, and ExportParkObj writes them to
 * disk as a ZIP archive. The fixture makes a valid group with two bitmap sprites; a test then adds
 * texts, members or raw bytes, or damages one thing, and compares the content and the messages
 * with exact expectations. Table-driven tests take their rows from ContentCases() and
 * RefusalCases(). Documents, files and messages meet in the fixture's dir and sink; the sink
 * gathers messages, so a test that exports several times clears it in between. Where an object
 * file's identity or framed sprites matter, the group is saved and the saved file serves as the
 * reference.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <minizip/unzip.h>

#include <nlohmann/json.hpp>

#include "CheckFixtures.h"
#include "checks/ObjectIndex.h"
#include "document/SmallScenery.h"
#include "export/ParkObjExport.h"
#include "framework/GameText.h"
#include "sprites/GamePalette.h"
#include "sprites/PngFile.h"
#include "support/DocumentTestBase.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// The priority is a single byte of the group's fixed data; the byte after it, 0x109, is not
// touched by these tests.
constexpr size_t kPriorityOffset = 0x108;
// The costume bits take four bytes, 0x10A to 0x10D, and so end the 270 (0x10E) bytes of fixed data
// that one test below builds by hand. The offset is no multiple of four, so the word goes in
// through WriteU32 and not through a uint32_t pointer.
constexpr size_t kCostumesOffset = 0x10A;

// A text as the string block editor stores it for its language slot.
tag_SBKEL Text(uint8_t language, const std::string& utf8)
{
    // A text that cannot be encoded fails the test but does not stop it: an ASSERT would need a
    // function that returns void, and this one returns the text.
    std::string bytes;
    char32_t refused = 0;
    EXPECT_TRUE(EncodeGameText(language, utf8, bytes, refused)) << utf8;
    return tag_SBKEL{language, bytes};
}

// Makes a member header whose name is copied as eight raw bytes without a terminator. The string
// must therefore hold at least eight bytes, padded with blanks, or the copy reads past it; a zero
// byte among the eight is kept. The checksum follows from the flags, so flags 1 give 0x12345679,
// and members with different flags have different checksums.
tag_DATHEADER MemberHeader(uint32_t flags, const std::string& name8)
{
    tag_DATHEADER header;
    header.flags = flags;
    std::memcpy(header.name, name8.data(), 8);
    header.checksum = 0x12345678u ^ flags;
    return header;
}

// Appends a member as the next entry of the package list. The entry's number is the list's size
// before the append, so the first member is 0 and the second is the "Package DAT 1" of the refusal
// messages.
void AddMember(CPLOVEXDoc& doc, const tag_DATHEADER& header)
{
    auto entry = std::make_unique<CDatHeader>(static_cast<int32_t>(doc.GetPackageList().size()));
    entry->SetHeader(header);
    doc.GetPackageList().push_back(std::move(entry));
}

// Member i of a generated list: types 1-4 and 6 in turn, flags with more than the type nibble set,
// names "M0000000", "M0000001", ...
tag_DATHEADER GeneratedMember(size_t i)
{
    // For i = 6 the type is kTypes[1] = 2, the shifted index adds 0x600 and, 6 being a multiple of
    // 3, the high bits are set as well: 0xA0000602. The index starts at bit 8 and stays below 200
    // here, so it reaches neither the type nibble nor the high bits.
    static const uint32_t kTypes[] = {1, 2, 3, 4, 6};
    const uint32_t flags = kTypes[i % 5] | static_cast<uint32_t>(i) << 8 | (i % 3 == 0 ? 0xA0000000u : 0u);
    // One letter, seven digits and the terminator fill the nine bytes exactly; the name stays at
    // eight characters up to i = 9999999.
    char name[9];
    std::snprintf(name, sizeof name, "M%07zu", i);
    return MemberHeader(flags, name);
}

// Spells the entry out a second time, apart from DatMemberEntry, so that the test does not compare
// the exporter's formatting with itself.
std::string ExpectedDatEntry(const tag_DATHEADER& header)
{
    // The entry is 5 + 8 + 1 + 8 = 22 characters. The precision in %.8s is needed because the name
    // has no terminator: without it the print would run on into the checksum.
    char text[32];
    std::snprintf(text, sizeof text, "$DAT:%08X|%.8s", header.flags, reinterpret_cast<const char*>(header.name));
    return text;
}

// Adds to the document fixture a group that is complete except for its texts: the export still
// needs a name, so the tests that expect a success push one into string block 1 first.
class ParkObjExportTest : public DocumentTestBase {
protected:
    // A new group with two bitmap sprites of different sizes, each with transparent pixels.
    std::unique_ptr<CPLOVEXDoc> GroupWithTabs()
    {
        auto doc = NewGroup();
        // Both bitmap files stay in dir after the import. The test that counts the folder's files
        // relies on that: two bitmaps and the package make three.
        const std::string tab = dir / "tab.bmp";
        WriteBitmap8(tab, {{0, 40, 41, 0}, {42, 43, 44, 45}, {0, 0, 46, 0}});
        const std::string pressed = dir / "pressed.bmp";
        WriteBitmap8(pressed, {{100, 101, 102, 103, 104, 105}, {106, 0, 0, 0, 0, 107}});
        AddBitmapSprite(*doc, tab);
        AddBitmapSprite(*doc, pressed);
        return doc;
    }

    // Builds the content and hands back its object.json parsed. A failed build is recorded as a
    // test failure and gives a null Json, because parsing the empty text would throw; the caller
    // goes on and its own checks then fail too.
    Json Build(CPLOVEXDoc& doc, const tag_PARKOBJOPTIONS& options, tag_PARKOBJCONTENT* keep = nullptr)
    {
        tag_PARKOBJCONTENT content;
        EXPECT_TRUE(BuildParkObjContent(doc, options, content));
        if (keep)
            *keep = content;
        return content.objectJson.empty() ? Json() : Json::parse(content.objectJson);
    }
};

// ---------------------------------------------------------------------------------------------
// object.json, field by field

struct ContentCase {
    // Also becomes part of the test's name with its punctuation turned into underscores, so two
    // rows must still differ after that change.
    const char* name;
    // How many GeneratedMember headers are added, from index 0 upward; 0 leaves the member list
    // empty.
    size_t members;
    // Bits 4 to 14 stand for costumes. Other bits that are set must give no entry but must be
    // listed in the message, with the singular "bit" when there is just one.
    uint32_t costumeWord;
    uint8_t priority;
    // Pushed into string block 1 in this order, which matters where two texts of a language differ
    // only in case: "Apple" before "apple" yields "Apple" for language 0, and the reverse order
    // yields "apple" for language 2.
    std::vector<tag_SBKEL> texts;
    // Written without the common prefix and in rising bit order: the list of all eleven starts
    // with panda at bit 4, so bits 5, 10 and 14 give tiger, knight and pirate.
    std::vector<const char*> costumes;                // expected, in order
    std::map<std::string, std::string> names;         // expected strings.name
    // Compared as a whole list, so the order of the messages counts too. A language is named once
    // for each text left out: "banana", "Apple" and "apple" in language 0 leave two over, and
    // "language 0 (en-GB)" appears twice.
    std::vector<std::string> plain;                   // expected plain messages
};

// The rows for the content test. The first five vary members, costume bits and priority around one
// plain name; the others vary the texts and show how one name per locale is chosen and what is
// reported about the rest.
std::vector<ContentCase> ContentCases()
{
    // The text rows keep apart two kinds of emptiness. A text of blanks and tabs, or of nothing,
    // is skipped and its language gets no name. A text with a line break in it is not skipped: it
    // trims to an empty name, and "\n" then even wins over "x" in language 6. In the last row no
    // text has slot 0, so the alphabetical first of the texts without a locale, "Alpha" before
    // "beta" and "Zeta", becomes the en-GB name.
    return {
        {"no members, no costumes, the default priority", 0, 0, 40, {Text(0, "Tree Group")}, {},
         {{"en-GB", "Tree Group"}}, {}},
        {"one member and the panda", 1, 1u << 4, 0, {Text(0, "Panda Land")}, {"panda"}, {{"en-GB", "Panda Land"}}, {}},
        {"200 members, every costume, bits without a costume named", 200, 0xFFFFFFFFu, 255, {Text(0, "Big")},
         {"panda", "tiger", "elephant", "roman", "gorilla", "snowman", "knight", "astronaut", "bandit", "sheriff",
          "pirate"},
         {{"en-GB", "Big"}},
         {"Left out of the OpenRCT2 object, which has entertainer costumes only for the bits 4-14: the costume bits "
          "0, 1, 2, 3, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30 and 31 of the group."}},
        {"some costumes", 3, 1u << 5 | 1u << 10 | 1u << 14 | 1u << 3 | 1u << 15, 48, {Text(0, "Knights")},
         {"tiger", "knight", "pirate"}, {{"en-GB", "Knights"}},
         {"Left out of the OpenRCT2 object, which has entertainer costumes only for the bits 4-14: the costume bits "
          "3 and 15 of the group."}},
        {"one costume bit without a costume", 0, 1u << 31, 40, {Text(0, "Odd")}, {}, {{"en-GB", "Odd"}},
         {"Left out of the OpenRCT2 object, which has entertainer costumes only for the bits 4-14: the costume bit "
          "31 of the group."}},
        {"strings in several slots",
         2,
         0,
         40,
         {Text(0, "Tree Group"), Text(1, "Tree Group US"), Text(2, "Groupe d'arbres"), Text(3, "Bäume"),
          Text(7, "Träd"), Text(8, "木のグループ"), Text(9, "나무"), Text(10, "树组"), Text(11, "樹組"),
          Text(13, "Grupo de árvores"), Text(5, "Łódź €")},
         {},
         {{"en-GB", "Tree Group"},
          {"en-US", "Tree Group US"},
          {"fr-FR", "Groupe d'arbres"},
          {"de-DE", "Bäume"},
          {"sv-SE", "Träd"},
          {"ja-JP", "木のグループ"},
          {"ko-KR", "나무"},
          {"zh-CN", "树组"},
          {"zh-TW", "樹組"},
          {"pt-BR", "Grupo de árvores"},
          {"it-IT", "Łódź €"}},
         {}},
        {"slots without a locale, blank, repeated and padded texts",
         0,
         0,
         40,
         {Text(12, "Twelve"), Text(0, "  Padded  "), Text(14, "Fourteen"), Text(2, "   "), Text(0, "Second"),
          Text(15, "Fifteen"), Text(6, "\tBoom\n")},
         {},
         {{"en-GB", "Padded"}, {"nl-NL", "Boom"}},
         {"Left out of the OpenRCT2 object, which has no locale for them and shows the en-GB name in their place: "
          "the text of language 12, language 14 and language 15.",
          "Left out of the OpenRCT2 object, which shows one text of a language, the first in alphabetical order "
          "(capitals and small letters alike): a further text of language 0 (en-GB).",
          "Left out of the OpenRCT2 object, which skips names of nothing but spaces and tabs: the text of language 2 "
          "(fr-FR)."}},
        // Each language shows what OpenRCT2 shows from the object file.
        {"of several texts the first in alphabetical order, white space as OpenRCT2 trims it",
         0,
         0,
         40,
         {Text(0, "banana"), Text(0, "Apple"), Text(0, "apple"), Text(2, "apple"), Text(2, "Apple"),
          Text(3, " zebra"), Text(3, "apple"), Text(4, "b"), Text(4, "_a"), Text(5, "\u00e9"), Text(5, "f"),
          Text(6, "\n"), Text(6, "x"), Text(7, " \n\v\f\r\t"), Text(1, "\u2003"), Text(13, "\u2003A\u2003"),
          Text(9, "\t"), Text(11, "")},
         {},
         {{"en-GB", "Apple"},
          {"fr-FR", "apple"},
          {"de-DE", "apple"},
          {"es-ES", "_a"},
          {"it-IT", "f"},
          {"nl-NL", ""},
          {"sv-SE", ""},
          {"en-US", "\u2003"},
          {"pt-BR", "\u2003A\u2003"}},
         {"Left out of the OpenRCT2 object, which shows one text of a language, the first in alphabetical order "
          "(capitals and small letters alike): a further text of language 0 (en-GB), language 0 (en-GB), language 2 "
          "(fr-FR), language 3 (de-DE), language 4 (es-ES), language 5 (it-IT) and language 6 (nl-NL).",
          "Left out of the OpenRCT2 object, which skips names of nothing but spaces and tabs: the text of language 9 "
          "(ko-KR) and language 11 (zh-TW).",
          "Written as an empty name, as OpenRCT2 shows it from the object file: the text of language 6 (nl-NL) and "
          "language 7 (sv-SE), which holds nothing but white space and line breaks."}},
        {"texts of no language without an en-GB name",
         0,
         0,
         40,
         {Text(2, "Arbres"), Text(14, "Zeta"), Text(12, "Alpha"), Text(20, "beta")},
         {},
         {{"fr-FR", "Arbres"}, {"en-GB", "Alpha"}},
         {"The text of language 12 is written as the en-GB name of the OpenRCT2 object: it belongs to no language of "
          "OpenRCT2, which shows it to players whose language has no name, as it shows an en-GB name.",
          "Left out of the OpenRCT2 object, which shows one text of a language, the first in alphabetical order "
          "(capitals and small letters alike): a further text of language 14 and language 20."}},
    };
}

// GoogleTest finds this by the row's namespace and calls it to show the parameter; without it a
// failure would print the row as raw bytes.
void PrintTo(const ContentCase& row, std::ostream* out) { *out << row.name; }

// The fixture is already a GoogleTest class, so the parameter comes in through WithParamInterface
// and not through TestWithParam, which would bring in a second Test base.
class ParkObjContentTest : public ParkObjExportTest, public ::testing::WithParamInterface<ContentCase> {};

// Builds the row's group, exports it in memory and compares object.json with values worked out
// from the row, including that no further top-level field, property or string table is present.
TEST_P(ParkObjContentTest, ObjectJsonHoldsTheGroup)
{
    const ContentCase& row = GetParam();
    auto doc = GroupWithTabs();
    for (size_t i = 0; i < row.members; ++i)
        AddMember(*doc, GeneratedMember(i));
    for (const tag_SBKEL& text : row.texts)
        doc->GetStringBlock(1).push_back(text);
    // Priority and costumes are written straight into the fixed data, so the export is checked
    // against the bytes a group file holds and not against an editing command.
    doc->GetFixedData()[kPriorityOffset] = row.priority;
    WriteU32(doc->GetFixedData() + kCostumesOffset, row.costumeWord);

    tag_PARKOBJOPTIONS options;
    options.id = "maker.scenery_group.trees";
    options.authors = {"Ann Maker", "Bo Ström"};
    options.version = "2.1";
    tag_PARKOBJCONTENT content;
    ASSERT_TRUE(BuildParkObjContent(*doc, options, content));
    // Bits, texts or languages that are left out must come as plain messages and never as errors,
    // since the build succeeds.
    EXPECT_EQ(sink.Errors(), std::vector<std::string>{});
    EXPECT_EQ(sink.Plain(), row.plain);

    // Pretty-printed, one field per line.
    EXPECT_NE(content.objectJson.find("\n    \"id\": \"maker.scenery_group.trees\",\n"), std::string::npos);
    Json json = Json::parse(content.objectJson);
    // The full list of keys is compared, so an unexpected field fails as well; originalId is
    // absent because the options do not ask for it.
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items())
        keys.push_back(key);
    // Sorting makes the comparison independent of the order in which the fields are written.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"authors", "id", "images", "objectType", "properties", "sourceGame",
                                               "strings", "version"}));
    EXPECT_EQ(json["id"], "maker.scenery_group.trees");
    EXPECT_EQ(json["authors"], Json::array({"Ann Maker", "Bo Ström"}));
    EXPECT_EQ(json["version"], "2.1");
    EXPECT_EQ(json["sourceGame"], "custom");
    EXPECT_EQ(json["objectType"], "scenery_group");

    // The order is part of the expectation: first the members in list order, then the costumes.
    Json entries = Json::array();
    for (size_t i = 0; i < row.members; ++i)
        entries.push_back(ExpectedDatEntry(GeneratedMember(i)));
    for (const char* costume : row.costumes)
        entries.push_back(std::string("rct2.peep_animations.entertainer_") + costume);
    EXPECT_EQ(json["properties"]["entries"], entries);
    // The length is checked on the exported text itself: 5 for "$DAT:", 8 hex digits, the bar and
    // 8 name characters make 22. Costume ids have no fixed length and are passed over.
    for (const Json& entry : json["properties"]["entries"]) {
        if (entry.get<std::string>().rfind("$DAT:", 0) == 0) {
            EXPECT_EQ(entry.get<std::string>().size(), 22u) << entry;
        }
    }
    EXPECT_EQ(json["properties"]["priority"], row.priority);
    // Two properties, entries and priority, and nothing else.
    EXPECT_EQ(json["properties"].size(), 2u);

    // The tab images go out with offsets of 0 although the two bitmaps differ in size, and
    // "palette": "keep" is expected on both.
    EXPECT_EQ(json["images"], Json::parse(R"([{"path": "images/0.png", "x": 0, "y": 0, "palette": "keep"},
                                              {"path": "images/1.png", "x": 0, "y": 0, "palette": "keep"}])"));
    EXPECT_EQ(json["strings"].size(), 1u);
    // Comparing the whole object also proves that a language left out has no entry, not even an
    // empty one.
    EXPECT_EQ(json["strings"]["name"], Json(row.names));
}

// Runs the test once for each row. GoogleTest takes only letters, digits and underscores in a
// parameter name and needs the names to be unique, so the row's description is converted.
INSTANTIATE_TEST_SUITE_P(Groups, ParkObjContentTest, ::testing::ValuesIn(ContentCases()),
                         [](const ::testing::TestParamInfo<ContentCase>& info) {
                             std::string name;
                             // For example "some costumes" becomes "some_costumes". The cast to
                             // unsigned char matters because isalnum is undefined for negative
                             // values, which a plain char can hold.
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Checks the padding on both sides: small flags get leading zeros up to eight digits, and the
// blanks that fill a short name to eight bytes stay in the entry.
TEST_F(ParkObjExportTest, MemberEntryIsTheFlagsInUpperCaseHexAndTheEightNameBytes)
{
    EXPECT_EQ(DatMemberEntry(MemberHeader(0x00000001, "AE-PCACT")), "$DAT:00000001|AE-PCACT");
    EXPECT_EQ(DatMemberEntry(MemberHeader(0xABCDEF02, "TIC     ")), "$DAT:ABCDEF02|TIC     ");
}

TEST_F(ParkObjExportTest, DefaultIdIsTheGroupNameInLowerCaseWithoutTrailingBlanks)
{
    auto doc = GroupWithTabs();
    doc->GetStringBlock(1).push_back(Text(0, "Trees"));
    // Saving is what gives the group its name, taken from the file name in capitals and padded to
    // eight characters. The id built from it loses the padding but keeps the blank inside "my
    // grp".
    ASSERT_TRUE(doc->OnSaveDocument(dir / "my grp.dat"));
    EXPECT_EQ(doc->GetName(), "MY GRP  ");
    EXPECT_EQ(DefaultParkObjId(*doc), "custom.scenery_group.my grp");
    // With untouched options the id is the default one, the version is 1.0, the author list is
    // present but empty, and originalId is left out.
    Json json = Build(*doc, tag_PARKOBJOPTIONS{});
    EXPECT_EQ(json["id"], "custom.scenery_group.my grp");
    EXPECT_EQ(json["version"], "1.0");
    EXPECT_EQ(json["authors"], Json::array());
    EXPECT_FALSE(json.contains("originalId"));

}

// A group that has no name yet takes its document's title, which is text already: only a title that
// is not UTF-8 is read as the game's bytes.
TEST_F(ParkObjExportTest, DefaultIdOfAGroupWithoutANameIsItsTitle)
{
    // Only ASCII letters are made small: in "GR\xC3\x9CN" the G, R and N change and the two bytes
    // of Ü stay. In "GR\xDCN" the byte DC starts a two-byte character that N cannot complete, so
    // the title is no UTF-8; DC is read as the game's Ü and comes out as C3 9C. An empty title
    // falls back to "group".
    const struct {
        const char* title;
        const char* id;
    } cases[] = {
        {"PLOVEX1", "custom.scenery_group.plovex1"},
        {"GR\xC3\x9CN", "custom.scenery_group.gr\xC3\x9Cn"},       // GRÜN, as a file name gives it
        {"B\xC3\xA4ume 2", "custom.scenery_group.b\xC3\xA4ume 2"},  // Bäume 2
        {"GR\xDCN", "custom.scenery_group.gr\xC3\x9Cn"},             // not UTF-8: the game's Ü
        {"", "custom.scenery_group.group"},
    };
    for (const auto& c : cases) {
        // A new document for each title, never saved, because a saved group would take its id from
        // its name.
        auto untitled = GroupWithTabs();
        untitled->SetTitle(c.title);
        EXPECT_EQ(DefaultParkObjId(*untitled), c.id) << c.title;
    }
}

// ---------------------------------------------------------------------------------------------
// originalId

TEST_F(ParkObjExportTest, OriginalIdIsTheIdentityOfTheObjectFile)
{
    auto doc = GroupWithTabs();
    doc->GetStringBlock(1).push_back(Text(0, "Trees"));
    doc->GetFixedData()[kPriorityOffset] = 40;
    ASSERT_TRUE(doc->OnSaveDocument(dir / "trees.dat"));
    // The reference is the header read back from the file. The file is asked for as TREES.DAT
    // because saving puts the name in capitals.
    const tag_DATHEADER saved = HeaderOf(ReadBytes(dir / "TREES.DAT"));
    const std::string expected = OriginalId(saved.flags, "TREES   ", saved.checksum);
    // Eight hex digits of flags, eight name characters, eight hex digits of checksum and two
    // separators make 26.
    ASSERT_EQ(expected.size(), 26u);

    tag_PARKOBJOPTIONS options;
    options.originalId = true;
    // The document just saved, the object file opened again, and a template that remembers the
    // object file and frames its re-imported bitmaps afresh.
    EXPECT_EQ(Build(*doc, options)["originalId"], expected);
    auto reopened = Open(dir / "TREES.DAT");
    EXPECT_EQ(Build(*reopened, options)["originalId"], expected);
    ASSERT_TRUE(doc->OnSaveDocument(dir / "trees.dax"));
    auto templ = Open(dir / "TREES.DAX");
    // Checked first on the header alone, so that a difference in the checksum shows up separately
    // from a difference in how the id is written.
    EXPECT_EQ(templ->PredictObjectHeader(templ->GetObjectFilePath()).checksum, saved.checksum);
    EXPECT_EQ(Build(*templ, options)["originalId"], expected);
    EXPECT_EQ(sink.Errors(), std::vector<std::string>{});
}

// After a change the old file's checksum no longer fits the group, so the export has to predict
// the header that the next save will write.
TEST_F(ParkObjExportTest, OriginalIdOfAChangedGroupIsWhatTheNextSaveWrites)
{
    auto doc = GroupWithTabs();
    doc->GetStringBlock(1).push_back(Text(0, "Trees"));
    ASSERT_TRUE(doc->OnSaveDocument(dir / "trees.dat"));
    doc->GetFixedData()[kPriorityOffset] = 41;
    // The line before writes through a pointer, of which the document learns nothing, so the flag
    // is set by hand to mark the group as changed since its last save.
    doc->SetModifiedFlag(true);
    tag_PARKOBJOPTIONS options;
    options.originalId = true;
    // Taken before the second save; afterwards the id could simply come from the file and the test
    // would prove nothing about the prediction.
    const std::string predicted = Build(*doc, options)["originalId"];
    ASSERT_TRUE(doc->OnSaveDocument(dir / "TREES.DAT"));
    const tag_DATHEADER saved = HeaderOf(ReadBytes(dir / "TREES.DAT"));
    EXPECT_EQ(predicted, OriginalId(saved.flags, "TREES   ", saved.checksum));
}

// ---------------------------------------------------------------------------------------------
// Members the object index knows

TEST_F(ParkObjExportTest, MembersKnownAsInstalledOpenRct2ObjectsAreNamedByTheirIds)
{
    const fs::path objects = dir.Path() / "objects";
    fs::create_directories(objects / "sub");
    const tag_DATHEADER exact = MemberHeader(0x00000001, "ROSEBUSH");
    // The object for this member is written with checksum 0xDEAD, while MemberHeader gives
    // 0x1234567A, so the full headers differ and only the name and type can match.
    const tag_DATHEADER byName = MemberHeader(0x00000002, "BENCH01 ");
    const tag_DATHEADER unknown = MemberHeader(0x00000003, "MYWALL  ");
    const tag_DATHEADER datOnly = MemberHeader(0x00000004, "BANNER9 ");
    WriteParkObj((objects / "rose.parkobj").string(),
                 ObjectJson("maker.scenery_small.rosebush", "scenery_small",
                            OriginalId(exact.flags, "ROSEBUSH", exact.checksum), "Rose Bush"));
    // OpenRCT2 matches legacy names alone: another checksum still stands for the member.
    WriteText((objects / "sub/object.json").string(),
              ObjectJson("rct2.scenery_large.bench01", "scenery_large", OriginalId(0x02, "BENCH01 ", 0xDEAD), "Bench"));
    WriteBytes((objects / "BANNER9.DAT").string(), MakePackageFile(4, "BANNER9 "));
    const std::shared_ptr<const CObjectIndex> index = CObjectIndex::Build({objects.string()});
    ASSERT_TRUE(index);
    // Three objects mean that the subfolder was searched and that the .DAT file was indexed too.
    // Without this check the last member could keep its $DAT entry merely because its file was not
    // found.
    ASSERT_EQ(index->GetObjects().size(), 3u);

    auto doc = GroupWithTabs();
    doc->GetStringBlock(1).push_back(Text(0, "Garden"));
    for (const tag_DATHEADER& member : {exact, byName, unknown, datOnly})
        AddMember(*doc, member);
    tag_PARKOBJOPTIONS options;
    // The options hold a bare pointer, so the shared_ptr must stay alive for as long as the
    // options are used.
    options.index = index.get();
    EXPECT_EQ(Build(*doc, options)["properties"]["entries"],
              Json::array({"maker.scenery_small.rosebush", "rct2.scenery_large.bench01", "$DAT:00000003|MYWALL  ",
                           "$DAT:00000004|BANNER9 "}));
}

// A name alone says nothing of the type: only an object of the member's type stands for it, or one
// whose originalId is the member's whole header.
TEST_F(ParkObjExportTest, MembersAreNamedByIdsOnlyOfObjectsOfTheirType)
{
    const fs::path objects = dir.Path() / "objects";
    fs::create_directories(objects);
    // The low four bits of 0x81 give type 1, like the small scenery member below, although the
    // rest of the flags and the checksum differ.
    WriteParkObj((objects / "tlc.parkobj").string(),
                 ObjectJson("rct2.scenery_small.tlc", "scenery_small", OriginalId(0x81, "TLC     ", 0x1111), "TLC"));
    // An object without objectType is judged by the type in its originalId.
    WriteParkObj((objects / "arch.parkobj").string(),
                 ObjectJson("maker.scenery_large.arch", "", OriginalId(0x02, "ARCH    ", 0x2222), "Arch"));
    // This member has type 2 while the object written for it calls itself scenery_small. A match
    // by name and type would refuse it, so only the equal header can bring its id into the
    // entries.
    const tag_DATHEADER exactLarge = MemberHeader(0x00000002, "GATE    ");
    WriteParkObj((objects / "gate.parkobj").string(),
                 ObjectJson("maker.scenery_small.gate", "scenery_small",
                            OriginalId(exactLarge.flags, "GATE    ", exactLarge.checksum), "Gate"));
    const std::shared_ptr<const CObjectIndex> index = CObjectIndex::Build({objects.string()});
    ASSERT_TRUE(index);

    struct Row {
        tag_DATHEADER member;
        const char* entry;
    };
    const Row rows[] = {
        {MemberHeader(0x00000002, "TLC     "), "$DAT:00000002|TLC     "}, // a custom large scenery
        {MemberHeader(0x00000001, "TLC     "), "rct2.scenery_small.tlc"},  // small, as the official one
        {MemberHeader(0x00000002, "ARCH    "), "maker.scenery_large.arch"},
        {MemberHeader(0x00000003, "ARCH    "), "$DAT:00000003|ARCH    "},
        {exactLarge, "maker.scenery_small.gate"}, // the whole header is the object's originalId
    };
    auto doc = GroupWithTabs();
    doc->GetStringBlock(1).push_back(Text(0, "Garden"));
    Json expected = Json::array();
    // Members and expected entries grow together from the same row, so their orders cannot drift
    // apart.
    for (const Row& row : rows) {
        AddMember(*doc, row.member);
        expected.push_back(row.entry);
    }
    tag_PARKOBJOPTIONS options;
    options.index = index.get();
    EXPECT_EQ(Build(*doc, options)["properties"]["entries"], expected);
}

// OpenRCT2 reads a version unchanged only in this form; a fourth number crashes it.
TEST_F(ParkObjExportTest, VersionIsOneToThreeNumbersUpTo65535)
{
    // Leading zeros are allowed, as in "01.00", and each number may go up to 65535 by itself.
    for (const char* good : {"1", "1.0", "2.10.3", "0.0.0", "65535.65535.65535", "01.00"})
        EXPECT_TRUE(IsParkObjVersion(good)) << good;
    for (const char* bad : {"", "banana", "v1.0", "1..2", "-1", "70000.1", "65536", "1.2.3.4", "1.", ".1", " 1",
                            "1 ", "+1", "0x10", "1e2", "1.0-beta", "000001"})
        EXPECT_FALSE(IsParkObjVersion(bad)) << bad;
}

// OpenRCT2 leaves out a package whose id another installed object has; the file being replaced is
// not another object.
TEST_F(ParkObjExportTest, IdOfAnotherInstalledObjectIsRefused)
{
    const fs::path objects = dir.Path() / "objects";
    fs::create_directories(objects / "loose");
    const std::string replaced = (objects / "trees.parkobj").string();
    WriteParkObj(replaced, ObjectJson("maker.scenery_group.trees", "scenery_group", "", "Trees"));
    // make_preferred turns the forward slash inside "loose/object.json" into the platform's
    // separator, so that the path has the same spelling wherever it is compared or quoted in a
    // message.
    WriteText((objects / "loose/object.json").make_preferred().string(),
              ObjectJson("maker.scenery_group.loose", "scenery_group", "", "Loose"));
    const std::shared_ptr<const CObjectIndex> index = CObjectIndex::Build({objects.string()});
    ASSERT_TRUE(index);

    struct Row {
        const char* id;
        // The file the package is to be written over. An empty path excuses no installed object,
        // so the third row conflicts just as the second does.
        std::string replacing;
        std::string conflict; // empty: written
    };
    const Row rows[] = {
        {"maker.scenery_group.trees", replaced, ""},
        {"maker.scenery_group.trees", (dir.Path() / "elsewhere.parkobj").string(), replaced},
        {"maker.scenery_group.trees", "", replaced},
        {"maker.scenery_group.loose", (objects / "loose/object.json").make_preferred().string(), ""},
        {"maker.scenery_group.loose", replaced, (objects / "loose/object.json").make_preferred().string()},
        {"maker.scenery_group.other", replaced, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.id) + " over " + row.replacing);
        // The sink still holds the messages of the row before, and an exact comparison would find
        // them.
        sink.Clear();
        auto doc = GroupWithTabs();
        doc->GetStringBlock(1).push_back(Text(0, "Trees"));
        tag_PARKOBJOPTIONS options;
        options.id = row.id;
        options.index = index.get();
        options.replacing = row.replacing;
        tag_PARKOBJCONTENT content;
        EXPECT_EQ(BuildParkObjContent(*doc, options, content), row.conflict.empty());
        if (row.conflict.empty()) {
            EXPECT_EQ(sink.Errors(), std::vector<std::string>{});
        } else {
            EXPECT_EQ(sink.Errors(), std::vector<std::string>{
                                         "The id " + std::string(row.id) + " is already the id of the installed object " +
                                         row.conflict +
                                         ": OpenRCT2 would report an object conflict and leave the package out. "
                                         "Choose another id, or write the package over that file."});
        }
    }
}

// OpenRCT2 lists an installed .DAT of the group and a package without originalId both.
TEST_F(ParkObjExportTest, InstalledObjectFileOfTheGroupIsWarnedOfWithoutOriginalId)
{
    const fs::path objects = dir.Path() / "objects";
    fs::create_directories(objects);
    auto doc = GroupWithTabs();
    doc->GetStringBlock(1).push_back(Text(0, "Trees"));
    // Saved into the indexed folder before the index is built, since the index can only list files
    // that are there by then.
    ASSERT_TRUE(doc->OnSaveDocument((objects / "trees.dat").string()));
    // A member of the group's name is no copy of the group.
    WriteBytes((objects / "OTHER.DAT").string(), MakePackageFile(1, "BUSHES  "));
    const std::shared_ptr<const CObjectIndex> index = CObjectIndex::Build({objects.string()});
    ASSERT_TRUE(index);
    const std::string warning = "The group's object file is installed as " + (objects / "TREES.DAT").string() +
                                ": without originalId OpenRCT2 lists both it and the package, and the group appears "
                                "twice. Writing originalId (--original-id, or \"Replace the group's .DAT in existing "
                                "parks\") avoids that.";
    // The same document is exported both ways. The build succeeds in both, so the missing
    // originalId is a matter for a warning and not a refusal.
    for (const bool originalId : {false, true}) {
        sink.Clear();
        tag_PARKOBJOPTIONS options;
        options.index = index.get();
        options.originalId = originalId;
        tag_PARKOBJCONTENT content;
        EXPECT_TRUE(BuildParkObjContent(*doc, options, content));
        EXPECT_EQ(sink.Warnings(), originalId ? std::vector<std::string>{} : std::vector<std::string>{warning});
    }
    auto bushes = GroupWithTabs();
    bushes->GetStringBlock(1).push_back(Text(0, "Bushes"));
    // Gives the second group the name BUSHES, the name of the object in OTHER.DAT. The file goes
    // to dir and not to the indexed folder, so the group's own file cannot be what the index
    // finds.
    ASSERT_TRUE(bushes->OnSaveDocument(dir / "bushes.dat"));
    sink.Clear();
    tag_PARKOBJOPTIONS options;
    options.index = index.get();
    tag_PARKOBJCONTENT content;
    EXPECT_TRUE(BuildParkObjContent(*bushes, options, content));
    EXPECT_EQ(sink.Warnings(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------------------------
// Refusals

enum class Breakage { NoSprites, OneSprite, MemberNameNotAscii, MemberNameWithZero, NoLocaleText, OnlyBlankTexts,
                      HugeTabSprite, EmptyTabSprite, EmptyVersion, FourFieldVersion, IdNotUtf8,
                      OriginalIdWithoutName };

struct RefusalCase {
    const char* name;
    Breakage breakage;
    // The complete list of expected errors: one fault must give its one message and no others in
    // its wake.
    std::vector<std::string> errors;
};

// The rows for the refusal test. The lengths in the member messages are counted in UTF-8 bytes:
// "CAFÉ" with four blanks is 8 bytes in the game but 9 in UTF-8, which with the 14 bytes before it
// makes 23. A zero byte is shown as the three-byte replacement character, so 2 + 3 + 5 = 10 name
// bytes make 24.
std::vector<RefusalCase> RefusalCases()
{
    return {
        {"no sprites", Breakage::NoSprites,
         {"The group cannot be exported for OpenRCT2: it has 0 sprites, and OpenRCT2 needs two, the tab (sprite 0) "
          "and the tab pressed (sprite 1)."}},
        {"one sprite", Breakage::OneSprite,
         {"The group cannot be exported for OpenRCT2: it has 1 sprite, and OpenRCT2 needs two, the tab (sprite 0) "
          "and the tab pressed (sprite 1)."}},
        {"a member name that is not ASCII", Breakage::MemberNameNotAscii,
         {"Package DAT 1 cannot be named in object.json: its entry \"$DAT:00000001|CAFÉ    \" is 23 bytes long, and "
          "OpenRCT2 needs exactly 22 (a name of 8 ASCII characters)."}},
        {"a member name with a zero byte", Breakage::MemberNameWithZero,
         {"Package DAT 1 cannot be named in object.json: its entry \"$DAT:00000001|AB\xEF\xBF\xBD     \" is 24 bytes "
          "long, and OpenRCT2 needs exactly 22 (a name of 8 ASCII characters)."}},
        {"no text but one that ends a string table", Breakage::NoLocaleText,
         {"The group cannot be exported for OpenRCT2: it has no name in a language that OpenRCT2 reads (languages "
          "0-11 and 13)."}},
        {"only blank texts", Breakage::OnlyBlankTexts,
         {"The group cannot be exported for OpenRCT2: it has no name in a language that OpenRCT2 reads (languages "
          "0-11 and 13)."}},
        {"a tab sprite larger than OpenRCT2 takes", Breakage::HugeTabSprite,
         {"Sprite 1 (Image 1) cannot be exported for OpenRCT2: at 300 x 2 pixels it is larger than the 256 x 256 "
          "that OpenRCT2 takes."}},
        {"an empty tab sprite", Breakage::EmptyTabSprite,
         {"Sprite 1 (Image 1) cannot be exported for OpenRCT2: it has no picture that can be shown."}},
        {"an empty version", Breakage::EmptyVersion,
         {"The version \"\" of the OpenRCT2 object is not one to three numbers from 0 to 65535 separated by dots, "
          "such as 1, 1.0 or 2.10.3."}},
        {"a version of four numbers", Breakage::FourFieldVersion,
         {"The version \"1.2.3.4\" of the OpenRCT2 object is not one to three numbers from 0 to 65535 separated by "
          "dots, such as 1, 1.0 or 2.10.3."}},
        {"an id that is not UTF-8", Breakage::IdNotUtf8, {"The id of the OpenRCT2 object is not valid UTF-8 text."}},
        {"an originalId of a group never saved", Breakage::OriginalIdWithoutName,
         {"The originalId of the group cannot be written: it has no name yet. Save it as an object file first."}},
    };
}

void PrintTo(const RefusalCase& row, std::ostream* out) { *out << row.name; }

class ParkObjRefusalTest : public ParkObjExportTest, public ::testing::WithParamInterface<RefusalCase> {};

// Starts from a group that would pass, applies one fault and expects the refusal, its exact
// message and an empty object.json.
TEST_P(ParkObjRefusalTest, IsRefusedWithItsMessage)
{
    const RefusalCase& row = GetParam();
    auto doc = GroupWithTabs();
    doc->GetStringBlock(1).push_back(Text(0, "Trees"));
    // A good member at index 0, so the bad one added later is number 1 and the message has to
    // point at the right entry.
    AddMember(*doc, MemberHeader(0x01, "GOOD    "));
    tag_PARKOBJOPTIONS options;
    // Given explicitly, so that the default id plays no part and the row with a bad id has just
    // this value to spoil.
    options.id = "custom.scenery_group.trees";
    // Puts a sprite with the given form and size in place of the tab pressed. Size and flags are
    // set directly on the image, without a bitmap import, so sizes that an import might not yield
    // can be tried; the old sprite is freed by the assignment.
    auto replaceSprite1 = [&](uint32_t flags, int16_t width, int16_t height, size_t bytes) {
        auto sprite = std::make_unique<CRctImage>(1);
        const Bytes data(bytes, 7);
        EXPECT_TRUE(sprite->SetData(data.data(), static_cast<uint32_t>(data.size())));
        sprite->flags = flags;
        sprite->width = width;
        sprite->height = height;
        doc->GetImageList()[1] = std::move(sprite);
    };
    switch (row.breakage) {
    case Breakage::NoSprites:
        doc->GetImageList().clear();
        break;
    case Breakage::OneSprite:
        doc->GetImageList().pop_back();
        break;
    case Breakage::MemberNameNotAscii:
        AddMember(*doc, MemberHeader(0x01, "CAF\xC9    "));
        break;
    case Breakage::MemberNameWithZero:
        // The explicit length of 8 is needed: built from the bare literal, the string would end at
        // the zero byte with two characters, and MemberHeader would copy past its end.
        AddMember(*doc, MemberHeader(0x01, std::string("AB\0     ", 8)));
        break;
    case Breakage::NoLocaleText:
        doc->GetStringBlock(1).clear();
        // The good text must go first, or it would still name the group; the text left over has a
        // slot that belongs to no language.
        doc->GetStringBlock(1).push_back(Text(0xFF, "Ends"));
        break;
    case Breakage::OnlyBlankTexts:
        doc->GetStringBlock(1).clear();
        doc->GetStringBlock(1).push_back(Text(0, "  "));
        break;
    case Breakage::HugeTabSprite:
        // 300 x 2 pixels need 600 bytes, so data and size agree and only the width, above 256, is
        // at fault.
        replaceSprite1(1, 300, 2, 600);
        break;
    case Breakage::EmptyTabSprite:
        // No data and a size of 0 x 0: there is nothing that could be drawn.
        replaceSprite1(5, 0, 0, 0);
        break;
    case Breakage::EmptyVersion:
        options.version.clear();
        break;
    case Breakage::FourFieldVersion:
        options.version = "1.2.3.4";
        break;
    case Breakage::IdNotUtf8:
        // The byte FF occurs in no valid UTF-8 text.
        options.id = "custom.scenery_group.\xFF";
        break;
    case Breakage::OriginalIdWithoutName:
        // The group was never saved in this test, so it has no name to put into the originalId.
        options.originalId = true;
        break;
    }
    tag_PARKOBJCONTENT content;
    EXPECT_FALSE(BuildParkObjContent(*doc, options, content));
    EXPECT_EQ(sink.Errors(), row.errors);
    // A refused build leaves no half-made JSON behind; the fixture's Build() tells a failure by
    // just this.
    EXPECT_TRUE(content.objectJson.empty());
}

INSTANTIATE_TEST_SUITE_P(Breakages, ParkObjRefusalTest, ::testing::ValuesIn(RefusalCases()),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Compares the check that decides whether the export is offered with the build itself: a group
// needs two sprites, small scenery as many as its flags call for, and other types are not offered.
TEST_F(ParkObjExportTest, PackagesAreOfferedWithTheImagesTheirTypeNeeds)
{
    auto doc = GroupWithTabs();
    EXPECT_TRUE(CanExportParkObj(*doc));
    doc->GetImageList().pop_back();
    EXPECT_FALSE(CanExportParkObj(*doc));
    // A small scenery object with two sprites: its four view directions are needed.
    Bytes plain(28, 0);
    // The 28 bytes before this are zero, so no flag asks for glass, an overlay or frames, and the
    // object needs just the 4 view directions. With its two sprites it would do as a group, but
    // not as small scenery.
    plain.push_back(0xFF);
    plain.resize(plain.size() + 16, 0xAB);
    AppendSpriteTable(plain, {SpriteEntry{2, 1, 0, 0, 1, Bytes(2, 9)}, SpriteEntry{2, 1, 0, 0, 1, Bytes(2, 9)}});
    auto small = Open(Fixture("small.dat", MakeObjectFile(0x01, "SMALL   ", plain)));
    // Makes sure that the file was read with both sprites; otherwise the refusal below could have
    // another cause.
    ASSERT_EQ(small->GetImageList().size(), 2u);
    EXPECT_FALSE(CanExportParkObj(*small));
    tag_PARKOBJCONTENT content;
    EXPECT_FALSE(BuildParkObjContent(*small, tag_PARKOBJOPTIONS{}, content));
    EXPECT_EQ(sink.Errors(), std::vector<std::string>{
                                 "The object cannot be exported for OpenRCT2: it has 2 images, and its flags call for 4 "
                                 "(4 view directions, 4 more for glass or an overlay, 4 for each animation frame)."});
    // Another type is not offered at all.
    CPLOVEXDoc::SetNewTypeChooser([] { return 3; });
    // NewGroup() takes the type from the chooser set just before, so despite its name it makes a
    // document of type 3 here. The chooser is static and has to be set before the call.
    auto walls = NewGroup();
    EXPECT_FALSE(CanExportParkObj(*walls));
}

// ---------------------------------------------------------------------------------------------
// The images

TEST_F(ParkObjExportTest, ImagesAreTheTabSpritesAsTheObjectFileHoldsThem)
{
    auto doc = GroupWithTabs();
    doc->GetStringBlock(1).push_back(Text(0, "Trees"));
    tag_PARKOBJCONTENT content;
    ASSERT_TRUE(BuildParkObjContent(*doc, tag_PARKOBJOPTIONS{}, content));
    // The document's own sprites are left unframed.
    EXPECT_EQ(doc->GetImageList()[0]->width, 4);
    EXPECT_EQ(doc->GetImageList()[1]->width, 6);

    ASSERT_TRUE(doc->OnSaveDocument(dir / "trees.dat"));
    auto saved = Open(dir / "TREES.DAT");
    for (int i = 0; i < 2; ++i) {
        CRctImage& sprite = *saved->GetImageList()[static_cast<size_t>(i)];
        const DisplayImage* expected = sprite.GetDisplayBitmap();
        ASSERT_TRUE(expected);
        EXPECT_EQ(expected->width, 31);
        EXPECT_EQ(expected->height, 27);
        EXPECT_EQ(content.images[i].width, 31) << i;
        EXPECT_EQ(content.images[i].height, 27) << i;
        // The whole pixel buffers are compared, padding included, so the rows must also have the
        // same order and stride.
        EXPECT_EQ(content.images[i].pixels, expected->pixels) << i;
        EXPECT_EQ(content.imageX[i], 0);
        EXPECT_EQ(content.imageY[i], 0);
    }
    // Opened from the object file, the sprites are written as they are.
    tag_PARKOBJCONTENT again;
    ASSERT_TRUE(BuildParkObjContent(*saved, tag_PARKOBJOPTIONS{}, again));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(again.images[i].pixels, content.images[i].pixels) << i;
}

// Sprites read from an object file have no bitmap to frame, so their size and offsets must come
// through unchanged, a negative offset included.
TEST_F(ParkObjExportTest, SpritesWithoutBitmapsKeepTheirSizeAndOffsets)
{
    // Width, height, x and y offset and flags, then one byte per pixel: 5 x 3 gives 15 bytes, and
    // 6 x 2 below gives 12.
    SpriteEntry tab{5, 3, -2, 4, 1, Bytes(15, 9)};
    SpriteEntry pressed{6, 2, 0, 0, 1, Bytes(12, 10)};
    Bytes fixed(270, 0);
    fixed[kPriorityOffset] = 40;
    const Bytes data = MakeGroupData(fixed, {{0, "Odd"}}, {}, {tab, pressed});
    auto doc = Open(Fixture("ODD.DAT", MakeObjectFile(0x07, "ODD     ", data)));
    tag_PARKOBJCONTENT content;
    ASSERT_TRUE(BuildParkObjContent(*doc, tag_PARKOBJOPTIONS{}, content));
    EXPECT_EQ(content.images[0].width, 5);
    EXPECT_EQ(content.images[0].height, 3);
    EXPECT_EQ(content.imageX[0], -2);
    EXPECT_EQ(content.imageY[0], 4);
    Json json = Json::parse(content.objectJson);
    // The offsets are checked in object.json as well as in the content, since the two are separate
    // outputs of the build.
    EXPECT_EQ(json["images"][0]["x"], -2);
    EXPECT_EQ(json["images"][0]["y"], 4);
    EXPECT_EQ(json["id"], "custom.scenery_group.odd");
}

// Tab sprites whose flags are 4, the scanline form as OpenRCT2's tools write it, are exported as
// the pictures they are; a sprite of flags that name no pixel form refuses the export.
TEST_F(ParkObjExportTest, TabSpritesOfFlagsFourAreExportedAndUnknownFormsRefused)
{
    // Both sprites are given these same bytes, so the flags alone decide whether they can be read
    // as a picture.
    const Bytes rows = {0x04, 0x00, 0x08, 0x00, 0x82, 0x01, 0x05, 0x05, 0x81, 0x00, 0x07};
    struct Row {
        uint32_t secondFlags;
        bool exported;
    };
    for (const Row& row : {Row{4, true}, Row{8, false}}) {
        SCOPED_TRACE(row.secondFlags);
        // The first sprite is good in both rounds, so the second one decides; in the refused round
        // a single bad tab is enough to stop the export.
        const Bytes data = MakeGroupData({}, {{0, "Four"}}, {}, {{3, 2, 0, 0, 4, rows}, {3, 2, 0, 0, row.secondFlags, rows}});
        auto doc = Open(Fixture("FOUR.DAT", MakeObjectFile(0x07, "FOUR    ", data)));
        tag_PARKOBJCONTENT content;
        ASSERT_EQ(BuildParkObjContent(*doc, tag_PARKOBJOPTIONS{}, content), row.exported);
        if (!row.exported) {
            // Only the presence of an error is checked here, not its wording.
            EXPECT_FALSE(sink.Errors().empty());
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(content.images[i].width, 3);
            // Bottom row first.
            EXPECT_EQ(Bytes(content.images[i].pixels.begin(), content.images[i].pixels.begin() + 3), (Bytes{7, 0, 0}));
            // The second row in memory begins at byte 4, because a row of 3 pixels is padded to a
            // multiple of four; it is the upper row of the picture, as the lower one is stored
            // first.
            EXPECT_EQ(Bytes(content.images[i].pixels.begin() + 4, content.images[i].pixels.begin() + 7), (Bytes{0, 5, 5}));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The package on disk

struct PackedMember {
    std::string name;
    // The compression method as the archive records it; 8 is deflate.
    uLong method = 0;
    Bytes content;
};

// Every member in order, read back with minizip's reader (closing each checks its CRC).
std::vector<PackedMember> ReadPackage(const std::string& path)
{
    // A package that cannot be opened is recorded as a failure and gives an empty list. Callers
    // therefore assert the number of members before they index into it.
    std::vector<PackedMember> members;
    unzFile zip = unzOpen(path.c_str());
    if (!zip) {
        ADD_FAILURE() << "cannot open " << path;
        return members;
    }
    // Ends at the last member, where unzGoToNextFile returns something other than UNZ_OK. The
    // members come in the order of the archive's directory, which the tests rely on.
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        unz_file_info info {};
        char name[256] = {};
        EXPECT_EQ(unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
        PackedMember member{name, info.compression_method, Bytes(info.uncompressed_size)};
        EXPECT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
        // An empty member has no buffer to read into, so the read is skipped.
        if (!member.content.empty()) {
            // One call has to deliver the whole member. minizip compares the CRC on closing only
            // when the data has been read to its end, so a short read would also lose that check.
            EXPECT_EQ(unzReadCurrentFile(zip, member.content.data(), static_cast<unsigned>(member.content.size())),
                      static_cast<int>(member.content.size()));
        }
        EXPECT_EQ(unzCloseCurrentFile(zip), UNZ_OK) << name;
        members.push_back(std::move(member));
    }
    unzClose(zip);
    return members;
}

// The display image's rows top first, without their padding.
Bytes TopRowsFirst(const DisplayImage& image)
{
    // The display image stores its bottom row first while a PNG starts at the top, so the rows are
    // taken from the last to the first. With 31 pixels to a row and a stride of 32, the 27th row
    // starts at 26 * 32 = 832; 31 bytes are copied and the padding byte is dropped.
    Bytes pixels;
    for (int y = image.height - 1; y >= 0; --y) {
        const auto row = image.pixels.begin() + static_cast<ptrdiff_t>(y) * image.stride;
        pixels.insert(pixels.end(), row, row + image.width);
    }
    return pixels;
}

class ParkObjPackageTest : public ParkObjExportTest {
protected:
    // A group ready for export, with names in two languages and one member. It has not been saved,
    // so a test that needs the object file has to save it first.
    std::unique_ptr<CPLOVEXDoc> NamedGroup()
    {
        auto doc = GroupWithTabs();
        doc->GetStringBlock(1).push_back(Text(0, "Trees"));
        doc->GetStringBlock(1).push_back(Text(8, "木"));
        AddMember(*doc, MemberHeader(0x01, "ROSE    "));
        return doc;
    }
};

TEST_F(ParkObjPackageTest, ArchiveHoldsObjectJsonAndTheFramedTabImagesAsPng)
{
    auto doc = NamedGroup();
    // Built separately from the export, to have a text to compare the packed object.json with.
    tag_PARKOBJCONTENT content;
    ASSERT_TRUE(BuildParkObjContent(*doc, tag_PARKOBJOPTIONS{}, content));
    const std::string path = dir / "custom.scenery_group.trees.parkobj";
    ASSERT_TRUE(ExportParkObj(*doc, path, tag_PARKOBJOPTIONS{}));
    EXPECT_EQ(sink.Messages(), std::vector<CRecordingSink::Shown>{});

    // The name as given; nothing else left in the folder (the bitmaps and the package).
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 3);

    const std::vector<PackedMember> members = ReadPackage(path);
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].name, "object.json");
    EXPECT_EQ(members[1].name, "images/0.png");
    EXPECT_EQ(members[2].name, "images/1.png");
    // Every member is compressed with deflate, object.json and the PNG files alike.
    for (const PackedMember& member : members)
        EXPECT_EQ(member.method, 8u) << member.name;
    EXPECT_EQ(std::string(members[0].content.begin(), members[0].content.end()), content.objectJson);

    // The images are the sprites of the object file the group saves as.
    ASSERT_TRUE(doc->OnSaveDocument(dir / "trees.dat"));
    auto saved = Open(dir / "TREES.DAT");
    // Member 0 is object.json, so picture i is member i + 1.
    for (size_t i = 0; i < 2; ++i) {
        const DisplayImage* framed = saved->GetImageList()[i]->GetDisplayBitmap();
        ASSERT_TRUE(framed);
        Picture picture;
        ASSERT_EQ(ParsePngFile(members[i + 1].content.data(), members[i + 1].content.size(), picture),
                  PictureReadResult::Ok);
        // The PNG keeps palette indexes and not colours, so the pixels can be compared with the
        // sprite's bytes without matching any colours.
        EXPECT_EQ(picture.kind, Picture::Kind::Indexed);
        EXPECT_EQ(picture.width, 31);
        EXPECT_EQ(picture.height, 27);
        EXPECT_EQ(picture.indexes, TopRowsFirst(*framed)) << i;
        ASSERT_EQ(picture.colours.size(), 256u);
        for (size_t c = 0; c < 256; ++c) {
            EXPECT_EQ(picture.colours[c].red, kOpenRct2Palette[c].red) << c;
            EXPECT_EQ(picture.colours[c].green, kOpenRct2Palette[c].green) << c;
            EXPECT_EQ(picture.colours[c].blue, kOpenRct2Palette[c].blue) << c;
        }
        // PNG allows an alpha table shorter than the palette, with the entries beyond it opaque.
        // So the test asks for at least entry 0, which must be transparent, and checks any others
        // that are present.
        ASSERT_GE(picture.colourAlpha.size(), 1u);
        EXPECT_EQ(picture.colourAlpha[0], 0);
        for (size_t c = 1; c < picture.colourAlpha.size(); ++c)
            EXPECT_EQ(picture.colourAlpha[c], 255) << c;
    }
}

// Sets small scenery properties by name, gives each image its own size, offsets and colour, and
// reads everything back from the package, so that a mixed-up image or a lost property shows.
TEST_F(ParkObjPackageTest, SmallSceneryIsPackedWithEveryPropertyAndEveryImage)
{
    CPLOVEXDoc::SetNewTypeChooser([] { return 1; });
    auto doc = NewGroup();
    // A copy: the settings below reach the document only when the command is performed.
    tag_SMALLSCENERY properties = doc->GetSmallScenery();
    std::string error;
    // All values go in as text, as a user would type them. The names here are not always those of
    // object.json: "removal-price" comes out as removalPrice and "frames" as numFrames.
    for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
             {"price", "25"}, {"removal-price", "-4"}, {"shape", "2/4+D"}, {"cursor", "CURSOR_TREE_DOWN"},
             {"isRotatable", "true"}, {"SMALL_SCENERY_FLAG_COG", "true"}, {"isAnimated", "true"},
             {"frame-offsets", "0,1"}, {"animation-delay", "3"}, {"animation-mask", "7"}, {"frames", "2"}})
        ASSERT_TRUE(SetSmallSceneryProperty(properties, name, value, error)) << error;
    tag_DATHEADER group;
    ASSERT_TRUE(SceneryGroupHeaderFromName("SCGTREES", group));
    doc->Perform(std::make_unique<CSetSmallSceneryCommand>("Set", properties, group));
    doc->GetStringBlock(1).push_back(Text(0, "Oak"));
    // 4 directions and 4 for each of the two frames; each its own size and offset.
    for (int i = 0; i < 12; ++i) {
        auto sprite = std::make_unique<CRctImage>(i);
        // Image i is one row of i + 1 pixels, all of value 100 + i. For i = 3 that is 4 pixels of
        // 103 at x = -3 and y = 6, so each image can be told from the others by any of these
        // values.
        const Bytes pixels(static_cast<size_t>(i + 1), static_cast<uint8_t>(100 + i));
        ASSERT_TRUE(sprite->SetData(pixels.data(), static_cast<uint32_t>(pixels.size())));
        sprite->width = static_cast<int16_t>(i + 1);
        sprite->height = 1;
        sprite->xOffset = static_cast<int16_t>(-i);
        sprite->yOffset = static_cast<int16_t>(2 * i);
        sprite->flags = 1;
        doc->GetImageList().push_back(std::move(sprite));
    }
    ASSERT_TRUE(CanExportParkObj(*doc));
    const std::string path = dir / "oak.parkobj";
    ASSERT_TRUE(ExportParkObj(*doc, path, tag_PARKOBJOPTIONS{}));
    EXPECT_TRUE(sink.Errors().empty());

    const std::vector<PackedMember> members = ReadPackage(path);
    // object.json and the 12 images.
    ASSERT_EQ(members.size(), 13u);
    const Json json = Json::parse(members[0].content.begin(), members[0].content.end());
    EXPECT_EQ(json["objectType"], "scenery_small");
    // The document has no name yet, and the id ends in "group" here too, whatever the object's
    // type.
    EXPECT_EQ(json["id"], "custom.scenery_small.group");
    const Json& p = json["properties"];
    EXPECT_EQ(p["price"], 25);
    EXPECT_EQ(p["removalPrice"], -4);
    EXPECT_EQ(p["shape"], "2/4+D");
    EXPECT_EQ(p["cursor"], "CURSOR_TREE_DOWN");
    // The height was not set above, so this is the value a new object starts with; likewise
    // hasGlass is written as false and not left out.
    EXPECT_EQ(p["height"], 16);
    EXPECT_EQ(p["isRotatable"], true);
    EXPECT_EQ(p["SMALL_SCENERY_FLAG_COG"], true);
    EXPECT_EQ(p["hasGlass"], false);
    EXPECT_EQ(p["frameOffsets"], (Json{0, 1}));
    EXPECT_EQ(p["animationDelay"], 3);
    EXPECT_EQ(p["animationMask"], 7);
    EXPECT_EQ(p["numFrames"], 2);
    EXPECT_EQ(p["sceneryGroup"], "SCGTREES");
    EXPECT_EQ(json["strings"]["name"]["en-GB"], "Oak");
    ASSERT_EQ(json["images"].size(), 12u);
    // The path in object.json must be the name of the packed file, and the offsets must belong to
    // the same image as the pixels.
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(members[i + 1].name, "images/" + std::to_string(i) + ".png");
        EXPECT_EQ(json["images"][i]["path"], members[i + 1].name);
        EXPECT_EQ(json["images"][i]["x"], -static_cast<int>(i));
        EXPECT_EQ(json["images"][i]["y"], 2 * static_cast<int>(i));
        Picture picture;
        ASSERT_EQ(ParsePngFile(members[i + 1].content.data(), members[i + 1].content.size(), picture),
                  PictureReadResult::Ok);
        EXPECT_EQ(picture.width, static_cast<int>(i + 1));
        EXPECT_EQ(picture.indexes, Bytes(i + 1, static_cast<uint8_t>(100 + i)));
    }
}

// Lets a second ZIP reader open the archive, so that an error shared by minizip's writer and
// reader would not go unnoticed.
TEST_F(ParkObjPackageTest, PythonsZipfileFindsNothingWrong)
{
#ifdef _WIN32
    GTEST_SKIP() << "no python3 on Windows to check the archive with";
#else
    // Any status other than 0 means that python3 or its zipfile module is not there, and the test
    // is skipped rather than failed.
    if (std::system("python3 -c 'import zipfile' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no python3";
    auto doc = NamedGroup();
    for (size_t i = 0; i < 200; ++i)
        AddMember(*doc, GeneratedMember(i));
    const std::string path = dir / "big.parkobj";
    ASSERT_TRUE(ExportParkObj(*doc, path, tag_PARKOBJOPTIONS{}));
    const std::string command = "python3 -m zipfile -t '" + path + "' >/dev/null 2>&1";
    // system() returns a wait status on this platform and not the exit code itself, so it is taken
    // apart with the two macros below.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // A failed assert ends python3 with a status other than 0. The 201 entries are the 200
    // generated members and the one from NamedGroup. The script stands in double quotes for the
    // shell and so uses single quotes inside; the path is passed as an argument.
    const std::string list = "python3 -c \"import json, sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                             "assert z.namelist() == ['object.json', 'images/0.png', 'images/1.png']; "
                             "assert len(json.loads(z.read('object.json'))['properties']['entries']) == 201\" '" +
                             path + "'";
    EXPECT_EQ(std::system(list.c_str()), 0);
#endif
}

// An export that fails must leave what stands at the target as it was, whether it fails in the
// build or while writing; a good export then replaces the same file.
TEST_F(ParkObjPackageTest, RefusedOrFailedExportLeavesTheOldPackage)
{
    const std::string path = dir / "trees.parkobj";
    // Three bytes that are no ZIP archive, so any write to the file would be noticed.
    WriteBytes(path, Bytes{'o', 'l', 'd'});
    auto doc = NamedGroup();
    // With one sprite left the build refuses the group, before there is anything to write.
    doc->GetImageList().pop_back();
    EXPECT_FALSE(ExportParkObj(*doc, path, tag_PARKOBJOPTIONS{}));
    EXPECT_EQ(ReadBytes(path), (Bytes{'o', 'l', 'd'}));

    // A folder in the target's place cannot be replaced.
    auto good = NamedGroup();
    // Removes the refusal's message, so that the list below holds the write error alone.
    sink.Clear();
    fs::create_directories(dir.Path() / "taken.parkobj");
    EXPECT_FALSE(ExportParkObj(*good, dir / "taken.parkobj", tag_PARKOBJOPTIONS{}));
    // The error carries the path and the system's reason, and must be the only one.
    EXPECT_EQ(sink.Errors(), std::vector<std::string>{"Error writing " + (dir / "taken.parkobj") + ": Is a directory"});
    EXPECT_TRUE(fs::is_directory(dir.Path() / "taken.parkobj"));

    // A good export replaces the old file.
    EXPECT_TRUE(ExportParkObj(*good, path, tag_PARKOBJOPTIONS{}));
    // Three members prove that the old content is gone and a complete package stands in its place.
    EXPECT_EQ(ReadPackage(path).size(), 3u);
}

} // namespace
