#pragma once
// Sprites that look like game art to the codecs and the document, shared by the benchmarks.
#include <cstdint>
#include <random>
#include <vector>

namespace bench {

struct ArtStyle {
    double maxGradient;    // shade change per pixel, either way
    double textureChance;  // chance of a pixel one shade off
};

// Rendered objects with textured, shaded surfaces; the default data of every benchmark.
constexpr ArtStyle kShaded{0.25, 0.15};
// Flat-coloured surfaces (signs, paths): long stretches of one index.
constexpr ArtStyle kFlat{0.04, 0.0};

// Appends one sprite in scanline form, 24 to 23 + widthRange pixels wide and 24 to 83 high, to
// pixels (its row offsets counted from its own start) and its 16-byte sprite entry (its offset in
// pixels, width, height, offsets 0, flags 5) to entries.
void AppendSprite(std::mt19937& random, const ArtStyle& style, std::vector<uint8_t>& pixels,
                  std::vector<uint8_t>& entries, int widthRange = 40);

} // namespace bench
