// The file layer on Windows: every path is UTF-8 inside and UTF-16 at the system's calls, sizes
// are 64-bit, and the atomic writers keep the promises of Files.h with the system's own means.
// A file is complete and durable under a temporary name beside its target before ReplaceFileW
// gives it the target's name (keeping the old file's attributes, security and creation time) or
// MoveFileExW names a new one; a temporary is held open without delete sharing for as long as its
// save lives, so that no other save removes it as stale.
#include "framework/Files.h"
#include "framework/Paths.h"

#include <windows.h>
#include <winioctl.h>
#include <winternl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <map>
#include <set>

namespace {

constexpr int kMaxLinkHops = 40;
constexpr int kNameAttempts = 100;
constexpr char kTempPrefix[] = ".corvane-";
constexpr char kTempSuffix[] = ".tmp";
constexpr size_t kTempRandom = 6;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

FileFaultHook& Hook()
{
    static FileFaultHook hook;
    return hook;
}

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

// errno for the last system error, for callers that report one.
void SetErrnoFromSystem()
{
    switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        errno = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        errno = EACCES;
        break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        errno = EEXIST;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        errno = ENOSPC;
        break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        errno = ENOMEM;
        break;
    default:
        errno = EIO;
        break;
    }
}

// A handle that closes itself.
class CHandle {
public:
    CHandle() = default;
    explicit CHandle(HANDLE handle) : m_handle(handle) {}
    ~CHandle() { Reset(); }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE Get() const { return m_handle; }
    void Reset(HANDLE handle = INVALID_HANDLE_VALUE)
    {
        if (Valid())
            ::CloseHandle(m_handle);
        m_handle = handle;
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

// An existing regular file (not a folder, a device or a pipe), for reading.
HANDLE OpenForReading(const std::string& path)
{
    const std::wstring wide = SystemPath(path);
    if (wide.empty()) {
        errno = ENOENT;
        return INVALID_HANDLE_VALUE;
    }
    HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        SetErrnoFromSystem();
        // A folder is refused with "access denied"; say what it is.
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            errno = EISDIR;
        return file;
    }
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        errno = kErrorNotRegularFile;
        return INVALID_HANDLE_VALUE;
    }
    // The standard information, not GetFileInformationByHandle(): that also asks the volume for its
    // serial number, which is slow (a question to the volume's driver under Wine).
    FILE_STANDARD_INFO info {};
    if (!::GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info) || info.Directory) {
        ::CloseHandle(file);
        errno = EISDIR;
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

bool WriteAll(HANDLE file, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        DWORD put = 0;
        if (!::WriteFile(file, data, piece, &put, nullptr)) {
            SetErrnoFromSystem();
            return false;
        }
        if (put == 0) {
            errno = ENOSPC;
            return false;
        }
        data += put;
        size -= put;
    }
    return true;
}

bool ReadAll(HANDLE file, uint8_t* data, size_t size)
{
    while (size > 0) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(file, data, piece, &got, nullptr)) {
            SetErrnoFromSystem();
            return false;
        }
        if (got == 0) {
            errno = EIO;
            return false;
        }
        data += got;
        size -= got;
    }
    return true;
}

bool Rewind(HANDLE file)
{
    LARGE_INTEGER zero {};
    return ::SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) != 0;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Splits at the last separator: the folder ("." for a bare name, the root kept as "C:\" or "\")
// and the name in it.
bool SplitTarget(const std::string& path, std::string& folder, std::string& name)
{
    size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    size_t slash = std::string::npos;
    for (size_t i = start; i < path.size(); ++i)
        if (IsSeparator(path[i]))
            slash = i;
    if (slash == std::string::npos) {
        folder = start == 2 ? path.substr(0, 2) : std::string(".");
        name = path.substr(start);
    } else {
        const bool root = slash == start || (slash > 0 && slash == path.find_first_not_of("\\/") - 1);
        folder = path.substr(0, root ? slash + 1 : slash);
        name = path.substr(slash + 1);
    }
    return !name.empty();
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder == ".")
        return name;
    if (IsSeparator(folder.back()) || (folder.size() == 2 && folder[1] == ':'))
        return folder + name;
    return folder + '\\' + name;
}

// The final path of a file that exists, all links followed; its "\\?\" form is made plain again
// where it has one.
bool FinalPathOf(HANDLE file, std::string& path)
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD length = ::GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return false;
        if (length < buffer.size()) {
            buffer.resize(length);
            if (buffer.compare(0, 8, L"\\\\?\\UNC\\") == 0)
                buffer = L"\\\\" + buffer.substr(8);
            else if (buffer.compare(0, 4, L"\\\\?\\") == 0 && buffer.size() < MAX_PATH + 4)
                buffer = buffer.substr(4);
            path = Utf8FromWide(buffer);
            return !path.empty();
        }
        buffer.assign(length + 1, L'\0');
    }
    return false;
}

// The file that a save through path must change: the target of a symbolic link (or a chain of
// them), which need not exist yet, or the path itself.
bool ResolveLinks(const std::string& path, std::string& resolved)
{
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        const std::wstring wide = SystemPath(current);
        if (wide.empty()) {
            errno = ENOENT;
            return false;
        }
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            resolved = current;
            return true;
        }
        // A link whose target exists resolves in one step.
        CHandle file(::CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                   nullptr));
        if (file.Valid())
            return FinalPathOf(file.Get(), resolved);
        // A dangling one: its target is read and followed, so that the save makes it.
        CHandle link(::CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!link.Valid())
            return false;
        std::vector<uint8_t> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
        DWORD got = 0;
        if (!::DeviceIoControl(link.Get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                               static_cast<DWORD>(data.size()), &got, nullptr))
            return false;
        // REPARSE_DATA_BUFFER of a symbolic link: tag, lengths, then flags and the path buffer.
        DWORD tag = 0;
        std::memcpy(&tag, data.data(), sizeof tag);
        if (tag != IO_REPARSE_TAG_SYMLINK || got < 20)
            return false;
        uint16_t offsets[4];
        std::memcpy(offsets, data.data() + 8, sizeof offsets); // substitute offset/length, print offset/length
        uint32_t flags = 0;
        std::memcpy(&flags, data.data() + 16, sizeof flags);
        const uint8_t* names = data.data() + 20;
        if (20u + offsets[2] + offsets[3] > got)
            return false;
        std::wstring target(reinterpret_cast<const wchar_t*>(names + offsets[2]), offsets[3] / sizeof(wchar_t));
        std::string next = Utf8FromWide(target);
        if (next.empty())
            return false;
        if ((flags & 1) != 0) { // relative to the link's folder
            std::string folder;
            std::string name;
            SplitTarget(current, folder, name);
            next = JoinPath(folder, next);
        }
        current = next;
    }
    errno = ELOOP;
    return false;
}

uint32_t NameHash(const std::string& name)
{
    // Windows names are compared without case, so the temporaries of "a.dat" and "A.DAT" are one
    // target's.
    uint32_t hash = 2166136261u;
    for (const char c : ToLowerAscii(name)) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::string TempName(uint32_t hash)
{
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static uint64_t counter = 0;
    uint64_t mix = static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
                   (static_cast<uint64_t>(::GetCurrentProcessId()) << 32) ^ ++counter * 0x9E3779B97F4A7C15ull;
    char name[sizeof kTempPrefix + 8 + 1 + kTempRandom + sizeof kTempSuffix] = {};
    int length = std::snprintf(name, sizeof name, "%s%08x-", kTempPrefix, static_cast<unsigned>(hash));
    for (size_t i = 0; i < kTempRandom; ++i) {
        mix ^= mix >> 33;
        mix *= 0xFF51AFD7ED558CCDull;
        mix ^= mix >> 29;
        name[length++] = kAlphabet[mix % (sizeof kAlphabet - 1)];
    }
    std::memcpy(name + length, kTempSuffix, sizeof kTempSuffix);
    return name;
}

// Removes the temporaries of the given targets that no save holds any more. A live save holds its
// temporary open without delete sharing, so the system refuses to remove it.
// A save holds a lock on its finished temporary until it has its name, on one byte far beyond any
// content (it keeps no one from reading the file): a later save of the same target leaves a
// temporary alone while its lock is held. One that is still being written is not opened for
// deleting at all.
bool LockFar(HANDLE file)
{
    OVERLAPPED at {};
    at.OffsetHigh = 0x7FFFFFFF;
    return ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

HANDLE LockTemporary(const std::wstring& path)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        SetErrnoFromSystem();
        return file;
    }
    if (!LockFar(file)) {
        SetErrnoFromSystem();
        ::CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// The lock is kept as a C runtime descriptor where the runtime has one left (so that it is one of
// the files the process holds like any other), else as the bare handle.
void KeepLock(HANDLE lock, int& fd, void*& handle)
{
    fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(lock), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        handle = lock;
}

void ReleaseLock(int& fd, void*& handle)
{
    if (fd >= 0)
        ::_close(fd);
    if (handle)
        ::CloseHandle(static_cast<HANDLE>(handle));
    fd = -1;
    handle = nullptr;
}

bool SetRemovedWithHandle(HANDLE file, bool removed);

void RemoveStaleTemporaries(const std::string& folder, const std::set<uint32_t>& hashes)
{
    for (const uint32_t hash : hashes) {
        char pattern[64];
        std::snprintf(pattern, sizeof pattern, "%s%08x-*%s", kTempPrefix, static_cast<unsigned>(hash), kTempSuffix);
        const std::wstring search = SystemPath(JoinPath(folder, pattern));
        WIN32_FIND_DATAW found {};
        HANDLE list = ::FindFirstFileW(search.c_str(), &found);
        if (list == INVALID_HANDLE_VALUE)
            continue;
        std::vector<std::wstring> stale;
        do {
            if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
                std::wcslen(found.cFileName) == sizeof kTempPrefix - 1 + 8 + 1 + kTempRandom + sizeof kTempSuffix - 1)
                stale.emplace_back(found.cFileName);
        } while (::FindNextFileW(list, &found));
        ::FindClose(list);
        const std::wstring base = SystemPath(JoinPath(folder, ""));
        for (const std::wstring& name : stale) {
            const std::wstring path = base + name;
            // Removed through a handle that holds the lock meanwhile, so that no save can take it.
            CHandle file(::CreateFileW(path.c_str(), GENERIC_READ | DELETE, kShareAll, nullptr, OPEN_EXISTING, 0,
                                       nullptr));
            if (!file.Valid() || !LockFar(file.Get()))
                continue;
            // Marked hidden by its writer: clear that so the removal is not refused for it.
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            SetRemovedWithHandle(file.Get(), true);
        }
    }
}

// Marks an open file to be removed when its last handle closes, or takes the mark back.
bool SetRemovedWithHandle(HANDLE file, bool removed)
{
    FILE_DISPOSITION_INFO disposition {};
    disposition.DeleteFile = removed ? TRUE : FALSE;
    if (::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition))
        return true;
    SetErrnoFromSystem();
    return false;
}

// A new file in the folder, named from the target's hash, held without delete sharing.
HANDLE CreateNamedFile(const std::string& folder, uint32_t hash, std::string& name)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = TempName(hash);
        const std::wstring wide = SystemPath(JoinPath(folder, name));
        HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            SetErrnoFromSystem();
            break;
        }
    }
    name.clear();
    return INVALID_HANDLE_VALUE;
}

void RemoveFile(const std::string& path)
{
    const std::wstring wide = SystemPath(path);
    ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(wide.c_str());
}

// A temporary in the folder. Windows has no files without a name; the nearest is one that the
// system removes when its handle closes, however the program ends (removedWithHandle), which
// Finish() keeps by taking the mark back. Where the mark cannot be set it is a plain named file,
// which a later save of the target removes once no save holds it.
HANDLE CreateTemporaryFile(const std::string& folder, uint32_t hash, std::string& name, bool& removedWithHandle)
{
    removedWithHandle = false;
    if (Allowed(FileStep::CreateUnnamed)) {
        HANDLE file = CreateNamedFile(folder, hash, name);
        if (file != INVALID_HANDLE_VALUE && SetRemovedWithHandle(file, true)) {
            removedWithHandle = true;
            return file;
        }
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
            RemoveFile(JoinPath(folder, name));
        }
        name.clear();
    }
    if (!Allowed(FileStep::CreateNamed))
        return INVALID_HANDLE_VALUE;
    return CreateNamedFile(folder, hash, name);
}

// A file for content that never gets a name of its own: the new content of an in-place update.
// In the folder when it takes files, else in the system's temporary folder; gone when closed.
HANDLE CreateScratch(const std::string& folder, uint32_t hash)
{
    std::string name;
    bool removed = false;
    HANDLE file = CreateTemporaryFile(folder, hash, name, removed);
    if (file != INVALID_HANDLE_VALUE && (removed || SetRemovedWithHandle(file, true)))
        return file;
    if (file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(file);
        RemoveFile(JoinPath(folder, name));
    }
    wchar_t temporary[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH, temporary);
    if (length == 0 || length > MAX_PATH)
        return INVALID_HANDLE_VALUE;
    const std::string systemFolder = Utf8FromWide(temporary);
    file = CreateTemporaryFile(systemFolder, hash, name, removed);
    if (file != INVALID_HANDLE_VALUE && (removed || SetRemovedWithHandle(file, true)))
        return file;
    if (file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(file);
        RemoveFile(JoinPath(systemFolder, name));
    }
    return INVALID_HANDLE_VALUE;
}

// A CRT descriptor that owns the handle, for the writers that drive streams of their own.
int DescriptorOf(HANDLE file)
{
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
    if (fd < 0)
        ::CloseHandle(file);
    return fd;
}

HANDLE HandleOf(int fd) { return fd >= 0 ? reinterpret_cast<HANDLE>(::_get_osfhandle(fd)) : INVALID_HANDLE_VALUE; }

bool GetSize(HANDLE file, uint64_t& size)
{
    LARGE_INTEGER value {};
    if (!::GetFileSizeEx(file, &value) || value.QuadPart < 0)
        return false;
    size = static_cast<uint64_t>(value.QuadPart);
    return true;
}

std::time_t TimeOf(const FILETIME& time)
{
    // 100-nanosecond steps since 1601-01-01, to seconds since 1970-01-01.
    const uint64_t ticks = static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
    return static_cast<std::time_t>(ticks / 10000000ull) - static_cast<std::time_t>(11644473600ll);
}

// The index of an open file on its volume: half of its identity, and the cheap half (asking for
// the volume's serial number is a question to the volume's driver, slow under Wine).
bool IndexOf(HANDLE file, uint64_t& index)
{
    IO_STATUS_BLOCK status {};
    FILE_INTERNAL_INFORMATION info {};
    if (::NtQueryInformationFile(file, &status, &info, sizeof info, FileInternalInformation) != 0)
        return false;
    index = static_cast<uint64_t>(info.IndexNumber.QuadPart);
    return true;
}

// ---- the old content of an in-place update, kept under a name until the new one is durable ----

constexpr char kKeptSuffix[] = ".old";

// The name of the copy of a file's old content beside it: after the file's name and its index, so
// that only an update of that very file finds it (the folder is on the file's own volume).
std::string KeptNameBeside(const std::string& fileName, uint64_t index)
{
    char name[sizeof kTempPrefix + 8 + 1 + 16 + sizeof kKeptSuffix] = {};
    std::snprintf(name, sizeof name, "%s%08x-%llx%s", kTempPrefix, static_cast<unsigned>(NameHash(fileName)),
                  static_cast<unsigned long long>(index), kKeptSuffix);
    return name;
}

// The name of the copy in the user's folder for kept copies, which holds those of files on every
// volume: the volume's serial number too.
std::string KeptNameAway(const std::string& fileName, uint32_t volume, uint64_t index)
{
    char name[sizeof kTempPrefix + 8 + 1 + 8 + 1 + 16 + sizeof kKeptSuffix] = {};
    std::snprintf(name, sizeof name, "%s%08x-%08x-%llx%s", kTempPrefix, static_cast<unsigned>(NameHash(fileName)),
                  static_cast<unsigned>(volume), static_cast<unsigned long long>(index), kKeptSuffix);
    return name;
}

// The user's folder for the kept copies of files whose own folder takes no new files:
// %LOCALAPPDATA%\Corvane\kept. Empty when there is none (and create is false, or it cannot be
// made).
std::string KeptFolder(bool create)
{
    wchar_t base[MAX_PATH + 1] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        return std::string();
    const std::string local = Utf8FromWide(std::wstring(base, length));
    const std::string folder = JoinPath(JoinPath(local, "Corvane"), "kept");
    const DWORD attributes = ::GetFileAttributesW(SystemPath(folder).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return folder;
    if (!create)
        return std::string();
    ::CreateDirectoryW(SystemPath(JoinPath(local, "Corvane")).c_str(), nullptr);
    ::CreateDirectoryW(SystemPath(folder).c_str(), nullptr);
    const DWORD made = ::GetFileAttributesW(SystemPath(folder).c_str());
    return made != INVALID_FILE_ATTRIBUTES && (made & FILE_ATTRIBUTE_DIRECTORY) != 0 ? folder : std::string();
}

// Gives an open file another name in its folder (or another folder of its volume), never over an
// existing file; the handle stays open and keeps the file.
bool RenameOpenFile(HANDLE file, const std::string& path)
{
    const std::wstring to = SystemPath(path);
    std::vector<uint8_t> buffer(sizeof(FILE_RENAME_INFO) + (to.size() + 1) * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, to.c_str(), (to.size() + 1) * sizeof(wchar_t));
    if (::SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size())))
        return true;
    SetErrnoFromSystem();
    return false;
}

bool WriteWhole(HANDLE file, const std::vector<uint8_t>& content)
{
    LARGE_INTEGER end {};
    end.QuadPart = static_cast<LONGLONG>(content.size());
    return Rewind(file) && WriteAll(file, content.data(), content.size()) &&
           ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

bool ReadWhole(HANDLE file, std::vector<uint8_t>& content)
{
    uint64_t size = 0;
    if (!GetSize(file, size) || size > SIZE_MAX)
        return false;
    try {
        content.resize(static_cast<size_t>(size));
    } catch (...) {
        errno = ENOMEM;
        return false;
    }
    return Rewind(file) && ReadAll(file, content.data(), content.size());
}

// Puts the content of the kept copy at keptPath back into the file name in the folder, if there is
// one that no running update holds (it holds its copy without sharing it for writing or removal),
// and removes the copy once the file holds it again.
void RestoreFrom(const std::string& keptPath, const std::string& folder, const std::string& name, uint64_t index,
                 const uint32_t* volume)
{
    const std::wstring kept = SystemPath(keptPath);
    const DWORD attributes = ::GetFileAttributesW(kept.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return;
    CHandle copy(::CreateFileW(kept.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!copy.Valid() || ::GetFileType(copy.Get()) != FILE_TYPE_DISK)
        return;
    CHandle file(::CreateFileW(SystemPath(JoinPath(folder, name)).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                               nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    uint64_t now = 0;
    if (!file.Valid() || !IndexOf(file.Get(), now) || now != index)
        return;
    if (volume) {
        BY_HANDLE_FILE_INFORMATION info {};
        if (!::GetFileInformationByHandle(file.Get(), &info) || info.dwVolumeSerialNumber != *volume)
            return;
    }
    std::vector<uint8_t> content;
    if (ReadWhole(copy.Get(), content) && WriteWhole(file.Get(), content) && ::FlushFileBuffers(file.Get())) {
        ::SetFileAttributesW(kept.c_str(), FILE_ATTRIBUTE_NORMAL);
        SetRemovedWithHandle(copy.Get(), true);
    }
}

// What an update of the file name in the folder that was ended halfway (the program killed, the
// machine stopped) left as its kept copy is put back. A copy that a running update holds is left
// alone. open, when valid, is the file already open (with any access), which spares opening it.
void RestoreKeptCopy(const std::string& folder, const std::string& name, HANDLE open = INVALID_HANDLE_VALUE)
{
    CHandle own;
    HANDLE file = open;
    if (file == INVALID_HANDLE_VALUE) {
        const std::wstring path = SystemPath(JoinPath(folder, name));
        const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
            return;
        own.Reset(::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr));
        file = own.Get();
    }
    uint64_t index = 0;
    if (file == INVALID_HANDLE_VALUE || file == nullptr || ::GetFileType(file) != FILE_TYPE_DISK || !IndexOf(file, index))
        return;
    RestoreFrom(JoinPath(folder, KeptNameBeside(name, index)), folder, name, index, nullptr);
    // The user's folder for kept copies is looked at only where there is one; only then is the
    // volume asked for.
    const std::string away = KeptFolder(false);
    BY_HANDLE_FILE_INFORMATION info {};
    if (away.empty() || !::GetFileInformationByHandle(file, &info))
        return;
    const uint32_t volume = info.dwVolumeSerialNumber;
    RestoreFrom(JoinPath(away, KeptNameAway(name, volume, index)), folder, name, index, &volume);
}

// RestoreKeptCopy() for the file that a save through path would change; errno and the system's
// last error are kept.
void RestoreKeptCopyAt(const std::string& path, HANDLE open)
{
    const DWORD saved = ::GetLastError();
    const int savedErrno = errno;
    try {
        std::string resolved;
        std::string folder;
        std::string name;
        if (ResolveLinks(path, resolved) && SplitTarget(resolved, folder, name))
            RestoreKeptCopy(folder, name, open);
    } catch (...) {
        // out of memory for a path: nothing is put back now; the next open tries again
    }
    errno = savedErrno;
    ::SetLastError(saved);
}

// Copies the old content of an in-place update of the file name in the folder aside, complete and
// durable, under the kept copy's name: beside the file or, where its folder takes no new files, in
// the user's folder for kept copies. kept holds the copy until the update is done.
bool KeepOldContent(const std::string& folder, const std::string& name, HANDLE target,
                    const std::vector<uint8_t>& old, CHandle& kept)
{
    const uint32_t hash = NameHash(name);
    uint64_t index = 0;
    if (!IndexOf(target, index))
        return false;
    std::string where = folder;
    std::string keptName = KeptNameBeside(name, index);
    std::string copyName;
    HANDLE copy = Allowed(FileStep::CreateNamed) ? CreateNamedFile(folder, hash, copyName) : INVALID_HANDLE_VALUE;
    if (copy == INVALID_HANDLE_VALUE && (errno == EACCES || errno == EPERM)) {
        BY_HANDLE_FILE_INFORMATION info {};
        where = KeptFolder(true);
        if (where.empty() || !::GetFileInformationByHandle(target, &info))
            return false;
        keptName = KeptNameAway(name, info.dwVolumeSerialNumber, index);
        RemoveStaleTemporaries(where, {hash});
        copy = Allowed(FileStep::CreateNamed) ? CreateNamedFile(where, hash, copyName) : INVALID_HANDLE_VALUE;
    }
    if (copy == INVALID_HANDLE_VALUE)
        return false;
    kept.Reset(copy);
    // Complete and durable under a temporary name before it takes the kept copy's, so that a kept
    // copy is never partial.
    if (WriteAll(copy, old.data(), old.size()) && Allowed(FileStep::Sync) && ::FlushFileBuffers(copy) &&
        RenameOpenFile(copy, JoinPath(where, keptName)))
        return true;
    SetRemovedWithHandle(copy, true);
    kept.Reset();
    return false;
}

} // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out)
{
    out.clear();
    CHandle file(OpenForReading(path));
    if (!file.Valid())
        return false;
    // What an update ended halfway left is put back first, through the file as it is open here
    // (it shares writing); what is read below is then the restored content.
    RestoreKeptCopyAt(path, file.Get());
    uint64_t size = 0;
    if (!GetSize(file.Get(), size))
        return false;
    if (size > SIZE_MAX) {
        errno = ENOMEM;
        return false;
    }
    try {
        out.resize(static_cast<size_t>(size));
    } catch (...) {
        errno = ENOMEM;
        return false;
    }
    if (!ReadAll(file.Get(), out.data(), out.size())) {
        out.clear();
        return false;
    }
    return true;
}

void RestoreInterruptedUpdate(const std::string& path)
{
    RestoreKeptCopyAt(path, INVALID_HANDLE_VALUE);
}

bool GetFileIdentity(const std::string& path, FileIdentity& identity)
{
    const std::wstring wide = SystemPath(path);
    if (wide.empty())
        return false;
    // No access asked: only the file's information is read, a folder's too, links followed.
    CHandle file(::CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                               nullptr));
    BY_HANDLE_FILE_INFORMATION info {};
    if (!file.Valid() || !::GetFileInformationByHandle(file.Get(), &info))
        return false;
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return true;
}

namespace {

// The index of the existing file at path on its volume, links followed: half of its identity, and
// the cheap half (no question to the volume).
bool GetFileIndex(const std::string& path, uint64_t& index)
{
    const std::wstring wide = SystemPath(path);
    if (wide.empty())
        return false;
    CHandle file(::CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                               nullptr));
    if (!file.Valid())
        return false;
    return IndexOf(file.Get(), index);
}

} // namespace

std::vector<size_t> SameFiles(const std::vector<std::string>& paths)
{
    // Files on different volumes may share an index, so paths whose files do are told apart by
    // their whole identities; a file whose index no other has is a file of its own.
    std::vector<size_t> same(paths.size(), kNoFile);
    std::map<uint64_t, std::vector<size_t>> byIndex;
    for (size_t i = 0; i < paths.size(); ++i) {
        uint64_t index = 0;
        if (GetFileIndex(paths[i], index))
            byIndex[index].push_back(i);
    }
    for (const auto& [index, sharing] : byIndex) {
        if (sharing.size() == 1) {
            same[sharing.front()] = sharing.front();
            continue;
        }
        std::map<FileIdentity, size_t> first;
        for (const size_t i : sharing) {
            FileIdentity identity;
            if (GetFileIdentity(paths[i], identity))
                same[i] = first.emplace(identity, i).first->second;
        }
    }
    return same;
}

bool ForEachFolderEntry(const std::string& folder, const std::function<bool(const FolderEntry&)>& visit)
{
    const std::wstring base = SystemPath(JoinPath(folder, ""));
    if (base.empty())
        return false;
    WIN32_FIND_DATAW found {};
    HANDLE list = ::FindFirstFileExW((base + L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (list == INVALID_HANDLE_VALUE)
        return false;
    FolderEntry out;
    do {
        if (std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0)
            continue;
        const DWORD attributes = found.dwFileAttributes;
        const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        out.kind = FolderEntry::Kind::Other;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            if (!link)
                out.kind = FolderEntry::Kind::Folder; // a link to a folder is not followed
        } else if (!link) {
            out.kind = FolderEntry::Kind::RegularFile;
        } else {
            // A link to a file: regular when what it leads to is a file on a disk. It is opened
            // without asking for any access, which never waits.
            CHandle target(::CreateFileW((base + found.cFileName).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
            BY_HANDLE_FILE_INFORMATION info {};
            if (target.Valid() && ::GetFileType(target.Get()) == FILE_TYPE_DISK &&
                ::GetFileInformationByHandle(target.Get(), &info) &&
                (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                out.kind = FolderEntry::Kind::RegularFile;
        }
        out.name = Utf8FromWide(found.cFileName);
        if (!out.name.empty() && !visit(out))
            break;
    } while (::FindNextFileW(list, &found));
    ::FindClose(list);
    return true;
}

bool GetFileSize(const std::string& path, uint64_t& size)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    const std::wstring wide = SystemPath(path);
    if (wide.empty() || !::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    size = static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    return true;
}

bool GetFileWriteTime(const std::string& path, std::time_t& time)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    const std::wstring wide = SystemPath(path);
    if (wide.empty() || !::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data))
        return false;
    time = TimeOf(data.ftLastWriteTime);
    return true;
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
    ReleaseLock(m_lockFd, m_lockHandle);
    if (m_fd >= 0)
        ::_close(m_fd);
    if (!m_tempName.empty() && !(m_removedWithHandle && m_fd >= 0))
        RemoveFile(JoinPath(m_folder, m_tempName));
}

bool CAtomicFile::Open()
{
    if (m_fd >= 0 || m_committed)
        return false;
    try {
        if (ResolveAndCheck() && CreateTemporary())
            return true;
        m_error = errno != 0 ? errno : EIO;
    } catch (...) {
        // out of memory for a path: as if the target could not be opened
        m_error = ENOMEM;
    }
    const bool removed = m_fd >= 0 && m_removedWithHandle;
    if (m_fd >= 0)
        ::_close(m_fd);
    m_fd = -1;
    if (!m_tempName.empty() && !removed)
        RemoveFile(JoinPath(m_folder, m_tempName));
    m_tempName.clear();
    return false;
}

bool CAtomicFile::ResolveAndCheck()
{
    std::string resolved;
    if (!ResolveLinks(m_targetPath, resolved))
        return false;
    if (!SplitTarget(resolved, m_folder, m_name)) {
        errno = EISDIR; // a path that ends in a separator names a folder
        return false;
    }
    const std::wstring folder = SystemPath(m_folder);
    const DWORD folderAttributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(folder.c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES || (folderAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        errno = ENOENT;
        return false;
    }
    const std::wstring target = SystemPath(JoinPath(m_folder, m_name));
    if (target.empty())
        return false;
    // What an update of the target that was ended halfway left is put back first.
    RestoreKeptCopy(m_folder, m_name);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND;
    }
    // A folder, or a file marked read-only: nothing a save may replace.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        errno = EISDIR;
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        errno = EACCES;
        return false;
    }
    // A device or a file this user may not write (or that another program keeps from writers).
    CHandle file(::CreateFileW(target.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
    FILE_STANDARD_INFO info {};
    if (!file.Valid()) {
        errno = EACCES;
        return false;
    }
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK) {
        errno = kErrorNotRegularFile;
        return false;
    }
    if (!::GetFileInformationByHandleEx(file.Get(), FileStandardInfo, &info, sizeof info)) {
        SetErrnoFromSystem();
        return false;
    }
    m_targetExists = true;
    m_inPlace = info.NumberOfLinks > 1;
    return true;
}

bool CAtomicFile::CreateTemporary()
{
    const uint32_t hash = NameHash(m_name);
    if (!m_batched)
        RemoveStaleTemporaries(m_folder, {hash});
    if (!m_inPlace) {
        HANDLE file = CreateTemporaryFile(m_folder, hash, m_tempName, m_removedWithHandle);
        if (file != INVALID_HANDLE_VALUE) {
            m_fd = DescriptorOf(file);
            return m_fd >= 0;
        }
        // A folder that takes no new files: a target that the user may write is updated in place.
        if (!m_targetExists || errno != EACCES)
            return false;
        m_inPlace = true;
    }
    HANDLE file = CreateScratch(m_folder, hash);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    m_fd = DescriptorOf(file);
    return m_fd >= 0;
}

bool CAtomicFile::Write(const void* data, size_t size)
{
    if (m_fd < 0 || m_failed)
        return false;
    if (!Allowed(FileStep::Write) || !WriteAll(HandleOf(m_fd), static_cast<const uint8_t*>(data), size)) {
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
    if (!Finish() || !Place(-1))
        return false;
    return true;
}

bool CAtomicFile::Finish()
{
    if (m_tempName.empty()) {
        Fail();
        return false;
    }
    const bool synced = Allowed(FileStep::Sync) && ::FlushFileBuffers(HandleOf(m_fd));
    // The temporary is kept from here on: a save that ends now leaves it for the next to remove.
    if (synced && m_removedWithHandle) {
        if (!Allowed(FileStep::CreateNamed) || !SetRemovedWithHandle(HandleOf(m_fd), false)) {
            ::_close(m_fd);
            m_fd = -1;
            m_tempName.clear();
            Fail();
            return false;
        }
        m_removedWithHandle = false;
    }
    // Locked before it is closed, so that it is never without an owner until it has its name.
    HANDLE lock = synced ? LockTemporary(SystemPath(JoinPath(m_folder, m_tempName))) : INVALID_HANDLE_VALUE;
    if (lock != INVALID_HANDLE_VALUE)
        KeepLock(lock, m_lockFd, m_lockHandle);
    const bool closeAllowed = Allowed(FileStep::Close);
    const bool closed = ::_close(m_fd) == 0;
    m_fd = -1;
    if (!synced || lock == INVALID_HANDLE_VALUE || !closed || !closeAllowed) {
        Fail();
        return false;
    }
    return true;
}

bool CAtomicFile::Place(int)
{
    if (m_failed || m_tempName.empty())
        return false;
    if (!Allowed(FileStep::Place)) {
        Fail();
        return false;
    }
    const std::wstring temporary = SystemPath(JoinPath(m_folder, m_tempName));
    const std::wstring target = SystemPath(JoinPath(m_folder, m_name));
    ::SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
    bool placed = false;
    if (!m_targetExists) {
        // A new file: named at once, never over a file that took the name meanwhile.
        placed = ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        if (!placed && ::GetLastError() == ERROR_ALREADY_EXISTS)
            m_targetExists = true;
    }
    if (!placed && m_targetExists) {
        // The old file's attributes, security and creation time go to the new content. The
        // attributes are given again afterwards where the system's replacement dropped them (Wine's).
        constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        const DWORD before = ::GetFileAttributesW(target.c_str());
        // The replacement must have no other handle open (Wine's refuses one): the lock goes just
        // before, which leaves only the moment of the call itself to a save that starts then.
        ReleaseLock(m_lockFd, m_lockHandle);
        placed = ::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                nullptr, nullptr) != 0;
        const DWORD after = placed ? ::GetFileAttributesW(target.c_str()) : INVALID_FILE_ATTRIBUTES;
        if (before != INVALID_FILE_ATTRIBUTES && after != INVALID_FILE_ATTRIBUTES && (before & kKept) != (after & kKept))
            ::SetFileAttributesW(target.c_str(), (after & ~kKept & ~FILE_ATTRIBUTE_NORMAL) | (before & kKept));
        if (!placed && ::GetLastError() == ERROR_FILE_NOT_FOUND &&
            ::GetFileAttributesW(temporary.c_str()) != INVALID_FILE_ATTRIBUTES)
            // The target went away meanwhile: the new file takes its name.
            placed = ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
    }
    if (!placed) {
        SetErrnoFromSystem();
        ::SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_HIDDEN);
        Fail();
        return false;
    }
    ReleaseLock(m_lockFd, m_lockHandle);
    m_tempName.clear();
    m_committed = true;
    return true;
}

// The content is written over the target's own, so that every hard link to it sees the new content.
// The old content is first copied aside under a name of its own, beside the target or, where the
// folder takes no new files, in the user's folder for kept copies; it keeps that name until the new
// content is durable, so that an update ended halfway is put back by the next open or save of the
// file (RestoreKeptCopy). On a failure it is put back at once.
bool CAtomicFile::CommitInPlace()
{
    HANDLE staged = HandleOf(m_fd);
    const std::wstring path = SystemPath(JoinPath(m_folder, m_name));
    CHandle target(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    std::vector<uint8_t> old;
    std::vector<uint8_t> content;
    bool ok = target.Valid() && Allowed(FileStep::Read) && ReadWhole(target.Get(), old) && ReadWhole(staged, content);
    CHandle kept;
    ok = ok && KeepOldContent(m_folder, m_name, target.Get(), old, kept);
    bool restored = true;
    if (ok) {
        const bool written = Allowed(FileStep::Place) && WriteWhole(target.Get(), content) &&
                             Allowed(FileStep::Sync) && ::FlushFileBuffers(target.Get());
        if (!written) {
            const int error = errno;
            restored = WriteWhole(target.Get(), old) && ::FlushFileBuffers(target.Get());
            errno = error;
            ok = false;
        }
    }
    // The kept copy goes once the target holds whole content again, new or old; if the old could not
    // be put back, the next open or save of the file tries again.
    if (kept.Valid() && restored)
        SetRemovedWithHandle(kept.Get(), true);
    kept.Reset();
    ::_close(m_fd);
    m_fd = -1;
    if (!ok) {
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

CAtomicFileBatch::CAtomicFileBatch() = default;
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
        // The others are made durable and closed under their temporary names: there is no flush of
        // a whole volume for a user, so each file is flushed as it is finished.
        if (!file->m_inPlace && !file->Finish()) {
            m_incomplete = true;
            return false;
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
    std::map<std::string, std::set<uint32_t>> folders;
    // Nothing takes its name unless every file is complete and durable; the in-place updates go
    // first, as each puts the old content back when it fails.
    bool complete = !m_incomplete;
    for (const auto& file : m_files)
        if (complete && file->m_inPlace)
            complete = file->Commit();
    for (const auto& file : m_files) {
        if (file->m_inPlace)
            continue;
        try {
            folders[file->m_folder].insert(NameHash(file->m_name));
        } catch (...) {
        }
        if (complete)
            complete = file->Place(-1);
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
    m_files.clear(); // the temporaries of those not placed go with them
    for (const auto& [folder, hashes] : folders)
        RemoveStaleTemporaries(folder, hashes);
    return ok;
}
