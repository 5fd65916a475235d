#pragma once
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "uibase/FilePrompt.h"

// Records every file prompt and answers from a script: a path, or an empty string for Cancel
// (Cancel too once the script is used up). Installs itself on construction and restores the
// file dialog on destruction.
class CScriptedFilePrompt final : public IFilePrompt {
public:
    CScriptedFilePrompt() { SetFilePrompt(this); }
    ~CScriptedFilePrompt() override { SetFilePrompt(nullptr); }
    CScriptedFilePrompt(const CScriptedFilePrompt&) = delete;
    CScriptedFilePrompt& operator=(const CScriptedFilePrompt&) = delete;

    bool Prompt(const FilePromptRequest& request, QString& chosenPath) override
    {
        requests.push_back(request);
        if (answers.empty())
            return false;
        const QString answer = answers.front();
        answers.pop_front();
        if (answer.isEmpty())
            return false;
        chosenPath = answer;
        return true;
    }

    // An answer of several files has their paths one per line.
    bool PromptFiles(const FilePromptRequest& request, QStringList& chosenPaths) override
    {
        QString answer;
        if (!Prompt(request, answer))
            return false;
        chosenPaths = answer.split(u'\n', Qt::SkipEmptyParts);
        return !chosenPaths.isEmpty();
    }

    int GetChosenFilter() const override { return chosenFilter; }

    std::vector<FilePromptRequest> requests;
    std::deque<QString> answers;
    // The filter the user is taken to have picked; -1 for none.
    int chosenFilter = -1;
};
