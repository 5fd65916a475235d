/*
 * Asks for a file path through a replaceable prompt object. Callers reach the current prompt with
 * GetFilePrompt; the built-in one has CreateFileDialog turn the request into a Qt file dialog,
 * runs it and hands back the first selected path. SetFilePrompt puts another prompt in its place
 * and keeps only the pointer, so that object must outlive its use.
 */
#include "shell/FilePrompt.h"

#include <QApplication>
#include <QFileDialog>
#include <memory>

namespace {

QWidget* DialogParent()
{
    // An open modal window blocks input to the others, so the new dialog has to belong to it.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

class DialogPrompt final : public IFilePrompt {
public:
    bool Prompt(const FilePromptRequest& request, QString& chosenPath) override
    {
        std::unique_ptr<QFileDialog> dialog(CreateFileDialog(request, DialogParent()));
        // chosenPath is written only after acceptance; a cancelled dialog leaves the caller's
        // string as it was.
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return false;
        chosenPath = dialog->selectedFiles().constFirst();
        return true;
    }
};

DialogPrompt g_dialogPrompt;
IFilePrompt* g_prompt = &g_dialogPrompt;

} // namespace

void SetFilePrompt(IFilePrompt* prompt) { g_prompt = prompt ? prompt : &g_dialogPrompt; }
IFilePrompt& GetFilePrompt() { return *g_prompt; }

QFileDialog* CreateFileDialog(const FilePromptRequest& request, QWidget* parent)
{
    auto* dialog = new QFileDialog(parent, request.title, request.initialFolder);
#ifndef Q_OS_WIN
    // Native dialogs of Linux desktops match patterns case-sensitively and would hide the
    // upper-case names the game and this program write.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
#endif
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    dialog->setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog->setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    dialog->setNameFilters(request.filters);
    // An index outside the list, such as -1, leaves the dialog's own choice of filter.
    if (request.selectedFilter >= 0 && request.selectedFilter < request.filters.size())
        dialog->selectNameFilter(request.filters.at(request.selectedFilter));
    dialog->setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog->selectFile(request.fileName);
    return dialog;
}
