#pragma once
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/Files.h"
#include "framework/Messages.h"
#include "sprites/PixelMatrix.h"
#include "support/CRecordingSink.h"
#include "support/CTempDir.h"

namespace sprites_test {

// A temporary folder that can also write a file into itself.
class TempDir : public CTempDir {
public:
    TempDir() : CTempDir("corvane-sprites") {}

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        const std::string path = PathOf(name);
        WriteFileAtomic(path, bytes.data(), bytes.size());
        return path;
    }
};

inline PixelMatrix MatrixOf(int width, int height, const std::vector<uint8_t>& topRowFirst)
{
    PixelMatrix m(width, height);
    m.pixels = topRowFirst;
    return m;
}

// A BMP file as a paint program would write it. Only 8-bit files carry real pixels; other depths
// get a zero pixel array of the right size.
struct BmpOptions {
    int width = 1;
    int height = 1;
    uint16_t bitsPerPixel = 8;
    std::vector<uint32_t> colours;  // 0xRRGGBB; colours-used is written as their count (0 for 256)
    std::vector<uint8_t> pixels;    // top row first, width bytes a row
    bool topDown = false;
};

// Offsets of the fields the malformed-file tests overwrite.
constexpr size_t kBmpPixelOffsetField = 10;
constexpr size_t kBmpHeaderSizeField = 14;
constexpr size_t kBmpWidthField = 18;
constexpr size_t kBmpHeightField = 22;
constexpr size_t kBmpCompressionField = 30;
constexpr size_t kBmpColoursUsedField = 46;

inline void PutU32At(std::vector<uint8_t>& bytes, size_t pos, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[pos + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

inline std::vector<uint8_t> BuildBmp(const BmpOptions& o)
{
    const size_t stride = ((static_cast<size_t>(o.width) * o.bitsPerPixel + 31) / 32) * 4;
    const size_t tableSize = 4 * o.colours.size();
    const size_t pixelOffset = 14 + 40 + tableSize;
    std::vector<uint8_t> bytes(pixelOffset + stride * static_cast<size_t>(o.height), 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutU32At(bytes, 2, static_cast<uint32_t>(bytes.size()));
    PutU32At(bytes, kBmpPixelOffsetField, static_cast<uint32_t>(pixelOffset));
    PutU32At(bytes, kBmpHeaderSizeField, 40);
    PutU32At(bytes, kBmpWidthField, static_cast<uint32_t>(o.width));
    PutU32At(bytes, kBmpHeightField, static_cast<uint32_t>(o.topDown ? -o.height : o.height));
    bytes[26] = 1; // planes
    bytes[28] = static_cast<uint8_t>(o.bitsPerPixel);
    PutU32At(bytes, kBmpColoursUsedField, o.colours.size() == 256 ? 0 : static_cast<uint32_t>(o.colours.size()));
    for (size_t i = 0; i < o.colours.size(); ++i) {
        bytes[54 + 4 * i] = static_cast<uint8_t>(o.colours[i]);
        bytes[54 + 4 * i + 1] = static_cast<uint8_t>(o.colours[i] >> 8);
        bytes[54 + 4 * i + 2] = static_cast<uint8_t>(o.colours[i] >> 16);
    }
    if (o.bitsPerPixel == 8) {
        for (int y = 0; y < o.height && !o.pixels.empty(); ++y) {
            const int storedRow = o.topDown ? y : o.height - 1 - y;
            for (int x = 0; x < o.width; ++x)
                bytes[pixelOffset + static_cast<size_t>(storedRow) * stride + static_cast<size_t>(x)] =
                    o.pixels[static_cast<size_t>(y) * static_cast<size_t>(o.width) + static_cast<size_t>(x)];
        }
    }
    return bytes;
}

// A width x height 8-bit bitmap, index 0 black and index 1 the given colour, with the listed
// rectangles (x, y, w, h) painted in index 1.
struct Rect {
    int x, y, w, h;
};
inline BmpOptions BlackBmpWith(int width, int height, uint32_t colour, const std::vector<Rect>& rects)
{
    BmpOptions o;
    o.width = width;
    o.height = height;
    o.colours = {0x000000, colour};
    o.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (const Rect& r : rects)
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                o.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = 1;
    return o;
}

} // namespace sprites_test
