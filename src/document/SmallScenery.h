#pragma once
// The properties of a small scenery object (type 1): its 28 bytes of fixed data read and written
// by name, with the names OpenRCT2's object.json gives them, so that the editor, the command line
// and package readers and writers share one codec.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "container/tag_DATHEADER.h"

// Where the fields lie in the fixed data; the bytes between them are the game's (zero in a file).
namespace small_scenery {
constexpr size_t kFlagsAt = 0x06;
constexpr size_t kHeightAt = 0x0A;
constexpr size_t kCursorAt = 0x0B;
constexpr size_t kPriceAt = 0x0C;
constexpr size_t kRemovalPriceAt = 0x0E;
constexpr size_t kAnimationDelayAt = 0x14;
constexpr size_t kAnimationMaskAt = 0x16;
constexpr size_t kFramesAt = 0x18;

constexpr unsigned kFullTileBit = 0;
constexpr unsigned kAnimatedBit = 4;
constexpr unsigned kOverlayBit = 7;
constexpr unsigned kDiagonalBit = 8;
constexpr unsigned kGlassBit = 9;
constexpr unsigned kFrameOffsetsBit = 15;
constexpr unsigned kHalfTileBit = 24;
constexpr unsigned kThreeQuartersBit = 25;
// Bits above this one mean nothing to either game.
constexpr unsigned kLastKnownBit = 27;
// Taller than this, OpenRCT2 takes the object for a tree.
constexpr unsigned kTreeHeight = 64;
} // namespace small_scenery

// One flag bit: the name object.json gives it (empty for the bits that the shape and the frame
// offsets stand for), and the label the editor shows.
struct tag_SCENERYFLAG {
    unsigned bit;
    const char* jsonName;
    const char* label;
};

// Bits 0 to 27, in bit order.
std::span<const tag_SCENERYFLAG> SmallSceneryFlags();
// The tool cursors 0 to 26 by their OpenRCT2 names ("CURSOR_STATUE_DOWN" is 10).
std::span<const char* const> SmallSceneryCursorNames();

struct tag_SMALLSCENERY {
    uint32_t flags = 0;
    uint8_t height = 0;
    uint8_t cursor = 0;
    int16_t price = 0;        // whole pounds, as stored
    int16_t removalPrice = 0; // negative: a refund
    uint16_t animationDelay = 0;
    uint16_t animationMask = 0;
    uint16_t frames = 0;
    std::vector<uint8_t> frameOffsets; // written when flag 15 is set

    bool HasFlag(unsigned bit) const { return (flags >> bit & 1u) != 0; }
    void SetFlag(unsigned bit, bool on) { flags = on ? flags | 1u << bit : flags & ~(1u << bit); }
    bool operator==(const tag_SMALLSCENERY&) const = default;
};

// fixed must hold 28 bytes.
tag_SMALLSCENERY ReadSmallScenery(const uint8_t* fixed, const std::vector<uint8_t>& frameOffsets);
// Writes the fields into the 28 bytes at fixed; the game's bytes are left as they are.
void WriteSmallScenery(const tag_SMALLSCENERY& properties, uint8_t* fixed);
// What a new small scenery object starts with: a price above 0, a removal price below it, the
// full tile, the statue cursor and a height of 16.
tag_SMALLSCENERY DefaultSmallScenery();

// "1/4", "2/4", "3/4" or "4/4", followed by "+D" when the object is diagonal, as object.json has
// it: the flags of the full tile (bit 0), half (24), three quarters (25) and diagonal (8).
std::string SmallSceneryShape(uint32_t flags);
// Sets those four flags from a shape; false when text is none of the eight shapes.
bool ParseSmallSceneryShape(std::string_view text, uint32_t& flags);
// The name of the cursor, or its number when it has no name.
std::string SmallSceneryCursorName(uint8_t cursor);

// The property names "--property" takes, in the order "info" prints them.
std::span<const char* const> SmallSceneryPropertyNames();

// Sets one property from text. name is one of SmallSceneryPropertyNames ("price", "removal-price",
// "height", "cursor", "shape", "animation-delay", "animation-mask", "frames", "frame-offsets"),
// the object.json name of the same ("removalPrice", "animationDelay", "animationMask",
// "numFrames", "frameOffsets"), or a flag's object.json name with "true" or "false". Numbers are
// decimal (a cursor may also be given by its name); frame offsets are decimal bytes separated by
// commas, and setting them sets flag 15 (an empty list clears it). False, with a message naming
// the property and what it takes, when the name is unknown or the value does not fit.
[[nodiscard]] bool SetSmallSceneryProperty(tag_SMALLSCENERY& properties, std::string_view name, std::string_view value,
                                           std::string& error);

// The images the flags call for: four view directions, four more for glass or an overlay, and
// for an animated object with frame offsets four for each frame they name.
size_t SmallSceneryImagesNeeded(const tag_SMALLSCENERY& properties);

// The name of a scenery group header without its trailing blanks, as the object's primary group
// ("" for an empty header).
std::string SceneryGroupName(const tag_DATHEADER& group);
// A header for the primary group typed as its name: up to 8 characters, upper case, padded with
// spaces; flags 0x07 and checksum 0 (OpenRCT2 matches groups by name alone). False when the name
// is empty, longer than 8 characters or not printable ASCII.
[[nodiscard]] bool SceneryGroupHeaderFromName(std::string_view name, tag_DATHEADER& group);
