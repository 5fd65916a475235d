#pragma once
#include <string>

// How the core shows something to the user. The program installs one sink at start-up:
// the editor shows a message box captioned "PLOVEX", corvane-cli prints to standard error,
// tests record what was shown and script the answers.
enum class MessageKind { Plain, Warning, Error };

class IMessageSink {
public:
    virtual ~IMessageSink() = default;
    virtual void ShowMessage(const std::string& text, MessageKind kind) = 0;
    // A Yes/No question; true means Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
};

// The sink is not owned. nullptr restores the default, which prints to standard error and
// answers every question with No.
void SetMessageSink(IMessageSink* sink);
IMessageSink& GetMessageSink();

void ShowMessage(const std::string& text); // plain box, OK button
void ShowWarning(const std::string& text); // warning icon: the operation goes on
void ShowError(const std::string& text);   // error icon
bool AskYesNo(const std::string& text);

// "error", "warning" or "message", as the command line labels a message of that kind.
const char* MessageKindLabel(MessageKind kind);
