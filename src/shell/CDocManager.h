#pragma once
#include <QString>
#include <memory>
#include <vector>

class CDocTemplate;
class CDocument;

// Titles and options of the file prompt.
enum PromptTitleId : unsigned { kIdsOpenFile = 0xF000, kIdsSaveFile = 0xF001 };
enum PromptFlag : unsigned { kPromptPathMustExist = 0x0800, kPromptFileMustExist = 0x1000 };

QString PromptTitle(unsigned titleId);

// The registered document templates and the commands that reach them: New, Open, opening a
// named file, saving and closing everything.
class CDocManager {
public:
    CDocManager();
    virtual ~CDocManager();
    CDocManager(const CDocManager&) = delete;
    CDocManager& operator=(const CDocManager&) = delete;

    // Takes ownership.
    void AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate);
    const std::vector<std::unique_ptr<CDocTemplate>>& GetTemplates() const { return m_templates; }

    // File New through the first registered template.
    CDocument* OnFileNew();
    // File Open: the prompt, then OpenDocumentFile.
    CDocument* OnFileOpen();
    // A file that is open already has its window brought forward; nullptr when it cannot be opened.
    CDocument* OpenDocumentFile(const QString& path);
    CDocument* FindOpenDocument(const QString& path) const;

    // fileName: in, the proposed name; out, the chosen full path. False when the prompt was
    // dismissed. This one offers every template's filter.
    virtual bool DoPromptFileName(QString& fileName, unsigned titleId, unsigned flags, bool isOpen,
                                  CDocTemplate* docTemplate);

    // Asks to save every modified document: false as soon as the user cancels.
    bool SaveAllModified();
    void CloseAllDocuments();
    int GetOpenDocumentCount() const;

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
};
