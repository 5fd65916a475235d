#include "framework/Files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/random.h>
#include <unistd.h>

#include "framework/Parallel.h"

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out)
{
    out.clear();
    RestoreInterruptedUpdate(path);
    // Non-blocking so that opening a FIFO returns at once (and is then refused as not a regular
    // file) instead of waiting for a writer; reads of a regular file are not affected.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : kErrorNotRegularFile;
        ::close(fd);
        errno = error;
        return false;
    }
    int error = 0;
    try {
        out.resize(static_cast<size_t>(info.st_size));
    } catch (...) {
        error = ENOMEM;
    }
    size_t done = 0;
    while (error == 0 && done < out.size()) {
        const ssize_t got = ::read(fd, out.data() + done, out.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // A file that ends early was shortened while it was read.
            error = got == 0 ? EIO : errno;
            break;
        }
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    if (error != 0) {
        out.clear();
        errno = error;
        return false;
    }
    return true;
}

bool GetFileSize(const std::string& path, uint64_t& size)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool GetFileWriteTime(const std::string& path, std::time_t& time)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    time = info.st_mtime;
    return true;
}

bool GetFileIdentity(const std::string& path, FileIdentity& identity)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    identity.volume = static_cast<uint64_t>(info.st_dev);
    identity.index = static_cast<uint64_t>(info.st_ino);
    return true;
}

std::vector<size_t> SameFiles(const std::vector<std::string>& paths)
{
    std::vector<size_t> same(paths.size(), kNoFile);
    std::map<FileIdentity, size_t> first;
    for (size_t i = 0; i < paths.size(); ++i) {
        FileIdentity identity;
        if (GetFileIdentity(paths[i], identity))
            same[i] = first.emplace(identity, i).first->second;
    }
    return same;
}

bool ForEachFolderEntry(const std::string& folder, const std::function<bool(const FolderEntry&)>& visit)
{
    // Non-blocking: a FIFO put in the folder's place is not waited on (and is then no folder).
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    DIR* listing = ::fdopendir(dirFd);
    if (!listing) {
        ::close(dirFd);
        return false;
    }
    FolderEntry out;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        out.kind = FolderEntry::Kind::Other;
        struct stat info {};
        if (entry->d_type == DT_DIR)
            out.kind = FolderEntry::Kind::Folder;
        else if (entry->d_type == DT_REG)
            out.kind = FolderEntry::Kind::RegularFile;
        else if (entry->d_type == DT_LNK) {
            if (::fstatat(dirFd, entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode))
                out.kind = FolderEntry::Kind::RegularFile;
        } else if (entry->d_type == DT_UNKNOWN) {
            // The file system does not say: a folder only as itself, a regular file also through a link.
            if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode))
                out.kind = FolderEntry::Kind::Folder;
            else if (::fstatat(dirFd, entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode))
                out.kind = FolderEntry::Kind::RegularFile;
        }
        out.name = entry->d_name;
        if (!visit(out))
            break;
    }
    ::closedir(listing);
    return true;
}

namespace {

constexpr int kMaxLinkHops = 40;
constexpr int kNameAttempts = 100;
constexpr char kTempPrefix[] = ".corvane-";
constexpr char kTempSuffix[] = ".tmp";
constexpr size_t kTempRandom = 6;

FileFaultHook& Hook()
{
    static FileFaultHook hook;
    return hook;
}

// True when the step may go ahead; otherwise errno holds the error the hook chose.
bool Allowed(FileStep step)
{
    const FileFaultHook& hook = Hook();
    if (!hook)
        return true;
    const int error = hook(step);
    if (error == 0)
        return true;
    errno = error;
    return false;
}

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, data + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

bool ReadAllAt(int fd, uint8_t* data, size_t size, uint64_t offset)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

// Copies the first size bytes of one file over the start of another.
bool CopyContent(int from, int to, uint64_t size)
{
    loff_t in = 0;
    loff_t out = 0;
    while (static_cast<uint64_t>(in) < size) {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(size - static_cast<uint64_t>(in), 1u << 30));
        const ssize_t copied = ::copy_file_range(from, &in, to, &out, piece, 0);
        if (copied > 0)
            continue;
        if (copied == 0) {
            errno = EIO;
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF)
            return false;
        // The kernel cannot copy between these two files: copy through memory.
        std::vector<uint8_t> buffer;
        try {
            buffer.resize(1u << 20);
        } catch (...) {
            errno = ENOMEM;
            return false;
        }
        while (static_cast<uint64_t>(in) < size) {
            const size_t chunk = static_cast<size_t>(std::min<uint64_t>(size - static_cast<uint64_t>(in), buffer.size()));
            if (!ReadAllAt(from, buffer.data(), chunk, static_cast<uint64_t>(in)))
                return false;
            size_t done = 0;
            while (done < chunk) {
                const ssize_t put = ::pwrite(to, buffer.data() + done, chunk - done, out + static_cast<off_t>(done));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0) {
                    if (put == 0)
                        errno = ENOSPC;
                    return false;
                }
                done += static_cast<size_t>(put);
            }
            in += static_cast<loff_t>(chunk);
            out += static_cast<loff_t>(chunk);
        }
    }
    return true;
}

// Splits at the last '/': the folder ("." for a bare name, "/" at the root) and the name in it.
bool SplitTarget(const std::string& path, std::string& folder, std::string& name)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder.assign(1, '.');
        name = path;
    } else {
        folder = path.substr(0, slash == 0 ? 1 : slash);
        name = path.substr(slash + 1);
    }
    return !name.empty();
}

// Follows symbolic links of the last component to the file that a save through path must change,
// which need not exist yet.
bool ResolveLinks(const std::string& path, std::string& resolved)
{
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            resolved = current;
            return true;
        }
        std::vector<char> link(PATH_MAX + 1);
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        if (length <= 0 || static_cast<size_t>(length) >= link.size())
            return false;
        std::string next(link.data(), static_cast<size_t>(length));
        if (next[0] != '/') {
            const size_t slash = current.rfind('/');
            if (slash != std::string::npos)
                next = current.substr(0, slash + 1) + next;
        }
        current = next;
    }
    errno = ELOOP;
    return false;
}

int OpenFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        return fd;
    // A folder that may be entered but not listed still takes files.
    return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

bool SameFile(int dirFd, const std::string& name, int fd)
{
    struct stat named {};
    struct stat opened {};
    return ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

uint32_t NameHash(const std::string& name)
{
    uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::string TempName(uint32_t hash)
{
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    uint8_t random[kTempRandom] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        static uint64_t counter = 0;
        uint64_t mix = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                       (static_cast<uint64_t>(::getpid()) << 32) ^ ++counter * 0x9E3779B97F4A7C15ull;
        for (uint8_t& byte : random) {
            byte = static_cast<uint8_t>(mix);
            mix = mix >> 8 | mix << 56;
        }
    }
    char name[sizeof kTempPrefix + 8 + 1 + kTempRandom + sizeof kTempSuffix] = {};
    int length = std::snprintf(name, sizeof name, "%s%08x-", kTempPrefix, hash);
    for (const uint8_t byte : random)
        name[length++] = kAlphabet[byte % (sizeof kAlphabet - 1)];
    std::memcpy(name + length, kTempSuffix, sizeof kTempSuffix);
    return name;
}

// The target hash of a name that TempName() made.
bool ParseTempName(const char* name, uint32_t& hash)
{
    const size_t prefix = sizeof kTempPrefix - 1;
    const size_t suffix = sizeof kTempSuffix - 1;
    const size_t length = std::strlen(name);
    if (length != prefix + 8 + 1 + kTempRandom + suffix || std::strncmp(name, kTempPrefix, prefix) != 0 ||
        name[prefix + 8] != '-' || std::strcmp(name + length - suffix, kTempSuffix) != 0)
        return false;
    hash = 0;
    for (size_t i = prefix; i < prefix + 8; ++i) {
        const char c = name[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return false;
        hash = hash << 4 | static_cast<uint32_t>(digit);
    }
    return true;
}

// Removes the temporaries of the given targets that no save holds any more: one whose writer was
// killed. A writer holds a lock on its temporary for as long as it lives.
void RemoveStaleTemporaries(int dirFd, const std::set<uint32_t>& hashes)
{
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* folder = ::fdopendir(listFd);
    if (!folder) {
        ::close(listFd);
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(folder)) {
        uint32_t hash = 0;
        if (ParseTempName(entry->d_name, hash) && hashes.count(hash) != 0)
            stale.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    for (const std::string& name : stale) {
        int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            SameFile(dirFd, name, fd))
            ::unlinkat(dirFd, name.c_str(), 0);
        ::close(fd);
    }
}

// A temporary without a name in the folder; needName when it must be linked to a name later,
// which needs /proc (or the privilege to link a descriptor directly).
int CreateUnnamed(int dirFd, mode_t mode, bool needName)
{
    if (!Allowed(FileStep::CreateUnnamed))
        return -1;
    if (needName && ::geteuid() != 0 && ::access("/proc/self/fd", X_OK) != 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = ::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd >= 0)
        ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

int CreateNamed(int dirFd, uint32_t hash, mode_t mode, std::string& name)
{
    if (!Allowed(FileStep::CreateNamed))
        return -1;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = TempName(hash);
        const int fd = ::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            name.clear();
            return -1;
        }
        // Locked against removal as stale; if another save removed it as such before the lock was
        // taken, try another name.
        if ((::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) || !SameFile(dirFd, name, fd)) {
            ::close(fd);
            continue;
        }
        return fd;
    }
    name.clear();
    errno = EEXIST;
    return -1;
}

bool LinkUnnamed(int fd, int dirFd, const std::string& name)
{
    if (::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, self, dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool NameTemporary(int fd, int dirFd, uint32_t hash, std::string& name)
{
    if (!Allowed(FileStep::CreateNamed))
        return false;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = TempName(hash);
        if (LinkUnnamed(fd, dirFd, name))
            return true;
        if (errno != EEXIST)
            break;
    }
    name.clear();
    return false;
}

// A file for content that never gets a name: the staging copy or the old content of an in-place
// update. In the folder when it takes files, else in the system's temporary folder.
int CreateScratch(int dirFd, uint32_t hash)
{
    int fd = CreateUnnamed(dirFd, 0600, false);
    std::string name;
    if (fd < 0 && (fd = CreateNamed(dirFd, hash, 0600, name)) >= 0)
        ::unlinkat(dirFd, name.c_str(), 0);
    if (fd >= 0)
        return fd;
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error)
        return -1;
    const int tempDirFd = OpenFolder(temporary.string());
    if (tempDirFd < 0)
        return -1;
    fd = CreateUnnamed(tempDirFd, 0600, false);
    if (fd < 0 && (fd = CreateNamed(tempDirFd, hash, 0600, name)) >= 0)
        ::unlinkat(tempDirFd, name.c_str(), 0);
    ::close(tempDirFd);
    return fd;
}

// Gives the new file the old one's owner and group where the user may, and its mode. When the group
// cannot be kept, the group gets no more than everyone else had.
bool TakeOwnershipAndMode(int fd, const struct stat& old)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return false;
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Neither owner nor group can be kept: the new file is the user's own.
        }
        if (::fstat(fd, &now) != 0)
            return false;
    }
    mode_t mode = old.st_mode & 07777;
    if (now.st_gid != old.st_gid)
        mode = (mode & ~static_cast<mode_t>(S_IRWXG | S_ISGID)) | (mode & S_IRWXO) << 3;
    if (now.st_uid != old.st_uid)
        mode &= ~static_cast<mode_t>(S_ISUID);
    if (::fchmod(fd, mode) == 0)
        return true;
    // A file system without modes refuses; that is fine while the file is no more open than the old.
    return ::fstat(fd, &now) == 0 && (now.st_mode & 0777 & ~mode) == 0;
}

void SyncFolder(int dirFd)
{
    // Makes the new name durable. Some file systems cannot sync a folder; the file itself is.
    ::fsync(dirFd);
}

// ---- the old content of an in-place update, kept under a name until the new one is durable ----

constexpr char kKeptSuffix[] = ".old";

// The name of the copy of a file's old content: after the file's name and its identity, so that
// only an update of that very file finds it.
std::string KeptName(const std::string& fileName, const struct stat& file)
{
    char name[sizeof kTempPrefix + 8 + 2 * 17 + sizeof kKeptSuffix] = {};
    std::snprintf(name, sizeof name, "%s%08x-%llx-%llx%s", kTempPrefix, NameHash(fileName),
                  static_cast<unsigned long long>(file.st_dev), static_cast<unsigned long long>(file.st_ino),
                  kKeptSuffix);
    return name;
}

// The user's folder for the kept copies of files whose own folder takes no new files:
// $XDG_STATE_HOME/corvane/kept (~/.local/state/corvane/kept). -1 when there is none (and create
// is false, or it cannot be made).
int OpenKeptFolder(bool create)
{
    std::string base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        base = state;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + "/.local/state";
    else
        return -1;
    const std::string folder = base + "/corvane/kept";
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || !create)
        return fd;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    ::chmod(folder.c_str(), 0700);
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Puts back the old content of the file name in the folder if an update of it was ended halfway
// (the program killed, the machine stopped) and left its kept copy. A copy that a running update
// holds is left alone.
void RestoreKeptCopy(int dirFd, const std::string& name)
{
    struct stat target {};
    if (::fstatat(dirFd, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(target.st_mode))
        return;
    const std::string kept = KeptName(name, target);
    const int keptFolder = OpenKeptFolder(false);
    for (const int folderFd : {dirFd, keptFolder}) {
        if (folderFd < 0)
            continue;
        const int copy = ::openat(folderFd, kept.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (copy < 0)
            continue;
        struct stat info {};
        if (::fstat(copy, &info) == 0 && S_ISREG(info.st_mode) && ::flock(copy, LOCK_EX | LOCK_NB) == 0 &&
            SameFile(folderFd, kept, copy)) {
            const int file = ::openat(dirFd, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
            struct stat now {};
            const auto size = static_cast<uint64_t>(info.st_size);
            if (file >= 0 && ::fstat(file, &now) == 0 && now.st_dev == target.st_dev && now.st_ino == target.st_ino &&
                CopyContent(copy, file, size) && ::ftruncate(file, static_cast<off_t>(size)) == 0 &&
                ::fsync(file) == 0) {
                ::unlinkat(folderFd, kept.c_str(), 0);
                SyncFolder(folderFd);
            }
            if (file >= 0)
                ::close(file);
        }
        ::close(copy);
    }
    if (keptFolder >= 0)
        ::close(keptFolder);
}

} // namespace

void RestoreInterruptedUpdate(const std::string& path)
{
    try {
        std::string resolved;
        std::string folder;
        std::string name;
        if (!ResolveLinks(path, resolved) || !SplitTarget(resolved, folder, name))
            return;
        const int saved = errno;
        const int dirFd = OpenFolder(folder);
        if (dirFd < 0) {
            errno = saved;
            return;
        }
        RestoreKeptCopy(dirFd, name);
        ::close(dirFd);
        errno = saved;
    } catch (...) {
        // out of memory for a path: nothing is put back now; the next open tries again
    }
}

void SetFileFaultHook(FileFaultHook hook)
{
    Hook() = std::move(hook);
}

bool FileStepAllowed(FileStep step)
{
    return Allowed(step);
}

bool FileFaultHookInstalled() { return static_cast<bool>(Hook()); }

CAtomicFile::CAtomicFile(std::string targetPath) : m_targetPath(std::move(targetPath)) {}

CAtomicFile::~CAtomicFile()
{
    if (!m_tempName.empty()) {
        const int dirFd = m_dirFd >= 0 ? m_dirFd : OpenFolder(m_folder);
        if (dirFd >= 0)
            ::unlinkat(dirFd, m_tempName.c_str(), 0);
        if (dirFd >= 0 && dirFd != m_dirFd)
            ::close(dirFd);
    }
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    if (m_dirFd >= 0)
        ::close(m_dirFd);
}

bool CAtomicFile::Open()
{
    if (m_dirFd >= 0 || m_fd >= 0 || m_committed)
        return false;
    try {
        if (ResolveAndCheck() && CreateTemporary())
            return true;
        m_error = errno != 0 ? errno : EIO;
    } catch (...) {
        // out of memory for a path: as if the target could not be opened
        m_error = ENOMEM;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_tempName.empty())
        ::unlinkat(m_dirFd, m_tempName.c_str(), 0);
    m_tempName.clear();
    if (m_dirFd >= 0)
        ::close(m_dirFd);
    m_dirFd = -1;
    return false;
}

bool CAtomicFile::ResolveAndCheck()
{
    std::string resolved;
    if (!ResolveLinks(m_targetPath, resolved))
        return false;
    if (!SplitTarget(resolved, m_folder, m_name)) {
        errno = EISDIR; // a path that ends in '/' names a folder
        return false;
    }
    m_dirFd = OpenFolder(m_folder);
    if (m_dirFd < 0)
        return false;
    // What an update of the target that was ended halfway left is put back first.
    RestoreKeptCopy(m_dirFd, m_name);
    struct stat info {};
    if (::fstatat(m_dirFd, m_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    // A folder, a device, a FIFO: nothing a save may replace.
    if (!S_ISREG(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : kErrorNotRegularFile;
        return false;
    }
    // A file with no write permission for anyone is marked read-only, also for a user whom the
    // system would let write it.
    if ((info.st_mode & 0222) == 0) {
        errno = EACCES;
        return false;
    }
    if (::faccessat(m_dirFd, m_name.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    m_targetExists = true;
    m_targetInfo = info;
    m_inPlace = info.st_nlink > 1;
    return true;
}

bool CAtomicFile::CreateTemporary()
{
    const uint32_t hash = NameHash(m_name);
    if (!m_batched)
        RemoveStaleTemporaries(m_dirFd, {hash});
    if (!m_inPlace) {
        // Private until it has the old file's mode; a new file gets the umask's.
        const mode_t mode = m_targetExists ? 0600 : 0666;
        m_fd = CreateUnnamed(m_dirFd, mode, true);
        if (m_fd < 0)
            m_fd = CreateNamed(m_dirFd, hash, mode, m_tempName);
        if (m_fd >= 0)
            return !m_targetExists || TakeOwnershipAndMode(m_fd, m_targetInfo);
        // A folder that takes no new files: a target that the user may write is updated in place.
        if (!m_targetExists || (errno != EACCES && errno != EPERM))
            return false;
        m_inPlace = true;
    }
    m_fd = CreateScratch(m_dirFd, hash);
    return m_fd >= 0;
}

bool CAtomicFile::Write(const void* data, size_t size)
{
    if (m_fd < 0 || m_failed)
        return false;
    if (!Allowed(FileStep::Write) || !WriteAll(m_fd, static_cast<const uint8_t*>(data), size)) {
        Fail();
        return false;
    }
    return true;
}

bool CAtomicFile::Commit()
{
    if (m_fd < 0 || m_failed || m_committed)
        return false;
    try {
        return CommitOpen();
    } catch (...) {
        Fail();
        return false;
    }
}

bool CAtomicFile::CommitOpen()
{
    if (m_inPlace)
        return CommitInPlace();
    if (!Allowed(FileStep::Sync) || ::fsync(m_fd) != 0) {
        Fail();
        return false;
    }
    if (m_tempName.empty() && !m_targetExists) {
        // Nothing to replace: the finished file gets its final name at once, and never another.
        if (!Allowed(FileStep::Place)) {
            Fail();
            return false;
        }
        if (LinkUnnamed(m_fd, m_dirFd, m_name)) {
            const bool closed = Allowed(FileStep::Close);
            if (::close(m_fd) != 0 || !closed) {
                m_fd = -1;
                ::unlinkat(m_dirFd, m_name.c_str(), 0);
                Fail();
                return false;
            }
            m_fd = -1;
            m_committed = true;
            SyncFolder(m_dirFd);
            return true;
        }
        // Something took the name meanwhile: it is replaced as any other target.
        if (errno != EEXIST) {
            Fail();
            return false;
        }
    }
    if (!Finish() || !Place(m_dirFd))
        return false;
    SyncFolder(m_dirFd);
    return true;
}

bool CAtomicFile::Finish()
{
    if (m_tempName.empty() && !NameTemporary(m_fd, m_dirFd, NameHash(m_name), m_tempName)) {
        Fail();
        return false;
    }
    // The lock on the temporary stays until it has its final name: a save of the same target that
    // starts meanwhile takes a temporary without a lock for one that a killed save left.
    m_lockFd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (m_lockFd < 0) {
        Fail();
        return false;
    }
    const bool closeAllowed = Allowed(FileStep::Close);
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    if (!closed || !closeAllowed) {
        Fail();
        return false;
    }
    return true;
}

bool CAtomicFile::Place(int dirFd)
{
    if (m_unnamedUntilPlaced && !m_failed && m_fd >= 0) {
        if (!Allowed(FileStep::Place)) {
            Fail();
            return false;
        }
        if (LinkUnnamed(m_fd, dirFd, m_name)) {
            ::close(m_fd);
            m_fd = -1;
            m_committed = true;
            return true;
        }
        // Something took the name meanwhile: it is replaced as any other target.
        if (errno != EEXIST || !NameTemporary(m_fd, dirFd, NameHash(m_name), m_tempName)) {
            Fail();
            return false;
        }
        m_lockFd = m_fd;
        m_fd = -1;
    }
    if (m_failed || m_tempName.empty())
        return false;
    if (!Allowed(FileStep::Place) || ::renameat(dirFd, m_tempName.c_str(), dirFd, m_name.c_str()) != 0) {
        Fail();
        return false;
    }
    m_tempName.clear();
    m_committed = true;
    ::close(m_lockFd);
    m_lockFd = -1;
    return true;
}

// The content is written over the target's own, so that every hard link to it sees the new content.
// The old content is first copied aside under a name of its own, beside the target or, where the
// folder takes no new files, in the user's folder for kept copies; it keeps that name until the new
// content is durable, so that an update ended halfway is put back by the next open or save of the
// file (RestoreKeptCopy). On a failure it is put back at once.
bool CAtomicFile::CommitInPlace()
{
    struct stat staged {};
    if (::fstat(m_fd, &staged) != 0) {
        Fail();
        return false;
    }
    const uint64_t newSize = static_cast<uint64_t>(staged.st_size);
    const int target = ::openat(m_dirFd, m_name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (target < 0 || ::fstat(target, &info) != 0 || info.st_dev != m_targetInfo.st_dev ||
        info.st_ino != m_targetInfo.st_ino) {
        if (target >= 0)
            ::close(target);
        Fail();
        return false;
    }
    const uint64_t oldSize = static_cast<uint64_t>(info.st_size);
    const uint32_t hash = NameHash(m_name);
    const std::string keptName = KeptName(m_name, info);

    // The copy is complete and durable under a temporary name before it takes the kept copy's, so
    // that a kept copy is never partial.
    int keptFolder = m_dirFd;
    std::string copyName;
    int backup = CreateNamed(keptFolder, hash, 0600, copyName);
    if (backup < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        keptFolder = OpenKeptFolder(true);
        if (keptFolder >= 0) {
            RemoveStaleTemporaries(keptFolder, {hash});
            backup = CreateNamed(keptFolder, hash, 0600, copyName);
        }
    }
    bool kept = backup >= 0 && Allowed(FileStep::Read) && CopyContent(target, backup, oldSize) &&
                Allowed(FileStep::Sync) && ::fsync(backup) == 0 &&
                ::linkat(keptFolder, copyName.c_str(), keptFolder, keptName.c_str(), 0) == 0;
    if (!copyName.empty())
        ::unlinkat(keptFolder, copyName.c_str(), 0);
    if (kept)
        SyncFolder(keptFolder);
    bool ok = kept;
    // Room for the new content is taken before the old is touched, where the file system can.
    if (ok && newSize > oldSize && ::fallocate(target, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(newSize)) != 0)
        ok = errno == EOPNOTSUPP || errno == ENOSYS;
    bool restored = true;
    if (ok) {
        const bool written = Allowed(FileStep::Place) && CopyContent(m_fd, target, newSize) &&
                             ::ftruncate(target, static_cast<off_t>(newSize)) == 0 && Allowed(FileStep::Sync) &&
                             ::fsync(target) == 0;
        if (!written) {
            restored = CopyContent(backup, target, oldSize) && ::ftruncate(target, static_cast<off_t>(oldSize)) == 0 &&
                       ::fsync(target) == 0;
            ok = false;
        }
    }
    const int error = errno;
    // The kept copy goes once the target holds whole content again, new or old; if the old could not
    // be put back, the next open or save of the file tries again.
    if (kept && restored) {
        ::unlinkat(keptFolder, keptName.c_str(), 0);
        SyncFolder(keptFolder);
    }
    if (backup >= 0)
        ::close(backup);
    if (keptFolder >= 0 && keptFolder != m_dirFd)
        ::close(keptFolder);
    ::close(target);
    ::close(m_fd);
    m_fd = -1;
    if (!ok) {
        errno = error;
        Fail();
        return false;
    }
    m_committed = true;
    return true;
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size)
{
    CAtomicFile file(path);
    return file.Open() && file.Write(data, size) && file.Commit();
}

namespace {

// Files per thread of a batch's work; with a fault hook, every file on one thread.
size_t FileWorkMinimum()
{
    constexpr size_t kFilesPerSlice = 256;
    return FileFaultHookInstalled() ? SIZE_MAX : kFilesPerSlice;
}

} // namespace

CAtomicFileBatch::CAtomicFileBatch()
{
    // Every finished file keeps a descriptor (its lock) until the batch is placed: a bulk export
    // may hold more of them than the usual soft limit allows.
    static const bool raised = [] {
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        return true;
    }();
    (void)raised;
}

CAtomicFileBatch::~CAtomicFileBatch() = default;

bool CAtomicFileBatch::Add(const std::string& path, const void* data, size_t size)
{
    try {
        auto file = std::make_unique<CAtomicFile>(path);
        file->m_batched = true;
        if (!file->Open() || !file->Write(data, size)) {
            m_incomplete = true;
            return false;
        }
        // An in-place update waits, with its content staged, until the batch is known complete.
        if (!file->m_inPlace) {
            if (!file->m_targetExists && file->m_tempName.empty()) {
                file->m_unnamedUntilPlaced = true;
            } else if (!file->Finish()) {
                m_incomplete = true;
                return false;
            }
            ::close(file->m_dirFd);
            file->m_dirFd = -1;
        }
        m_files.push_back(std::move(file));
        return true;
    } catch (...) {
        m_incomplete = true;
        return false;
    }
}

void CAtomicFileBatch::Absorb(CAtomicFileBatch& other)
{
    if (&other == this)
        return;
    m_incomplete = m_incomplete || other.m_incomplete;
    try {
        m_files.reserve(m_files.size() + other.m_files.size());
    } catch (...) {
        // Without the room the files cannot be kept: they go, and the batch cannot be committed.
        m_incomplete = true;
        other.m_files.clear();
    }
    for (auto& file : other.m_files)
        m_files.push_back(std::move(file));
    other.m_files.clear();
    other.m_incomplete = false;
}

bool CAtomicFileBatch::Commit(std::vector<std::string>& failed)
{
    struct Folder {
        int fd = -1;
        bool synced = false;
        std::set<uint32_t> hashes;
    };
    std::map<std::string, Folder> folders;
    std::map<dev_t, bool> fileSystems; // synced or not
    int placeError = 0;                // of the first file that could not take its name
    try {
        // Nothing takes its name unless every file is complete and durable.
        bool complete = !m_incomplete;
        for (const auto& file : m_files) {
            if (file->m_inPlace)
                continue;
            Folder& folder = folders[file->m_folder];
            folder.hashes.insert(NameHash(file->m_name));
            if (folder.fd >= 0)
                continue;
            folder.fd = OpenFolder(file->m_folder);
            struct stat info {};
            if (folder.fd < 0 || ::fstat(folder.fd, &info) != 0)
                continue;
            // One flush for each file system the files are on.
            auto known = fileSystems.find(info.st_dev);
            if (known == fileSystems.end() && complete)
                known = fileSystems.emplace(info.st_dev, Allowed(FileStep::Sync) && ::syncfs(folder.fd) == 0).first;
            folder.synced = known != fileSystems.end() && known->second;
        }
        for (const auto& file : m_files) {
            if (!complete || file->m_inPlace)
                continue;
            Folder& folder = folders[file->m_folder];
            bool durable = folder.fd >= 0 && folder.synced;
            if (file->m_unnamedUntilPlaced) {
                // Still open: flushed through its own descriptor if the file system was not.
                if (!folder.synced)
                    durable = folder.fd >= 0 && Allowed(FileStep::Sync) && ::fsync(file->m_fd) == 0;
                durable = durable && Allowed(FileStep::Close);
            } else if (folder.fd >= 0 && !folder.synced) {
                // The file system could not be flushed as a whole: each file is, on its own.
                int fd = ::openat(folder.fd, file->m_tempName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
                if (fd < 0)
                    fd = ::openat(folder.fd, file->m_tempName.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
                durable = fd >= 0 && Allowed(FileStep::Sync) && ::fsync(fd) == 0;
                if (fd >= 0)
                    ::close(fd);
            }
            complete = complete && durable;
        }
        // The in-place updates first: each puts the old content back if it fails.
        for (const auto& file : m_files)
            if (complete && file->m_inPlace)
                complete = file->Commit();
        if (complete) {
            std::vector<std::pair<CAtomicFile*, int>> places;
            places.reserve(m_files.size());
            for (const auto& file : m_files)
                if (!file->m_inPlace)
                    places.emplace_back(file.get(), folders[file->m_folder].fd);
            // A file that takes the name of an old one frees the old one's blocks meanwhile, which
            // is much of the time a batch over a folder of earlier files takes: the renames are
            // made side by side.
            ForEachSlice(places.size(), FileWorkMinimum(), [&](size_t, size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i)
                    places[i].first->Place(places[i].second);
            });
            for (const auto& [file, fd] : places)
                if (!file->m_committed && placeError == 0)
                    placeError = file->m_error;
        }
    } catch (...) {
    }
    for (auto& [path, folder] : folders) {
        if (folder.fd < 0)
            continue;
        SyncFolder(folder.fd);
        RemoveStaleTemporaries(folder.fd, folder.hashes);
        ::close(folder.fd);
    }
    bool ok = !m_incomplete;
    for (const auto& file : m_files) {
        if (!file->m_committed) {
            ok = false;
            try {
                failed.push_back(file->m_targetPath);
            } catch (...) {
            }
        }
    }
    // Whatever was not placed is removed with its temporary.
    ForEachSlice(m_files.size(), FileWorkMinimum(), [&](size_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            m_files[i].reset();
    });
    m_files.clear();
    if (placeError != 0)
        errno = placeError;
    return ok;
}
