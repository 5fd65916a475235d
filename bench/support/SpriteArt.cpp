#include "support/SpriteArt.h"

#include <algorithm>

#include "framework/LittleEndian.h"

namespace bench {

namespace {

// The game palette is laid out in ramps of 12 shades of one hue.
constexpr int kRampShades = 12;
constexpr int kFirstRamp = 10;
constexpr int kRampCount = 19;

} // namespace

// One sprite in scanline form, like a rendered object: a blob whose rows hold one to three opaque
// stretches with transparent gaps between them. Each stretch is a lit surface: one hue whose
// shade follows a gentle gradient across the row, quantised to the ramp, with an occasional
// texture pixel a shade off.
void AppendSprite(std::mt19937& random, const ArtStyle& style, std::vector<uint8_t>& pixels,
                  std::vector<uint8_t>& entries, int widthRange)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int width = 24 + int(random() % unsigned(widthRange));
    const int height = 24 + int(random() % 60);
    const size_t start = pixels.size();
    pixels.resize(start + 2 * size_t(height));
    for (int row = 0; row < height; ++row) {
        const size_t rowStart = pixels.size() - start;
        pixels[start + 2 * size_t(row)] = static_cast<uint8_t>(rowStart);
        pixels[start + 2 * size_t(row) + 1] = static_cast<uint8_t>(rowStart >> 8);

        const int inset = int(random() % (width / 4 + 1));
        int x = inset;
        const int right = width - int(random() % (width / 4 + 1));
        const int stretches = 1 + int(random() % 3);
        size_t lastRun = 0;
        for (int stretch = 0; stretch < stretches && x < right; ++stretch) {
            const int end = stretch == stretches - 1 ? right : std::min(right, x + 4 + int(random() % (width / 2)));
            const int count = std::max(1, end - x);
            lastRun = pixels.size();
            pixels.push_back(static_cast<uint8_t>(count));
            pixels.push_back(static_cast<uint8_t>(x));
            const int ramp = kFirstRamp + kRampShades * int(random() % kRampCount);
            const double shade = 2 + 8 * unit(random);
            const double gradient = style.maxGradient * (2 * unit(random) - 1);
            for (int p = 0; p < count; ++p) {
                int level = int(shade + gradient * p);
                if (unit(random) < style.textureChance)
                    level += random() % 2 ? 1 : -1;
                pixels.push_back(static_cast<uint8_t>(ramp + std::clamp(level, 0, kRampShades - 1)));
            }
            x = end + 1 + int(random() % 6);   // transparent gap
        }
        if (lastRun == 0) {   // a row without opaque pixels
            pixels.push_back(0x80);
            pixels.push_back(0);
        } else {
            pixels[lastRun] |= 0x80;
        }
    }
    // Sprite entry: offset, width, height, x and y offsets, flags 5.
    const size_t offset = start;
    for (int i = 0; i < 4; ++i)
        entries.push_back(static_cast<uint8_t>(offset >> (8 * i)));
    PutU16(entries, static_cast<uint16_t>(width));
    PutU16(entries, static_cast<uint16_t>(height));
    PutU16(entries, 0);
    PutU16(entries, 0);
    entries.insert(entries.end(), {5, 0, 0, 0});
}

} // namespace bench
