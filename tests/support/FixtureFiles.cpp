/*
 * Assembles object, template and bitmap files byte by byte, and decodes the first two again.
 * Object files run from MakeObjectFile, which encodes the plain data, to MakeObjectFileWithData,
 * which takes the checksum over the plain form but stores the encoded one. Template files differ:
 * their checksum covers the encoded body. Bitmaps pass from GamePaletteBmp through BuildBmp to
 * WriteBytes. No state is shared between calls.
 */
#include "support/FixtureFiles.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "container/ChunkCodec.h"
#include "document/tag_TEMPLATEHEADER.h"
#include "framework/Paths.h"
#include "sprites/GamePalette.h"

Bytes ReadBytes(const std::string& path)
{
    // A file that cannot be opened reads as empty rather than throwing.
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here too, since the stream stays failed through the write.
    if (!out)
        throw std::runtime_error("cannot write fixture " + path);
}

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes RandomBytes(size_t count, unsigned seed)
{
    // The standard fixes the output of mt19937, so a seed gives the same bytes on every platform.
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

void AppendText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// Reads little-endian: 78 56 34 12 gives 0x12345678. Throws std::out_of_range unless all four
// bytes exist.
uint32_t U32At(const Bytes& bytes, size_t offset)
{
    return static_cast<uint32_t>(bytes.at(offset)) | static_cast<uint32_t>(bytes.at(offset + 1)) << 8 |
           static_cast<uint32_t>(bytes.at(offset + 2)) << 16 | static_cast<uint32_t>(bytes.at(offset + 3)) << 24;
}

// Overwrites in place and never grows the vector, so the four bytes must already exist.
void SetU32At(Bytes& bytes, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

void AppendSpriteTable(Bytes& out, const std::vector<SpriteEntry>& sprites)
{
    // The total precedes the entries, so it has to be summed first. Two sprites of 10 and 6 bytes
    // give count 2, total 16 and offsets 0 and 10, counted from the start of the pixel data.
    uint32_t total = 0;
    for (const SpriteEntry& sprite : sprites)
        total += static_cast<uint32_t>(sprite.data.size());
    PutU32(out, static_cast<uint32_t>(sprites.size()));
    PutU32(out, total);
    uint32_t offset = 0;
    for (const SpriteEntry& sprite : sprites) {
        PutU32(out, offset);
        // The casts keep the bit pattern of negative values: -1 is stored as 0xFFFF.
        PutU16(out, static_cast<uint16_t>(sprite.width));
        PutU16(out, static_cast<uint16_t>(sprite.height));
        PutU16(out, static_cast<uint16_t>(sprite.xOffset));
        PutU16(out, static_cast<uint16_t>(sprite.yOffset));
        PutU32(out, sprite.flags);
        offset += static_cast<uint32_t>(sprite.data.size());
    }
    for (const SpriteEntry& sprite : sprites)
        out.insert(out.end(), sprite.data.begin(), sprite.data.end());
}

Bytes MakeGroupData(const Bytes& fixed, const std::vector<StringEntry>& strings, const std::vector<Bytes>& members,
                    const std::vector<SpriteEntry>& sprites)
{
    Bytes out = fixed;
    // Pads short fixed data with zeros and cuts anything beyond 270 bytes.
    out.resize(270, 0);
    for (const StringEntry& element : strings) {
        out.push_back(element.language);
        AppendText(out, element.text);
        out.push_back(0);
    }
    // The end marks are written even for empty lists; with no strings, members or sprites the
    // result is 280 bytes: 270, two marks and an 8-byte sprite table head.
    out.push_back(0xFF);
    for (const Bytes& member : members)
        out.insert(out.end(), member.begin(), member.end());
    out.push_back(0xFF);
    AppendSpriteTable(out, sprites);
    return out;
}

tag_DATHEADER MakeHeader(uint32_t flags, const char* name8)
{
    tag_DATHEADER header;
    header.flags = flags;
    // Copies exactly eight bytes and looks for no terminator, so the caller must pad shorter
    // names.
    std::memcpy(header.name, name8, 8);
    return header;
}

Bytes MakeObjectFileWithData(uint32_t flags, const char* name8, const Bytes& plain, uint8_t encoding,
                             const Bytes& encoded)
{
    tag_DATHEADER header = MakeHeader(flags, name8);
    // The plain form of the checksum, so that fixtures do not depend on the fast one under test.
    header.checksum = ObjectChecksumReference(header, plain.data(), plain.size());
    // Leaves zeroed room for the header, the encoding byte and the length, all filled in below;
    // the encoded data follows at offset 21.
    Bytes file(kDataOffset);
    header.ToBytes(file.data());
    file[kEncodingOffset] = encoding;
    SetU32At(file, kLengthOffset, static_cast<uint32_t>(encoded.size()));
    file.insert(file.end(), encoded.begin(), encoded.end());
    return file;
}

Bytes MakeObjectFile(uint32_t flags, const char* name8, const Bytes& plain, uint8_t encoding)
{
    tag_DATCHUNK chunk;
    chunk.encoding = encoding;
    chunk.data = plain;
    // Encoding replaces chunk.data, so plain is passed on separately for the checksum. Encoding 0
    // skips the codec and leaves both the same.
    if (encoding != 0 && !EncodeChunk(chunk))
        throw std::runtime_error("fixture encoding failed");
    return MakeObjectFileWithData(flags, name8, plain, encoding, chunk.data);
}

Bytes MakePackageFile(uint8_t type, const char* name8)
{
    Bytes plain(40, 0);
    // Makes the data differ by type: type 3 starts 3, 10, 17. Values wrap at 256.
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(i * 7 + type);
    return MakeObjectFile(type, name8, plain, 1);
}

Bytes MakeTemplateFileEncoded(const Bytes& encoded)
{
    Bytes file;
    // Computed over the bytes as given, so the checksum matches even when the body cannot be
    // decoded.
    PutU32(file, ObjectChecksum(TemplatePseudoHeader(), encoded.data(), encoded.size()));
    file.insert(file.end(), encoded.begin(), encoded.end());
    return file;
}

Bytes MakeTemplateFile(const Bytes& body)
{
    tag_DATCHUNK chunk;
    chunk.encoding = 1;
    chunk.data = body;
    if (!EncodeChunk(chunk))
        throw std::runtime_error("fixture encoding failed");
    return MakeTemplateFileEncoded(chunk.data);
}

Bytes DecodeTemplateBody(const Bytes& file)
{
    tag_DATCHUNK chunk;
    chunk.encoding = 1;
    // Skips the checksum without verifying it; the file must hold at least four bytes.
    chunk.data.assign(file.begin() + 4, file.end());
    if (!DecodeChunk(chunk))
        throw std::runtime_error("template body does not decode");
    return chunk.data;
}

Bytes DecodeObjectData(const Bytes& file)
{
    tag_DATCHUNK chunk;
    chunk.encoding = file.at(16);
    // Takes everything from offset 21 to the end, ignoring the stored length and checksum. The
    // file must be at least 21 bytes long.
    chunk.data.assign(file.begin() + 21, file.end());
    if (!DecodeChunk(chunk))
        throw std::runtime_error("object data does not decode");
    return chunk.data;
}

Bytes BuildBmp(const BmpOptions& o)
{
    // Rows are padded to a multiple of four bytes: 5 pixels at 8 bits take 8 bytes, 3 pixels at 24
    // bits take 12.
    const size_t stride = ((static_cast<size_t>(o.width) * o.bitsPerPixel + 31) / 32) * 4;
    const size_t tableSize = 4 * o.colours.size();
    const size_t pixelOffset = 14 + 40 + tableSize;
    Bytes bytes(pixelOffset + stride * static_cast<size_t>(o.height), 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    SetU32At(bytes, 2, static_cast<uint32_t>(bytes.size()));
    SetU32At(bytes, kBmpPixelOffsetField, static_cast<uint32_t>(pixelOffset));
    SetU32At(bytes, kBmpHeaderSizeField, 40);
    SetU32At(bytes, kBmpWidthField, static_cast<uint32_t>(o.width));
    // A negative height marks a bitmap stored top row first.
    SetU32At(bytes, kBmpHeightField, static_cast<uint32_t>(o.topDown ? -o.height : o.height));
    bytes[26] = 1; // planes
    bytes[28] = static_cast<uint8_t>(o.bitsPerPixel);
    SetU32At(bytes, kBmpColoursUsedField, o.colours.size() == 256 ? 0 : static_cast<uint32_t>(o.colours.size()));
    for (size_t i = 0; i < o.colours.size(); ++i) {
        // Table entries are stored blue, green, red; the fourth byte stays zero.
        bytes[54 + 4 * i] = static_cast<uint8_t>(o.colours[i]);
        bytes[54 + 4 * i + 1] = static_cast<uint8_t>(o.colours[i] >> 8);
        bytes[54 + 4 * i + 2] = static_cast<uint8_t>(o.colours[i] >> 16);
    }
    if (o.bitsPerPixel == 8) {
        for (int y = 0; y < o.height && !o.pixels.empty(); ++y) {
            // Bottom-up files reverse the rows: with height 3, row 0 is stored as row 2. The
            // source has no row padding, hence width there and stride here.
            const int storedRow = o.topDown ? y : o.height - 1 - y;
            for (int x = 0; x < o.width; ++x)
                bytes[pixelOffset + static_cast<size_t>(storedRow) * stride + static_cast<size_t>(x)] =
                    o.pixels[static_cast<size_t>(y) * static_cast<size_t>(o.width) + static_cast<size_t>(x)];
        }
    }
    return bytes;
}

BmpOptions GamePaletteBmp(int width, int height, const Bytes& pixelsTopFirst)
{
    BmpOptions options;
    options.width = width;
    options.height = height;
    for (const PaletteColour& colour : kGamePalette)
        options.colours.push_back(uint32_t(colour.red) << 16 | uint32_t(colour.green) << 8 | colour.blue);
    options.pixels = pixelsTopFirst;
    return options;
}

void WriteBitmap8(const std::string& path, int width, int height, const Bytes& pixelsTopFirst)
{
    WriteBytes(path, BuildBmp(GamePaletteBmp(width, height, pixelsTopFirst)));
}

void WriteBitmap8(const std::string& path, const std::vector<Bytes>& rowsTopFirst)
{
    const int height = static_cast<int>(rowsTopFirst.size());
    // Rows are joined end to end, so each must be as long as the first.
    const int width = height ? static_cast<int>(rowsTopFirst[0].size()) : 0;
    Bytes pixels;
    for (const Bytes& row : rowsTopFirst)
        pixels.insert(pixels.end(), row.begin(), row.end());
    WriteBitmap8(path, width, height, pixels);
}

void WriteSolidBitmap8(const std::string& path, int width, int height, uint8_t index)
{
    WriteBitmap8(path, width, height, Bytes(static_cast<size_t>(width) * static_cast<size_t>(height), index));
}
