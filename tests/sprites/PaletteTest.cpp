#include <gtest/gtest.h>

#include "sprites/GamePalette.h"

namespace {

struct PaletteEntryCase {
    int index;
    uint32_t rgb;
};

class PaletteEntryTest : public ::testing::TestWithParam<PaletteEntryCase> {};

TEST_P(PaletteEntryTest, HoldsTheGameColour)
{
    const auto [index, rgb] = GetParam();
    const PaletteColour& c = kGamePalette[static_cast<size_t>(index)];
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

TEST(NearestGamePaletteIndex, BlackIsTransparentAndWhiteIsTheNearestLightEntry)
{
    EXPECT_EQ(NearestGamePaletteIndex(0, 0, 0), 0);
    EXPECT_EQ(NearestGamePaletteIndex(255, 255, 255), 129);
}

TEST(NearestGamePaletteIndex, EveryColourOfThePaletteMapsToItsOwnIndex)
{
    for (int i = 0; i < 256; ++i) {
        const PaletteColour& c = kGamePalette[static_cast<size_t>(i)];
        const bool black = c.red == 0 && c.green == 0 && c.blue == 0;
        EXPECT_EQ(NearestGamePaletteIndex(c.red, c.green, c.blue), black ? 0 : i) << "index " << i;
    }
}

} // namespace
