// Names outside ASCII on their way through the file layer, and what the Windows form of it keeps
// of the files it replaces.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "framework/CInputFile.h"
#include "framework/Files.h"
#include "framework/Paths.h"
#include "support/CTempDir.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> NamesIn(const CTempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        names.push_back(Utf8FromPath(entry.path().filename()));
    return names;
}

// Every name is saved, replaced, read, sized and listed under exactly the name given, in UTF-8.
TEST(FileNames, NamesOutsideAsciiAreKeptExactly)
{
    const char* const names[] = {
        "caf\u00e9.dat",           // Latin-1
        "\u30d1\u30f3\u30c0.DAT",  // Japanese
        "\u00e4\u20ac\u0142.dax",  // outside every single code page of Windows at once
        "\U0001F332 tree.bmp",     // beyond the first plane: a surrogate pair in UTF-16
        "spaces and 'quotes'.zip",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const CTempDir dir("corvane-names");
        const std::string path = dir / name;
        ASSERT_TRUE(WriteFileAtomic(path, "first", 5));
        ASSERT_TRUE(WriteFileAtomic(path, "second", 6));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadWholeFile(path, bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "second");
        uint64_t size = 0;
        EXPECT_TRUE(GetFileSize(path, size));
        EXPECT_EQ(size, 6u);
        CInputFile input;
        ASSERT_TRUE(input.Open(path));
        EXPECT_EQ(input.Size(), 6u);
        EXPECT_EQ(NamesIn(dir), std::vector<std::string>{name});
    }
}

#ifdef _WIN32
DWORD AttributesOf(const std::string& path) { return ::GetFileAttributesW(WideFromUtf8(path).c_str()); }

// The replaced file's attributes stay: a hidden or archived file stays so, and the new content is
// never left hidden as its temporary was.
TEST(FileNames, ReplacedFileKeepsItsAttributes)
{
    const CTempDir dir("corvane-attributes");
    for (const DWORD attributes : {DWORD(FILE_ATTRIBUTE_NORMAL), DWORD(FILE_ATTRIBUTE_HIDDEN),
                                   DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN)}) {
        SCOPED_TRACE(attributes);
        const std::string path = dir / "KEPT.DAT";
        ASSERT_TRUE(WriteFileAtomic(path, "old", 3));
        ASSERT_TRUE(::SetFileAttributesW(WideFromUtf8(path).c_str(), attributes));
        const DWORD before = AttributesOf(path) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
        ASSERT_TRUE(WriteFileAtomic(path, "new", 3));
        EXPECT_EQ(AttributesOf(path) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE), before);
        EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"KEPT.DAT"});
    }
    const std::string fresh = dir / "NEW.DAT";
    ASSERT_TRUE(WriteFileAtomic(fresh, "new", 3));
    EXPECT_EQ(AttributesOf(fresh) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// The temporary of a save under way cannot be removed by anyone else, and a file that another
// program keeps open without sharing it for writing is refused, never replaced behind its back.
TEST(FileNames, TemporariesOfLiveSavesAndFilesHeldByOthersAreLeftAlone)
{
    const CTempDir dir("corvane-held");
    const std::string path = dir / "HELD.DAT";
    ASSERT_TRUE(WriteFileAtomic(path, "old", 3));
    CAtomicFile running(path);
    ASSERT_TRUE(running.Open());
    ASSERT_TRUE(running.Write("running", 7));
    for (const std::string& name : NamesIn(dir)) {
        if (name == "HELD.DAT")
            continue;
        EXPECT_FALSE(::DeleteFileW(WideFromUtf8(dir / name).c_str())) << name;
    }
    ASSERT_TRUE(running.Commit());

    HANDLE held = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteFileAtomic(path, "new", 3));
    ::CloseHandle(held);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "running");
    EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"HELD.DAT"});
}

// Paths as a Windows user types them: backslashes, forward slashes, and a drive's root folder.
TEST(FileNames, WindowsPathFormsAreSavedAndRead)
{
    const CTempDir dir("corvane-forms");
    fs::create_directories(PathFromUtf8(dir / "sub"));
    std::string slashed = dir / "sub/B.DAT";
    for (char& c : slashed)
        if (c == '\\')
            c = '/';
    for (const std::string& path : {dir / "sub\\A.DAT", slashed}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(WriteFileAtomic(path, "both", 4));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadWholeFile(path, bytes));
        EXPECT_EQ(bytes.size(), 4u);
    }
    EXPECT_FALSE(WriteFileAtomic("C:\\", "x", 1)); // a drive's root is a folder
}

// Devices answer to names in every folder; none is read as a file or replaced by a save.
TEST(FileNames, DeviceNamesAreRefused)
{
    const CTempDir dir("corvane-devices");
    for (const std::string& name : {std::string("NUL"), std::string("CON"), dir / "nul", dir / "COM1"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(ReadWholeFile(name, bytes));
        CInputFile input;
        EXPECT_FALSE(input.Open(name));
        CAtomicFile file(name);
        EXPECT_FALSE(file.Open());
    }
    EXPECT_TRUE(NamesIn(dir).empty());
}

// A path longer than MAX_PATH, which the system's calls take only in their "\\?\" form.
TEST(FileNames, PathsLongerThanMaxPathAreSavedAndRead)
{
    const CTempDir dir("corvane-long");
    std::string folder = dir / "";
    while (folder.size() < 300) {
        folder += std::string(60, 'f') + "\\";
        ASSERT_TRUE(::CreateDirectoryW(SystemPath(folder).c_str(), nullptr)) << folder;
    }
    const std::string path = folder + "LONG.DAT";
    ASSERT_TRUE(WriteFileAtomic(path, "first", 5));
    ASSERT_TRUE(WriteFileAtomic(path, "second", 6));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "second");
    CInputFile input;
    EXPECT_TRUE(input.Open(path));
    uint64_t size = 0;
    EXPECT_TRUE(GetFileSize(path, size));
    EXPECT_EQ(size, 6u);
}
#endif

} // namespace
