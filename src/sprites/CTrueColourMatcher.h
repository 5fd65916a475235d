#pragma once
#include <array>
#include <cstdint>
#include <vector>

// Whether the game animates or reserves the palette index (water, chain lifts, font colours):
// 1-9, 230-239 and 255. Opaque true-colour pixels never map to one of them, nor to 0.
bool IsReservedGameIndex(uint8_t index);

// Nearest game colour of opaque true-colour pixels, among the indexes that are neither 0 nor
// reserved: the smallest sum of squared differences of red, green and blue, the lowest index
// winning a tie. Each distinct colour is matched once and then cached; the search looks only at
// the palette entries that can be nearest for the colour's cell of a 32 x 32 x 32 grid, worked
// out the first time the cell is used. One matcher serves one import; not thread-safe.
class CTrueColourMatcher {
public:
    CTrueColourMatcher();

    uint8_t Match(uint8_t red, uint8_t green, uint8_t blue);

private:
    static constexpr int kCellBits = 3;     // cells of 8 x 8 x 8 colours
    static constexpr int kCacheBits = 14;   // slots of the colour cache

    const uint8_t* CandidatesOf(uint32_t cell);

    // Per cell: 1 + position of its list in m_candidates, 0 while not made. A list is its length
    // followed by that many palette indexes in rising order.
    std::vector<uint32_t> m_cellList;
    std::vector<uint8_t> m_candidates;
    // Key 0x01RRGGBB (0 = empty slot) and the index it matched.
    struct CacheSlot {
        uint32_t key = 0;
        uint8_t index = 0;
    };
    std::vector<CacheSlot> m_cache;
};
