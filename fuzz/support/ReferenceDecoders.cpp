#include "ReferenceDecoders.h"

#include <algorithm>

#include "container/ChunkCodec.h"

namespace fuzz {

namespace {

using Bytes = std::vector<uint8_t>;

// Control byte c: 0-127 starts c + 1 literal bytes, 128-255 repeats the next byte 257 - c times.
bool RunLength(const Bytes& in, Bytes& out)
{
    out.clear();
    size_t pos = 0;
    while (pos < in.size()) {
        const unsigned control = in[pos++];
        if (control < 128) {
            const size_t count = control + 1;
            if (in.size() - pos < count)
                return false;
            for (size_t i = 0; i < count; ++i)
                out.push_back(in[pos++]);
        } else {
            if (pos == in.size())
                return false;
            const uint8_t value = in[pos++];
            for (unsigned i = 0; i < 257 - control; ++i)
                out.push_back(value);
        }
        if (out.size() > kMaxDecodedChunkSize)
            return false;
    }
    return true;
}

// 0xFF copies the next byte; any other byte b copies (b & 7) + 1 bytes, one at a time, from
// 32 - (b >> 3) bytes behind the end of the output.
bool Repeat(const Bytes& in, Bytes& out)
{
    out.clear();
    size_t pos = 0;
    while (pos < in.size()) {
        const uint8_t control = in[pos++];
        if (control == 0xFF) {
            if (pos == in.size() || out.size() + 1 > kRepeatWorkAreaSize)
                return false;
            out.push_back(in[pos++]);
            continue;
        }
        const size_t back = 32 - (control >> 3);
        const size_t count = (control & 7) + 1;
        if (back > out.size() || out.size() + count > kRepeatWorkAreaSize)
            return false;
        for (size_t i = 0; i < count; ++i)
            out.push_back(out[out.size() - back]);
    }
    return true;
}

// Byte i rotated right by 1, 3, 5, 7, 1, 3, ... bits.
void Rotate(const Bytes& in, Bytes& out)
{
    out = in;
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned amount = 1 + 2 * (i % 4);
        out[i] = static_cast<uint8_t>((out[i] >> amount) | (out[i] << (8 - amount)));
    }
}

} // namespace

bool ReferenceDecodeChunk(uint8_t encoding, const Bytes& in, Bytes& out)
{
    switch (encoding) {
    case 0:
        out = in;
        return in.size() <= kMaxDecodedChunkSize;
    case 1:
        return RunLength(in, out);
    case 2: {
        Bytes repeated;
        return RunLength(in, repeated) && Repeat(repeated, out);
    }
    case 3:
        Rotate(in, out);
        return in.size() <= kMaxDecodedChunkSize;
    default:
        return false;
    }
}

bool ReferenceDecodeScanlines(const uint8_t* data, size_t size, int width, int height, PixelMatrix& out)
{
    bool intact = width >= 0 && height >= 0;
    out = PixelMatrix(std::max(width, 0), std::max(height, 0));
    if (data == nullptr)
        size = 0;
    for (int y = 0; y < out.height; ++y) {
        const size_t entry = 2 * static_cast<size_t>(y);
        if (entry + 1 >= size) {
            intact = false;
            continue;
        }
        size_t pos = data[entry] | size_t(data[entry + 1]) << 8;
        // A row is read for at most width + 1 runs, and no further once the runs before the last
        // hold more pixels than the row is wide.
        size_t runs = 0;
        size_t pixels = 0;
        for (;;) {
            // A run: length byte (bit 7 marks the row's last run), start column, pixels.
            if (pos + 1 >= size) {
                intact = false;
                break;
            }
            const uint8_t head = data[pos];
            const int x = data[pos + 1];
            const size_t length = head & 0x7F;
            bool truncated = false;
            for (size_t i = 0; i < length; ++i) {
                const size_t at = pos + 2 + i;
                if (at >= size) {
                    truncated = true;
                    break;
                }
                const int column = x + static_cast<int>(i);
                if (column < out.width)
                    out.at(column, y) = data[at];
                else
                    intact = false;
            }
            if (truncated) {
                intact = false;
                break;
            }
            if (head & 0x80)
                break;
            ++runs;
            pixels += length;
            if (runs >= static_cast<size_t>(out.width) + 1 || pixels > static_cast<size_t>(out.width)) {
                intact = false;
                break;
            }
            pos += 2 + length;
        }
    }
    return intact;
}

} // namespace fuzz
