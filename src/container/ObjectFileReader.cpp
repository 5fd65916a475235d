#include "container/ObjectFileReader.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/Messages.h"
#include "framework/LittleEndian.h"
#include "sprites/ImageFormats.h"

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

// An existing regular file, opened for reading; -1 otherwise. Non-blocking so that a FIFO is
// refused instead of waited on.
int OpenExistingFile(const std::string& path, uint64_t& size)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    size = static_cast<uint64_t>(info.st_size);
    return fd;
}

// False on a short read: the file changed under us or the device failed.
bool ReadExactly(int fd, uint8_t* out, size_t count)
{
    while (count > 0) {
        const ssize_t got = ::read(fd, out, count);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

bool IsPackageType(uint8_t type) { return type != 7 && type <= 9; }

std::unique_ptr<CDatHeader> ReadPackageFromFile(int fd, uint64_t fileSize, const std::string& path)
{
    if (fileSize <= kChunkStart)
        return nullptr;
    uint8_t start[kChunkStart];
    if (!ReadExactly(fd, start, sizeof start))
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
    if (!ReadExactly(fd, chunk.data.data(), chunk.data.size()) || !DecodeChunk(chunk) ||
        !ChecksumMatches(parsed.header, chunk))
        return nullptr;

    auto entry = std::make_unique<CDatHeader>(-1);
    entry->SetHeader(parsed.header);
    entry->SetPath(path);
    return entry;
}

// The checks in the order in which they are reported; nullptr when all pass.
const char* LoadDocumentChunk(const std::vector<uint8_t>& file, const ChunkHeader& parsed, tag_DATCHUNK& chunk)
{
    const uint8_t type = parsed.header.GetType();
    if (type != 1 && type != 7)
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
    uint64_t fileSize = 0;
    const int fd = OpenExistingFile(path, fileSize);
    if (fd < 0) {
        ShowError("Error Opening File");
        return nullptr;
    }
    std::unique_ptr<CDatHeader> entry = ReadPackageFromFile(fd, fileSize, path);
    ::close(fd);
    return entry;
}

int ClassifyDroppedFile(const std::string& path)
{
    if (path.empty())
        return 0;
    if (IsImportableImageFile(path))
        return 2;
    // A file that cannot be opened is refused here, silently; ReadPackageObject would say so.
    uint64_t fileSize = 0;
    const int fd = OpenExistingFile(path, fileSize);
    if (fd < 0)
        return 0;
    ::close(fd);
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
