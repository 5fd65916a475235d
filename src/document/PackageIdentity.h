#pragma once
#include <string>
#include <utility>
#include <vector>

// What an OpenRCT2 object package says that an object file has no room for. A document opened
// from a package keeps it, so that a package written from the document says it again. UTF-8.
struct tag_PACKAGEIDENTITY {
    bool fromPackage = false; // the document was read from a package
    std::string id;
    std::vector<std::string> authors;
    std::string version;
    std::string originalId; // as the package has it; empty when it has none
    // Names of locales that no language slot stands for (locale, text), in the package's order.
    std::vector<std::pair<std::string, std::string>> names;
    // Entries that cannot be members of an object file: OpenRCT2 objects without an originalId.
    std::vector<std::string> entries;
};
