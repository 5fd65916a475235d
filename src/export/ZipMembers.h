#pragma once
// Archives made in memory, over minizip, for packages small enough to be held whole.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// One member of an archive.
struct tag_ZIPENTRY {
    std::string name; // path inside the archive, '/' between folders
    std::vector<uint8_t> bytes;
};

// A time in local time, packed as an MS-DOS date (high 16 bits) and time (low 16 bits). Times the
// packed form cannot hold become the nearest it can: the first moment of 1980, or the last
// two-second step of 2107. 0 when the time cannot be converted.
unsigned long PackDosTime(std::time_t time);

// The bytes of an archive holding the entries in order, deflated at level 9 and stamped with time.
// False when the library refuses or memory runs out; never throws.
bool BuildZipArchive(const std::vector<tag_ZIPENTRY>& entries, std::time_t time, std::vector<uint8_t>& archive);
