#pragma once
#include <cstddef>
#include <cstdint>

#include "container/ObjectType.h"

// The 16-byte object header as stored in object files (little-endian).
struct tag_DATHEADER {
    static constexpr size_t kSize = 16;

    uint32_t flags = 0;     // byte 0: object type and source nibble (ObjectType.h)
    uint8_t name[8] = {};   // 8 single-byte characters, no terminator
    uint32_t checksum = 0;

    // bytes must hold kSize bytes.
    static tag_DATHEADER FromBytes(const uint8_t* bytes);
    void ToBytes(uint8_t* out) const;

    uint8_t FlagsByte0() const { return static_cast<uint8_t>(flags & 0xFF); }
    uint8_t GetType() const { return FlagsByte0() & kObjectTypeMask; }
    bool IsStock() const { return (FlagsByte0() & kSourceNibble) != 0; }
};

// The game's checksum over flags byte 0, the 8 name bytes and the data block.
uint32_t ObjectChecksum(const tag_DATHEADER& header, const uint8_t* data, size_t length);
// Plain byte-at-a-time form, kept as the reference the fast one is tested against.
uint32_t ObjectChecksumReference(const tag_DATHEADER& header, const uint8_t* data, size_t length);
