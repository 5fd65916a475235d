#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "container/CDatHeader.h"
#include "container/ChunkCodec.h"

// Reads a package object (any type but 7 and 10-15). Silent on every refusal except
// "Error Opening File" and "Could Not Allocate Memory For Chunk Data", which it shows with the
// error icon. The entry's index is -1.
std::unique_ptr<CDatHeader> ReadPackageObject(const std::string& path);

// 2 for an image file that can become a sprite (a 256-colour BMP, any PNG; see ImageFormats.h),
// 1 for an object file ReadPackageObject accepts, 0 otherwise.
int ClassifyDroppedFile(const std::string& path);

// The document's reading of an object file whose whole contents are in file (at least 22 bytes):
// header and chunk are filled, the chunk decoded and its checksum confirmed. On failure returns
// false with the message of the first check that failed ("Can't Read Object Type",
// "Actual File Size Does Not Match Header Value", "Could Not Allocate Memory For Chunk Data",
// "Error While Expanding SC6 Chunk", "Invalid Checksum"); header is filled whenever the file
// reached the type check, and chunk.data is left empty. A file of 21 bytes or less, which the
// document refuses before calling this, gives "File Too Small".
bool ReadObjectFileForDocument(const std::vector<uint8_t>& file, tag_DATHEADER& header,
                               tag_DATCHUNK& chunk, std::string& error);
