#pragma once
// Small valid files of every format the readers take, made in code from the public headers of
// the core, and the sealing that lets a fuzzed file get past its length and checksum checks.
// The corpus generator (tools/MakeFuzzCorpus.cpp) and the targets share them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sprites/PixelMatrix.h"

namespace fuzz {

using Bytes = std::vector<uint8_t>;

struct SpriteRecipe {
    int16_t width = 0, height = 0, xOffset = 0, yOffset = 0;
    uint32_t flags = 5;
    Bytes data;
};

struct StringRecipe {
    uint8_t language = 0;
    std::string text;
};

// Scanline-form pixel data of a matrix (EncodeScanlines); empty when it cannot be encoded.
Bytes ScanlinesOf(const PixelMatrix& pixels);
// A width x height picture with a few shapes in it, deterministic for each seed.
PixelMatrix SamplePicture(int width, int height, unsigned seed);
// A sprite in scanline form of SamplePicture.
SpriteRecipe SampleSprite(int width, int height, unsigned seed);

// Object data of a scenery group: 270 fixed bytes, string table, member headers, sprite table.
Bytes MakeGroupData(const Bytes& fixed, const std::vector<StringRecipe>& strings, const std::vector<Bytes>& members,
                    const std::vector<SpriteRecipe>& sprites);
// Object data of a small scenery object: 28 fixed bytes, string table, a 16-byte field, sprite table.
Bytes MakeSmallSceneryData(const Bytes& fixed, const std::vector<StringRecipe>& strings,
                           const std::vector<SpriteRecipe>& sprites);
// A 16-byte object header with the checksum of plain.
Bytes MakeObjectHeader(uint8_t flags0, const char* name8, const Bytes& plain);
// A whole object file: header, chunk header, plain encoded with encoding (0 stores it as is).
Bytes MakeObjectFile(uint8_t flags0, const char* name8, const Bytes& plain, uint8_t encoding);
// A small object file of any type, usable as a package DAT for types 0-6, 8 and 9.
Bytes MakePackageFile(uint8_t type, const char* name8, uint8_t encoding = 1);

struct TemplateRecipe {
    uint8_t flags = 0x07;
    Bytes fixed; // cut or zero-filled to the type's size
    std::vector<StringRecipe> strings[3];
    std::vector<std::string> packagePaths;
    std::vector<std::string> imagePaths;
    std::string objectPath; // empty: no record
};
// The decoded body of a template file.
Bytes MakeTemplateBody(const TemplateRecipe& recipe);
// A template file: checksum, then the body in encoding 1.
Bytes MakeTemplateFile(const Bytes& body);

struct BmpRecipe {
    int width = 1;
    int height = 1;
    uint16_t bitsPerPixel = 8;
    uint32_t infoHeaderSize = 40;   // 40, 108 or 124
    std::vector<uint32_t> colours;  // 0xRRGGBB; colours-used is their count (0 when 256)
    Bytes pixels;                   // top row first, width bytes a row (8 bits per pixel only)
    bool topDown = false;
};
Bytes MakeBmp(const BmpRecipe& recipe);
// The game palette as 0xRRGGBB colours, so that every pixel value imports as itself.
std::vector<uint32_t> GamePaletteColours();

// A .parkobj at path: a Zip archive holding an image and object.json (deflated, or stored as is).
void WriteParkObj(const std::string& path, const std::string& objectJson, bool deflated);

// Makes a fuzzed object file readable as far as its data goes: the length field is set to the
// bytes that follow, and the checksum to that of the decoded data when the data decodes.
// Shorter than 22 bytes: left alone.
void SealObjectFile(Bytes& file);
// Runs check on the fuzzed object file as it is, then once more sealed when sealing changes it, so
// that mutations also reach what lies past the length and checksum checks.
void CheckAsGivenAndSealed(const uint8_t* data, size_t size, const std::function<void(const Bytes&)>& check);
// Sets a fuzzed template file's checksum to that of its encoded body (4 bytes or more).
void SealTemplateFile(Bytes& file);

// Gives every whole chunk of a fuzzed PNG file (after its 8-byte signature) the CRC of its type
// and data, so that changed bytes get past the CRC checks to the decoder. A chunk cut short by the
// end of the file is left alone.
void SealPngFile(Bytes& file);

// A folder of small package DATs and bitmaps that template files can name, the same for every
// process: /tmp/corvane-fuzz-fixtures/. The first call of each process makes (again) its files.
const std::string& FixtureFolder();

// The files in it, by what they give the template reader.
enum class FixtureRole { Package, RefusedPackage, Bitmap, RefusedBitmap };
struct FixtureFile {
    const char* name;
    FixtureRole role;
};
const std::vector<FixtureFile>& FixtureFiles();
// FixtureFolder() + name.
std::string FixturePath(const char* name);

} // namespace fuzz
