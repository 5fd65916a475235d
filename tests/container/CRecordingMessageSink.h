#pragma once
#include <string>
#include <vector>

#include "framework/Messages.h"

// Installs itself as the message sink for its lifetime and keeps what was shown.
class CRecordingMessageSink final : public IMessageSink {
public:
    struct Shown {
        std::string text;
        MessageKind kind;
        bool operator==(const Shown&) const = default;
    };

    CRecordingMessageSink() { SetMessageSink(this); }
    ~CRecordingMessageSink() override { SetMessageSink(nullptr); }

    void ShowMessage(const std::string& text, MessageKind kind) override { shown.push_back({text, kind}); }
    bool AskYesNo(const std::string&) override { return false; }

    std::vector<Shown> shown;
};
