#include "framework/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out)
{
    out.clear();
    // Non-blocking so that opening a FIFO returns at once (and is then refused as not a regular
    // file) instead of waiting for a writer; reads of a regular file are not affected.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    try {
        out.resize(static_cast<size_t>(info.st_size));
    } catch (...) {
        ok = false;
    }
    size_t done = 0;
    while (ok && done < out.size()) {
        const ssize_t got = ::read(fd, out.data() + done, out.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    if (!ok)
        out.clear();
    return ok;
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

CAtomicFile::CAtomicFile(std::string targetPath) : m_targetPath(std::move(targetPath)) {}

CAtomicFile::~CAtomicFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
}

bool CAtomicFile::ReserveTempPath()
{
    std::string pattern = m_targetPath + ".tmp-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    ::fchmod(fd, 0644);
    ::close(fd);
    m_tempPath = pattern;
    return true;
}

bool CAtomicFile::Open()
{
    std::string pattern = m_targetPath + ".tmp-XXXXXX";
    m_fd = ::mkstemp(pattern.data());
    if (m_fd < 0)
        return false;
    m_tempPath = pattern;
    ::fchmod(m_fd, 0644);
    return true;
}

bool CAtomicFile::Write(const void* data, size_t size)
{
    if (m_fd < 0 || m_failed)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(m_fd, bytes + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            m_failed = true;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

bool CAtomicFile::Commit()
{
    if (m_tempPath.empty() || m_failed)
        return false;
    if (m_fd >= 0) {
        const bool synced = ::fsync(m_fd) == 0;
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        if (!synced || !closed)
            return false;
    }
    if (::rename(m_tempPath.c_str(), m_targetPath.c_str()) != 0)
        return false;
    m_committed = true;
    return true;
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size)
{
    CAtomicFile file(path);
    return file.Open() && file.Write(data, size) && file.Commit();
}
