#include "container/tag_DATHEADER.h"

#include <bit>
#include <cstring>

#include "framework/LittleEndian.h"

const char* const kObjectTypeNames[kNamedObjectTypes] = {
    "Ride / Attraction", "Small Scenery", "Large Scenery", "Walls",
    "Path Signs",        "Paths",         "Path Extras",   "Scenery Group",
};

namespace {

constexpr uint32_t kChecksumStart = 0xF369A75B;
constexpr size_t kLaneCount = 32;

// XOR into the low byte leaves the upper 24 bits alone, so a plain XOR with the byte is exact.
uint32_t FeedByte(uint32_t value, uint8_t byte) { return std::rotl(value ^ byte, 11); }

uint32_t FeedBytes(uint32_t value, const uint8_t* data, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        value = FeedByte(value, data[i]);
    return value;
}

uint32_t StateAfterHeader(const tag_DATHEADER& header)
{
    uint32_t value = FeedByte(kChecksumStart, header.FlagsByte0());
    return FeedBytes(value, header.name, sizeof header.name);
}

// Rotation is linear over XOR, so after n more bytes the state is
//   rotl(v, 11n) ^ XOR over i of rotl(byte_i, 11(n - i)).
// 11 * 32 is a multiple of 32, so bytes whose positions differ by 32 get the same rotation: they
// can be XOR-folded into 32 lanes first, and each lane rotated once at the end.
uint32_t FeedBytesFolded(uint32_t value, const uint8_t* data, size_t length)
{
    uint64_t wide[8] = {};
    size_t pos = 0;
    for (; pos + 64 <= length; pos += 64) {
        uint64_t block[8];
        std::memcpy(block, data + pos, sizeof block);   // any alignment
        for (int i = 0; i < 8; ++i)
            wide[i] ^= block[i];
    }
    // Both halves of a 64-byte block fall on the same lanes.
    for (int i = 0; i < 4; ++i)
        wide[i] ^= wide[i + 4];

    uint8_t lanes[kLaneCount];
    std::memcpy(lanes, wide, sizeof lanes);   // byte order as loaded, so lane j is position j mod 32
    for (; pos < length; ++pos)
        lanes[pos % kLaneCount] ^= data[pos];

    uint32_t result = std::rotl(value, static_cast<int>((length % kLaneCount) * 11 % kLaneCount));
    for (size_t lane = 0; lane < kLaneCount; ++lane) {
        const size_t distance = (length - lane) % kLaneCount;   // wraps harmlessly for empty lanes
        result ^= std::rotl(uint32_t(lanes[lane]), static_cast<int>(distance * 11 % kLaneCount));
    }
    return result;
}

} // namespace

tag_DATHEADER tag_DATHEADER::FromBytes(const uint8_t* bytes)
{
    tag_DATHEADER header;
    header.flags = ReadU32(bytes);
    std::memcpy(header.name, bytes + 4, sizeof header.name);
    header.checksum = ReadU32(bytes + 12);
    return header;
}

void tag_DATHEADER::ToBytes(uint8_t* out) const
{
    WriteU32(out, flags);
    std::memcpy(out + 4, name, sizeof name);
    WriteU32(out + 12, checksum);
}

uint32_t ObjectChecksum(const tag_DATHEADER& header, const uint8_t* data, size_t length)
{
    const uint32_t value = StateAfterHeader(header);
    if (length < 2 * kLaneCount)
        return FeedBytes(value, data, length);
    return FeedBytesFolded(value, data, length);
}

uint32_t ObjectChecksumReference(const tag_DATHEADER& header, const uint8_t* data, size_t length)
{
    return FeedBytes(StateAfterHeader(header), data, length);
}
