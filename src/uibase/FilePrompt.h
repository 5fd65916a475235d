#pragma once
#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// A file prompt request. The editor shows a QFileDialog; tests install their own prompt.
struct FilePromptRequest {
    bool open = true;
    QString title;
    QStringList filters;     // "Template Files (*.dax)", ... in the order shown
    int selectedFilter = 0;  // index into filters
    QString defaultSuffix;   // "dax", added to a typed name without extension
    QString initialFolder;
    QString fileName;        // proposed name
    bool confirmOverwrite = true;
};

class IFilePrompt {
public:
    virtual ~IFilePrompt() = default;
    // True when the user chose a file; chosenPath is then its full path.
    virtual bool Prompt(const FilePromptRequest& request, QString& chosenPath) = 0;
    // The filter (index into the request's filters) the last chosen file was picked under; -1
    // when the prompt cannot tell.
    virtual int GetChosenFilter() const { return -1; }
    // Several existing files at once (request.open is taken as true); true when the user chose at
    // least one. A prompt that can pick only one file answers with that one.
    virtual bool PromptFiles(const FilePromptRequest& request, QStringList& chosenPaths)
    {
        QString chosen;
        if (!Prompt(request, chosen) || chosen.isEmpty())
            return false;
        chosenPaths = QStringList{chosen};
        return true;
    }
};

// Not owned; nullptr restores the QFileDialog prompt.
void SetFilePrompt(IFilePrompt* prompt);
IFilePrompt& GetFilePrompt();

// The dialog the default prompt shows, set up from request but not yet shown; the caller owns it.
// Its filters match file names ignoring case on every platform, so MYGROUP.DAT is listed under
// "DAT Files (*.dat)".
QFileDialog* CreateFileDialog(const FilePromptRequest& request, QWidget* parent);
