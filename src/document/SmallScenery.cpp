/*
 * Converts the fixed data of a small scenery object to and from named fields, and lets each field
 * be set from text. ReadSmallScenery fills a tag_SMALLSCENERY, SetSmallSceneryProperty edits it by
 * name, and WriteSmallScenery puts it back over the same offsets. The frame offsets travel beside
 * the fixed data, so a caller has to load and store them itself. Constant tables of flags, cursors
 * and names drive both the parsing and the lists offered to callers. The last functions turn the
 * name in a scenery group header into text and back.
 */
#include "document/SmallScenery.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "framework/Format.h"
#include "framework/LittleEndian.h"

namespace {

using namespace small_scenery;

// A row with an empty first name cannot be set as a true/false property: bits 0, 8, 24 and 25 are
// set through "shape", and bit 15 follows "frame-offsets". Any other row becomes settable by its
// name through SetSmallSceneryProperty with no further code.
constexpr tag_SCENERYFLAG kFlags[] = {
    {0, "", "Occupies the full tile"},
    {1, "SMALL_SCENERY_FLAG_VOFFSET_CENTRE", "Centred vertical offset"},
    {2, "requiresFlatSurface", "Requires a flat surface"},
    {3, "isRotatable", "Rotatable"},
    {4, "isAnimated", "Animated"},
    {5, "canWither", "Can wither"},
    {6, "canBeWatered", "Can be watered"},
    {7, "hasOverlayImage", "Has an overlay image"},
    {8, "", "Diagonal"},
    {9, "hasGlass", "Has glass"},
    {10, "hasPrimaryColour", "Has a primary colour"},
    {11, "SMALL_SCENERY_FLAG_FOUNTAIN_SPRAY_1", "Fountain spray (1)"},
    {12, "SMALL_SCENERY_FLAG_FOUNTAIN_SPRAY_4", "Fountain spray (4)"},
    {13, "isClock", "Clock"},
    {14, "SMALL_SCENERY_FLAG_SWAMP_GOO", "Swamp goo"},
    {15, "", "Has frame offsets"},
    {16, "SMALL_SCENERY_FLAG17", "Flag 16"},
    {17, "isStackable", "Stackable"},
    {18, "prohibitWalls", "Prohibits walls"},
    {19, "hasSecondaryColour", "Has a secondary colour"},
    {20, "hasNoSupports", "Has no supports"},
    {21, "SMALL_SCENERY_FLAG_VISIBLE_WHEN_ZOOMED", "Visible when zoomed out"},
    {22, "SMALL_SCENERY_FLAG_COG", "Cog"},
    {23, "allowSupportsAbove", "Allows supports above"},
    {24, "", "Occupies half the tile"},
    {25, "", "Occupies three quarters"},
    {26, "supportsHavePrimaryColour", "Supports take the primary colour"},
    {27, "SMALL_SCENERY_FLAG27", "Flag 27"},
};

// The position in this list is the cursor byte that gets stored, so the order must not change and
// a new name can only go at the end. The refusal text for "cursor" spells out the range 0 to 26
// and has to follow the length of the list.
constexpr const char* kCursors[] = {
    "CURSOR_ARROW",       "CURSOR_BLANK",           "CURSOR_UP_ARROW",   "CURSOR_UP_DOWN_ARROW", "CURSOR_HAND_POINT",
    "CURSOR_ZZZ",         "CURSOR_DIAGONAL_ARROWS", "CURSOR_PICKER",     "CURSOR_TREE_DOWN",     "CURSOR_FOUNTAIN_DOWN",
    "CURSOR_STATUE_DOWN", "CURSOR_BENCH_DOWN",      "CURSOR_CROSS_HAIR", "CURSOR_BIN_DOWN",      "CURSOR_LAMPPOST_DOWN",
    "CURSOR_FENCE_DOWN",  "CURSOR_FLOWER_DOWN",     "CURSOR_PATH_DOWN",  "CURSOR_DIG_DOWN",      "CURSOR_WATER_DOWN",
    "CURSOR_HOUSE_DOWN",  "CURSOR_VOLCANO_DOWN",    "CURSOR_WALK_DOWN",  "CURSOR_PAINT_DOWN",    "CURSOR_ENTRANCE_DOWN",
    "CURSOR_HAND_OPEN",   "CURSOR_HAND_CLOSED",
};
constexpr uint8_t kStatueCursor = 10;

constexpr const char* kPropertyNames[] = {
    "price",           "removal-price",  "height", "cursor",        "shape",
    "animation-delay", "animation-mask", "frames", "frame-offsets",
};

// The object.json names of the same properties.
struct Alias {
    const char* json;
    const char* name;
};
// Only names that differ need a row: "price", "height", "cursor" and "shape" are spelled the same
// in both sets.
constexpr Alias kAliases[] = {
    {"removalPrice", "removal-price"}, {"animationDelay", "animation-delay"}, {"animationMask", "animation-mask"},
    {"numFrames", "frames"},           {"frameOffsets", "frame-offsets"},
};

// The bits that a shape owns. ParseSmallSceneryShape clears them together, so that no bit of the
// previous shape survives.
constexpr uint32_t kShapeMask = 1u << kFullTileBit | 1u << kHalfTileBit | 1u << kThreeQuartersBit | 1u << kDiagonalBit;

// Succeeds only when the whole text is one decimal number that fits Int. from_chars takes no
// leading space or plus sign, the comparison with end refuses "12x", and a value out of range,
// such as 256 for a uint8_t, comes back as an error.
template <typename Int>
bool ParseNumber(std::string_view text, Int& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [stop, problem] = std::from_chars(begin, end, value);
    return !text.empty() && problem == std::errc() && stop == end;
}

// The match is exact, so "True" or "yes" is refused and value stays as it was.
bool ParseBool(std::string_view text, bool& value)
{
    if (text == "true" || text == "1")
        value = true;
    else if (text == "false" || text == "0")
        value = false;
    else
        return false;
    return true;
}

bool ParseOffsets(std::string_view text, std::vector<uint8_t>& offsets)
{
    offsets.clear();
    // An empty text is the empty list. Without this test the loop would run once, find an empty
    // number and refuse it.
    if (text.empty())
        return true;
    // Running while at <= size makes a trailing comma an error: "4," yields a last, empty field
    // that ParseNumber refuses. For "0,4,4" at goes 0, 2, 4 and then 6, which ends the loop after
    // three values.
    for (size_t at = 0; at <= text.size();) {
        const size_t comma = std::min(text.find(',', at), text.size());
        uint8_t offset = 0;
        // 0xFF ends the list in the object data, so it cannot be one of its values.
        if (!ParseNumber(text.substr(at, comma - at), offset) || offset == 0xFF)
            return false;
        offsets.push_back(offset);
        at = comma + 1;
    }
    return true;
}

std::string_view CanonicalName(std::string_view name)
{
    for (const Alias& alias : kAliases)
        if (name == alias.json)
            return alias.name;
    return name;
}

std::string Refusal(std::string_view name, const char* takes, std::string_view value)
{
    // Both views are printed with an explicit length because a string_view need not end in a zero
    // byte.
    return FormatString("the property %.*s takes %s: %.*s", static_cast<int>(name.size()), name.data(), takes,
                        static_cast<int>(value.size()), value.data());
}

} // namespace

std::span<const tag_SCENERYFLAG> SmallSceneryFlags() { return kFlags; }

std::span<const char* const> SmallSceneryCursorNames() { return kCursors; }

std::span<const char* const> SmallSceneryPropertyNames() { return kPropertyNames; }

// The prices are read as signed values, so the stored bytes FB FF become -5. The frame offsets are
// not part of the 28 bytes; they are taken over as given, whether or not flag 15 is set.
tag_SMALLSCENERY ReadSmallScenery(const uint8_t* fixed, const std::vector<uint8_t>& frameOffsets)
{
    tag_SMALLSCENERY properties;
    properties.flags = ReadU32(fixed + kFlagsAt);
    properties.height = fixed[kHeightAt];
    properties.cursor = fixed[kCursorAt];
    properties.price = ReadS16(fixed + kPriceAt);
    properties.removalPrice = ReadS16(fixed + kRemovalPriceAt);
    properties.animationDelay = ReadU16(fixed + kAnimationDelayAt);
    properties.animationMask = ReadU16(fixed + kAnimationMaskAt);
    properties.frames = ReadU16(fixed + kFramesAt);
    properties.frameOffsets = frameOffsets;
    return properties;
}

void WriteSmallScenery(const tag_SMALLSCENERY& properties, uint8_t* fixed)
{
    WriteU32(fixed + kFlagsAt, properties.flags);
    fixed[kHeightAt] = properties.height;
    fixed[kCursorAt] = properties.cursor;
    // The cast keeps the bit pattern, so a refund of -5 is stored as 0xFFFB and ReadS16 gives -5
    // again.
    WriteU16(fixed + kPriceAt, static_cast<uint16_t>(properties.price));
    WriteU16(fixed + kRemovalPriceAt, static_cast<uint16_t>(properties.removalPrice));
    WriteU16(fixed + kAnimationDelayAt, properties.animationDelay);
    WriteU16(fixed + kAnimationMaskAt, properties.animationMask);
    WriteU16(fixed + kFramesAt, properties.frames);
}

tag_SMALLSCENERY DefaultSmallScenery()
{
    tag_SMALLSCENERY properties;
    properties.SetFlag(kFullTileBit, true);
    properties.height = 16;
    properties.cursor = kStatueCursor;
    properties.price = 10;
    properties.removalPrice = 5;
    return properties;
}

// The full tile bit is decisive: without it the result is "1/4" even if bit 24 or 25 is set. With
// it, the half bit wins over the three quarters bit. Flags 0x01000101 have bits 0, 8 and 24 and
// give "2/4+D".
std::string SmallSceneryShape(uint32_t flags)
{
    const auto has = [flags](unsigned bit) { return (flags >> bit & 1u) != 0; };
    std::string shape = !has(kFullTileBit) ? "1/4" : has(kHalfTileBit) ? "2/4" : has(kThreeQuartersBit) ? "3/4" : "4/4";
    if (has(kDiagonalBit))
        shape += "+D";
    return shape;
}

bool ParseSmallSceneryShape(std::string_view text, uint32_t& flags)
{
    // The size is tested first because substr(3) throws on a text shorter than three characters.
    const bool diagonal = text.size() == 5 && text.substr(3) == "+D";
    if (text.size() != 3 && !diagonal)
        return false;
    const std::string_view quarters = text.substr(0, 3);
    uint32_t shape = 0;
    if (quarters == "2/4")
        shape = 1u << kFullTileBit | 1u << kHalfTileBit;
    else if (quarters == "3/4")
        shape = 1u << kFullTileBit | 1u << kThreeQuartersBit;
    else if (quarters == "4/4")
        shape = 1u << kFullTileBit;
    else if (quarters != "1/4")
        return false;
    if (diagonal)
        shape |= 1u << kDiagonalBit;
    // flags is touched only here, after the text has been recognised, and bits outside the shape
    // are kept. Setting "1/4+D" on 0x02000011 clears bits 0 and 25, keeps bit 4, adds bit 8 and
    // gives 0x00000110.
    flags = (flags & ~kShapeMask) | shape;
    return true;
}

std::string SmallSceneryCursorName(uint8_t cursor)
{
    // A byte of 27 or more would index past the table, so it is shown as its number instead.
    if (cursor < std::size(kCursors))
        return kCursors[cursor];
    return FormatString("%u", static_cast<unsigned>(cursor));
}

bool SetSmallSceneryProperty(tag_SMALLSCENERY& properties, std::string_view givenName, std::string_view value,
                             std::string& error)
{
    // The tests below use the canonical name, while the messages quote givenName, so that users
    // see the spelling they typed.
    const std::string_view name = CanonicalName(givenName);
    bool ok = true;
    if (name == "price") {
        ok = ParseNumber(value, properties.price);
        if (!ok)
            error = Refusal(givenName, "whole pounds from -32768 to 32767", value);
    } else if (name == "removal-price") {
        ok = ParseNumber(value, properties.removalPrice);
        if (!ok)
            error = Refusal(givenName, "whole pounds from -32768 to 32767 (negative: a refund)", value);
    } else if (name == "height") {
        ok = ParseNumber(value, properties.height);
        if (!ok)
            error = Refusal(givenName, "a number from 0 to 255", value);
    } else if (name == "cursor") {
        // The comparison is by text, since each entry is compared with a string_view. A name is
        // tried before a number, and the number is checked against the table, so "10" and
        // "CURSOR_STATUE_DOWN" store the same byte while "27" is refused.
        const auto* named = std::find(std::begin(kCursors), std::end(kCursors), value);
        uint8_t number = 0;
        if (named != std::end(kCursors))
            properties.cursor = static_cast<uint8_t>(named - std::begin(kCursors));
        else if (ParseNumber(value, number) && number < std::size(kCursors))
            properties.cursor = number;
        else
            ok = false;
        if (!ok)
            error = Refusal(givenName, "a cursor name such as CURSOR_STATUE_DOWN, or its number from 0 to 26", value);
    } else if (name == "shape") {
        ok = ParseSmallSceneryShape(value, properties.flags);
        if (!ok)
            error = Refusal(givenName, "1/4, 2/4, 3/4 or 4/4, each optionally followed by +D", value);
    } else if (name == "animation-delay" || name == "animation-mask" || name == "frames") {
        // The three properties share type and range, so one reference selects the field and a
        // single parse serves them all.
        uint16_t& field = name == "animation-delay"  ? properties.animationDelay
                          : name == "animation-mask" ? properties.animationMask
                                                     : properties.frames;
        ok = ParseNumber(value, field);
        if (!ok)
            error = Refusal(givenName, "a number from 0 to 65535", value);
    } else if (name == "frame-offsets") {
        // The list is parsed into a local vector, so a refused list leaves the old offsets and
        // flag 15 in place. On success the flag follows the list, which keeps the two in step.
        std::vector<uint8_t> offsets;
        ok = ParseOffsets(value, offsets);
        if (ok) {
            properties.frameOffsets = std::move(offsets);
            properties.SetFlag(kFrameOffsetsBit, !properties.frameOffsets.empty());
        } else {
            error = Refusal(givenName, "numbers from 0 to 254 separated by commas", value);
        }
    } else {
        // Rows with an empty name are skipped; otherwise an empty property name would match the
        // row of bit 0.
        const auto* flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                        [name](const tag_SCENERYFLAG& f) { return *f.jsonName && name == f.jsonName; });
        if (flag == std::end(kFlags)) {
            error = FormatString("there is no small scenery property %.*s", static_cast<int>(givenName.size()),
                                 givenName.data());
            return false;
        }
        bool on = false;
        ok = ParseBool(value, on);
        if (ok)
            properties.SetFlag(flag->bit, on);
        else
            error = Refusal(givenName, "true or false", value);
    }
    return ok;
}

size_t SmallSceneryImagesNeeded(const tag_SMALLSCENERY& properties)
{
    size_t images = 4;
    if (properties.HasFlag(kGlassBit) || properties.HasFlag(kOverlayBit))
        images += 4;
    // What counts is the highest offset, not how many offsets there are, because an offset names a
    // frame and frames start at 0. Glass together with the offsets 0,1,3 on an animated object
    // gives 4 + 4 + 4 * 4 = 24 images. The test for an empty list must come first, as max_element
    // would return the end iterator.
    if (properties.HasFlag(kAnimatedBit) && properties.HasFlag(kFrameOffsetsBit) && !properties.frameOffsets.empty())
        images += 4 * (size_t{*std::max_element(properties.frameOffsets.begin(), properties.frameOffsets.end())} + 1);
    return images;
}

std::string SceneryGroupName(const tag_DATHEADER& group)
{
    // The name is 8 bytes without a terminator, so its length is found from the back. Spaces
    // inside the name are kept, and a name of nothing but spaces or zero bytes gives "".
    size_t length = 8;
    while (length > 0 && (group.name[length - 1] == ' ' || group.name[length - 1] == 0))
        --length;
    return std::string(reinterpret_cast<const char*>(group.name), length);
}

bool SceneryGroupHeaderFromName(std::string_view name, tag_DATHEADER& group)
{
    if (name.empty() || name.size() > 8 || name.front() == ' ')
        return false;
    // The header is built in a local, so group stays unchanged when a later character is refused.
    // "abc" becomes "ABC" followed by five spaces.
    tag_DATHEADER header;
    header.flags = 0x07;
    std::memset(header.name, ' ', 8);
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // This also refuses bytes of 0x80 and above: they are negative where char is signed and
        // greater than 0x7E where it is not.
        if (c < 0x20 || c > 0x7E)
            return false;
        header.name[i] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    group = header;
    return true;
}
