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
    // Control characters, a file name's own among them, cannot start a line of their own.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    std::fprintf(stderr, "%s: %s\n", label, line.c_str());
    std::fflush(stderr);
}
