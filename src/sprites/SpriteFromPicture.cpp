/*
 * Turns a decoded picture into sprite data in two steps. MapToGamePalette converts indexed or RGBA
 * pixels to one game palette index each, with 0 standing for transparent; EncodeOpaquePart then
 * trims the empty margins of such a matrix and passes the rest to EncodeScanlines. The mapping
 * takes its options as a parameter and does not read the stored global ones. Colour table maps are
 * cached per thread between calls.
 */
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

// The getter returns a reference to this object, so a later set shows through references taken
// earlier.
SpriteImportOptions g_options;

const uint8_t* RowOf(const PixelMatrix& pixels, int y)
{
    return pixels.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(pixels.width);
}

// Both sides are widened before multiplying. Callers must have ruled out negative sides, which
// would turn into huge counts.
size_t PixelCount(const Picture& picture)
{
    return static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
}

using ColourMap = std::array<uint8_t, 256>;

// Tables of different length compare unequal, because both ranges are given with their ends.
bool SameColours(const std::vector<PaletteColour>& a, const std::vector<PaletteColour>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const PaletteColour& x, const PaletteColour& y) {
        return x.red == y.red && x.green == y.green && x.blue == y.blue;
    });
}

// The nearest game colour of each colour table entry (0 beyond the table). Finding them takes a
// search of the whole game palette per entry, and the bitmaps of one object mostly share one
// colour table (often the game palette itself), so the maps of the last few tables are kept, for
// each thread that imports.
ColourMap NearestColoursOf(const std::vector<PaletteColour>& colours)
{
    struct Known {
        std::vector<PaletteColour> colours;
        ColourMap map{};
    };
    constexpr size_t kKeptTables = 4;
    thread_local std::vector<Known> known; // up to kKeptTables, the oldest replaced first
    // Slot to overwrite next once the cache is full: the fifth table goes to slot 0, the sixth to
    // slot 1. A hit does not change this order.
    thread_local size_t oldest = 0;
    for (const Known& table : known)
        if (SameColours(table.colours, colours))
            return table.map;

    Known fresh{colours, ColourMap{}};
    const size_t entries = std::min(colours.size(), fresh.map.size());
    for (size_t i = 0; i < entries; ++i)
        fresh.map[i] = NearestGamePaletteIndex(colours[i].red, colours[i].green, colours[i].blue);
    // Copied out before fresh is moved into the cache; the caller gets its own map, which later
    // replacements cannot change.
    const ColourMap map = fresh.map;
    if (known.size() < kKeptTables) {
        known.push_back(std::move(fresh));
    } else {
        known[oldest] = std::move(fresh);
        oldest = (oldest + 1) % kKeptTables;
    }
    return map;
}

// Colour table index to game palette index.
ColourMap IndexMap(const Picture& picture, const SpriteImportOptions& options)
{
    ColourMap map{};
    if (options.keepPaletteIndices) {
        for (size_t i = 0; i < map.size(); ++i)
            map[i] = static_cast<uint8_t>(i);
    } else {
        map = NearestColoursOf(picture.colours);
    }
    // Runs after either mapping, so alpha 0 overrides kept indices too. Only 0 counts here: with
    // alphas {0, 1}, entry 0 becomes transparent and entry 1 keeps its mapped index.
    const size_t alphas = std::min(picture.colourAlpha.size(), map.size());
    for (size_t i = 0; i < alphas; ++i)
        if (picture.colourAlpha[i] == 0)
            map[i] = kTransparent;
    return map;
}

void MapIndexed(const Picture& picture, const SpriteImportOptions& options, PixelMatrix& out)
{
    const ColourMap map = IndexMap(picture, options);
    std::transform(picture.indexes.begin(), picture.indexes.end(), out.pixels.begin(),
                   [&map](uint8_t value) { return map[value]; });
}

void MapRgba(const Picture& picture, PixelMatrix& out)
{
    CTrueColourMatcher matcher;
    const uint8_t* pixel = picture.rgba.data();
    for (uint8_t& value : out.pixels) {
        // Alpha is cut at the threshold, not blended: 127 gives transparent, 128 gives the matched
        // colour.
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
    // The mapping loops do no bounds checks of their own, so they rely on this exact size match.
    const bool consistent = indexed ? picture.indexes.size() == count : picture.rgba.size() == 4 * count;
    if (!consistent)
        return false;
    try {
        PixelMatrix mapped(picture.width, picture.height);
        if (indexed)
            MapIndexed(picture, options, mapped);
        else
            MapRgba(picture, mapped);
        // Assigned only after the mapping has succeeded, so out keeps its old content on failure.
        out = std::move(mapped);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Rows without an opaque pixel are dropped, even between kept ones: with opaque pixels only in
// rows 2, 3 and 5, the sprite gets height 3 and top 2. Running out of memory is not caught here
// and reaches the caller as std::bad_alloc.
SpriteEncodeResult EncodeOpaquePart(const PixelMatrix& picture, EncodedSprite& out)
{
    out = EncodedSprite{};
    std::vector<int> keptRows;
    // Smallest margins seen so far, starting at the full width so that the first kept row always
    // lowers them.
    int left = picture.width;
    int right = picture.width;
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* row = RowOf(picture, y);
        const uint8_t* end = row + picture.width;
        const uint8_t* first = std::find_if(row, end, [](uint8_t v) { return v != 0; });
        if (first == end)
            continue;
        // Searches backwards from the row's end; it must find a pixel, since the forward search
        // did. Its distance from the start is the count of transparent columns on the right.
        const auto last = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(row),
                                       [](uint8_t v) { return v != 0; });
        keptRows.push_back(y);
        left = std::min(left, static_cast<int>(first - row));
        right = std::min(right, static_cast<int>(last - std::make_reverse_iterator(end)));
    }
    if (keptRows.empty())
        return SpriteEncodeResult::NoScanlines;

    // At least 1, as a kept row has an opaque pixel. In a picture 10 wide with opaque columns 3 to
    // 6 in one row and 5 to 8 in another, left is 3, right is 1 and the width 6.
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
    out.left = left;
    out.top = keptRows.front();
    return SpriteEncodeResult::Ok;
}
