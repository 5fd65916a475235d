#pragma once
#include <functional>
#include <string>

// The application's record of the last folder and file type. The document calls
// RememberLastFile when a new document starts (empty path), when a file is opened and after a
// file has been written; the shell installs the handler, tests observe it.
using RememberLastFileHandler = std::function<void(const std::string& path)>;

void SetRememberLastFileHandler(RememberLastFileHandler handler);
void RememberLastFile(const std::string& path);
