/*
 * Holds at most one open regular file and reads it front to back; descriptor and size are set
 * together, so a failed Open leaves neither.
 */
#include "framework/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CRegularFile::~CRegularFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CRegularFile::Open(const std::string& path)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    // Non-blocking so that opening a FIFO returns at once; reads of a regular file are not
    // affected.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool CRegularFile::ReadExactly(uint8_t* out, size_t count)
{
    if (m_fd < 0)
        return false;
    while (count > 0) {
        // One read may deliver fewer bytes than asked, so the loop goes on until count is met;
        // zero means the end of the file and counts as failure.
        const ssize_t got = ::read(m_fd, out, count);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}
