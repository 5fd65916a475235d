#include "container/ObjectFileReader.h"

#include <new>

#include "framework/CInputFile.h"
#include "framework/Files.h"
#include "framework/Format.h"
#include "framework/LittleEndian.h"
#include "framework/Messages.h"
#include "framework/Paths.h"

namespace {

// Object header, encoding byte and the 32-bit length of the encoded data that follows.
constexpr size_t kChunkStart = tag_DATHEADER::kSize + 5;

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

// The encoded data of a chunk whose header has been read, read straight into the chunk's own
// block. False when the block cannot be had (noMemory set) or the file ends early.
bool ReadChunkData(CInputFile& file, uint32_t length, tag_DATCHUNK& chunk, bool& noMemory)
{
    noMemory = false;
    try {
        chunk.data.clear();
        chunk.data.resize(length);
    } catch (const std::bad_alloc&) {
        noMemory = true;
        return false;
    }
    return file.Read(chunk.data.data(), chunk.data.size());
}

// The codec reports running out of memory as a failed decoding; nothing may get past it.
bool DecodeWithoutThrowing(tag_DATCHUNK& chunk)
{
    try {
        return DecodeChunk(chunk);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Why a file is not taken as a package DAT, as the tree tells a user who drops it.
const char* const kNotAnObjectFile = "not an object file";
const char* const kUnreadable = kUnreadableFile;
const char* const kGroupInGroup = "it is a scenery group, and a group cannot be a member of another group";
const char* const kCannotExpand = "it is a damaged object file (Error While Expanding SC6 Chunk)";
const char* const kBadChecksum = "it is a damaged object file (Invalid Checksum)";
const char* const kNoMemory = "there is not enough memory to read it";

// refusal: why the file is not a package DAT, when it is not (kNotAnObjectFile for a file that
// does not look like an object file at all).
std::unique_ptr<CDatHeader> ReadPackageFromFile(CInputFile& file, const std::string& path, const char*& refusal)
{
    refusal = kNotAnObjectFile;
    const uint64_t fileSize = file.Size();
    if (fileSize <= kChunkStart)
        return nullptr;
    uint8_t start[kChunkStart];
    if (!file.Read(start, sizeof start)) {
        refusal = kUnreadable;
        return nullptr;
    }
    const ChunkHeader parsed = ParseChunkHeader(start);
    if (!LengthMatchesFile(parsed.length, fileSize))
        return nullptr;
    if (parsed.header.GetType() == ObjectType::SceneryGroup) {
        refusal = kGroupInGroup;
        return nullptr;
    }
    if (!IsPackageType(parsed.header.GetType()))
        return nullptr;
    refusal = kCannotExpand;
    if (parsed.length > kMaxEncodedChunkSize)
        return nullptr;

    tag_DATCHUNK chunk;
    chunk.encoding = parsed.encoding;
    bool noMemory = false;
    if (!ReadChunkData(file, parsed.length, chunk, noMemory)) {
        refusal = kUnreadable;
        if (noMemory) {
            ShowError("Could Not Allocate Memory For Chunk Data");
            refusal = kNoMemory;
        }
        return nullptr;
    }
    if (!DecodeWithoutThrowing(chunk))
        return nullptr;
    refusal = kBadChecksum;
    if (!ChecksumMatches(parsed.header, chunk))
        return nullptr;
    refusal = nullptr;

    auto entry = std::make_unique<CDatHeader>(-1);
    entry->SetHeader(parsed.header);
    // Kept as a full path, so that a template that names it opens from any folder.
    entry->SetPath(AbsolutePath(path));
    return entry;
}

// The checks in the order in which they are reported, after the header has been read; nullptr
// when all pass. Nothing of the encoded data is read or allocated before the type and the
// length have been found right.
const char* LoadDocumentChunk(CInputFile& file, const ChunkHeader& parsed, tag_DATCHUNK& chunk)
{
    const uint8_t type = parsed.header.GetType();
    if (type != ObjectType::SmallScenery && type != ObjectType::SceneryGroup)
        return "Can't Read Object Type";
    if (!LengthMatchesFile(parsed.length, file.Size()))
        return "Actual File Size Does Not Match Header Value";
    if (parsed.length > kMaxEncodedChunkSize)
        return "Error While Expanding SC6 Chunk";
    bool noMemory = false;
    if (!ReadChunkData(file, parsed.length, chunk, noMemory))
        return noMemory ? "Could Not Allocate Memory For Chunk Data" : "Error Opening File";
    if (!DecodeWithoutThrowing(chunk))
        return "Error While Expanding SC6 Chunk";
    if (!ChecksumMatches(parsed.header, chunk))
        return "Invalid Checksum";
    return nullptr;
}

// ReadPackageObject once the file is open.
std::unique_ptr<CDatHeader> ReadOpenPackage(CInputFile& file, const std::string& path, const char*& refusal)
{
    try {
        return ReadPackageFromFile(file, path, refusal);
    } catch (const std::bad_alloc&) {
        // The entry and its path are small; only a machine that has run out of memory gets here.
        ShowError("Could Not Allocate Memory For Chunk Data");
        refusal = kNoMemory;
        return nullptr;
    }
}

} // namespace

std::unique_ptr<CDatHeader> ReadPackageObject(const std::string& path)
{
    CInputFile file;
    if (!file.Open(path)) {
        ShowError(FileErrorMessage("Error Opening File", path, file.Error()));
        return nullptr;
    }
    const char* refusal = nullptr;
    return ReadOpenPackage(file, path, refusal);
}

std::unique_ptr<CDatHeader> ProbePackageObject(const std::string& path, std::string& refusal)
{
    refusal.clear();
    CInputFile file;
    if (path.empty() || !file.Open(path)) {
        refusal = kUnreadable;
        return nullptr;
    }
    const char* why = nullptr;
    std::unique_ptr<CDatHeader> entry = ReadOpenPackage(file, path, why);
    if (!entry && why != kNotAnObjectFile)
        refusal = why;
    return entry;
}

bool ReadObjectFileForDocument(CInputFile& file, tag_DATHEADER& header, tag_DATCHUNK& chunk, std::string& error)
{
    // The document refuses these before it gets here; the header must never be read past the end.
    if (file.Size() <= kChunkStart) {
        error = "File Too Small";
        return false;
    }
    uint8_t start[kChunkStart];
    if (!file.Read(start, sizeof start)) {
        error = "Error Opening File";
        return false;
    }
    const ChunkHeader parsed = ParseChunkHeader(start);
    header = parsed.header;
    chunk.encoding = parsed.encoding;
    const char* failure = LoadDocumentChunk(file, parsed, chunk);
    if (failure == nullptr)
        return true;
    error = failure;
    ChunkBytes().swap(chunk.data);
    return false;
}
