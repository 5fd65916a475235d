#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class CCmdUI;
class CChildFrame;
class CDocument;
class CPLOVEXApp;

// A document template: the strings that name its documents and files, the document class, and
// the documents it has opened. Each document is shown in one or more CChildFrame windows of the
// application's main frame. Opening, saving and closing go through here.
class CDocTemplate {
public:
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    using DocumentClass = std::function<std::unique_ptr<CDocument>()>;

    // docStrings: seven fields separated by '\n'. app may be nullptr for a template that only
    // supplies its strings.
    CDocTemplate(CPLOVEXApp* app, const QString& docStrings, DocumentClass documentClass);
    ~CDocTemplate();
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;

    // False when the field is missing or empty.
    bool GetDocString(QString& out, DocStringIndex index) const;

    // An empty path makes a new document. Returns the document shown in its new window, or
    // nullptr when the document's new or open step failed (it is then discarded).
    CDocument* OpenDocumentFile(const QString& path);
    // A second window on the document, with its own views.
    CChildFrame* CreateNewFrame(CDocument* document);
    void InitialUpdateFrame(CChildFrame* frame, CDocument* document);

    const std::vector<std::unique_ptr<CDocument>>& GetDocuments() const { return m_documents; }
    bool HasDocument(const CDocument* document) const;
    // The windows showing document, oldest first.
    std::vector<CChildFrame*> GetFrames(const CDocument* document) const;
    int GetUntitledCount() const { return m_nUntitledCount; }

    // The document's title becomes the file name; the path enters the recent-file list.
    void SetPathName(CDocument* document, const QString& path, bool addToRecentFiles = true);

    // Document commands: Close, Save and Save As.
    bool OnDocumentCommand(CDocument* document, unsigned id);
    void OnUpdateDocumentCommand(CDocument* document, CCmdUI& cmd);

    // Asks to save a modified document: false when the user cancelled or the save failed.
    bool SaveModified(CDocument* document);
    // Save: to the document's path, or through the prompt when it has none.
    bool DoFileSave(CDocument* document);
    // An empty path prompts for one, proposing ProposedSaveName. replace makes the saved path the
    // document's own.
    bool DoSave(CDocument* document, const QString& path, bool replace = true);
    QString ProposedSaveName(const CDocument* document) const;

    // Closes one window; the last window of a document closes the document, after asking to save
    // it. False when the user kept it open.
    bool CloseFrame(CChildFrame* frame);
    // Destroys the document's windows, then empties and deletes it.
    void CloseDocument(CDocument* document);
    void CloseAllDocuments();
    // Numbers the document's windows when it has more than one and refreshes their titles.
    void UpdateFrameCounts(const CDocument* document);

    // title cut at its first blank or any of # % ; / \, followed by extension.
    static QString CutTitleForFileName(const QString& title, const QString& extension);

private:
    void SetDefaultTitle(CDocument* document) const;
    std::unique_ptr<CDocument> Detach(CDocument* document);
    void RefreshMainFrame();

    CPLOVEXApp* m_app;
    QStringList m_docStrings;
    DocumentClass m_documentClass;
    std::vector<std::unique_ptr<CDocument>> m_documents;
    int m_nUntitledCount = 0;
};
