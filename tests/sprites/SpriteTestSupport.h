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
#include "support/FixtureFiles.h"
#include "support/CTempDir.h"

namespace sprites_test {

// A temporary folder that can also write a file into itself.
class TempDir : public CTempDir {
public:
    TempDir() : CTempDir("corvane-sprites") {}

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        // A fixture that could not be written fails the test that reads it, with its own message.
        const std::string path = PathOf(name);
        if (!WriteFileAtomic(path, bytes.data(), bytes.size()))
            return PathOf(name + ".not-written");
        return path;
    }
};

inline PixelMatrix MatrixOf(int width, int height, const std::vector<uint8_t>& topRowFirst)
{
    PixelMatrix m(width, height);
    m.pixels = topRowFirst;
    return m;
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
