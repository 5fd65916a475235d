#include "framework/CDocument.h"

bool CDocument::OnNewDocument()
{
    DeleteContents();
    m_pathName.clear();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const std::string&) { return false; }

bool CDocument::OnSaveDocument(const std::string&) { return false; }

void CDocument::DeleteContents() {}

bool CDocument::IsModified() const { return m_modified; }

void CDocument::SetModifiedFlag(bool modified) { m_modified = modified; }
