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
        bool operator==(const Shown&) const = default;
    };

    CRecordingSink() { SetMessageSink(this); }
    ~CRecordingSink() override { SetMessageSink(nullptr); }

    void ShowMessage(const std::string& text, MessageKind kind) override { m_messages.push_back({kind, text}); }
    bool AskYesNo(const std::string& text) override
    {
        m_questions.push_back(text);
        if (m_answers.empty())
            return false;
        const bool answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    void ScriptAnswer(bool yes) { m_answers.push_back(yes); }
    void Clear()
    {
        m_messages.clear();
        m_questions.clear();
    }

    const std::vector<Shown>& Messages() const { return m_messages; }
    const std::vector<std::string>& Questions() const { return m_questions; }
    // The texts of all messages, of those shown with the error icon, and of the plain boxes.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Shown& shown : m_messages)
            texts.push_back(shown.text);
        return texts;
    }
    std::vector<std::string> Errors() const { return TextsOf(MessageKind::Error); }
    std::vector<std::string> Plain() const { return TextsOf(MessageKind::Plain); }
    std::vector<std::string> Warnings() const { return TextsOf(MessageKind::Warning); }

private:
    std::vector<std::string> TextsOf(MessageKind kind) const
    {
        std::vector<std::string> texts;
        for (const Shown& shown : m_messages)
            if (shown.kind == kind)
                texts.push_back(shown.text);
        return texts;
    }

    std::vector<Shown> m_messages;
    std::vector<std::string> m_questions;
    std::deque<bool> m_answers;
};
