#include "sprites/CTrueColourMatcher.h"

#include <algorithm>
#include <limits>

#include "sprites/GamePalette.h"

namespace {

// The indexes an opaque pixel may take, each colour once (the lowest index of a colour held
// several times: black is 240).
struct Choice {
    uint8_t index;
    int red, green, blue;
};

std::vector<Choice> MakeChoices()
{
    std::vector<Choice> choices;
    for (int i = 1; i < 256; ++i) {
        const uint8_t index = static_cast<uint8_t>(i);
        if (IsReservedGameIndex(index))
            continue;
        const PaletteColour& c = kGamePalette[index];
        const bool seen = std::any_of(choices.begin(), choices.end(), [&](const Choice& earlier) {
            return earlier.red == c.red && earlier.green == c.green && earlier.blue == c.blue;
        });
        if (!seen)
            choices.push_back(Choice{index, c.red, c.green, c.blue});
    }
    return choices;
}

const std::vector<Choice>& Choices()
{
    static const std::vector<Choice> choices = MakeChoices();
    return choices;
}

int Squared(int value) { return value * value; }

// Distance from value to the nearest and to the farthest point of [low, high].
int NearestOnAxis(int value, int low, int high) { return value < low ? low - value : value > high ? value - high : 0; }
int FarthestOnAxis(int value, int low, int high) { return std::max(value - low, high - value); }

} // namespace

bool IsReservedGameIndex(uint8_t index) { return (index >= 1 && index <= 9) || (index >= 230 && index <= 239) || index == 255; }

CTrueColourMatcher::CTrueColourMatcher()
    : m_cellList(size_t{1} << (3 * (8 - kCellBits)), 0), m_cache(size_t{1} << kCacheBits)
{
}

const uint8_t* CTrueColourMatcher::CandidatesOf(uint32_t cell)
{
    if (m_cellList[cell] != 0)
        return m_candidates.data() + (m_cellList[cell] - 1);

    constexpr int kLevelBits = 8 - kCellBits;
    constexpr int kSide = 1 << kCellBits;
    const int redLow = static_cast<int>(cell >> (2 * kLevelBits)) << kCellBits;
    const int greenLow = static_cast<int>((cell >> kLevelBits) & ((1u << kLevelBits) - 1)) << kCellBits;
    const int blueLow = static_cast<int>(cell & ((1u << kLevelBits) - 1)) << kCellBits;
    auto nearest = [&](const Choice& c) {
        return Squared(NearestOnAxis(c.red, redLow, redLow + kSide - 1)) +
               Squared(NearestOnAxis(c.green, greenLow, greenLow + kSide - 1)) +
               Squared(NearestOnAxis(c.blue, blueLow, blueLow + kSide - 1));
    };
    auto farthest = [&](const Choice& c) {
        return Squared(FarthestOnAxis(c.red, redLow, redLow + kSide - 1)) +
               Squared(FarthestOnAxis(c.green, greenLow, greenLow + kSide - 1)) +
               Squared(FarthestOnAxis(c.blue, blueLow, blueLow + kSide - 1));
    };

    // No colour of the cell is farther than bound from the best entry for it, so an entry whose
    // nearest point of the cell lies beyond bound is never nearest (a tie at bound can be).
    int bound = std::numeric_limits<int>::max();
    for (const Choice& c : Choices())
        bound = std::min(bound, farthest(c));
    const size_t start = m_candidates.size();
    m_candidates.push_back(0);
    for (const Choice& c : Choices()) {
        if (nearest(c) <= bound) {
            m_candidates.push_back(c.index);
            ++m_candidates[start];
        }
    }
    m_cellList[cell] = static_cast<uint32_t>(start + 1);
    return m_candidates.data() + start;
}

uint8_t CTrueColourMatcher::Match(uint8_t red, uint8_t green, uint8_t blue)
{
    const uint32_t key = 0x01000000u | uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
    CacheSlot& slot = m_cache[(key * 2654435761u) >> (32 - kCacheBits)];
    if (slot.key == key)
        return slot.index;

    const uint32_t cell = uint32_t{red} >> kCellBits << (2 * (8 - kCellBits)) |
                          uint32_t{green} >> kCellBits << (8 - kCellBits) | uint32_t{blue} >> kCellBits;
    const uint8_t* list = CandidatesOf(cell);
    uint8_t best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 1; i <= list[0]; ++i) {
        const PaletteColour& c = kGamePalette[list[i]];
        const int distance = Squared(int{c.red} - red) + Squared(int{c.green} - green) + Squared(int{c.blue} - blue);
        // Strictly smaller only: the lists rise by index, so the lowest index wins a tie.
        if (distance < bestDistance) {
            best = list[i];
            bestDistance = distance;
        }
    }
    slot = CacheSlot{key, best};
    return best;
}
