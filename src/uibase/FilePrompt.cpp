#include "uibase/FilePrompt.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>
#include <memory>

#include "uibase/DialogParent.h"

namespace {

const QSize kMinimumDialogSize(780, 500);
constexpr int kSideBarWidthPx = 170;

// Qt's own dialog opens small, with columns that cut sizes and dates short and a side bar that
// cuts folder names: room for them, while the name column and the side bar stay adjustable.
void FitDialogToItsTexts(QFileDialog& dialog)
{
    QSize size = dialog.sizeHint().expandedTo(kMinimumDialogSize);
    if (const QScreen* screen = dialog.screen())
        size = size.boundedTo(screen->availableSize() * 9 / 10);
    dialog.resize(size);
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    if (auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter")); splitter && splitter->count() == 2)
        splitter->setSizes({kSideBarWidthPx, dialog.width() - kSideBarWidthPx});
}

// "DAT Files (*.dat)" gives "dat"; a filter without one plain "*.ext" pattern gives nothing.
QString SuffixOfFilter(const QString& filter)
{
    const qsizetype open = filter.lastIndexOf(QStringLiteral("(*."));
    if (open < 0 || !filter.endsWith(u')'))
        return {};
    const QString suffix = filter.mid(open + 3, filter.size() - open - 4);
    for (QChar c : suffix)
        if (!c.isLetterOrNumber())
            return {};
    return suffix;
}

class DialogPrompt final : public IFilePrompt {
public:
    bool Prompt(const FilePromptRequest& request, QString& chosenPath) override
    {
        std::unique_ptr<QFileDialog> dialog(CreateFileDialog(request, DialogParent()));
        m_chosenFilter = -1;
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return false;
        chosenPath = dialog->selectedFiles().constFirst();
        m_chosenFilter = static_cast<int>(request.filters.indexOf(dialog->selectedNameFilter()));
        return true;
    }
    bool PromptFiles(const FilePromptRequest& request, QStringList& chosenPaths) override
    {
        std::unique_ptr<QFileDialog> dialog(CreateFileDialog(request, DialogParent()));
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFiles);
        m_chosenFilter = -1;
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return false;
        chosenPaths = dialog->selectedFiles();
        m_chosenFilter = static_cast<int>(request.filters.indexOf(dialog->selectedNameFilter()));
        return true;
    }
    int GetChosenFilter() const override { return m_chosenFilter; }

private:
    int m_chosenFilter = -1;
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
    if (request.selectedFilter >= 0 && request.selectedFilter < request.filters.size())
        dialog->selectNameFilter(request.filters.at(request.selectedFilter));
    dialog->setDefaultSuffix(request.defaultSuffix);
    if (!request.defaultSuffix.isEmpty()) {
        // As with the system's own prompt, a name typed without extension takes the extension of
        // the file type the user picked, not always that of the type offered first.
        QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString& filter) {
            const QString suffix = SuffixOfFilter(filter);
            if (!suffix.isEmpty())
                dialog->setDefaultSuffix(suffix);
        });
    }
    if (!request.fileName.isEmpty())
        dialog->selectFile(request.fileName);
    FitDialogToItsTexts(*dialog);
    return dialog;
}
