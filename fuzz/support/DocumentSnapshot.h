#pragma once
// Everything a template document holds, copied into plain values, so that a document can be
// compared with the one its saved file reopens as.
#include <cstdint>
#include <string>
#include <vector>

class CPLOVEXDoc;

namespace fuzz {

struct DocumentSnapshot {
    struct Element {
        uint8_t language = 0;
        std::string text;
        bool operator==(const Element&) const = default;
    };
    struct Package {
        int32_t index = 0;
        std::vector<uint8_t> header; // the 16 bytes as written
        std::string name;
        std::string path;
        bool operator==(const Package&) const = default;
    };
    struct Image {
        int32_t number = 0;
        int16_t width = 0, height = 0, xOffset = 0, yOffset = 0;
        uint32_t flags = 0;
        std::vector<uint8_t> data;
        std::string name;
        std::string bitmapPath;
        bool operator==(const Image&) const = default;
    };

    uint8_t type = 0;
    bool stock = false;
    bool isTemplate = false;
    std::string name;
    std::string objectPath;
    std::vector<uint8_t> fixed;
    std::vector<Element> strings[3];
    std::vector<Package> packages;
    std::vector<Image> images;
};

DocumentSnapshot Snapshot(const CPLOVEXDoc& document);

// A description of the first field in which the two differ, or "" when they are equal.
std::string FirstDifference(const DocumentSnapshot& expected, const DocumentSnapshot& actual);

} // namespace fuzz
