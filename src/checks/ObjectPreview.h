#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sprites/CRctImage.h"

class CObjectIndex;
struct tag_INSTALLEDOBJECT;

// Where the image table lies in an object's plain data: the two counts at `at`, then count
// entries of 16 bytes, then dataSize bytes of pixels, which end the data exactly.
struct tag_IMAGETABLE {
    size_t at = 0;
    uint32_t count = 0;
    uint32_t dataSize = 0;
    size_t EntriesAt() const { return at + 8; }
    size_t PixelsAt() const { return at + 8 + size_t(count) * 16; }
};

// Finds the image table of the plain object data of an object of type (the low nibble of its
// flags). It lies after the fixed data, the string tables and what the type keeps between them
// and the images: where those are known it is looked for right there; further on (the variable
// parts of rides and large scenery, types whose layout is not known) the first place whose two
// counts account exactly for the rest of the data and whose first entries are in order is taken.
// False when no place fits. Reads nothing outside [data, data + size); never throws.
[[nodiscard]] bool LocateImageTable(const uint8_t* data, size_t size, uint8_t type, tag_IMAGETABLE& table);

// The first image of the table at or after entry first that can be shown (sprites/CRctImage.h),
// among the few entries after it; nullptr when there is none or memory runs out.
std::unique_ptr<DisplayImage> FirstTableImage(const uint8_t* data, size_t size, const tag_IMAGETABLE& table,
                                              size_t first = 0);

// What the Objects pane shows of an object: a sprite in the game's colours, or a picture file's
// bytes (a PNG of an OpenRCT2 object) with the part of it to show; neither when there is none.
struct tag_OBJECTPREVIEW {
    std::unique_ptr<DisplayImage> sprite;
    std::vector<uint8_t> picture;
    // The part of the picture that is the image (a sheet of several); all of it when width is 0.
    int clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;
    bool Empty() const { return !sprite && picture.empty(); }
};

// Larger object files, and picture files, are not read for a preview.
inline constexpr uint64_t kMaxPreviewFileSize = 32u << 20;
inline constexpr uint64_t kMaxPreviewPictureSize = 8u << 20;

// The first image of a .DAT file; empty when the file cannot be read or holds none.
tag_OBJECTPREVIEW ReadDatPreview(const std::string& path);

// The first image of an installed object: a .DAT's first sprite; of an OpenRCT2 object the
// picture its "images" list names first (inside the .parkobj, or beside a loose object.json), or
// an image the list takes from a .DAT ("$RCT2:OBJDATA/NAME.DAT[0]", looked up in index by the
// object's original identity) or from an image file in the package ("$LGX:images.dat[0]").
// object must be one of index's. Never throws; empty when there is nothing to show.
tag_OBJECTPREVIEW ReadObjectPreview(const CObjectIndex& index, const tag_INSTALLEDOBJECT& object);
