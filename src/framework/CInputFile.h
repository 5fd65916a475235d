#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// An existing regular file opened for reading, read front to back in the pieces a reader asks
// for, so that a reader can check a file's first bytes before it commits memory to the rest.
class CInputFile {
public:
    CInputFile() = default;
    ~CInputFile();
    CInputFile(const CInputFile&) = delete;
    CInputFile& operator=(const CInputFile&) = delete;

    // False when there is no such file, it is not a regular file (a folder, a FIFO: never waited
    // on) or it cannot be opened; Error() then says why.
    [[nodiscard]] bool Open(const std::string& path);
    // The errno value of the last Open() or Read() that failed (EISDIR for a folder,
    // kErrorNotRegularFile of Files.h for another file that is not a regular one, EIO for a file
    // that ended early), 0 when none did.
    int Error() const { return m_error; }
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // The size the file had when it was opened.
    uint64_t Size() const { return m_size; }

    // Reads exactly count bytes at the current position; false on an error or when the file
    // ends first (it was shortened under us).
    [[nodiscard]] bool Read(void* out, size_t count);

    // Reads up to count bytes at offset without moving the current position; the bytes read, fewer
    // at the file's end or on an error.
    size_t ReadAt(uint64_t offset, void* out, size_t count);

private:
    int m_fd = -1;
    uint64_t m_size = 0;
    int m_error = 0;
};

// Reads the first count bytes of the file at path (opened, read, closed: nothing else, no look at
// its size or kind first) and gives how many it got: fewer when the file is shorter, 0 when it
// cannot be opened or read (a folder). Like Open, never waits on a FIFO, which gives no bytes.
size_t ReadFileHead(const std::string& path, void* out, size_t count);
