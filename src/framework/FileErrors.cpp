// The words of file errors, the same on every platform.
#include <cerrno>
#include <system_error>

#include "framework/Files.h"

std::string SystemReason(int error)
{
    if (error == kErrorNotRegularFile)
        return "Not a regular file";
    if (error == 0)
        error = EIO;
    try {
        return std::generic_category().message(error);
    } catch (...) {
        return "Unknown error";
    }
}

std::string FileErrorMessage(const std::string& text, const std::string& path, int error)
{
    return text + ": " + path + ": " + SystemReason(error);
}
