#pragma once
// The one fixture library of the tests: object, template and bitmap files built in code, so that
// each test shows the bytes it needs. Writers throw std::runtime_error when a file cannot be
// written; the makers never touch the disk.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "container/tag_DATHEADER.h"
#include "framework/LittleEndian.h"

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------------------------
// Files and bytes

Bytes ReadBytes(const std::string& path);
// Replaces any file at path.
void WriteBytes(const std::string& path, const Bytes& bytes);

Bytes BytesOf(const std::string& text);
// count bytes of a fixed pseudo-random sequence for the seed.
Bytes RandomBytes(size_t count, unsigned seed);
void AppendText(Bytes& out, const std::string& text);
uint32_t U32At(const Bytes& bytes, size_t offset);
void SetU32At(Bytes& bytes, size_t offset, uint32_t value);

// ---------------------------------------------------------------------------------------------
// Object files

// Offsets of the fields tests like to break.
constexpr size_t kChecksumOffset = 12;
constexpr size_t kEncodingOffset = 16;
constexpr size_t kLengthOffset = 17;
constexpr size_t kDataOffset = 21;

tag_DATHEADER MakeHeader(uint32_t flags, const char* name8);
// An object file around plain object data, with the checksum of plain (flags byte 0 carries the
// type). Encoding 0 stores the data as it is; 1 to 3 encode it.
Bytes MakeObjectFile(uint32_t flags, const char* name8, const Bytes& plain, uint8_t encoding = 0);
// The same object with its encoded data given as is; the checksum is still that of plain.
Bytes MakeObjectFileWithData(uint32_t flags, const char* name8, const Bytes& plain, uint8_t encoding,
                             const Bytes& encoded);
// A small valid object file of the given type, acceptable as a package DAT for types 0-6, 8, 9.
Bytes MakePackageFile(uint8_t type, const char* name8);
// The decoded object data of an object file.
Bytes DecodeObjectData(const Bytes& file);

struct SpriteEntry {
    int16_t width = 0, height = 0, xOffset = 0, yOffset = 0;
    uint32_t flags = 5; // the scanline form
    Bytes data;
};

struct StringEntry {
    uint8_t language;
    std::string text;
};

// The plain object data of a scenery group: 270 bytes of fixed data, then the string table, the
// member headers and the sprite table.
Bytes MakeGroupData(const Bytes& fixed, const std::vector<StringEntry>& strings, const std::vector<Bytes>& members,
                    const std::vector<SpriteEntry>& sprites);
// The sprite table alone: N, T, the entries with running offsets and the pixel data.
void AppendSpriteTable(Bytes& out, const std::vector<SpriteEntry>& sprites);

// ---------------------------------------------------------------------------------------------
// Template files

// A template file around a decoded body: checksum, then the body in encoding 1.
Bytes MakeTemplateFile(const Bytes& body);
// A template file whose encoded body is taken as given (so it may be undecodable).
Bytes MakeTemplateFileEncoded(const Bytes& encoded);
Bytes DecodeTemplateBody(const Bytes& file);

// ---------------------------------------------------------------------------------------------
// Bitmaps

// A BMP file as a paint program would write it. Only 8-bit files carry real pixels; other depths
// get a zero pixel array of the right size.
struct BmpOptions {
    int width = 1;
    int height = 1;
    uint16_t bitsPerPixel = 8;
    std::vector<uint32_t> colours;  // 0xRRGGBB; colours-used is written as their count (0 for 256)
    std::vector<uint8_t> pixels;    // top row first, width bytes a row
    bool topDown = false;
};

// Offsets of the fields the malformed-file tests overwrite.
constexpr size_t kBmpPixelOffsetField = 10;
constexpr size_t kBmpHeaderSizeField = 14;
constexpr size_t kBmpWidthField = 18;
constexpr size_t kBmpHeightField = 22;
constexpr size_t kBmpCompressionField = 30;
constexpr size_t kBmpColoursUsedField = 46;

Bytes BuildBmp(const BmpOptions& options);
// An 8-bit bitmap whose colour table is the game palette, so that every pixel imports as its own
// value (except the black entries, which become 0). pixels: top row first.
BmpOptions GamePaletteBmp(int width, int height, const Bytes& pixelsTopFirst);

// Writes GamePaletteBmp files: from rows, top row first, or filled with one colour index.
void WriteBitmap8(const std::string& path, const std::vector<Bytes>& rowsTopFirst);
void WriteBitmap8(const std::string& path, int width, int height, const Bytes& pixelsTopFirst);
void WriteSolidBitmap8(const std::string& path, int width, int height, uint8_t index);
