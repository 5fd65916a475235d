/*
 * Builds a deflated zip archive in memory by giving minizip a table of file callbacks that work on
 * a byte vector. BuildZipArchive opens the archive with that table, and the library hands the same
 * MemoryStream to the callbacks, which share its position and failure flag. The finished bytes
 * reach the caller only after the library has closed the archive without an error.
 */
#include "export/ZipMembers.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <minizip/zip.h>
#include <zlib.h>

#include "framework/LocalTime.h"

namespace {

// The library's file calls on a block of memory that grows as it is written.
struct MemoryStream {
    // Borrowed: the vector must outlive the zipClose call, which still writes through it.
    std::vector<uint8_t>* bytes = nullptr;
    size_t position = 0;
    bool failed = false;
};

// What is returned here comes back to the other callbacks as their stream argument, so the
// MemoryStream set as opaque is the open file.
voidpf ZCALLBACK MemoryOpen(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK MemoryRead(voidpf, voidpf stream, void* data, uLong size)
{
    auto* memory = static_cast<MemoryStream*>(stream);
    const size_t available = memory->position < memory->bytes->size() ? memory->bytes->size() - memory->position : 0;
    const size_t count = std::min<size_t>(size, available);
    if (count)
        std::memcpy(data, memory->bytes->data() + memory->position, count);
    memory->position += count;
    return static_cast<uLong>(count);
}

uLong ZCALLBACK MemoryWrite(voidpf, voidpf stream, const void* data, uLong size)
{
    auto* memory = static_cast<MemoryStream*>(stream);
    try {
        // Only a write past the end grows the block. After a seek back, bytes are replaced in
        // place: 4 bytes at position 14 of a 100-byte block leave its size at 100.
        if (memory->position + size > memory->bytes->size())
            memory->bytes->resize(memory->position + size);
    } catch (const std::bad_alloc&) {
        // The exception must not travel through the library's C code, so it becomes a flag and a
        // short count.
        memory->failed = true;
        return 0;
    }
    if (size)
        std::memcpy(memory->bytes->data() + memory->position, data, size);
    memory->position += size;
    return size;
}

ZPOS64_T ZCALLBACK MemoryTell(voidpf, voidpf stream) { return static_cast<MemoryStream*>(stream)->position; }

long ZCALLBACK MemorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* memory = static_cast<MemoryStream*>(stream);
    const uint64_t base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? memory->position
                          : origin == ZLIB_FILEFUNC_SEEK_END ? memory->bytes->size()
                                                             : 0;
    // Testing offset by itself first keeps the sum from wrapping. Offsets are unsigned, so from
    // the end only 0 is accepted.
    if (offset > memory->bytes->size() || base + offset > memory->bytes->size())
        return -1;
    memory->position = static_cast<size_t>(base + offset);
    return 0;
}

int ZCALLBACK MemoryClose(voidpf, voidpf) { return 0; }

int ZCALLBACK MemoryError(voidpf, voidpf stream) { return static_cast<MemoryStream*>(stream)->failed ? 1 : 0; }

// Writes the whole block into the member opened last, in pieces the library's 32-bit length takes.
bool WriteMemberData(zipFile zip, const std::vector<uint8_t>& bytes)
{
    constexpr size_t kPiece = 1u << 30;
    for (size_t done = 0; done < bytes.size(); done += kPiece) {
        const size_t piece = std::min(bytes.size() - done, kPiece);
        if (zipWriteInFileInZip(zip, bytes.data() + done, static_cast<unsigned>(piece)) != ZIP_OK)
            return false;
    }
    return true;
}

} // namespace

unsigned long PackDosTime(std::time_t time)
{
    std::tm local{};
    if (!ToLocalTime(time, local))
        return 0;
    if (local.tm_year < 80)
        return (1u << 5 | 1u) << 16;
    if (local.tm_year > 80 + 127)
        return static_cast<unsigned long>(127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
    // tm_mon counts from 0, hence the + 1. For 2024-03-15 this gives 44 << 9 | 3 << 5 | 15 =
    // 22639.
    const auto date = static_cast<unsigned long>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    // Seconds are stored in steps of two; a leap second of 60 is taken as 59 and stored as 29.
    const auto clock =
        static_cast<unsigned long>(local.tm_hour << 11 | local.tm_min << 5 | std::min(local.tm_sec, 59) / 2);
    return date << 16 | clock;
}

bool BuildZipArchive(const std::vector<tag_ZIPENTRY>& entries, std::time_t time, std::vector<uint8_t>& archive)
{
    std::vector<uint8_t> bytes;
    MemoryStream stream;
    stream.bytes = &bytes;
    zlib_filefunc64_def io{MemoryOpen, MemoryRead,  MemoryWrite, MemoryTell,
                           MemorySeek, MemoryClose, MemoryError, &stream};
    zipFile zip = zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &io);
    if (!zip)
        return false;
    bool written = true;
    for (const tag_ZIPENTRY& entry : entries) {
        zip_fileinfo info{};
        info.dosDate = PackDosTime(time);
        if (zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 0) !=
            ZIP_OK) {
            written = false;
            break;
        }
        const bool data = WriteMemberData(zip, entry.bytes);
        // The close comes first in the test so that the member is closed even when its data
        // failed.
        if (zipCloseFileInZip(zip) != ZIP_OK || !data) {
            written = false;
            break;
        }
    }
    // Called after a failed member too, because it frees the library's handle. It also writes the
    // central directory, so its result counts.
    const bool closed = zipClose(zip, nullptr) == ZIP_OK;
    if (!written || !closed || stream.failed)
        return false;
    // Reached only on success; after a failure the caller's vector is as it was.
    archive = std::move(bytes);
    return true;
}
