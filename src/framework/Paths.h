#pragma once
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

// True when the last characters of path equal suffix, ignoring ASCII case.
bool EndsWithNoCase(const std::string& path, const std::string& suffix);
