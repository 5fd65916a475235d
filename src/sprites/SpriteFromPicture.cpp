#include "sprites/SpriteFromPicture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "sprites/CTrueColourMatcher.h"
#include "sprites/GamePalette.h"
#include "sprites/Scanlines.h"

namespace {

constexpr uint8_t kTransparent = 0;
constexpr uint8_t kOpaqueAlpha = 128;

SpriteImportOptions g_options;

const uint8_t* RowOf(const PixelMatrix& pixels, int y)
{
    return pixels.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(pixels.width);
}

size_t PixelCount(const Picture& picture)
{
    return static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
}

// Colour table index to game palette index.
std::array<uint8_t, 256> IndexMap(const Picture& picture, const SpriteImportOptions& options)
{
    std::array<uint8_t, 256> map{};
    if (options.keepPaletteIndices) {
        for (size_t i = 0; i < map.size(); ++i)
            map[i] = static_cast<uint8_t>(i);
    } else {
        const size_t entries = std::min(picture.colours.size(), map.size());
        for (size_t i = 0; i < entries; ++i) {
            const PaletteColour& c = picture.colours[i];
            map[i] = NearestGamePaletteIndex(c.red, c.green, c.blue);
        }
    }
    const size_t alphas = std::min(picture.colourAlpha.size(), map.size());
    for (size_t i = 0; i < alphas; ++i)
        if (picture.colourAlpha[i] == 0)
            map[i] = kTransparent;
    return map;
}

void MapIndexed(const Picture& picture, const SpriteImportOptions& options, PixelMatrix& out)
{
    const std::array<uint8_t, 256> map = IndexMap(picture, options);
    std::transform(picture.indexes.begin(), picture.indexes.end(), out.pixels.begin(),
                   [&map](uint8_t value) { return map[value]; });
}

void MapRgba(const Picture& picture, PixelMatrix& out)
{
    CTrueColourMatcher matcher;
    const uint8_t* pixel = picture.rgba.data();
    for (uint8_t& value : out.pixels) {
        value = pixel[3] < kOpaqueAlpha ? kTransparent : matcher.Match(pixel[0], pixel[1], pixel[2]);
        pixel += 4;
    }
}

} // namespace

void SetSpriteImportOptions(const SpriteImportOptions& options) { g_options = options; }
const SpriteImportOptions& GetSpriteImportOptions() { return g_options; }

bool MapToGamePalette(const Picture& picture, const SpriteImportOptions& options, PixelMatrix& out)
{
    if (picture.width <= 0 || picture.height <= 0)
        return false;
    const size_t count = PixelCount(picture);
    const bool indexed = picture.kind == Picture::Kind::Indexed;
    const bool consistent = indexed ? picture.indexes.size() == count : picture.rgba.size() == 4 * count;
    if (!consistent)
        return false;
    try {
        PixelMatrix mapped(picture.width, picture.height);
        if (indexed)
            MapIndexed(picture, options, mapped);
        else
            MapRgba(picture, mapped);
        out = std::move(mapped);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

SpriteEncodeResult EncodeOpaquePart(const PixelMatrix& picture, EncodedSprite& out)
{
    out = EncodedSprite{};
    std::vector<int> keptRows;
    int left = picture.width;
    int right = picture.width;
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* row = RowOf(picture, y);
        const uint8_t* end = row + picture.width;
        const uint8_t* first = std::find_if(row, end, [](uint8_t v) { return v != 0; });
        if (first == end)
            continue;
        const auto last = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(row),
                                       [](uint8_t v) { return v != 0; });
        keptRows.push_back(y);
        left = std::min(left, static_cast<int>(first - row));
        right = std::min(right, static_cast<int>(last - std::make_reverse_iterator(end)));
    }
    if (keptRows.empty())
        return SpriteEncodeResult::NoScanlines;

    const int newWidth = picture.width - left - right;
    const int newHeight = static_cast<int>(keptRows.size());
    PixelMatrix cropped(newWidth, newHeight);
    for (int y = 0; y < newHeight; ++y)
        std::memcpy(&cropped.at(0, y), RowOf(picture, keptRows[static_cast<size_t>(y)]) + left, static_cast<size_t>(newWidth));

    // The form's limits (runs start by column 255, rows by byte 65535) also keep both sizes
    // well inside the 16-bit entry fields.
    if (!EncodeScanlines(cropped, out.data))
        return SpriteEncodeResult::TooLarge;
    out.width = newWidth;
    out.height = newHeight;
    return SpriteEncodeResult::Ok;
}
