#pragma once
// OpenRCT2 object packages of scenery groups and small scenery opened as documents: a .parkobj (a
// Zip archive with object.json at its root), a loose object.json, or a folder holding object.json.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CObjectIndex;
class CPLOVEXDoc;

// Largest object.json and largest image member that are read; a larger one refuses the package.
inline constexpr uint64_t kMaxPackageJsonSize = uint64_t{16} << 20;
inline constexpr uint64_t kMaxPackageImageSize = uint64_t{16} << 20;
// Deepest nesting of arrays and objects that object.json may have.
inline constexpr int kMaxPackageJsonDepth = 64;

// Whether path is a package by what it holds: a folder with object.json, a file beginning with a
// Zip archive's signature or with '{', or a file named .parkobj or .json (so that a damaged one is
// refused as a package, not read as an object file).
bool IsParkObjPackage(const std::string& path);

// Reads the package at path into doc, which must be empty. The index (may be null) finds the
// members' object files, the objects that ids name and the original objects whose images
// "$RCT2:OBJDATA/NAME.DAT[...]" takes. What the document cannot hold is named in one message;
// false with error naming what is wrong when the package cannot be read. Never throws.
[[nodiscard]] bool ReadParkObjPackage(CPLOVEXDoc& doc, const std::string& path, const CObjectIndex* index,
                                      std::string& error);

// Makes the document open packages, with the index that index gives at the time of each open
// (nullptr: none).
void InstallParkObjReader(std::function<std::shared_ptr<const CObjectIndex>()> index);
