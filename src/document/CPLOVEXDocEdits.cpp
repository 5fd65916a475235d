// The edit operations of the template document, its observers and its edit history.
#include <algorithm>
#include <iterator>

#include "document/CPLOVEXDoc.h"

namespace {

// Searches in list order and compares ids, not addresses. kNoItem is turned away first, so it
// can't match an element that has no id; -1 stands for not found.
template <class List>
std::ptrdiff_t FindIn(const List& list, ItemId id)
{
    if (id == kNoItem)
        return -1;
    const auto found =
        std::find_if(list.begin(), list.end(), [id](const auto& element) { return element->GetItemId() == id; });
    return found == list.end() ? -1 : std::distance(list.begin(), found);
}

// Rotates only the stretch between the two positions, so elements outside it keep their places.
// `to` is the index the element has afterwards: in A B C D E, from 1 to 3 gives A C D B E, and
// from 3 to 1 gives A D B C E. Both positions must be below the list's size, which MoveItem
// checks.
template <class List>
void MoveWithin(List& list, size_t from, size_t to)
{
    const auto first = list.begin();
    if (from < to)
        std::rotate(first + static_cast<std::ptrdiff_t>(from), first + static_cast<std::ptrdiff_t>(from) + 1,
                    first + static_cast<std::ptrdiff_t>(to) + 1);
    else
        std::rotate(first + static_cast<std::ptrdiff_t>(to), first + static_cast<std::ptrdiff_t>(from),
                    first + static_cast<std::ptrdiff_t>(from) + 1);
}

} // namespace

size_t CPLOVEXDoc::GetItemCount(ItemKind kind) const
{
    return kind == ItemKind::Package ? m_packages.size() : m_images.size();
}

// A position at or past the end gives kNoItem, which FindItem in turn answers with -1.
ItemId CPLOVEXDoc::GetItemId(ItemKind kind, size_t position) const
{
    if (position >= GetItemCount(kind))
        return kNoItem;
    return kind == ItemKind::Package ? m_packages[position]->GetItemId() : m_images[position]->GetItemId();
}

std::ptrdiff_t CPLOVEXDoc::FindItem(ItemKind kind, ItemId id) const
{
    return kind == ItemKind::Package ? FindIn(m_packages, id) : FindIn(m_images, id);
}

const CDatHeader* CPLOVEXDoc::GetPackage(size_t position) const
{
    return position < m_packages.size() ? m_packages[position].get() : nullptr;
}

// The document keeps ownership: the pointer is good only while the sprite stays in the list, and
// RemoveItem or ReplaceItem can hand that sprite to a caller.
CRctImage* CPLOVEXDoc::GetSprite(size_t position) const
{
    return position < m_images.size() ? m_images[position].get() : nullptr;
}

// Takes ownership out of `item` only on success. If the pointer that belongs to `kind` is empty,
// nothing changes and no observer is told.
bool CPLOVEXDoc::InsertItem(ItemKind kind, size_t position, OwnedItem& item)
{
    // A position past the end appends: with 3 items, position 10 becomes 3. Observers get this
    // corrected position.
    const size_t at = std::min(position, GetItemCount(kind));
    ItemId id = kNoItem;
    if (kind == ItemKind::Package) {
        if (!item.package)
            return false;
        // The id has to be read before the move below empties item.package.
        id = item.package->GetItemId();
        m_packages.insert(m_packages.begin() + static_cast<std::ptrdiff_t>(at), std::move(item.package));
    } else {
        if (!item.sprite)
            return false;
        id = item.sprite->GetItemId();
        m_images.insert(m_images.begin() + static_cast<std::ptrdiff_t>(at), std::move(item.sprite));
    }
    NotifyItem(DocumentChange::What::ItemInserted, kind, id, at);
    return true;
}

// Hands the removed object to the caller, who can give it back through InsertItem. A position out
// of range returns an empty item without a notification.
OwnedItem CPLOVEXDoc::RemoveItem(ItemKind kind, size_t position)
{
    OwnedItem item;
    if (position >= GetItemCount(kind))
        return item;
    const auto at = static_cast<std::ptrdiff_t>(position);
    if (kind == ItemKind::Package) {
        // Moving the object out first leaves a null slot for erase; erasing directly would destroy
        // the object.
        item.package = std::move(m_packages[position]);
        m_packages.erase(m_packages.begin() + at);
    } else {
        item.sprite = std::move(m_images[position]);
        m_images.erase(m_images.begin() + at);
    }
    // Sent once the list is already shorter, so the id comes from the removed item and `position`
    // is where it used to be.
    NotifyItem(DocumentChange::What::ItemRemoved, kind, item.GetId(), position);
    return item;
}

bool CPLOVEXDoc::MoveItem(ItemKind kind, size_t from, size_t to)
{
    const size_t count = GetItemCount(kind);
    if (from >= count || to >= count)
        return false;
    // Moving to the same place counts as success, but nothing changed, so observers are not
    // called.
    if (from == to)
        return true;
    if (kind == ItemKind::Package)
        MoveWithin(m_packages, from, to);
    else
        MoveWithin(m_images, from, to);
    // The item already stands at `to`, so its id is looked up there.
    NotifyItem(DocumentChange::What::ItemMoved, kind, GetItemId(kind, to), from, to);
    return true;
}

// Swaps rather than overwrites: after success `item` holds the former occupant, and a second call
// with the same `item` puts it back.
bool CPLOVEXDoc::ReplaceItem(ItemKind kind, size_t position, OwnedItem& item)
{
    if (position >= GetItemCount(kind))
        return false;
    if (kind == ItemKind::Package) {
        if (!item.package)
            return false;
        m_packages[position].swap(item.package);
    } else {
        if (!item.sprite)
            return false;
        m_images[position].swap(item.sprite);
    }
    // The id reported is that of the new occupant, not of the one swapped out.
    NotifyItem(DocumentChange::What::ItemChanged, kind, GetItemId(kind, position), position);
    return true;
}

bool CPLOVEXDoc::SetPackagePath(size_t position, const std::string& path)
{
    if (position >= m_packages.size())
        return false;
    m_packages[position]->SetPath(path);
    NotifyItem(DocumentChange::What::ItemChanged, ItemKind::Package, m_packages[position]->GetItemId(), position);
    return true;
}

// Blocks are numbered from 1 to 3 while the array starts at 0, so block 1 is m_stringBlocks[0],
// the one kept in object data. Other numbers are ignored.
void CPLOVEXDoc::SetStringBlock(int n, StringBlock block)
{
    if (n < 1 || n > 3)
        return;
    m_stringBlocks[n - 1] = std::move(block);
    DocumentChange change;
    change.what = DocumentChange::What::TextChanged;
    change.block = n;
    Notify(change);
}

// Overwrites the current bytes in place, so the length must match exactly; a mismatch or a
// document without fixed data changes nothing.
bool CPLOVEXDoc::SetFixedBytes(const std::vector<uint8_t>& bytes)
{
    if (!m_fixedData || bytes.size() != m_fixedDataLength)
        return false;
    std::copy(bytes.begin(), bytes.end(), m_fixedData);
    DocumentChange change;
    change.what = DocumentChange::What::FixedDataChanged;
    Notify(change);
    return true;
}

void CPLOVEXDoc::SetStock(bool stock)
{
    if (m_stock == stock)
        return;
    m_stock = stock;
    DocumentChange change;
    change.what = DocumentChange::What::FlagsChanged;
    Notify(change);
}

// Ids only count up, and the map is sorted by them, so observers are called in the order they were
// added.
int CPLOVEXDoc::AddChangeObserver(ChangeObserver observer)
{
    const int id = m_nextChangeObserver++;
    m_changeObservers.emplace(id, std::move(observer));
    return id;
}

void CPLOVEXDoc::RemoveChangeObserver(int id) { m_changeObservers.erase(id); }

void CPLOVEXDoc::Notify(const DocumentChange& change)
{
    if (m_changeObservers.empty())
        return;
    // An observer may remove itself or another one on the way.
    const std::map<int, ChangeObserver> observers = m_changeObservers;
    // Walking the copy keeps the iteration valid and the running function alive when the map
    // changes. An observer added during the round is first called at the next change.
    for (const auto& [id, observer] : observers)
        if (m_changeObservers.count(id))
            observer(change);
}

void CPLOVEXDoc::NotifyItem(DocumentChange::What what, ItemKind kind, ItemId id, size_t position, size_t to)
{
    DocumentChange change;
    change.what = what;
    change.kind = kind;
    change.id = id;
    change.position = position;
    change.to = to;
    Notify(change);
}

// The command passes to the history. m_inHistoryStep stays set from before the push until
// AfterHistoryStep clears it, as in Undo and Redo.
void CPLOVEXDoc::Perform(std::unique_ptr<CEditCommand> command)
{
    m_inHistoryStep = true;
    m_history.Push(std::move(command), *this);
    AfterHistoryStep();
}

bool CPLOVEXDoc::Undo()
{
    if (!m_history.CanUndo())
        return false;
    m_inHistoryStep = true;
    (void)m_history.Undo(*this);
    AfterHistoryStep();
    return true;
}

bool CPLOVEXDoc::Redo()
{
    if (!m_history.CanRedo())
        return false;
    m_inHistoryStep = true;
    (void)m_history.Redo(*this);
    AfterHistoryStep();
    return true;
}

// The modified flag follows the history's clean state, so undoing back to that state clears it.
// m_inHistoryStep is still set during SetModifiedFlag but already cleared when observers are
// called.
void CPLOVEXDoc::AfterHistoryStep()
{
    SetModifiedFlag(!m_history.IsClean());
    m_inHistoryStep = false;
    DocumentChange change;
    change.what = DocumentChange::What::HistoryChanged;
    Notify(change);
}

// Drops the earlier subscription first, so one object holds at most one. A null document just
// leaves it detached.
void CChangeSubscription::Attach(CPLOVEXDoc* document, CPLOVEXDoc::ChangeObserver observer)
{
    Detach();
    if (!document)
        return;
    m_document = document;
    m_id = document->AddChangeObserver(std::move(observer));
}

// The document must still exist here, since it is called through the stored pointer. Clearing that
// pointer makes a repeated call do nothing.
void CChangeSubscription::Detach()
{
    if (m_document)
        m_document->RemoveChangeObserver(m_id);
    m_document = nullptr;
    m_id = 0;
}
