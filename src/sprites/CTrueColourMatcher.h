#pragma once
#include <cstdint>
#include <vector>

// Whether the game animates or reserves the palette index (water, chain lifts, font colours):
// 1-9, 230-239 and 255.
bool IsReservedGameIndex(uint8_t index);
// Whether the index is one of the primary remap colours, 243-254, which the game tints with the
// object's colour.
bool IsPrimaryRemapIndex(uint8_t index);

// The palette index of an opaque pixel of a PNG picture, as OpenRCT2 imports it, in OpenRCT2's
// palette: a colour that the palette holds gives that index, whatever its role (black gives 0, so
// it is transparent; white gives 255); any other colour gives its nearest colour among the indexes
// that are neither 0, reserved nor primary remap, by the smallest sum of squared differences of
// red, green and blue, the lowest index winning a tie. The search looks only at the few palette
// entries that can be nearest anywhere in the colour's cell of a 32 x 32 x 32 grid over the
// colour cube (a table made once per program); each distinct colour is then kept in a cache of
// the matcher. One matcher serves one import.
class CTrueColourMatcher {
public:
    CTrueColourMatcher();

    uint8_t Match(uint8_t red, uint8_t green, uint8_t blue);

private:
    static constexpr int kCacheBits = 12;

    // Key 0x01RRGGBB (0: an empty slot) and the index it matched.
    struct CacheSlot {
        uint32_t key = 0;
        uint8_t index = 0;
    };
    std::vector<CacheSlot> m_cache;
};
