#include "checks/ObjectIndex.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <minizip/unzip.h>

#include <nlohmann/json.hpp>

#include "container/ChunkCodec.h"
#include "container/ObjectType.h"
#include "document/ObjectTypes.h"
#include "framework/CInputFile.h"
#include "framework/Files.h"
#include "framework/GameText.h"
#include "framework/LittleEndian.h"
#include "framework/Paths.h"

namespace fs = std::filesystem;

namespace {

// Object header, encoding byte and the 32-bit length of the encoded data.
constexpr size_t kChunkStart = tag_DATHEADER::kSize + 5;
// Larger object.json files than this are not objects anyone made by hand; they are not read.
constexpr uint64_t kMaxJsonSize = 16u << 20;
// The same for a .DAT whose details are read.
constexpr uint64_t kMaxDatSize = 64u << 20;
// Build reports after each 64 files: a scan of 130 reports 0, 64, 128 and finally 130.
constexpr size_t kProgressStep = 64;
constexpr uint8_t kTableEnd = 0xFF;

struct Candidate {
    std::string path;
    InstalledFileKind kind;
    size_t folder;
};

std::string LowerExtension(const fs::path& path)
{
    std::string extension = Utf8FromPath(path.extension());
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

bool KindOfFile(const fs::path& path, InstalledFileKind& kind)
{
    const std::string extension = LowerExtension(path);
    if (extension == ".dat")
        kind = InstalledFileKind::Dat;
    else if (extension == ".parkobj")
        kind = InstalledFileKind::ParkObj;
    else if (extension == ".json")
        kind = InstalledFileKind::Json;
    else
        return false;
    return true;
}

// What an index keeps of file paths at most: far more than any player's installation, and a
// bound on the memory of a scan of any folder tree.
constexpr size_t kMaxPathBytes = 64u << 20;
// The same for the ids, object types and names an index keeps.
constexpr size_t kMaxFieldBytesKept = 64u << 20;

// The candidate files under root, in a stable order. The folders still to be read wait on a stack
// of their own paths, so that memory grows with what the tree holds, not with the square of its
// depth; a folder that cannot be read (removed meanwhile, no permission, a path too long) is
// passed over. Stops when the candidates' paths reach the budget; false then.
bool Walk(const std::string& root, size_t folder, std::vector<Candidate>& out, size_t& pathBytes,
          const std::atomic<bool>* cancel)
{
    const size_t first = out.size();
    bool full = false;
    std::vector<std::string> pending{root};
    while (!pending.empty() && !full) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            break;
        const std::string current = std::move(pending.back());
        pending.pop_back();
        // Joined as the system joins paths ('\\' on Windows).
        const fs::path parent = PathFromUtf8(current);
        ForEachFolderEntry(current, [&](const FolderEntry& entry) {
            const fs::path name = PathFromUtf8(entry.name);
            if (entry.kind == FolderEntry::Kind::Folder) {
                pending.push_back(Utf8FromPath(parent / name));
                pathBytes += pending.back().size();
            } else {
                InstalledFileKind kind;
                if (entry.kind != FolderEntry::Kind::RegularFile || !KindOfFile(name, kind))
                    return true;
                out.push_back({Utf8FromPath(parent / name), kind, folder});
                pathBytes += out.back().path.size();
            }
            full = pathBytes > kMaxPathBytes;
            return !full;
        });
        pathBytes -= std::min(pathBytes, current.size());
    }
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
              [](const Candidate& a, const Candidate& b) { return a.path < b.path; });
    return !full;
}

// The folders that exist, each once: one that lies inside another given folder is scanned as
// part of that one.
std::vector<std::string> ExistingFolders(const std::vector<std::string>& folders)
{
    std::vector<std::string> given;
    std::vector<fs::path> canonical;
    for (const std::string& folder : folders) {
        std::error_code error;
        if (folder.empty() || !fs::is_directory(PathFromUtf8(folder), error))
            continue;
        fs::path resolved = fs::weakly_canonical(PathFromUtf8(folder), error);
        if (error)
            resolved = fs::absolute(PathFromUtf8(folder), error);
        given.push_back(folder);
        canonical.push_back(resolved);
    }
    auto inside = [](const fs::path& inner, const fs::path& outer) {
        auto o = outer.begin();
        auto i = inner.begin();
        for (; o != outer.end(); ++o, ++i) {
            if (o->empty())
                continue;
            if (i == inner.end() || *i != *o)
                return false;
        }
        return true;
    };
    std::vector<std::string> kept;
    for (size_t i = 0; i < given.size(); ++i) {
        bool covered = false;
        for (size_t j = 0; j < given.size() && !covered; ++j) {
            if (i == j)
                continue;
            const bool same = canonical[i] == canonical[j];
            // Of two equal folders the first is kept; a folder inside another is dropped.
            covered = same ? j < i : inside(canonical[i], canonical[j]);
        }
        if (!covered)
            kept.push_back(given[i]);
    }
    return kept;
}

// The header and the byte after the chunk header, which shows that the file goes on far enough to
// hold a chunk, in one read; no separate look at the file's size.
bool ReadDatHeader(const std::string& path, tag_DATHEADER& header)
{
    uint8_t bytes[kChunkStart + 1];
    if (ReadFileHead(path, bytes, sizeof bytes) != sizeof bytes)
        return false;
    header = tag_DATHEADER::FromBytes(bytes);
    return true;
}

bool ReadJsonFile(const std::string& path, std::string& text)
{
    uint64_t size = 0;
    std::vector<uint8_t> bytes;
    if (!GetFileSize(path, size) || size > kMaxJsonSize || !ReadWholeFile(path, bytes))
        return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

// The archive reader's file calls on a file opened and checked by us: a regular file, opened
// without waiting (a FIFO put in the archive's place would otherwise block the reader).
struct ArchiveFile {
    CInputFile file;
    uint64_t position = 0;
};

voidpf ZCALLBACK ArchiveOpen(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK ArchiveRead(voidpf, voidpf stream, void* data, uLong size)
{
    auto* archive = static_cast<ArchiveFile*>(stream);
    const size_t done = archive->file.ReadAt(archive->position, data, size);
    archive->position += done;
    return static_cast<uLong>(done);
}

uLong ZCALLBACK ArchiveWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK ArchiveTell(voidpf, voidpf stream) { return static_cast<ArchiveFile*>(stream)->position; }

long ZCALLBACK ArchiveSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* archive = static_cast<ArchiveFile*>(stream);
    const uint64_t base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? archive->position
                          : origin == ZLIB_FILEFUNC_SEEK_END ? archive->file.Size()
                                                             : 0;
    if (offset > UINT64_MAX - base)
        return -1;
    archive->position = base + offset;
    return 0;
}

int ZCALLBACK ArchiveClose(voidpf, voidpf) { return 0; }

int ZCALLBACK ArchiveError(voidpf, voidpf) { return 0; }

} // namespace

bool ReadArchiveMember(const std::string& path, const std::string& member, uint64_t maxSize, std::string& bytes)
{
    // Opened and checked by CInputFile (a regular file, never waited on; the name reaches the
    // system in its own form); the archive reader reads through it.
    ArchiveFile file;
    if (!file.file.Open(path))
        return false;
    zlib_filefunc64_def io{ArchiveOpen, ArchiveRead, ArchiveWrite, ArchiveTell, ArchiveSeek, ArchiveClose,
                           ArchiveError, &file};
    unzFile archive = unzOpen2_64(path.c_str(), &io);
    if (!archive)
        return false;
    bool ok = false;
    unz_file_info64 info {};
    try {
        if (unzLocateFile(archive, member.c_str(), 1) == UNZ_OK &&
            unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
            info.uncompressed_size <= maxSize && unzOpenCurrentFile(archive) == UNZ_OK) {
            bytes.resize(static_cast<size_t>(info.uncompressed_size));
            size_t done = 0;
            ok = true;
            while (done < bytes.size()) {
                const int got =
                    unzReadCurrentFile(archive, bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
                if (got <= 0) {
                    ok = false;
                    break;
                }
                done += static_cast<size_t>(got);
            }
            // A member longer than its directory entry says, or with a wrong CRC, is damaged.
            char extra = 0;
            if (ok && unzReadCurrentFile(archive, &extra, 1) != 0)
                ok = false;
            if (unzCloseCurrentFile(archive) != UNZ_OK)
                ok = false;
        }
    } catch (...) {
        ok = false;
    }
    unzClose(archive);
    return ok;
}

namespace {

// object.json at the root of a .parkobj archive.
bool ReadParkObjJson(const std::string& path, std::string& text)
{
    return ReadArchiveMember(path, "object.json", kMaxJsonSize, text);
}

// Picks the few fields an index needs out of an object.json without building the whole tree.
class CObjectJsonFields final : public nlohmann::json::json_sax_t {
public:
    std::string id, objectType, originalId, englishName, sceneryGroup;
    bool hasId = false;

    // The last value of a field read was longer than any real object's; it is not kept.
    bool Overlong() const { return m_overlong != 0; }

    bool null() override { return NotAString(); }
    bool boolean(bool) override { return NotAString(); }
    bool number_integer(number_integer_t) override { return NotAString(); }
    bool number_unsigned(number_unsigned_t) override { return NotAString(); }
    bool number_float(number_float_t, const string_t&) override { return NotAString(); }
    bool binary(binary_t&) override { return NotAString(); }
    bool string(string_t& value) override
    {
        const Field field = FieldHere();
        if (field == Field::None)
            return true;
        // A primary group id longer than any real one names no installed group; the object stays.
        if (field == Field::SceneryGroup) {
            sceneryGroup = value.size() > kMaxFieldBytes ? std::string() : value;
            return true;
        }
        const unsigned bit = 1u << static_cast<unsigned>(field);
        if (value.size() > kMaxFieldBytes) {
            m_overlong |= bit;
            return true;
        }
        m_overlong &= ~bit;
        switch (field) {
        case Field::Id:
            id = value;
            hasId = true;
            break;
        case Field::ObjectType:
            objectType = value;
            break;
        case Field::OriginalId:
            originalId = value;
            break;
        case Field::EnglishName:
            englishName = value;
            break;
        case Field::SceneryGroup:
        case Field::None:
            break;
        }
        return true;
    }
    bool start_object(std::size_t) override
    {
        NotAString();
        Push(false);
        return true;
    }
    bool key(string_t& value) override
    {
        if (!m_kinds.empty() && m_kinds.size() <= kKeptLevels)
            m_keys[m_kinds.size() - 1] = value;
        return true;
    }
    bool end_object() override { return Pop(); }
    bool start_array(std::size_t) override
    {
        NotAString();
        Push(true);
        return true;
    }
    bool end_array() override { return Pop(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // Ids, object types, names and originalIds of real objects are short; one longer than this is
    // not kept, so that what an index holds of each object stays small.
    static constexpr size_t kMaxFieldBytes = 255;
    enum class Field { None, Id, ObjectType, OriginalId, EnglishName, SceneryGroup };
    // The field a value at the current place is; only members of objects count, never array
    // elements at any level.
    Field FieldHere() const
    {
        if (m_arrays != 0)
            return Field::None;
        if (m_kinds.size() == 1) {
            const std::string& key = m_keys[0];
            return key == "id"           ? Field::Id
                   : key == "objectType" ? Field::ObjectType
                   : key == "originalId" ? Field::OriginalId
                                         : Field::None;
        }
        if (m_kinds.size() == 2 && m_keys[0] == "properties" && m_keys[1] == "sceneryGroup")
            return Field::SceneryGroup;
        if (m_kinds.size() == 3 && m_keys[0] == "strings" && m_keys[1] == "name" && m_keys[2] == "en-GB")
            return Field::EnglishName;
        return Field::None;
    }
    // A later value of another kind makes an earlier overlong one of its field no longer count,
    // as does a later "strings" or "name" object for the name inside it.
    bool NotAString()
    {
        const Field field = FieldHere();
        if (field != Field::None)
            m_overlong &= ~(1u << static_cast<unsigned>(field));
        const bool holdsName = m_arrays == 0 && ((m_kinds.size() == 1 && m_keys[0] == "strings") ||
                                                 (m_kinds.size() == 2 && m_keys[0] == "strings" && m_keys[1] == "name"));
        if (holdsName)
            m_overlong &= ~(1u << static_cast<unsigned>(Field::EnglishName));
        return true;
    }
    unsigned m_overlong = 0;
    // The fields read lie at most three objects deep; deeper levels keep only whether they are
    // arrays, a bit each, so that a file of nothing but brackets costs little and each value is
    // judged at once however deep it lies.
    static constexpr size_t kKeptLevels = 3;
    void Push(bool array)
    {
        m_kinds.push_back(array);
        m_arrays += array ? 1 : 0;
        if (m_kinds.size() <= kKeptLevels)
            m_keys[m_kinds.size() - 1].clear();
    }
    bool Pop()
    {
        if (!m_kinds.empty()) {
            m_arrays -= m_kinds.back() ? 1 : 0;
            m_kinds.pop_back();
        }
        return true;
    }
    std::vector<bool> m_kinds; // of the open objects (false) and arrays (true), outermost first
    size_t m_arrays = 0;
    std::string m_keys[kKeptLevels];
};

bool ReadJsonObject(const std::string& text, tag_INSTALLEDOBJECT& object, bool* overlong = nullptr)
{
    CObjectJsonFields fields;
    bool parsed = false;
    try {
        parsed = nlohmann::json::sax_parse(text, &fields, nlohmann::json::input_format_t::json, true);
    } catch (...) {
        parsed = false;
    }
    if (parsed && fields.Overlong() && overlong)
        *overlong = true;
    if (!parsed || fields.Overlong() || !fields.hasId || fields.id.empty())
        return false;
    object.id = std::move(fields.id);
    object.objectType = std::move(fields.objectType);
    object.englishName = std::move(fields.englishName);
    object.sceneryGroup = std::move(fields.sceneryGroup);
    object.hasHeader = ParseOriginalId(fields.originalId, object.header);
    return true;
}

// overlong is set for an object that was refused for a field longer than a real object's.
bool ReadCandidate(const Candidate& candidate, tag_INSTALLEDOBJECT& object, bool& overlong)
{
    object.kind = candidate.kind;
    object.path = candidate.path;
    switch (candidate.kind) {
    case InstalledFileKind::Dat:
        object.hasHeader = ReadDatHeader(candidate.path, object.header);
        return object.hasHeader;
    case InstalledFileKind::ParkObj: {
        std::string text;
        return ReadParkObjJson(candidate.path, text) && ReadJsonObject(text, object, &overlong);
    }
    case InstalledFileKind::Json: {
        std::string text;
        return ReadJsonFile(candidate.path, text) && ReadJsonObject(text, object, &overlong);
    }
    }
    return false;
}

// Hex digits only, every one of them used (no sign, no prefix, no space).
bool ParseHex32(std::string_view text, uint32_t& value)
{
    value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
    return error == std::errc() && stop == end;
}

// Sorts out placeholders: flags of all ones, or a name made up only of zero, space and 0xFF bytes,
// mean that no group is named.
bool NamesAGroup(const tag_DATHEADER& header)
{
    if (header.flags == 0xFFFFFFFFu)
        return false;
    bool blank = true;
    for (const uint8_t c : header.name)
        blank = blank && (c == 0 || c == ' ' || c == 0xFF);
    return !blank;
}

} // namespace

bool ParseObjectJson(const std::string& text, tag_INSTALLEDOBJECT& object) { return ReadJsonObject(text, object); }

int ObjectTypeCodeOf(const std::string& objectType)
{
    static const char* const kTypes[] = {
        "ride",          "scenery_small", "scenery_large", "scenery_wall", "footpath_banner", "footpath",
        "footpath_item", "scenery_group", "park_entrance", "water",        "scenario_text"};
    for (size_t code = 0; code < std::size(kTypes); ++code)
        if (objectType == kTypes[code])
            return static_cast<int>(code);
    return -1;
}

bool ParseOriginalId(const std::string& text, tag_DATHEADER& header)
{
    // Positions are flags 0-7, bar 8, name 9-16, bar 17 and checksum 18-25. The size test must
    // come first, as the indexing and the memcpy rely on it.
    if (text.size() != 26 || text[8] != '|' || text[17] != '|')
        return false;
    // Parsed into a local, so header keeps its value when the checksum turns out bad.
    tag_DATHEADER parsed;
    if (!ParseHex32(std::string_view(text).substr(0, 8), parsed.flags) ||
        !ParseHex32(std::string_view(text).substr(18, 8), parsed.checksum))
        return false;
    std::memcpy(parsed.name, text.data() + 9, 8);
    header = parsed;
    return true;
}

std::string FormatOriginalId(const tag_DATHEADER& header)
{
    static const char kDigits[] = "0123456789ABCDEF";
    // Writes eight digits, highest first, with leading zeros: 0x8A becomes 0000008A.
    // ParseOriginalId requires this fixed width.
    auto hex = [](std::string& out, uint32_t value) {
        for (int shift = 28; shift >= 0; shift -= 4)
            out += kDigits[(value >> shift) & 0xF];
    };
    std::string text;
    text.reserve(26);
    hex(text, header.flags);
    text += '|';
    text.append(reinterpret_cast<const char*>(header.name), 8);
    text += '|';
    hex(text, header.checksum);
    return text;
}

tag_OBJECTDETAILS ReadObjectDetails(const std::string& path)
{
    tag_OBJECTDETAILS details;
    try {
        uint64_t size = 0;
        std::vector<uint8_t> file;
        if (!GetFileSize(path, size) || size <= kChunkStart || size > kMaxDatSize || !ReadWholeFile(path, file) ||
            file.size() <= kChunkStart)
            return details;
        const tag_DATHEADER header = tag_DATHEADER::FromBytes(file.data());
        tag_DATCHUNK chunk;
        chunk.encoding = file[tag_DATHEADER::kSize];
        if (ReadU32(file.data() + tag_DATHEADER::kSize + 1) != file.size() - kChunkStart)
            return details;
        chunk.data.assign(file.begin() + kChunkStart, file.end());
        std::vector<uint8_t>().swap(file);
        if (!DecodeChunk(chunk))
            return details;

        const uint8_t type = header.GetType();
        const size_t fixed = DescribeObjectType(type).storedFixedDataSize;
        const ChunkBytes& data = chunk.data;
        if (fixed == 0 || data.size() < fixed)
            return details;
        size_t at = fixed;
        bool haveName = false;
        for (;;) {
            if (at >= data.size())
                return details;
            const uint8_t language = data[at++];
            if (language == kTableEnd)
                break;
            const auto* text = reinterpret_cast<const char*>(data.data() + at);
            const void* zero = std::memchr(text, 0, data.size() - at);
            if (!zero)
                return details;
            const size_t length = static_cast<size_t>(static_cast<const char*>(zero) - text);
            if (language == 0 && !haveName) {
                details.englishName = DecodeGameText(0, std::string_view(text, length));
                haveName = true;
            }
            at += length + 1;
        }
        if (DescribeObjectType(type).onSceneryTab) {
            if (data.size() - at >= tag_DATHEADER::kSize) {
                details.primaryGroup = tag_DATHEADER::FromBytes(data.data() + at);
                details.hasPrimaryGroup = NamesAGroup(details.primaryGroup);
            }
        }
        details.read = true;
    } catch (...) {
        details = tag_OBJECTDETAILS{};
    }
    return details;
}

// std::multimap needs a strict order over all three fields. Which name sorts first has no meaning,
// as NameKey's number depends on the machine's byte order.
bool CObjectIndex::HeaderKey::operator<(const HeaderKey& other) const
{
    if (flags != other.flags)
        return flags < other.flags;
    if (name != other.name)
        return name < other.name;
    return checksum < other.checksum;
}

// Packs the name into one integer so that it compares and hashes as a number. Two keys are equal
// exactly when all 8 bytes are, padding and letter case included.
uint64_t CObjectIndex::NameKey(const uint8_t name[8])
{
    uint64_t key = 0;
    std::memcpy(&key, name, 8);
    return key;
}

CObjectIndex::HeaderKey CObjectIndex::KeyOf(const tag_DATHEADER& header)
{
    return {header.flags, NameKey(header.name), header.checksum};
}

std::shared_ptr<const CObjectIndex> CObjectIndex::Build(const std::vector<std::string>& folders,
                                                        const IndexProgress& progress,
                                                        const std::atomic<bool>* cancel)
{
    try {
        std::shared_ptr<CObjectIndex> index(new CObjectIndex);
        index->m_folders = ExistingFolders(folders);
        std::vector<Candidate> candidates;
        size_t pathBytes = 0;
        for (size_t i = 0; i < index->m_folders.size() && !index->m_stats.full; ++i)
            index->m_stats.full = !Walk(index->m_folders[i], i, candidates, pathBytes, cancel);

        const size_t total = candidates.size();
        index->m_stats.files = total;
        if (progress)
            progress(0, total);
        index->m_objects.reserve(total);
        size_t fieldBytes = 0;
        for (size_t i = 0; i < total; ++i) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                break;
            const Candidate& candidate = candidates[i];
            tag_INSTALLEDOBJECT object;
            bool overlong = false;
            if (ReadCandidate(candidate, object, overlong)) {
                fieldBytes += object.id.size() + object.objectType.size() + object.englishName.size();
                if (fieldBytes > kMaxFieldBytesKept) {
                    index->m_stats.full = true;
                    break;
                }
                object.folder = index->m_folders[candidate.folder];
                index->m_objects.push_back(std::move(object));
            } else if (overlong) {
                ++index->m_stats.overlong;
            } else {
                index->m_skipped.push_back(candidate.path);
            }
            if (progress && (i + 1) % kProgressStep == 0)
                progress(i + 1, total);
        }
        index->m_stats.objects = index->m_objects.size();
        index->m_stats.skipped = index->m_skipped.size();
        if (progress)
            progress(total, total);
        index->AddLookups();
        return index;
    } catch (...) {
        return nullptr;
    }
}

// Positions go in ascending order. A multimap keeps equal keys in insertion order, so FindByHeader
// returns scan order; the unordered maps promise no such thing, which is why FindByName sorts and
// FindById looks for the lowest.
void CObjectIndex::AddLookups()
{
    for (size_t i = 0; i < m_objects.size(); ++i) {
        const tag_INSTALLEDOBJECT& object = m_objects[i];
        if (object.hasHeader) {
            m_byHeader.emplace(KeyOf(object.header), i);
            m_byName.emplace(NameKey(object.header.name), i);
        }
        if (!object.id.empty())
            m_byId.emplace(object.id, i);
    }
}

std::vector<const tag_INSTALLEDOBJECT*> CObjectIndex::FindByHeader(const tag_DATHEADER& header) const
{
    std::vector<const tag_INSTALLEDOBJECT*> found;
    const auto [first, last] = m_byHeader.equal_range(KeyOf(header));
    for (auto it = first; it != last; ++it)
        found.push_back(&m_objects[it->second]);
    return found;
}

const tag_INSTALLEDOBJECT* CObjectIndex::FindDatFile(const tag_DATHEADER& header) const
{
    for (const tag_INSTALLEDOBJECT* object : FindByHeader(header))
        if (object->kind == InstalledFileKind::Dat)
            return object;
    return nullptr;
}

std::vector<const tag_INSTALLEDOBJECT*> CObjectIndex::FindByName(const uint8_t name[8]) const
{
    std::vector<size_t> positions;
    const auto [first, last] = m_byName.equal_range(NameKey(name));
    for (auto it = first; it != last; ++it)
        positions.push_back(it->second);
    // In the order the scan found them, so that "the first" means the same every time.
    std::sort(positions.begin(), positions.end());
    std::vector<const tag_INSTALLEDOBJECT*> found;
    for (const size_t position : positions)
        found.push_back(&m_objects[position]);
    return found;
}

const tag_INSTALLEDOBJECT* CObjectIndex::FindOpenRct2Object(const tag_DATHEADER& header) const
{
    for (const tag_INSTALLEDOBJECT* object : FindByHeader(header))
        if (object->kind != InstalledFileKind::Dat)
            return object;
    // A name alone says nothing of the type: a custom large scenery may share its name with an
    // official small one.
    for (const tag_INSTALLEDOBJECT* object : FindByName(header.name)) {
        if (object->kind == InstalledFileKind::Dat)
            continue;
        const int type = object->objectType.empty() ? object->header.GetType() : ObjectTypeCodeOf(object->objectType);
        if (type == header.GetType())
            return object;
    }
    return nullptr;
}

const tag_INSTALLEDOBJECT* CObjectIndex::FindMember(const tag_DATHEADER& header) const
{
    if (const tag_INSTALLEDOBJECT* file = FindDatFile(header))
        return file;
    // No .DAT has this header at this point, so the exact matches are all OpenRCT2 objects.
    const std::vector<const tag_INSTALLEDOBJECT*> exact = FindByHeader(header);
    if (!exact.empty())
        return exact.front();
    const std::vector<const tag_INSTALLEDOBJECT*> named = FindByName(header.name);
    return named.empty() ? nullptr : named.front();
}

const tag_INSTALLEDOBJECT* CObjectIndex::FindById(const std::string& id) const
{
    const tag_INSTALLEDOBJECT* first = nullptr;
    const auto [begin, end] = m_byId.equal_range(id);
    // All matches lie in one vector, so the lowest address is the object scanned first.
    for (auto it = begin; it != end; ++it)
        if (!first || &m_objects[it->second] < first)
            first = &m_objects[it->second];
    return first;
}

tag_OBJECTDETAILS CObjectIndex::GetDetails(const tag_INSTALLEDOBJECT& object) const
{
    // object is identified by its address, so a copy of an entry gets an empty result even with
    // equal contents. The position derived from that address is the cache key.
    if (m_objects.empty() || &object < m_objects.data() || &object >= m_objects.data() + m_objects.size() ||
        object.kind != InstalledFileKind::Dat)
        return {};
    const auto position = static_cast<size_t>(&object - m_objects.data());
    {
        std::lock_guard<std::mutex> lock(m_detailsMutex);
        // Failed reads are cached too, so this index does not retry a file that becomes readable
        // later.
        const auto found = m_details.find(position);
        if (found != m_details.end())
            return found->second;
    }
    // Read outside the lock; two threads asking at once both read, and the results are the same.
    tag_OBJECTDETAILS details = ReadObjectDetails(object.path);
    try {
        std::lock_guard<std::mutex> lock(m_detailsMutex);
        // emplace keeps an entry another thread stored in the meantime. If storing throws, the
        // result is still returned and a later call reads the file again.
        m_details.emplace(position, details);
    } catch (...) {
    }
    return details;
}

// For a .DAT the first call may read the whole file, so asking for the names of a big index is
// slow; later calls use the cache. Empty when no name could be read.
std::string CObjectIndex::GetEnglishName(const tag_INSTALLEDOBJECT& object) const
{
    if (object.kind != InstalledFileKind::Dat)
        return object.englishName;
    return GetDetails(object).englishName;
}

bool CObjectIndex::FindEnglishName(const tag_INSTALLEDOBJECT& object, std::string& name) const
{
    name.clear();
    if (object.kind != InstalledFileKind::Dat) {
        name = object.englishName;
        return true;
    }
    if (m_objects.empty() || &object < m_objects.data() || &object >= m_objects.data() + m_objects.size())
        return true;
    const auto position = static_cast<size_t>(&object - m_objects.data());
    std::lock_guard<std::mutex> lock(m_detailsMutex);
    const auto found = m_details.find(position);
    if (found == m_details.end())
        return false;
    name = found->second.englishName;
    return true;
}
