#include "container/ChunkRepeat.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "container/ChunkCodec.h"

namespace chunk {

namespace {

// Back-references reach 1 to 32 bytes back and copy 1 to 8 bytes: five bits of distance and three
// of length in one control byte. 0xFF, which would copy 8 bytes from 1 back, marks a literal
// instead. The encoder never needs that copy: its source may not reach into the bytes being
// encoded, so a match 1 byte back is only ever one byte long.
constexpr size_t kRepeatWindow = 32;
constexpr size_t kMaxRepeatCopy = 8;
constexpr uint8_t kRepeatLiteral = 0xFF;

// Longest earlier copy of the bytes at q within the window, never reaching into q itself; among
// equally long ones the farthest back. Returns the length (0 if none) and its start in from.
size_t FindRepeat(const uint8_t* in, size_t size, size_t q, size_t& from)
{
    size_t best = 0;
    const size_t start = q > kRepeatWindow ? q - kRepeatWindow : 0;
    const size_t maxHere = std::min(kMaxRepeatCopy, size - q);
    for (size_t r = start; r < q && best < maxHere; ++r) {
        if (in[r] != in[q])
            continue;
        const size_t limit = std::min(maxHere, q - r);
        size_t length = 1;
        while (length < limit && in[q + length] == in[r + length])
            ++length;
        if (length > best) {
            best = length;
            from = r;
        }
    }
    return best;
}

} // namespace

uint64_t MaxRepeatStreamSize() { return 2 * uint64_t(kRepeatWorkAreaSize); }

bool DecodeRepeat(const ChunkBytes& in, ChunkBytes& out)
{
    // No input byte yields more than kMaxRepeatCopy bytes, so small inputs need less than the
    // whole work area; the limit on the output stays the same.
    const size_t capacity = std::min(kRepeatWorkAreaSize, in.size() * kMaxRepeatCopy);
    const auto work = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    size_t produced = 0;
    size_t pos = 0;
    while (pos < in.size()) {
        const uint8_t control = in[pos++];
        if (control == kRepeatLiteral) {
            if (pos == in.size() || produced == capacity)
                return false;
            work[produced++] = in[pos++];
            continue;
        }
        const size_t back = kRepeatWindow - (control >> 3);
        const size_t count = size_t(control & 7) + 1;
        if (back > produced || capacity - produced < count)
            return false;
        uint8_t* const to = work.get() + produced;
        const uint8_t* const from = to - back;
        if (back >= kMaxRepeatCopy && capacity - produced >= kMaxRepeatCopy) {
            // The whole source lies behind: one 8-byte move, the excess overwritten later.
            std::memcpy(to, from, kMaxRepeatCopy);
        } else {
            // Byte by byte: a source close behind overlaps what is being written.
            for (size_t i = 0; i < count; ++i)
                to[i] = from[i];
        }
        produced += count;
    }
    out.assign(work.get(), work.get() + produced);
    return true;
}

// Each input byte costs at most two output bytes.
ChunkBytes EncodeRepeat(const uint8_t* in, size_t size)
{
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(2 * size);
    size_t written = 0;
    size_t q = 0;
    while (q < size) {
        size_t from = 0;
        const size_t length = FindRepeat(in, size, q, from);
        if (length == 0) {
            buffer[written++] = kRepeatLiteral;
            buffer[written++] = in[q++];
            continue;
        }
        buffer[written++] = static_cast<uint8_t>((from + kRepeatWindow - q) << 3 | (length - 1));
        q += length;
    }
    return ChunkBytes(buffer.get(), buffer.get() + written);
}

} // namespace chunk
