#pragma once
// Installed-object files for the index and the checks: member objects that name a primary group,
// OpenRCT2 objects as loose object.json files and as .parkobj archives.
#include <string>
#include <utility>
#include <vector>

#include "support/FixtureFiles.h"

// The plain data of an object of type 1-4 or 6: zeroed fixed data of the type's size, an en-GB
// name, and the 16-byte header of its primary scenery group (all 0xFF when group8 is nullptr).
Bytes MakeMemberData(uint8_t type, const std::string& englishName, const char* group8);
Bytes MakeMemberFile(uint8_t type, const char* name8, const std::string& englishName, const char* group8);

// The text of an object.json; an empty originalId, englishName or sceneryGroup leaves that field out.
std::string ObjectJson(const std::string& id, const std::string& objectType, const std::string& originalId,
                       const std::string& englishName, const std::string& sceneryGroup = std::string());
// A Zip archive holding object.json (and one image), as OpenRCT2 packs an object.
void WriteParkObj(const std::string& path, const std::string& objectJson);
// A Zip archive of these members (name, bytes), in this order.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members);
void WriteText(const std::string& path, const std::string& text);

// The originalId of a header of the given flags, name and checksum.
std::string OriginalId(uint32_t flags, const char* name8, uint32_t checksum);
// The header stored in an object file's first 16 bytes.
tag_DATHEADER HeaderOf(const Bytes& objectFile);
