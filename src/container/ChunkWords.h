#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Word-at-a-time helpers shared by the chunk encodings.
namespace chunk {

constexpr uint64_t kEveryByte = 0x0101010101010101;

// Eight bytes as one word with the first byte in the low bits, on any machine.
inline uint64_t Load64(const uint8_t* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

inline void Store64(uint8_t* bytes, uint64_t word)
{
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    std::memcpy(bytes, &word, sizeof word);
}

// Index of the first zero byte of word, or 8. Borrows can only mark bytes above a real zero
// byte, so the lowest marked byte is exact.
inline size_t FirstZeroByte(uint64_t word)
{
    const uint64_t marks = (word - kEveryByte) & ~word & (kEveryByte << 7);
    return marks ? size_t(std::countr_zero(marks)) / 8 : 8;
}

inline size_t FirstNonzeroByte(uint64_t word) { return word ? size_t(std::countr_zero(word)) / 8 : 8; }

} // namespace chunk
