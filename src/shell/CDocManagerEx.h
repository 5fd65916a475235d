#pragma once
#include "shell/CDocManager.h"

struct FilePromptRequest;
#include <QStringList>

// The document manager of the program: its file prompt offers the template and object file
// kinds in an order that follows the last file type and the active document, starts in the
// last folder, and remembers the folder and type of the file chosen.
class CDocManagerEx : public CDocManager {
public:
    ~CDocManagerEx() override;

    bool DoPromptFileName(QString& fileName, unsigned titleId, unsigned flags, bool isOpen,
                          CDocTemplate* docTemplate) override;

    // Appends the template's filter to filter. With defaultExt, the template's extension without
    // its dot is stored there and becomes the prompt's default suffix, and the new entry its
    // selected filter. A template without a filter name or extension adds nothing.
    static void AppendFilter(QStringList& filter, FilePromptRequest& prompt, const CDocTemplate* docTemplate,
                             QString* defaultExt);
};
