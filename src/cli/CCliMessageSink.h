#pragma once
#include <string>

#include "framework/Messages.h"

// How corvane-cli shows what the editor would show in a message box: one line on standard error
// each, "error: TEXT" for the error icon, "message: TEXT" for a plain box, "question: TEXT" for a
// Yes/No question, which is answered with the fixed answer. Line breaks and other control
// characters inside a text become spaces.
class CCliMessageSink final : public IMessageSink {
public:
    explicit CCliMessageSink(bool answerYes) : m_answerYes(answerYes) {}

    void ShowMessage(const std::string& text, MessageKind kind) override;
    bool AskYesNo(const std::string& text) override;

    // While quiet nothing is printed; the last error text is still kept.
    void SetQuiet(bool quiet) { m_quiet = quiet; }
    const std::string& GetLastError() const { return m_lastError; }
    void ClearLastError() { m_lastError.clear(); }

private:
    void PrintLine(const char* label, const std::string& text) const;

    bool m_answerYes;
    bool m_quiet = false;
    std::string m_lastError;
};
