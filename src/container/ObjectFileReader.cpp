#include "container/ObjectFileReader.h"

#include <new>

#include "framework/LittleEndian.h"
#include "framework/Messages.h"
#include "framework/RegularFile.h"

namespace {

// Object header, encoding byte and the 32-bit length of the encoded data that follows.
constexpr size_t kChunkStart = tag_DATHEADER::kSize + 5;
constexpr size_t kBitmapFileHeaderSize = 14;
constexpr size_t kBitmapInfoHeaderSize = 40;

struct ChunkHeader {
    tag_DATHEADER header;
    uint8_t encoding = 0;
    uint32_t length = 0;
};

ChunkHeader ParseChunkHeader(const uint8_t* bytes)
{
    ChunkHeader parsed;
    parsed.header = tag_DATHEADER::FromBytes(bytes);
    parsed.encoding = bytes[tag_DATHEADER::kSize];
    parsed.length = ReadU32(bytes + tag_DATHEADER::kSize + 1);
    return parsed;
}

bool LengthMatchesFile(uint32_t length, uint64_t fileSize) { return uint64_t(length) + kChunkStart == fileSize; }

bool ChecksumMatches(const tag_DATHEADER& header, const tag_DATCHUNK& chunk)
{
    return ObjectChecksum(header, chunk.data.data(), chunk.data.size()) == header.checksum;
}

// A group lists game objects of every kind up to code 9 (park entrances and water), but no other
// group.
constexpr uint8_t kLastPackageType = 9;

bool IsPackageType(uint8_t type) { return type != ObjectType::SceneryGroup && type <= kLastPackageType; }

std::unique_ptr<CDatHeader> ReadPackageFromFile(CRegularFile& file, const std::string& path)
{
    const uint64_t fileSize = file.GetSize();
    if (fileSize <= kChunkStart)
        return nullptr;
    uint8_t start[kChunkStart];
    if (!file.ReadExactly(start, sizeof start))
        return nullptr;
    const ChunkHeader parsed = ParseChunkHeader(start);
    if (!IsPackageType(parsed.header.GetType()) || !LengthMatchesFile(parsed.length, fileSize))
        return nullptr;

    tag_DATCHUNK chunk;
    chunk.encoding = parsed.encoding;
    try {
        chunk.data.resize(parsed.length);
    } catch (const std::bad_alloc&) {
        ShowError("Could Not Allocate Memory For Chunk Data");
        return nullptr;
    }
    if (!file.ReadExactly(chunk.data.data(), chunk.data.size()) || !DecodeChunk(chunk) ||
        !ChecksumMatches(parsed.header, chunk))
        return nullptr;

    auto entry = std::make_unique<CDatHeader>(-1);
    entry->SetHeader(parsed.header);
    entry->SetPath(path);
    return entry;
}

bool IsEightBitBitmap(CRegularFile& file)
{
    uint8_t fileHeader[kBitmapFileHeaderSize];
    if (!file.ReadExactly(fileHeader, sizeof fileHeader) || fileHeader[0] != 'B' || fileHeader[1] != 'M')
        return false;
    uint8_t infoHeader[kBitmapInfoHeaderSize];
    if (!file.ReadExactly(infoHeader, sizeof infoHeader))
        return false;
    const unsigned bitsPerPixel = infoHeader[14] | unsigned(infoHeader[15]) << 8;
    return bitsPerPixel == 8;
}

// The checks in the order in which they are reported; nullptr when all pass.
const char* LoadDocumentChunk(const std::vector<uint8_t>& file, const ChunkHeader& parsed, tag_DATCHUNK& chunk)
{
    const uint8_t type = parsed.header.GetType();
    if (type != ObjectType::SmallScenery && type != ObjectType::SceneryGroup)
        return "Can't Read Object Type";
    if (!LengthMatchesFile(parsed.length, file.size()))
        return "Actual File Size Does Not Match Header Value";
    try {
        chunk.data.assign(file.begin() + kChunkStart, file.end());
    } catch (const std::bad_alloc&) {
        return "Could Not Allocate Memory For Chunk Data";
    }
    if (!DecodeChunk(chunk))
        return "Error While Expanding SC6 Chunk";
    if (!ChecksumMatches(parsed.header, chunk))
        return "Invalid Checksum";
    return nullptr;
}

} // namespace

std::unique_ptr<CDatHeader> ReadPackageObject(const std::string& path)
{
    CRegularFile file;
    if (!file.Open(path)) {
        ShowError("Error Opening File");
        return nullptr;
    }
    return ReadPackageFromFile(file, path);
}

int ClassifyDroppedFile(const std::string& path)
{
    if (path.empty())
        return 0;
    bool bitmap = false;
    {
        CRegularFile file;
        if (!file.Open(path))
            return 0;
        bitmap = IsEightBitBitmap(file);
    }
    if (bitmap)
        return 2;
    return ReadPackageObject(path) ? 1 : 0;
}

bool ReadObjectFileForDocument(const std::vector<uint8_t>& file, tag_DATHEADER& header,
                               tag_DATCHUNK& chunk, std::string& error)
{
    // The document refuses these before it gets here; the header must never be read past the end.
    if (file.size() <= kChunkStart) {
        error = "File Too Small";
        return false;
    }
    const ChunkHeader parsed = ParseChunkHeader(file.data());
    header = parsed.header;
    chunk.encoding = parsed.encoding;
    const char* failure = LoadDocumentChunk(file, parsed, chunk);
    if (failure == nullptr)
        return true;
    error = failure;
    std::vector<uint8_t>().swap(chunk.data);
    return false;
}
