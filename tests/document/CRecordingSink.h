#pragma once
#include <deque>
#include <string>
#include <vector>

#include "framework/Messages.h"

// Records every message and question the core shows, and answers questions from a script
// (No once the script is used up). Installs itself on construction and restores the default on
// destruction.
class CRecordingSink final : public IMessageSink {
public:
    struct Shown {
        MessageKind kind;
        std::string text;
    };

    CRecordingSink();
    ~CRecordingSink() override;

    void ShowMessage(const std::string& text, MessageKind kind) override;
    bool AskYesNo(const std::string& text) override;

    void ScriptAnswer(bool yes) { m_answers.push_back(yes); }
    void Clear();

    const std::vector<Shown>& Messages() const { return m_messages; }
    const std::vector<std::string>& Questions() const { return m_questions; }
    // The texts of the messages shown with the error icon / as plain boxes.
    std::vector<std::string> Errors() const;
    std::vector<std::string> Plain() const;

private:
    std::vector<Shown> m_messages;
    std::vector<std::string> m_questions;
    std::deque<bool> m_answers;
};
