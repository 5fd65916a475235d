#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/Files.h"

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("corvane-files-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string PathOf(const char* name) const { return (m_dir / name).string(); }
    size_t EntriesInDir() const { return static_cast<size_t>(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator())); }

    fs::path m_dir;
};

TEST_F(FilesTest, AtomicWriteReplacesTargetAndLeavesNoTemporary)
{
    const std::string path = PathOf("A.DAT");
    ASSERT_TRUE(WriteFileAtomic(path, "old", 3));
    ASSERT_TRUE(WriteFileAtomic(path, "newer", 5));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "newer");
    EXPECT_EQ(EntriesInDir(), 1u);
}

TEST_F(FilesTest, UncommittedWriteLeavesOldFileUntouched)
{
    const std::string path = PathOf("B.DAX");
    ASSERT_TRUE(WriteFileAtomic(path, "good", 4));
    {
        CAtomicFile file(path);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("half", 4));
        // destroyed without Commit, as a writer that failed half-way would be
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "good");
    EXPECT_EQ(EntriesInDir(), 1u);
}

TEST_F(FilesTest, MissingFolderAndMissingFileFail)
{
    EXPECT_FALSE(WriteFileAtomic(PathOf("no/such/folder/C.DAT"), "x", 1));
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(ReadWholeFile(PathOf("absent.dat"), bytes));
    EXPECT_FALSE(ReadWholeFile(m_dir.string(), bytes)); // a folder is not a file
}

// A FIFO named where a file is expected (a bitmap path in a template file, a file on the command
// line) must be refused at once, not wait for a writer.
TEST_F(FilesTest, FifoIsRefusedWithoutWaiting)
{
    const std::string path = PathOf("PIPE.BMP");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    auto read = std::async(std::launch::async, [path] {
        std::vector<uint8_t> bytes;
        return ReadWholeFile(path, bytes);
    });
    if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Release the blocked reader so that the test can end.
        const int writer = ::open(path.c_str(), O_WRONLY);
        if (writer >= 0)
            ::close(writer);
        FAIL() << "reading a FIFO waited for a writer";
    }
    EXPECT_FALSE(read.get());
}

} // namespace
