/*
 * Checks which kinds of path an input file agrees to open, and that reads stop at the file's end.
 * Each table row pairs a function that creates one kind of path with the expected outcome, and a
 * single parameterized test runs them all. Opening happens on a second thread, so a call that
 * blocks shows up as a timeout.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "framework/Files.h"
#include "framework/CInputFile.h"
#include "framework/Paths.h"
#include "support/CTempDir.h"
#include "support/SymbolicLinks.h"

namespace {

struct OpenCase {
    const char* name;
    // A plain function pointer, so that the test can compare it with a maker and skip the row
    // before calling it.
    bool (*make)(const std::string& path);   // creates what the path names
    bool opens;
};

// The five bytes matter: the tests expect size 5, and two bytes left after reading three.
bool MakeFile(const std::string& path) { return WriteFileAtomic(path, "12345", 5); }
bool MakeFolder(const std::string& path) { return std::filesystem::create_directory(PathFromUtf8(path)); }
#ifdef _WIN32
bool MakeFifo(const std::string&) { return false; }
#else
bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }
#endif
bool MakeNothing(const std::string&) { return true; }
bool MakeLinkToFile(const std::string& path)
{
    return MakeFile(path + ".target") && MakeSymbolicLink(path + ".target", path);
}

class InputFileOpen : public ::testing::TestWithParam<OpenCase> {};

// Only an existing regular file (or a link to one) opens, and nothing waits: a FIFO named where a
// file is expected is refused at once instead of blocking on a writer.
TEST_P(InputFileOpen, OpensOnlyRegularFilesWithoutWaiting)
{
    const CTempDir dir("corvane-input");
    const std::string path = dir / "ITEM.DAT";
#ifdef _WIN32
    if (GetParam().make == MakeFifo)
        GTEST_SKIP() << "Windows has no FIFOs";
#endif
    if (GetParam().make == MakeLinkToFile && !SymbolicLinksWork())
        GTEST_SKIP() << "this system makes no symbolic links (Windows without Developer Mode, or Wine)";
    ASSERT_TRUE(GetParam().make(path));
    // The future's destructor waits for this thread, so a blocked open must be released before the
    // test returns.
    auto opened = std::async(std::launch::async, [path] {
        CInputFile file;
        // The largest uint64_t marks a refusal, which even an empty file's size of 0 could not be
        // mistaken for.
        return file.Open(path) ? file.Size() : uint64_t(-1);
    });
    if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        const int writer = ::open(path.c_str(), O_WRONLY);   // releases the blocked reader
        if (writer >= 0)
            ::close(writer);
        FAIL() << "opening waited";
    }
    EXPECT_EQ(opened.get(), GetParam().opens ? uint64_t(5) : uint64_t(-1));
}

// The row names become test name suffixes, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Kinds, InputFileOpen,
    ::testing::Values(
        OpenCase{"RegularFile", MakeFile, true},
        OpenCase{"LinkToRegularFile", MakeLinkToFile, true},
        OpenCase{"Folder", MakeFolder, false},
        OpenCase{"Fifo", MakeFifo, false},
        OpenCase{"Missing", MakeNothing, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputFile, ReadsExactlyWhatIsThereAndNoMore)
{
    const CTempDir dir("corvane-input");
    const std::string path = dir / "FIVE.DAT";
    ASSERT_TRUE(MakeFile(path));
    CInputFile file;
    ASSERT_TRUE(file.Open(path));
    uint8_t bytes[8] = {};
    ASSERT_TRUE(file.Read(bytes, 3));
    EXPECT_EQ(std::string(bytes, bytes + 3), "123");
    EXPECT_FALSE(file.Read(bytes, 3));   // only two bytes are left
    // Never opened, so even a one-byte read has to fail.
    CInputFile closed;
    EXPECT_FALSE(closed.Read(bytes, 1));
}

} // namespace
