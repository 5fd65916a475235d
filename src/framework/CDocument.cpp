/*
 * Supplies default document steps, refusing to open or save unless a derived class overrides them,
 * and reports modified-flag changes to observers.
 */
#include "framework/CDocument.h"

bool CDocument::OnNewDocument()
{
    DeleteContents();
    m_pathName.clear();
    // Comes last, so observers it calls find the path already cleared.
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const std::string&) { return false; }

bool CDocument::OnSaveDocument(const std::string&) { return false; }

void CDocument::DeleteContents() {}

bool CDocument::IsModified() const { return m_modified; }

void CDocument::SetModifiedFlag(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    // An observer may remove itself while it is told.
    const std::map<int, ModifiedObserver> observers = m_modifiedObservers;
    // The lookup in the live map skips an observer that an earlier one removed during this round.
    for (const auto& [id, observer] : observers)
        if (m_modifiedObservers.count(id))
            observer(modified);
}

int CDocument::AddModifiedObserver(ModifiedObserver observer)
{
    // Removal does not free an id for reuse, so a stale one cannot remove a newer observer.
    const int id = m_nextObserverId++;
    m_modifiedObservers.emplace(id, std::move(observer));
    return id;
}

void CDocument::RemoveModifiedObserver(int id) { m_modifiedObservers.erase(id); }
