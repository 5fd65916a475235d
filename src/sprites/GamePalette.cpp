/*
 * Builds two 256-entry palettes at compile time and finds the nearest entry of the first for a
 * given colour. The base table is copied into an array, and a short list of overrides replaces
 * some entries of that copy to give the second palette. Both exist in two forms, packed 0xRRGGBB
 * numbers and separate red, green and blue bytes, the bytes being derived from the numbers so that
 * the two forms agree. The lookup scans the base palette alone, so a change to the overrides
 * leaves its answers as they were.
 */
#include "sprites/GamePalette.h"

#include <cstddef>

namespace {

// 0xRRGGBB, eight entries a line. Black is listed many times; the nearest-colour lookup lets the
// first of them win, so a mapped bitmap only ever holds index 0 for black.
constexpr uint32_t kGameColours[256] = {
    0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, // 0
    0x000000, 0x000000, 0x172323, 0x233333, 0x2F4343, 0x3F5353, 0x4B6363, 0x5B7373, // 8
    0x6F8383, 0x839797, 0x9FAFAF, 0xB7C3C3, 0xD3DBDB, 0xEFF3F3, 0x332F00, 0x3F3B00, // 16
    0x4F4B0B, 0x5B5B13, 0x6B6B1F, 0x777B2F, 0x878B3B, 0x979B4F, 0xA7AF5F, 0xBBBF73, // 24
    0xCBCF8B, 0xDFE3A3, 0x432B07, 0x573B0B, 0x6F4B17, 0x7F571F, 0x8F6327, 0x9F7333, // 32
    0xB38343, 0xBF9757, 0xCBAF6F, 0xDBC787, 0xE7DBA3, 0xF7EFC3, 0x471B00, 0x5F2B00, // 40
    0x773F00, 0x8F5307, 0xA76F07, 0xBF8B0F, 0xD7A713, 0xF3CB1B, 0xFFE72F, 0xFFF35F, // 48
    0xFFFB8F, 0xFFFFC3, 0x230000, 0x4F0000, 0x5F0707, 0x6F0F0F, 0x7F1B1B, 0x8F2727, // 56
    0xA33B3B, 0xB34F4F, 0xC76767, 0xD77F7F, 0xEB9F9F, 0xFFBFBF, 0x1B3313, 0x233F17, // 64
    0x2F4F1F, 0x3B5F27, 0x476F2B, 0x577F33, 0x638F3B, 0x739B43, 0x83AB4B, 0x93BB53, // 72
    0xA3CB5F, 0xB7DB67, 0x1F371B, 0x2F4723, 0x3B532B, 0x4B6337, 0x5B6F43, 0x6F874F, // 80
    0x879F5F, 0x9FB76F, 0xB7CF7F, 0xC3DB93, 0xCFE7A7, 0xDFF7BF, 0x0F3F00, 0x135300, // 88
    0x176700, 0x1F7B00, 0x278F07, 0x379F17, 0x47AF27, 0x5BBF3F, 0x6FCF57, 0x8BDF73, // 96
    0xA3EF8F, 0xC3FFB3, 0x4F2B13, 0x63371B, 0x77472B, 0x8B573B, 0xA76343, 0xBB7353, // 104
    0xCF8363, 0xD79773, 0xE3AB83, 0xEFBF97, 0xF7CFAB, 0xFFE3C3, 0x0F1337, 0x272B57, // 112
    0x333767, 0x3F4377, 0x53538B, 0x63639B, 0x7777AF, 0x8B8BBF, 0x9F9FCF, 0xB7B7DF, // 120
    0xD3D3EF, 0xEFEFFF, 0x001B6F, 0x002797, 0x0733A7, 0x0F43BB, 0x1B53CB, 0x2B67DF, // 128
    0x4387E3, 0x5BA3E7, 0x77BBEF, 0x8FD3F3, 0xAFE7FB, 0xD7F7FF, 0x0B2B0F, 0x0F3717, // 136
    0x17471F, 0x23532B, 0x2F633B, 0x3B734B, 0x4F875F, 0x639B77, 0x7BAF8B, 0x93C7A7, // 144
    0xAFDBC3, 0xCFF3DF, 0x3F005F, 0x4B0773, 0x530F7F, 0x5F1F8F, 0x6B2B9B, 0x7B3FAB, // 152
    0x8753BB, 0x9B67C7, 0xAB7FD7, 0xBF9BE7, 0xD7C3F3, 0xF3EBFF, 0x3F0000, 0x570000, // 160
    0x730000, 0x8F0000, 0xAB0000, 0xC70000, 0xE30700, 0xFF0700, 0xFF4F43, 0xFF7B73, // 168
    0xFFABA3, 0xFFDBD7, 0x4F2700, 0x6F3300, 0x933F00, 0xB74700, 0xDB4F00, 0xFF5300, // 176
    0xFF6F17, 0xFF8B33, 0xFFA34F, 0xFFB76B, 0xFFCB87, 0xFFDBA3, 0x00332F, 0x003F37, // 184
    0x004B43, 0x00574F, 0x076B63, 0x177F77, 0x2B938F, 0x47A7A3, 0x63BBBB, 0x83CFCF, // 192
    0xABE7E7, 0xCFFFFF, 0x3F001B, 0x5B0027, 0x77003B, 0x93074B, 0xB30B63, 0xC71F77, // 200
    0xDB3B8F, 0xEF5BAB, 0xF377BB, 0xF797CB, 0xFBB7DF, 0xFFD7EF, 0x271300, 0x371F07, // 208
    0x472F0F, 0x5B3F1F, 0x6B5333, 0x7B674B, 0x8F7F6B, 0xA3937F, 0xBBAB93, 0xCFC3AB, // 216
    0xE7DBC3, 0xFFF3DF, 0xFF00FF, 0xFFB700, 0xFFDB00, 0xFFFF00, 0x000000, 0x000000, // 224
    0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, // 232
    0x000000, 0x000000, 0x000000, 0x000063, 0x1B2B8B, 0x273B97, 0x000000, 0x000000, // 240
    0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, // 248
};

struct ColourAt {
    // Must be below 256: the overrides are applied while a constexpr table is evaluated, so a
    // position past its end stops the build.
    size_t index;
    uint32_t rgb;
};

// Where OpenRCT2's palette differs from the table above: its own colours for the indexes the
// game animates (1-9 a ramp of near-black greys, 230-239 the water, 255 white), a grey at 226,
// three more greys at 240-242, and real shades for the primary remap colours 243-254 and the
// secondary remap colours 203-207.
constexpr ColourAt kOpenRct2Colours[] = {
    {1, 0x010101},   {2, 0x020202},   {3, 0x030303},   {4, 0x040404},   {5, 0x050505},   {6, 0x060606},
    {7, 0x070707},   {8, 0x080808},   {9, 0x090909},   {203, 0x670033}, {204, 0x7B0B3F}, {205, 0x8F174F},
    {206, 0xA31F5F}, {207, 0xB7276F}, {226, 0x374B4B}, {230, 0x278F87}, {231, 0x1B837B}, {232, 0x07675F},
    {233, 0x005F57}, {234, 0x0F776F}, {235, 0xC7FFFF}, {236, 0x9BE3E3}, {237, 0x53AFAF}, {238, 0x339B97},
    {239, 0x7BCBCB}, {240, 0x435B5B}, {241, 0x536B6B}, {242, 0x637B7B}, {243, 0x6F332F}, {244, 0x83372F},
    {245, 0x973F33}, {246, 0xAB4333}, {247, 0xBF4B2F}, {248, 0xD34F2B}, {249, 0xE75723}, {250, 0xFF5F1F},
    {251, 0xFF7F27}, {252, 0xFF9B33}, {253, 0xFFB73F}, {254, 0xFFCF4B}, {255, 0xFFFFFF},
};

// Copies the plain array into a std::array, which can be returned by value and then serve as the
// starting point of the second table.
constexpr std::array<uint32_t, 256> MakeGameTable()
{
    std::array<uint32_t, 256> table{};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = kGameColours[i];
    return table;
}

constexpr std::array<uint32_t, 256> MakeOpenRct2Table()
{
    std::array<uint32_t, 256> table = MakeGameTable();
    // Positions without an override keep the game colour: 10 stays 0x172323, while 226 changes
    // from 0xFF00FF to 0x374B4B. Were a position listed twice, the later entry would win.
    for (const ColourAt& entry : kOpenRct2Colours)
        table[entry.index] = entry.rgb;
    return table;
}

// Splits each packed number into its three bytes. The narrowing casts do the masking, as they keep
// only the low 8 bits: for 0x172323, rgb >> 8 is 0x1723 and the cast leaves 0x23, so the entry
// becomes red 23, green 35, blue 35.
constexpr std::array<PaletteColour, 256> ColoursOf(const std::array<uint32_t, 256>& table)
{
    std::array<PaletteColour, 256> palette{};
    for (size_t i = 0; i < palette.size(); ++i) {
        const uint32_t rgb = table[i];
        palette[i] = PaletteColour{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
    }
    return palette;
}

constexpr std::array<uint32_t, 256> kGamePaletteTable = MakeGameTable();
constexpr std::array<uint32_t, 256> kOpenRct2PaletteTable = MakeOpenRct2Table();

} // namespace

// The initialisers are constant expressions, so both arrays are filled before any code runs and
// other static objects may read them while they are constructed. The extern declarations in the
// header give them external linkage, which a const at namespace scope would otherwise lack.
const std::array<PaletteColour, 256> kGamePalette = ColoursOf(kGamePaletteTable);
const std::array<PaletteColour, 256> kOpenRct2Palette = ColoursOf(kOpenRct2PaletteTable);

// The reference is to a static table, so it stays valid for the whole run and callers may keep it.
const std::array<uint32_t, 256>& GamePaletteTable() { return kGamePaletteTable; }
const std::array<uint32_t, 256>& OpenRct2PaletteTable() { return kOpenRct2PaletteTable; }

// Tries the entries in rising order and keeps the best so far. White is not in the game palette:
// it gives 129 (0xEFEFFF) at distance 16 * 16 + 16 * 16 = 512, ahead of 21 (0xEFF3F3) at 544.
uint8_t NearestGamePaletteIndex(uint8_t red, uint8_t green, uint8_t blue)
{
    size_t best = 0;
    // Negative means that no entry has been measured yet, so the first one is taken whatever its
    // distance.
    int bestDistance = -1;
    for (size_t i = 0; i < kGamePalette.size(); ++i) {
        const int dr = int(kGamePalette[i].red) - int(red);
        const int dg = int(kGamePalette[i].green) - int(green);
        const int db = int(kGamePalette[i].blue) - int(blue);
        // Each difference lies between -255 and 255, so the sum is at most 3 * 255 * 255 = 195075
        // and fits an int.
        const int distance = dr * dr + dg * dg + db * db;
        // The first exact match is the lowest index of that colour: nothing later can beat it.
        if (distance == 0)
            return static_cast<uint8_t>(i);
        // Strictly smaller only, so the lowest index wins a tie (black always maps to 0).
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return static_cast<uint8_t>(best);
}
