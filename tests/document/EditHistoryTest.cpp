// The edit operations of a document, the commands over them and the history that keeps them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "container/CDatHeader.h"
#include "document/CPLOVEXDoc.h"
#include "framework/Format.h"
#include "sprites/CRctImage.h"
#include "support/CRecordingSink.h"
#include "support/CTempDir.h"
#include "support/FixtureFiles.h"

namespace {

// The chooser belongs to the class, so it is set for this one creation and cleared again;
// otherwise later tests would inherit it. EXPECT_TRUE is used because the ASSERT macros cannot
// stand in a function that returns a value.
std::unique_ptr<CPLOVEXDoc> MakeGroup()
{
    CPLOVEXDoc::SetNewTypeChooser([] { return 7; });
    auto doc = std::make_unique<CPLOVEXDoc>();
    EXPECT_TRUE(doc->OnNewDocument());
    CPLOVEXDoc::SetNewTypeChooser(nullptr);
    return doc;
}

std::unique_ptr<CRctImage> Sprite(const std::string& name)
{
    auto sprite = std::make_unique<CRctImage>(0);
    EXPECT_TRUE(sprite->SetName(name));
    const uint8_t pixels[] = {1, 2, 3, 4};
    EXPECT_TRUE(sprite->SetData(pixels, sizeof pixels));
    return sprite;
}

// Nothing but the path is set, and no file has to exist there: the commands tested with these
// members work on the entry alone.
std::unique_ptr<CDatHeader> Member(const std::string& path)
{
    auto entry = std::make_unique<CDatHeader>();
    entry->SetPath(path);
    return entry;
}

// A group with members at "m1", "m2", "m3" and sprites "A", "B", "C", nothing else set.
std::unique_ptr<CPLOVEXDoc> MakeFilledGroup()
{
    // The lists are filled directly and not through Perform, so the history stays empty and the
    // document unmodified, as CommandTest expects at its start.
    auto doc = MakeGroup();
    for (const char* path : {"m1", "m2", "m3"})
        doc->GetPackageList().push_back(Member(path));
    for (const char* name : {"A", "B", "C"})
        doc->GetImageList().push_back(Sprite(name));
    return doc;
}

// What the document holds, in one line: members (by path), sprites (by name), the texts of
// block 1, fixed bytes 0 to 3 and the stock flag.
std::string Snapshot(const CPLOVEXDoc& doc)
{
    std::string text = "members";
    for (const auto& entry : doc.GetPackageList()) {
        text += ' ';
        text += entry->HasPath() ? entry->GetPath() : std::string("-");
    }
    text += " | sprites";
    for (const auto& sprite : doc.GetImageList()) {
        text += ' ';
        text += sprite->GetName();
    }
    text += " | texts";
    for (const tag_SBKEL& element : doc.GetStringBlock(1))
        text += FormatString(" %u:%s", element.language, element.text.c_str());
    text += " | fixed";
    for (uint32_t i = 0; i < 4 && i < doc.GetFixedDataLength(); ++i)
        text += FormatString(" %02X", doc.GetFixedData()[i]);
    text += doc.IsStock() ? " | stock" : " | not stock";
    return text;
}

// Copies the document's fixed data as it is now and changes one byte, so a second call builds on
// an edit already performed. There is no range check: at must be below the fixed data length.
std::vector<uint8_t> FixedWith(const CPLOVEXDoc& doc, size_t at, uint8_t value)
{
    std::vector<uint8_t> bytes(doc.GetFixedData(), doc.GetFixedData() + doc.GetFixedDataLength());
    bytes[at] = value;
    return bytes;
}

// make receives the document because several commands are constructed from it. It has to run on a
// freshly filled group, as the positions refer to that; after is the Snapshot expected once the
// command is applied.
struct CommandCase {
    const char* name;
    std::function<std::unique_ptr<CEditCommand>(CPLOVEXDoc&)> make;
    const char* menuName;
    const char* after;
};

// Found by GoogleTest through its name, and used to print the parameter in place of a dump of its
// bytes.
void PrintTo(const CommandCase& row, std::ostream* out) { *out << row.name; }

const char* const kBefore = "members m1 m2 m3 | sprites A B C | texts | fixed 00 00 00 00 | not stock";

// The target of a move is the position the item has afterwards: sprite 0 moved to 2 turns A B C
// into B C A.
const std::vector<CommandCase>& CommandCases()
{
    static const std::vector<CommandCase> cases = {
        {"deleteSprite", [](CPLOVEXDoc& d) { return std::make_unique<CRemoveItemCommand>(d, ItemKind::Sprite, 1); },
         "Delete Sprite", "members m1 m2 m3 | sprites A C | texts | fixed 00 00 00 00 | not stock"},
        {"deleteLastMember",
         [](CPLOVEXDoc& d) { return std::make_unique<CRemoveItemCommand>(d, ItemKind::Package, 2); }, "Delete Member",
         "members m1 m2 | sprites A B C | texts | fixed 00 00 00 00 | not stock"},
        {"addSpriteFirst",
         [](CPLOVEXDoc&) { return std::make_unique<CInsertItemCommand>(ItemKind::Sprite, 0, OwnedItem(Sprite("N"))); },
         "Add Sprite", "members m1 m2 m3 | sprites N A B C | texts | fixed 00 00 00 00 | not stock"},
        {"addMemberBeyondTheEnd",
         [](CPLOVEXDoc&) {
             // Position 99 lies far beyond the three members, and the insertion appends instead of
             // failing.
             return std::make_unique<CInsertItemCommand>(ItemKind::Package, 99, OwnedItem(Member("m4")));
         },
         "Add Member", "members m1 m2 m3 m4 | sprites A B C | texts | fixed 00 00 00 00 | not stock"},
        {"moveSpriteToTheEnd",
         [](CPLOVEXDoc& d) { return std::make_unique<CMoveItemCommand>(d, ItemKind::Sprite, 0, 2); }, "Move Sprite",
         "members m1 m2 m3 | sprites B C A | texts | fixed 00 00 00 00 | not stock"},
        {"moveMemberToTheFront",
         [](CPLOVEXDoc& d) { return std::make_unique<CMoveItemCommand>(d, ItemKind::Package, 2, 0); }, "Move Member",
         "members m3 m1 m2 | sprites A B C | texts | fixed 00 00 00 00 | not stock"},
        {"memberFile", [](CPLOVEXDoc& d) { return std::make_unique<CSetPackagePathCommand>(d, 1, "/objects/m2.DAT"); },
         "Set Member File", "members m1 /objects/m2.DAT m3 | sprites A B C | texts | fixed 00 00 00 00 | not stock"},
        {"replaceSprite",
         [](CPLOVEXDoc&) {
             return std::make_unique<CReplaceItemCommand>("Locate Sprite", ItemKind::Sprite, 2,
                                                          OwnedItem(Sprite("C2")));
         },
         "Locate Sprite", "members m1 m2 m3 | sprites A B C2 | texts | fixed 00 00 00 00 | not stock"},
        {"typing",
         [](CPLOVEXDoc&) {
             return std::make_unique<CSetStringBlockCommand>(1, StringBlock{{0, "Trees"}, {2, "Arbres"}}, 2, 1);
         },
         "Typing", "members m1 m2 m3 | sprites A B C | texts 0:Trees 2:Arbres | fixed 00 00 00 00 | not stock"},
        {"fixedData", [](CPLOVEXDoc& d) { return std::make_unique<CSetFixedDataCommand>(FixedWith(d, 1, 0xAB), 1); },
         "Edit Fixed Data", "members m1 m2 m3 | sprites A B C | texts | fixed 00 AB 00 00 | not stock"},
        {"stockFlag", [](CPLOVEXDoc&) { return std::make_unique<CSetStockCommand>(true); }, "Set Stock Flag",
         "members m1 m2 m3 | sprites A B C | texts | fixed 00 00 00 00 | stock"},
        {"severalAsOne",
         [](CPLOVEXDoc& d) {
             // The steps run in the order added. The path is set on member 0, which then moves to
             // 1, giving m2 /o/m1.DAT m3, and sprite A goes last. The history sees one step with
             // the composite's own name, so a single Undo takes back the three.
             auto all = std::make_unique<CCompositeCommand>("Find Member Files");
             all->Add(std::make_unique<CSetPackagePathCommand>(d, 0, "/o/m1.DAT"));
             all->Add(std::make_unique<CMoveItemCommand>(d, ItemKind::Package, 0, 1));
             all->Add(std::make_unique<CRemoveItemCommand>(d, ItemKind::Sprite, 0));
             return all;
         },
         "Find Member Files", "members m2 /o/m1.DAT m3 | sprites B C | texts | fixed 00 00 00 00 | not stock"},
    };
    return cases;
}

class CommandTest : public ::testing::TestWithParam<CommandCase> {};

// The second Undo checks that Redo left the command able to revert again, which matters for
// commands that hand an item back and forth. The unmodified state after the first Undo holds
// because the group started out clean.
TEST_P(CommandTest, AppliesRevertsAndAppliesAgain)
{
    const CommandCase& row = GetParam();
    auto doc = MakeFilledGroup();
    ASSERT_EQ(Snapshot(*doc), kBefore);
    doc->Perform(row.make(*doc));
    EXPECT_EQ(Snapshot(*doc), row.after);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetHistory().GetUndoName(), row.menuName);

    ASSERT_TRUE(doc->Undo());
    EXPECT_EQ(Snapshot(*doc), kBefore);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetHistory().GetRedoName(), row.menuName);

    ASSERT_TRUE(doc->Redo());
    EXPECT_EQ(Snapshot(*doc), row.after);
    ASSERT_TRUE(doc->Undo());
    EXPECT_EQ(Snapshot(*doc), kBefore);
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandTest, ::testing::ValuesIn(CommandCases()),
                         [](const ::testing::TestParamInfo<CommandCase>& info) {
                             return std::string(info.param.name);
                         });

// What the observers heard, one line per change.
struct Recorder {
    // The observer captures this, so a Recorder must stay where it was built, and it must go
    // before the document, which its destructor still calls. Declaring it after the document
    // ensures that.
    explicit Recorder(CPLOVEXDoc& doc) : doc(doc)
    {
        id = doc.AddChangeObserver([this](const DocumentChange& change) { Record(change); });
    }
    ~Recorder() { doc.RemoveChangeObserver(id); }

    void Record(const DocumentChange& change)
    {
        const char* kind = change.kind == ItemKind::Package ? "member" : "sprite";
        switch (change.what) {
        case DocumentChange::What::ItemInserted:
            lines.push_back(FormatString("inserted %s %zu", kind, change.position));
            break;
        case DocumentChange::What::ItemRemoved:
            lines.push_back(FormatString("removed %s %zu", kind, change.position));
            break;
        case DocumentChange::What::ItemMoved:
            lines.push_back(FormatString("moved %s %zu to %zu", kind, change.position, change.to));
            break;
        case DocumentChange::What::ItemChanged:
            lines.push_back(FormatString("changed %s %zu", kind, change.position));
            break;
        case DocumentChange::What::TextChanged:
            lines.push_back(FormatString("text %d", change.block));
            break;
        case DocumentChange::What::FixedDataChanged:
            lines.push_back("fixed data");
            break;
        case DocumentChange::What::FlagsChanged:
            lines.push_back("flags");
            break;
        case DocumentChange::What::Reloaded:
            lines.push_back("reloaded");
            break;
        case DocumentChange::What::HistoryChanged:
            lines.push_back("history");
            break;
        }
        // Changes that concern no item, such as history, add a line but no id, so ids can be
        // shorter than lines.
        if (change.id != kNoItem)
            ids.push_back(change.id);
    }

    CPLOVEXDoc& doc;
    int id = 0;
    std::vector<std::string> lines;
    std::vector<ItemId> ids;
};

// Sprites A B C become A C B by the move and A C by the removal; the two undos insert B at 2 and
// move it back to 1. Each operation reports its change first and the history after it. The four
// item changes carry the same id, so B keeps its identity while it is out of the list.
TEST(EditHistory, ObserversHearEachChangeWithTheItemsId)
{
    auto doc = MakeFilledGroup();
    const ItemId b = doc->GetItemId(ItemKind::Sprite, 1);
    const CRctImage* spriteB = doc->GetSprite(1);
    Recorder heard(*doc);

    doc->Perform(std::make_unique<CMoveItemCommand>(*doc, ItemKind::Sprite, 1, 2));
    doc->Perform(std::make_unique<CRemoveItemCommand>(*doc, ItemKind::Sprite, 2));
    ASSERT_TRUE(doc->Undo());
    ASSERT_TRUE(doc->Undo());
    EXPECT_EQ(heard.lines,
              (std::vector<std::string>{"moved sprite 1 to 2", "history", "removed sprite 2", "history",
                                        "inserted sprite 2", "history", "moved sprite 2 to 1", "history"}));
    EXPECT_EQ(heard.ids, (std::vector<ItemId>{b, b, b, b}));
    // The sprite came back itself, pixels and all, not a copy.
    EXPECT_EQ(doc->GetSprite(1), spriteB);
    EXPECT_EQ(doc->FindItem(ItemKind::Sprite, b), 1);
}

// The saved state is a place in the history, here after one step. Undo from step two reaches it
// and clears the flag, a further Undo passes it and sets the flag, and Redo returns to it.
TEST(EditHistory, TheModifiedFlagFollowsTheSavedState)
{
    auto doc = MakeFilledGroup();
    doc->Perform(std::make_unique<CRemoveItemCommand>(*doc, ItemKind::Sprite, 0));
    doc->SetModifiedFlag(false); // saved here
    doc->Perform(std::make_unique<CRemoveItemCommand>(*doc, ItemKind::Sprite, 0));
    EXPECT_TRUE(doc->IsModified());
    ASSERT_TRUE(doc->Undo());
    EXPECT_FALSE(doc->IsModified());
    ASSERT_TRUE(doc->Undo());
    EXPECT_TRUE(doc->IsModified());
    ASSERT_TRUE(doc->Redo());
    EXPECT_FALSE(doc->IsModified());

    // A new step after an undo drops the steps undone, the saved state with them.
    ASSERT_TRUE(doc->Undo());
    // The document stands before the first step here, and the save was made after it. The new step
    // replaces that branch, so the saved state can no longer be reached and the clean index
    // becomes empty.
    doc->Perform(std::make_unique<CMoveItemCommand>(*doc, ItemKind::Package, 0, 1));
    EXPECT_FALSE(doc->GetHistory().CanRedo());
    ASSERT_TRUE(doc->Undo());
    EXPECT_TRUE(doc->IsModified()) << "the saved state was among the dropped steps";
    EXPECT_FALSE(doc->GetHistory().GetCleanIndex().has_value());
}

TEST(EditHistory, SavingMarksTheCleanState)
{
    CTempDir dir;
    CRecordingSink sink;
    auto doc = MakeGroup();
    doc->Perform(std::make_unique<CSetStockCommand>(true));
    doc->Perform(std::make_unique<CSetStringBlockCommand>(1, StringBlock{{0, "Trees"}}, 0, 5));
    // Saving has to mark the current place in the history as clean, not just reset a flag; the
    // Undo and Redo that follow depend on it.
    ASSERT_TRUE(doc->OnSaveDocument(dir.PathOf("SAVED.DAX")));
    EXPECT_FALSE(doc->IsModified());
    ASSERT_TRUE(doc->Undo());
    EXPECT_TRUE(doc->IsModified());
    ASSERT_TRUE(doc->Redo());
    EXPECT_FALSE(doc->IsModified());
    // Typing on after the save, in the same session, is a step of its own, so that Undo comes back
    // to what was saved.
    doc->Perform(std::make_unique<CSetStringBlockCommand>(1, StringBlock{{0, "Trees!"}}, 0, 5));
    ASSERT_TRUE(doc->Undo());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetStringBlock(1)[0].text, "Trees");
    EXPECT_TRUE(sink.Messages().empty());
}

// Undo cannot take back the text pushed directly into the block. Setting the flag by hand must
// therefore forget the clean place; otherwise Redo and Undo would lead back to it and report an
// unmodified document that still holds "direct".
TEST(EditHistory, AChangeOutsideTheHistoryLeavesNoWayBackToTheSavedState)
{
    auto doc = MakeFilledGroup();
    doc->Perform(std::make_unique<CSetStockCommand>(true));
    ASSERT_TRUE(doc->Undo());
    EXPECT_FALSE(doc->IsModified());
    doc->GetStringBlock(1).push_back(tag_SBKEL{0, "direct"});
    doc->SetModifiedFlag(true);
    ASSERT_TRUE(doc->Redo());
    ASSERT_TRUE(doc->Undo());
    EXPECT_TRUE(doc->IsModified());
}

struct MergeCase {
    const char* name;
    // The second edit: block field, session; whether the history is saved or undone in between.
    int field;
    // Session 0 stands for no session: a step that carries it is not merged.
    TypingSession session;
    bool saveBetween;
    bool undoRedoBetween;
    size_t steps;
};

void PrintTo(const MergeCase& row, std::ostream* out) { *out << row.name; }

// The one row with a single step has the same field and session and nothing in between. Saving, or
// an Undo with its Redo, closes the step even though the text is the same afterwards.
const MergeCase kMergeCases[] = {
    {"sameFieldSameSession", 0, 7, false, false, 1}, {"otherField", 1, 7, false, false, 2},
    {"otherSession", 0, 8, false, false, 2},         {"noSession", 0, 0, false, false, 2},
    {"savedInBetween", 0, 7, true, false, 2},        {"undoneAndRedoneInBetween", 0, 7, false, true, 2},
};

class TypingMergeTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(TypingMergeTest, TypingMergesIntoOneStepPerFieldAndSession)
{
    const MergeCase& row = GetParam();
    auto doc = MakeGroup();
    // In the row without a session both edits get 0, so equal numbers alone would be enough to
    // merge them if 0 were treated as an ordinary session.
    const TypingSession first = row.session == 0 ? 0 : 7;
    doc->Perform(std::make_unique<CSetStringBlockCommand>(1, StringBlock{{0, "T"}}, 0, first));
    if (row.saveBetween)
        doc->SetModifiedFlag(false);
    if (row.undoRedoBetween) {
        ASSERT_TRUE(doc->Undo());
        ASSERT_TRUE(doc->Redo());
    }
    StringBlock second{{0, "T"}};
    if (row.field == 0)
        second[0].text = "Tr";
    else
        second.push_back(tag_SBKEL{1, "U"});
    doc->Perform(std::make_unique<CSetStringBlockCommand>(1, second, row.field, row.session));
    EXPECT_EQ(doc->GetHistory().GetCount(), row.steps);
    // One undo goes back over the whole merged step, or over the second edit only.
    ASSERT_TRUE(doc->Undo());
    // The block was empty at first. Undoing a merged step goes back to that, 0 elements; undoing
    // the second edit alone leaves the "T" of the first, 1 element.
    EXPECT_EQ(doc->GetStringBlock(1).size(), row.steps == 1 ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Merges, TypingMergeTest, ::testing::ValuesIn(kMergeCases),
                         [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

// Unlike texts, fixed data has no field to compare, so edits of byte 0 and byte 1 in session 3
// become one step. The third edit has session 0 and stays apart. The first Undo therefore gives 10
// 20 00 00 and the second goes straight to zeros.
TEST(EditHistory, FixedDataTypingMergesAndAPasteDoesNot)
{
    auto doc = MakeGroup();
    doc->Perform(std::make_unique<CSetFixedDataCommand>(FixedWith(*doc, 0, 0x10), 3));
    doc->Perform(std::make_unique<CSetFixedDataCommand>(FixedWith(*doc, 1, 0x20), 3));
    doc->Perform(std::make_unique<CSetFixedDataCommand>(FixedWith(*doc, 2, 0x30), 0));
    EXPECT_EQ(doc->GetHistory().GetCount(), 2u);
    ASSERT_TRUE(doc->Undo());
    EXPECT_EQ(Snapshot(*doc), "members | sprites | texts | fixed 10 20 00 00 | not stock");
    ASSERT_TRUE(doc->Undo());
    EXPECT_EQ(Snapshot(*doc), "members | sprites | texts | fixed 00 00 00 00 | not stock");
}

// Two steps ask for what is already so, and two use position 3 where the sprites are 0 to 2. A
// removal or move out of range is dropped, unlike an insertion, which goes to the end. None of
// them may enter the history or set the modified flag.
TEST(EditHistory, StepsThatChangeNothingAreNotKept)
{
    auto doc = MakeFilledGroup();
    doc->Perform(std::make_unique<CSetStockCommand>(false));
    doc->Perform(std::make_unique<CMoveItemCommand>(*doc, ItemKind::Sprite, 1, 1));
    doc->Perform(std::make_unique<CRemoveItemCommand>(*doc, ItemKind::Sprite, 3));
    doc->Perform(std::make_unique<CMoveItemCommand>(*doc, ItemKind::Sprite, 0, 3));
    EXPECT_EQ(doc->GetHistory().GetCount(), 0u);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Snapshot(*doc), kBefore);
}

// Observers get a single reloaded, with no line for the removed items or the history, so a
// listener must rebuild its whole view on it. Undo on the emptied history returns false and does
// nothing.
TEST(EditHistory, OpeningOrEmptyingTheDocumentDropsTheHistory)
{
    auto doc = MakeFilledGroup();
    doc->Perform(std::make_unique<CRemoveItemCommand>(*doc, ItemKind::Sprite, 0));
    Recorder heard(*doc);
    doc->DeleteContents();
    EXPECT_FALSE(doc->GetHistory().CanUndo());
    EXPECT_FALSE(doc->Undo());
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"reloaded"}));
}

// The step swaps in another sprite object, but the id stays with the item. Undo puts back the very
// object that was missing, problem included, as the pointer comparison shows. Marking the file as
// missing beforehand is no edit, which is why the document is unmodified again after the Undo.
TEST(EditHistory, LocatingAMissingPictureIsAStepAndTheSpriteKeepsItsId)
{
    CTempDir dir;
    CRecordingSink sink;
    const std::string picture = dir.PathOf("FOUND.BMP");
    WriteBitmap8(picture, 2, 2, Bytes{64, 64, 64, 64});
    auto doc = MakeFilledGroup();
    ASSERT_TRUE(doc->GetSprite(1)->SetFileProblem(dir.PathOf("GONE.BMP"), ItemFileState::Missing));
    const ItemId id = doc->GetItemId(ItemKind::Sprite, 1);
    const CRctImage* missing = doc->GetSprite(1);

    ASSERT_TRUE(doc->LocateSprite(1, picture));
    EXPECT_FALSE(doc->GetSprite(1)->IsMissing());
    EXPECT_EQ(doc->GetSprite(1)->GetName(), "FOUND.BMP");
    EXPECT_EQ(doc->GetItemId(ItemKind::Sprite, 1), id);
    EXPECT_EQ(doc->GetHistory().GetUndoName(), "Locate Sprite");
    EXPECT_TRUE(doc->IsModified());

    ASSERT_TRUE(doc->Undo());
    EXPECT_EQ(doc->GetSprite(1), missing);
    EXPECT_TRUE(doc->GetSprite(1)->IsMissing());
    EXPECT_FALSE(doc->IsModified());
    ASSERT_TRUE(doc->Redo());
    EXPECT_EQ(doc->GetSprite(1)->GetName(), "FOUND.BMP");
    EXPECT_TRUE(sink.Messages().empty());
}

// The addresses are compared, so DescribeObjectType has to return the table's own row, and two
// rows with the same code would fail. For a code without a name, such as 12, it still gives a
// description that carries the code, but is not writable and shows no package root.
TEST(ObjectTypes, EveryNamedTypeHasItsRow)
{
    for (const ObjectTypeInfo& info : ObjectTypeTable())
        EXPECT_EQ(&DescribeObjectType(info.code), &info);
    const ObjectTypeInfo& group = DescribeObjectType(TypeCode(ObjectType::SceneryGroup));
    EXPECT_STREQ(group.name, "Scenery Group");
    EXPECT_TRUE(group.writable && group.hasMembers && group.ShowsRoot(TreeRoot::PackageDats));
    EXPECT_EQ(DescribeObjectType(TypeCode(ObjectType::SmallScenery)).fixedDataSize, 28u);
    const ObjectTypeInfo& unnamed = DescribeObjectType(12);
    EXPECT_EQ(unnamed.code, 12);
    EXPECT_FALSE(unnamed.writable || unnamed.ShowsRoot(TreeRoot::PackageDats));
}

} // namespace
