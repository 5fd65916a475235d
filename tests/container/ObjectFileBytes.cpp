/*
 * Builds object file images in memory: a 16-byte header, an encoding byte, a little-endian length,
 * then the data from offset 21. MakeObjectFile encodes the plain data and hands both forms on,
 * because the checksum is taken over the plain bytes while the length counts the encoded ones.
 * Failures throw, so a test stops instead of running on bad input.
 */
#include "ObjectFileBytes.h"

#include <cstring>
#include <stdexcept>

#include "container/ChunkCodec.h"
#include "container/tag_DATHEADER.h"
#include "framework/Files.h"

std::vector<uint8_t> BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> MakeObjectFileWithData(uint32_t flags, const char* name, uint8_t encoding,
                                            const std::vector<uint8_t>& plain,
                                            const std::vector<uint8_t>& encoded)
{
    tag_DATHEADER header;
    header.flags = flags;
    // Copies eight bytes, going on past a zero, so name must point to at least eight.
    std::memcpy(header.name, name, sizeof header.name);
    // Flags and name are set first because the checksum function is given the header too.
    header.checksum = ObjectChecksumReference(header, plain.data(), plain.size());

    std::vector<uint8_t> file(kDataOffset);
    header.ToBytes(file.data());
    file[kEncodingOffset] = encoding;
    WriteLe32At(file, kLengthOffset, static_cast<uint32_t>(encoded.size()));
    file.insert(file.end(), encoded.begin(), encoded.end());
    return file;
}

std::vector<uint8_t> MakeObjectFile(uint32_t flags, const char* name, uint8_t encoding,
                                    const std::vector<uint8_t>& plain)
{
    tag_DATCHUNK chunk;
    chunk.encoding = encoding;
    chunk.data = plain;
    if (encoding != 0 && !EncodeChunk(chunk))
        throw std::runtime_error("test data cannot be encoded");
    return MakeObjectFileWithData(flags, name, encoding, plain, chunk.data);
}

uint32_t ReadLe32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t value = 0;
    // From the highest byte down: 78 56 34 12 gives 0x12345678. at() throws past the end.
    for (int i = 3; i >= 0; --i)
        value = value << 8 | bytes.at(offset + i);
    return value;
}

void WriteLe32At(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (!WriteFileAtomic(path, bytes.data(), bytes.size()))
        throw std::runtime_error("cannot write " + path);
}
