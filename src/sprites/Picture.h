#pragma once
#include <cstdint>
#include <vector>

#include "sprites/GamePalette.h"

// A picture as an image file holds it, before it becomes a sprite: width x height pixels, top row
// first, either colour-table indexes or red, green, blue and alpha bytes.
struct Picture {
    enum class Kind { Indexed, Rgba };

    Kind kind = Kind::Indexed;
    int width = 0;
    int height = 0;

    // Indexed: one value per pixel. Values may lie beyond the colour table (at most 256 entries).
    std::vector<uint8_t> indexes;
    std::vector<PaletteColour> colours;
    // Alpha of the first colour table entries, as far as the file gives it; the others are opaque.
    std::vector<uint8_t> colourAlpha;

    // Rgba: four bytes per pixel, red, green, blue, alpha (255 opaque).
    std::vector<uint8_t> rgba;

    // Where the file places the picture's top left pixel relative to the sprite's origin (a PNG's
    // grAb chunk), when it says.
    bool hasOffsets = false;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
};

enum class PictureReadResult {
    Ok,
    NotAPicture,  // missing, unreadable, malformed, truncated, too large, or of a form not taken
    NotPalettised // a sound bitmap file, but not one of 256 or 16 colours (BMP only)
};
