#pragma once
// A scenery group as an OpenRCT2 object package (.parkobj): a Zip archive with object.json and
// the two tab images as PNG files.
#include <cstdint>
#include <string>
#include <vector>

#include "container/tag_DATHEADER.h"
#include "sprites/CRctImage.h"

class CObjectIndex;
class CPLOVEXDoc;
struct tag_INSTALLEDOBJECT;

// What a version must be, as messages say it: what OpenRCT2 reads unchanged.
inline constexpr const char* kParkObjVersionForm =
    "one to three numbers from 0 to 65535 separated by dots, such as 1, 1.0 or 2.10.3";

// What the maker chooses for the package. Texts are UTF-8.
struct tag_PARKOBJOPTIONS {
    std::string id; // empty: DefaultParkObjId
    std::vector<std::string> authors;
    std::string version = "1.0";
    // Write originalId: the one of the package the document was read from, else the identity of
    // the group's .DAT.
    bool originalId = false;
    // Members the index knows as installed OpenRCT2 objects of their type are named by those
    // objects' ids; without an index (or for members it does not know) they are named
    // "$DAT:FFFFFFFF|NAME    ". An installed object of the package's id is refused, and the
    // group's installed .DAT is warned of when originalId is not written.
    const CObjectIndex* index = nullptr;
    // The file the package is to be written to: an installed object there is the one it replaces.
    std::string replacing;
};

// object.json and the images, before they are packed.
struct tag_PARKOBJCONTENT {
    std::string objectJson; // pretty-printed UTF-8
    // A group's sprites 0 and 1 as the object file holds them (framed); every sprite of a small
    // scenery object.
    std::vector<DisplayImage> images;
    std::vector<int32_t> imageX; // their offsets, as written to object.json
    std::vector<int32_t> imageY;
};

// The choices proposed for the document: what the package it was read from says (id, authors,
// version, originalId), else the defaults (an empty id is DefaultParkObjId's).
tag_PARKOBJOPTIONS ProposedParkObjOptions(const CPLOVEXDoc& doc);

// Whether the export is offered for the document: a scenery group with at least two sprites, a
// small scenery object with the images its flags call for.
bool CanExportParkObj(const CPLOVEXDoc& doc);

// The header the group's object file has or would have when saved now: the one it was read with
// while unchanged, else as a save to its object file (or its own path) would write it.
tag_DATHEADER ExpectedGroupHeader(CPLOVEXDoc& doc);

// The group's name as its object file has it, without trailing blanks, as UTF-8 (read with the
// game's single-byte page); the document's title when it has no name yet, "group" when it has
// neither. The editor remembers the export's choices under it.
std::string ParkObjGroupName(CPLOVEXDoc& doc);

// "custom.scenery_group." (for small scenery "custom.scenery_small.") + the object's name in lower
// case without its trailing blanks (the document's title when it has no name yet, "group" when it
// has neither).
std::string DefaultParkObjId(CPLOVEXDoc& doc);

// The entry naming a member in object.json: "$DAT:" + the flags as 8 upper-case hex digits + "|" +
// the 8 name bytes read with the game's single-byte page.
std::string DatMemberEntry(const tag_DATHEADER& header);

// Whether OpenRCT2 reads the version as it is written: one to three dot-separated decimal numbers,
// each 0-65535 ("1", "1.0", "2.10.3"). A fourth field crashes OpenRCT2; other forms it reads as
// some other version.
bool IsParkObjVersion(const std::string& version);

// An installed OpenRCT2 object that already has the id, other than one at the path replacing;
// nullptr when there is none.
const tag_INSTALLEDOBJECT* FindParkObjIdConflict(const CObjectIndex& index, const std::string& id,
                                                 const std::string& replacing);

// The refusal of an id that the installed object at path has.
std::string ParkObjIdConflictMessage(const std::string& id, const std::string& path);

// Builds object.json and the images. Refusals are shown as errors and give false: an item that is
// missing its file, not a scenery group or small scenery object, fewer than two sprites (fewer
// than a small scenery object's flags call for), a tab sprite that cannot be
// shown, an entry that is not exactly 22 characters, no name that OpenRCT2 shows, an id or author
// that is not UTF-8, a version that IsParkObjVersion refuses, an id an installed object has.
// strings.name gives every player language the name OpenRCT2 shows it from the group's object
// file; texts left out of it and costume bits without a costume are named in plain messages. The
// names and entries a package the document was read from had beyond the object file are written
// again (a name only for a locale that has none from the object file).
// Never throws.
[[nodiscard]] bool BuildParkObjContent(CPLOVEXDoc& doc, const tag_PARKOBJOPTIONS& options, tag_PARKOBJCONTENT& content);

// Encodes the images and writes the package to path (the name kept as given): object.json, then
// images/0.png, images/1.png and so on, deflated. An existing file is replaced only once the archive is
// complete. False, with the message shown, when the file could not be written.
[[nodiscard]] bool WriteParkObjPackage(const std::string& path, const tag_PARKOBJCONTENT& content);

// Why the package may not be written at path: it is a file the package is made from (the opened
// file, the group's object file, a member's file), under whatever name, links included. Empty when
// it may.
std::string ParkObjTargetConflict(const CPLOVEXDoc& doc, const std::string& path);

// ParkObjTargetConflict, then BuildParkObjContent and WriteParkObjPackage.
bool ExportParkObj(CPLOVEXDoc& doc, const std::string& path, const tag_PARKOBJOPTIONS& options);
