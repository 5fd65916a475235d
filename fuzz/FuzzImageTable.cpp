// The image table of an object's data and its first image, as the Objects pane finds them. The
// first input byte's low nibble is the object type, the rest the plain object data. A table found
// must be the counts stored at its place and must end the data exactly; every image shown must
// have a size the display takes and pixels for all of it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "checks/ObjectPreview.h"
#include "framework/LittleEndian.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CFuzzMessages::Install();
    if (size < 1)
        return 0;
    const uint8_t type = data[0] & 0x0F;
    // A copy of exactly the data's size, so that a read past its end is caught.
    const fuzz::Bytes plain(data + 1, data + size);
    tag_IMAGETABLE table;
    if (!LocateImageTable(plain.data(), plain.size(), type, table))
        return 0;
    const std::string what = "type " + std::to_string(type) + ", " + std::to_string(plain.size()) +
                             " bytes, table at " + std::to_string(table.at) + " of " + std::to_string(table.count) +
                             " images, " + std::to_string(table.dataSize) + " pixel bytes";
    FUZZ_CHECK(table.at + 8 <= plain.size() && ReadU32(plain.data() + table.at) == table.count &&
                   ReadU32(plain.data() + table.at + 4) == table.dataSize,
               what);
    FUZZ_CHECK(table.PixelsAt() <= plain.size() && table.PixelsAt() + table.dataSize == plain.size(), what);
    for (const size_t first : {size_t(0), size_t(1), size_t(table.count)}) {
        const std::unique_ptr<DisplayImage> image = FirstTableImage(plain.data(), plain.size(), table, first);
        if (!image)
            continue;
        FUZZ_CHECK(image->width >= 1 && image->width <= CRctImage::kMaxShownSize && image->height >= 1 &&
                       image->height <= CRctImage::kMaxShownSize && image->stride >= image->width &&
                       image->pixels.size() == static_cast<size_t>(image->stride) * static_cast<size_t>(image->height),
                   what + ", image from " + std::to_string(first));
    }
    return 0;
}
