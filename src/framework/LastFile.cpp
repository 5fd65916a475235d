/*
 * Hands each reported path to one process-wide handler and does nothing while none is set.
 */
#include "framework/LastFile.h"

namespace {
RememberLastFileHandler g_lastFileHandler;
}

void SetRememberLastFileHandler(RememberLastFileHandler handler) { g_lastFileHandler = std::move(handler); }

void RememberLastFile(const std::string& path)
{
    if (g_lastFileHandler)
        g_lastFileHandler(path);
}
