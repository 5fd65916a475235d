#include "shell/TraceLog.h"

#include <QString>

// Debug lines are off by default: a document with thousands of sprites traces each one as it
// closes, which only a developer wants to read.
Q_LOGGING_CATEGORY(lcCorvaneTrace, "corvane.trace", QtInfoMsg)

TraceSink QtTraceSink()
{
    return [](const std::string& line) {
        if (!lcCorvaneTrace().isDebugEnabled())
            return;
        QString text = QString::fromStdString(line);
        while (text.endsWith(u'\n'))
            text.chop(1);
        qCDebug(lcCorvaneTrace).noquote() << text;
    };
}
