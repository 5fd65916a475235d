#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "container/ObjectType.h"

inline constexpr uint32_t kGroupFixedDataSize = 270;
inline constexpr uint32_t kSmallSceneryFixedDataSize = 28;

// The parts of a document the contents tree shows as its top-level items.
enum class TreeRoot : uint8_t { BinaryData, StringBlocks, PackageDats, Images };

// What the editor knows of one object type, in one place: the document, the tree, the checks,
// the exports and the new-template dialog ask this rather than testing type codes themselves.
// Supporting another type is a row here and that type's own files.
struct ObjectTypeInfo {
    uint8_t code = CodeOfNoType;
    const char* name = "";      // as the new-template dialog and the messages name it
    uint32_t fixedDataSize = 0; // bytes of fixed data a document of the type keeps; 0: none
    // Bytes of fixed data before the string table in the type's object files; 0: not known.
    uint32_t storedFixedDataSize = 0;
    bool offeredForNew = false;  // the new-template dialog lets the user choose it
    bool writable = false;       // object files, templates and packages of it can be written
    bool hasMembers = false;     // a member list ("Package DATs"): object files may be dropped
    bool exportsParkObj = false; // File > Export for OpenRCT2 writes a package of it
    // A scenery tab shows objects of the type (a group's members should be of such types), and
    // their object files name the group they belong to first.
    bool onSceneryTab = false;
    // The ids of the lint rules that apply to the type (the rest are silent for it).
    std::span<const std::string_view> lintRules;

    static constexpr uint8_t CodeOfNoType = 0xFF;

    bool ShowsRoot(TreeRoot root) const { return root != TreeRoot::PackageDats || hasMembers; }
    // Bitmaps may be dropped on "Images" of every type; object files only where there are members.
    bool AcceptsSpriteDrops() const { return true; }
    bool HasLintRule(std::string_view id) const;
};

// The row of code; a code without a row (8 to 15, no type) gets a row of that code with no name
// that the editor cannot make or write (the stored fixed data size of 8 and 9 is known).
const ObjectTypeInfo& DescribeObjectType(uint8_t code);
// The rows of the named types 0 to 7, in the order of their codes.
std::span<const ObjectTypeInfo> ObjectTypeTable();
