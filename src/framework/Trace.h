#pragma once
#include "framework/Format.h"

#include <functional>
#include <string>

// Diagnostic traces: formatted lines for a developer, never for the user. The editor sends them
// to Qt's logging category "corvane.trace" (off unless enabled), corvane-cli drops them, tests
// capture them. Without a sink they are dropped.
using TraceSink = std::function<void(const std::string& line)>;

void SetTraceSink(TraceSink sink);
void Trace(const char* format, ...) CORVANE_PRINTF_FORMAT(1, 2);
