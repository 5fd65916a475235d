#pragma once
#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "framework/Paths.h"

// Makes a symbolic link at link that points to target (relative to the link's folder unless
// absolute). False where the system makes none: Windows makes them only in Developer Mode or with
// the privilege, and Wine reports success without making one.
inline bool MakeSymbolicLink(const std::string& target, const std::string& link)
{
#ifdef _WIN32
    std::wstring points = WideFromUtf8(target);
    for (wchar_t& c : points)
        if (c == L'/')
            c = L'\\';
    const std::wstring at = WideFromUtf8(link);
    const DWORD folder = ::GetFileAttributesW((at + L"\\..\\" + points).c_str());
    const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE |
                        (folder != INVALID_FILE_ATTRIBUTES && (folder & FILE_ATTRIBUTE_DIRECTORY) != 0
                             ? SYMBOLIC_LINK_FLAG_DIRECTORY
                             : 0);
    if (!::CreateSymbolicLinkW(at.c_str(), points.c_str(), flags))
        return false;
    const DWORD made = ::GetFileAttributesW(at.c_str());
    return made != INVALID_FILE_ATTRIBUTES && (made & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
    std::error_code error;
    std::filesystem::create_symlink(PathFromUtf8(target), PathFromUtf8(link), error);
    return !error;
#endif
}

// Whether this system makes symbolic links (tried once, in the temporary folder).
inline bool SymbolicLinksWork()
{
    static const bool work = [] {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        const std::string link = Utf8FromPath(folder / "corvane-link-probe");
        std::filesystem::remove(folder / "corvane-link-probe", error);
        const bool made = MakeSymbolicLink("corvane-link-probe-target", link);
        std::filesystem::remove(folder / "corvane-link-probe", error);
        return made;
    }();
    return work;
}
