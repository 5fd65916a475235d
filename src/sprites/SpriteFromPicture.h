#pragma once
#include <cstdint>
#include <vector>

#include "sprites/Picture.h"
#include "sprites/PixelMatrix.h"

// How pictures become sprites, for the whole program: the editor sets it from its settings,
// corvane-cli from its options.
struct SpriteImportOptions {
    // Indexed pictures: take each pixel value as the game palette index (OpenRCT2's "palette":
    // "keep"), instead of the nearest game colour of its colour table entry. The only way to keep
    // indexes whose colours the game palette holds more than once (remap and special colours).
    bool keepPaletteIndices = false;
};

void SetSpriteImportOptions(const SpriteImportOptions& options);
const SpriteImportOptions& GetSpriteImportOptions();

// The game palette index of every pixel of the picture, 0 where it is transparent, top row first.
//  - Indexed: by default each colour table entry maps to its nearest game colour (all 256 entries
//    take part, so black gives 0); values beyond the table give 0. With keepPaletteIndices the
//    values are the indexes. Either way an entry whose alpha is 0 gives 0.
//  - Rgba: alpha below 128 gives 0; any other pixel its CTrueColourMatcher colour.
// False when the picture is inconsistent (sizes against its pixel store) or memory runs out.
bool MapToGamePalette(const Picture& picture, const SpriteImportOptions& options, PixelMatrix& out);

enum class SpriteEncodeResult {
    Ok,
    NoScanlines, // no opaque pixel: out is empty, width and height 0
    TooLarge     // the opaque part is too wide or too tall for the scanline form
};

struct EncodedSprite {
    std::vector<uint8_t> data; // scanline form
    int width = 0;
    int height = 0;
    // The picture's column and row of the sprite's top left pixel.
    int left = 0;
    int top = 0;
};

// Rows without an opaque pixel go wherever they are; the rest is cut to its opaque columns and
// encoded in scanline form, top row first.
SpriteEncodeResult EncodeOpaquePart(const PixelMatrix& pixels, EncodedSprite& out);
