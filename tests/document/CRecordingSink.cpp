/*
 * Registers itself as the message sink for its lifetime, stores what is shown or asked, and lets
 * tests read messages back by kind. Scripted answers are used in the order given.
 */
#include "CRecordingSink.h"

CRecordingSink::CRecordingSink() { SetMessageSink(this); }

CRecordingSink::~CRecordingSink() { SetMessageSink(nullptr); }

void CRecordingSink::ShowMessage(const std::string& text, MessageKind kind) { m_messages.push_back({kind, text}); }

bool CRecordingSink::AskYesNo(const std::string& text)
{
    m_questions.push_back(text);
    if (m_answers.empty())
        return false;
    const bool answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void CRecordingSink::Clear()
{
    // Scripted answers stay queued, so a test can clear the record between steps without losing
    // its script.
    m_messages.clear();
    m_questions.clear();
}

std::vector<std::string> CRecordingSink::Errors() const
{
    std::vector<std::string> texts;
    for (const Shown& shown : m_messages)
        if (shown.kind == MessageKind::Error)
            texts.push_back(shown.text);
    return texts;
}

std::vector<std::string> CRecordingSink::Plain() const
{
    std::vector<std::string> texts;
    for (const Shown& shown : m_messages)
        if (shown.kind == MessageKind::Plain)
            texts.push_back(shown.text);
    return texts;
}
