/*
 * Works out which folders on this machine may hold installed objects. One part reads the game
 * folder out of OpenRCT2's config.ini; the other builds candidate folders from a game folder given
 * by the caller, the user's folder and, outside Windows, the shared data folders, then keeps those
 * that exist. Both rely on the same environment lookup for the user's folder. A missing variable,
 * file or value gives an empty result, and nothing is cached between calls.
 */
#include "checks/ObjectFolders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "framework/Files.h"
#include "framework/Paths.h"

namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
// Far more than any real config.ini; a bigger file is not read.
constexpr uint64_t kMaxConfigSize = 1 << 20;

// The result is a view into the caller's text, so it must not outlive it. Trimming also removes
// the '\r' that a CRLF file leaves before each '\n'.
std::string_view Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// A value in double quotes loses them, and \" and \\ inside stand for " and \.
std::string Unquote(std::string_view value)
{
    // A lone quote is both first and last character; the size test keeps it as a plain value.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return std::string(value);
    value = value.substr(1, value.size() - 2);
    std::string result;
    result.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        // Other backslashes stay as they are: C:\\Games and C:\Games both give C:\Games.
        if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == '"' || value[i + 1] == '\\'))
            ++i;
        result += value[i];
    }
    return result;
}

std::string EnvironmentValue(const char* name)
{
#ifdef _WIN32
    // The wide call keeps characters that the narrow one could lose in the ANSI code page.
    const wchar_t* value = ::_wgetenv(WideFromUtf8(name).c_str());
    return value ? Utf8FromWide(value) : std::string();
#else
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
#endif
}

bool IsFolder(const std::string& path)
{
    std::error_code error;
    // With the error_code overload a folder that cannot be examined counts as absent instead of
    // throwing.
    return !path.empty() && std::filesystem::is_directory(PathFromUtf8(path), error);
}

} // namespace

std::string GamePathFromOpenRct2ConfigText(std::string_view iniText)
{
    bool inGeneral = false;
    size_t start = 0;
    while (start <= iniText.size()) {
        size_t end = iniText.find('\n', start);
        if (end == std::string_view::npos)
            end = iniText.size();
        const std::string_view line = Trimmed(iniText.substr(start, end - start));
        // For "a\nb" start goes 0, 2, 4; 4 is past the size of 3, which ends the loop even when
        // the last line has no '\n'.
        start = end + 1;
        if (!line.empty() && line.front() == '[') {
            inGeneral = EqualsNoCase(line, "[general]");
            continue;
        }
        if (!inGeneral)
            continue;
        const size_t equals = line.find('=');
        // The key must match in full and in case, so "#game_path" is passed over. The first match
        // in the section wins.
        if (equals == std::string_view::npos || Trimmed(line.substr(0, equals)) != "game_path")
            continue;
        // Split at the first '=' only, so the path itself may contain one.
        return Unquote(Trimmed(line.substr(equals + 1)));
    }
    return {};
}

std::string OpenRct2UserFolder()
{
#if defined(_WIN32)
    const std::string profile = EnvironmentValue("USERPROFILE");
    return profile.empty() ? std::string() : profile + "\\Documents\\OpenRCT2";
#elif defined(__APPLE__)
    const std::string home = EnvironmentValue("HOME");
    return home.empty() ? std::string() : home + "/Library/Application Support/OpenRCT2";
#else
    std::string config = EnvironmentValue("XDG_CONFIG_HOME");
    if (config.empty() || config.front() != '/') {
        const std::string home = EnvironmentValue("HOME");
        if (home.empty())
            return {};
        config = home + "/.config";
    }
    return config + "/OpenRCT2";
#endif
}

std::string GameFolderFromOpenRct2Config()
{
    const std::string folder = OpenRct2UserFolder();
    if (folder.empty())
        return {};
    const std::string path = folder + "/config.ini";
    uint64_t size = 0;
    std::vector<uint8_t> text;
    // The size is checked first so that an oversized file is never loaded.
    if (!GetFileSize(path, size) || size > kMaxConfigSize || !ReadWholeFile(path, text))
        return {};
    return GamePathFromOpenRct2ConfigText(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

std::vector<std::string> DefaultObjectFolders(const std::string& gameFolder)
{
    std::vector<std::string> candidates;
    if (!gameFolder.empty())
        candidates.push_back(Utf8FromPath(PathFromUtf8(gameFolder) / "ObjData"));
    const std::string user = OpenRct2UserFolder();
    if (!user.empty())
        candidates.push_back(Utf8FromPath(PathFromUtf8(user) / "object"));

#ifndef _WIN32
    // The shared data folders of the system (OpenRCT2's own objects among them).
    std::string dataDirs = EnvironmentValue("XDG_DATA_DIRS");
    if (dataDirs.empty())
        dataDirs = "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= dataDirs.size()) {
        size_t end = dataDirs.find(':', start);
        if (end == std::string::npos)
            end = dataDirs.size();
        const std::string dir = dataDirs.substr(start, end - start);
        start = end + 1;
        // Empty pieces, as in "/a::/b", and relative ones are dropped.
        if (!dir.empty() && dir.front() == '/')
            candidates.push_back(Utf8FromPath(PathFromUtf8(dir) / "openrct2" / "object"));
    }
#endif

    std::vector<std::string> folders;
    for (const std::string& candidate : candidates) {
        if (!IsFolder(candidate))
            continue;
        bool seen = false;
        for (const std::string& folder : folders) {
            std::error_code error;
            // Compares the folders themselves, not their spelling, so a symbolic link to a folder
            // already kept is dropped. The earlier candidate stays; a failed comparison counts as
            // different.
            seen = seen || std::filesystem::equivalent(PathFromUtf8(folder), PathFromUtf8(candidate), error);
        }
        if (!seen)
            folders.push_back(candidate);
    }
    return folders;
}
