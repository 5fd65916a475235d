// Picture-to-sprite import. The input is a whole file, a BMP or a PNG (a PNG also once more
// sealed: every chunk's CRC made to fit, so that changed bytes reach libpng's decoder), imported
// into a sprite as a dropped picture is: once mapping colours and once keeping palette indexes.
// The sprite must be what a plain import makes of the picture, with the messages the import
// promises and no others. The plain import: a BMP's colour table entries go to the nearest game
// colour of all 256 (or keep their index), entries of alpha 0 give 0; a PNG's pixels (palette
// entries unless their indexes are kept) of alpha below 128 give 0, the others the index of their
// colour in OpenRCT2's palette, or else the nearest colour there that is neither 0, animated nor
// primary remap; values beyond the table give 0; then the rows above the first and below the last
// opaque pixel are cut and the columns to the opaque ones, all in scanline form.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "FuzzFiles.h"
#include "FuzzSupport.h"
#include "sprites/BitmapFile.h"
#include "sprites/CRctImage.h"
#include "sprites/GamePalette.h"
#include "sprites/ImageFormats.h"
#include "sprites/PngFile.h"
#include "sprites/Scanlines.h"
#include "sprites/SpriteFromPicture.h"

namespace {

using fuzz::Bytes;
using fuzz::Hex;

// Pictures up to this many pixels are compared with the plain import; larger ones only imported.
constexpr size_t kComparedPixels = size_t{1} << 16;

bool Animated(int index) { return (index >= 1 && index <= 9) || (index >= 230 && index <= 239) || index == 255; }
bool PrimaryRemap(int index) { return index >= 243 && index <= 254; }

// The nearest colour by the sum of squared differences, the lowest index winning a tie: for a
// bitmap among all of the game palette, for a PNG the entry of OpenRCT2's palette of that colour,
// else the nearest there among the indexes that are neither 0, animated nor primary remap.
uint8_t PlainNearest(uint8_t red, uint8_t green, uint8_t blue, bool openRct2)
{
    const std::array<PaletteColour, 256>& palette = openRct2 ? kOpenRct2Palette : kGamePalette;
    if (openRct2)
        for (int i = 0; i < 256; ++i) {
            const PaletteColour& c = palette[static_cast<size_t>(i)];
            if (c.red == red && c.green == green && c.blue == blue)
                return static_cast<uint8_t>(i);
        }
    int best = -1;
    long bestDistance = 0;
    for (int i = 0; i < 256; ++i) {
        if (openRct2 && (i == 0 || Animated(i) || PrimaryRemap(i)))
            continue;
        const PaletteColour& c = palette[static_cast<size_t>(i)];
        const long dr = long{c.red} - red, dg = long{c.green} - green, db = long{c.blue} - blue;
        const long distance = dr * dr + dg * dg + db * db;
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return static_cast<uint8_t>(best);
}

PixelMatrix PlainMap(const Picture& picture, bool keepIndexes, bool png)
{
    PixelMatrix mapped(picture.width, picture.height);
    if (picture.kind == Picture::Kind::Indexed) {
        for (size_t i = 0; i < mapped.pixels.size(); ++i) {
            const uint8_t value = picture.indexes[i];
            uint8_t index = 0;
            const uint8_t alpha = value < picture.colourAlpha.size() ? picture.colourAlpha[value] : 255;
            if (keepIndexes)
                index = value;
            else if (value < picture.colours.size() && (!png || alpha >= 128))
                index = PlainNearest(picture.colours[value].red, picture.colours[value].green,
                                     picture.colours[value].blue, png);
            if (alpha == 0)
                index = 0;
            mapped.pixels[i] = index;
        }
    } else {
        std::unordered_map<uint32_t, uint8_t> nearest;
        for (size_t i = 0; i < mapped.pixels.size(); ++i) {
            const uint8_t* p = &picture.rgba[4 * i];
            if (p[3] < 128)
                continue;
            const uint32_t key = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
            const auto found = nearest.find(key);
            mapped.pixels[i] =
                found != nearest.end() ? found->second : (nearest[key] = PlainNearest(p[0], p[1], p[2], png));
        }
    }
    return mapped;
}

// The opaque part of the mapped picture, empty rows inside it kept; an empty matrix when it has no
// opaque pixel. cutLeft and cutTop get the columns and rows cut from the left and the top.
PixelMatrix OpaquePart(const PixelMatrix& mapped, int& cutLeft, int& cutTop)
{
    int top = -1, bottom = -1;
    int left = mapped.width, right = -1;
    for (int y = 0; y < mapped.height; ++y)
        for (int x = 0; x < mapped.width; ++x)
            if (mapped.at(x, y) != 0) {
                top = top < 0 ? y : top;
                bottom = y;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    cutLeft = top < 0 ? 0 : left;
    cutTop = top < 0 ? 0 : top;
    if (top < 0)
        return PixelMatrix();
    PixelMatrix cropped(right - left + 1, bottom - top + 1);
    for (int y = 0; y < cropped.height; ++y)
        for (int x = 0; x < cropped.width; ++x)
            cropped.at(x, y) = mapped.at(left + x, top + y);
    return cropped;
}

bool Untouched(const CRctImage& sprite)
{
    return sprite.width == 0 && sprite.height == 0 && sprite.xOffset == 0 && sprite.yOffset == 0 &&
           sprite.flags == 0 && sprite.GetData().empty() && !sprite.HasBitmapFile() && sprite.GetName().empty();
}

void CheckImport(const Bytes& file, const std::string& name, const Picture& picture, PictureReadResult read,
                 bool keepIndexes)
{
    fuzz::CFuzzMessages& messages = fuzz::CFuzzMessages::Install();
    messages.Clear();
    const std::string path = fuzz::WorkPath(name);
    SetSpriteImportOptions(SpriteImportOptions{keepIndexes});
    CRctImage sprite(0);
    const bool ok = sprite.LoadBitmapFile(path);
    SetSpriteImportOptions(SpriteImportOptions{});
    const std::string what = "file " + Hex(file) + (keepIndexes ? "\nkeeping palette indexes\n" : "\n") +
                             messages.Describe();
    FUZZ_CHECK(messages.CountOf(MessageKind::Error) == 0 && messages.Questions().empty(), what);

    if (read == PictureReadResult::NotAPicture) {
        FUZZ_CHECK(!ok && messages.Messages().empty() && Untouched(sprite), what);
        return;
    }
    if (read == PictureReadResult::NotPalettised) {
        FUZZ_CHECK(!ok && messages.Messages().size() == 1 &&
                       messages.Messages()[0].text == "Bitmap does not have a 256-color palette!" && Untouched(sprite),
                   what);
        return;
    }
    const size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    if (pixels > kComparedPixels) {
        FUZZ_CHECK(messages.Messages().size() <= 1 && (ok || Untouched(sprite)), what);
        return;
    }

    int cutLeft = 0, cutTop = 0;
    const PixelMatrix expected = OpaquePart(PlainMap(picture, keepIndexes, name == "FUZZ.PNG"), cutLeft, cutTop);
    // A PNG's grAb offsets, moved by the crop; a sprite without them stands at 0, 0.
    const int64_t expectedX = picture.hasOffsets ? int64_t{picture.xOffset} + cutLeft : 0;
    const int64_t expectedY = picture.hasOffsets ? int64_t{picture.yOffset} + cutTop : 0;
    const bool offsetsFit = expectedX >= INT16_MIN && expectedX <= INT16_MAX && expectedY >= INT16_MIN &&
                            expectedY <= INT16_MAX;
    if (expected.pixels.empty()) {
        FUZZ_CHECK(ok && messages.Messages().size() == 1 && messages.Messages()[0].text == "WARNING:  No scanlines",
                   what);
        FUZZ_CHECK(sprite.width == 0 && sprite.height == 0 && sprite.flags == 5 && sprite.GetData().empty(), what);
    } else if (!ok) {
        // Only a picture the scanline form cannot hold, or whose offsets a sprite cannot hold, is
        // refused, each with its own message.
        Bytes encoded;
        const bool encodes = EncodeScanlines(expected, encoded);
        FUZZ_CHECK(!encodes || !offsetsFit, what + "\nan importable picture was refused");
        const std::string refusal =
            encodes ? name + " cannot be made into a sprite: its offsets " + std::to_string(picture.xOffset) + ", " +
                          std::to_string(picture.yOffset) + " do not fit a sprite's."
                    : name + " cannot be made into a sprite: its picture is too wide or too tall.";
        FUZZ_CHECK(messages.Messages().size() == 1 && messages.Messages()[0].text == refusal && Untouched(sprite),
                   what);
        return;
    } else {
        FUZZ_CHECK(messages.Messages().empty(), what);
        FUZZ_CHECK(sprite.width == expected.width && sprite.height == expected.height && offsetsFit &&
                       sprite.xOffset == expectedX && sprite.yOffset == expectedY && sprite.flags == 5,
                   what + "\nsprite of " + std::to_string(sprite.width) + " x " + std::to_string(sprite.height) +
                       ", expected " + std::to_string(expected.width) + " x " + std::to_string(expected.height));
        PixelMatrix decoded;
        FUZZ_CHECK(DecodeScanlines(sprite.GetData().data(), sprite.GetData().size(), sprite.width, sprite.height,
                                   decoded) &&
                       decoded.pixels == expected.pixels,
                   what + "\nthe sprite's pixels differ from the plain import; data " + Hex(sprite.GetData()));
    }
    FUZZ_CHECK(sprite.GetBitmapPath() == path && sprite.GetName() == name, what);
}

void Check(const Bytes& file)
{
    // The file is read as what its first bytes say; its name says the same.
    const bool png = RecogniseImage(file.data(), file.size()) == &kPngImageFormat;
    const std::string name = png ? "FUZZ.PNG" : "FUZZ.BMP";
    fuzz::WriteFileOrDie(fuzz::WorkPath(name), file);
    Picture picture;
    const PictureReadResult read =
        png ? ParsePngFile(file.data(), file.size(), picture) : ParseBitmapFile(file.data(), file.size(), picture);
    CheckImport(file, name, picture, read, false);
    // Keeping indexes changes nothing for a file that is refused or a true-colour picture: one
    // import is enough for those, and for the largest.
    const size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    if (read == PictureReadResult::Ok && picture.kind == Picture::Kind::Indexed && pixels <= kComparedPixels)
        CheckImport(file, name, picture, read, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Bytes file(data, data + size);
    Check(file);
    if (RecogniseImage(file.data(), file.size()) == &kPngImageFormat) {
        Bytes sealed = file;
        fuzz::SealPngFile(sealed);
        if (sealed != file)
            Check(sealed);
    }
    return 0;
}
