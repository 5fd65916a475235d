#include "shell/FilePrompt.h"

#include <QFileDialog>

namespace {

class DialogPrompt final : public IFilePrompt {
public:
    bool Prompt(const FilePromptRequest& request, QString& chosenPath) override
    {
        QFileDialog dialog(nullptr, request.title, request.initialFolder);
        dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
        dialog.setNameFilters(request.filters);
        if (request.selectedFilter >= 0 && request.selectedFilter < request.filters.size())
            dialog.selectNameFilter(request.filters.at(request.selectedFilter));
        dialog.setDefaultSuffix(request.defaultSuffix);
        if (!request.fileName.isEmpty())
            dialog.selectFile(request.fileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        chosenPath = dialog.selectedFiles().constFirst();
        return true;
    }
};

DialogPrompt g_dialogPrompt;
IFilePrompt* g_prompt = &g_dialogPrompt;

} // namespace

void SetFilePrompt(IFilePrompt* prompt) { g_prompt = prompt ? prompt : &g_dialogPrompt; }
IFilePrompt& GetFilePrompt() { return *g_prompt; }
