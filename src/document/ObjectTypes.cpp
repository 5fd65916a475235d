/*
 * Answers what is known about an object type: its fixed data sizes, what can be done with it and
 * which lint rules apply. Named types come from one table indexed directly by type code, the
 * remaining codes from a second table. Both are static and built on first use, so the references
 * and spans handed out stay valid while the program runs.
 */
#include "document/ObjectTypes.h"

#include <algorithm>
#include <array>

namespace {

// Every rule: a scenery group is checked against all of them.
constexpr std::string_view kGroupRules[] = {
    "file-missing",     "stock-flag",         "name-clash",          "member-missing",     "member-type",
    "member-duplicate", "member-group",       "too-many-members",    "runtime-bytes",      "string-missing",
    "string-blank",     "string-duplicate",   "string-unshown-slot", "string-format-code", "string-platform",
    "string-no-glyph",  "string-undecodable", "tab-images",          "special-colours",
};
// What every object has: its header and its name texts.
constexpr std::string_view kObjectRules[] = {
    "file-missing",    "stock-flag",       "name-clash",          "string-missing",
    "string-blank",    "string-duplicate", "string-unshown-slot", "string-format-code",
    "string-platform", "string-no-glyph",  "string-undecodable",
};

// The editable argument sets three abilities together: offered for new documents, writable, and
// exportable as parkobj. The rule list is kept as a span, so it must refer to static storage, as
// the two arrays above do.
ObjectTypeInfo Row(ObjectType type, uint32_t storedFixedSize, uint32_t fixedSize, bool editable, bool members,
                   std::span<const std::string_view> rules)
{
    ObjectTypeInfo info;
    info.code = TypeCode(type);
    info.name = kObjectTypeNames[info.code];
    info.storedFixedDataSize = storedFixedSize;
    info.fixedDataSize = fixedSize;
    info.offeredForNew = editable;
    info.writable = editable;
    info.hasMembers = members;
    info.exportsParkObj = editable;
    info.lintRules = rules;
    return info;
}

// Works on its own copy of the row and returns it, so it can wrap a Row call inside the table's
// initialiser.
ObjectTypeInfo OnSceneryTab(ObjectTypeInfo info)
{
    info.onSceneryTab = true;
    return info;
}

const std::array<ObjectTypeInfo, kNamedObjectTypes>& Table()
{
    // Row n must describe type code n, because DescribeObjectType uses the code as the index; a
    // row out of order would give a type another type's sizes and rules.
    static const std::array<ObjectTypeInfo, kNamedObjectTypes> table = {
        // type, stored fixed data, fixed data kept, made and written, members, lint rules
        Row(ObjectType::Ride, 0x1C2, 0, false, false, kObjectRules),
        OnSceneryTab(Row(ObjectType::SmallScenery, 0x1C, kSmallSceneryFixedDataSize, false, false, kObjectRules)),
        OnSceneryTab(Row(ObjectType::LargeScenery, 0x1A, 0, false, false, kObjectRules)),
        OnSceneryTab(Row(ObjectType::Walls, 0x0E, 0, false, false, kObjectRules)),
        OnSceneryTab(Row(ObjectType::PathSigns, 0x0C, 0, false, false, kObjectRules)),
        Row(ObjectType::Paths, 0x0E, 0, false, false, kObjectRules),
        OnSceneryTab(Row(ObjectType::PathExtras, 0x0E, 0, false, false, kObjectRules)),
        Row(ObjectType::SceneryGroup, 0x10E, kGroupFixedDataSize, true, true, kGroupRules),
    };
    return table;
}

} // namespace

bool ObjectTypeInfo::HasLintRule(std::string_view id) const
{
    return std::find(lintRules.begin(), lintRules.end(), id) != lintRules.end();
}

const ObjectTypeInfo& DescribeObjectType(uint8_t code)
{
    if (code < kNamedObjectTypes)
        return Table()[code];
    // Unnamed codes share rows of their own, made once each.
    static const std::array<ObjectTypeInfo, 256> unnamed = [] {
        std::array<ObjectTypeInfo, 256> rows{};
        for (size_t c = 0; c < rows.size(); ++c) {
            rows[c].code = static_cast<uint8_t>(c);
            // Unnamed types still have a header and name texts, so they get the general rules.
            // Fields not set here keep the defaults of ObjectTypeInfo.
            rows[c].lintRules = kObjectRules;
        }
        rows[8].storedFixedDataSize = 0x08; // park entrance
        rows[9].storedFixedDataSize = 0x10; // water
        return rows;
    }();
    // There are 256 rows, one for every uint8_t value, so no code can fall outside the array.
    return unnamed[code];
}

// Covers the named types only; rows for unnamed codes are reached through DescribeObjectType.
std::span<const ObjectTypeInfo> ObjectTypeTable() { return Table(); }
