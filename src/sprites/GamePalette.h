#pragma once
#include <array>
#include <cstdint>

struct PaletteColour {
    uint8_t red, green, blue;
};

// The game's fixed 256-colour palette; index 0 is transparent (shown black).
extern const std::array<PaletteColour, 256> kGamePalette;

// The same palette as a colour table in bitmap order: 0x00RRGGBB per entry
// (bytes blue, green, red, 0 in memory on little-endian machines).
const std::array<uint32_t, 256>& GamePaletteTable();

// Index of the nearest game colour (smallest sum of squared differences; lowest index wins a tie).
uint8_t NearestGamePaletteIndex(uint8_t red, uint8_t green, uint8_t blue);
