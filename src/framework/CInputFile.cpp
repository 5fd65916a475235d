/*
 * Reads regular files through POSIX descriptors. Open checks the kind of file and records its
 * size; Read then moves the descriptor's own position, while ReadAt uses pread and leaves that
 * position alone. ReadFileHead works on a descriptor of its own and touches no CInputFile state.
 */
#include "framework/CInputFile.h"

#include "framework/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CInputFile::~CInputFile() { Close(); }

bool CInputFile::Open(const std::string& path)
{
    Close();
    // Non-blocking so that opening a FIFO returns at once (and is then refused as not a regular
    // file) instead of waiting for a writer; reads of a regular file are not affected.
    m_error = 0;
    // Must come before the open, so that the descriptor refers to the file as this call leaves it.
    RestoreInterruptedUpdate(path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        m_error = errno;
        ::close(fd);
        return false;
    }
    // A folder can be opened read-only, so it is refused here. The check is on the descriptor, not
    // the path, and so concerns the very file that was opened.
    if (!S_ISREG(info.st_mode) || info.st_size < 0) {
        m_error = S_ISDIR(info.st_mode) ? EISDIR : kErrorNotRegularFile;
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = static_cast<uint64_t>(info.st_size);
    return true;
}

void CInputFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Makes a second Close, such as the destructor's, do nothing. m_error is kept for the caller.
    m_fd = -1;
    m_size = 0;
}

bool CInputFile::Read(void* out, size_t count)
{
    if (m_fd < 0)
        return false;
    auto* bytes = static_cast<uint8_t*>(out);
    while (count > 0) {
        const ssize_t got = ::read(m_fd, bytes, count);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes is the end of the file and sets no errno, hence EIO. Bytes already
        // read stay in out.
        if (got <= 0) {
            m_error = got == 0 ? EIO : errno;
            return false;
        }
        bytes += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

size_t ReadFileHead(const std::string& path, void* out, size_t count)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return 0;
    auto* bytes = static_cast<uint8_t*>(out);
    size_t got = 0;
    while (got < count) {
        const ssize_t read = ::read(fd, bytes + got, count - got);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            break;
        got += static_cast<size_t>(read);
    }
    ::close(fd);
    return got;
}

size_t CInputFile::ReadAt(uint64_t offset, void* out, size_t count)
{
    if (m_fd < 0)
        return 0;
    size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(m_fd, static_cast<uint8_t*>(out) + done, count - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // Unlike in Read, reaching the end is no error here and leaves m_error alone.
        if (got <= 0) {
            if (got < 0)
                m_error = errno;
            break;
        }
        done += static_cast<size_t>(got);
    }
    return done;
}
