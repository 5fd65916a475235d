#include "container/ChunkRunLength.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "container/ChunkWords.h"

// The run-length encoder as it was first written, one run at a time with eight-byte compares, and a
// decoder written straight from the rules, one run at a time. The encoder's output is the format
// every file has been saved in; the faster encoder and decoder in ChunkRunLength.cpp are checked
// against these.
namespace chunk {

namespace {

constexpr size_t kMaxEncodedRun = 125;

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

// Writes the run-length form of in to out, which must have room for 3/2 of size plus 16 bytes.
size_t EncodeInto(const uint8_t* in, size_t size, uint8_t* out)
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

} // namespace

bool DecodeRunLengthReference(const ChunkBytes& in, ChunkBytes& out, uint64_t maxOutput)
{
    // Control byte c: 0 to 127 start c + 1 literal bytes, 128 to 255 repeat the next byte 257 - c
    // times. First the output is measured, then made at exactly that size.
    uint64_t produced = 0;
    size_t pos = 0;
    while (pos < in.size()) {
        const unsigned control = in[pos];
        const size_t taken = control < 0x80 ? control + 2 : 2;
        if (in.size() - pos < taken)
            return false;
        produced += control < 0x80 ? control + 1 : 257 - control;
        pos += taken;
    }
    if (produced > maxOutput)
        return false;
    ChunkBytes plain(static_cast<size_t>(produced));
    size_t at = 0;
    for (pos = 0; pos < in.size();) {
        const unsigned control = in[pos];
        if (control < 0x80) {
            std::memcpy(plain.data() + at, in.data() + pos + 1, control + 1);
            at += control + 1;
            pos += control + 2;
        } else {
            std::memset(plain.data() + at, in[pos + 1], 257 - control);
            at += 257 - control;
            pos += 2;
        }
    }
    out.swap(plain);
    return true;
}

ChunkBytes EncodeRunLengthReference(const uint8_t* in, size_t size)
{
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(size + size / 2 + 16);
    const size_t written = EncodeInto(in, size, buffer.get());
    return ChunkBytes(buffer.get(), buffer.get() + written);
}

} // namespace chunk
