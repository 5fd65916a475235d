#include "support/GroupFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "container/ChunkCodec.h"
#include "container/tag_DATHEADER.h"
#include "framework/LittleEndian.h"
#include "support/SpriteArt.h"

namespace bench {

namespace {

// The plain object data of a scenery group of dataSize bytes: fixed data, two names, no members,
// then shaded sprites in scanline form until the size is reached.
std::vector<uint8_t> MakeGroupData(size_t dataSize)
{
    std::mt19937 random(2024);
    std::vector<uint8_t> entries;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> head(270, 0);
    head[264] = 40;
    const char strings[] = "\0Bench Group\0\x02Groupe de banc\0\xFF\xFF";
    head.insert(head.end(), strings, strings + sizeof strings - 1);
    // Sprites a little narrower than the codec benchmarks' (24 to 61 pixels) give the sprite
    // count of the real group at this size.
    while (head.size() + 8 + entries.size() + pixels.size() < dataSize)
        AppendSprite(random, kShaded, pixels, entries, 38);
    std::vector<uint8_t> data = head;
    PutU32(data, static_cast<uint32_t>(entries.size() / 16));
    PutU32(data, static_cast<uint32_t>(pixels.size()));
    data.insert(data.end(), entries.begin(), entries.end());
    data.insert(data.end(), pixels.begin(), pixels.end());
    return data;
}

} // namespace

std::vector<uint8_t> MakeGroupObjectFile(size_t dataSize) { return GroupObjectFile(MakeGroupData(dataSize)); }

std::vector<uint8_t> GroupObjectFile(std::vector<uint8_t> data, const char* name)
{
    tag_DATHEADER header;
    header.flags = 0x07;
    std::memcpy(header.name, name, 8);
    header.checksum = ObjectChecksum(header, data.data(), data.size());
    tag_DATCHUNK chunk;
    chunk.encoding = 1;
    chunk.data = std::move(data);
    if (!EncodeChunk(chunk))
        std::abort();
    std::vector<uint8_t> file(tag_DATHEADER::kSize);
    header.ToBytes(file.data());
    file.push_back(1);
    PutU32(file, chunk.length());
    file.insert(file.end(), chunk.data.begin(), chunk.data.end());
    return file;
}

size_t PlainRead(const std::string& path, std::vector<uint8_t>& buffer)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return 0;
    size_t done = 0;
    for (ssize_t got; done < buffer.size() && (got = ::read(fd, buffer.data() + done, buffer.size() - done)) > 0;)
        done += size_t(got);
    ::close(fd);
    return done;
}

} // namespace bench
