/*
 * Checks the colour tables and the search for the nearest game colour against plain values and a
 * plain search. The spot checks read each table in two forms, as colour structs and as packed
 * 0xRRGGBB numbers, which must agree. PlainNearest is the yardstick for NearestGamePaletteIndex
 * and for MapToGamePalette. The mapping test feeds many colour tables one after another, because
 * the order matters there: a map kept from an earlier table must not be used for a different one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "sprites/GamePalette.h"
#include "sprites/Picture.h"
#include "sprites/PixelMatrix.h"
#include "sprites/SpriteFromPicture.h"

namespace {

// The colour is written as 0xRRGGBB, and the same struct serves both palettes.
struct PaletteEntryCase {
    int index;
    uint32_t rgb;
};

class PaletteEntryTest : public ::testing::TestWithParam<PaletteEntryCase> {};

TEST_P(PaletteEntryTest, HoldsTheGameColour)
{
    const auto [index, rgb] = GetParam();
    const PaletteColour& c = kGamePalette[static_cast<size_t>(index)];
    // Packs the struct the way the table is packed: entry 100 gives 0x47 << 16 | 0xAF << 8 | 0x27
    // = 0x47AF27.
    EXPECT_EQ((uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue, rgb) << "index " << index;
    EXPECT_EQ(GamePaletteTable()[static_cast<size_t>(index)], rgb) << "index " << index;
}

// Spread over every row of the table, with the first and last entries of several rows.
INSTANTIATE_TEST_SUITE_P(SpotChecks, PaletteEntryTest,
                         ::testing::Values(PaletteEntryCase{0, 0x000000}, PaletteEntryCase{9, 0x000000},
                                           PaletteEntryCase{10, 0x172323}, PaletteEntryCase{16, 0x6F8383},
                                           PaletteEntryCase{47, 0x5F2B00}, PaletteEntryCase{58, 0x230000},
                                           PaletteEntryCase{79, 0x93BB53}, PaletteEntryCase{100, 0x47AF27},
                                           PaletteEntryCase{127, 0xB7B7DF}, PaletteEntryCase{129, 0xEFEFFF},
                                           PaletteEntryCase{148, 0x4F875F}, PaletteEntryCase{175, 0xFF7B73},
                                           PaletteEntryCase{191, 0x003F37}, PaletteEntryCase{207, 0xC71F77},
                                           PaletteEntryCase{223, 0xCFC3AB}, PaletteEntryCase{229, 0xFFFF00},
                                           PaletteEntryCase{230, 0x000000}, PaletteEntryCase{242, 0x000000},
                                           PaletteEntryCase{243, 0x000063}, PaletteEntryCase{244, 0x1B2B8B},
                                           PaletteEntryCase{245, 0x273B97}, PaletteEntryCase{246, 0x000000},
                                           PaletteEntryCase{255, 0x000000}));

class OpenRct2PaletteEntryTest : public ::testing::TestWithParam<PaletteEntryCase> {};

// Index 230 shows the difference between the palettes: it is black in the game palette and
// 0x278F87 here. Index 100 is the same in both.
TEST_P(OpenRct2PaletteEntryTest, HoldsOpenRct2sColour)
{
    const auto [index, rgb] = GetParam();
    const PaletteColour& c = kOpenRct2Palette[static_cast<size_t>(index)];
    EXPECT_EQ((uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue, rgb) << "index " << index;
    EXPECT_EQ(OpenRct2PaletteTable()[static_cast<size_t>(index)], rgb) << "index " << index;
}

// Where it differs from the game palette (animated, remap and extra grey entries) and where it
// does not.
INSTANTIATE_TEST_SUITE_P(SpotChecks, OpenRct2PaletteEntryTest,
                         ::testing::Values(PaletteEntryCase{0, 0x000000}, PaletteEntryCase{5, 0x050505},
                                           PaletteEntryCase{10, 0x172323}, PaletteEntryCase{100, 0x47AF27},
                                           PaletteEntryCase{202, 0x3F001B}, PaletteEntryCase{203, 0x670033},
                                           PaletteEntryCase{207, 0xB7276F}, PaletteEntryCase{208, 0xDB3B8F},
                                           PaletteEntryCase{226, 0x374B4B}, PaletteEntryCase{229, 0xFFFF00},
                                           PaletteEntryCase{230, 0x278F87}, PaletteEntryCase{239, 0x7BCBCB},
                                           PaletteEntryCase{240, 0x435B5B}, PaletteEntryCase{242, 0x637B7B},
                                           PaletteEntryCase{243, 0x6F332F}, PaletteEntryCase{250, 0xFF5F1F},
                                           PaletteEntryCase{254, 0xFFCF4B}, PaletteEntryCase{255, 0xFFFFFF}));

TEST(NearestGamePaletteIndex, BlackIsTransparentAndWhiteIsTheNearestLightEntry)
{
    // Many entries are black; the lowest index, 0, has to win.
    EXPECT_EQ(NearestGamePaletteIndex(0, 0, 0), 0);
    // Entry 129 is 0xEFEFFF, at a squared distance of 16 * 16 + 16 * 16 + 0 = 512 from white.
    EXPECT_EQ(NearestGamePaletteIndex(255, 255, 255), 129);
}

TEST(NearestGamePaletteIndex, EveryColourOfThePaletteMapsToItsOwnIndex)
{
    for (int i = 0; i < 256; ++i) {
        const PaletteColour& c = kGamePalette[static_cast<size_t>(i)];
        const bool black = c.red == 0 && c.green == 0 && c.blue == 0;
        // Black entries all give 0, the first black. For the others, getting their own index back
        // also shows that no two entries share a colour other than black.
        EXPECT_EQ(NearestGamePaletteIndex(c.red, c.green, c.blue), black ? 0 : i) << "index " << i;
    }
}

// The nearest game colour by a search of every entry, as plainly as it can be written.
int PlainNearest(int red, int green, int blue)
{
    int best = 0;
    // A negative distance means that no entry has been looked at yet.
    int bestDistance = -1;
    for (int i = 0; i < 256; ++i) {
        const PaletteColour& c = kGamePalette[static_cast<size_t>(i)];
        const int distance = (c.red - red) * (c.red - red) + (c.green - green) * (c.green - green) +
                             (c.blue - blue) * (c.blue - blue);
        // The strict comparison keeps the lowest index when two entries are equally near. The
        // search under test must settle ties in the same way.
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

TEST(NearestGamePaletteIndex, IsThePlainSearchOnAGridAndNextToEveryGameColour)
{
    // Steps of 5 from 0 to 255 give 52 values a channel, so 52 * 52 * 52 = 140608 colours are
    // compared.
    for (int red = 0; red < 256; red += 5)
        for (int green = 0; green < 256; green += 5)
            for (int blue = 0; blue < 256; blue += 5)
                ASSERT_EQ(NearestGamePaletteIndex(uint8_t(red), uint8_t(green), uint8_t(blue)),
                          PlainNearest(red, green, blue))
                    << red << "," << green << "," << blue;
    // One step away from a palette colour in a single channel is where a search that takes
    // shortcuts can slip to a neighbouring entry.
    for (const PaletteColour& c : kGamePalette)
        for (int step : {-1, 1})
            for (int channel = 0; channel < 3; ++channel) {
                // Held as int so that 0 - 1 is -1 and can be clamped to 0; in a byte it would wrap
                // to 255. At either end of the range the clamp gives the palette colour itself.
                int rgb[3] = {c.red, c.green, c.blue};
                rgb[channel] = std::clamp(rgb[channel] + step, 0, 255);
                ASSERT_EQ(NearestGamePaletteIndex(uint8_t(rgb[0]), uint8_t(rgb[1]), uint8_t(rgb[2])),
                          PlainNearest(rgb[0], rgb[1], rgb[2]))
                    << rgb[0] << "," << rgb[1] << "," << rgb[2];
            }
}

// A one-row picture of every index value, so that its mapped pixels are the whole colour map.
Picture EveryIndexWith(const std::vector<PaletteColour>& colours)
{
    Picture picture;
    picture.kind = Picture::Kind::Indexed;
    picture.width = 256;
    picture.height = 1;
    // Runs through all 256 values however short the colour table is, so a short table is also
    // asked for entries it does not have.
    for (int i = 0; i < 256; ++i)
        picture.indexes.push_back(static_cast<uint8_t>(i));
    picture.colours = colours;
    return picture;
}

std::vector<PaletteColour> RandomColours(size_t count, unsigned seed)
{
    // The same count and seed give the same colours on each call, which the repeated "random 1
    // again" table relies on.
    std::mt19937 random(seed);
    std::vector<PaletteColour> colours(count);
    for (PaletteColour& c : colours)
        c = PaletteColour{uint8_t(random()), uint8_t(random()), uint8_t(random())};
    return colours;
}

// The map of each colour table is kept for the pictures that follow; whatever came before, a
// picture maps as its own table says.
TEST(MapToGamePalette, EachColourTableMapsToItsOwnNearestColoursWhateverCameBefore)
{
    const std::vector<PaletteColour> game(kGamePalette.begin(), kGamePalette.end());
    std::vector<PaletteColour> reversed(game.rbegin(), game.rend());
    // The game palette with one channel of entry 100 (0x47AF27) turned full on: another nearest.
    std::vector<PaletteColour> redChanged = game, greenChanged = game, blueChanged = game;
    // Each changed table differs from the game palette in one channel of one entry. A kept map
    // that is looked up by less than the whole table would give a stale answer for one of them.
    redChanged[100].red = 0xFF;
    greenChanged[100].green = 0xFF;
    blueChanged[100].blue = 0xFF;
    // Shares its 255 colours with the game palette, so the number of entries is what tells the two
    // tables apart.
    const std::vector<PaletteColour> shorter(game.begin(), game.begin() + 255);
    std::vector<std::pair<std::string, std::vector<PaletteColour>>> tables = {
        {"game", game}, {"game again", game}, {"reversed", reversed}, {"red changed", redChanged},
        {"game after red", game}, {"green changed", greenChanged}, {"game after green", game},
        {"blue changed", blueChanged}, {"game after blue", game}, {"game, one entry short", shorter},
        {"empty", {}}};
    // Seeds 1 to 6 give tables of 40, 80 and so on up to 240 colours.
    for (unsigned seed = 1; seed <= 6; ++seed)
        tables.push_back({"random " + std::to_string(seed), RandomColours(seed * 40, seed)});
    // Tables seen earlier return after several others, whether or not their maps are still kept.
    tables.push_back({"random 1 again", RandomColours(40, 1)});
    tables.push_back({"reversed again", reversed});

    for (const auto& [name, colours] : tables) {
        PixelMatrix mapped;
        ASSERT_TRUE(MapToGamePalette(EveryIndexWith(colours), SpriteImportOptions{}, mapped)) << name;
        for (size_t i = 0; i < 256; ++i) {
            // A pixel value beyond the end of the table is transparent, so with the empty table
            // the whole row maps to 0.
            const int expected = i < colours.size() ? PlainNearest(colours[i].red, colours[i].green, colours[i].blue) : 0;
            ASSERT_EQ(mapped.pixels[i], expected) << name << ", entry " << i;
        }
    }
}

} // namespace
