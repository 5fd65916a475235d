#pragma once
#include <filesystem>
#include <string>

// Path helpers. Both '/' and '\\' count as folder separators, and a leading "X:" as a drive,
// so that paths written on Windows (as stored in template files) split the same way.
struct SplitPathResult {
    std::string drive;     // "C:" or empty
    std::string folder;    // keeps its leading and trailing separator, may be empty
    std::string fileName;  // without extension
    std::string extension; // with its dot, may be empty
};

SplitPathResult SplitPath(const std::string& path);

// The last component of path: what follows the last separator or drive colon.
std::string FileNameOf(const std::string& path);

// FileNameOf(path) without its extension.
std::string FileTitleOf(const std::string& path);

// The folder part of path (drive and folder, without the trailing separator); empty for a bare name.
std::string FolderOf(const std::string& path);

// ASCII upper case of every character.
std::string ToUpperAscii(const std::string& text);
std::string ToLowerAscii(const std::string& text);

// The path as it is written to disk: the file name in upper case, the folders as given, so that
// the file lands in the folder the user chose on a case-sensitive file system.
std::string UpperCaseFileName(const std::string& path);

// True for a path that names its file without reference to the current folder: on Windows one
// that starts with a separator or a drive ("C:"), elsewhere one that starts with '/'.
bool IsAbsolutePath(const std::string& path);

// The path as the current folder makes it: a relative path joined to the current folder, with
// "." components and repeated separators dropped (".." is kept, so that a folder reached through
// a symbolic link still resolves as it did). A path that ends in a separator or in "." ends in a
// separator here too, as a folder it names. Absolute and empty paths are returned as they are,
// and so is every path when the current folder cannot be had.
std::string AbsolutePath(const std::string& path);

// True when the last characters of path equal suffix, ignoring ASCII case.
bool EndsWithNoCase(const std::string& path, const std::string& suffix);

// A path for std::filesystem from UTF-8 text, and the UTF-8 text of such a path. Every path inside
// the programs is UTF-8; the narrow forms of std::filesystem take the system's code page instead
// on Windows, so paths cross over only through these.
std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

#ifdef _WIN32
// UTF-16 for the system's calls, and back. Invalid UTF-8 gives an empty string (no file has it).
std::wstring WideFromUtf8(const std::string& utf8);
std::string Utf8FromWide(const std::wstring& wide);
// The UTF-16 form of a path to hand to the system's file calls: a long one (near MAX_PATH or
// beyond) as the full "\\?\" form, which has no length limit.
std::wstring SystemPath(const std::string& utf8);
#endif
