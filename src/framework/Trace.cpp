/*
 * Formats a printf-style line and passes it to one process-wide sink.
 */
#include "framework/Trace.h"

#include <cstdarg>
#include <cstdio>

namespace {
TraceSink g_traceSink;
}

void SetTraceSink(TraceSink sink) { g_traceSink = std::move(sink); }

void Trace(const char* format, ...)
{
    if (!g_traceSink)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Longer output is cut to 1023 characters.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    g_traceSink(buffer);
}
