/*
 * Implements CInputFile and ReadFileHead on Windows. Open goes through CreateFileW to get the
 * sharing modes and the file type, then wraps the handle in a C runtime descriptor, since the
 * class stores an int. Read and ReadAt take the handle back out of the descriptor and call
 * ReadFile on it. System errors are turned into errno values, so callers of Error() see the same
 * kind of code as on POSIX.
 */
#include "framework/CInputFile.h"
#include "framework/Files.h"
#include "framework/Paths.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <io.h>

namespace {

// Several system errors share one errno value: a sharing or lock violation, for example, reads as
// EACCES. Codes not listed become EIO.
int ErrnoOfSystemError(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

} // namespace

CInputFile::~CInputFile() { Close(); }

bool CInputFile::Open(const std::string& path)
{
    Close();
    m_error = 0;
    RestoreInterruptedUpdate(path);
    const std::wstring wide = SystemPath(path);
    // An empty converted path is reported as a file that does not exist, without asking the
    // system.
    if (wide.empty()) {
        m_error = ENOENT;
        return false;
    }
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open; a pipe or a device is refused by
    // its type, before anything is read from it.
    HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Saved at once, because GetFileAttributesW below may replace the thread's last error.
        const DWORD error = ::GetLastError();
        // A folder is refused with "access denied"; say what it is.
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        m_error = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                      ? EISDIR
                      : ErrnoOfSystemError(error);
        return false;
    }
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        m_error = kErrorNotRegularFile;
        ::CloseHandle(file);
        return false;
    }
    LARGE_INTEGER size {};
    if (!::GetFileSizeEx(file, &size) || size.QuadPart < 0) {
        m_error = ErrnoOfSystemError(::GetLastError());
        ::CloseHandle(file);
        return false;
    }
    // On success the descriptor owns the handle, and closing the descriptor closes both. Until
    // then each failure path has to close the handle itself.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        m_error = EMFILE;
        ::CloseHandle(file);
        return false;
    }
    m_fd = fd;
    m_size = static_cast<uint64_t>(size.QuadPart);
    return true;
}

void CInputFile::Close()
{
    if (m_fd >= 0)
        ::_close(m_fd);
    m_fd = -1;
    m_size = 0;
}

bool CInputFile::Read(void* out, size_t count)
{
    if (m_fd < 0)
        return false;
    // Borrowed from the descriptor; it must not be closed here.
    HANDLE file = reinterpret_cast<HANDLE>(::_get_osfhandle(m_fd));
    auto* bytes = static_cast<uint8_t*>(out);
    while (count > 0) {
        // ReadFile takes a 32-bit length, so large requests are split: 2.5 GiB is read as 1 GiB, 1
        // GiB and 0.5 GiB.
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(file, bytes, piece, &got, nullptr)) {
            m_error = ErrnoOfSystemError(::GetLastError());
            return false;
        }
        if (got == 0) {
            m_error = EIO; // the file ended early: it was shortened under us
            return false;
        }
        bytes += got;
        count -= got;
    }
    return true;
}

size_t CInputFile::ReadAt(uint64_t offset, void* out, size_t count)
{
    if (m_fd < 0)
        return 0;
    HANDLE file = reinterpret_cast<HANDLE>(::_get_osfhandle(m_fd));
    auto* bytes = static_cast<uint8_t*>(out);
    size_t done = 0;
    // Each read names its own offset; the file pointer it moves is put back afterwards so that
    // Read() goes on where it was.
    LARGE_INTEGER current {};
    const LARGE_INTEGER zero {};
    // A zero move from the current position only reports where the file pointer stands.
    const bool kept = ::SetFilePointerEx(file, zero, &current, FILE_CURRENT) != 0;
    while (done < count) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
        OVERLAPPED at {};
        // The 64-bit offset is passed in two halves: 0x180000000 becomes Offset 0x80000000 and
        // OffsetHigh 1.
        const uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD got = 0;
        if (!::ReadFile(file, bytes + done, piece, &got, &at)) {
            // With an OVERLAPPED offset at or past the end, ReadFile fails with ERROR_HANDLE_EOF.
            // That is an ordinary short read, so m_error stays as it was.
            if (::GetLastError() != ERROR_HANDLE_EOF)
                m_error = ErrnoOfSystemError(::GetLastError());
            break;
        }
        if (got == 0)
            break;
        done += got;
    }
    // Skipped when the position could not be read: current would still be 0, and Read() would
    // start again from the front.
    if (kept)
        ::SetFilePointerEx(file, current, nullptr, FILE_BEGIN);
    return done;
}

size_t ReadFileHead(const std::string& path, void* out, size_t count)
{
    const std::wstring wide = SystemPath(path);
    if (wide.empty())
        return 0;
    HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    // A pipe or a device gives nothing: only a file on disk has a head to read.
    size_t done = 0;
    if (::GetFileType(file) == FILE_TYPE_DISK) {
        auto* bytes = static_cast<uint8_t*>(out);
        while (done < count) {
            const DWORD piece = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
            DWORD got = 0;
            // An error and the end of the file both just stop the loop; the caller sees only a
            // smaller count.
            if (!::ReadFile(file, bytes + done, piece, &got, nullptr) || got == 0)
                break;
            done += got;
        }
    }
    ::CloseHandle(file);
    return done;
}
