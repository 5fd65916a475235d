// The PNG reader and picture-to-sprite import of PNG files. The input is a whole file. Whatever
// libpng makes of it, an accepted picture holds exactly its pixels, maps to game indexes by the
// import's rules (kept indexes stay, opaque true colour never takes 0 or an animated index), and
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

// Maps the picture twice, once by colour and once keeping indexes. For a palette picture the loop
// judges only the kept result; for true colour it judges the result by colour and then demands
// that the kept one equals it.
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
            // The alpha list may be shorter than the palette, and an index past its end counts as
            // opaque. With colourAlpha {255, 0}, index 1 is clear and must become 0, while index 5
            // must stay 5.
            const bool clear = value < picture.colourAlpha.size() && picture.colourAlpha[value] == 0;
            FUZZ_CHECK(kept.pixels[i] == (clear ? 0 : value), what + "\nkept index " + std::to_string(i));
        } else {
            const uint8_t alpha = picture.rgba[4 * i + 3];
            const uint8_t index = byColour.pixels[i];
            // Alpha 127 must give the transparent index 0; alpha 128 already counts as opaque and
            // must give an index that is neither 0 nor reserved.
            FUZZ_CHECK(alpha < 128 ? index == 0 : index != 0 && !IsReservedGameIndex(index),
                       what + "\npixel " + std::to_string(i) + " took index " + std::to_string(index));
            FUZZ_CHECK(kept.pixels[i] == index, what + "\nkeeping indexes changed a true-colour pixel");
        }
    }
}

// Written by the PNG writer with the game palette, the kept indexes read back as they were.
void CheckWriterRoundTrip(const Picture& picture, const std::string& what)
{
    PixelMatrix kept;
    FUZZ_CHECK(MapToGamePalette(picture, SpriteImportOptions{true}, kept), what);
    DisplayImage image;
    image.width = kept.width;
    image.height = kept.height;
    // Rows are padded to a multiple of four bytes: width 5 gives stride 8, width 8 stays 8. The
    // padding keeps the zeros assigned below.
    image.stride = (kept.width + 3) & ~3;
    image.palette = &GamePaletteTable();
    image.pixels.assign(static_cast<size_t>(image.stride) * static_cast<size_t>(image.height), 0);
    // The display image holds its bottom row first, so picture row 0 of a picture 3 high goes to
    // image row 2.
    for (int y = 0; y < kept.height; ++y)
        std::copy_n(kept.pixels.begin() + static_cast<ptrdiff_t>(y) * kept.width, kept.width,
                    &image.pixels[static_cast<size_t>(kept.height - 1 - y) * static_cast<size_t>(image.stride)]);
    const std::string path = fuzz::WorkPath("WRITTEN.PNG");
    FUZZ_CHECK(WritePngFile(path, image, -3, 7), what + "\nnot written");
    const Bytes written = fuzz::ReadFileOrDie(path);
    Picture reread;
    FUZZ_CHECK(ParsePngFile(written.data(), written.size(), reread) == PictureReadResult::Ok, what);
    // The reader gives rows top first and without padding, so its indexes compare directly with
    // the mapped ones; a missed flip or leftover padding would show here.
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
        // The sides and the pixel count are limited separately: 4096 x 4096 is exactly 2^24 and
        // passes, while 32767 x 32767 meets the side limits but has far too many pixels.
        FUZZ_CHECK(picture.width > 0 && picture.height > 0 && picture.width <= 32767 && picture.height <= 32767 &&
                       pixels <= (size_t{1} << 24),
                   what);
        const bool indexed = picture.kind == Picture::Kind::Indexed;
        FUZZ_CHECK(indexed ? picture.indexes.size() == pixels && picture.rgba.empty() && picture.colours.size() <= 256
                           : picture.rgba.size() == 4 * pixels && picture.indexes.empty(),
                   what + "\nthe pixel store does not fit the picture");
        CheckMapping(picture, what);
        // Writing and rereading a file costs time on every input, so only pictures up to 65536
        // pixels, such as 256 x 256, take this step.
        if (indexed && pixels <= 65536)
            CheckWriterRoundTrip(picture, what);
    }

    // The same file imported as a dropped picture.
    const std::string path = fuzz::WorkPath("FUZZ.PNG");
    // The file name matters: it comes back in the refusal message and as the sprite's name, and
    // both are compared literally below.
    fuzz::WriteFileOrDie(path, file);
    messages.Clear();
    CRctImage sprite(0);
    const bool ok = sprite.LoadBitmapFile(path);
    const std::string described = what + "\n" + messages.Describe();
    // Errors and questions are ruled out on every path, before the outcomes are told apart; what
    // remains possible is the refusal text or the warning below.
    FUZZ_CHECK(messages.CountOf(MessageKind::Error) == 0 && messages.Questions().empty(), described);
    if (read != PictureReadResult::Ok || RecogniseImage(file.data(), file.size()) != &kPngImageFormat) {
        // Not a PNG by its first bytes: another format's target judges it.
        if (RecogniseImage(file.data(), file.size()) == &kPngImageFormat)
            FUZZ_CHECK(!ok && messages.Messages().empty() && Untouched(sprite), described);
        return 0;
    }
    // The reader took the file, yet the import may still refuse it. That must give exactly this
    // one message and leave the sprite as constructed.
    if (!ok) {
        FUZZ_CHECK(messages.Messages().size() == 1 &&
                       messages.Messages()[0].text ==
                           "FUZZ.PNG cannot be made into a sprite: its picture is too wide or too tall." &&
                       Untouched(sprite),
                   described);
        return 0;
    }
    // An import can succeed and still give an empty sprite, with width 0, no data and the single
    // warning.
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
        // The sprite may be smaller than the picture but never larger, so its data is decoded with
        // its own size, not the picture's.
        FUZZ_CHECK(sprite.width <= picture.width && sprite.height <= picture.height, described);
    }
    FUZZ_CHECK(sprite.flags == 5 && sprite.xOffset == 0 && sprite.yOffset == 0 && sprite.GetName() == "FUZZ.PNG",
               described);
    return 0;
}
