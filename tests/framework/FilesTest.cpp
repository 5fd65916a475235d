#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>

#include <io.h>
#else
#include <sys/wait.h>
#endif

#include "framework/Files.h"
#include "framework/Paths.h"
#include "support/CFileFaults.h"
#include "support/CTempDir.h"
#include "support/ProgramRun.h"
#include "support/SymbolicLinks.h"

namespace fs = std::filesystem;

namespace {

// The content, or a short account of it when it is long, so that a failure stays readable.
std::string Describe(const std::string& text)
{
    if (text.size() <= 40)
        return text;
    return std::to_string(text.size()) + " bytes: " + text.substr(0, 10) + "..." + text.substr(text.size() - 10);
}

std::string ReadText(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
        return "<unreadable>";
    return std::string(bytes.begin(), bytes.end());
}

// The content as it is on disk, without putting back what an interrupted update kept aside.
[[maybe_unused]] std::string ReadTextUnrestored(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

bool Save(const std::string& path, const std::string& text)
{
    return WriteFileAtomic(path, text.data(), text.size());
}

#ifdef _WIN32
// The system's own account of a file, not following a link: its mode, and the low bits of its
// file index and its number of links in st_ino and st_nlink, which Windows' stat() leaves empty.
struct stat StatOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::_wstat(WideFromUtf8(path).c_str(), reinterpret_cast<struct _stat*>(&info)), 0) << path;
    HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr);
    BY_HANDLE_FILE_INFORMATION data {};
    if (file != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(file, &data)) {
        info.st_ino = static_cast<decltype(info.st_ino)>(data.nFileIndexLow ^ data.nFileIndexHigh);
        info.st_nlink = static_cast<decltype(info.st_nlink)>(data.nNumberOfLinks);
    }
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    return info;
}

// Runs body as a save is when the program is ended halfway: body ends its thread (KillSelf()) in
// the middle of its work, so that no destructor of its runs, and every file it had open is closed
// as the system closes those of an ended process.
void KillSelf()
{
    SetFileFaultHook(nullptr);
    for (int fd = 3; fd < 2048; ++fd)
        ::_close(fd);
    ::ExitThread(0);
}

// Saves size bytes over target in a child process that the system ends halfway, once the first
// part of the new content is over the old; locked: the target's folder takes no new files.
void RunKilledSave(const std::string& target, size_t size, bool locked, const std::string& localAppData)
{
    wchar_t own[MAX_PATH + 1] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, own, MAX_PATH + 1);
    ASSERT_TRUE(length > 0 && length <= MAX_PATH);
    std::string program = Utf8FromWide(std::wstring(own, length));
    program = program.substr(0, program.find_last_of("\\/") + 1) + "killed_save.exe";
    std::vector<std::string> args = {target, std::to_string(size)};
    if (locked)
        args.push_back("locked");
    const ProgramResult result = RunProgram(program, args, {{"LOCALAPPDATA=" + localAppData}, ""});
    ASSERT_EQ(result.status, 9) << "the save was not ended halfway: " << result.err;
}

void RunKilled(const std::function<void()>& body)
{
    HANDLE thread = ::CreateThread(
        nullptr, 0,
        [](void* argument) -> DWORD {
            (*static_cast<const std::function<void()>*>(argument))();
            return 1;
        },
        const_cast<std::function<void()>*>(&body), 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ::WaitForSingleObject(thread, INFINITE);
    DWORD code = 1;
    ::GetExitCodeThread(thread, &code);
    ::CloseHandle(thread);
    ASSERT_EQ(code, 0u) << "the body did not end itself";
}
#else
struct stat StatOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Runs body in a child process that body kills (KillSelf()) in the middle of its work, as a save
// is when the program is ended halfway.
void KillSelf()
{
    ::raise(SIGKILL);
}

void RunKilled(const std::function<void()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}
#endif

class FilesTest : public ::testing::Test {
protected:
    // Copies kept aside by updates in place in folders that take no new files go to the test's own
    // state folder.
#ifdef _WIN32
    void SetUp() override { ::SetEnvironmentVariableW(L"LOCALAPPDATA", WideFromUtf8(StateFolder()).c_str()); }
    void TearDown() override { ::SetEnvironmentVariableW(L"LOCALAPPDATA", m_localAppData.empty() ? nullptr : m_localAppData.c_str()); }
    std::wstring m_localAppData = [] {
        wchar_t value[MAX_PATH + 1] = {};
        const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", value, MAX_PATH + 1);
        return length > 0 && length <= MAX_PATH ? std::wstring(value, length) : std::wstring();
    }();
#else
    void SetUp() override { ::setenv("XDG_STATE_HOME", m_state.Path().c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_STATE_HOME"); }
#endif
    std::string StateFolder() const { return Utf8FromPath(m_state.Path()); }
    CTempDir m_state{"corvane-state"};

    // A new empty folder for the next row of a table.
    void Fresh() { m_dir = std::make_unique<CTempDir>("corvane-files"); }
    std::string PathOf(const std::string& name) const { return *m_dir / name; }
    // Every name in the folder (or in a subfolder of it), sorted.
    std::set<std::string> Entries(const std::string& sub = "") const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir->Path() / sub))
            names.insert(Utf8FromPath(entry.path().filename()));
        return names;
    }
    // Every path under the folder, relative to it, without following links.
    std::set<std::string> AllEntries() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(m_dir->Path()))
        {
            const std::u8string relative = entry.path().lexically_relative(m_dir->Path()).generic_u8string();
            names.insert(std::string(relative.begin(), relative.end()));
        }
        return names;
    }
    size_t EntriesInDir() const { return Entries().size(); }

    std::unique_ptr<CTempDir> m_dir = std::make_unique<CTempDir>("corvane-files");
};

TEST_F(FilesTest, AtomicWriteReplacesTargetAndLeavesNoTemporary)
{
    const std::string path = PathOf("A.DAT");
    ASSERT_TRUE(Save(path, "old"));
    ASSERT_TRUE(Save(path, "newer"));
    EXPECT_EQ(ReadText(path), "newer");
    EXPECT_EQ(EntriesInDir(), 1u);
}

TEST_F(FilesTest, UncommittedWriteLeavesOldFileUntouched)
{
    const std::string path = PathOf("B.DAX");
    ASSERT_TRUE(Save(path, "good"));
    {
        CAtomicFile file(path);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("half", 4));
        // destroyed without Commit, as a writer that failed half-way would be
    }
    EXPECT_EQ(ReadText(path), "good");
    EXPECT_EQ(EntriesInDir(), 1u);
}

TEST_F(FilesTest, MissingFolderAndMissingFileFail)
{
    EXPECT_FALSE(Save(PathOf("no/such/folder/C.DAT"), "x"));
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(ReadWholeFile(PathOf("absent.dat"), bytes));
    EXPECT_FALSE(ReadWholeFile(m_dir->Path().string(), bytes)); // a folder is not a file
}

// A FIFO named where a file is expected (a bitmap path in a template file, a file on the command
// line) must be refused at once, not wait for a writer.
TEST_F(FilesTest, FifoIsRefusedWithoutWaiting)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no FIFOs";
#else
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
#endif
}

// Targets a save must not replace. Each is left exactly as it was, with nothing beside it.
TEST_F(FilesTest, TargetsThatMayNotBeWrittenAreRefusedAtOpen)
{
    struct Row {
        const char* name;
        bool needsNonRoot; // the system lets root write it, so only the permission check refuses
        std::function<void(const std::string& target)> make;
    };
    const auto modeFile = [](mode_t mode) {
        return [mode](const std::string& target) {
            WriteText(target, "old");
            ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        };
    };
    const Row rows[] = {
        {"read-only for everyone", false, modeFile(0444)},
        {"readable by its owner only", false, modeFile(0400)},
        {"no permission at all", false, modeFile(0000)},
        {"writable by its group but not by its owner", true, modeFile(0460)},
        {"a folder", false, [](const std::string& target) { fs::create_directory(target); }},
#ifndef _WIN32
        {"a FIFO", false, [](const std::string& target) { ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0); }},
#endif
        {"a link to a folder", false,
         [this](const std::string& target) {
             fs::create_directory(PathOf("sub"));
             ASSERT_TRUE(MakeSymbolicLink("sub", target));
         }},
        {"a link to a read-only file", false,
         [this](const std::string& target) {
             WriteText(PathOf("real.dat"), "old");
             ::chmod(PathOf("real.dat").c_str(), 0444);
             ASSERT_TRUE(MakeSymbolicLink("real.dat", target));
         }},
        {"a loop of links", false,
         [this](const std::string& target) {
             ASSERT_TRUE(MakeSymbolicLink("OTHER.DAT", target));
             ASSERT_TRUE(MakeSymbolicLink("T.DAT", PathOf("OTHER.DAT")));
         }},
        {"a link into a missing folder", false,
         [](const std::string& target) { ASSERT_TRUE(MakeSymbolicLink("missing/x.dat", target)); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();
        // The rows of links, where the system makes none.
        if (std::string(row.name).find("link") != std::string::npos && !SymbolicLinksWork())
            continue;
#ifdef _WIN32
        // A file's group has no permissions of its own on Windows.
        if (row.needsNonRoot)
            continue;
#else
        if (row.needsNonRoot && ::geteuid() == 0)
            continue;
#endif
        const std::string target = PathOf("T.DAT");
        row.make(target);
        const std::set<std::string> before = Entries();
        std::error_code noFile;
        const bool regular = fs::is_regular_file(target, noFile);
        const std::string contentBefore = regular ? ReadText(target) : "";
        const mode_t modeBefore = StatOf(target).st_mode;

        CAtomicFile file(target);
        EXPECT_FALSE(file.Open());
        EXPECT_FALSE(file.Write("new", 3));
        EXPECT_FALSE(file.Commit());
        EXPECT_EQ(Entries(), before);
        EXPECT_EQ(StatOf(target).st_mode, modeBefore);
        if (regular) {
            EXPECT_EQ(ReadText(target), contentBefore);
        }
    }
}

TEST_F(FilesTest, ReplacedFileKeepsItsModeAndNewFileGetsTheUmaskDefault)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no mode bits and no umask";
#else
    for (const mode_t mode : {0600, 0640, 0664, 0755, 0200, 04755}) {
        SCOPED_TRACE(mode);
        const std::string target = PathOf("M.DAT");
        fs::remove(target);
        WriteText(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        ASSERT_TRUE(Save(target, "new"));
        EXPECT_EQ(StatOf(target).st_mode & 07777, mode);
        ::chmod(target.c_str(), 0644);
        EXPECT_EQ(ReadText(target), "new");
    }
    for (const mode_t mask : {022, 027, 077}) {
        SCOPED_TRACE(mask);
        const std::string target = PathOf("NEW" + std::to_string(mask) + ".DAT");
        const mode_t saved = ::umask(mask);
        const bool saved_ok = Save(target, "new");
        ::umask(saved);
        ASSERT_TRUE(saved_ok);
        EXPECT_EQ(StatOf(target).st_mode & 07777, 0666 & ~mask);
    }
#endif
}

TEST_F(FilesTest, ReplacedFileKeepsItsGroupAndWhereAllowedItsOwner)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no owner and group ids (ReplaceFileW keeps the file's security)";
#else
    const std::string target = PathOf("G.DAT");
    WriteText(target, "old");
    uid_t owner = ::geteuid();
    gid_t group = ::getegid();
    if (::geteuid() == 0) {
        owner = 4321;
        group = 8765;
    } else {
        // Another group of this user's, if there is one.
        gid_t groups[256];
        const int count = ::getgroups(256, groups);
        for (int i = 0; i < count; ++i)
            if (groups[i] != group) {
                group = groups[i];
                break;
            }
        if (group == ::getegid())
            GTEST_SKIP() << "the user belongs to one group only";
    }
    ASSERT_EQ(::chown(target.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(Save(target, "new"));
    const struct stat info = StatOf(target);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadText(target), "new");
#endif
}

TEST_F(FilesTest, SaveThroughALinkChangesTheFileItPointsTo)
{
    if (!SymbolicLinksWork())
        GTEST_SKIP() << "this system makes no symbolic links (Windows without Developer Mode, or Wine)";
    struct Row {
        const char* name;
        const char* link;    // the link named by the save, in the test folder
        const char* points;  // what it points to; "@" stands for the test folder
        const char* changed; // the file that gets the new content
    };
    const Row rows[] = {
        {"relative link into a subfolder", "L.DAT", "sub/real.dat", "sub/real.dat"},
        {"absolute link", "L.DAT", "@/sub/real.dat", "sub/real.dat"},
        {"link in a subfolder pointing up", "sub/L.DAT", "../real2.dat", "real2.dat"},
        {"link to a link", "L.DAT", "L2.DAT", "sub/real.dat"},
        {"dangling link: the file is made", "L.DAT", "sub/made.dat", "sub/made.dat"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();
        fs::create_directory(PathOf("sub"));
        WriteText(PathOf("sub/real.dat"), "old");
        WriteText(PathOf("real2.dat"), "old");
        ASSERT_TRUE(MakeSymbolicLink("sub/real.dat", PathOf("L2.DAT")));
        std::string points = row.points;
        if (points[0] == '@')
            points = m_dir->Path().string() + points.substr(1);
        ASSERT_TRUE(MakeSymbolicLink(points, PathOf(row.link)));
        std::set<std::string> expected = AllEntries();
        expected.insert(row.changed); // nothing else: no temporary in either folder

        ASSERT_TRUE(Save(PathOf(row.link), "new"));
        EXPECT_TRUE(fs::is_symlink(PathOf(row.link)));
        EXPECT_EQ(fs::read_symlink(PathOf(row.link)).string(), points);
        EXPECT_EQ(ReadText(PathOf(row.changed)), "new");
        EXPECT_FALSE(fs::is_symlink(PathOf(row.changed)));
        EXPECT_EQ(AllEntries(), expected);
    }
}

TEST_F(FilesTest, FileWithSeveralLinksIsUpdatedSoThatEveryNameSeesTheNewContent)
{
    const std::string first = PathOf("A.DAT");
    const std::string second = PathOf("B.DAT");
    WriteText(first, "old content");
    fs::create_hard_link(first, second);
    const ino_t inode = StatOf(first).st_ino;

    ASSERT_TRUE(Save(first, "new"));
    EXPECT_EQ(ReadText(first), "new");
    EXPECT_EQ(ReadText(second), "new");
    EXPECT_EQ(StatOf(first).st_ino, inode);
    EXPECT_EQ(StatOf(second).st_nlink, 2u);
    ASSERT_TRUE(Save(second, std::string(200000, 'x'))); // longer than the buffer and the old content
    EXPECT_EQ(Describe(ReadText(first)), Describe(std::string(200000, 'x')));
    EXPECT_EQ(EntriesInDir(), 2u);
}

// As root the folder's permissions do not stop a file being made, so the folder that takes no new
// files is simulated by refusing every temporary beside the target.
TEST_F(FilesTest, WritableFileInAFolderThatTakesNoNewFilesIsUpdatedInPlace)
{
    const std::string target = PathOf("A.DAT");
    WriteText(target, "old");
    const ino_t inode = StatOf(target).st_ino;
    {
        int temporaries = 0;
        CFileFaults faults([&](FileStep step, int) {
            // The first two are the attempts beside the target; the staging copy may go elsewhere.
            if ((step == FileStep::CreateUnnamed || step == FileStep::CreateNamed) && temporaries++ < 2)
                return EACCES;
            return 0;
        });
        ASSERT_TRUE(Save(target, "new content"));
    }
    EXPECT_EQ(ReadText(target), "new content");
    EXPECT_EQ(StatOf(target).st_ino, inode);
    EXPECT_EQ(EntriesInDir(), 1u);
#ifndef _WIN32
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(m_dir->Path().c_str(), 0500), 0);
        const bool saved = Save(target, "third");
        ::chmod(m_dir->Path().c_str(), 0700);
        EXPECT_TRUE(saved);
        EXPECT_EQ(ReadText(target), "third");
    }
#endif
}

// An update in place that is killed halfway through writing the new content leaves the old content
// kept under a name; the next open or save of the file puts it back, for every name of the file.
TEST_F(FilesTest, UpdateInPlaceKilledHalfwayIsPutBackByTheNextOpenOrSave)
{
    struct Row {
        const char* name;
        bool lockedFolder; // the folder takes no new files; the copy goes to the user's state folder
        bool nextIsSave;
    };
    for (const Row& row : {Row{"several links, then an open", false, false}, Row{"several links, then a save", false, true},
                           Row{"folder without new files, then an open", true, false},
                           Row{"folder without new files, then a save", true, true}}) {
        SCOPED_TRACE(row.name);
#ifndef _WIN32
        if (row.lockedFolder && ::geteuid() == 0)
            continue; // root writes into any folder
#endif
        Fresh();
        const std::string target = PathOf("L.DAT");
        const std::string link = PathOf("LINK.DAT");
        const std::string old(20000, 'o');
        WriteText(target, old);
        if (!row.lockedFolder)
            fs::create_hard_link(PathFromUtf8(target), PathFromUtf8(link));
#ifdef _WIN32
        // Folders have no mode bits here: the save is told that the folder takes no new files.
        RunKilledSave(target, 30000, row.lockedFolder, StateFolder());
        const fs::path kept = m_state.Path() / "Corvane/kept";
#else
        if (row.lockedFolder) {
            ASSERT_EQ(::chmod(m_dir->Path().c_str(), 0500), 0);
        }
        RunKilled([&] {
            // Killed once the first part of the new content is over the old.
            CFileFaults faults([&](FileStep step, int) {
                if (step == FileStep::Place) {
                    const int fd = ::open(target.c_str(), O_WRONLY);
                    (void)!::pwrite(fd, "torn", 4, 100);
                    ::close(fd);
                    KillSelf();
                }
                return 0;
            });
            Save(target, std::string(30000, 'n'));
        });
        const fs::path kept = m_state.Path() / "corvane/kept";
#endif
        ASSERT_NE(ReadTextUnrestored(target), old); // torn
        if (row.lockedFolder) {
            EXPECT_FALSE(fs::is_empty(kept)); // the copy went there
        }
        if (row.nextIsSave) {
            EXPECT_TRUE(Save(target, "newer"));
            EXPECT_EQ(ReadText(target), "newer");
        } else {
            EXPECT_EQ(ReadText(target), old);
        }
        if (!row.lockedFolder) {
            EXPECT_EQ(ReadText(link), ReadText(target));
        }
#ifndef _WIN32
        ::chmod(m_dir->Path().c_str(), 0700);
#endif
        const std::set<std::string> names =
            row.lockedFolder ? std::set<std::string>{"L.DAT"} : std::set<std::string>{"L.DAT", "LINK.DAT"};
        EXPECT_EQ(Entries(), names);
        EXPECT_TRUE(!fs::exists(kept) || fs::is_empty(kept));
    }
}

TEST_F(FilesTest, LongestFileNamesCanBeSaved)
{
    for (const size_t length : {244u, 245u, 250u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'N') + ".DAT";
        const std::string target = PathOf(name);
        ASSERT_TRUE(Save(target, "first"));
        ASSERT_TRUE(Save(target, "second")); // replacing needs a temporary name too
        EXPECT_EQ(ReadText(target), "second");
        CAtomicFileBatch batch;
        ASSERT_TRUE(batch.Add(target, "third", 5));
        std::vector<std::string> failed;
        EXPECT_TRUE(batch.Commit(failed));
        EXPECT_EQ(ReadText(target), "third");
        fs::remove(target);
        EXPECT_EQ(EntriesInDir(), 0u);
    }
}

// A save in a process that is killed: what it leaves is either nothing, or a temporary that the
// next save of the same target removes. Temporaries of other targets, and of saves still running,
// are left alone.
TEST_F(FilesTest, TemporariesOfKilledSavesAreRemovedByTheNextSaveOfTheTarget)
{
    const std::string target = PathOf("K.DAT");
    const std::string other = PathOf("OTHER.DAT");
    ASSERT_TRUE(Save(target, "old"));
    ASSERT_TRUE(Save(other, "other"));
    const auto killedSave = [](const std::string& path, bool named) {
        RunKilled([&] {
            CFileFaults faults(named ? CFileFaults::Every(FileStep::CreateUnnamed, EOPNOTSUPP) : CFileFaults::None());
            CAtomicFile file(path);
            // The process dies mid-write, whatever the writes say.
            if (file.Open())
                (void)file.Write(std::string(5000, 'k').data(), 5000);
            (void)file.Write("x", 1);
            KillSelf();
        });
    };

    // Where the file system has unnamed temporaries, a killed save leaves nothing at all.
    killedSave(target, false);
    EXPECT_EQ(EntriesInDir(), 2u);

    killedSave(target, true);
    EXPECT_EQ(EntriesInDir(), 3u);
    killedSave(target, true); // its own start removed what the first left
    EXPECT_EQ(EntriesInDir(), 3u);
    killedSave(other, true);
    EXPECT_EQ(EntriesInDir(), 4u);

    CAtomicFile running(target);
    {
        CFileFaults faults(CFileFaults::Every(FileStep::CreateUnnamed, EOPNOTSUPP));
        ASSERT_TRUE(running.Open()); // removes the target's stale temporary and makes its own
    }
    EXPECT_EQ(EntriesInDir(), 4u);
    // A save of the same target while that one is still under way leaves its temporary alone.
    ASSERT_TRUE(Save(target, "new"));
    EXPECT_EQ(ReadText(target), "new");
    EXPECT_EQ(EntriesInDir(), 4u);
    ASSERT_TRUE(running.Write("running", 7));
    ASSERT_TRUE(running.Commit());
    EXPECT_EQ(ReadText(target), "running");
    EXPECT_EQ(EntriesInDir(), 3u);
    EXPECT_EQ(ReadText(other), "other");
    ASSERT_TRUE(Save(other, "other 2"));
    EXPECT_EQ(EntriesInDir(), 2u);
}

// Fails each step of a save in turn, for each kind of target. Whatever fails, the target holds
// either its old content or the whole new content, false is returned exactly when it holds the old,
// and nothing is left beside it.
TEST_F(FilesTest, EveryFailedStepLeavesTheOldFileOrTheNewOneAndNoTemporary)
{
    struct Row {
        const char* name;
        bool exists;
        bool hardLink;
        bool named; // named temporaries only
    };
    const Row rows[] = {
        {"new file", false, false, false},
        {"replaced file", true, false, false},
        {"new file, named temporary", false, false, true},
        {"replaced file, named temporary", true, false, true},
        {"file with two links", true, true, false},
        {"file with two links, named temporaries", true, true, true},
    };
    const std::string oldText = "old content";
    const std::string newText = std::string(70000, 'n') + "end";
    const auto save = [&](const std::string& target) {
        CAtomicFile file(target);
        return file.Open() && file.Write(newText.data(), 10) && file.Write(newText.data() + 10, newText.size() - 10) &&
               file.Commit();
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int steps = 0;
        for (int failAt = 0; failAt <= steps; ++failAt) {
            SCOPED_TRACE(failAt);
            Fresh();
            const std::string target = PathOf("F.DAT");
            if (row.exists)
                WriteText(target, oldText);
            if (row.hardLink)
                fs::create_hard_link(target, PathOf("LINK.DAT"));
            const std::set<std::string> before = Entries();
            bool saved = false;
            std::vector<FileStep> failed;
            {
                CFileFaults faults([&](FileStep step, int number) {
                    if (row.named && step == FileStep::CreateUnnamed)
                        return EOPNOTSUPP;
                    return number == failAt ? EIO : 0;
                });
                saved = save(target);
                if (failAt == 0)
                    steps = static_cast<int>(faults.Steps().size());
                failed = faults.Failed();
            }
            std::string failedName;
            for (const FileStep step : failed)
                failedName += std::string(FileStepName(step)) + " ";
            SCOPED_TRACE(failedName);
            const std::string content = fs::exists(target) ? ReadText(target) : "<none>";
            EXPECT_EQ(Describe(content), Describe(saved ? newText : row.exists ? oldText : "<none>"));
            if (row.hardLink) {
                EXPECT_EQ(Describe(ReadText(PathOf("LINK.DAT"))), Describe(content));
            }
            std::set<std::string> after = Entries();
            if (!row.exists)
                after.erase("F.DAT");
            std::set<std::string> expected = before;
            expected.erase(row.exists ? "" : "F.DAT");
            EXPECT_EQ(after, expected);
        }
        EXPECT_GT(steps, 4);
    }
}

TEST_F(FilesTest, FailuresThatMustFailTheSave)
{
    for (const FileStep step : {FileStep::Write, FileStep::Sync, FileStep::Close, FileStep::Place}) {
        SCOPED_TRACE(FileStepName(step));
        const std::string target = PathOf("S.DAT");
        ASSERT_TRUE(Save(target, "old"));
        {
            CFileFaults faults(CFileFaults::Every(step, ENOSPC));
            EXPECT_FALSE(Save(target, std::string(100000, 'n')));
        }
        EXPECT_EQ(ReadText(target), "old");
        EXPECT_EQ(EntriesInDir(), 1u);
    }
}

TEST_F(FilesTest, BatchPutsNoFileUnderItsNameBeforeCommitAndEveryFileAfter)
{
    fs::create_directory(PathOf("out"));
    WriteText(PathOf("out/001.bmp"), "old 1");
    {
        CAtomicFileBatch batch;
        for (int i = 0; i < 3; ++i) {
            const std::string text = "sprite " + std::to_string(i);
            ASSERT_TRUE(batch.Add(PathOf("out/00" + std::to_string(i) + ".bmp"), text.data(), text.size()));
        }
        EXPECT_FALSE(fs::exists(PathOf("out/000.bmp")));
        EXPECT_EQ(ReadText(PathOf("out/001.bmp")), "old 1");
        std::vector<std::string> failed;
        EXPECT_TRUE(batch.Commit(failed));
        EXPECT_TRUE(failed.empty());
    }
    EXPECT_EQ(Entries("out"), (std::set<std::string>{"000.bmp", "001.bmp", "002.bmp"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadText(PathOf("out/00" + std::to_string(i) + ".bmp")), "sprite " + std::to_string(i));

    // One file that cannot be written keeps every other of its batch from its name.
    {
        CAtomicFileBatch incomplete;
        ASSERT_TRUE(incomplete.Add(PathOf("out/000.bmp"), "x", 1));
        ASSERT_TRUE(incomplete.Add(PathOf("out/004.bmp"), "x", 1));
        EXPECT_FALSE(incomplete.Add(PathOf("missing/000.bmp"), "x", 1));
        std::vector<std::string> failed;
        EXPECT_FALSE(incomplete.Commit(failed));
        EXPECT_EQ(failed, (std::vector<std::string>{PathOf("out/000.bmp"), PathOf("out/004.bmp")}));
    }
    EXPECT_EQ(Entries("out"), (std::set<std::string>{"000.bmp", "001.bmp", "002.bmp"}));
    EXPECT_EQ(ReadText(PathOf("out/000.bmp")), "sprite 0");

    {
        CAtomicFileBatch abandoned;
        ASSERT_TRUE(abandoned.Add(PathOf("out/003.bmp"), "x", 1));
        ASSERT_TRUE(abandoned.Add(PathOf("out/000.bmp"), "x", 1));
    }
    EXPECT_EQ(Entries("out"), (std::set<std::string>{"000.bmp", "001.bmp", "002.bmp"}));
    EXPECT_EQ(ReadText(PathOf("out/000.bmp")), "sprite 0");
}

// Batches written on their own (as on several threads) and taken into one commit as one: over a
// folder of earlier files, each file is placed whole; one Add() that failed in any of them keeps
// every file of all of them from its name. Enough files that the batch places them side by side.
TEST_F(FilesTest, AbsorbedBatchesCommitAsOne)
{
    fs::create_directory(PathOf("out"));
    const auto name = [&](int i) { return PathOf("out/" + std::to_string(i) + ".bmp"); };
    constexpr int kFiles = 1200;
    for (int i = 0; i < kFiles; i += 2)
        WriteText(name(i), "old");
    const auto write = [&](const std::string& tag, int failAt) {
        std::vector<CAtomicFileBatch> parts(4);
        for (int i = 0; i < kFiles; ++i) {
            const std::string text = tag + std::to_string(i);
            const std::string path = i == failAt ? PathOf("missing/x.bmp") : name(i);
            EXPECT_EQ(parts[static_cast<size_t>(i * 4 / kFiles)].Add(path, text.data(), text.size()), i != failAt);
        }
        CAtomicFileBatch batch;
        for (CAtomicFileBatch& part : parts)
            batch.Absorb(part);
        std::vector<std::string> failed;
        const bool committed = batch.Commit(failed);
        EXPECT_EQ(failed.size(), failAt < 0 ? 0u : kFiles - 1u);
        return committed;
    };
    EXPECT_TRUE(write("new ", -1));
    EXPECT_EQ(Entries("out").size(), static_cast<size_t>(kFiles));
    for (int i = 0; i < kFiles; ++i)
        ASSERT_EQ(ReadText(name(i)), "new " + std::to_string(i)) << i;
    for (const int failAt : {0, 700, kFiles - 1}) {
        SCOPED_TRACE(failAt);
        EXPECT_FALSE(write("newer ", failAt));
        EXPECT_EQ(Entries("out").size(), static_cast<size_t>(kFiles));
        for (int i = 0; i < kFiles; ++i)
            ASSERT_EQ(ReadText(name(i)), "new " + std::to_string(i)) << i;
    }
}

// Fails each step of a batch of three files in turn: every final name holds its old content or the
// whole new content, Commit() names exactly the files that were not placed, and no temporary stays.
TEST_F(FilesTest, BatchWithAFailedStepPlacesNoFileOrOnlyWholeFiles)
{
    const auto run = [&](CFileFaults::Rule rule, int* steps) {
        Fresh();
        WriteText(PathOf("1.bmp"), "old");
        std::vector<std::string> failedAdds;
        std::vector<std::string> failed;
        bool committed = false;
        {
            CFileFaults faults(std::move(rule));
            CAtomicFileBatch batch;
            for (int i = 0; i < 3; ++i) {
                const std::string path = PathOf(std::to_string(i) + ".bmp");
                const std::string text(1000 * (i + 1), static_cast<char>('a' + i));
                if (!batch.Add(path, text.data(), text.size()))
                    failedAdds.push_back(path);
            }
            committed = batch.Commit(failed);
            if (steps)
                *steps = static_cast<int>(faults.Steps().size());
        }
        EXPECT_EQ(committed, failed.empty() && failedAdds.empty());
        // A file that could not be written keeps every other from its name too.
        if (!failedAdds.empty()) {
            EXPECT_EQ(failed.size() + failedAdds.size(), 3u);
        }
        for (int i = 0; i < 3; ++i) {
            const std::string path = PathOf(std::to_string(i) + ".bmp");
            const bool notWritten = std::count(failed.begin(), failed.end(), path) + std::count(failedAdds.begin(), failedAdds.end(), path) > 0;
            const std::string before = i == 1 ? "old" : "<none>";
            const std::string content = fs::exists(path) ? ReadText(path) : "<none>";
            EXPECT_EQ(Describe(content), Describe(notWritten ? before : std::string(1000 * (i + 1), static_cast<char>('a' + i))))
                << path;
        }
        for (const std::string& name : Entries())
            EXPECT_TRUE(name.size() == 5 && name.substr(1) == ".bmp") << name;
    };
    int steps = 0;
    run(CFileFaults::None(), &steps);
    ASSERT_GT(steps, 6);
    for (int failAt = 0; failAt < steps; ++failAt) {
        SCOPED_TRACE(failAt);
        run(CFileFaults::At(failAt), nullptr);
    }
    // The file system cannot be flushed as a whole: each file is flushed on its own.
    bool flushedAll = false;
    run([&](FileStep step, int) {
        if (step != FileStep::Sync || flushedAll)
            return 0;
        flushedAll = true;
        return EIO;
    }, nullptr);
    EXPECT_TRUE(flushedAll);
}

// A save of the same target that starts while another's finished temporary waits for its name
// must not take it for one that a killed save left: both saves succeed, the later one last.
TEST_F(FilesTest, FinishedTemporaryStaysLockedUntilItHasItsName)
{
    struct Row {
        const char* name;
        FileStep waitsAt; // the first save's step at which the second save runs
        bool batch;
    };
    for (const Row& row : {Row{"single save", FileStep::Place, false}, Row{"batch", FileStep::Sync, true}}) {
        SCOPED_TRACE(row.name);
        Fresh();
        const std::string target = PathOf("T.DAT");
        WriteText(target, "old");
        bool secondRan = false;
        bool secondSaved = false;
        SetFileFaultHook([&](FileStep step) {
            if (step == row.waitsAt && !secondRan) {
                secondRan = true;
                secondSaved = Save(target, "second");
            }
            return 0;
        });
        bool firstSaved = false;
        if (row.batch) {
            CAtomicFileBatch batch;
            std::vector<std::string> failed;
            firstSaved = batch.Add(target, "first", 5) && batch.Commit(failed);
        } else {
            firstSaved = Save(target, "first");
        }
        SetFileFaultHook(nullptr);
        EXPECT_TRUE(secondRan);
        EXPECT_TRUE(secondSaved);
        EXPECT_TRUE(firstSaved);
        EXPECT_EQ(ReadText(target), "first");
        EXPECT_EQ(Entries(), std::set<std::string>{"T.DAT"});
    }
}

// Files that replace others wait under temporary names; a new file waits without a name where
// the system allows it (so a killed batch leaves nothing of it), else under a temporary name too.
TEST_F(FilesTest, BatchRemovesTemporariesThatAnInterruptedBatchLeft)
{
    const std::vector<std::string> names = {"0.bmp", "1.bmp", "2.bmp", "new.bmp"};
    for (size_t i = 0; i < 3; ++i)
        WriteText(PathOf(names[i]), "old");
    RunKilled([&] {
        CAtomicFileBatch batch;
        for (const std::string& name : names)
            (void)batch.Add(PathOf(name), "killed", 6);
        KillSelf();
    });
    size_t temporaries = 0;
    for (const std::string& name : Entries())
        temporaries += name.rfind(".corvane-", 0) == 0 ? 1 : 0;
    EXPECT_GE(temporaries, 3u);
    EXPECT_EQ(EntriesInDir(), 3u + temporaries); // nothing else
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(ReadText(PathOf(names[i])), "old");
    EXPECT_FALSE(fs::exists(PathFromUtf8(PathOf("new.bmp"))));
    CAtomicFileBatch batch;
    for (const std::string& name : names)
        ASSERT_TRUE(batch.Add(PathOf(name), "done", 4));
    std::vector<std::string> failed;
    ASSERT_TRUE(batch.Commit(failed));
    EXPECT_EQ(Entries(), std::set<std::string>(names.begin(), names.end()));
    EXPECT_EQ(ReadText(PathOf("0.bmp")), "done");
}

// A file made meanwhile under the name a new file of the batch is to take is replaced, as a file
// that was there before would have been.
TEST_F(FilesTest, BatchReplacesAFileMadeUnderANewFilesNameMeanwhile)
{
    CAtomicFileBatch batch;
    ASSERT_TRUE(batch.Add(PathOf("0.bmp"), "batch", 5));
    WriteText(PathOf("0.bmp"), "meanwhile");
    std::vector<std::string> failed;
    ASSERT_TRUE(batch.Commit(failed));
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(ReadText(PathOf("0.bmp")), "batch");
    EXPECT_EQ(Entries(), (std::set<std::string>{"0.bmp"}));
}

TEST_F(FilesTest, BatchUpdatesAFileWithSeveralLinksInPlace)
{
    WriteText(PathOf("0.bmp"), "old");
    fs::create_hard_link(PathOf("0.bmp"), PathOf("copy.bmp"));
    CAtomicFileBatch batch;
    ASSERT_TRUE(batch.Add(PathOf("0.bmp"), "new", 3));
    std::vector<std::string> failed;
    ASSERT_TRUE(batch.Commit(failed));
    EXPECT_EQ(ReadText(PathOf("copy.bmp")), "new");
    EXPECT_EQ(EntriesInDir(), 2u);
}

// Paths name one file by another hard link, through a symbolic link or by another spelling; each
// is found with the first path of its file, a path without a file with none.
TEST_F(FilesTest, PathsThatNameOneFileAreFoundTogether)
{
    WriteText(PathOf("A.DAT"), "a");
    WriteText(PathOf("B.DAT"), "a"); // the same content, another file
    fs::create_directory(PathOf("sub"));
    fs::create_hard_link(PathFromUtf8(PathOf("A.DAT")), PathFromUtf8(PathOf("sub/HARD.DAT")));
    const bool links = SymbolicLinksWork() && MakeSymbolicLink("B.DAT", PathOf("TO-B.DAT"));
    const std::vector<std::string> paths = {
        PathOf("missing.dat"), PathOf("A.DAT"), PathOf("B.DAT"), PathOf("sub/HARD.DAT"),
        PathOf("sub/../A.DAT"), links ? PathOf("TO-B.DAT") : PathOf("B.DAT"), PathOf("sub/missing.dat"),
        PathOf("sub"), PathOf("A.DAT"), "",
    };
    const std::vector<size_t> expected = {kNoFile, 1, 2, 1, 1, 2, kNoFile, 7, 1, kNoFile};
    EXPECT_EQ(SameFiles(paths), expected);
}

} // namespace
