/*
 * Owns the documents it opens and takes them from creation through saving to destruction.
 * OpenDocumentFile makes a document, loads or initialises it, gives it a window and activates that
 * window; OnDocumentCommand leads the menu commands to the save and close methods. Windows are not
 * recorded here: GetFrames finds them by asking the main frame which ones show the document.
 * CloseDocument discards changes without a question, so a caller that wants the user asked must go
 * through SaveModified first.
 */
#include "shell/CDocTemplate.h"

#include <QDir>
#include <QFileInfo>

#include "document/CPLOVEXDoc.h"
#include "framework/CDocument.h"
#include "framework/Messages.h"
#include "framework/Paths.h"
#include "shell/CChildFrame.h"
#include "shell/CCreateContext.h"
#include "shell/CDocManagerEx.h"
#include "shell/CMainFrame.h"
#include "shell/CPLOVEXApp.h"
#include "shell/ParkObjCommand.h"
#include "shell/ProblemChecks.h"
#include "shell/SaveChangesPrompt.h"
#include "uibase/CCmdUI.h"
#include "uibase/CommandIds.h"
#include "uibase/QtPaths.h"

namespace {

QString TitleOf(const CDocument* document) { return FromStdPath(document->GetTitle()); }
QString PathOf(const CDocument* document) { return FromStdPath(document->GetPathName()); }

} // namespace

// The split keeps empty fields, so each string stays at the position its DocStringIndex value
// names.
CDocTemplate::CDocTemplate(CPLOVEXApp* app, const QString& docStrings, DocumentClass documentClass)
    : m_app(app), m_docStrings(docStrings.split(u'\n')), m_documentClass(std::move(documentClass))
{
}

CDocTemplate::~CDocTemplate() = default;

bool CDocTemplate::GetDocString(QString& out, DocStringIndex index) const
{
    // Cleared first, so a caller that ignores the result, as ProposedSaveName does, gets an empty
    // string for a missing field.
    out.clear();
    if (index < 0 || index >= m_docStrings.size())
        return false;
    out = m_docStrings.at(index);
    return !out.isEmpty();
}

bool CDocTemplate::HasDocument(const CDocument* document) const
{
    for (const auto& owned : m_documents)
        if (owned.get() == document)
            return true;
    return false;
}

// Uses the next number without taking it: with two documents made so far, the title ends in 3.
// OpenDocumentFile raises the count once the document has been made.
void CDocTemplate::SetDefaultTitle(CDocument* document) const
{
    QString name;
    if (!GetDocString(name, docName))
        name = QStringLiteral("Untitled");
    document->SetTitle(ToStdPath(name + QString::number(m_nUntitledCount + 1)));
}

// Hands ownership to the caller, or returns nullptr for a document this template does not hold. A
// caller that ignores the result thereby deletes the document.
std::unique_ptr<CDocument> CDocTemplate::Detach(CDocument* document)
{
    for (auto it = m_documents.begin(); it != m_documents.end(); ++it) {
        if (it->get() == document) {
            // Moved out before the erase, which would otherwise destroy the document along with
            // its entry.
            std::unique_ptr<CDocument> owned = std::move(*it);
            m_documents.erase(it);
            return owned;
        }
    }
    return nullptr;
}

CDocument* CDocTemplate::OpenDocumentFile(const QString& path)
{
    if (!m_documentClass)
        return nullptr;
    // The document joins the list before it has loaded, because CreateNewFrame refuses one that is
    // not in it. Each failure below must therefore detach it again.
    m_documents.push_back(m_documentClass());
    CDocument* document = m_documents.back().get();

    if (path.isEmpty()) {
        SetDefaultTitle(document);
        if (!document->OnNewDocument()) {
            Detach(document);
            return nullptr;
        }
        // Only a document that was really made uses up a number.
        ++m_nUntitledCount;
    } else {
        if (!document->OnOpenDocument(ToStdPath(path))) {
            Detach(document);
            return nullptr;
        }
        // Set only after the file was read, so a file that fails to open does not enter the
        // recent-file list.
        SetPathName(document, path);
    }

    CChildFrame* frame = CreateNewFrame(document);
    if (!frame) {
        ShowError("Failed to create empty document.");
        Detach(document);
        return nullptr;
    }
    InitialUpdateFrame(frame, document);
    return document;
}

// Returns nullptr without a main frame or for a document of another template. The new window is
// neither numbered nor activated yet; InitialUpdateFrame must follow.
CChildFrame* CDocTemplate::CreateNewFrame(CDocument* document)
{
    CMainFrame* mainFrame = m_app ? m_app->GetMainFrame() : nullptr;
    if (!mainFrame || !HasDocument(document))
        return nullptr;
    auto* frame = new CChildFrame(mainFrame, this, document, {&m_app->GetSettings(), m_app->GetObjectIndexLoader()});
    CCreateContext context;
    // Yields nullptr for a document of another class, and the context then carries no document.
    context.document = dynamic_cast<CPLOVEXDoc*>(document);
    context.host = frame;
    if (!frame->OnCreateClient(context)) {
        delete frame;
        return nullptr;
    }
    // Added only once its client area exists, so GetFrames does not return a window whose creation
    // failed.
    mainFrame->AddChildFrame(frame);
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CChildFrame* frame, CDocument* document)
{
    frame->InitialUpdate();
    UpdateFrameCounts(document);
    if (CMainFrame* mainFrame = m_app ? m_app->GetMainFrame() : nullptr)
        mainFrame->ActivateFrame(frame);
    frame->SetActiveView(frame->GetActiveView());
}

// Builds a separate list on each call, so callers can delete the windows in it while looping.
std::vector<CChildFrame*> CDocTemplate::GetFrames(const CDocument* document) const
{
    std::vector<CChildFrame*> frames;
    CMainFrame* mainFrame = m_app ? m_app->GetMainFrame() : nullptr;
    if (!mainFrame)
        return frames;
    for (CChildFrame* frame : mainFrame->GetChildFrames())
        if (frame->GetDocument() == document)
            frames.push_back(frame);
    return frames;
}

void CDocTemplate::UpdateFrameCounts(const CDocument* document)
{
    const std::vector<CChildFrame*> frames = GetFrames(document);
    // Zero means no number. Three windows get 1, 2 and 3; when just one is left, it goes back to
    // 0.
    int number = frames.size() > 1 ? 1 : 0;
    for (CChildFrame* frame : frames)
        frame->SetWindowNumber(number ? number++ : 0);
    RefreshMainFrame();
}

void CDocTemplate::RefreshMainFrame()
{
    if (CMainFrame* mainFrame = m_app ? m_app->GetMainFrame() : nullptr) {
        mainFrame->UpdateFrameTitle();
        mainFrame->UpdateCommandUI();
    }
}

void CDocTemplate::SetPathName(CDocument* document, const QString& path, bool addToRecentFiles)
{
    // Made absolute, so the stored path does not depend on the current folder later on.
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    document->SetPathName(ToStdPath(fullPath));
    document->SetTitle(ToStdPath(QFileInfo(fullPath).fileName()));
    if (addToRecentFiles && m_app)
        m_app->AddToRecentFileList(fullPath);
    UpdateFrameCounts(document);
}

// True means that the command was taken, not that it succeeded: a cancelled save also returns
// true. The main frame stops passing the command on when it sees true.
bool CDocTemplate::OnDocumentCommand(CDocument* document, unsigned id)
{
    if (!document)
        return false;
    switch (id) {
    case ID_FILE_CLOSE:
        if (SaveModified(document))
            CloseDocument(document);
        return true;
    case ID_FILE_SAVE:
        DoFileSave(document);
        return true;
    case ID_FILE_SAVE_AS:
        // The empty path makes DoSave prompt, even for a document that has one.
        DoSave(document, QString());
        return true;
    case ID_FILE_EXPORT_OPENRCT2:
        if (auto* doc = dynamic_cast<CPLOVEXDoc*>(document))
            ExportForOpenRct2(*doc, m_app ? m_app->GetMainFrame() : nullptr);
        return true;
    case ID_EDIT_UNDO:
        if (auto* doc = dynamic_cast<CPLOVEXDoc*>(document))
            (void)doc->Undo();
        return true;
    case ID_EDIT_REDO:
        if (auto* doc = dynamic_cast<CPLOVEXDoc*>(document))
            (void)doc->Redo();
        return true;
    default:
        return false;
    }
}

void CDocTemplate::OnUpdateDocumentCommand(CDocument* document, CCmdUI& cmd)
{
    switch (cmd.GetId()) {
    case ID_FILE_CLOSE:
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
        cmd.Enable(document != nullptr);
        break;
    case ID_FILE_EXPORT_OPENRCT2:
        cmd.Enable(CanExportForOpenRct2(document));
        break;
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO: {
        // The item names the step it would take: "&Undo Delete Sprite", "&Redo Typing".
        const auto* doc = dynamic_cast<const CPLOVEXDoc*>(document);
        const bool undo = cmd.GetId() == ID_EDIT_UNDO;
        // An empty step, from a document of another class or an empty history, disables the item
        // and leaves the bare "&Undo" or "&Redo".
        const std::string step = !doc                ? std::string()
                                 : undo ? doc->GetHistory().GetUndoName()
                                        : doc->GetHistory().GetRedoName();
        cmd.Enable(!step.empty());
        cmd.SetText(std::string(undo ? "&Undo" : "&Redo") + (step.empty() ? "" : " " + step));
        break;
    }
    default:
        break;
    }
}

bool CDocTemplate::SaveModified(CDocument* document)
{
    if (!document->IsModified())
        return true;
    // Bring the document forward so that the user sees which one the question is about.
    const std::vector<CChildFrame*> frames = GetFrames(document);
    CMainFrame* mainFrame = m_app ? m_app->GetMainFrame() : nullptr;
    // Nothing is switched when the active window already shows this document, since it may be a
    // different one from the first in the list.
    if (mainFrame && !frames.empty() && mainFrame->GetActiveChildFrame()
        && mainFrame->GetActiveChildFrame()->GetDocument() != document)
        mainFrame->ActivateFrame(frames.front());

    const QString name = document->GetPathName().empty() ? TitleOf(document) : PathOf(document);
    switch (GetSaveChangesPrompt().Ask(QStringLiteral("Save changes to %1?").arg(name))) {
    case SaveChangesAnswer::Cancel:
        return false;
    case SaveChangesAnswer::Yes:
        // A save that fails or whose prompt is dismissed gives false, so the caller keeps the
        // document open and its changes are not lost.
        return DoFileSave(document);
    case SaveChangesAnswer::No:
        return true;
    }
    return false;
}

bool CDocTemplate::DoFileSave(CDocument* document)
{
    const QString path = PathOf(document);
    const QFileInfo info(path);
    // An existing file that cannot be written goes to the prompt for another name. A path whose
    // file no longer exists is saved to directly.
    if (path.isEmpty() || (info.exists() && !info.isWritable()))
        return DoSave(document, QString());
    return DoSave(document, path);
}

// "Log Hut" with ".dat" becomes "Log.dat". A title that starts with one of these characters leaves
// the extension alone.
QString CDocTemplate::CutTitleForFileName(const QString& title, const QString& extension)
{
    static const QString bad = QStringLiteral(" #%;/\\");
    qsizetype end = 0;
    while (end < title.size() && !bad.contains(title[end]))
        ++end;
    return title.left(end) + extension;
}

QString CDocTemplate::ProposedSaveName(const CDocument* document) const
{
    if (!document->GetPathName().empty())
        return PathOf(document);
    QString extension;
    GetDocString(extension, filterExt);
    return CutTitleForFileName(TitleOf(document), extension);
}

// Returns false, with path and title unchanged, when the prompt is dismissed, the user stops at
// the error check or the write fails.
bool CDocTemplate::DoSave(CDocument* document, const QString& path, bool replace)
{
    QString newName = path;
    if (newName.isEmpty()) {
        newName = ProposedSaveName(document);
        CDocManager* manager = m_app ? m_app->GetDocManager() : nullptr;
        if (!manager
            || !manager->DoPromptFileName(newName, kIdsSaveFile, kPromptPathMustExist, false, this))
            return false;
    }
    // Asked once the name is known and before anything is written, so that declining leaves the
    // file on disk as it was.
    if (!ConfirmSaveDespiteErrors(document, newName))
        return false;
    if (!document->OnSaveDocument(ToStdPath(newName)))
        return false;
    // The file was written under its upper-case name; keep the path that names it on disk.
    const QString written = QFileInfo(QString::fromStdString(UpperCaseFileName(newName.toStdString()))).absoluteFilePath();
    // Without replace, the document keeps its old path and title, and the file just written is a
    // copy beside it.
    if (replace)
        SetPathName(document, written);
    if (CMainFrame* mainFrame = m_app ? m_app->GetMainFrame() : nullptr)
        mainFrame->SetStatusText(QStringLiteral("Saved %1").arg(QDir::toNativeSeparators(written)));
    RefreshMainFrame();
    return true;
}

bool CDocTemplate::CloseFrame(CChildFrame* frame)
{
    CDocument* document = frame->GetDocument();
    if (GetFrames(document).size() > 1) {
        // Deleted before the recount, so that the remaining windows are numbered without it.
        delete frame;
        UpdateFrameCounts(document);
        return true;
    }
    if (!SaveModified(document))
        return false;
    CloseDocument(document);
    return true;
}

void CDocTemplate::CloseDocument(CDocument* document)
{
    // Taken off the list first but kept alive by owned until its windows are gone. A document this
    // template does not hold is left alone.
    std::unique_ptr<CDocument> owned = Detach(document);
    if (!owned)
        return;
    // Views keep plain references into the document: they go first.
    for (CChildFrame* frame : GetFrames(document))
        delete frame;
    owned->DeleteContents();
    owned.reset();
    RefreshMainFrame();
}

void CDocTemplate::CloseAllDocuments()
{
    // Each pass removes the last entry, so the loop ends. No question is asked here; the main
    // frame calls SaveAllModified before it closes everything.
    while (!m_documents.empty())
        CloseDocument(m_documents.back().get());
}
