/*
 * Keeps one current sink behind a pointer, and the free functions forward to whichever sink was
 * set last, or to a stderr one until then. The pointer does not own its target, so a sink has to
 * outlive its time as the current one.
 */
#include "framework/Messages.h"

#include <cstdio>

namespace {

class StderrSink final : public IMessageSink {
public:
    void ShowMessage(const std::string& text, MessageKind kind) override
    {
        std::fprintf(stderr, "%s: %s\n", MessageKindLabel(kind), text.c_str());
    }
    bool AskYesNo(const std::string& text) override
    {
        std::fprintf(stderr, "question: %s\n", text.c_str());
        return false;
    }
};

StderrSink g_defaultSink;
// Never null, since SetMessageSink swaps a null argument for the default; the functions below
// dereference it unchecked.
IMessageSink* g_sink = &g_defaultSink;

} // namespace

void SetMessageSink(IMessageSink* sink) { g_sink = sink ? sink : &g_defaultSink; }
IMessageSink& GetMessageSink() { return *g_sink; }

void ShowMessage(const std::string& text) { g_sink->ShowMessage(text, MessageKind::Plain); }
void ShowWarning(const std::string& text) { g_sink->ShowMessage(text, MessageKind::Warning); }
void ShowError(const std::string& text) { g_sink->ShowMessage(text, MessageKind::Error); }
bool AskYesNo(const std::string& text) { return g_sink->AskYesNo(text); }

const char* MessageKindLabel(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Error:
        return "error";
    case MessageKind::Warning:
        return "warning";
    case MessageKind::Plain:
        // Plain falls out to the final return, which also labels a value outside the enumerators.
        break;
    }
    return "message";
}
