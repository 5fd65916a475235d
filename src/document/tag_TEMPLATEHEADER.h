#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "container/tag_DATHEADER.h"
#include "document/tag_SBKEL.h"

// The 88-byte header at the start of a template file's decoded body (little-endian).
struct tag_TEMPLATEHEADER {
    static constexpr size_t kSize = 88;

    uint8_t flags = 0;          // object type and stock flag, as flags byte 0 of an object header
    uint32_t stringCounts[3] = {};
    uint32_t packageCount = 0;
    uint32_t imageCount = 0;
    uint32_t objectPathFollows = 0; // nonzero: one object file path record ends the body
    // Records of small scenery after those: its primary group header (16 bytes) when nonzero,
    // then this many bytes of frame offsets. Templates written before they existed hold zeros
    // in their place and read as they always did.
    uint32_t sceneryGroupFollows = 0;
    uint32_t frameOffsetCount = 0;

    // bytes must hold kSize bytes.
    static tag_TEMPLATEHEADER FromBytes(const uint8_t* bytes);
    void ToBytes(uint8_t* out) const;

    uint8_t GetType() const { return flags & kObjectTypeMask; }
    bool IsStock() const { return (flags & kSourceNibble) != 0; }
    // Bytes that the records announced by the counts take after the fixed data.
    uint64_t RecordBytes() const;
};

constexpr size_t kStringRecordSize = 257;
constexpr size_t kPathRecordSize = 256;
// Longest text or path a record holds; the record always keeps a terminator.
constexpr size_t kRecordTextMax = 255;

// Stands in for an object header when the template file's checksum is computed: flags byte 0x00
// and the name "CORVANE ". Reader and writer must agree on it.
tag_DATHEADER TemplatePseudoHeader();

// Appends a 257-byte string record: the language, then the text cut to 255 bytes (and at an
// embedded zero byte, which the record could not tell from its end), zero-filled. A cut text ends
// where a character of its language's text ends, never inside a three-byte 0xFF code.
void AppendStringRecord(std::vector<uint8_t>& body, const tag_SBKEL& element);
// Appends a 256-byte path record holding at most 255 characters, zero-filled.
void AppendPathRecord(std::vector<uint8_t>& body, const std::string& path);

// record must hold kStringRecordSize bytes. The text ends at the first zero byte of the record,
// or at the record's end when it has none.
tag_SBKEL ReadStringRecord(const uint8_t* record);
// record must hold kPathRecordSize bytes; reads at most 255 characters.
std::string ReadPathRecord(const uint8_t* record);
