#include "checks/ObjectPreview.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "checks/ObjectIndex.h"
#include "container/ChunkCodec.h"
#include "document/CByteReader.h"
#include "document/ObjectTypes.h"
#include "framework/Files.h"
#include "framework/LittleEndian.h"
#include "framework/Paths.h"

namespace {

constexpr uint8_t kTableEnd = 0xFF;
constexpr size_t kEntrySize = 16;
constexpr size_t kChunkStart = tag_DATHEADER::kSize + 5;
// Entries whose order is checked when a place is tried, and entries looked through for one that
// can be shown: few enough that every place of a large file can be tried.
constexpr uint32_t kCheckedEntries = 8;
constexpr size_t kLookedAtEntries = 16;
constexpr uint32_t kFrameOffsetsFlag = 1u << 15;
constexpr size_t kSmallSceneryFlagsAt = 6;
constexpr uint64_t kMaxJsonSize = 16u << 20;
constexpr uint16_t kFormBits = 0x07;
constexpr uint16_t kPaletteFlag = 0x08;

// Whether the two counts at `at` account for the rest of the data exactly, and the first entries'
// offsets start at 0 and run in order within the pixels.
bool TableFitsAt(const uint8_t* data, size_t size, size_t at, tag_IMAGETABLE& table)
{
    if (at > size || size - at < 8)
        return false;
    const uint32_t count = ReadU32(data + at);
    const uint32_t dataSize = ReadU32(data + at + 4);
    const uint64_t rest = size - at - 8;
    if (uint64_t(count) * kEntrySize + dataSize != rest)
        return false;
    uint32_t previous = 0;
    for (uint32_t i = 0; i < std::min(count, kCheckedEntries); ++i) {
        const uint32_t offset = ReadU32(data + at + 8 + size_t(i) * kEntrySize);
        if ((i == 0 && offset != 0) || offset < previous || offset > dataSize)
            return false;
        previous = offset;
    }
    table.at = at;
    table.count = count;
    table.dataSize = dataSize;
    return true;
}

bool SkipStringTable(CByteReader& reader)
{
    for (;;) {
        uint8_t language = 0;
        if (!reader.ReadU8(language))
            return false;
        if (language == kTableEnd)
            return true;
        const char* text = nullptr;
        size_t length = 0;
        if (!reader.ReadTerminated(text, length))
            return false;
    }
}

// The first place the table can be for the type: after what every file of the type certainly
// holds before it. False when that part does not fit the data.
bool EarliestTablePlace(const uint8_t* data, size_t size, uint8_t type, size_t& place)
{
    const ObjectTypeInfo& info = DescribeObjectType(type);
    const uint32_t fixed = info.storedFixedDataSize;
    if (fixed == 0) {
        place = 0;
        return true;
    }
    CByteReader reader(data, size);
    if (!reader.Skip(fixed))
        return false;
    // A ride has its name, its description and its capacity texts.
    const int tables = type == ObjectType::Ride ? 3 : 1;
    for (int i = 0; i < tables; ++i)
        if (!SkipStringTable(reader))
            return false;
    if (info.onSceneryTab) {
        if (!reader.Skip(tag_DATHEADER::kSize))
            return false;
        if (type == ObjectType::SmallScenery && (ReadU32(data + kSmallSceneryFlagsAt) & kFrameOffsetsFlag) != 0) {
            for (uint8_t offset = 0; offset != kTableEnd;)
                if (!reader.ReadU8(offset))
                    return false;
        }
    } else if (type == ObjectType::SceneryGroup) {
        for (;;) {
            uint8_t first = 0;
            if (!reader.Peek(first))
                return false;
            if (first == kTableEnd) {
                reader.Skip(1);
                break;
            }
            if (!reader.Skip(tag_DATHEADER::kSize))
                return false;
        }
    }
    place = reader.Position();
    return true;
}

// The decoded object data of a .DAT file, and its type; false when it cannot be read.
bool ReadPlainObjectData(const std::string& path, uint8_t& type, tag_DATCHUNK& chunk)
{
    uint64_t size = 0;
    std::vector<uint8_t> file;
    if (!GetFileSize(path, size) || size <= kChunkStart || size > kMaxPreviewFileSize || !ReadWholeFile(path, file) ||
        file.size() <= kChunkStart)
        return false;
    if (ReadU32(file.data() + tag_DATHEADER::kSize + 1) != file.size() - kChunkStart)
        return false;
    type = tag_DATHEADER::FromBytes(file.data()).GetType();
    chunk.encoding = file[tag_DATHEADER::kSize];
    chunk.data.assign(file.begin() + kChunkStart, file.end());
    return DecodeChunk(chunk);
}

tag_OBJECTPREVIEW DatPreview(const std::string& path, size_t first)
{
    tag_OBJECTPREVIEW preview;
    uint8_t type = 0;
    tag_DATCHUNK chunk;
    tag_IMAGETABLE table;
    if (ReadPlainObjectData(path, type, chunk) && LocateImageTable(chunk.data.data(), chunk.data.size(), type, table))
        preview.sprite = FirstTableImage(chunk.data.data(), chunk.data.size(), table, first);
    return preview;
}

// The number in "[n" or "[n..m]" at the end of an image reference; 0 when there is none.
size_t FirstIndexOf(const std::string& reference)
{
    const size_t open = reference.find('[');
    size_t value = 0;
    if (open == std::string::npos)
        return 0;
    for (size_t i = open + 1; i < reference.size() && reference[i] >= '0' && reference[i] <= '9'; ++i) {
        value = value * 10 + static_cast<size_t>(reference[i] - '0');
        if (value > 0xFFFFFFFFu)
            return 0;
    }
    return value;
}

// The part of a reference between its prefix and "[": a file name.
std::string ReferencedFile(const std::string& reference, size_t prefixLength)
{
    const size_t open = reference.find('[');
    const size_t end = open == std::string::npos ? reference.size() : open;
    return end > prefixLength ? reference.substr(prefixLength, end - prefixLength) : std::string();
}

bool StartsWith(const std::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.size() >= length && std::equal(prefix, prefix + length, text.begin(), [](char a, char b) {
               return a == (b >= 'a' && b <= 'z' ? static_cast<char>(b - 'a' + 'A') : b);
           });
}

// A path inside the package: relative, and never above its root.
bool IsInsidePath(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos)
        return false;
    const std::filesystem::path parts = PathFromUtf8(path);
    return std::none_of(parts.begin(), parts.end(), [](const std::filesystem::path& part) { return part == ".."; });
}

// Where an OpenRCT2 object keeps its files: inside its archive or in the folder of its object.json.
class CPackageFiles {
public:
    explicit CPackageFiles(const tag_INSTALLEDOBJECT& object) : m_object(object) {}

    bool Read(const std::string& name, uint64_t maxSize, std::string& bytes) const
    {
        if (m_object.kind == InstalledFileKind::ParkObj)
            return ReadArchiveMember(m_object.path, name, maxSize, bytes);
        if (name != "object.json" && !IsInsidePath(name))
            return false;
        const std::string path = name == "object.json"
                                     ? m_object.path
                                     : Utf8FromPath(PathFromUtf8(m_object.path).parent_path() / PathFromUtf8(name));
        uint64_t size = 0;
        std::vector<uint8_t> file;
        if (!GetFileSize(path, size) || size > maxSize || !ReadWholeFile(path, file))
            return false;
        bytes.assign(file.begin(), file.end());
        return true;
    }

private:
    const tag_INSTALLEDOBJECT& m_object;
};

int IntField(const nlohmann::json& entry, const char* name)
{
    const auto found = entry.find(name);
    if (found == entry.end() || !found->is_number_integer())
        return 0;
    const int64_t value = found->get<int64_t>();
    return value < 0 || value > CRctImage::kMaxShownSize ? 0 : static_cast<int>(value);
}

tag_OBJECTPREVIEW PackagePreview(const CObjectIndex& index, const tag_INSTALLEDOBJECT& object)
{
    tag_OBJECTPREVIEW preview;
    const CPackageFiles files(object);
    std::string text;
    if (!files.Read("object.json", kMaxJsonSize, text))
        return preview;
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (!root.is_object())
        return preview;
    const auto images = root.find("images");
    if (images == root.end() || !images->is_array() || images->empty())
        return preview;
    const nlohmann::json& first = images->front();
    std::string reference;
    if (first.is_string()) {
        reference = first.get<std::string>();
    } else if (first.is_object() && first.contains("path") && first["path"].is_string()) {
        reference = first["path"].get<std::string>();
        preview.clipX = IntField(first, "srcX");
        preview.clipY = IntField(first, "srcY");
        preview.clipWidth = IntField(first, "srcWidth");
        preview.clipHeight = IntField(first, "srcHeight");
    } else {
        return preview;
    }

    if (StartsWith(reference, "$RCT2:OBJDATA/")) {
        // The original object's own file, by the name the reference gives it.
        std::string title = ToUpperAscii(FileTitleOf(ReferencedFile(reference, std::strlen("$RCT2:OBJDATA/"))));
        if (title.empty() || title.size() > 8)
            return preview;
        uint8_t name[8];
        std::memset(name, ' ', sizeof name);
        std::memcpy(name, title.data(), title.size());
        for (const tag_INSTALLEDOBJECT* found : index.FindByName(name))
            if (found->kind == InstalledFileKind::Dat)
                return DatPreview(found->path, FirstIndexOf(reference));
        return preview;
    }
    if (StartsWith(reference, "$LGX:")) {
        // A file of the package that is an image table on its own.
        std::string table;
        const std::string name = ReferencedFile(reference, std::strlen("$LGX:"));
        tag_IMAGETABLE located;
        if (!files.Read(name, kMaxPreviewFileSize, table))
            return preview;
        const auto* bytes = reinterpret_cast<const uint8_t*>(table.data());
        if (TableFitsAt(bytes, table.size(), 0, located))
            preview.sprite = FirstTableImage(bytes, table.size(), located, FirstIndexOf(reference));
        return preview;
    }
    if (reference.empty() || reference[0] == '$')
        return preview; // the game's own graphics, which Corvane does not have
    std::string picture;
    if (files.Read(reference, kMaxPreviewPictureSize, picture))
        preview.picture.assign(picture.begin(), picture.end());
    return preview;
}

} // namespace

bool LocateImageTable(const uint8_t* data, size_t size, uint8_t type, tag_IMAGETABLE& table)
{
    if (!data)
        return false;
    size_t place = 0;
    if (!EarliestTablePlace(data, size, type, place))
        return false;
    for (size_t at = place; at < size && size - at >= 8; ++at)
        if (TableFitsAt(data, size, at, table))
            return true;
    return false;
}

std::unique_ptr<DisplayImage> FirstTableImage(const uint8_t* data, size_t size, const tag_IMAGETABLE& table,
                                              size_t first)
{
    try {
        const uint64_t pixelsAt = uint64_t(table.at) + 8 + uint64_t(table.count) * kEntrySize;
        if (!data || pixelsAt > size || size - pixelsAt < table.dataSize)
            return nullptr;
        const uint8_t* entries = data + table.EntriesAt();
        const uint8_t* pixels = data + pixelsAt;
        const size_t last = std::min<size_t>(table.count, first + kLookedAtEntries);
        for (size_t i = first; i < last; ++i) {
            const uint8_t* entry = entries + i * kEntrySize;
            const uint32_t offset = ReadU32(entry);
            const uint32_t end = i + 1 < table.count ? ReadU32(entry + kEntrySize) : table.dataSize;
            if (offset > end || end > table.dataSize)
                continue;
            CRctImage sprite(static_cast<int32_t>(i));
            sprite.width = ReadS16(entry + 4);
            sprite.height = ReadS16(entry + 6);
            sprite.xOffset = ReadS16(entry + 8);
            sprite.yOffset = ReadS16(entry + 10);
            // The form is in the low bits; the bits above it (zoom levels and the like) and the
            // second half of the field say nothing of the pixels. A palette entry keeps its
            // flags and is not shown.
            const uint16_t flags = ReadU16(entry + 12);
            sprite.flags = (flags & kPaletteFlag) != 0 ? flags : flags & kFormBits;
            if (!sprite.SetData(pixels + offset, end - offset))
                return nullptr;
            if (std::unique_ptr<DisplayImage> image = sprite.MakeDisplayImage())
                return image;
        }
    } catch (...) {
    }
    return nullptr;
}

tag_OBJECTPREVIEW ReadDatPreview(const std::string& path)
{
    try {
        return DatPreview(path, 0);
    } catch (...) {
        return {};
    }
}

tag_OBJECTPREVIEW ReadObjectPreview(const CObjectIndex& index, const tag_INSTALLEDOBJECT& object)
{
    try {
        if (object.kind == InstalledFileKind::Dat)
            return DatPreview(object.path, 0);
        return PackagePreview(index, object);
    } catch (...) {
        return {};
    }
}
