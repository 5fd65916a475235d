#include "support/FixtureFiles.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "container/ChunkCodec.h"
#include "document/tag_TEMPLATEHEADER.h"
#include "sprites/GamePalette.h"

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write fixture " + path);
}

void AppendText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

uint32_t U32At(const Bytes& bytes, size_t offset)
{
    return static_cast<uint32_t>(bytes.at(offset)) | static_cast<uint32_t>(bytes.at(offset + 1)) << 8 |
           static_cast<uint32_t>(bytes.at(offset + 2)) << 16 | static_cast<uint32_t>(bytes.at(offset + 3)) << 24;
}

void AppendSpriteTable(Bytes& out, const std::vector<SpriteEntry>& sprites)
{
    uint32_t total = 0;
    for (const SpriteEntry& sprite : sprites)
        total += static_cast<uint32_t>(sprite.data.size());
    PutU32(out, static_cast<uint32_t>(sprites.size()));
    PutU32(out, total);
    uint32_t offset = 0;
    for (const SpriteEntry& sprite : sprites) {
        PutU32(out, offset);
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
    out.resize(270, 0);
    for (const StringEntry& element : strings) {
        out.push_back(element.language);
        AppendText(out, element.text);
        out.push_back(0);
    }
    out.push_back(0xFF);
    for (const Bytes& member : members)
        out.insert(out.end(), member.begin(), member.end());
    out.push_back(0xFF);
    AppendSpriteTable(out, sprites);
    return out;
}

tag_DATHEADER MakeHeader(uint8_t flags0, const char* name8)
{
    tag_DATHEADER header;
    header.flags = flags0;
    std::memcpy(header.name, name8, 8);
    return header;
}

Bytes MakeObjectFile(uint8_t flags0, const char* name8, const Bytes& plain, uint8_t encoding)
{
    tag_DATHEADER header = MakeHeader(flags0, name8);
    header.checksum = ObjectChecksum(header, plain.data(), plain.size());
    tag_DATCHUNK chunk;
    chunk.encoding = encoding;
    chunk.data = plain;
    if (encoding != 0 && !EncodeChunk(chunk))
        throw std::runtime_error("fixture encoding failed");
    Bytes file(tag_DATHEADER::kSize);
    header.ToBytes(file.data());
    file.push_back(encoding);
    PutU32(file, static_cast<uint32_t>(chunk.data.size()));
    file.insert(file.end(), chunk.data.begin(), chunk.data.end());
    return file;
}

Bytes MakePackageFile(uint8_t type, const char* name8)
{
    Bytes plain(40, 0);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(i * 7 + type);
    return MakeObjectFile(type, name8, plain, 1);
}

Bytes MakeTemplateFileEncoded(const Bytes& encoded)
{
    Bytes file;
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
    chunk.data.assign(file.begin() + 4, file.end());
    if (!DecodeChunk(chunk))
        throw std::runtime_error("template body does not decode");
    return chunk.data;
}

Bytes DecodeObjectData(const Bytes& file)
{
    tag_DATCHUNK chunk;
    chunk.encoding = file.at(16);
    chunk.data.assign(file.begin() + 21, file.end());
    if (!DecodeChunk(chunk))
        throw std::runtime_error("object data does not decode");
    return chunk.data;
}

void WriteBitmap8(const std::string& path, const std::vector<Bytes>& rowsTopFirst)
{
    const auto height = static_cast<uint32_t>(rowsTopFirst.size());
    const auto width = static_cast<uint32_t>(height ? rowsTopFirst[0].size() : 0);
    const uint32_t stride = (width + 3) & ~3u;
    const uint32_t pixelOffset = 14 + 40 + 256 * 4;
    Bytes file;
    AppendText(file, "BM");
    PutU32(file, pixelOffset + stride * height);
    PutU32(file, 0);
    PutU32(file, pixelOffset);
    PutU32(file, 40);
    PutU32(file, width);
    PutU32(file, height);
    PutU16(file, 1);
    PutU16(file, 8);
    PutU32(file, 0);
    PutU32(file, stride * height);
    PutU32(file, 2835);
    PutU32(file, 2835);
    PutU32(file, 256);
    PutU32(file, 0);
    for (const PaletteColour& colour : kGamePalette) {
        file.push_back(colour.blue);
        file.push_back(colour.green);
        file.push_back(colour.red);
        file.push_back(0);
    }
    for (uint32_t row = height; row-- > 0;) {
        Bytes line = rowsTopFirst[row];
        line.resize(stride, 0);
        file.insert(file.end(), line.begin(), line.end());
    }
    WriteBytes(path, file);
}

void WriteSolidBitmap8(const std::string& path, int width, int height, uint8_t index)
{
    WriteBitmap8(path, std::vector<Bytes>(static_cast<size_t>(height), Bytes(static_cast<size_t>(width), index)));
}
