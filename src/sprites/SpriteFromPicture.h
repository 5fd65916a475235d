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
//  - Indexed, keepPaletteIndices: the values are the indexes, but an entry whose alpha is 0 gives 0.
//  - Indexed, matched by the game palette (bitmaps): each colour table entry maps to its nearest
//    game colour (all 256 entries take part, so black gives 0); an entry whose alpha is 0 gives 0.
//  - Indexed, matched as OpenRCT2 does (PNG files): each entry as an RGBA pixel of its colour and
//    alpha.
//  - Rgba: alpha below 128 gives 0; any other pixel its CTrueColourMatcher index.
//  Values beyond the colour table give 0.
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

// The picture cut to the rows from its first to its last with an opaque pixel and to its opaque
// columns, encoded in scanline form, top row first; an empty row between opaque ones is kept, as a
// row of no pixels.
SpriteEncodeResult EncodeOpaquePart(const PixelMatrix& pixels, EncodedSprite& out);
