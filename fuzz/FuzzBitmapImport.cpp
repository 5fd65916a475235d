// Picture-to-sprite import. The input is a whole file, imported into a sprite as a dropped
// bitmap is. The sprite must be what a plain import makes of the picture (colours mapped to the
// nearest game colour, rows without opaque pixels dropped, columns cut to the opaque ones, all
// in scanline form), with the messages the import promises and no others.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "sprites/BitmapFile.h"
#include "sprites/CRctImage.h"
#include "sprites/GamePalette.h"
#include "sprites/ImageFormats.h"
#include "sprites/PngFile.h"
#include "sprites/Scanlines.h"

namespace {

using fuzz::Bytes;
using fuzz::Hex;

// The opaque part of the mapped picture; an empty matrix when it has no opaque pixel.
PixelMatrix PlainImport(const Picture& bitmap)
{
    PixelMatrix mapped(bitmap.width, bitmap.height);
    mapped.pixels = bitmap.indexes;
    for (uint8_t& value : mapped.pixels) {
        uint8_t index = 0;
        if (value < bitmap.colours.size()) {
            const PaletteColour& c = bitmap.colours[value];
            index = NearestGamePaletteIndex(c.red, c.green, c.blue);
        }
        value = index;
    }
    std::vector<int> rows;
    int left = mapped.width, right = -1;
    for (int y = 0; y < mapped.height; ++y) {
        bool opaque = false;
        for (int x = 0; x < mapped.width; ++x)
            if (mapped.at(x, y) != 0) {
                opaque = true;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        if (opaque)
            rows.push_back(y);
    }
    if (rows.empty())
        return PixelMatrix();
    PixelMatrix cropped(right - left + 1, static_cast<int>(rows.size()));
    for (int y = 0; y < cropped.height; ++y)
        for (int x = 0; x < cropped.width; ++x)
            cropped.at(x, y) = mapped.at(left + x, rows[static_cast<size_t>(y)]);
    return cropped;
}

bool Untouched(const CRctImage& sprite)
{
    return sprite.width == 0 && sprite.height == 0 && sprite.xOffset == 0 && sprite.yOffset == 0 &&
           sprite.flags == 0 && sprite.GetData().empty() && !sprite.HasBitmapFile() && sprite.GetName().empty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CFuzzMessages& messages = fuzz::CFuzzMessages::Install();
    messages.Clear();
    const Bytes file(data, data + size);
    const std::string path = fuzz::WorkPath("FUZZ.BMP");
    fuzz::WriteFileOrDie(path, file);

    // A file with the PNG signature is imported as a PNG; the PNG target checks those.
    if (RecogniseImage(file.data(), file.size()) == &kPngImageFormat)
        return 0;
    Picture bitmap;
    const PictureReadResult read = ParseBitmapFile(file.data(), file.size(), bitmap);
    CRctImage sprite(0);
    const bool ok = sprite.LoadBitmapFile(path);
    const std::string what = "file " + Hex(file) + "\n" + messages.Describe();
    FUZZ_CHECK(messages.CountOf(MessageKind::Error) == 0 && messages.Questions().empty(), what);

    if (read == PictureReadResult::NotAPicture) {
        FUZZ_CHECK(!ok && messages.Messages().empty() && Untouched(sprite), what);
        return 0;
    }
    if (read == PictureReadResult::NotPalettised) {
        FUZZ_CHECK(!ok && messages.Messages().size() == 1 &&
                       messages.Messages()[0].text == "Bitmap does not have a 256-color palette!" && Untouched(sprite),
                   what);
        return 0;
    }

    const PixelMatrix expected = PlainImport(bitmap);
    if (expected.pixels.empty()) {
        FUZZ_CHECK(ok && messages.Messages().size() == 1 && messages.Messages()[0].text == "WARNING:  No scanlines",
                   what);
        FUZZ_CHECK(sprite.width == 0 && sprite.height == 0 && sprite.flags == 5 && sprite.GetData().empty(), what);
    } else if (!ok) {
        // Only a picture the scanline form cannot hold is refused, with its own message.
        Bytes encoded;
        FUZZ_CHECK(!EncodeScanlines(expected, encoded), what + "\nan importable picture was refused");
        FUZZ_CHECK(messages.Messages().size() == 1 &&
                       messages.Messages()[0].text ==
                           "FUZZ.BMP cannot be made into a sprite: its picture is too wide or too tall." &&
                       Untouched(sprite),
                   what);
        return 0;
    } else {
        FUZZ_CHECK(messages.Messages().empty(), what);
        FUZZ_CHECK(sprite.width == expected.width && sprite.height == expected.height && sprite.xOffset == 0 &&
                       sprite.yOffset == 0 && sprite.flags == 5,
                   what + "\nsprite of " + std::to_string(sprite.width) + " x " + std::to_string(sprite.height) +
                       ", expected " + std::to_string(expected.width) + " x " + std::to_string(expected.height));
        PixelMatrix decoded;
        FUZZ_CHECK(DecodeScanlines(sprite.GetData().data(), sprite.GetData().size(), sprite.width, sprite.height,
                                   decoded) &&
                       decoded.pixels == expected.pixels,
                   what + "\nthe sprite's pixels differ from the plain import; data " + Hex(sprite.GetData()));
    }
    FUZZ_CHECK(sprite.GetBitmapPath() == path && sprite.GetName() == "FUZZ.BMP", what);
    return 0;
}
