#pragma once
#include <cstdint>

// Object type codes: the low four bits of an object header's flags byte 0. Codes are kept as the
// byte they are stored as (any of 0 to 15, or 0xFF for a document without a type), and compare
// with these names directly: type == ObjectType::SceneryGroup.
enum class ObjectType : uint8_t {
    Ride = 0,
    SmallScenery = 1,
    LargeScenery = 2,
    Walls = 3,
    PathSigns = 4,
    Paths = 5,
    PathExtras = 6,
    SceneryGroup = 7,
};

constexpr bool operator==(uint8_t code, ObjectType type) { return code == static_cast<uint8_t>(type); }
constexpr uint8_t TypeCode(ObjectType type) { return static_cast<uint8_t>(type); }

// Flags byte 0: the type in the low nibble; the high nibble is the object's source, of which only
// the stock-object flag is ever written, while any of its bits reads as "stock".
constexpr uint8_t kObjectTypeMask = 0x0F;
constexpr uint8_t kSourceNibble = 0xF0;
constexpr uint8_t kStockFlag = 0x80;

// The names of the codes 0 to 7, in the order the new-template dialog offers them; the other
// codes have none.
constexpr int kNamedObjectTypes = 8;
extern const char* const kObjectTypeNames[kNamedObjectTypes];
