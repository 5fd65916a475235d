/*
 * Keeps trace lines in memory, in the order they arrive, for a test to look at.
 */
#pragma once
#include <string>
#include <vector>

#include "framework/Trace.h"

// Collects the trace lines sent while it lives.
class CTraceCapture {
public:
    CTraceCapture()
    {
        SetTraceSink([this](const std::string& line) { m_lines.push_back(line); });
    }
    // The sink holds this instance's address, so it has to go before m_lines does.
    ~CTraceCapture() { SetTraceSink(nullptr); }
    CTraceCapture(const CTraceCapture&) = delete;
    CTraceCapture& operator=(const CTraceCapture&) = delete;

    const std::vector<std::string>& Lines() const { return m_lines; }
    void Clear() { m_lines.clear(); }

private:
    std::vector<std::string> m_lines;
};
