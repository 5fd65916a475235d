#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// An existing regular file opened for reading, closed with the object. Opening never waits: a
// FIFO, a device or a folder is refused at once instead of blocking on a writer.
class CRegularFile {
public:
    CRegularFile() = default;
    ~CRegularFile();
    CRegularFile(const CRegularFile&) = delete;
    CRegularFile& operator=(const CRegularFile&) = delete;

    // False when path names no regular file that can be opened for reading.
    bool Open(const std::string& path);
    // The size when it was opened.
    uint64_t GetSize() const { return m_size; }
    // The next count bytes; false on a short read (the file changed under us or the device
    // failed).
    bool ReadExactly(uint8_t* out, size_t count);

private:
    int m_fd = -1;
    uint64_t m_size = 0;
};
