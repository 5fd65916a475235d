#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "container/CDatHeader.h"
#include "container/ChunkCodec.h"

class CInputFile;

// Reads a package object (any type but 7 and 10-15). Silent on every refusal except
// "Error Opening File" and "Could Not Allocate Memory For Chunk Data", which it shows with the
// error icon. The entry's index is -1 and its path is path made absolute (AbsolutePath).
[[nodiscard]] std::unique_ptr<CDatHeader> ReadPackageObject(const std::string& path);

// ReadPackageObject without "Error Opening File": when the file is no package DAT, refusal
// receives why, as a clause about the file ("it is a scenery group, ..."; kUnreadableFile when it
// cannot be opened), or is empty when the file does not look like an object file at all.
[[nodiscard]] std::unique_ptr<CDatHeader> ProbePackageObject(const std::string& path, std::string& refusal);
inline constexpr const char* kUnreadableFile = "it cannot be read";

// The document's reading of the object file open in file, read from its start: the 21 bytes of
// header, encoding and length first, checked in order, then the encoded data once, straight into
// chunk.data. On failure returns false with the message of the first check that failed
// ("Can't Read Object Type", "Actual File Size Does Not Match Header Value",
// "Could Not Allocate Memory For Chunk Data", "Error While Expanding SC6 Chunk",
// "Invalid Checksum", or "Error Opening File" when the file cannot be read to its end); header is
// filled whenever the file reached the type check, and chunk.data is left empty. A file of 21
// bytes or less, which the document refuses before calling this, gives "File Too Small".
[[nodiscard]] bool ReadObjectFileForDocument(CInputFile& file, tag_DATHEADER& header, tag_DATCHUNK& chunk, std::string& error);
