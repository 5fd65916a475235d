// The installed-object index. The first input byte says what the rest is:
//   0  an object.json text, parsed directly
//   1  an object.json file
//   2  a .parkobj file as given
//   3  a .DAT file, as given and sealed (length field and checksum made to fit)
//   4  an object.json text, packed into a .parkobj here (stored when the byte is 9, else deflated)
// Files go alone into a folder of this process, and an index is built over it. Every scan counts
// its one file as an object, as skipped or as left out for a field too long to be real; every lookup finds the object by what it has (header,
// name, id) and nothing by what it has not. An object.json gives what the parser reads from its
// text, which is what a plain JSON reading of it says wherever that is unambiguous; a .DAT's
// details are what a plain walk of its string table finds. Texts are valid UTF-8.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "FuzzFiles.h"
#include "FuzzSupport.h"
#include "ReferenceDecoders.h"
#include "checks/ObjectIndex.h"
#include "framework/GameText.h"
#include "framework/LittleEndian.h"

namespace {

using fuzz::Bytes;
using fuzz::Hex;

// The 16-byte header is followed by one encoding byte and a four-byte length field, so the chunk
// starts at 21.
constexpr size_t kChunkStart = tag_DATHEADER::kSize + 5;

// The order is the meaning of the first input byte, taken as a remainder by kModes, so reordering
// or inserting a mode changes what saved inputs test.
enum Mode : uint8_t { JsonText, JsonFile, ParkObjFile, DatFile, JsonInParkObj, kModes };

// The default covers both .parkobj modes. JsonText writes no file and does not come here.
// CheckIndex derives the expected kind from the same mode, so the two must stay in step.
const char* FileNameOf(Mode mode)
{
    switch (mode) {
    case JsonFile: return "object.json";
    case DatFile: return "X.DAT";
    default: return "X.parkobj";
    }
}

bool SameHeader(const tag_DATHEADER& a, const tag_DATHEADER& b)
{
    // The name is compared as eight raw bytes, not as a C string, so padding and bytes after a
    // zero count too.
    return a.flags == b.flags && a.checksum == b.checksum && std::memcmp(a.name, b.name, 8) == 0;
}

std::string HeaderText(const tag_DATHEADER& header) { return FormatOriginalId(header); }

// What a plain JSON reading of the text says about the fields the index takes, where the text
// leaves no doubt: each field whose last value at its place is a string.
struct PlainJson {
    // True for any well-formed JSON, even when the root is not an object and all the pointers
    // below stay null.
    bool valid = false;
    // The four pointers point into tree, so they hold only while this object lives and its tree is
    // left alone; a copy of the struct would still point into the first one's tree. Null means
    // missing or not a string, and the matching check is then left out.
    const std::string* id = nullptr;
    const std::string* objectType = nullptr;
    const std::string* originalId = nullptr;
    const std::string* englishName = nullptr;
    nlohmann::json tree;
};

// Takes a value of any JSON type, so callers need not check the parent first. An empty string
// still gives a non-null pointer, which differs from a missing key.
const std::string* StringAt(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

void ReadPlainJson(const std::string& text, PlainJson& plain)
{
    // The last argument turns exceptions off, so bad text gives a discarded value. For a repeated
    // key the last value stays: {"id":"a","id":5} leaves a number, so id stays null and is not
    // compared.
    plain.tree = nlohmann::json::parse(text, nullptr, false);
    plain.valid = !plain.tree.is_discarded();
    if (!plain.valid || !plain.tree.is_object())
        return;
    plain.id = StringAt(plain.tree, "id");
    plain.objectType = StringAt(plain.tree, "objectType");
    plain.originalId = StringAt(plain.tree, "originalId");
    const auto strings = plain.tree.find("strings");
    if (strings != plain.tree.end() && strings->is_object()) {
        const auto name = strings->find("name");
        if (name != strings->end())
            plain.englishName = StringAt(*name, "en-GB");
    }
}

// The parse of an object.json text against the plain reading; true when it gave an object.
bool CheckJson(const std::string& text, const tag_INSTALLEDOBJECT* indexed, const std::string& what)
{
    tag_INSTALLEDOBJECT parsed;
    const bool ok = ParseObjectJson(text, parsed);
    PlainJson plain;
    ReadPlainJson(text, plain);
    const auto report = [&] {
        return what + "\nparsed: " + (ok ? "id \"" + parsed.id + "\", type \"" + parsed.objectType + "\", name \"" +
                                               parsed.englishName + "\"" +
                                               (parsed.hasHeader ? ", originalId " + HeaderText(parsed.header) : "")
                                         : std::string("refused"));
    };
    FUZZ_CHECK(!ok || plain.valid, report() + "\nthe text is not JSON");
    // A field longer than a real object's leaves the object out.
    bool overlong = false;
    for (const std::string* field : {plain.id, plain.objectType, plain.originalId, plain.englishName})
        overlong = overlong || (field && field->size() > 255);
    if (overlong)
        FUZZ_CHECK(!ok, report() + "\na field is longer than 255 bytes");
    else if (plain.id && !plain.id->empty())
        FUZZ_CHECK(ok && parsed.id == *plain.id, report() + "\nthe id is \"" + *plain.id + "\"");
    if (ok) {
        FUZZ_CHECK(!parsed.id.empty() && fuzz::IsValidUtf8(parsed.id) && fuzz::IsValidUtf8(parsed.objectType) &&
                       fuzz::IsValidUtf8(parsed.englishName),
                   report());
        if (plain.objectType)
            FUZZ_CHECK(parsed.objectType == *plain.objectType, report() + "\nobjectType " + *plain.objectType);
        if (plain.englishName)
            FUZZ_CHECK(parsed.englishName == *plain.englishName, report() + "\nen-GB name " + *plain.englishName);
        if (plain.originalId) {
            tag_DATHEADER header;
            const bool wellFormed = ParseOriginalId(*plain.originalId, header);
            FUZZ_CHECK(parsed.hasHeader == wellFormed && (!wellFormed || SameHeader(parsed.header, header)),
                       report() + "\noriginalId " + *plain.originalId);
        }
        if (parsed.hasHeader) {
            tag_DATHEADER again;
            FUZZ_CHECK(ParseOriginalId(FormatOriginalId(parsed.header), again) && SameHeader(again, parsed.header),
                       report() + "\nthe originalId does not read back");
        }
    }
    if (indexed) {
        FUZZ_CHECK(ok && indexed->id == parsed.id && indexed->objectType == parsed.objectType &&
                       indexed->englishName == parsed.englishName && indexed->hasHeader == parsed.hasHeader &&
                       (!parsed.hasHeader || SameHeader(indexed->header, parsed.header)),
                   report() + "\nthe index holds id \"" + indexed->id + "\", name \"" + indexed->englishName + "\"");
    }
    return ok;
}

// The size of the fixed part that comes before the string table, by object type: type 1 has 0x1C =
// 28 bytes, type 7 has 0x10E = 270. Zero marks a type outside the table, which PlainDetails gives
// up on.
size_t FixedDataSize(uint8_t type)
{
    static constexpr size_t kSizes[10] = {0x1C2, 0x1C, 0x1A, 0x0E, 0x0C, 0x0E, 0x0E, 0x10E, 0x08, 0x10};
    return type < 10 ? kSizes[type] : 0;
}

// A .DAT's details found by decoding it plainly and walking its string table.
tag_OBJECTDETAILS PlainDetails(const Bytes& file)
{
    tag_OBJECTDETAILS details;
    // The size test comes first because it keeps the read inside the file and the unsigned
    // subtraction from wrapping. A file of exactly 21 bytes has no chunk and is not read.
    if (file.size() <= kChunkStart || ReadU32(&file[tag_DATHEADER::kSize + 1]) != file.size() - kChunkStart)
        return details;
    Bytes data;
    // The header's checksum is not compared anywhere here, so a file whose checksum is wrong is
    // still expected to give its details.
    if (!fuzz::ReferenceDecodeChunk(file[tag_DATHEADER::kSize], Bytes(file.begin() + kChunkStart, file.end()), data))
        return details;
    const tag_DATHEADER header = tag_DATHEADER::FromBytes(file.data());
    const uint8_t type = header.GetType();
    const size_t fixed = FixedDataSize(type);
    if (fixed == 0 || data.size() < fixed)
        return details;
    size_t at = fixed;
    bool named = false;
    // Each entry is a language byte, the text and a zero; 0xFF in place of a language ends the
    // table. With 00 41 00 FF at fixed, the name is the one byte 41 and at ends at fixed + 4, just
    // past the table.
    for (;;) {
        // A table that breaks off after the name was found returns that name with read still
        // false. SameDetails compares both, so the index must give the same half-filled result.
        if (at >= data.size())
            return details;
        const uint8_t language = data[at++];
        if (language == 0xFF)
            break;
        size_t end = at;
        while (end < data.size() && data[end] != 0)
            ++end;
        if (end == data.size())
            return details;
        // The first entry of language 0 wins. A flag is needed because that entry may be empty,
        // and testing for an empty name would let a later one replace it.
        if (language == 0 && !named) {
            details.englishName =
                DecodeGameText(0, std::string_view(reinterpret_cast<const char*>(&data[at]), end - at));
            named = true;
        }
        at = end + 1;
    }
    if ((type >= 1 && type <= 4) || type == 6) {
        // The loop leaves at no greater than the data size, so the subtraction cannot wrap. Too
        // few bytes for a header means no group, but the details still count as read.
        if (data.size() - at >= tag_DATHEADER::kSize) {
            details.primaryGroup = tag_DATHEADER::FromBytes(&data[at]);
            // A group counts as absent when its name holds nothing but zeros, spaces and 0xFF
            // bytes, or when its flags are all ones. The header stays filled in then, which is why
            // SameDetails ignores it unless hasPrimaryGroup is set.
            bool blank = true;
            for (const uint8_t c : details.primaryGroup.name)
                blank = blank && (c == 0 || c == ' ' || c == 0xFF);
            details.hasPrimaryGroup = details.primaryGroup.flags != 0xFFFFFFFFu && !blank;
        }
    }
    details.read = true;
    return details;
}

bool SameDetails(const tag_OBJECTDETAILS& a, const tag_OBJECTDETAILS& b)
{
    return a.read == b.read && a.englishName == b.englishName && a.hasPrimaryGroup == b.hasPrimaryGroup &&
           (!a.hasPrimaryGroup || SameHeader(a.primaryGroup, b.primaryGroup));
}

std::string DetailsText(const tag_OBJECTDETAILS& details)
{
    return std::string(details.read ? "read" : "not read") + ", name \"" + details.englishName + "\"" +
           (details.hasPrimaryGroup ? ", group " + HeaderText(details.primaryGroup) : "");
}

using Found = std::vector<const tag_INSTALLEDOBJECT*>;

// Every lookup of the index of one object.
void CheckLookups(const CObjectIndex& index, const tag_INSTALLEDOBJECT& object, const std::string& what)
{
    const tag_INSTALLEDOBJECT* const self = &object;
    const bool dat = object.kind == InstalledFileKind::Dat;
    tag_DATHEADER other = object.header;
    other.checksum ^= 1;
    if (object.hasHeader) {
        FUZZ_CHECK(index.FindByHeader(object.header) == Found{self} && index.FindByName(object.header.name) == Found{self},
                   what);
        FUZZ_CHECK(index.FindMember(object.header) == self && index.FindMember(other) == self, what);
        FUZZ_CHECK(index.FindDatFile(object.header) == (dat ? self : nullptr) && index.FindDatFile(other) == nullptr,
                   what);
        // By name alone only an object of the header's type stands for it.
        const int type = object.objectType.empty() ? object.header.GetType() : ObjectTypeCodeOf(object.objectType);
        const bool sameType = type == object.header.GetType();
        FUZZ_CHECK(index.FindOpenRct2Object(object.header) == (dat ? nullptr : self) &&
                       index.FindOpenRct2Object(other) == (dat || !sameType ? nullptr : self),
                   what);
        FUZZ_CHECK(index.FindByHeader(other).empty(), what);
    } else {
        FUZZ_CHECK(index.FindByHeader(object.header).empty() && index.FindByName(object.header.name).empty() &&
                       index.FindMember(object.header) == nullptr && index.FindOpenRct2Object(object.header) == nullptr,
                   what);
    }
    FUZZ_CHECK(index.FindById(object.id) == (object.id.empty() ? nullptr : self), what);
    FUZZ_CHECK(index.FindById(object.id + "x") == nullptr, what);

    const tag_OBJECTDETAILS details = index.GetDetails(object);
    FUZZ_CHECK(SameDetails(index.GetDetails(object), details), what + "\nasked again, other details");
    FUZZ_CHECK(dat || !details.read, what + "\ndetails of an OpenRCT2 object");
    const std::string english = index.GetEnglishName(object);
    FUZZ_CHECK(english == (dat ? details.englishName : object.englishName) && fuzz::IsValidUtf8(english),
               what + "\nEnglish name " + Hex(english));
    // A copy is not one of the index's objects.
    const tag_INSTALLEDOBJECT copy = object;
    FUZZ_CHECK(!index.GetDetails(copy).read, what);
}

// Builds the index of a folder holding only the file, and checks it.
void CheckIndex(Mode mode, const std::string& folder, const std::string& path, const Bytes& file,
                const std::string* jsonText)
{
    const auto what = [&] { return "mode " + std::to_string(mode) + ", file " + Hex(file, 256); };
    const std::shared_ptr<const CObjectIndex> index = CObjectIndex::Build({folder});
    FUZZ_CHECK(index, what());
    const tag_INDEXSTATS& stats = index->GetStats();
    FUZZ_CHECK(index->GetFolders() == std::vector<std::string>{folder}, what());
    FUZZ_CHECK(stats.files == 1 && stats.objects + stats.skipped + stats.overlong == stats.files &&
                   index->GetObjects().size() == stats.objects && index->GetSkippedFiles().size() == stats.skipped,
               what() + "\n" + std::to_string(stats.files) + " files, " + std::to_string(stats.objects) +
                   " objects, " + std::to_string(stats.skipped) + " skipped");
    if (stats.skipped == 1)
        FUZZ_CHECK(index->GetSkippedFiles()[0] == path, what());

    const tag_INSTALLEDOBJECT* const object = stats.objects == 1 ? &index->GetObjects()[0] : nullptr;
    const InstalledFileKind kind = mode == DatFile    ? InstalledFileKind::Dat
                                   : mode == JsonFile ? InstalledFileKind::Json
                                                      : InstalledFileKind::ParkObj;
    if (object) {
        FUZZ_CHECK(object->kind == kind && object->path == path && object->folder == folder, what());
        CheckLookups(*index, *object, what());
    }
    if (jsonText) {
        const bool parsed = CheckJson(*jsonText, object, what());
        FUZZ_CHECK(parsed == (object != nullptr), what() + "\nthe text parses, but the file was skipped");
    }
    if (mode == DatFile) {
        FUZZ_CHECK(bool(object) == (file.size() > kChunkStart), what() + "\nthe header was not read");
        if (object) {
            FUZZ_CHECK(object->hasHeader && SameHeader(object->header, tag_DATHEADER::FromBytes(file.data())) &&
                           object->id.empty() && object->englishName.empty(),
                       what());
            const tag_OBJECTDETAILS details = index->GetDetails(*object);
            const tag_OBJECTDETAILS expected = PlainDetails(file);
            FUZZ_CHECK(SameDetails(details, expected),
                       what() + "\ndetails: " + DetailsText(details) + "\nexpected: " + DetailsText(expected));
            FUZZ_CHECK(SameDetails(ReadObjectDetails(path), details), what());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fuzz::CFuzzMessages& messages = fuzz::CFuzzMessages::Install();
    messages.Clear();
    // The remainder makes every byte a mode: 4, 9 and 14 all give JsonInParkObj.
    const auto mode = static_cast<Mode>(data[0] % kModes);
    const Bytes file(data + 1, data + size);
    const std::string text(file.begin(), file.end());

    static const std::string folder = [] {
        const std::string made = fuzz::WorkPath("index");
        std::filesystem::create_directory(made);
        return made;
    }();
    // The file of one input is removed at the start of the next. The modes use different file
    // names, so one left behind would be a second file in the folder and break the count of one in
    // CheckIndex.
    static std::string previous;
    if (!previous.empty())
        std::filesystem::remove(previous);
    previous.clear();

    if (mode == JsonText) {
        CheckJson(text, nullptr, "object.json " + Hex(file, 256));
    } else {
        const std::string path = folder + "/" + FileNameOf(mode);
        // Noted before the file is written, so the next call removes it. After a JsonText input it
        // stays empty, as nothing was written.
        previous = path;
        if (mode == JsonInParkObj)
            fuzz::WriteParkObj(path, text, data[0] != 9);
        else
            fuzz::WriteFileOrDie(path, file);
        // For a packed text the bytes on disk differ from the input, and the failure messages
        // should show the archive itself.
        const Bytes written = mode == JsonInParkObj ? fuzz::ReadFileOrDie(path) : file;
        // A .parkobj taken as given has no known object.json text to compare with, so it gets only
        // the checks of the index itself.
        CheckIndex(mode, folder, path, written, mode == JsonFile || mode == JsonInParkObj ? &text : nullptr);
        if (mode == DatFile) {
            Bytes sealed = file;
            fuzz::SealObjectFile(sealed);
            // Sealing a file that already fits changes nothing, and the second pass would repeat
            // the first. Otherwise it overwrites the same path, so the folder still holds one
            // file, and CheckIndex builds a new index over it.
            if (sealed != file) {
                fuzz::WriteFileOrDie(path, sealed);
                CheckIndex(mode, folder, path, sealed, nullptr);
            }
        }
    }
    // Scanning, parsing and lookups must stay silent: even a damaged file is reported only through
    // the skipped list or the details, not by a message or question.
    FUZZ_CHECK(messages.Messages().empty() && messages.Questions().empty(), messages.Describe());
    return 0;
}
