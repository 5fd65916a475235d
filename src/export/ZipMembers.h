#pragma once
// Pieces shared by the archive writers, over minizip.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <minizip/zip.h>

// A time in local time, packed as an MS-DOS date (high 16 bits) and time (low 16 bits). Times
// before 1980, which the packed form cannot hold, become the first day it can; 0 when the time
// cannot be converted.
uLong PackDosTime(std::time_t time);

// Writes the whole block into the member opened last, in pieces the library's 32-bit length can
// take. False when the library refuses a piece.
bool WriteZipMemberData(zipFile zip, const uint8_t* data, size_t size);

// One member of an archive made in memory.
struct tag_ZIPENTRY {
    std::string name;           // path inside the archive, '/' between folders
    std::vector<uint8_t> bytes;
};

// Writes the entries, deflated and stamped with time, into a new archive at path (the name kept
// as given). The archive is made under a temporary name beside the target and replaces it only
// once complete, so a failure leaves any old file as it was. False on any failure; shows nothing.
bool WriteZipArchive(const std::string& path, const std::vector<tag_ZIPENTRY>& entries, std::time_t time);
