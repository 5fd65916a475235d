#include "framework/Paths.h"

#include <cctype>

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

size_t DriveLength(const std::string& path)
{
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
        return 2;
    return 0;
}

// Index where the last component starts.
size_t LastComponentStart(const std::string& path)
{
    size_t start = DriveLength(path);
    for (size_t i = start; i < path.size(); ++i)
        if (IsSeparator(path[i]))
            start = i + 1;
    return start;
}

} // namespace

SplitPathResult SplitPath(const std::string& path)
{
    SplitPathResult result;
    const size_t driveLength = DriveLength(path);
    const size_t nameStart = LastComponentStart(path);
    result.drive = path.substr(0, driveLength);
    result.folder = path.substr(driveLength, nameStart - driveLength);
    const std::string name = path.substr(nameStart);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        result.fileName = name;
    } else {
        result.fileName = name.substr(0, dot);
        result.extension = name.substr(dot);
    }
    return result;
}

std::string FileNameOf(const std::string& path) { return path.substr(LastComponentStart(path)); }

std::string FileTitleOf(const std::string& path) { return SplitPath(path).fileName; }

std::string FolderOf(const std::string& path)
{
    const SplitPathResult parts = SplitPath(path);
    std::string folder = parts.folder;
    if (!folder.empty())
        folder.pop_back();
    return parts.drive + folder;
}

std::string ToUpperAscii(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

std::string ToLowerAscii(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

std::string UpperCaseFileName(const std::string& path)
{
    const size_t nameStart = LastComponentStart(path);
    return path.substr(0, nameStart) + ToUpperAscii(path.substr(nameStart));
}

bool EndsWithNoCase(const std::string& path, const std::string& suffix)
{
    if (path.size() < suffix.size())
        return false;
    return ToLowerAscii(path.substr(path.size() - suffix.size())) == ToLowerAscii(suffix);
}
