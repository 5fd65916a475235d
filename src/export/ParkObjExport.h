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

// What the maker chooses for the package. Texts are UTF-8.
struct tag_PARKOBJOPTIONS {
    std::string id; // empty: DefaultParkObjId
    std::vector<std::string> authors;
    std::string version = "1.0";
    bool originalId = false; // write the identity of the group's .DAT as originalId
    // Members the index knows as installed OpenRCT2 objects are named by those objects' ids;
    // without an index (or for members it does not know) they are named "$DAT:FFFFFFFF|NAME    ".
    const CObjectIndex* index = nullptr;
};

// object.json and the two images, before they are packed.
struct tag_PARKOBJCONTENT {
    std::string objectJson; // pretty-printed UTF-8
    DisplayImage images[2]; // sprites 0 and 1 as the object file holds them (framed)
    int32_t imageX[2] = {}; // their offsets, as written to object.json
    int32_t imageY[2] = {};
};

// Whether the export is offered for the document: a scenery group with at least two sprites.
bool CanExportParkObj(const CPLOVEXDoc& doc);

// The header the group's object file has or would have when saved now: the one it was read with
// while unchanged, else as a save to its object file (or its own path) would write it.
tag_DATHEADER ExpectedGroupHeader(CPLOVEXDoc& doc);

// The group's name as its object file has it, without trailing blanks, as UTF-8 (read with the
// game's single-byte page); the document's title when it has no name yet, "group" when it has
// neither. The editor remembers the export's choices under it.
std::string ParkObjGroupName(CPLOVEXDoc& doc);

// "custom.scenery_group." + the group's name in lower case without its trailing blanks (the
// document's title when it has no name yet, "group" when it has neither).
std::string DefaultParkObjId(CPLOVEXDoc& doc);

// The entry naming a member in object.json: "$DAT:" + the flags as 8 upper-case hex digits + "|" +
// the 8 name bytes read with the game's single-byte page.
std::string DatMemberEntry(const tag_DATHEADER& header);

// Builds object.json and the images. Refusals are shown as errors and give false: an item that is
// missing its file, not a scenery group, fewer than two sprites, a tab sprite that cannot be shown, an entry that is not exactly
// 22 characters, no text in a language slot that OpenRCT2 reads, an id, author or version that is
// not UTF-8, an empty version. Texts left out of strings.name are named in plain messages. Never throws.
bool BuildParkObjContent(CPLOVEXDoc& doc, const tag_PARKOBJOPTIONS& options, tag_PARKOBJCONTENT& content);

// Encodes the images and writes the package to path (the name kept as given): object.json, then
// images/0.png and images/1.png, deflated. An existing file is replaced only once the archive is
// complete. False, with the message shown, when the file could not be written.
bool WriteParkObjPackage(const std::string& path, const tag_PARKOBJCONTENT& content);

// BuildParkObjContent, then WriteParkObjPackage.
bool ExportParkObj(CPLOVEXDoc& doc, const std::string& path, const tag_PARKOBJOPTIONS& options);
