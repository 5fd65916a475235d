#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Reads the whole of an existing file. False when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);

// Size of an existing regular file; false when there is none.
bool GetFileSize(const std::string& path, uint64_t& size);

// Last-write time of an existing file; false when there is none.
bool GetFileWriteTime(const std::string& path, std::time_t& time);

// A file written beside its target under a temporary name and renamed over the target only by
// Commit(), so a failed save never leaves a half-written file in place of a good one. If the
// object is destroyed without a successful Commit() the temporary file is removed.
class CAtomicFile {
public:
    explicit CAtomicFile(std::string targetPath);
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Creates the temporary file; false when the target's folder cannot take it.
    bool Open();
    bool Write(const void* data, size_t size);
    // Flushes, closes and renames over the target. False (and the target untouched) on any error.
    bool Commit();

    // Path of the temporary file, for writers that need to create it themselves (the Zip writer).
    // Valid after ReserveTempPath() or Open().
    const std::string& GetTempPath() const { return m_tempPath; }
    // Picks a temporary name without opening it; Commit() then only renames.
    bool ReserveTempPath();

private:
    std::string m_targetPath;
    std::string m_tempPath;
    int m_fd = -1;
    bool m_failed = false;
    bool m_committed = false;
};

// Writes the whole block through a CAtomicFile.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);
