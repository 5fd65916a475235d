#pragma once
#include <QString>

enum class SaveChangesAnswer { Yes, No, Cancel };

// The Yes/No/Cancel question asked before a modified document is closed. The editor shows a
// message box captioned "PLOVEX"; tests install their own answers.
class ISaveChangesPrompt {
public:
    virtual ~ISaveChangesPrompt() = default;
    virtual SaveChangesAnswer Ask(const QString& text) = 0;
};

// Not owned; nullptr restores the message box.
void SetSaveChangesPrompt(ISaveChangesPrompt* prompt);
ISaveChangesPrompt& GetSaveChangesPrompt();
