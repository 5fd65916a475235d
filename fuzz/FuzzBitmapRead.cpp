// The BMP reader. The input is a whole file. What the reader accepts must be exactly what its
// headers describe (checked by reading each pixel straight from where the headers put it); the
// reader of files must agree with the reader of bytes; and an accepted picture written out by
// the BMP writer must read back the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "framework/LittleEndian.h"
#include "sprites/BitmapFile.h"
#include "sprites/CRctImage.h"
#include "sprites/GamePalette.h"
#include "sprites/ImageFormats.h"
#include "sprites/PngFile.h"

namespace {

using fuzz::Bytes;
using fuzz::Hex;

// Used to name both results when the bytes and the file are read differently. A value outside the
// enumerators falls through to "?".
const char* NameOf(PictureReadResult result)
{
    switch (result) {
    case PictureReadResult::Ok:
        return "Ok";
    case PictureReadResult::NotAPicture:
        return "NotAPicture";
    case PictureReadResult::NotPalettised:
        return "NotPalettised";
    }
    return "?";
}

// The four-iterator form of std::equal also returns false when the tables differ in length, so
// neither is read past its end.
bool SameColours(const std::vector<PaletteColour>& a, const std::vector<PaletteColour>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const PaletteColour& x, const PaletteColour& y) {
        return x.red == y.red && x.green == y.green && x.blue == y.blue;
    });
}

// Indexes are stored top row first without padding. There is no range check: CheckAccepted
// compares the size of indexes with the header's dimensions before it calls this.
uint8_t PixelAt(const Picture& picture, int x, int y)
{
    return picture.indexes[static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)];
}

void CheckAccepted(const Bytes& file, const Picture& bitmap)
{
    const std::string what = "file " + Hex(file);
    const uint32_t pixelOffset = ReadU32(&file[10]);
    const uint32_t headerSize = ReadU32(&file[14]);
    const int32_t width = ReadS32(&file[18]);
    const int32_t storedHeight = ReadS32(&file[22]);
    const uint32_t coloursUsed = ReadU32(&file[46]);
    const int64_t height = storedHeight < 0 ? -int64_t{storedHeight} : storedHeight;

    const uint16_t bitsPerPixel = ReadU16(&file[28]);
    const uint32_t compression = ReadU32(&file[30]);
    // Run-length data only of its own depth: 1 with 8 bits, 2 with 4.
    FUZZ_CHECK(ReadU16(&file[26]) == 1 && (bitsPerPixel == 8 || bitsPerPixel == 4) &&
                   (compression == 0 || compression == (bitsPerPixel == 8 ? 1u : 2u)),
               what);
    FUZZ_CHECK(bitmap.kind == Picture::Kind::Indexed && bitmap.width == width && bitmap.height == height &&
                   bitmap.indexes.size() == static_cast<size_t>(width) * static_cast<size_t>(height),
               what + "\nread as " + std::to_string(bitmap.width) + " x " + std::to_string(bitmap.height));
    const size_t colourCount = coloursUsed == 0 ? size_t{1} << bitsPerPixel : coloursUsed;
    FUZZ_CHECK(bitmap.colours.size() == colourCount, what);
    for (size_t i = 0; i < colourCount; ++i) {
        const size_t entry = 14 + headerSize + 4 * i;
        FUZZ_CHECK(entry + 4 <= pixelOffset && entry + 4 <= file.size(), what + "\ncolour table past its place");
        const PaletteColour& c = bitmap.colours[i];
        FUZZ_CHECK(c.blue == file[entry] && c.green == file[entry + 1] && c.red == file[entry + 2],
                   what + "\ncolour " + std::to_string(i));
    }
    if (compression != 0) {
        // Run-length pixels are values of the depth, whatever the runs say.
        for (const uint8_t value : bitmap.indexes)
            FUZZ_CHECK(value < (1u << bitsPerPixel), what + "\na run-length pixel past its depth");
        return;
    }
    const size_t rowBytes = bitsPerPixel == 8 ? static_cast<size_t>(width) : (static_cast<size_t>(width) + 1) / 2;
    const size_t stride = (rowBytes + 3) & ~size_t{3};
    for (int64_t y = 0; y < height; ++y) {
        const int64_t storedRow = storedHeight < 0 ? y : height - 1 - y;
        for (int32_t x = 0; x < width; ++x) {
            const size_t byte = bitsPerPixel == 8 ? static_cast<size_t>(x) : static_cast<size_t>(x) / 2;
            const size_t at = pixelOffset + static_cast<size_t>(storedRow) * stride + byte;
            FUZZ_CHECK(at < file.size(), what + "\npixel past the end of the file");
            const uint8_t stored = bitsPerPixel == 8 ? file[at] : x % 2 == 0 ? file[at] >> 4 : file[at] & 0x0F;
            FUZZ_CHECK(PixelAt(bitmap, x, static_cast<int>(y)) == stored,
                       what + "\npixel " + std::to_string(x) + "," + std::to_string(y));
        }
    }
}

// The picture written by the BMP writer (bottom row first, rows padded to 4 bytes) reads back as
// itself with the game palette as its colour table.
void CheckWriterRoundTrip(const Picture& picture)
{
    DisplayImage image;
    image.width = picture.width;
    image.height = picture.height;
    image.stride = (picture.width + 3) & ~3;
    // The writer gets the game palette, not the picture's own colours. That is why the indexes are
    // compared with the picture below, but the colours with kGamePalette.
    image.palette = &GamePaletteTable();
    image.pixels.assign(static_cast<size_t>(image.stride) * static_cast<size_t>(image.height), 0);
    // Turns the picture upside down while copying: row 0 goes to the last row of the buffer. The
    // bytes beyond the width keep the 0 they were filled with.
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.indexes.begin() + static_cast<ptrdiff_t>(y) * picture.width, picture.width,
                    &image.pixels[static_cast<size_t>(picture.height - 1 - y) * static_cast<size_t>(image.stride)]);

    const std::string path = fuzz::WorkPath("WRITTEN.BMP");
    FUZZ_CHECK(WriteBitmapFile(path, image), "a " + std::to_string(picture.width) + " x " +
                                                 std::to_string(picture.height) + " picture was not written");
    const Bytes written = fuzz::ReadFileOrDie(path);
    Picture reread;
    FUZZ_CHECK(ParseBitmapFile(written.data(), written.size(), reread) == PictureReadResult::Ok, Hex(written));
    FUZZ_CHECK(reread.width == picture.width && reread.height == picture.height && reread.indexes == picture.indexes,
               "the written file reads back as other pixels: " + Hex(written));
    FUZZ_CHECK(SameColours(reread.colours, std::vector<PaletteColour>(kGamePalette.begin(), kGamePalette.end())),
               "the written file has another colour table");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Installed before the reader runs, so that a message it shows is caught by the check after
    // it.
    fuzz::CFuzzMessages::Install();
    const Bytes file(data, data + size);
    Picture bitmap;
    const PictureReadResult result = ParseBitmapFile(file.data(), file.size(), bitmap);
    FUZZ_CHECK(fuzz::CFuzzMessages::Install().Messages().empty(), "the BMP reader showed a message");

    const std::string path = fuzz::WorkPath("INPUT.BMP");
    fuzz::WriteFileOrDie(path, file);
    // Through the image formats a file is read as whatever its first bytes say; the PNG reader
    // has a target of its own.
    if (RecogniseImage(file.data(), file.size()) == &kPngImageFormat)
        return 0;
    Picture fromFile;
    const PictureReadResult fileResult = ReadPictureFile(path, fromFile);
    // Refusals have to agree as well, down to the reason, so this comes before the result is
    // looked at.
    FUZZ_CHECK(fileResult == result, std::string("bytes: ") + NameOf(result) + ", file: " + NameOf(fileResult) +
                                         "\n" + Hex(file));

    if (result != PictureReadResult::Ok) {
        // A refusal must leave no partly read pixels or colours behind.
        FUZZ_CHECK(bitmap.indexes.empty() && bitmap.colours.empty(), "a refused file filled the bitmap");
        return 0;
    }
    // With both pictures holding the same indexes and colours, checking those of bitmap against
    // the raw bytes covers the file reader too.
    FUZZ_CHECK(fromFile.indexes == bitmap.indexes && SameColours(fromFile.colours, bitmap.colours),
               "the file and the bytes read differently");
    // Goes before the round trip, which copies width indexes for each row and so relies on the
    // size of indexes confirmed here.
    CheckAccepted(file, bitmap);
    CheckWriterRoundTrip(bitmap);
    return 0;
}
