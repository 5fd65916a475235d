#include "cli/CCliMessageSink.h"

#include <cstdio>

void CCliMessageSink::ShowMessage(const std::string& text, MessageKind kind)
{
    if (kind == MessageKind::Error)
        m_lastError = text;
    PrintLine(MessageKindLabel(kind), text);
}

bool CCliMessageSink::AskYesNo(const std::string& text)
{
    PrintLine("question", text);
    return m_answerYes;
}

void CCliMessageSink::PrintLine(const char* label, const std::string& text) const
{
    if (m_quiet)
        return;
    std::string line = text;
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::fprintf(stderr, "%s: %s\n", label, line.c_str());
    std::fflush(stderr);
}
