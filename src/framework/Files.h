#pragma once
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// The errno value that the readers and writers below give for a file that is there but is no
// regular file (a FIFO, a device); a folder gives EISDIR.
constexpr int kErrorNotRegularFile = 0x10000;

// The reason a file call failed as the system words it ("No such file or directory"), for an
// errno value or kErrorNotRegularFile.
std::string SystemReason(int error);

// "TEXT: PATH: REASON", the form of a message about a file that could not be read or written.
std::string FileErrorMessage(const std::string& text, const std::string& path, int error);

// An update in place (CAtomicFile, for a file with several links or in a folder that takes no new
// files) keeps a copy of the old content under a name of its own until the new content is durable.
// Where an update was ended halfway (the program killed, the machine stopped), this puts that old
// content back into the file at path. The readers below and CAtomicFile::Open() do so first.
void RestoreInterruptedUpdate(const std::string& path);

// Reads the whole of an existing file. False, with errno set, when it cannot be opened or read.
[[nodiscard]] bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);

// Size of an existing regular file; false when there is none.
[[nodiscard]] bool GetFileSize(const std::string& path, uint64_t& size);

// Last-write time of an existing file; false when there is none.
[[nodiscard]] bool GetFileWriteTime(const std::string& path, std::time_t& time);

// What identifies a file however it is named (hard links, a path through a link): the device and
// inode, or on Windows the volume's serial number and the file's index on it.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool operator==(const FileIdentity& other) const { return volume == other.volume && index == other.index; }
    bool operator<(const FileIdentity& other) const
    {
        return volume != other.volume ? volume < other.volume : index < other.index;
    }
};

// The identity of the existing file at path, links followed; false when there is none.
[[nodiscard]] bool GetFileIdentity(const std::string& path, FileIdentity& identity);

// SameFiles() for a path with no file at it.
constexpr size_t kNoFile = static_cast<size_t>(-1);

// Which of the paths name one file (hard links, a path through a link, another spelling of a
// path): for each path, the position of the first of them whose file is the same (its own when
// none before it is), or kNoFile when there is no file at it. Cheaper than GetFileIdentity() for
// each path where identities are slow to ask for (Windows).
std::vector<size_t> SameFiles(const std::vector<std::string>& paths);

// One entry of a folder as ForEachFolderEntry() hands it on.
struct FolderEntry {
    enum class Kind { Folder, RegularFile, Other };
    std::string name;
    // A link to a folder is Other (it is not followed); a link to a regular file is RegularFile.
    Kind kind = Kind::Other;
};

// Hands each entry of the folder (not "." and "..") to visit, in the system's order, until visit
// returns false; nothing is opened but the folder itself, and nothing is waited on. False when the
// folder cannot be read.
bool ForEachFolderEntry(const std::string& folder, const std::function<bool(const FolderEntry&)>& visit);

// The steps of the atomic writers below, as a fault hook sees them.
enum class FileStep {
    CreateUnnamed, // a temporary without a name; when it fails a named one is made instead
    CreateNamed,   // a named temporary beside the target
    Write,         // one CAtomicFile::Write() call, or one write of a writer's own stream
    Seek,          // one seek of a writer's own stream
    Tell,          // one position query of a writer's own stream
    Read,          // reading back: a writer's own stream, or the old content of an in-place update
    Flush,         // handing a writer's buffered bytes to the system
    Sync,          // making content durable
    Close,
    Place,         // giving the finished file its final name, or copying it over the target in place
};

// Test seam: while a hook is installed every step above asks it first, and a nonzero result makes
// the step fail with that errno value, as a full disk or an I/O error would. None in the program.
using FileFaultHook = std::function<int(FileStep)>;
void SetFileFaultHook(FileFaultHook hook);
// For writers that make their own calls on a CAtomicFile's descriptor: asks the hook about one step.
// False, with errno set, when it is to fail.
bool FileStepAllowed(FileStep step);
// Whether a fault hook is installed. Work on many files then keeps to one thread, so that the hook
// sees the steps in the order the files come.
bool FileFaultHookInstalled();

// A file written completely before it replaces its target, so that a failed save never leaves a
// half-written file in place of a good one. If the object is destroyed without a successful
// Commit() nothing of it is left.
//
// The target is the file a save of the path must change: a symbolic link is followed to the file
// it points to (made if missing), and the temporary lives in that file's folder. The new file
// takes the old one's mode, group and, where the user may, owner; a new file gets the mode the
// user's umask gives. A file with several hard links is updated in place so that every name sees
// the new content, as is a writable file in a folder that takes no new files; its old content is
// kept under a name until the new is durable (see RestoreInterruptedUpdate()).
//
// The temporary has no name while it is written where the file system allows it, and is otherwise
// named ".corvane-HHHHHHHH-RRRRRR.tmp" (HHHHHHHH from the target's name, so that a later save of
// the same target can remove what an interrupted one left; a temporary in use stays locked).
class CAtomicFile {
public:
    explicit CAtomicFile(std::string targetPath);
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Checks the target and makes the temporary. False when the target is a folder or another file
    // that is not a regular file, when it may not be written (it has no write permission for
    // anyone, as a file marked read-only, or none for this user), or when no temporary can be made.
    [[nodiscard]] bool Open();
    [[nodiscard]] bool Write(const void* data, size_t size);
    // The temporary, open for reading and writing at offset 0, for a writer that drives a stream of
    // its own on it (the Zip writer); what it leaves there is the content. -1 before Open().
    int Descriptor() const { return m_fd; }
    // True once any step has failed; Commit() then refuses.
    bool Failed() const { return m_failed; }
    // The errno value of the first step that failed (as SystemReason() takes it), 0 while none did.
    int Error() const { return m_error; }
    // Makes the content durable and puts it in the target's place. False, with the target as it
    // was, on any error.
    [[nodiscard]] bool Commit();

private:
    friend class CAtomicFileBatch;

    bool ResolveAndCheck();
    bool CreateTemporary();
    bool CommitOpen();
    // Content complete and named beside the target, not yet durable; the file is closed.
    bool Finish();
    bool Place(int dirFd);
    bool CommitInPlace();
    void Fail()
    {
        if (!m_failed && m_error == 0)
            m_error = errno != 0 ? errno : EIO;
        m_failed = true;
    }

    std::string m_targetPath;
    std::string m_folder; // of the file that is changed, after following links
    std::string m_name;
    int m_dirFd = -1;
    int m_fd = -1;
    int m_lockFd = -1;      // holds the temporary's lock once m_fd is closed, until it is placed
    std::string m_tempName; // empty while the temporary has no name
    bool m_targetExists = false;
    struct stat m_targetInfo {}; // as found by Open()
    bool m_inPlace = false;
    bool m_batched = false;
    // In a batch, a new file made without a name keeps its descriptor and no name until the batch
    // places it: one link then gives it its final name.
    bool m_unnamedUntilPlaced = false;
    bool m_failed = false;
    bool m_committed = false;
    bool m_removedWithHandle = false; // Windows: the named temporary goes when it is closed
    void* m_lockHandle = nullptr;     // Windows: the lock, where no descriptor is left for m_lockFd
    int m_error = 0;
};

// Writes the whole block through a CAtomicFile.
[[nodiscard]] bool WriteFileAtomic(const std::string& path, const void* data, size_t size);

// Many files written as one job (a bulk export). Each file is complete under a temporary name (a
// new file where the system allows it: under no name, so that a killed batch leaves nothing)
// before any reaches its final name, so no final name ever holds a partial file, and a batch that
// cannot complete every file places none; all of them are made durable together at Commit(), one
// flush of the file system instead of one per file.
// Files that were added but never committed are removed when the batch is destroyed.
// A batch is used by one thread at a time; files written on several threads go into a batch for
// each, which one of them then takes in with Absorb().
class CAtomicFileBatch {
public:
    CAtomicFileBatch();
    ~CAtomicFileBatch();
    CAtomicFileBatch(const CAtomicFileBatch&) = delete;
    CAtomicFileBatch& operator=(const CAtomicFileBatch&) = delete;

    // Writes a file's whole content now, beside its target, with the checks of CAtomicFile. False
    // when the target is refused or the content cannot be written; nothing of it is then left, and
    // the batch can no longer be committed. An in-place update (a file with several links) is
    // staged and made at Commit().
    [[nodiscard]] bool Add(const std::string& path, const void* data, size_t size);
    // Takes every file of other after those added so far (a failed Add() of other too), leaving
    // other empty.
    void Absorb(CAtomicFileBatch& other);
    // Makes every added file durable and gives each its final name, all or none: when an Add()
    // failed or any file cannot be made durable, no target changes. False when any was not
    // placed; those paths are appended to failed. (Only a rename that fails after others have
    // succeeded, which the system does not do for lack of room, leaves some targets new.)
    [[nodiscard]] bool Commit(std::vector<std::string>& failed);

private:
    std::vector<std::unique_ptr<CAtomicFile>> m_files;
    bool m_incomplete = false;
};
