/*
 * Puts together the request for the file prompt from the application's two templates and its
 * settings. DoPromptFileName picks which filters to offer and in which order, AppendFilter adds
 * them one at a time, and the answer goes both to the caller and to the application's memory of
 * the last file.
 */
#include "shell/CDocManagerEx.h"

#include <QStringList>

#include "document/CPLOVEXDoc.h"
#include "shell/CDocTemplate.h"
#include "shell/CPLOVEXApp.h"
#include "uibase/FilePrompt.h"

CDocManagerEx::~CDocManagerEx() = default;

// Returns before it touches any output when the extension or the name is missing.
void CDocManagerEx::AppendFilter(QStringList& filter, FilePromptRequest& prompt, const CDocTemplate* docTemplate,
                                 QString* defaultExt)
{
    QString extension;
    QString name;
    if (!docTemplate || !docTemplate->GetDocString(extension, CDocTemplate::filterExt)
        || !docTemplate->GetDocString(name, CDocTemplate::filterName))
        return;
    if (defaultExt) {
        *defaultExt = extension.startsWith(u'.') ? extension.mid(1) : extension;
        prompt.defaultSuffix = *defaultExt;
        // Taken before the entry is appended, so the size is the index the new entry will get: 0
        // for the first.
        prompt.selectedFilter = static_cast<int>(filter.size());
    }
    // The dialog reads the pattern from the parentheses of the name; add them where the name
    // does not show its pattern itself.
    const QString pattern = QStringLiteral("*") + extension;
    // A name such as "Object" with extension ".dat" becomes "Object (*.dat)"; one that already
    // contains "(*.dat)" is kept as it is.
    filter << (name.contains(QStringLiteral("(") + pattern + QStringLiteral(")"))
                   ? name
                   : name + QStringLiteral(" (") + pattern + QStringLiteral(")"));
}

bool CDocManagerEx::DoPromptFileName(QString& fileName, unsigned titleId, unsigned flags, bool isOpen,
                                     CDocTemplate* /*docTemplate*/)
{
    CPLOVEXApp* app = CPLOVEXApp::Instance();
    if (!app)
        return CDocManager::DoPromptFileName(fileName, titleId, flags, isOpen, nullptr);

    FilePromptRequest prompt;
    prompt.open = isOpen;
    prompt.title = PromptTitle(titleId);
    prompt.confirmOverwrite = true;

    QStringList filter;
    QString defaultExt;
    const CDocTemplate* dax = app->m_pDaxTemplate;
    const CDocTemplate* dat = app->m_pDatTemplate.get();
    if (isOpen) {
        // Just the exact text ".dat" puts the object files first; any other value, an empty one
        // included, starts with the templates.
        if (app->GetSettings().lastType == QStringLiteral(".dat")) {
            AppendFilter(filter, prompt, dat, &defaultExt);
            AppendFilter(filter, prompt, dax, nullptr);
        } else {
            AppendFilter(filter, prompt, dax, &defaultExt);
            AppendFilter(filter, prompt, dat, nullptr);
        }
    } else {
        // The active window's document decides, which need not be the one being saved. With no
        // document window at all, both kinds are offered.
        const CPLOVEXDoc* active = GetActiveTemplateDocument();
        // An active document that is not complete is offered the .DAT filter alone.
        if (!active || active->IsComplete()) {
            AppendFilter(filter, prompt, dax, &defaultExt);
            AppendFilter(filter, prompt, dat, nullptr);
        } else {
            AppendFilter(filter, prompt, dat, &defaultExt);
        }
    }
    prompt.filters = filter;
    prompt.initialFolder = app->GetSettings().lastDir;
    prompt.fileName = fileName;

    QString chosen;
    if (!GetFilePrompt().Prompt(prompt, chosen))
        return false;
    // Written only after a choice, so a dismissed prompt leaves the caller's proposed name in
    // place.
    fileName = chosen;
    app->RememberChosenFile(chosen);
    return true;
}
