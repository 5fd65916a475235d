/*
 * Carries out and takes back edits of a document, each as a command that holds what both
 * directions need. Commands that remove, move or repath an item note its id when built and do
 * nothing if another item stands at their position later. An item taken out is owned by its
 * command until it goes back in. Text and fixed data commands keep the values before and after
 * instead, and merge within one typing session. Apply has to come before Revert, because it
 * records the state that Revert restores.
 */
#include "document/EditCommands.h"

#include <atomic>

#include "container/CDatHeader.h"
#include "document/CPLOVEXDoc.h"
#include "sprites/CRctImage.h"

namespace {

std::string Named(const char* verb, ItemKind kind) { return std::string(verb) + " " + ItemNoun(kind); }

// Order counts: the same texts listed in another order make a different block.
bool SameBlock(const StringBlock& a, const StringBlock& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].language != b[i].language || a[i].text != b[i].text)
            return false;
    return true;
}

} // namespace

bool CEditCommand::MergeWith(const CEditCommand&) { return false; }

TypingSession NewTypingSession()
{
    // Counting starts at 1 because 0 stands for no session. Relaxed ordering is enough, since only
    // the uniqueness of the number matters and no other data is published with it.
    static std::atomic<TypingSession> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void CCompositeCommand::Apply(CPLOVEXDoc& document)
{
    for (auto& step : m_steps)
        step->Apply(document);
}

void CCompositeCommand::Revert(CPLOVEXDoc& document)
{
    // Steps are undone last first, because each position is valid only in the list its
    // predecessors left. Take A B C D with C removed at 2, then B at 1: B goes back at 1, then C
    // at 2. Starting with C would give A D C.
    for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step)
        (*step)->Revert(document);
}

// The special members are defined here, where both item classes are complete; the header only
// declares them, and unique_ptr needs the full type to delete its object.
OwnedItem::OwnedItem() = default;
OwnedItem::OwnedItem(std::unique_ptr<CDatHeader> entry) : package(std::move(entry)) {}
OwnedItem::OwnedItem(std::unique_ptr<CRctImage> image) : sprite(std::move(image)) {}
OwnedItem::OwnedItem(OwnedItem&&) noexcept = default;
OwnedItem& OwnedItem::operator=(OwnedItem&&) noexcept = default;
OwnedItem::~OwnedItem() = default;

ItemId OwnedItem::GetId() const
{
    if (package)
        return package->GetItemId();
    return sprite ? sprite->GetItemId() : kNoItem;
}

const char* ItemNoun(ItemKind kind) { return kind == ItemKind::Package ? "Member" : "Sprite"; }

// ---------------------------------------------------------------------------------------------

CInsertItemCommand::CInsertItemCommand(ItemKind kind, size_t position, OwnedItem item)
    : CEditCommand(Named("Add", kind)), m_kind(kind), m_position(position), m_id(item.GetId()), m_item(std::move(item))
{}

// With 4 items in the list, position 9 becomes 4. A failed insertion clears the id, which turns
// Revert into a no-op.
void CInsertItemCommand::Apply(CPLOVEXDoc& document)
{
    // Where it landed, so that Revert takes that one out even when the position was beyond the end.
    m_position = std::min(m_position, document.GetItemCount(m_kind));
    if (!document.InsertItem(m_kind, m_position, m_item))
        m_id = kNoItem;
}

void CInsertItemCommand::Revert(CPLOVEXDoc& document)
{
    // The command owns the item again from here, ready for a later Apply.
    if (m_id != kNoItem && document.GetItemId(m_kind, m_position) == m_id)
        m_item = document.RemoveItem(m_kind, m_position);
}

// ---------------------------------------------------------------------------------------------

CRemoveItemCommand::CRemoveItemCommand(const CPLOVEXDoc& document, ItemKind kind, size_t position)
    : CEditCommand(Named("Delete", kind)), m_kind(kind), m_position(position), m_id(document.GetItemId(kind, position))
{}

void CRemoveItemCommand::Apply(CPLOVEXDoc& document)
{
    if (m_id != kNoItem && document.GetItemId(m_kind, m_position) == m_id)
        m_item = document.RemoveItem(m_kind, m_position);
}

void CRemoveItemCommand::Revert(CPLOVEXDoc& document)
{
    // The item is empty when Apply found another id at the position and took nothing out; then
    // there is nothing to put back.
    if (!m_item.IsEmpty())
        (void)document.InsertItem(m_kind, m_position, m_item);
}

// ---------------------------------------------------------------------------------------------

CMoveItemCommand::CMoveItemCommand(const CPLOVEXDoc& document, ItemKind kind, size_t from, size_t to)
    : CEditCommand(Named("Move", kind)), m_kind(kind), m_from(from), m_to(to), m_id(document.GetItemId(kind, from))
{
    // The target is counted after the item has left, so in a list of 4 the last valid target is 3.
    // Anything beyond clears the id, which makes the command empty and both directions idle.
    if (to >= document.GetItemCount(kind))
        m_id = kNoItem;
}

void CMoveItemCommand::Apply(CPLOVEXDoc& document)
{
    if (m_id != kNoItem && document.GetItemId(m_kind, m_from) == m_id)
        (void)document.MoveItem(m_kind, m_from, m_to);
}

void CMoveItemCommand::Revert(CPLOVEXDoc& document)
{
    // Swapping the two positions is an exact inverse: in A B C D, moving 1 to 3 gives A C D B, and
    // moving 3 to 1 gives A B C D again.
    if (m_id != kNoItem && document.GetItemId(m_kind, m_to) == m_id)
        (void)document.MoveItem(m_kind, m_to, m_from);
}

// ---------------------------------------------------------------------------------------------

CSetPackagePathCommand::CSetPackagePathCommand(const CPLOVEXDoc& document, size_t position, std::string path)
    : CEditCommand("Set Member File"),
      m_position(position),
      m_id(document.GetItemId(ItemKind::Package, position)),
      m_after(std::move(path))
{
    // If there is no entry at the position, the earlier path stays empty.
    if (const CDatHeader* entry = document.GetPackage(position))
        m_before = entry->GetPath();
}

void CSetPackagePathCommand::Apply(CPLOVEXDoc& document)
{
    if (m_id != kNoItem && document.GetItemId(ItemKind::Package, m_position) == m_id)
        (void)document.SetPackagePath(m_position, m_after);
}

void CSetPackagePathCommand::Revert(CPLOVEXDoc& document)
{
    if (m_id != kNoItem && document.GetItemId(ItemKind::Package, m_position) == m_id)
        (void)document.SetPackagePath(m_position, m_before);
}

// ---------------------------------------------------------------------------------------------

CReplaceItemCommand::CReplaceItemCommand(std::string name, ItemKind kind, size_t position, OwnedItem replacement)
    : CEditCommand(std::move(name)), m_kind(kind), m_position(position), m_other(std::move(replacement))
{}

// Apply and Revert are the same exchange, so they must alternate. It relies on ReplaceItem leaving
// the displaced item in m_other, which the next call puts back.
void CReplaceItemCommand::Swap(CPLOVEXDoc& document)
{
    if (!m_other.IsEmpty())
        (void)document.ReplaceItem(m_kind, m_position, m_other);
}

void CReplaceItemCommand::Apply(CPLOVEXDoc& document) { Swap(document); }

void CReplaceItemCommand::Revert(CPLOVEXDoc& document) { Swap(document); }

// ---------------------------------------------------------------------------------------------

CSetStringBlockCommand::CSetStringBlockCommand(int block, StringBlock after, int field, TypingSession session)
    : CEditCommand("Typing"), m_block(block), m_field(field), m_session(session), m_after(std::move(after))
{}

void CSetStringBlockCommand::Apply(CPLOVEXDoc& document)
{
    // A block number out of range leaves m_haveBefore false, so Revert does nothing either.
    if (m_block < 1 || m_block > 3)
        return;
    // The earlier text is taken on the first Apply only; applying again after an undo keeps it.
    if (!m_haveBefore) {
        m_before = document.GetStringBlock(m_block);
        m_haveBefore = true;
    }
    if (!SameBlock(document.GetStringBlock(m_block), m_after))
        document.SetStringBlock(m_block, m_after);
}

void CSetStringBlockCommand::Revert(CPLOVEXDoc& document)
{
    if (m_haveBefore && !SameBlock(document.GetStringBlock(m_block), m_before))
        document.SetStringBlock(m_block, m_before);
}

// Takes over only the newer text and leaves m_before alone. If "a", "ab" and "abc" are typed into
// an empty field in one session, the merged command goes from empty to "abc" and one Revert clears
// it. Another block, field or session starts a new step. The document itself is not touched here.
bool CSetStringBlockCommand::MergeWith(const CEditCommand& next)
{
    const auto* typed = dynamic_cast<const CSetStringBlockCommand*>(&next);
    if (!typed || m_session == 0 || typed->m_session != m_session || typed->m_block != m_block ||
        typed->m_field != m_field)
        return false;
    m_after = typed->m_after;
    return true;
}

// ---------------------------------------------------------------------------------------------

CSetFixedDataCommand::CSetFixedDataCommand(std::vector<uint8_t> after, TypingSession session)
    : CEditCommand("Edit Fixed Data"), m_session(session), m_after(std::move(after))
{}

void CSetFixedDataCommand::Apply(CPLOVEXDoc& document)
{
    if (!m_haveBefore) {
        const uint8_t* fixed = document.GetFixedData();
        // A null pointer is paired with length 0, so a document without fixed data is remembered
        // as an empty vector.
        m_before.assign(fixed, fixed + (fixed ? document.GetFixedDataLength() : 0));
        m_haveBefore = true;
    }
    (void)document.SetFixedBytes(m_after);
}

void CSetFixedDataCommand::Revert(CPLOVEXDoc& document)
{
    if (m_haveBefore)
        (void)document.SetFixedBytes(m_before);
}

// The session alone decides, since there is just one fixed data block to edit.
bool CSetFixedDataCommand::MergeWith(const CEditCommand& next)
{
    const auto* edit = dynamic_cast<const CSetFixedDataCommand*>(&next);
    if (!edit || m_session == 0 || edit->m_session != m_session)
        return false;
    m_after = edit->m_after;
    return true;
}

// ---------------------------------------------------------------------------------------------

CSetStockCommand::CSetStockCommand(bool stock)
    : CEditCommand(stock ? "Set Stock Flag" : "Clear Stock Flag"), m_stock(stock)
{}

void CSetStockCommand::Apply(CPLOVEXDoc& document)
{
    // Read on every Apply, so Revert returns to the flag as it stood just before the latest one.
    m_before = document.IsStock();
    document.SetStock(m_stock);
}

void CSetStockCommand::Revert(CPLOVEXDoc& document) { document.SetStock(m_before); }
