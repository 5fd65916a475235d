#pragma once
#include <array>
#include <cstdint>

struct PaletteColour {
    uint8_t red, green, blue;
};

// The game's fixed 256-colour palette, as bitmaps are matched against it; index 0 is transparent
// (shown black). The indexes the game animates or remaps (0-9, 230-242, 246-255) are all black
// here, so a bitmap's colour never maps to one of them.
extern const std::array<PaletteColour, 256> kGamePalette;

// The palette OpenRCT2 imports PNG pictures with and draws sprites in: the game palette with
// colours of their own for the animated and remapped indexes and a few others. Sprites are shown
// in it and PNG files are written with it, so that what Corvane shows and writes looks as in the
// game and a written PNG imports to the same indexes in both.
extern const std::array<PaletteColour, 256> kOpenRct2Palette;

// The same palettes as colour tables in bitmap order: 0x00RRGGBB per entry
// (bytes blue, green, red, 0 in memory on little-endian machines).
const std::array<uint32_t, 256>& GamePaletteTable();
const std::array<uint32_t, 256>& OpenRct2PaletteTable();

// Index of the nearest game colour (smallest sum of squared differences; lowest index wins a tie).
uint8_t NearestGamePaletteIndex(uint8_t red, uint8_t green, uint8_t blue);
