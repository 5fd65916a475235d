/*
 * Takes path text apart, rebuilds it and converts it between UTF-8 and the forms the system wants.
 * The splitting functions work on the text alone and rest on two helpers, one that measures the
 * drive prefix and one that finds where the last component starts, so they agree on where a name
 * begins. AbsolutePath also asks the system for the current folder, and the Windows-only functions
 * turn UTF-8 into UTF-16 and lengthen long paths. Failures show as an empty string or the
 * unchanged path, not as an error code.
 */
#include "framework/Paths.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Gives 2 or 0, so callers can use it directly as an offset. The cast matters because isalpha is
// undefined for negative char values, which UTF-8 bytes can be.
size_t DriveLength(const std::string& path)
{
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
        return 2;
    return 0;
}

// Index where the last component starts.
size_t LastComponentStart(const std::string& path)
{
    // Starting after the drive makes "C:a.txt" yield 2, so the name is "a.txt" even without a
    // separator. A path that ends in a separator yields its own size, which means an empty name.
    size_t start = DriveLength(path);
    for (size_t i = start; i < path.size(); ++i)
        if (IsSeparator(path[i]))
            start = i + 1;
    return start;
}

} // namespace

std::filesystem::path PathFromUtf8(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

#ifdef _WIN32
std::wstring WideFromUtf8(const std::string& utf8)
{
    // The system call reports a zero length as an error, so empty text is answered here.
    if (utf8.empty())
        return {};
    // The first call only measures and the second fills the buffer. The flag makes invalid UTF-8
    // fail with 0 instead of being replaced by substitute characters.
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                             nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string Utf8FromWide(const std::wstring& wide)
{
    if (wide.empty())
        return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                             nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string utf8(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr,
                          nullptr);
    return utf8;
}

std::wstring SystemPath(const std::string& utf8)
{
    std::wstring wide = WideFromUtf8(utf8);
    // Short paths, and those already in the "\\?\" form, go through unchanged.
    if (wide.size() < 240 || wide.compare(0, 4, L"\\\\?\\") == 0)
        return wide;
    // The "\\?\" form switches off the system's handling of "." and ".." and of relative paths, so
    // the path has to be made full before the prefix goes on.
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return wide;
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    // The measuring call counts the terminating null and the filling call does not, so success
    // means written is below length. Anything else means the path no longer fitted, and the plain
    // form is returned.
    if (written == 0 || written >= length)
        return wide;
    full.resize(written);
    // A network path takes a different prefix in place of its two leading backslashes:
    // "\\server\share\a" becomes "\\?\UNC\server\share\a".
    if (full.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}
#endif

SplitPathResult SplitPath(const std::string& path)
{
    SplitPathResult result;
    const size_t driveLength = DriveLength(path);
    const size_t nameStart = LastComponentStart(path);
    result.drive = path.substr(0, driveLength);
    result.folder = path.substr(driveLength, nameStart - driveLength);
    const std::string name = path.substr(nameStart);
    // Only the last dot counts, and only within the name: "a.b/c.tar.gz" gives "c.tar" and ".gz".
    // A name such as ".cfg" is all extension with an empty fileName.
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
    // A folder that is not empty ends in the separator before the name, so removing one character
    // is enough: "C:\a\b.txt" gives "C:\a".
    if (!folder.empty())
        folder.pop_back();
    return parts.drive + folder;
}

// Changes only a to z, so the bytes of multi-byte UTF-8 characters stay intact and the locale has
// no influence.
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
    // Without this check the subtraction below would wrap around for a suffix longer than the
    // path.
    if (path.size() < suffix.size())
        return false;
    return ToLowerAscii(path.substr(path.size() - suffix.size())) == ToLowerAscii(suffix);
}

bool IsAbsolutePath(const std::string& path)
{
#ifdef _WIN32
    return DriveLength(path) > 0 || (!path.empty() && IsSeparator(path[0]));
#else
    return !path.empty() && path[0] == '/';
#endif
}

std::string AbsolutePath(const std::string& path)
{
    if (path.empty() || IsAbsolutePath(path))
        return path;
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error || current.empty())
        return path;
    // Only the platform's own separators split a path that is handed to the file system: on a
    // POSIX system a backslash is part of a file name.
#ifdef _WIN32
    const auto splits = [](char c) { return IsSeparator(c); };
    constexpr char kJoin = '\\';
#else
    const auto splits = [](char c) { return c == '/'; };
    constexpr char kJoin = '/';
#endif
    std::string full = Utf8FromPath(current);
    size_t start = 0;
    // Each pass takes one component and moves past its separator. With the current folder
    // "/home/x", "a/./b//c" gives "/home/x/a/b/c", the empty and "." components being skipped.
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !splits(path[end]))
            ++end;
        const std::string component = path.substr(start, end - start);
        if (!component.empty() && component != ".") {
            // A current folder that is a root already ends in a separator, so none is added twice.
            if (full.empty() || !splits(full.back()))
                full += kJoin;
            full += component;
        }
        start = end + 1;
    }
    // A path that ends in a separator or in "." names a folder, not a file in it: it keeps a
    // trailing separator, so that it is never taken for a file of the folder's name.
    const bool namesFolder = splits(path.back()) || path == "." ||
                             (path.size() >= 2 && path.back() == '.' && splits(path[path.size() - 2]));
    if (namesFolder && !splits(full.back()))
        full += kJoin;
    return full;
}
