/*
 * Routes the file commands to the registered templates, which own the documents. The order of
 * registration matters: new and opened files go to the first template, and the prompt lists the
 * filters in that order. Opening first looks for the path among the open documents, so a file is
 * not loaded twice. The calls that ask the user report a cancel as false or nullptr.
 */
#include "shell/CDocManager.h"

#include <QFileInfo>
#include <QMdiArea>

#include "framework/CDocument.h"
#include "shell/CChildFrame.h"
#include "shell/CDocTemplate.h"
#include "shell/CRecentFileList.h"
#include "uibase/FilePrompt.h"
#include "uibase/QtPaths.h"

QString PromptTitle(unsigned titleId)
{
    return titleId == kIdsSaveFile ? QStringLiteral("Save As") : QStringLiteral("Open");
}

// Constructor and destructor are defined here because the header only declares CDocTemplate, and a
// unique_ptr needs the full type to delete it.
CDocManager::CDocManager() = default;

CDocManager::~CDocManager() = default;

void CDocManager::AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate)
{
    if (docTemplate)
        m_templates.push_back(std::move(docTemplate));
}

CDocument* CDocManager::OnFileNew()
{
    if (m_templates.empty())
        return nullptr;
    // The empty path asks the template for a new document instead of a file.
    return m_templates.front()->OpenDocumentFile(QString());
}

CDocument* CDocManager::OnFileOpen()
{
    QString fileName;
    if (!DoPromptFileName(fileName, kIdsOpenFile, kPromptFileMustExist, true, nullptr))
        return nullptr;
    return OpenDocumentFile(fileName);
}

CDocument* CDocManager::FindOpenDocument(const QString& path) const
{
    // Stored paths are compared with the absolute form, so a relative path also finds its open
    // document.
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    for (const auto& docTemplate : m_templates)
        for (const auto& document : docTemplate->GetDocuments())
            if (!document->GetPathName().empty() && SamePath(FromStdPath(document->GetPathName()), fullPath))
                return document.get();
    return nullptr;
}

CDocument* CDocManager::OpenDocumentFile(const QString& path)
{
    if (m_templates.empty() || path.isEmpty())
        return nullptr;
    if (CDocument* open = FindOpenDocument(path)) {
        for (const auto& docTemplate : m_templates) {
            // The templates are asked in turn since the search does not tell which one holds the
            // document. The first frame stands for it when it has several windows; a frame outside
            // an MDI area has nothing to be activated in.
            const std::vector<CChildFrame*> frames = docTemplate->GetFrames(open);
            if (!frames.empty() && frames.front()->mdiArea())
                frames.front()->mdiArea()->setActiveSubWindow(frames.front());
        }
        return open;
    }
    // Every file kind is opened through the first template; the document itself tells the
    // kinds apart by their extension.
    return m_templates.front()->OpenDocumentFile(QFileInfo(path).absoluteFilePath());
}

bool CDocManager::DoPromptFileName(QString& fileName, unsigned titleId, unsigned flags, bool isOpen,
                                   CDocTemplate* /*docTemplate*/)
{
    FilePromptRequest request;
    request.open = isOpen;
    request.title = PromptTitle(titleId);
    request.fileName = fileName;
    Q_UNUSED(flags);
    for (const auto& docTemplate : m_templates) {
        QString name;
        // A template without a filter name adds no line to the prompt.
        if (docTemplate->GetDocString(name, CDocTemplate::filterName))
            request.filters << name;
    }
    QString chosen;
    // On a cancel fileName keeps the proposed name, so the caller must look at the result first.
    if (!GetFilePrompt().Prompt(request, chosen))
        return false;
    fileName = chosen;
    return true;
}

bool CDocManager::SaveAllModified()
{
    for (const auto& docTemplate : m_templates) {
        // A copy: saving never closes a document, but keep the walk independent of the list.
        std::vector<CDocument*> documents;
        for (const auto& document : docTemplate->GetDocuments())
            documents.push_back(document.get());
        for (CDocument* document : documents)
            if (!docTemplate->SaveModified(document))
                return false;
    }
    return true;
}

void CDocManager::CloseAllDocuments()
{
    for (const auto& docTemplate : m_templates)
        docTemplate->CloseAllDocuments();
}

int CDocManager::GetOpenDocumentCount() const
{
    int count = 0;
    for (const auto& docTemplate : m_templates)
        count += static_cast<int>(docTemplate->GetDocuments().size());
    return count;
}
