// The checks of small scenery objects: a clean one passes, and each fault gives its finding.
#include <gtest/gtest.h>

#include <functional>

#include "checks/Lint.h"
#include "document/SmallScenery.h"
#include "support/DocumentTestBase.h"

namespace {

std::string Describe(const std::vector<tag_FINDING>& findings)
{
    std::string text;
    for (const tag_FINDING& finding : findings)
        text += std::string(LevelName(finding.level)) + ": " + finding.rule + ": " + finding.message + "\n";
    return text;
}

// A new small scenery object with a UK English name and its four view directions.
class SmallSceneryLintTest : public DocumentTestBase {
public:
    void SetUp() override
    {
        DocumentTestBase::SetUp();
        // Set before OnNewDocument, so that the new document is of type 1, small scenery, without
        // asking. It is a static setting of the class, not of this one document.
        CPLOVEXDoc::SetNewTypeChooser([] { return 1; });
        doc = std::make_unique<CPLOVEXDoc>();
        ASSERT_TRUE(doc->OnNewDocument());
        doc->GetStringBlock(1).push_back({0, "Statue"});
        WriteSolidBitmap8(dir / "s.bmp", 6, 9, 100);
        // Four is the count that the flags of a new object call for: with one image taken away the
        // lint reports 3 instead of 4.
        for (int i = 0; i < 4; ++i)
            AddBitmapSprite(*doc, dir / "s.bmp");
    }

    // Changes one property on a copy of the whole record and hands the copy to the document as a
    // command, with the group header passed on as it was. A failed ASSERT leaves only this method:
    // the test that called it runs on with the property unset.
    void Set(const char* name, const char* value)
    {
        tag_SMALLSCENERY properties = doc->GetSmallScenery();
        std::string error;
        ASSERT_TRUE(SetSmallSceneryProperty(properties, name, value, error)) << error;
        doc->Perform(std::make_unique<CSetSmallSceneryCommand>("Set", properties, doc->GetSceneryGroupHeader()));
    }

    std::vector<tag_FINDING> Lint(LintTarget target = LintTarget::Both)
    {
        tag_LINTOPTIONS options;
        options.target = target;
        return LintDocument(*doc, options);
    }

    // Public because the fault rows reach it from lambdas, which are not members of the class.
    std::unique_ptr<CPLOVEXDoc> doc;
};

// The baseline for the fault rows: as the untouched object gives no finding, whatever a row gets
// comes from its own change.
TEST_F(SmallSceneryLintTest, ANewObjectWithItsImagesPasses)
{
    const auto findings = Lint();
    EXPECT_TRUE(findings.empty()) << Describe(findings);
}

struct SceneryFault {
    const char* name;
    std::function<void(SmallSceneryLintTest&)> apply;
    const char* rule;
    FindingLevel level;
    const char* inMessage;
};

void PrintTo(const SceneryFault& row, std::ostream* out) { *out << row.name; }

class SmallSceneryFaultTest : public SmallSceneryLintTest, public ::testing::WithParamInterface<SceneryFault> {};

TEST_P(SmallSceneryFaultTest, GivesItsFindingAlone)
{
    const SceneryFault& row = GetParam();
    row.apply(*this);
    const auto findings = Lint();
    // ASSERT, because the next lines read findings[0]. A second finding fails too, so a row may
    // upset one rule only.
    ASSERT_EQ(findings.size(), 1u) << Describe(findings);
    EXPECT_EQ(findings[0].rule, row.rule);
    EXPECT_EQ(findings[0].level, row.level);
    EXPECT_NE(findings[0].message.find(row.inMessage), std::string::npos) << findings[0].message;
}

// The rows lean on the defaults of a new object. Its price is 10, so a removal price of -11, a
// refund of 11, is just above it.
const SceneryFault kSceneryFaults[] = {
    {"free", [](SmallSceneryLintTest& t) { t.Set("price", "0"); }, "scenery-price", FindingLevel::Error,
     "the price is 0"},
    {"negative_price", [](SmallSceneryLintTest& t) { t.Set("price", "-5"); }, "scenery-price", FindingLevel::Error,
     "the price is -5"},
    {"refund_above_the_price", [](SmallSceneryLintTest& t) { t.Set("removal-price", "-11"); }, "scenery-refund",
     FindingLevel::Error, "refunds 11, more than its price of 10"},
    {"too_few_images", [](SmallSceneryLintTest& t) { t.doc->GetImageList().pop_back(); }, "scenery-images",
     FindingLevel::Error, "has 3 images; its flags call for 4"},
    {"glass_without_its_images", [](SmallSceneryLintTest& t) { t.Set("hasGlass", "true"); }, "scenery-images",
     FindingLevel::Error, "call for 8"},
    {"frame_offsets_without_animation", [](SmallSceneryLintTest& t) { t.Set("frame-offsets", "0"); },
     "scenery-frame-offsets", FindingLevel::Warning, "not animated"},
    {"frame_offsets_kept_without_flag_15",
     [](SmallSceneryLintTest& t) {
         t.Set("frame-offsets", "0");
         std::vector<uint8_t> fixed(t.doc->GetFixedData(), t.doc->GetFixedData() + 28);
         // Flag 15 is the top bit of byte 7, as the flags start at byte 6. The mask 0x7F clears it
         // alone, so the frame offsets set above stay behind without their flag.
         fixed[7] &= 0x7F;
         ASSERT_TRUE(t.doc->SetFixedBytes(fixed));
     },
     "scenery-frame-offsets", FindingLevel::Warning, "flag 15 is clear"},
    {"tall_as_a_tree", [](SmallSceneryLintTest& t) { t.Set("height", "65"); }, "scenery-tree-height",
     FindingLevel::Note, "takes the object for a tree"},
    {"flags_no_game_knows",
     [](SmallSceneryLintTest& t) {
         std::vector<uint8_t> fixed(t.doc->GetFixedData(), t.doc->GetFixedData() + 28);
         // Byte 9 holds flags 24 to 31: 0x90 sets its bits 4 and 7, which are flags 28 and 31 of
         // the message.
         fixed[9] |= 0x90;
         ASSERT_TRUE(t.doc->SetFixedBytes(fixed));
     },
     "scenery-unknown-flags", FindingLevel::Warning, "flag bits 28, 31 are set"},
    {"game_bytes",
     [](SmallSceneryLintTest& t) {
         std::vector<uint8_t> fixed(t.doc->GetFixedData(), t.doc->GetFixedData() + 28);
         fixed[0x11] = 1;
         ASSERT_TRUE(t.doc->SetFixedBytes(fixed));
     },
     "runtime-bytes", FindingLevel::Warning, "0x11"},
};

INSTANTIATE_TEST_SUITE_P(Rows, SmallSceneryFaultTest, ::testing::ValuesIn(kSceneryFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// The same height of 100 passes when the target is Rct2 and gives one finding for OpenRct2, so the
// rule has to look at the target.
TEST_F(SmallSceneryLintTest, ATreeHeightIsOnlyOpenRct2s)
{
    Set("height", "100");
    EXPECT_TRUE(Lint(LintTarget::Rct2).empty()) << Describe(Lint(LintTarget::Rct2));
    EXPECT_EQ(Lint(LintTarget::OpenRct2).size(), 1u);
}

} // namespace
