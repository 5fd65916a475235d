// The PNG reader and picture-to-sprite import of PNG files. The input is a whole file. Whatever
// libpng makes of it, an accepted picture holds exactly its pixels, maps to game indexes by the
// import's rules (kept indexes stay; an opaque colour takes the index OpenRCT2's palette holds it
// at, or else one that is neither 0, animated nor primary remap), and
// imports into a sprite with only the messages the import promises; a refused file leaves the
// sprite untouched and silent. An accepted palette picture written back by the PNG writer reads
// the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "sprites/CRctImage.h"
#include "sprites/CTrueColourMatcher.h"
#include "sprites/GamePalette.h"
#include "sprites/ImageFormats.h"
#include "sprites/PngFile.h"
#include "sprites/Scanlines.h"
#include "sprites/SpriteFromPicture.h"

namespace {

using fuzz::Bytes;
using fuzz::Hex;

// Compares the sprite with the state a new CRctImage has, so it says something only about one that
// nothing but the import has touched. The offsets and the name are not compared.
bool Untouched(const CRctImage& sprite)
{
    return sprite.width == 0 && sprite.height == 0 && sprite.flags == 0 && sprite.GetData().empty() &&
           !sprite.HasBitmapFile();
}

// OpenRCT2's import of one pixel: transparent below alpha 128, else the entry of its colour, else
// an ordinary index.
bool MatchesAsOpenRct2(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, uint8_t index)
{
    if (alpha < 128)
        return index == 0;
    const PaletteColour& c = kOpenRct2Palette[index];
    if (c.red == red && c.green == green && c.blue == blue)
        return std::none_of(kOpenRct2Palette.begin(), kOpenRct2Palette.begin() + index, [&](const PaletteColour& e) {
            return e.red == red && e.green == green && e.blue == blue;
        });
    return index != 0 && !IsReservedGameIndex(index) && !IsPrimaryRemapIndex(index) &&
           std::none_of(kOpenRct2Palette.begin(), kOpenRct2Palette.end(), [&](const PaletteColour& e) {
               return e.red == red && e.green == green && e.blue == blue;
           });
}

void CheckMapping(const Picture& picture, const std::string& what)
{
    PixelMatrix byColour, kept;
    FUZZ_CHECK(MapToGamePalette(picture, SpriteImportOptions{false}, byColour), what);
    FUZZ_CHECK(MapToGamePalette(picture, SpriteImportOptions{true}, kept), what);
    FUZZ_CHECK(byColour.width == picture.width && byColour.height == picture.height, what);
    const size_t count = byColour.pixels.size();
    for (size_t i = 0; i < count; ++i) {
        if (picture.kind == Picture::Kind::Indexed) {
            const uint8_t value = picture.indexes[i];
            const bool clear = value < picture.colourAlpha.size() && picture.colourAlpha[value] == 0;
            FUZZ_CHECK(kept.pixels[i] == (clear ? 0 : value), what + "\nkept index " + std::to_string(i));
            const uint8_t index = byColour.pixels[i];
            if (value >= picture.colours.size()) {
                FUZZ_CHECK(index == 0, what + "\npixel " + std::to_string(i) + " beyond the palette is not transparent");
            } else {
                const PaletteColour& c = picture.colours[value];
                const uint8_t alpha = value < picture.colourAlpha.size() ? picture.colourAlpha[value] : 255;
                FUZZ_CHECK(MatchesAsOpenRct2(c.red, c.green, c.blue, alpha, index),
                           what + "\npixel " + std::to_string(i) + " took index " + std::to_string(index));
            }
        } else {
            const uint8_t* pixel = &picture.rgba[4 * i];
            const uint8_t index = byColour.pixels[i];
            FUZZ_CHECK(MatchesAsOpenRct2(pixel[0], pixel[1], pixel[2], pixel[3], index),
                       what + "\npixel " + std::to_string(i) + " took index " + std::to_string(index));
            FUZZ_CHECK(kept.pixels[i] == index, what + "\nkeeping indexes changed a true-colour pixel");
        }
    }
}

// Written by the PNG writer, the kept indexes read back as they were.
void CheckWriterRoundTrip(const Picture& picture, const std::string& what)
{
    PixelMatrix kept;
    FUZZ_CHECK(MapToGamePalette(picture, SpriteImportOptions{true}, kept), what);
    DisplayImage image;
    image.width = kept.width;
    image.height = kept.height;
    image.stride = (kept.width + 3) & ~3;
    image.palette = &OpenRct2PaletteTable();
    image.pixels.assign(static_cast<size_t>(image.stride) * static_cast<size_t>(image.height), 0);
    for (int y = 0; y < kept.height; ++y)
        std::copy_n(kept.pixels.begin() + static_cast<ptrdiff_t>(y) * kept.width, kept.width,
                    &image.pixels[static_cast<size_t>(kept.height - 1 - y) * static_cast<size_t>(image.stride)]);
    const std::string path = fuzz::WorkPath("WRITTEN.PNG");
    FUZZ_CHECK(WritePngFile(path, image, -3, 7), what + "\nnot written");
    const Bytes written = fuzz::ReadFileOrDie(path);
    Picture reread;
    FUZZ_CHECK(ParsePngFile(written.data(), written.size(), reread) == PictureReadResult::Ok, what);
    FUZZ_CHECK(reread.kind == Picture::Kind::Indexed && reread.indexes == kept.pixels,
               what + "\nthe written file reads back as other pixels");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CFuzzMessages& messages = fuzz::CFuzzMessages::Install();
    messages.Clear();
    const Bytes file(data, data + size);
    Picture picture;
    const PictureReadResult read = ParsePngFile(file.data(), file.size(), picture);
    FUZZ_CHECK(read != PictureReadResult::NotPalettised && messages.Messages().empty(), "the PNG reader showed a message");
    const std::string what = "file " + Hex(file);

    if (read == PictureReadResult::Ok) {
        const size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
        FUZZ_CHECK(picture.width > 0 && picture.height > 0 && picture.width <= 32767 && picture.height <= 32767 &&
                       pixels <= (size_t{1} << 24),
                   what);
        const bool indexed = picture.kind == Picture::Kind::Indexed;
        FUZZ_CHECK(indexed ? picture.indexes.size() == pixels && picture.rgba.empty() && picture.colours.size() <= 256
                           : picture.rgba.size() == 4 * pixels && picture.indexes.empty(),
                   what + "\nthe pixel store does not fit the picture");
        CheckMapping(picture, what);
        if (indexed && pixels <= 65536)
            CheckWriterRoundTrip(picture, what);
    }

    // The same file imported as a dropped picture.
    const std::string path = fuzz::WorkPath("FUZZ.PNG");
    fuzz::WriteFileOrDie(path, file);
    messages.Clear();
    CRctImage sprite(0);
    const bool ok = sprite.LoadBitmapFile(path);
    const std::string described = what + "\n" + messages.Describe();
    FUZZ_CHECK(messages.CountOf(MessageKind::Error) == 0 && messages.Questions().empty(), described);
    if (read != PictureReadResult::Ok || RecogniseImage(file.data(), file.size()) != &kPngImageFormat) {
        // Not a PNG by its first bytes: another format's target judges it.
        if (RecogniseImage(file.data(), file.size()) == &kPngImageFormat)
            FUZZ_CHECK(!ok && messages.Messages().empty() && Untouched(sprite), described);
        return 0;
    }
    if (!ok) {
        const bool tooLarge = messages.Messages().size() == 1 &&
                              messages.Messages()[0].text ==
                                  "FUZZ.PNG cannot be made into a sprite: its picture is too wide or too tall.";
        const std::string offsetsRefusal = "FUZZ.PNG cannot be made into a sprite: its offsets " +
                                           std::to_string(picture.xOffset) + ", " +
                                           std::to_string(picture.yOffset) + " do not fit a sprite's.";
        const bool offsetsDoNotFit = picture.hasOffsets && messages.Messages().size() == 1 &&
                                     messages.Messages()[0].text == offsetsRefusal;
        FUZZ_CHECK((tooLarge || offsetsDoNotFit) && Untouched(sprite), described);
        return 0;
    }
    if (sprite.width == 0) {
        FUZZ_CHECK(messages.Messages().size() == 1 && messages.Messages()[0].text == "WARNING:  No scanlines" &&
                       sprite.GetData().empty(),
                   described);
    } else {
        FUZZ_CHECK(messages.Messages().empty(), described);
        PixelMatrix decoded;
        FUZZ_CHECK(DecodeScanlines(sprite.GetData().data(), sprite.GetData().size(), sprite.width, sprite.height,
                                   decoded),
                   described + "\nthe sprite's data does not decode");
        FUZZ_CHECK(sprite.width <= picture.width && sprite.height <= picture.height, described);
    }
    // The offsets are the file's, moved by the transparent columns and rows cut from the left and
    // top; without a grAb chunk the sprite stands at 0, 0.
    const int64_t cutLeft = int64_t{sprite.xOffset} - (picture.hasOffsets ? picture.xOffset : 0);
    const int64_t cutTop = int64_t{sprite.yOffset} - (picture.hasOffsets ? picture.yOffset : 0);
    const bool offsetsKept = sprite.width == 0 ? sprite.xOffset == 0 && sprite.yOffset == 0
                             : picture.hasOffsets
                                 ? cutLeft >= 0 && cutLeft < picture.width && cutTop >= 0 && cutTop < picture.height
                                 : sprite.xOffset == 0 && sprite.yOffset == 0;
    FUZZ_CHECK(sprite.flags == 5 && offsetsKept && sprite.GetName() == "FUZZ.PNG",
               described + "\noffsets " + std::to_string(sprite.xOffset) + ", " + std::to_string(sprite.yOffset));
    return 0;
}
