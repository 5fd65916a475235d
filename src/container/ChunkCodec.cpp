#include "container/ChunkCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

namespace {

// Encoding 1 control bytes: 0..127 start c + 1 literal bytes, 128..255 repeat the next byte
// 257 - c times. The encoder keeps both kinds within 125 bytes.
constexpr size_t kMaxEncodedRun = 125;
// Encoding 2 back-references reach 1 to 32 bytes back and copy 1 to 8 bytes.
constexpr size_t kRepeatWindow = 32;
constexpr size_t kMaxRepeatCopy = 8;
constexpr uint8_t kRepeatLiteral = 0xFF;

size_t RepeatCount(uint8_t control) { return 257u - control; }

constexpr uint64_t kEveryByte = 0x0101010101010101;

// Eight bytes as one word with the first byte in the low bits, on any machine.
uint64_t Load64(const uint8_t* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

void Store64(uint8_t* bytes, uint64_t word)
{
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    std::memcpy(bytes, &word, sizeof word);
}

// Index of the first zero byte of word, or 8. Borrows can only mark bytes above a real zero
// byte, so the lowest marked byte is exact.
size_t FirstZeroByte(uint64_t word)
{
    const uint64_t marks = (word - kEveryByte) & ~word & (kEveryByte << 7);
    return marks ? size_t(std::countr_zero(marks)) / 8 : 8;
}

size_t FirstNonzeroByte(uint64_t word) { return word ? size_t(std::countr_zero(word)) / 8 : 8; }

// First pass of run-length decoding: the output size, or false when a run reaches past the end
// of the input or the output could not be described by a chunk's 32-bit length. A run that
// reaches past the end leaves the walk beyond the input, so one test at the end catches it.
bool MeasureRunLength(const uint8_t* in, size_t size, size_t& outSize)
{
    size_t total = 0;
    size_t pos = 0;
    while (pos < size) {
        const uint8_t control = in[pos];
        if (control < 0x80) {
            pos += size_t(control) + 2;
            total += size_t(control) + 1;
        } else {
            pos += 2;
            total += RepeatCount(control);
        }
    }
    if (pos != size || total > std::numeric_limits<uint32_t>::max())
        return false;
    outSize = total;
    return true;
}

// Room that lets a run be written in whole 16-byte blocks: the longest run (129 bytes) rounded up,
// and the bytes after the control byte that a literal run reads.
constexpr size_t kExpandSlack = 160;
constexpr size_t kBlock = 16;

// Away from the ends of the buffers every run is written as whole 16-byte blocks, which compile
// to single vector moves, and at least two of them, so that the many short runs take no loop; a
// later run overwrites whatever a block wrote past the end of its own run. Advances in and out
// as far as it got.
void ExpandRunLengthBlocks(const uint8_t*& in, const uint8_t* inEnd, uint8_t*& out, const uint8_t* outEnd)
{
    while (size_t(inEnd - in) >= kExpandSlack && size_t(outEnd - out) >= kExpandSlack) {
        const uint8_t control = in[0];
        if (control < 0x80) {
            const size_t count = size_t(control) + 1;
            std::memcpy(out, in + 1, 2 * kBlock);
            for (size_t done = 2 * kBlock; done < count; done += kBlock)
                std::memcpy(out + done, in + 1 + done, kBlock);
            in += count + 1;
            out += count;
        } else {
            const size_t count = RepeatCount(control);
            const uint8_t byte = in[1];
            std::memset(out, byte, 2 * kBlock);
            for (size_t done = 2 * kBlock; done < count; done += kBlock)
                std::memset(out + done, byte, kBlock);
            in += 2;
            out += count;
        }
    }
}

// Second pass, over input that MeasureRunLength accepted, into exactly the measured size.
void ExpandRunLength(const uint8_t* in, size_t size, uint8_t* out, size_t outSize)
{
    const uint8_t* const inEnd = in + size;
    ExpandRunLengthBlocks(in, inEnd, out, out + outSize);
    while (in < inEnd) {
        const uint8_t control = *in++;
        if (control < 0x80) {
            const size_t count = size_t(control) + 1;
            std::memcpy(out, in, count);
            in += count;
            out += count;
        } else {
            const size_t count = RepeatCount(control);
            std::memset(out, *in++, count);
            out += count;
        }
    }
}

bool DecodeRunLength(const std::vector<uint8_t>& in, std::vector<uint8_t>& out)
{
    size_t outSize = 0;
    if (!MeasureRunLength(in.data(), in.size(), outSize))
        return false;
    out.resize(outSize);
    ExpandRunLength(in.data(), in.size(), out.data(), outSize);
    return true;
}

bool DecodeRepeat(const std::vector<uint8_t>& in, std::vector<uint8_t>& out)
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

// Byte i is rotated by 1, 3, 5, 7, 1, ... bits: right when decoding, left when encoding.
constexpr int kRightRotations[4] = {1, 3, 5, 7};
constexpr int kLeftAsRightRotations[4] = {7, 5, 3, 1};

// Rotates byte i right by amounts[i % 4], eight bytes at a time: for each amount, shift the whole
// word both ways and keep only the bits that stay inside the bytes of that amount.
void RotateBytesRight(std::vector<uint8_t>& data, const int (&amounts)[4])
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

// Length of the literal run starting at in[0], n >= 2 and in[0] != in[1]: it stops before the
// first pair of equal bytes, which then starts a repeat run. The last byte of the window is
// compared with the byte after it only when the input has one; available is the number of
// bytes from in[0] to the end of the input.
size_t LiteralLength(const uint8_t* in, size_t n, size_t available)
{
    const size_t lastCompared = available > n ? n : n - 1;
    size_t j = 1;
    // Eight neighbour comparisons at once while both words lie inside the input.
    for (; j < lastCompared && j + 9 <= available; j += 8) {
        const size_t pair = j + FirstZeroByte(Load64(in + j) ^ Load64(in + j + 1));
        if (pair < j + 8)
            return pair < lastCompared ? pair : n;
    }
    for (; j < lastCompared; ++j)
        if (in[j] == in[j + 1])
            return j;
    return n;
}

// Number of bytes from in[0] on that equal in[0], at most n; in[1] is known to equal in[0].
size_t RepeatLength(const uint8_t* in, size_t n)
{
    const uint64_t pattern = in[0] * kEveryByte;
    size_t count = 2;
    while (count + 8 <= n) {
        const size_t equal = FirstNonzeroByte(Load64(in + count) ^ pattern);
        count += equal;
        if (equal < 8)
            return count;
    }
    while (count < n && in[count] == in[0])
        ++count;
    return count;
}

// Writes the run-length form of in to out, which must have room for MaxRunLengthSize(size).
size_t EncodeRunLengthInto(const uint8_t* in, size_t size, uint8_t* out)
{
    uint8_t* const outStart = out;
    size_t pos = 0;
    while (pos < size) {
        const size_t n = std::min(kMaxEncodedRun, size - pos);
        const uint8_t* here = in + pos;
        if (n >= 2 && here[1] == here[0]) {
            const size_t count = RepeatLength(here, n);
            *out++ = static_cast<uint8_t>(257 - count);
            *out++ = here[0];
            pos += count;
            continue;
        }
        const size_t count = n == 1 ? 1 : LiteralLength(here, n, size - pos);
        *out++ = static_cast<uint8_t>(count - 1);
        std::memcpy(out, here, count);
        out += count;
        pos += count;
    }
    return static_cast<size_t>(out - outStart);
}

// A literal run costs one byte more than it holds and is either a full 125-byte window, the end
// of the input, or followed by a repeat run of at least 2 bytes in 2: at most 4/3 of the input
// plus one byte.
size_t MaxRunLengthSize(size_t size) { return size + size / 2 + 16; }

std::vector<uint8_t> EncodeRunLength(const uint8_t* in, size_t size)
{
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(MaxRunLengthSize(size));
    const size_t written = EncodeRunLengthInto(in, size, buffer.get());
    return std::vector<uint8_t>(buffer.get(), buffer.get() + written);
}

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

// Each input byte costs at most two output bytes.
std::vector<uint8_t> EncodeRepeat(const uint8_t* in, size_t size)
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
    return std::vector<uint8_t>(buffer.get(), buffer.get() + written);
}

bool Decode(tag_DATCHUNK& chunk)
{
    switch (chunk.encoding) {
    case 0:
        return true;
    case 1: {
        std::vector<uint8_t> plain;
        if (!DecodeRunLength(chunk.data, plain))
            return false;
        chunk.data.swap(plain);
        return true;
    }
    case 2: {
        std::vector<uint8_t> repeated;
        std::vector<uint8_t> plain;
        if (!DecodeRunLength(chunk.data, repeated) || !DecodeRepeat(repeated, plain))
            return false;
        chunk.data.swap(plain);
        return true;
    }
    case 3:
        RotateBytesRight(chunk.data, kRightRotations);
        return true;
    default:
        return false;
    }
}

bool Encode(tag_DATCHUNK& chunk)
{
    switch (chunk.encoding) {
    case 1: {
        std::vector<uint8_t> encoded = EncodeRunLength(chunk.data.data(), chunk.data.size());
        chunk.data.swap(encoded);
        return true;
    }
    case 2: {
        const std::vector<uint8_t> repeated = EncodeRepeat(chunk.data.data(), chunk.data.size());
        std::vector<uint8_t> encoded = EncodeRunLength(repeated.data(), repeated.size());
        chunk.data.swap(encoded);
        return true;
    }
    case 3:
        RotateBytesRight(chunk.data, kLeftAsRightRotations);
        chunk.data.shrink_to_fit();   // never throws: a failed request is simply not granted
        return true;
    default:
        return false;
    }
}

} // namespace

bool DecodeChunk(tag_DATCHUNK& chunk)
{
    try {
        return Decode(chunk);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

bool EncodeChunk(tag_DATCHUNK& chunk)
{
    try {
        return Encode(chunk);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}
