#pragma once
#include "framework/Messages.h"

class QMessageBox;
class QWidget;

// Shows the core's messages in message boxes captioned "PLOVEX": errors with the critical icon,
// plain messages without one, questions with Yes and No.
class CMessageBoxSink final : public IMessageSink {
public:
    void ShowMessage(const std::string& text, MessageKind kind) override;
    bool AskYesNo(const std::string& text) override;
};

// The window a message box belongs to: the modal dialog that is open, else the main window while
// it is shown, else the active window (nullptr when there is none).
QWidget* MessageBoxOwner();
// Runs box as a dialog of its owner: centred on it, with its icon, and modal to that window.
int ExecMessageBox(QMessageBox& box);
