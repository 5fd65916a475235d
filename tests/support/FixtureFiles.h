#pragma once
// Small object, template and bitmap files built in code, so that each test shows the bytes it needs.
#include <cstdint>
#include <string>
#include <vector>

#include "container/tag_DATHEADER.h"
#include "framework/LittleEndian.h"

using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);

void AppendText(Bytes& out, const std::string& text);
uint32_t U32At(const Bytes& bytes, size_t offset);

struct SpriteEntry {
    int16_t width = 0, height = 0, xOffset = 0, yOffset = 0;
    uint32_t flags = 5;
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

tag_DATHEADER MakeHeader(uint8_t flags0, const char* name8);
// An object file around plain object data, with the right checksum. Encoding 0 stores the data
// as it is; 1 to 3 encode it.
Bytes MakeObjectFile(uint8_t flags0, const char* name8, const Bytes& plain, uint8_t encoding = 0);
// A small valid object file of the given type, acceptable as a package DAT for types 0-6, 8, 9.
Bytes MakePackageFile(uint8_t type, const char* name8);

// A template file around a decoded body: checksum, then the body in encoding 1.
Bytes MakeTemplateFile(const Bytes& body);
// A template file whose encoded body is taken as given (so it may be undecodable).
Bytes MakeTemplateFileEncoded(const Bytes& encoded);
Bytes DecodeTemplateBody(const Bytes& file);
// The decoded object data and the header of an object file.
Bytes DecodeObjectData(const Bytes& file);

// Writes an uncompressed 8-bit bitmap, rows given top row first, whose colour table is the game
// palette, so that every pixel imports as its own value (except the black entries, which become 0).
void WriteBitmap8(const std::string& path, const std::vector<Bytes>& rowsTopFirst);
// A width x height bitmap filled with one colour index.
void WriteSolidBitmap8(const std::string& path, int width, int height, uint8_t index);
