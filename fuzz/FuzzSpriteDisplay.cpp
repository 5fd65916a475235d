// A sprite's display image and its framed form. The input gives the entry fields (width and
// height as signed 16-bit numbers cut to -2047..2047, then a byte choosing the flags: scanline
// form, plain form, or any 32-bit value that follows) and the pixel data. The display image
// must show what the plain decoder draws; the framed form must give the sprite back as it was;
// the display image written as a BMP file must read back as the same pixels.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "ReferenceDecoders.h"
#include "framework/LittleEndian.h"
#include "sprites/BitmapFile.h"
#include "sprites/CRctImage.h"
#include "sprites/GamePalette.h"
#include "sprites/PngFile.h"
#include "sprites/Scanlines.h"

namespace {

using fuzz::Bytes;
using fuzz::Hex;

// The state a sprite is judged by, held apart from it as a value, so that one comparison tells
// whether anything changed.
struct Fields {
    int16_t width, height, xOffset, yOffset;
    uint32_t flags;
    Bytes data;
    // The defaulted comparison takes in the pixel bytes too, not just the sizes, offsets and
    // flags.
    bool operator==(const Fields&) const = default;
};

// The values stand in the order Fields declares them. The first four share a type, so a swapped
// pair would still compile and only the comparisons would go wrong.
Fields FieldsOf(const CRctImage& image)
{
    return {image.width, image.height, image.xOffset, image.yOffset, image.flags, image.GetData()};
}

std::string Describe(const Fields& f)
{
    return std::to_string(f.width) + " x " + std::to_string(f.height) + " at " + std::to_string(f.xOffset) + "," +
           std::to_string(f.yOffset) + " flags " + std::to_string(f.flags) + " data " + Hex(f.data);
}

// The picture the sprite shows, top row first, as the plain forms of its two pixel layouts give it.
PixelMatrix ExpectedPicture(const Fields& f)
{
    PixelMatrix picture;
    if (f.flags == kScanlineForm) {
        // The decoder's verdict is dropped: damaged scanline data must still be shown, as far as
        // the plain decoder draws it.
        fuzz::ReferenceDecodeScanlines(f.data.data(), f.data.size(), f.width, f.height, picture);
    } else {
        picture = PixelMatrix(f.width, f.height);
        // Bytes past the picture are ignored. Plain data too short for its picture has been turned
        // away by CheckDisplayImage before this is called.
        std::copy_n(f.data.begin(), std::min(f.data.size(), picture.pixels.size()), picture.pixels.begin());
    }
    return picture;
}

// Expects the sprite to hold exactly f. The cases are tested in order of precedence: unknown
// flags, then an empty size, then short plain data, and only then a picture that must appear.
void CheckDisplayImage(CRctImage& sprite, const Fields& f)
{
    fuzz::CFuzzMessages& messages = fuzz::CFuzzMessages::Install();
    // Cleared before the image is asked for, so the counts below cover that one call; the
    // description is built after it, to include what was said.
    messages.Clear();
    const DisplayImage* image = sprite.GetDisplayBitmap();
    const std::string what = Describe(f) + "\n" + messages.Describe();

    if (f.flags != kPlainForm && f.flags != kScanlineForm) {
        FUZZ_CHECK(image == nullptr && !sprite.HasDisplayBitmap(), what);
        // The sprite's message gives the flags as a signed number: 4294967295 appears as type -1.
        // Unknown flags are reported even when the size is empty too.
        FUZZ_CHECK(messages.Messages().size() == 1 && messages.CountOf(MessageKind::Plain) == 1 &&
                       messages.Messages()[0].text == "Can't convert type " +
                                                          std::to_string(static_cast<int>(f.flags)) +
                                                          " image to a bitmap",
                   what);
        return;
    }
    if (f.width <= 0 || f.height <= 0) {
        // A zero or negative side gives no image and, unlike the other refusals, no message.
        FUZZ_CHECK(messages.Messages().empty() && image == nullptr && !sprite.HasDisplayBitmap(), what);
        return;
    }
    // A plain sprite whose data does not fill it is not shown, and a message names it.
    if (f.flags == kPlainForm && f.data.size() < static_cast<size_t>(f.width) * static_cast<size_t>(f.height)) {
        // A plain 4 x 3 sprite with 11 bytes ends here; with 12 or more it is shown. Scanline data
        // has no such length test.
        FUZZ_CHECK(image == nullptr && !sprite.HasDisplayBitmap(), what);
        FUZZ_CHECK(messages.Messages().size() == 1 && messages.CountOf(MessageKind::Plain) == 1 &&
                       messages.Messages()[0].text.rfind("Can't show ", 0) == 0,
                   what);
        return;
    }
    FUZZ_CHECK(messages.Messages().empty(), what);
    FUZZ_CHECK(image != nullptr && sprite.HasDisplayBitmap(), what);
    // Rows are rounded up to a multiple of four bytes: width 5 gives stride 8, and width 8 stays
    // 8.
    FUZZ_CHECK(image->width == f.width && image->height == f.height && image->stride == ((f.width + 3) & ~3) &&
                   image->pixels.size() == static_cast<size_t>(image->stride) * static_cast<size_t>(f.height) &&
                   image->palette == &GamePaletteTable(),
               what + "\nimage " + std::to_string(image->width) + " x " + std::to_string(image->height) +
                   " stride " + std::to_string(image->stride) + ", " + std::to_string(image->pixels.size()) +
                   " bytes");

    // Bottom row first, each row padded with transparent pixels to the stride.
    const PixelMatrix expected = ExpectedPicture(f);
    for (int y = 0; y < f.height; ++y) {
        // Picture row y is stored as row height - 1 - y, so in a picture 3 high the top row starts
        // at 2 * stride.
        const uint8_t* row = &image->pixels[static_cast<size_t>(f.height - 1 - y) * static_cast<size_t>(image->stride)];
        FUZZ_CHECK(std::equal(row, row + f.width, &expected.pixels[static_cast<size_t>(y) * static_cast<size_t>(f.width)]),
                   what + "\npicture row " + std::to_string(y) + " differs");
        FUZZ_CHECK(std::all_of(row + f.width, row + image->stride, [](uint8_t v) { return v == 0; }),
                   what + "\nrow padding of picture row " + std::to_string(y) + " is not 0");
    }

    // Small images also go through the BMP writer and reader.
    if (static_cast<int64_t>(f.width) * f.height > 65536)
        return;
    // Pictures of up to 65536 pixels, such as 256 x 256, get this far; the PNG check below is
    // behind the same limit.
    const std::string path = fuzz::WorkPath("SPRITE.BMP");
    FUZZ_CHECK(WriteBitmapFile(path, *image), what);
    const Bytes file = fuzz::ReadFileOrDie(path);
    Picture bitmap;
    FUZZ_CHECK(ParseBitmapFile(file.data(), file.size(), bitmap) == PictureReadResult::Ok, what);
    FUZZ_CHECK(bitmap.width == f.width && bitmap.height == f.height && bitmap.indexes == expected.pixels,
               what + "\nthe written BMP file reads back as other pixels");
    auto gameColours = [](const Picture& picture) {
        // The size is tested first because std::equal steps through kGamePalette for as many
        // entries as the picture has colours.
        return picture.colours.size() == 256 &&
               std::equal(picture.colours.begin(), picture.colours.end(), kGamePalette.begin(),
                          [](const PaletteColour& a, const PaletteColour& b) {
                              return a.red == b.red && a.green == b.green && a.blue == b.blue;
                          });
    };
    FUZZ_CHECK(gameColours(bitmap), what + "\nthe written BMP file has another colour table");

    // And through the PNG writer and reader, with index 0 transparent.
    const std::string pngPath = fuzz::WorkPath("SPRITE.PNG");
    FUZZ_CHECK(WritePngFile(pngPath, *image, f.xOffset, f.yOffset), what);
    const Bytes png = fuzz::ReadFileOrDie(pngPath);
    Picture picture;
    FUZZ_CHECK(ParsePngFile(png.data(), png.size(), picture) == PictureReadResult::Ok, what);
    FUZZ_CHECK(picture.kind == Picture::Kind::Indexed && picture.width == f.width && picture.height == f.height &&
                   picture.indexes == expected.pixels,
               what + "\nthe written PNG file reads back as other pixels");
    FUZZ_CHECK(gameColours(picture) && picture.colourAlpha == std::vector<uint8_t>{0},
               what + "\nthe written PNG file has another palette or transparency");
}

void CheckFramedForm(CRctImage& sprite, const Fields& before, bool first)
{
    PixelMatrix ignored;
    // Framing is expected only for scanline data the plain decoder finds intact; a zero side does
    // not rule it out. The sign tests come first, so the decoder is not run on negative sizes.
    const bool canFrame = before.flags == kScanlineForm && before.width >= 0 && before.height >= 0 &&
                          fuzz::ReferenceDecodeScanlines(before.data.data(), before.data.size(), before.width,
                                                         before.height, ignored);
    const bool framed = sprite.MakeFramedForm(first);
    FUZZ_CHECK(framed == canFrame, Describe(before) + "\nMakeFramedForm gave " + std::to_string(framed));
    if (framed) {
        const Fields frame = FieldsOf(sprite);
        PixelMatrix picture;
        // The frame has one fixed size and position whatever the sprite's own were, and its data
        // must decode as intact.
        FUZZ_CHECK(frame.width == 31 && frame.height == 27 && frame.xOffset == 0 && frame.yOffset == 0 &&
                       frame.flags == kScanlineForm &&
                       DecodeScanlines(frame.data.data(), frame.data.size(), 31, 27, picture),
                   Describe(before) + "\nframed form " + Describe(frame));
    } else {
        FUZZ_CHECK(FieldsOf(sprite) == before, Describe(before) + "\na refused framed form changed the sprite to " +
                                                   Describe(FieldsOf(sprite)));
    }
    // Called after a refusal as well, where restoring must change nothing.
    sprite.RestoreFramedForm();
    FUZZ_CHECK(FieldsOf(sprite) == before, Describe(before) + "\nrestored as " + Describe(FieldsOf(sprite)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CFuzzMessages::Install();
    if (size < 5)
        return 0;
    Fields f{};
    // The remainder keeps the sign: -2049 becomes -1, and 2048 becomes 0.
    f.width = static_cast<int16_t>(ReadS16(data) % 2048);
    f.height = static_cast<int16_t>(ReadS16(data + 2) % 2048);
    const uint8_t choice = data[4];
    size_t pos = 5;
    // The low two bits choose the form: 0 and 1 give scanline form, 2 plain form, 3 the flags from
    // the input.
    switch (choice & 3) {
    case 2:
        f.flags = kPlainForm;
        break;
    case 3:
        // With fewer than four bytes left, the case falls through to scanline form and pos stays
        // at 5, so those bytes become pixel data.
        if (size - pos >= 4) {
            f.flags = ReadU32(data + pos);
            pos += 4;
            break;
        }
        [[fallthrough]];
    default:
        f.flags = kScanlineForm;
    }
    // The choice byte also serves as the offsets: 200 gives 200 and -200. Offsets other than 0 let
    // the framed check see them cleared and brought back.
    f.xOffset = static_cast<int16_t>(choice);
    f.yOffset = static_cast<int16_t>(-choice);
    f.data.assign(data + pos, data + size);

    CRctImage sprite(0);
    sprite.width = f.width;
    sprite.height = f.height;
    sprite.xOffset = f.xOffset;
    sprite.yOffset = f.yOffset;
    sprite.flags = f.flags;
    // Out of memory for the copy: nothing to look at.
    if (!sprite.SetData(f.data.data(), static_cast<uint32_t>(f.data.size())))
        return 0;

    // The framed check runs second, on a sprite that may already hold a display image, and leaves
    // the fields as f again. Bit 2 of the choice byte picks its argument.
    CheckDisplayImage(sprite, f);
    CheckFramedForm(sprite, f, (choice & 4) != 0);
    // Releasing must leave no image, also for a sprite that never had one.
    sprite.ReleaseDisplayBitmap();
    FUZZ_CHECK(!sprite.HasDisplayBitmap(), Describe(f));
    return 0;
}
