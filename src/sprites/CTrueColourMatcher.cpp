#include "sprites/CTrueColourMatcher.h"

#include <algorithm>
#include <limits>

#include "sprites/GamePalette.h"

namespace {

// The indexes a colour that the palette does not hold may take, each colour once: the lowest
// index of a colour the palette holds several times.
struct Choice {
    uint8_t index;
    int red, green, blue;
};

std::vector<Choice> MakeChoices()
{
    std::vector<Choice> choices;
    for (int i = 1; i < 256; ++i) {
        const uint8_t index = static_cast<uint8_t>(i);
        if (IsReservedGameIndex(index) || IsPrimaryRemapIndex(index))
            continue;
        const PaletteColour& c = kOpenRct2Palette[index];
        const bool seen = std::any_of(choices.begin(), choices.end(), [&](const Choice& earlier) {
            return earlier.red == c.red && earlier.green == c.green && earlier.blue == c.blue;
        });
        if (!seen)
            choices.push_back(Choice{index, c.red, c.green, c.blue});
    }
    return choices;
}

int Squared(int value) { return value * value; }

// A box of the colour cube, each side [low, low + side - 1].
struct Box {
    int red, green, blue, side;
};

int NearestOnAxis(int value, int low, int high) { return value < low ? low - value : value > high ? value - high : 0; }
int FarthestOnAxis(int value, int low, int high) { return std::max(value - low, high - value); }

int NearestDistance(const Choice& c, const Box& b)
{
    return Squared(NearestOnAxis(c.red, b.red, b.red + b.side - 1)) +
           Squared(NearestOnAxis(c.green, b.green, b.green + b.side - 1)) +
           Squared(NearestOnAxis(c.blue, b.blue, b.blue + b.side - 1));
}

int FarthestDistance(const Choice& c, const Box& b)
{
    return Squared(FarthestOnAxis(c.red, b.red, b.red + b.side - 1)) +
           Squared(FarthestOnAxis(c.green, b.green, b.green + b.side - 1)) +
           Squared(FarthestOnAxis(c.blue, b.blue, b.blue + b.side - 1));
}

// The choices (from those given, in rising index order) that can be nearest for some colour of
// the box: no colour of the box lies farther than bound from its best choice, so a choice whose
// nearest point of the box lies beyond bound never wins (one at bound can tie).
std::vector<Choice> CandidatesFor(const Box& box, const std::vector<Choice>& from)
{
    int bound = std::numeric_limits<int>::max();
    for (const Choice& c : from)
        bound = std::min(bound, FarthestDistance(c, box));
    std::vector<Choice> kept;
    for (const Choice& c : from)
        if (NearestDistance(c, box) <= bound)
            kept.push_back(c);
    return kept;
}

constexpr int kFineBits = 3;   // cells of 8 x 8 x 8 colours
constexpr int kCoarseBits = 5; // made from the lists of cells of 32 x 32 x 32
constexpr int kFineLevels = 1 << (8 - kFineBits);

uint32_t FineCell(int red, int green, int blue)
{
    return static_cast<uint32_t>((red >> kFineBits) * kFineLevels * kFineLevels + (green >> kFineBits) * kFineLevels +
                                 (blue >> kFineBits));
}

// Per fine cell, its candidates as a run of palette indexes in one array (never empty). A fine cell's candidates
// come from its coarse cell's: whatever is nearest somewhere in the fine cell is nearest there in
// the coarse cell too.
struct CellTable {
    std::vector<uint32_t> start; // kFineLevels^3 + 1 positions
    std::vector<uint8_t> indexes;

    CellTable()
    {
        const std::vector<Choice> all = MakeChoices();
        std::vector<std::vector<uint8_t>> cells(size_t{1} << (3 * (8 - kFineBits)));
        constexpr int coarseSide = 1 << kCoarseBits;
        constexpr int fineSide = 1 << kFineBits;
        for (int r = 0; r < 256; r += coarseSide)
            for (int g = 0; g < 256; g += coarseSide)
                for (int b = 0; b < 256; b += coarseSide) {
                    const std::vector<Choice> coarse = CandidatesFor(Box{r, g, b, coarseSide}, all);
                    for (int fr = r; fr < r + coarseSide; fr += fineSide)
                        for (int fg = g; fg < g + coarseSide; fg += fineSide)
                            for (int fb = b; fb < b + coarseSide; fb += fineSide)
                                for (const Choice& c : CandidatesFor(Box{fr, fg, fb, fineSide}, coarse))
                                    cells[FineCell(fr, fg, fb)].push_back(c.index);
                }
        start.reserve(cells.size() + 1);
        for (const std::vector<uint8_t>& cell : cells) {
            start.push_back(static_cast<uint32_t>(indexes.size()));
            indexes.insert(indexes.end(), cell.begin(), cell.end());
        }
        start.push_back(static_cast<uint32_t>(indexes.size()));
    }
};

const CellTable& Cells()
{
    static const CellTable table;
    return table;
}

uint32_t KeyOf(uint8_t red, uint8_t green, uint8_t blue) { return 0x01000000u | uint32_t{red} << 16 | uint32_t{green} << 8 | blue; }

// Every colour of the palette with the index that holds it, ordered by colour and, of equal
// colours, by index, so that the first of a colour is its lowest index.
struct ExactColours {
    std::vector<std::pair<uint32_t, uint8_t>> entries;

    ExactColours()
    {
        for (size_t i = 0; i < kOpenRct2Palette.size(); ++i) {
            const PaletteColour& c = kOpenRct2Palette[i];
            entries.emplace_back(KeyOf(c.red, c.green, c.blue), static_cast<uint8_t>(i));
        }
        std::sort(entries.begin(), entries.end());
    }

    bool Find(uint32_t key, uint8_t& index) const
    {
        const auto it = std::lower_bound(entries.begin(), entries.end(), std::pair<uint32_t, uint8_t>{key, 0});
        if (it == entries.end() || it->first != key)
            return false;
        index = it->second;
        return true;
    }
};

const ExactColours& Exact()
{
    static const ExactColours table;
    return table;
}

} // namespace

bool IsReservedGameIndex(uint8_t index) { return (index >= 1 && index <= 9) || (index >= 230 && index <= 239) || index == 255; }
bool IsPrimaryRemapIndex(uint8_t index) { return index >= 243 && index <= 254; }

CTrueColourMatcher::CTrueColourMatcher() : m_cache(size_t{1} << kCacheBits) {}

uint8_t CTrueColourMatcher::Match(uint8_t red, uint8_t green, uint8_t blue)
{
    const uint32_t key = KeyOf(red, green, blue);
    CacheSlot& slot = m_cache[(key * 2654435761u) >> (32 - kCacheBits)];
    if (slot.key == key)
        return slot.index;
    uint8_t exact = 0;
    if (Exact().Find(key, exact)) {
        slot = CacheSlot{key, exact};
        return exact;
    }

    const CellTable& cells = Cells();
    const uint32_t cell = FineCell(red, green, blue);
    // Distance and index in one number (a distance is below 2^18): the smallest is the nearest
    // colour, and of equally near ones the lowest index.
    uint32_t best = std::numeric_limits<uint32_t>::max();
    for (uint32_t i = cells.start[cell]; i < cells.start[cell + 1]; ++i) {
        const uint8_t index = cells.indexes[i];
        const PaletteColour& c = kOpenRct2Palette[index];
        const int distance = Squared(int{c.red} - red) + Squared(int{c.green} - green) + Squared(int{c.blue} - blue);
        best = std::min(best, static_cast<uint32_t>(distance) << 8 | index);
    }
    slot = CacheSlot{key, static_cast<uint8_t>(best)};
    return static_cast<uint8_t>(best);
}
