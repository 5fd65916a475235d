// The scanline form of sprite pixels. The input is a width and a height (two signed 16-bit
// numbers, cut to -599..599) and data. The data is decoded as scanline form, and compared with
// the plain decoder; it is also taken as the pixels of a width x height picture, which is
// encoded and decoded again.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "ReferenceDecoders.h"
#include "framework/LittleEndian.h"
#include "sprites/Scanlines.h"

namespace {

using fuzz::Bytes;
using fuzz::Hex;

std::string Case(int width, int height, const Bytes& data)
{
    return std::to_string(width) + " x " + std::to_string(height) + ", data " + Hex(data);
}

std::string RowOf(const PixelMatrix& m, int y)
{
    return Hex(Bytes(m.pixels.begin() + static_cast<ptrdiff_t>(y) * m.width,
                     m.pixels.begin() + static_cast<ptrdiff_t>(y + 1) * m.width));
}

// "" when equal, else the first differing row of the two.
std::string MatrixDifference(const PixelMatrix& expected, const PixelMatrix& actual)
{
    if (expected.width != actual.width || expected.height != actual.height ||
        expected.pixels.size() != actual.pixels.size())
        return "matrix of " + std::to_string(actual.width) + " x " + std::to_string(actual.height) + ", expected " +
               std::to_string(expected.width) + " x " + std::to_string(expected.height);
    for (int y = 0; y < expected.height; ++y)
        if (!std::equal(expected.pixels.begin() + static_cast<ptrdiff_t>(y) * expected.width,
                        expected.pixels.begin() + static_cast<ptrdiff_t>(y + 1) * expected.width,
                        actual.pixels.begin() + static_cast<ptrdiff_t>(y) * actual.width))
            return "row " + std::to_string(y) + ": expected " + RowOf(expected, y) + "\nfound " + RowOf(actual, y);
    return {};
}

void CheckDecode(const Bytes& data, int width, int height)
{
    PixelMatrix expected;
    const bool expectedIntact = fuzz::ReferenceDecodeScanlines(data.data(), data.size(), width, height, expected);
    PixelMatrix decoded;
    const bool intact = DecodeScanlines(data.data(), data.size(), width, height, decoded);
    FUZZ_CHECK(intact == expectedIntact, Case(width, height, data) + "\nDecodeScanlines gave " +
                                             std::to_string(intact) + ", the plain decoder " +
                                             std::to_string(expectedIntact));
    const std::string difference = MatrixDifference(expected, decoded);
    FUZZ_CHECK(difference.empty(), Case(width, height, data) + "\n" + difference);
}

// Whether the scanline form can hold the picture. A run holds at most 127 pixels and starts by
// column 255, so an opaque stretch fits when it starts by column 255 and ends by column 381
// (255 + 126); it then takes the fewest runs its length allows, ceil(length / 127), however the
// encoder places them. Every row's runs must start by byte 65535.
bool FormCanHold(const PixelMatrix& picture)
{
    size_t position = 2 * static_cast<size_t>(picture.height);
    for (int y = 0; y < picture.height; ++y) {
        if (position > 0xFFFF)
            return false;
        bool anyRun = false;
        for (int x = 0; x < picture.width;) {
            if (picture.at(x, y) == 0) {
                ++x;
                continue;
            }
            int length = 0;
            while (x + length < picture.width && picture.at(x + length, y) != 0)
                ++length;
            if (x > 255 || x + length - 1 > 381)
                return false;
            const size_t runs = (static_cast<size_t>(length) + 126) / 127;
            position += 2 * runs + static_cast<size_t>(length);
            anyRun = true;
            x += length;
        }
        if (!anyRun)
            position += 2;
    }
    return true;
}

void CheckRoundTrip(const Bytes& data, int width, int height)
{
    if (width < 0 || height < 0)
        return;
    PixelMatrix picture(width, height);
    std::copy_n(data.begin(), std::min(data.size(), picture.pixels.size()), picture.pixels.begin());

    Bytes encoded;
    const bool ok = EncodeScanlines(picture, encoded);
    FUZZ_CHECK(ok == FormCanHold(picture), Case(width, height, data) + "\nEncodeScanlines gave " + std::to_string(ok));
    if (!ok) {
        FUZZ_CHECK(encoded.empty(), Case(width, height, data) + "\na refused encoding left " + Hex(encoded));
        return;
    }
    PixelMatrix decoded;
    FUZZ_CHECK(DecodeScanlines(encoded.data(), encoded.size(), width, height, decoded),
               Case(width, height, data) + "\nencoded " + Hex(encoded));
    const std::string difference = MatrixDifference(picture, decoded);
    FUZZ_CHECK(difference.empty(), Case(width, height, data) + "\nencoded " + Hex(encoded) + "\n" + difference);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CFuzzMessages::Install();
    if (size < 4)
        return 0;
    const int width = ReadS16(data) % 600;
    const int height = ReadS16(data + 2) % 600;
    const Bytes rest(data + 4, data + size);
    CheckDecode(rest, width, height);
    CheckRoundTrip(rest, width, height);
    return 0;
}
