/*
 * Asks whether to save changes, through a replaceable prompt whose built-in form is a message box.
 * The current prompt pointer is never null, since SetSaveChangesPrompt puts the built-in one back
 * for nullptr.
 */
#include "shell/SaveChangesPrompt.h"

#include <QMessageBox>

#include "uibase/DialogParent.h"

namespace {

class MessageBoxPrompt final : public ISaveChangesPrompt {
public:
    SaveChangesAnswer Ask(const QString& text) override
    {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("PLOVEX"), text,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        switch (ExecMessageBox(box)) {
        case QMessageBox::Yes:
            return SaveChangesAnswer::Yes;
        case QMessageBox::No:
            return SaveChangesAnswer::No;
        // Any result but Yes and No counts as Cancel, so an unexpected one neither saves nor
        // discards.
        default:
            return SaveChangesAnswer::Cancel;
        }
    }
};

MessageBoxPrompt g_messageBoxPrompt;
ISaveChangesPrompt* g_prompt = &g_messageBoxPrompt;

} // namespace

void SetSaveChangesPrompt(ISaveChangesPrompt* prompt) { g_prompt = prompt ? prompt : &g_messageBoxPrompt; }
ISaveChangesPrompt& GetSaveChangesPrompt() { return *g_prompt; }
