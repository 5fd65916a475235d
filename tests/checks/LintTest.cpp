/*
 * Tests the lint of a scenery group document against real files in temporary folders. LintTest
 * sets up a group without faults and a folder of installed objects; a test then adds faults or
 * changes the options, and Lint() indexes the folder again and returns the findings to compare.
 * kFaults lists single faults with the finding each must cause: LintFaultTest runs them one by
 * one, and later tests apply nearly all of them to one document to compare different kinds of
 * runs. Expected positions count on what SetUp puts in: two texts, two members and three sprites.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "CheckFixtures.h"
#include "support/DocumentTestBase.h"
#include "checks/Lint.h"
#include "checks/ObjectIndex.h"
#include "document/ObjectTypes.h"
#include "sprites/Scanlines.h"

namespace fs = std::filesystem;

namespace {

// PREFIX followed by the number, joined without operator+ (which GCC 12 misjudges in Release builds).
std::string Numbered(const char* prefix, long long number, const char* suffix = "")
{
    std::string text = prefix;
    text += std::to_string(number);
    text += suffix;
    return text;
}

// Keeps the order of the findings and their repeats, so comparing the result with a list also
// checks how many findings there are and in what order they come.
std::vector<std::string> RulesOf(const std::vector<tag_FINDING>& findings)
{
    std::vector<std::string> rules;
    for (const tag_FINDING& finding : findings)
        rules.push_back(finding.rule);
    return rules;
}

// One line for each finding, for the output of a failed expectation.
std::string Describe(const std::vector<tag_FINDING>& findings)
{
    std::string text;
    for (const tag_FINDING& finding : findings)
        text += std::string(LevelName(finding.level)) + ": " + finding.rule + ": " + finding.message + "\n";
    return text;
}

// A sprite in scanline form filled with one palette index.
std::unique_ptr<CRctImage> SolidSprite(int32_t number, int width, int height, uint8_t index)
{
    PixelMatrix pixels(width, height);
    std::fill(pixels.pixels.begin(), pixels.pixels.end(), index);
    std::vector<uint8_t> encoded;
    // EXPECT, not ASSERT: the ASSERT macros return without a value and so cannot be used in a
    // function that returns one.
    EXPECT_TRUE(EncodeScanlines(pixels, encoded));
    auto sprite = std::make_unique<CRctImage>(number);
    EXPECT_TRUE(sprite->SetData(encoded.data(), static_cast<uint32_t>(encoded.size())));
    // The sizes are narrowed to 16 bits, so width and height must not exceed 32767.
    sprite->width = static_cast<int16_t>(width);
    sprite->height = static_cast<int16_t>(height);
    sprite->flags = kScanlineForm;
    EXPECT_TRUE(sprite->SetName("Image " + std::to_string(number)));
    return sprite;
}

// The entry gets a header and no file, so only the index can tell whether its object is installed.
std::unique_ptr<CDatHeader> Member(const tag_DATHEADER& header)
{
    auto entry = std::make_unique<CDatHeader>();
    entry->SetHeader(header);
    return entry;
}

// A group with nothing wrong: a UK English name, two tab sprites of the tab's size, and two members
// installed in the index folder that name this group (CLEANGRP) as their primary group.
class LintTest : public DocumentTestBase {
public:
    void SetUp() override
    {
        DocumentTestBase::SetUp();
        fs::create_directories(installed.Path() / "sub");
        const Bytes tree = MakeMemberFile(1, "TREE1   ", "Oak", "CLEANGRP");
        const Bytes wall = MakeMemberFile(3, "WALL1   ", "Wall", "CLEANGRP");
        WriteBytes(installed / "TREE1.DAT", tree);
        // The wall lies in a subfolder, so the group is free of findings only if the index also
        // searches below the folder it is given.
        WriteBytes(installed / "sub/WALL1.DAT", wall);
        // Taken from the files themselves, checksum included, so that the group's members match
        // the installed objects exactly.
        members = {HeaderOf(tree), HeaderOf(wall)};

        doc = NewGroup();
        // Languages 0 and 2 take positions 0 and 1, so a text that a test appends is found at
        // index 2. The same holds for the two members below.
        doc->GetStringBlock(1).push_back({0, "Clean Group"});
        doc->GetStringBlock(1).push_back({2, "Groupe propre"});
        for (const tag_DATHEADER& header : members)
            doc->GetPackageList().push_back(Member(header));
        // Sprites 0 and 1 have the tab's size, 31 x 27. Sprite 2 has another size, which must not
        // be reported, as only the first two are the tab's. The palette indices 100 to 102 are not
        // among the animated ones.
        doc->GetImageList().push_back(SolidSprite(0, 31, 27, 100));
        doc->GetImageList().push_back(SolidSprite(1, 31, 27, 101));
        doc->GetImageList().push_back(SolidSprite(2, 12, 40, 102));
        // The file name of the save path gives the group its name, the CLEANGRP that the members
        // refer to. The path lies outside the index folder, and nothing is written there by the
        // lint.
        options.savePath = dir / "CLEANGRP.DAT";
    }

    // Builds the index anew on each call, so objects written since the last call count. The index
    // is kept in a field because options holds only a plain pointer to it. A pointer that a test
    // puts into options.index is overwritten here: a test that wants no index clears withIndex or
    // calls LintDocument itself.
    std::vector<tag_FINDING> Lint()
    {
        index = CObjectIndex::Build({installed.Path().string()});
        options.index = withIndex ? index.get() : nullptr;
        return LintDocument(*doc, options);
    }

    // An object in the index folder, made by the test.
    void Install(const std::string& name, const Bytes& bytes)
    {
        // The name may contain a folder, as "OLD/CLEANGRP.DAT" does; one that already exists is no
        // error.
        fs::create_directories(fs::path(installed / name).parent_path());
        WriteBytes(installed / name, bytes);
    }

    CTempDir installed{"corvane-installed"};
    std::vector<tag_DATHEADER> members;
    std::unique_ptr<CPLOVEXDoc> doc;
    std::shared_ptr<const CObjectIndex> index;
    tag_LINTOPTIONS options;
    bool withIndex = true;
};

TEST_F(LintTest, CleanGroupFiresNothingForAnyTarget)
{
    // All targets run on the same document, so a later run would also show what an earlier one had
    // changed.
    for (const LintTarget target : {LintTarget::Both, LintTarget::Rct2, LintTarget::OpenRct2}) {
        options.target = target;
        const auto findings = Lint();
        EXPECT_TRUE(findings.empty()) << Describe(findings);
    }
    // Linting changes nothing, not even the framed form of the tab sprites.
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetImageList()[2]->width, 12);
}

TEST_F(LintTest, CleanGroupSavedAmongTheInstalledObjectsIsNoClashWithItself)
{
    ASSERT_TRUE(doc->OnSaveDocument(installed / "CLEANGRP.DAT"));
    doc = Open(installed / "CLEANGRP.DAT");
    // With no save path the document is checked as it stands, under the name of its own file.
    // ownPath tells the lint which of the installed files is the document itself.
    options.savePath.clear();
    options.ownPath = installed / "CLEANGRP.DAT";
    auto findings = Lint();
    EXPECT_TRUE(findings.empty()) << Describe(findings);

    // The same group seen from another copy of the file: flags and checksum are equal, so no clash.
    fs::copy_file(installed / "CLEANGRP.DAT", dir / "CLEANGRP.DAT");
    // Now ownPath lies outside the index folder, so the installed file is no longer known as the
    // document's own; only its equal header keeps it from being a clash.
    doc = Open(dir / "CLEANGRP.DAT");
    options.ownPath = dir / "CLEANGRP.DAT";
    findings = Lint();
    EXPECT_TRUE(findings.empty()) << Describe(findings);
}

// One fault and the single finding it must cause in the group that SetUp makes.
struct FaultRow {
    const char* name;
    // Puts one fault into the clean group (or its index, or the options).
    std::function<void(LintTest&)> apply;
    const char* rule;
    FindingLevel level;
    FindingItem item;
    // The position in the item's list, from 0, or -1 when the finding is about no single entry.
    // The messages count members from 1 but sprites from 0: index 2 reads "member 3", while sprite
    // index 3 reads "sprite 3".
    int index;
    // Only a part of the message, searched for anywhere in it.
    const char* inMessage;
};

// SetUp of LintTest runs before each row, so the fault of one row cannot reach another.
class LintFaultTest : public LintTest, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(LintFaultTest, FiresItsRuleAndNoOther)
{
    const FaultRow& row = GetParam();
    row.apply(*this);
    const auto findings = Lint();
    // ASSERT ends the test unless there is exactly one finding; front() below needs one to be
    // there.
    ASSERT_EQ(RulesOf(findings), std::vector<std::string>{row.rule}) << Describe(findings);
    const tag_FINDING& finding = findings.front();
    EXPECT_EQ(finding.level, row.level);
    EXPECT_EQ(finding.item, row.item);
    EXPECT_EQ(finding.index, row.index);
    EXPECT_NE(finding.message.find(row.inMessage), std::string::npos) << finding.message;
}

// Fixed data that is zero but for two bytes: 40 at offset 264 and value at offset.
// FixedWith(0x109, 3) sets byte 265, right after the 40. The offset must be below 270, and 264
// itself would replace the 40.
Bytes FixedWith(size_t offset, uint8_t value)
{
    Bytes fixed(270, 0);
    fixed[264] = 40;
    fixed[offset] = value;
    return fixed;
}

// A row must fire its own rule and no other, so some rows do more than add the fault, such as
// installing the object they add as a member. Several tests below apply all rows but
// tab_images_one_sprite to one document in this order, so a new row must also work on a document
// that the rows before it have changed. Its rule must be one that LintRules() lists.
const FaultRow kFaults[] = {
    {"stock_flag", [](LintTest& t) { t.doc->SetStock(true); }, "stock-flag", FindingLevel::Error,
     FindingItem::Object, -1, "stock flag"},
    {"name_clash_with_an_official_object",
     [](LintTest& t) {
         // These flags differ from the 0x07 of the next row only in the bit 0x80, and here the
         // finding speaks of an official object.
         WriteText(t.installed / "scg.json",
                   ObjectJson("rct2.scenery_group.cleangrp", "scenery_group", OriginalId(0x87, "CLEANGRP", 1), "X"));
     },
     "name-clash", FindingLevel::Error, FindingItem::Object, -1, "official object rct2.scenery_group.cleangrp"},
    {"name_clash_with_an_older_copy",
     [](LintTest& t) { t.Install("OLD/CLEANGRP.DAT", MakeObjectFile(0x07, "CLEANGRP", MakeGroupData({}, {}, {}, {}))); },
     "name-clash", FindingLevel::Error, FindingItem::Object, -1, "installed object"},
    {"member_missing",
     [](LintTest& t) { t.doc->GetPackageList().push_back(Member(MakeHeader(1, "GONE    "))); }, "member-missing",
     FindingLevel::Warning, FindingItem::Members, 2, "member 3 (GONE) is not installed"},
    {"member_missing_named_as_the_tree_shows_it",
     [](LintTest& t) { t.doc->GetPackageList().push_back(Member(MakeHeader(1, "\xC6" "BLE\xB5   "))); },
     "member-missing", FindingLevel::Warning, FindingItem::Members, 2, "member 3 (\u0143BLE\u20AC) is not installed"},
    {"member_type",
     [](LintTest& t) {
         // The ride is installed as well, since otherwise member-missing would fire, too.
         const Bytes ride = MakePackageFile(0, "RIDE1   ");
         t.Install("RIDE1.DAT", ride);
         t.doc->GetPackageList().push_back(Member(HeaderOf(ride)));
     },
     "member-type", FindingLevel::Warning, FindingItem::Members, 2, "(type 0), which the scenery tab does not show"},
    {"member_duplicate", [](LintTest& t) { t.doc->GetPackageList().push_back(Member(t.members[0])); },
     "member-duplicate", FindingLevel::Warning, FindingItem::Members, 2, "the same object as member 1"},
    {"member_group",
     [](LintTest& t) {
         // Installed, so that the member is not missing. The group SCGOTHER is not installed: for
         // a member from a .DAT file a differing group name is enough to fire.
         const Bytes banner = MakeMemberFile(4, "BANNER1 ", "Flag", "SCGOTHER");
         t.Install("sub/BANNER1.DAT", banner);
         t.doc->GetPackageList().push_back(Member(HeaderOf(banner)));
     },
     "member-group", FindingLevel::Note, FindingItem::Members, 2, "names SCGOTHER as its primary scenery group"},
    {"too_many_members",
     [](LintTest& t) {
         // Without an index, so that the made-up members are not missing.
         t.withIndex = false;
         // With the two members of SetUp this makes 129. Counting from 1000000 gives the names
         // M1000000 to M1000126, all eight characters long and all different, so member-duplicate
         // stays silent.
         for (int i = 0; i < 127; ++i)
             t.doc->GetPackageList().push_back(Member(MakeHeader(1, Numbered("M", 1000000 + i).c_str())));
     },
     "too-many-members", FindingLevel::Error, FindingItem::Members, -1, "129 members"},
    {"runtime_bytes", [](LintTest& t) { std::memcpy(t.doc->GetFixedData(), FixedWith(0x109, 3).data(), 270); },
     "runtime-bytes", FindingLevel::Warning, FindingItem::FixedData, -1, "0x109"},
    {"runtime_bytes_in_the_member_slots",
     [](LintTest& t) { std::memcpy(t.doc->GetFixedData(), FixedWith(0x004, 9).data(), 270); }, "runtime-bytes",
     FindingLevel::Warning, FindingItem::FixedData, -1, "0x004"},
    {"string_missing", [](LintTest& t) { t.doc->GetStringBlock(1).erase(t.doc->GetStringBlock(1).begin()); },
     "string-missing", FindingLevel::Warning, FindingItem::Strings, -1, "language 0"},
    {"string_blank", [](LintTest& t) { t.doc->GetStringBlock(1).push_back({3, "   "}); }, "string-blank",
     FindingLevel::Note, FindingItem::Strings, 2, "language 3"},
    {"string_blank_line_break",
     [](LintTest& t) {
         // Blanks around a line break, checked for OpenRCT2 alone, are a warning; the row above,
         // with blanks only and both games as the target, expects a note.
         t.doc->GetStringBlock(1).push_back({3, " \n "});
         t.options.target = LintTarget::OpenRct2;
     },
     "string-blank", FindingLevel::Warning, FindingItem::Strings, 2,
     "OpenRCT2 shows it as an empty name to players of de-DE, ahead of every other language's name"},
    {"string_duplicate", [](LintTest& t) { t.doc->GetStringBlock(1).push_back({0, "another group"}); },
     "string-duplicate", FindingLevel::Warning, FindingItem::Strings, 0,
     "the text \"Clean Group\" of language 0 (en-GB) is never shown: the language has 2 texts, and OpenRCT2 "
     "shows \"another group\""},
    {"string_duplicate_equal_but_for_case", [](LintTest& t) { t.doc->GetStringBlock(1).push_back({2, "groupe propre"}); },
     "string-duplicate", FindingLevel::Warning, FindingItem::Strings, 2,
     "the text \"groupe propre\" of language 2 (fr-FR) is a further text of its language, equal to \"Groupe "
     "propre\" but for capitals: OpenRCT2 shows one of them"},
    {"string_unshown_slot", [](LintTest& t) { t.doc->GetStringBlock(1).push_back({12, "Twaalf"}); },
     "string-unshown-slot", FindingLevel::Warning, FindingItem::Strings, 2,
     "the text \"Twaalf\" of language 12 belongs to no language of OpenRCT2, which never shows it: players whose "
     "language has no name of its own see the en-GB name \"Clean Group\" instead"},
    {"string_unshown_slot_above_15", [](LintTest& t) { t.doc->GetStringBlock(1).push_back({40, "Forty"}); },
     "string-unshown-slot", FindingLevel::Warning, FindingItem::Strings, 2, "language 40"},
    {"string_platform", [](LintTest& t) { t.doc->GetStringBlock(1).push_back({10, "\xFF\xD6\xD0\xFF\x88\xD2"}); },
     "string-platform", FindingLevel::Warning, FindingItem::Strings, 2,
     "holds \u5803 (U+5803), which OpenRCT2 on Linux and macOS shows otherwise than on Windows (it reads this "
     "language as GB2312 there, as GBK on Windows)"},
    {"string_format_code_token", [](LintTest& t) { t.doc->GetStringBlock(1)[0].text = "Clean {RED}Group"; },
     "string-format-code", FindingLevel::Warning, FindingItem::Strings, 0,
     "holds the byte 0x7B, a formatting code of the original game, which may show as something else there; it also "
     "holds \"{RED}\", which OpenRCT2's text drawing takes for format code"},
    {"string_no_glyph", [](LintTest& t) { t.doc->GetStringBlock(1).push_back({4, "\xFF\x03\xA9 \xFF\x30\x42"}); },
     "string-no-glyph", FindingLevel::Warning, FindingItem::Strings, 2,
     "holds \u03a9 (U+03A9), \u3042 (U+3042), stored as 0xFF codes: OpenRCT2 shows them, but the original game has "
     "no glyph for them"},
    {"string_format_code", [](LintTest& t) { t.doc->GetStringBlock(1).push_back({5, "Alberi~"}); },
     "string-format-code", FindingLevel::Warning, FindingItem::Strings, 2, "0x7E"},
    {"string_format_code_below_space", [](LintTest& t) { t.doc->GetStringBlock(1)[0].text = "Clean\x0BGroup"; },
     "string-format-code", FindingLevel::Warning, FindingItem::Strings, 0, "0x0B"},
    {"string_undecodable", [](LintTest& t) { t.doc->GetStringBlock(1).push_back({4, "Arbres\xFF"}); },
     "string-undecodable", FindingLevel::Error, FindingItem::Strings, 2, "language 4 (es-ES)"},
    {"string_undecodable_double_byte", [](LintTest& t) { t.doc->GetStringBlock(1).push_back({8, "\xFF\x81\x20"}); },
     "string-undecodable", FindingLevel::Error, FindingItem::Strings, 2, "language 8 (ja-JP)"},
    {"tab_images_one_sprite",
     [](LintTest& t) { t.doc->GetImageList().erase(t.doc->GetImageList().begin() + 1, t.doc->GetImageList().end()); },
     "tab-images", FindingLevel::Warning, FindingItem::Sprites, -1, "1 sprite;"},
    {"tab_images_wrong_size",
     [](LintTest& t) { t.doc->GetImageList()[1] = SolidSprite(1, 40, 27, 101); }, "tab-images",
     FindingLevel::Warning, FindingItem::Sprites, 1, "40 x 27"},
    {"tab_images_offset", [](LintTest& t) { t.doc->GetImageList()[0]->xOffset = -3; }, "tab-images",
     FindingLevel::Warning, FindingItem::Sprites, 0, "offset -3,0"},
    {"special_colours", [](LintTest& t) { t.doc->GetImageList().push_back(SolidSprite(3, 4, 2, 231)); },
     "special-colours", FindingLevel::Warning, FindingItem::Sprites, 3, "8 pixels of palette indices that the game animates: 231"},
    {"special_colours_plain_form",
     [](LintTest& t) {
         // In plain form each byte is a pixel, so four bytes fill 2 x 2. Of the values 0, 5, 100
         // and 255 only 5 and 255 may be reported.
         auto sprite = std::make_unique<CRctImage>(3);
         const uint8_t pixels[] = {0, 5, 100, 255};
         EXPECT_TRUE(sprite->SetData(pixels, sizeof pixels));
         sprite->width = 2;
         sprite->height = 2;
         sprite->flags = kPlainForm;
         t.doc->GetImageList().push_back(std::move(sprite));
     },
     "special-colours", FindingLevel::Warning, FindingItem::Sprites, 3, "5, 255"},
    // Flags 4, as OpenRCT2's tools write the scanline form.
    {"special_colours_scanline_form_of_flags_4",
     [](LintTest& t) {
         // Only the flags change; the data stays the scanline data that SolidSprite encoded. Its 4
         // x 2 pixels all have the index 231, hence the 8 in the message.
         auto sprite = SolidSprite(3, 4, 2, 231);
         sprite->flags = 4;
         t.doc->GetImageList().push_back(std::move(sprite));
     },
     "special-colours", FindingLevel::Warning, FindingItem::Sprites, 3, "8 pixels of palette indices that the game animates: 231"},
    {"sprite_form",
     [](LintTest& t) {
         // Index 100 is not animated, so nothing but the form can be reported.
         auto sprite = SolidSprite(3, 4, 2, 100);
         sprite->flags = 8;
         t.doc->GetImageList().push_back(std::move(sprite));
     },
     "sprite-form", FindingLevel::Warning, FindingItem::Sprites, 3, "sprite 3 (Image 3) has the flags 8"},
    // Every value once: 1-9, 230-239 and 255 are animated, no other.
    {"special_colours_every_value",
     [](LintTest& t) {
         auto sprite = std::make_unique<CRctImage>(3);
         // 256 pixels, shown as 16 x 16. The animated values are 9 (1-9), 10 (230-239) and 1
         // (255), which makes the 20 pixels of the message.
         uint8_t pixels[256];
         for (int value = 0; value < 256; ++value)
             pixels[value] = static_cast<uint8_t>(value);
         EXPECT_TRUE(sprite->SetData(pixels, sizeof pixels));
         sprite->width = 16;
         sprite->height = 16;
         sprite->flags = kPlainForm;
         t.doc->GetImageList().push_back(std::move(sprite));
     },
     "special-colours", FindingLevel::Warning, FindingItem::Sprites, 3, "has 20 pixels"},
};

// GoogleTest accepts only letters, digits and underscores in a test's name and wants each name
// once, so the rows' names must keep to that.
INSTANTIATE_TEST_SUITE_P(Rows, LintFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// When only the index changes, its checks run alone: their findings put into those of an earlier
// whole run stand where a whole run puts them, for an index gained and for one lost. Every fault
// of the table at once (but the one that leaves a single sprite), so that each check reports.
TEST_F(LintTest, IndexChecksAloneMergeIntoAnEarlierRunAsAWholeRunGivesThem)
{
    // The rows leave their settings behind, too: string_blank_line_break sets the target to
    // OpenRCT2 for all the runs below, and too_many_members clears withIndex, which is therefore
    // set again before each run.
    for (const FaultRow& row : kFaults)
        if (std::string_view(row.name) != "tab_images_one_sprite")
            row.apply(*this);
    // Turns a finding into one line, so that two runs are compared whole, order included.
    const auto lines = [](const std::vector<tag_FINDING>& findings) {
        std::vector<std::string> text;
        for (const tag_FINDING& finding : findings)
            text.push_back(finding.rule + " " + std::to_string(finding.index) + " " + finding.message);
        return text;
    };
    withIndex = false;
    const auto without = Lint();
    withIndex = true;
    const auto with = Lint();
    // Makes sure that the index changes the findings at all; if it did not, the comparisons after
    // the merges would prove nothing.
    ASSERT_NE(lines(without), lines(with));
    const std::vector<std::string> rules = RulesOf(with);
    for (const char* rule : {"stock-flag", "name-clash", "member-missing", "member-group", "member-type", "string-undecodable",
                             "special-colours"})
        EXPECT_NE(std::find(rules.begin(), rules.end(), rule), rules.end()) << rule;

    options.indexChecksOnly = true;
    const auto fresh = Lint();
    for (const tag_FINDING& finding : fresh)
        EXPECT_TRUE(IsIndexCheckRule(finding.rule)) << finding.rule;
    // An index gained: the index findings go into the run made without one, and the result must
    // equal the run made with it.
    EXPECT_EQ(lines(MergeIndexFindings(without, fresh)), lines(with));
    withIndex = false;
    // An index lost: this run again does the index checks alone, now without an index. Merging it
    // must take the old index findings out and leave the others in place.
    EXPECT_EQ(lines(MergeIndexFindings(with, Lint())), lines(without));
}

// The sprites of a large group are checked side by side: each one's animated pixels are those a
// plain count of its picture finds, and the findings come in the order of the sprites. Sprites up
// to 256 pixels wide (runs longer than a word of marks, and split runs), in both forms, with
// animated pixels anywhere in a run at every density from none to most.
TEST_F(LintTest, AnimatedPixelsOfAManySpriteGroupAreThoseOfAPlainCount)
{
    const std::vector<uint8_t> animated = {1,   2,   3,   4,   5,   6,   7,   8,   9,   230,
                                           231, 232, 233, 234, 235, 236, 237, 238, 239, 255};
    // The fixed seed makes a failure repeatable: each run of the test program checks the same
    // pictures.
    std::mt19937 random(28);
    const auto below = [&](unsigned limit) { return static_cast<unsigned>(random() % limit); };
    std::vector<std::string> expected;
    // Numbers start after the three sprites of SetUp, so a sprite's number is also its position in
    // the list. 1597 sprites are added.
    for (int32_t number = 3; number < 1600; ++number) {
        PixelMatrix picture(1 + static_cast<int>(below(256)), 1 + static_cast<int>(below(5)));
        // In thousandths of the pixels that are not made zero below. Two of the five choices are
        // 0, so about two sprites in five have no animated pixel; 900 makes nine in ten of the
        // remaining pixels animated.
        const unsigned density = std::array<unsigned, 5>{0, 0, 2, 50, 900}[below(5)];
        size_t count = 0;
        std::array<bool, 256> seen{};
        for (uint8_t& pixel : picture.pixels) {
            // About one pixel in ten is 0, which breaks the rows into separate runs when they are
            // encoded as scanlines.
            if (below(10) == 0)
                pixel = 0;
            else if (below(1000) < density)
                pixel = animated[below(static_cast<unsigned>(animated.size()))];
            else
                pixel = static_cast<uint8_t>(10 + below(220));
            // The plain count that the lint's result is measured against. It works on the picture
            // itself, before any encoding.
            if (pixel != 0 && std::count(animated.begin(), animated.end(), pixel) != 0) {
                ++count;
                seen[pixel] = true;
            }
        }
        auto sprite = std::make_unique<CRctImage>(number);
        std::vector<uint8_t> data = picture.pixels;
        sprite->flags = kPlainForm;
        // Numbers divisible by 5 stay in plain form, where the data is the pixels themselves; the
        // others are encoded.
        if (number % 5 != 0) {
            ASSERT_TRUE(EncodeScanlines(picture, data));
            sprite->flags = kScanlineForm;
        }
        ASSERT_TRUE(sprite->SetData(data.data(), static_cast<uint32_t>(data.size())));
        sprite->width = static_cast<int16_t>(picture.width);
        sprite->height = static_cast<int16_t>(picture.height);
        ASSERT_TRUE(sprite->SetName(Numbered("Image ", number)));
        doc->GetImageList().push_back(std::move(sprite));
        // A sprite without animated pixels stays in the group but must give no finding.
        if (count == 0)
            continue;
        std::string values;
        size_t listed = 0;
        // The message lists the first six values in rising order. listed goes on counting past
        // six: eight different values give six numbers, listed ends at 8, and ", ..." is added.
        for (unsigned value = 0; value < 256; ++value)
            if (seen[value] && listed++ < 6)
                values += (values.empty() ? "" : ", ") + std::to_string(value);
        if (listed > 6)
            values += ", ...";
        expected.push_back(Numbered("sprite ", number, " (Image ") + std::to_string(number) + ") has " +
                           std::to_string(count) + (count == 1 ? " pixel" : " pixels") +
                           " of palette indices that the game animates: " + values);
    }
    // Makes sure that the random pictures give enough findings for the comparison to mean
    // something.
    ASSERT_GT(expected.size(), 500u);
    std::vector<std::string> found;
    for (const tag_FINDING& finding : Lint())
        if (finding.rule == "special-colours") {
            // "sprite " is seven characters long, so the search from 7 finds the space after the
            // number. For "sprite 12 (Image 12) ..." this leaves "sprite 12", which must agree
            // with the finding's index.
            EXPECT_EQ(finding.message.substr(0, finding.message.find(' ', 7)), Numbered("sprite ", finding.index));
            found.push_back(finding.message);
        }
    // Equal lists mean equal counts, values and order, even if the sprites are checked at the same
    // time.
    EXPECT_EQ(found, expected);
}

// Before a save only the errors are wanted: the checks give exactly the errors of a whole run, for
// every target, and skip the checks that report none.
TEST_F(LintTest, ErrorsOnlyGiveTheErrorsOfAWholeRun)
{
    // too_many_members leaves withIndex false, so the runs below go without an index.
    for (const FaultRow& row : kFaults)
        if (std::string_view(row.name) != "tab_images_one_sprite")
            row.apply(*this);
    // Equal members, enough on their own to be too many: too_many_members expects its error at
    // 129.
    for (int i = 0; i < 130; ++i)
        doc->GetPackageList().push_back(Member(MakeHeader(1, "MANY    ")));
    // Keeps the errors alone, so that a whole run can be compared with a run for errors only.
    const auto lines = [](const std::vector<tag_FINDING>& findings) {
        std::vector<std::string> text;
        for (const tag_FINDING& finding : findings)
            if (finding.level == FindingLevel::Error)
                text.push_back(finding.rule + " " + std::to_string(finding.index) + " " + finding.message);
        return text;
    };
    for (const LintTarget target : {LintTarget::Both, LintTarget::Rct2, LintTarget::OpenRct2}) {
        options.target = target;
        options.errorsOnly = false;
        const auto whole = Lint();
        options.errorsOnly = true;
        const auto errors = Lint();
        // Without any error the two comparisons below would hold for empty lists.
        EXPECT_FALSE(errors.empty());
        // lines() drops everything that is not an error, so equal sizes mean that the run returned
        // nothing but errors.
        EXPECT_EQ(lines(errors).size(), errors.size());
        EXPECT_EQ(lines(errors), lines(whole));
    }
}

// The editor checks a copy of the document apart from it: the copy is found to have exactly what
// the document has, saved or modified, for a save to a path or as it is, with sprites from
// bitmaps that the writer frames; its members and sprites are the document's by their ids.
TEST_F(LintTest, ACopyForChecksHasTheFindingsOfItsDocument)
{
    for (const FaultRow& row : kFaults)
        if (std::string_view(row.name) != "tab_images_one_sprite")
            row.apply(*this);
    WriteSolidBitmap8(dir / "small.bmp", 10, 8, 100);
    // Replaces sprite 0 by one that comes from a bitmap. It is added at the end, and the rotation
    // brings the last sprite to the front, so the others are back at their old positions.
    doc->GetImageList().erase(doc->GetImageList().begin());
    AddBitmapSprite(*doc, dir / "small.bmp");
    std::rotate(doc->GetImageList().begin(), doc->GetImageList().end() - 1, doc->GetImageList().end());
    // Gives the document a path of its own for the runs below that have no save path.
    doc->SetPathName(dir / "CLEANGRP.DAT");
    const auto lines = [](const std::vector<tag_FINDING>& findings) {
        std::vector<std::string> text;
        for (const tag_FINDING& finding : findings)
            text.push_back(finding.rule + " " + std::to_string(finding.index) + " " + finding.message);
        return text;
    };
    // Four combinations: unmodified and modified, each without and with a save path.
    for (const bool modified : {false, true})
        for (const std::string& savePath : {std::string(), std::string(dir / "OTHER.DAT")}) {
            SCOPED_TRACE(std::to_string(modified) + " " + savePath);
            doc->SetModifiedFlag(modified);
            options.savePath = savePath;
            const auto original = Lint();
            // Made after the flag is set, since the copy has to be judged in the same state as the
            // document.
            const std::unique_ptr<CPLOVEXDoc> copy = doc->CopyForChecks();
            ASSERT_EQ(copy->GetImageList().size(), doc->GetImageList().size());
            // Equal ids let a finding made on the copy be traced to the sprite of the document.
            for (size_t i = 0; i < doc->GetImageList().size(); ++i)
                EXPECT_EQ(copy->GetImageList()[i]->GetItemId(), doc->GetImageList()[i]->GetItemId());
            ASSERT_EQ(copy->GetPackageList().size(), doc->GetPackageList().size());
            for (size_t i = 0; i < doc->GetPackageList().size(); ++i)
                EXPECT_EQ(copy->GetPackageList()[i]->GetItemId(), doc->GetPackageList()[i]->GetItemId());
            // Called directly, with the options as Lint() left them, so that document and copy are
            // checked with the same index setting.
            EXPECT_EQ(lines(LintDocument(*copy, options)), lines(original));
            // The copy must also predict the same checksum, as both would be written as the same
            // object.
            EXPECT_EQ(copy->PredictObjectHeader(savePath).checksum, doc->PredictObjectHeader(savePath).checksum);
        }
}

TEST_F(LintTest, SpritesFromBitmapsAreCheckedAsTheWriterFramesThem)
{
    // 10 x 8 is not the tab's 31 x 27, so these sprites pass only because they are judged by the
    // size the writer gives them.
    WriteSolidBitmap8(dir / "small.bmp", 10, 8, 100);
    doc->GetImageList().clear();
    AddBitmapSprite(*doc, dir / "small.bmp");
    AddBitmapSprite(*doc, dir / "small.bmp");
    auto findings = Lint();
    EXPECT_TRUE(findings.empty()) << Describe(findings);

    // The same picture without a bitmap behind it is written as it is.
    doc->GetImageList()[1] = SolidSprite(1, 10, 8, 100);
    // Now sprite 1 is judged by its own 10 x 8 and fires, while sprite 0, still from the bitmap,
    // does not.
    findings = Lint();
    EXPECT_EQ(RulesOf(findings), std::vector<std::string>{"tab-images"}) << Describe(findings);
}

TEST_F(LintTest, DamagedSpritesAreReadOnlyWithinTheirData)
{
    struct Damaged {
        int16_t width, height;
        uint32_t flags;
        Bytes data;
    };
    // Scanline data starts with a two-byte offset for each row, low byte first. In the third entry
    // the row starts at byte 2: 0x85 marks the last run of the row and a length of 5, 0x02 is its
    // column, and only the pixels 100 and 231 follow. In the second entry row 0 points to byte 64
    // of 7, while row 1 points to byte 4 and holds one pixel, 100.
    const Damaged sprites[] = {
        {32767, 32767, 5, {0x02, 0x00}},                       // a huge size claimed over two bytes
        {4, 2, 5, {0x40, 0x00, 0x04, 0x00, 0x81, 0x00, 100}},  // row 0 points past the data
        {4, 1, 5, {0x02, 0x00, 0x85, 0x02, 100, 231}},         // a run longer than the data, cut short
        {-5, 3, 5, {0x00}},                                    // a negative width
        {3, 3, 1, {100, 100}},                                 // plain form shorter than its picture
        {3, 3, 9, {231, 231}},                                 // a form nobody can show
    };
    // The group already has three sprites, so these take the positions 3 to 8. Only the cut run,
    // at 5, and the unknown form, at 8, have anything to report.
    for (const Damaged& damaged : sprites) {
        auto sprite = std::make_unique<CRctImage>(static_cast<int32_t>(doc->GetImageList().size()));
        sprite->width = damaged.width;
        sprite->height = damaged.height;
        sprite->flags = damaged.flags;
        EXPECT_TRUE(sprite->SetData(damaged.data.data(), static_cast<uint32_t>(damaged.data.size())));
        doc->GetImageList().push_back(std::move(sprite));
    }
    const auto findings = Lint();
    // The last sprite is reported for its form alone: its 231 pixels are not counted as animated
    // ones.
    ASSERT_EQ(RulesOf(findings), (std::vector<std::string>{"special-colours", "sprite-form"})) << Describe(findings);
    EXPECT_EQ(findings[1].index, 8);
    // Of the run that is cut short only the two pixels that are there are read.
    EXPECT_EQ(findings[0].index, 5);
    EXPECT_NE(findings[0].message.find("1 pixel of palette indices that the game animates: 231"), std::string::npos)
        << findings[0].message;
}

// A member installed only as an OpenRCT2 object names its primary group by id, in
// properties.sceneryGroup; it is read as a .DAT member's primary group is.
TEST_F(LintTest, MemberGroupReadsAnInstalledOpenRct2ObjectsSceneryGroup)
{
    WriteText(installed / "scgother.json",
              ObjectJson("rct2.scenery_group.scgother", "scenery_group", OriginalId(0x87, "SCGOTHER", 5), "Other"));
    // This object has the document's own name, CLEANGRP, in its originalId, so a member that names
    // its id names this very group.
    WriteText(installed / "mine.json",
              ObjectJson("rct2.scenery_group.cleangrp", "scenery_group", OriginalId(0x87, "CLEANGRP", 6), "Mine"));
    struct Row {
        const char* name;
        const char* sceneryGroup; // nullptr: none
        bool parkObj;
        LintTarget target;
        // Whether member-group must be reported for the new member.
        bool fires;
    };
    const Row rows[] = {
        {"another installed group", "rct2.scenery_group.scgother", false, LintTarget::Both, true},
        {"another installed group, from a package", "rct2.scenery_group.scgother", true, LintTarget::OpenRct2, true},
        {"the original game reads no OpenRCT2 object", "rct2.scenery_group.scgother", false, LintTarget::Rct2, false},
        {"an object that stands for this group", "rct2.scenery_group.cleangrp", false, LintTarget::Both, false},
        {"a group that is not installed", "someone.scenery_group.gone", false, LintTarget::Both, false},
        {"no group", nullptr, false, LintTarget::Both, false},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Gives JSONOB10 to JSONOB16. Starting at 10 keeps the names at eight characters.
        const std::string name8 = "JSONOB" + std::to_string(10 + n++);
        const tag_DATHEADER header = MakeHeader(1, name8.c_str());
        const std::string json =
            ObjectJson("rct2.scenery_small." + name8, "scenery_small", OriginalId(header.flags, name8.c_str(), header.checksum),
                       "Statue", row.sceneryGroup ? row.sceneryGroup : "");
        if (row.parkObj)
            WriteParkObj(installed / (name8 + ".parkobj"), json);
        else
            WriteText(installed / (name8 + ".json"), json);
        // Drops the member of the row before, so the new one is always at index 2, "member 3". The
        // objects of earlier rows stay installed but are no longer members.
        doc->GetPackageList().resize(2);
        doc->GetPackageList().push_back(Member(header));
        options.target = row.target;
        // Only member-group counts here: the member has no .DAT, and the object standing for this
        // group clashes with its name.
        std::vector<tag_FINDING> findings = Lint();
        std::erase_if(findings, [](const tag_FINDING& finding) { return finding.rule != "member-group"; });
        if (!row.fires) {
            EXPECT_TRUE(findings.empty()) << Describe(findings);
            continue;
        }
        ASSERT_EQ(findings.size(), 1u) << Describe(findings);
        EXPECT_EQ(findings[0].index, 2);
        EXPECT_NE(findings[0].message.find("member 3 (" + name8 + ") names rct2.scenery_group.scgother as its primary "
                                           "scenery group"),
                  std::string::npos)
            << findings[0].message;
    }
}

TEST_F(LintTest, TargetChoosesWhichGamesLimitsApply)
{
    struct Row {
        LintTarget target;
        // In the order the findings must come: after the members and the fixed data the findings
        // on single texts, in the order of the texts, then the duplicates and the texts of no
        // language.
        std::vector<std::string> rules;
    };
    doc->GetStringBlock(1).push_back({3, "   "});
    doc->GetStringBlock(1).push_back({5, "Alberi~"});
    // A word in braces fires for both games. The "~" above is only a formatting byte of the
    // original game, so for OpenRCT2 one string-format-code is left.
    doc->GetStringBlock(1).push_back({6, "{x}"});
    doc->GetStringBlock(1).push_back({12, "Twaalf"});
    // A second text of language 2, which SetUp has given one already: it fires string-duplicate
    // for its language and, where the original game is a target, string-no-glyph for its 0xFF
    // code.
    doc->GetStringBlock(1).push_back({2, "Arbres \xFF\x03\xA9"});
    doc->GetStringBlock(1).push_back({10, "\xFF\x88\xD2"});
    doc->GetFixedData()[0x109] = 1;
    for (int i = 0; i < 127; ++i)
        doc->GetPackageList().push_back(Member(MakeHeader(1, Numbered("M", 1000000 + i).c_str())));
    // No index, so the made-up members are not missing. LintDocument is called directly below,
    // because Lint() would set an index again.
    options.index = nullptr;
    // OpenRCT2 reads neither the runtime bytes nor the formatting bytes of the original game, has
    // glyphs for 0xFF codes, shows only some of the languages and reads slot 10 otherwise on Linux.
    for (const Row& row :
         {Row{LintTarget::Rct2,
              {"too-many-members", "runtime-bytes", "string-format-code", "string-format-code", "string-no-glyph",
               "string-duplicate"}},
          Row{LintTarget::OpenRct2,
              {"too-many-members", "string-blank", "string-format-code", "string-platform", "string-duplicate",
               "string-unshown-slot"}},
          Row{LintTarget::Both,
              {"too-many-members", "runtime-bytes", "string-blank", "string-format-code", "string-format-code",
               "string-no-glyph", "string-platform", "string-duplicate", "string-unshown-slot"}}}) {
        options.target = row.target;
        const auto findings = LintDocument(*doc, options);
        EXPECT_EQ(RulesOf(findings), row.rules) << Describe(findings);
        ASSERT_FALSE(findings.empty());
        // The first finding is too-many-members in each list: an error where the original game is
        // a target, only a note for OpenRCT2 alone.
        EXPECT_EQ(findings[0].level, row.target == LintTarget::OpenRct2 ? FindingLevel::Note : FindingLevel::Error);
    }
}

// OpenRCT2 trims only the C locale's white space and keeps other spaces as the name.
TEST_F(LintTest, TextsOpenRct2ShowsAsTheyAreFireNothing)
{
    // 0xFF announces a character stored in the two bytes after it, high byte first.
    doc->GetStringBlock(1).push_back({3, "\xFF\x20\x03"});     // U+2003
    // The literal is in two parts because the A of the name is a hex digit and would be read as
    // part of the escape.
    doc->GetStringBlock(1).push_back({4, "\xA0" "Arboles\xA0"}); // ▲ on the game's page
    doc->GetStringBlock(1).push_back({5, "Alberi{"});           // a brace at the end is text
    doc->GetStringBlock(1).push_back({8, "\xFF\x83\x70"});     // パ
    options.target = LintTarget::OpenRct2;
    const auto findings = Lint();
    EXPECT_TRUE(findings.empty()) << Describe(findings);
}

// Without an en-GB name OpenRCT2 falls back to a text of no language before any other.
TEST_F(LintTest, TextsOfNoLanguageSayWhatPlayersSee)
{
    // Removes the en-GB text, which leaves fr-FR at position 0.
    doc->GetStringBlock(1).erase(doc->GetStringBlock(1).begin());
    // Zeta comes first in the list but Alpha is expected to be shown, so the place in the list
    // cannot be what decides.
    doc->GetStringBlock(1).push_back({14, "Zeta"});
    doc->GetStringBlock(1).push_back({12, "Alpha"});
    options.target = LintTarget::OpenRct2;
    const auto findings = Lint();
    ASSERT_EQ(RulesOf(findings), (std::vector<std::string>{"string-unshown-slot", "string-unshown-slot",
                                                           "string-missing"}))
        << Describe(findings);
    EXPECT_EQ(findings[0].message, "the text \"Zeta\" of language 14 belongs to no language of OpenRCT2, which never "
                                   "shows it: players whose language has no name of its own see \"Alpha\" of "
                                   "language 12 instead");
    EXPECT_EQ(findings[1].message, "the text \"Alpha\" of language 12 belongs to no language of OpenRCT2, and there "
                                   "is no en-GB name: OpenRCT2 shows it to players of every language without a name "
                                   "of its own, instead of another language's name");
}

TEST_F(LintTest, MemberMissingFollowsHowEachGameFindsObjects)
{
    // Installed for OpenRCT2 only (an object with that originalId name), and as a .DAT of another
    // version (same name, other checksum).
    WriteText(installed / "lamp.json",
              ObjectJson("me.scenery_small.lamp", "scenery_small", OriginalId(1, "LAMP1   ", 5), "Lamp"));
    tag_DATHEADER lamp = MakeHeader(1, "LAMP1   ");
    // The installed lamp has the checksum 5, so only the name agrees with it.
    lamp.checksum = 6;
    const Bytes bench = MakeMemberFile(1, "BENCH1  ", "Bench", "CLEANGRP");
    Install("BENCH1.DAT", bench);
    tag_DATHEADER benchOther = HeaderOf(bench);
    // Changes one bit of the checksum, so the member asks for another version of the installed
    // bench.
    benchOther.checksum ^= 0x100;
    doc->GetPackageList().push_back(Member(lamp));
    doc->GetPackageList().push_back(Member(benchOther));

    struct Row {
        LintTarget target;
        std::vector<int> missing;
    };
    // The original game finds neither member. OpenRCT2 finds both by name. With both games as the
    // target it is enough that one of them misses the object.
    for (const Row& row : {Row{LintTarget::Rct2, {2, 3}}, Row{LintTarget::OpenRct2, {}}, Row{LintTarget::Both, {2, 3}}}) {
        options.target = row.target;
        const auto findings = Lint();
        std::vector<int> missing;
        for (const tag_FINDING& finding : findings) {
            EXPECT_EQ(finding.rule, "member-missing");
            // The two members were added after those of SetUp, so their positions are 2 and 3.
            missing.push_back(finding.index);
        }
        EXPECT_EQ(missing, row.missing) << Describe(findings);
    }

    // Without an index nothing can be missing.
    options.index = nullptr;
    EXPECT_TRUE(LintDocument(*doc, options).empty());
}

TEST_F(LintTest, NameClashCountsOnlyObjectsTheTargetGameReads)
{
    // The same name as an OpenRCT2 object, which the original game never reads, and as a .DAT.
    WriteText(installed / "scg.json",
              ObjectJson("me.scenery_group.cleangrp", "scenery_group", OriginalId(0x07, "CLEANGRP", 9), "X"));
    struct Row {
        LintTarget target;
        bool clash;
    };
    for (const Row& row : {Row{LintTarget::Rct2, false}, Row{LintTarget::OpenRct2, true}, Row{LintTarget::Both, true}}) {
        options.target = row.target;
        const auto findings = Lint();
        EXPECT_EQ(RulesOf(findings), row.clash ? std::vector<std::string>{"name-clash"} : std::vector<std::string>{})
            << Describe(findings);
    }
    // A .DAT of the same name but with other contents is read by the original game, so its target
    // now reports the clash as well.
    Install("OLD/CLEANGRP.DAT", MakeObjectFile(0x07, "CLEANGRP", MakeGroupData({}, {}, {}, {})));
    options.target = LintTarget::Rct2;
    EXPECT_EQ(RulesOf(Lint()), std::vector<std::string>{"name-clash"});
}

TEST_F(LintTest, NameClashUsesTheNameTheSaveWillGive)
{
    WriteText(installed / "trees.json",
              ObjectJson("rct2.scenery_group.scgtrees", "scenery_group", OriginalId(0x87, "SCGTREES", 1), "Trees"));
    // Members that name this group would name another one under the new name.
    doc->GetPackageList().clear();
    // Still to be saved as CLEANGRP, the group has no clash with the installed SCGTREES.
    EXPECT_TRUE(Lint().empty());
    // Written in small letters, yet it must clash with SCGTREES: the case of the file name makes
    // no difference.
    options.savePath = dir / "scgtrees.dat";
    EXPECT_EQ(RulesOf(Lint()), std::vector<std::string>{"name-clash"});
    // A template is checked under the name of its object file.
    options.savePath.clear();
    ASSERT_TRUE(doc->OnSaveDocument(dir / "SCGTREES.DAT"));
    sink.ScriptAnswer(true); // its sprites have no files: the template leaves them out
    ASSERT_TRUE(doc->OnSaveDocument(dir / "mine.dax"));
    doc = Open(dir / "MINE.DAX");
    const auto findings = Lint();
    // The template's file is called MINE, but its object file was SCGTREES, so the clash remains.
    // tab-images fires because the template was saved without the sprites.
    EXPECT_EQ(RulesOf(findings), (std::vector<std::string>{"name-clash", "tab-images"})) << Describe(findings);
}

TEST_F(LintTest, ItemsMissingTheirFilesAreErrorsAndNothingElse)
{
    // Two members that read nothing of their files: alike, untyped and not installed, yet only
    // missing.
    for (const ItemFileState state : {ItemFileState::Missing, ItemFileState::Unreadable}) {
        auto entry = std::make_unique<CDatHeader>();
        entry->SetFileProblem(dir / "lost.dat", state);
        doc->GetPackageList().push_back(std::move(entry));
    }
    // A sprite can have a file problem as well as a member; it is reported by the same rule.
    ASSERT_TRUE(doc->GetImageList()[0]->SetFileProblem(dir / "lost.bmp", ItemFileState::Missing));
    const auto findings = Lint();
    ASSERT_EQ(RulesOf(findings), (std::vector<std::string>{"file-missing", "file-missing", "file-missing"}))
        << Describe(findings);
    // Members are reported before sprites, each with its position in its own list.
    const std::pair<FindingItem, int> places[] = {
        {FindingItem::Members, 2}, {FindingItem::Members, 3}, {FindingItem::Sprites, 0}};
    const std::string messages[] = {"missing: " + (dir / "lost.dat"), "unreadable: " + (dir / "lost.dat"),
                                    "missing: " + (dir / "lost.bmp")};
    for (size_t i = 0; i < findings.size(); ++i) {
        EXPECT_EQ(findings[i].level, FindingLevel::Error);
        EXPECT_EQ(findings[i].item, places[i].first);
        EXPECT_EQ(findings[i].index, places[i].second);
        EXPECT_EQ(findings[i].message, messages[i]);
    }
}

TEST_F(LintTest, EveryRuleIdIsListedOnce)
{
    std::vector<std::string> ids;
    for (const tag_LINTRULE& rule : LintRules())
        ids.push_back(rule.id);
    std::vector<std::string> sorted = ids;
    // Sorting puts equal ids side by side, where adjacent_find sees them; reaching the end means
    // that no id occurs twice.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    // The other direction: a rule expected in the table of faults must be one that is listed.
    for (const FaultRow& row : kFaults)
        EXPECT_NE(std::find(ids.begin(), ids.end(), row.rule), ids.end()) << row.rule;
}

// The object types' descriptions name the rules that apply to them: only rules there are, and each
// rule for some type, so that a new rule cannot be left out of its checks.
TEST_F(LintTest, ObjectTypesNameKnownRulesAndEveryRuleSomeType)
{
    std::vector<std::string_view> ids;
    for (const tag_LINTRULE& rule : LintRules())
        ids.push_back(rule.id);
    // First each rule named by a type is looked up among the known ones, which catches a misspelt
    // id; the loop after it looks for a rule that no type names.
    for (const ObjectTypeInfo& type : ObjectTypeTable())
        for (std::string_view rule : type.lintRules)
            EXPECT_NE(std::find(ids.begin(), ids.end(), rule), ids.end()) << type.name << ": " << rule;
    for (std::string_view id : ids)
        EXPECT_TRUE(std::any_of(ObjectTypeTable().begin(), ObjectTypeTable().end(),
                                [id](const ObjectTypeInfo& type) { return type.HasLintRule(id); }))
            << id;
}

} // namespace
