#pragma once
#include "framework/Messages.h"

// Shows the core's messages in message boxes captioned "PLOVEX": errors with the critical icon,
// plain messages without one, questions with Yes and No. Each is a dialog of DialogParent()
// (uibase/DialogParent.h).
class CMessageBoxSink final : public IMessageSink {
public:
    void ShowMessage(const std::string& text, MessageKind kind) override;
    bool AskYesNo(const std::string& text) override;
};
