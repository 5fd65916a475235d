#include "container/ChunkRotate.h"

#include <bit>
#include <cstddef>

#include "container/ChunkWords.h"

namespace chunk {

namespace {

// Byte i is rotated by 1, 3, 5, 7, 1, ... bits: right when decoding, left when encoding. A left
// rotation by r is a right rotation by 8 - r, so one routine serves both.
constexpr int kRightRotations[4] = {1, 3, 5, 7};
constexpr int kLeftAsRightRotations[4] = {7, 5, 3, 1};

// Rotates byte i right by amounts[i % 4], eight bytes at a time: for each amount, shift the whole
// word both ways and keep only the bits that stay inside the bytes of that amount.
void RotateBytesRight(ChunkBytes& data, const int (&amounts)[4])
{
    uint64_t lowBits[4];
    uint64_t highBits[4];
    for (int lane = 0; lane < 4; ++lane) {
        const uint64_t bytesOfLane = uint64_t(0xFF) << (8 * lane) | uint64_t(0xFF) << (8 * (lane + 4));
        const unsigned r = unsigned(amounts[lane]);
        lowBits[lane] = bytesOfLane & ((0xFFu >> r) * kEveryByte);
        highBits[lane] = bytesOfLane & (((0xFFu << (8 - r)) & 0xFF) * kEveryByte);
    }
    uint8_t* bytes = data.data();
    const size_t size = data.size();
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const uint64_t word = Load64(bytes + i);
        uint64_t rotated = 0;
        for (int lane = 0; lane < 4; ++lane) {
            const unsigned r = unsigned(amounts[lane]);
            rotated |= (word >> r & lowBits[lane]) | (word << (8 - r) & highBits[lane]);
        }
        Store64(bytes + i, rotated);
    }
    for (; i < size; ++i)
        bytes[i] = std::rotr(bytes[i], amounts[i % 4]);
}

} // namespace

void DecodeRotated(ChunkBytes& data) { RotateBytesRight(data, kRightRotations); }

void EncodeRotated(ChunkBytes& data)
{
    RotateBytesRight(data, kLeftAsRightRotations);
    data.shrink_to_fit();   // never throws: a failed request is simply not granted
}

} // namespace chunk
