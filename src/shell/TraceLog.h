#pragma once
#include <QLoggingCategory>

#include "framework/Trace.h"

// The core's diagnostic traces go to Qt's logging as debug lines of the category "corvane.trace",
// which is off unless enabled, for example with QT_LOGGING_RULES="corvane.trace.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcCorvaneTrace)

// The trace sink the editor installs: each line, without its line break, to lcCorvaneTrace.
TraceSink QtTraceSink();
