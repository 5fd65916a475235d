// An OpenRCT2 object package read into a document: object.json's fields into the object's header
// name, fixed data, string table, members and sprites; what an object file has no room for into
// the document's package identity.
#include "export/ParkObjImport.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include <minizip/unzip.h>
#include <nlohmann/json.hpp>

#include "checks/ObjectIndex.h"
#include "container/ObjectFileReader.h"
#include "container/ObjectType.h"
#include "document/CPLOVEXDoc.h"
#include "document/SmallScenery.h"
#include "framework/CInputFile.h"
#include "framework/Files.h"
#include "framework/Format.h"
#include "framework/GameText.h"
#include "framework/LittleEndian.h"
#include "framework/Messages.h"
#include "framework/Paths.h"
#include "sprites/ImageFormats.h"
#include "sprites/SpriteFromPicture.h"

namespace {

using Json = nlohmann::ordered_json;

// Byte offsets into a scenery group's fixed data. ReadProperties writes the priority as a single
// byte at the first; ReadEntry reads and writes a 32-bit mask of costume bits at the second. Small
// scenery never goes through either offset here, because its properties go through the shared
// codec.
constexpr size_t kPriorityOffset = 0x108;
constexpr size_t kCostumesOffset = 0x10A;
// Serves twice: as the most images the document may hold once an element of images is read, and as
// the most sprites one range of an original object file may name.
constexpr size_t kMaxImages = 4096;
constexpr size_t kMaxEntries = 65536;
// SlotOfLocale tries slots 0 to 15, so this bounds the language number that ReadName stores with a
// text.
constexpr int kLanguageSlots = 16;
constexpr const char* kCostumePrefix = "rct2.peep_animations.entertainer_";
constexpr const char* kDatPrefix = "$DAT:";
constexpr const char* kRct2ImagePrefix = "$RCT2:OBJDATA/";

// One costume that an entry can name: name is what follows kCostumePrefix in the entry, and bit is
// the position of its flag in the mask at kCostumesOffset.
struct Costume {
    unsigned bit;
    const char* name;
};
constexpr Costume kCostumes[] = {
    {4, "panda"},   {5, "tiger"},      {6, "elephant"}, {7, "roman"},    {8, "gorilla"}, {9, "snowman"},
    {10, "knight"}, {11, "astronaut"}, {12, "bandit"},  {13, "sheriff"}, {14, "pirate"},
};

// A refusal of the package, naming what is wrong.
struct PackageError {
    // Worded as a clause without a closing full stop, because ReadParkObjPackage puts it after
    // "cannot be opened"-style text and a colon and adds the full stop itself.
    std::string what;
};

// The error_code overload keeps a path that is missing or cannot be queried from throwing; such a
// path simply counts as no folder. IsRegularFile works the same way.
bool IsDirectory(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

bool IsRegularFile(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

// Package names use '/' between folders, so "images/0.png" joined to a folder reaches the file in
// its images subfolder.
std::string JoinPath(const std::string& folder, const std::string& name)
{
    return (std::filesystem::path(folder) / std::filesystem::path(name)).string();
}

// The files of a package: members of a Zip archive, or files of a folder.
class CPackageFiles {
public:
    // m_archive is set only when Open found a Zip archive, so folder packages have nothing to
    // close.
    ~CPackageFiles()
    {
        if (m_archive)
            unzClose(m_archive);
    }

    // Chooses between the two modes that Read later tells apart by m_archive: a null handle means
    // files under m_folder, a set one means archive members. An archive is known by its first four
    // bytes and not by its extension, so a Zip under any name opens as one. A path that cannot be
    // opened and does not end in .parkobj passes here as a loose JSON file and is refused when
    // Read looks for it.
    bool Open(const std::string& path, std::string& error)
    {
        if (IsDirectory(path)) {
            m_folder = path;
            m_jsonName = "object.json";
            return true;
        }
        uint8_t head[4] = {};
        CInputFile file;
        const bool isZip =
            file.Open(path) && file.Size() >= 4 && file.Read(head, 4) && std::memcmp(head, "PK\3\4", 4) == 0;
        // The probe is closed before minizip opens the same path.
        file.Close();
        if (!isZip) {
            // Only the .parkobj extension promises an archive. Any other file without the Zip
            // signature is taken to be the JSON text itself, under whatever name it has.
            if (EndsWithNoCase(path, ".parkobj")) {
                error = "it is not a Zip archive";
                return false;
            }
            // A loose object.json: its images are beside it.
            m_folder = std::filesystem::path(path).parent_path().string();
            m_jsonName = std::filesystem::path(path).filename().string();
            // A bare file name has no parent path, so "object.json" gives the folder "." and its
            // images are looked for in the current directory.
            if (m_folder.empty())
                m_folder = ".";
            return true;
        }
        m_archive = unzOpen64(path.c_str());
        if (!m_archive) {
            error = "it is not a Zip archive that can be read";
            return false;
        }
        m_jsonName = "object.json";
        return true;
    }

    const std::string& JsonName() const { return m_jsonName; }

    // The file's bytes; false with error when it is not there, too large or damaged.
    bool Read(const std::string& name, uint64_t limit, std::vector<uint8_t>& bytes, std::string& error)
    {
        if (m_archive)
            return ReadMember(name, limit, bytes, error);
        const std::string path = JoinPath(m_folder, name);
        uint64_t size = 0;
        if (!IsRegularFile(path) || !GetFileSize(path, size)) {
            error = FormatString("%s is missing", name.c_str());
            return false;
        }
        // The size is checked before the bytes are loaded, so an oversized file costs no memory. A
        // file of exactly limit bytes is still read.
        if (size > limit) {
            error = FormatString("%s is larger than the %llu bytes that are read", name.c_str(),
                                 static_cast<unsigned long long>(limit));
            return false;
        }
        if (!ReadWholeFile(path, bytes)) {
            error = FormatString("%s cannot be read", name.c_str());
            return false;
        }
        return true;
    }

private:
    // Reads one member whole. The size in the archive's directory decides the allocation, and is
    // then checked against what really unpacks: fewer bytes, more bytes or a wrong CRC all end as
    // "damaged".
    bool ReadMember(const std::string& name, uint64_t limit, std::vector<uint8_t>& bytes, std::string& error)
    {
        unz_file_info64 info{};
        // The last argument 1 makes minizip compare names with regard to case, so "Images/0.png"
        // does not find "images/0.png".
        if (unzLocateFile(m_archive, name.c_str(), 1) != UNZ_OK ||
            unzGetCurrentFileInfo64(m_archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            error = FormatString("%s is missing from the archive", name.c_str());
            return false;
        }
        // This must come before the assign below, which allocates as many bytes as the directory
        // entry claims.
        if (info.uncompressed_size > limit) {
            error = FormatString("%s is larger than the %llu bytes that are read", name.c_str(),
                                 static_cast<unsigned long long>(limit));
            return false;
        }
        if (unzOpenCurrentFile(m_archive) != UNZ_OK) {
            error = FormatString("%s cannot be read from the archive", name.c_str());
            return false;
        }
        bytes.assign(static_cast<size_t>(info.uncompressed_size), 0);
        size_t done = 0;
        bool ok = true;
        while (ok && done < bytes.size()) {
            // Asks for at most 1 MiB (1u << 20) at a time, which keeps the count within unsigned;
            // a member of 2.5 MiB takes at least three calls. A result of 0 means the data ended
            // before the stated size and a negative one is an error, so both stop the loop as
            // damage.
            const int got = unzReadCurrentFile(m_archive, bytes.data() + done,
                                               static_cast<unsigned>(std::min<size_t>(bytes.size() - done, 1u << 20)));
            if (got <= 0)
                ok = false;
            else
                done += static_cast<size_t>(got);
        }
        // A member longer than its directory entry says, or with a wrong CRC, is damaged.
        char extra = 0;
        if (ok && unzReadCurrentFile(m_archive, &extra, 1) != 0)
            ok = false;
        // The member is closed even after a failed read. minizip reports a CRC mismatch from this
        // call, and only when the member was read to its end, so its result must be looked at.
        if (unzCloseCurrentFile(m_archive) != UNZ_OK)
            ok = false;
        if (!ok)
            error = FormatString("%s is damaged in the archive", name.c_str());
        return ok;
    }

    unzFile m_archive = nullptr;
    std::string m_folder;
    std::string m_jsonName;
};

// How deeply arrays and objects nest in a JSON text (strings skipped), stopping past limit.
int NestingDepth(const std::vector<uint8_t>& text, int limit)
{
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const uint8_t c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit)
                return deepest;
        } else if (c == ']' || c == '}') {
            // Stray closing brackets can take depth below zero. The count is then too low, but the
            // parser refuses such text no later than that bracket.
            --depth;
        }
    }
    return deepest;
}

// Names the value's kind so that it fits after "is" in a message. Null is what remains once the
// other kinds are ruled out.
std::string TypeName(const Json& value)
{
    if (value.is_number())
        return "a number";
    if (value.is_string())
        return "a text";
    if (value.is_array())
        return "an array";
    if (value.is_object())
        return "an object";
    if (value.is_boolean())
        return "true or false";
    return "null";
}

// Does not return, so callers go on as if the type were checked. A version of 2 gives "version is
// a number, not a text".
[[noreturn]] void WrongType(const std::string& field, const char* wanted, const Json& value)
{
    throw PackageError{FormatString("%s is %s, not %s", field.c_str(), TypeName(value).c_str(), wanted)};
}

// The reference points into value, so it is valid only while that Json lives and is unchanged.
// Callers that keep the text copy it.
const std::string& TextOf(const Json& value, const std::string& field)
{
    if (!value.is_string())
        WrongType(field, "a text", value);
    return value.get_ref<const std::string&>();
}

// The 8 name bytes of an object file named like this in a package ("SCGTREES"), or false.
bool NameBytes(const std::string& name, uint8_t out[8])
{
    if (name.empty() || name.size() > 8)
        return false;
    std::memset(out, ' ', 8);
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c >= 0x7F)
            return false;
        out[i] = c;
    }
    return true;
}

// The document's name when the package has no originalId: the id's last part in capitals.
void NameFromId(const std::string& id, uint8_t out[8])
{
    const size_t dot = id.rfind('.');
    std::string name;
    for (const char c : id.substr(dot == std::string::npos ? 0 : dot + 1)) {
        if (name.size() == 8)
            break;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
            name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    // The loop above lets through nothing that NameBytes refuses except an empty name, as from an
    // id ending in a dot, so "GROUP" is used just for that case.
    if (!NameBytes(name, out))
        (void)NameBytes("GROUP", out);
}

// The language slot OpenRCT2 reads a locale from, or -1.
int SlotOfLocale(const std::string& locale)
{
    // Slots without a locale are skipped, otherwise an empty locale key would match one of them.
    // When slots share a locale the lowest number wins.
    for (int slot = 0; slot < kLanguageSlots; ++slot)
        if (!GameTextLocale(static_cast<unsigned>(slot)).empty() &&
            GameTextLocale(static_cast<unsigned>(slot)) == locale)
            return slot;
    return -1;
}

// Refuses an empty path, one starting at a root, one with a colon anywhere (which covers drive
// letters) and one with a ".." component. Whole components are compared, so "images/a..b.png"
// passes while "images/../a.png" does not. ReadPicture applies it to folders and archives alike.
bool SafeRelativePath(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos)
        return false;
    for (const auto& part : std::filesystem::path(path))
        if (part == "..")
            return false;
    return true;
}

// Fills one document from one package. Read opens the files, parses the JSON and hands it to
// ReadRoot, which settles type and name and then passes each field to its own reader. Anything
// that makes the package unusable is thrown as PackageError and leaves the document half filled,
// for the caller to empty. What an object file merely cannot hold is collected in m_leftOut and
// m_unknownChecksums, for ReportLeftOut to show after a successful Read.
class CPackageReader {
public:
    CPackageReader(CPLOVEXDoc& doc, const std::string& path, const CObjectIndex* index)
        : m_doc(doc), m_path(path), m_index(index)
    {}

    // Each step guards the next: the size limit bounds the text, the nesting check bounds what the
    // parser builds, and the object check lets ReadRoot look up fields by name.
    void Read()
    {
        std::string error;
        if (!m_files.Open(m_path, error))
            throw PackageError{error};
        std::vector<uint8_t> text;
        if (!m_files.Read(m_files.JsonName(), kMaxPackageJsonSize, text, error))
            throw PackageError{error};
        if (NestingDepth(text, kMaxPackageJsonDepth) > kMaxPackageJsonDepth)
            throw PackageError{FormatString("%s nests arrays and objects deeper than %d levels",
                                            m_files.JsonName().c_str(), kMaxPackageJsonDepth)};
        Json root;
        try {
            root = Json::parse(text.begin(), text.end());
        } catch (const Json::exception& parse) {
            // The parser quotes what it last read, which need not be text.
            std::string reason = parse.what();
            // Replaces everything but printable ASCII, so that bytes of a binary file do not end
            // up in the message.
            for (char& c : reason)
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
                    c = '?';
            throw PackageError{FormatString("%s is not JSON (%s)", m_files.JsonName().c_str(), reason.c_str())};
        }
        if (!root.is_object())
            WrongType(m_files.JsonName(), "an object", root);
        ReadRoot(root);
    }

    // One message for everything the document does not hold as the package has it.
    void ReportLeftOut() const
    {
        std::string message;
        if (!m_leftOut.empty())
            message = FormatString("Not held by an object file, and left out of the document: %s.",
                                   Joined(m_leftOut).c_str());
        if (!m_unknownChecksums.empty())
            message += FormatString("%sNo installed object file has the name of %s, so %s checksum is 0.",
                                    message.empty() ? "" : " ", Joined(m_unknownChecksums).c_str(),
                                    m_unknownChecksums.size() == 1 ? "its" : "their");
        if (!message.empty())
            ShowMessage(FileNameOf(m_path) + ": " + message);
    }

private:
    // Type, id and originalId are looked up by name before the other fields, because StartObject
    // needs the type and the name and the remaining readers fill the object it starts. Those
    // fields may therefore stand anywhere in the JSON.
    void ReadRoot(const Json& root)
    {
        const auto type = root.find("objectType");
        if (type == root.end())
            throw PackageError{"it has no objectType"};
        const std::string& objectType = TextOf(*type, "objectType");
        // Each type the document holds has a reader of its properties here.
        m_smallScenery = objectType == "scenery_small";
        if (!m_smallScenery && objectType != "scenery_group")
            throw PackageError{FormatString("its objectType is \"%s\"; packages of scenery groups and small "
                                            "scenery are opened",
                                            objectType.c_str())};
        tag_PACKAGEIDENTITY& identity = m_doc.GetPackageIdentity();
        const auto id = root.find("id");
        if (id == root.end() || TextOf(*id, "id").empty())
            throw PackageError{"it has no id"};
        identity.id = id->get<std::string>();

        uint8_t name[8];
        NameFromId(identity.id, name);
        // A valid originalId overrules the name made from the id. Only its name is used here; the
        // full text, flags and checksum included, stays in the package identity.
        if (const auto original = root.find("originalId"); original != root.end()) {
            identity.originalId = TextOf(*original, "originalId");
            tag_DATHEADER header;
            if (!ParseOriginalId(identity.originalId, header))
                throw PackageError{FormatString("its originalId \"%s\" is not FFFFFFFF|NAME    |CCCCCCCC",
                                                identity.originalId.c_str())};
            std::memcpy(name, header.name, 8);
        }
        m_doc.StartObject(TypeCode(m_smallScenery ? ObjectType::SmallScenery : ObjectType::SceneryGroup), name);
        identity.fromPackage = true;

        // Fields are read in the order the package has them, which is also the order in which left
        // out items are named. sourceGame is passed over without being reported; an unknown field
        // is reported but does not stop the reading.
        for (const auto& [key, value] : root.items()) {
            if (key == "id" || key == "objectType" || key == "originalId" || key == "sourceGame")
                continue;
            if (key == "authors")
                ReadAuthors(value);
            else if (key == "version")
                identity.version = TextOf(value, "version");
            else if (key == "properties")
                ReadProperties(value);
            else if (key == "images")
                ReadImages(value);
            else if (key == "strings")
                ReadStrings(value);
            else
                m_leftOut.push_back(FormatString("the field %s", key.c_str()));
        }
        // Only the presence of the field is required: an empty images array passes and gives a
        // document without sprites.
        if (root.find("images") == root.end())
            throw PackageError{"it has no images"};
    }

    // One author may be given as a plain text instead of an array. Both forms add to the
    // identity's list.
    void ReadAuthors(const Json& value)
    {
        std::vector<std::string>& authors = m_doc.GetPackageIdentity().authors;
        if (value.is_string()) {
            authors.push_back(value.get<std::string>());
            return;
        }
        if (!value.is_array())
            WrongType("authors", "an array of texts", value);
        for (const Json& author : value)
            authors.push_back(TextOf(author, "an author"));
    }

    void ReadProperties(const Json& value)
    {
        if (!value.is_object())
            WrongType("properties", "an object", value);
        if (m_smallScenery) {
            ReadSmallSceneryProperties(value);
            return;
        }
        for (const auto& [key, property] : value.items()) {
            if (key == "entries") {
                if (!property.is_array())
                    WrongType("properties.entries", "an array of texts", property);
                if (property.size() > kMaxEntries)
                    throw PackageError{FormatString("properties.entries has more than %zu entries", kMaxEntries)};
                for (const Json& entry : property)
                    ReadEntry(TextOf(entry, "an entry of properties.entries"));
            } else if (key == "priority") {
                // The integer test comes first, so 40.0 or "40" is refused without a conversion.
                // Numbers too large for int64_t turn negative when converted and fail the lower
                // bound.
                if (!property.is_number_integer() || property.get<int64_t>() < 0 || property.get<int64_t>() > 255)
                    throw PackageError{"properties.priority is not a whole number from 0 to 255"};
                m_doc.GetFixedData()[kPriorityOffset] = static_cast<uint8_t>(property.get<int64_t>());
            } else {
                m_leftOut.push_back(FormatString("the property %s", key.c_str()));
            }
        }
    }

    // The properties by the names the shared codec takes; sceneryGroup names the primary group by
    // an installed group's id (its originalId) or by the group's name.
    void ReadSmallSceneryProperties(const Json& value)
    {
        // All properties are gathered here and written in one go after the loop, so their order in
        // the package does not matter to the layout. Those the package leaves out keep the
        // struct's defaults.
        tag_SMALLSCENERY properties;
        tag_DATHEADER group;
        for (const auto& [key, property] : value.items()) {
            if (key == "sceneryGroup") {
                const std::string& id = TextOf(property, "properties.sceneryGroup");
                const tag_INSTALLEDOBJECT* installed = m_index ? m_index->FindById(id) : nullptr;
                // An installed object with that id gives its header directly. Otherwise the text
                // is tried as a group's name, and the header made from it stays in place when no
                // installed group file has that name.
                if (installed && installed->hasHeader) {
                    group = installed->header;
                } else if (SceneryGroupHeaderFromName(id, group)) {
                    // A group's name: the installed object file of that name has its whole header.
                    for (const tag_INSTALLEDOBJECT* file :
                         m_index ? m_index->FindByName(group.name) : std::vector<const tag_INSTALLEDOBJECT*>()) {
                        // The type is checked as well as the name, because objects of another type
                        // can share the 8 characters. The first matching file is taken.
                        if (file->kind == InstalledFileKind::Dat &&
                            file->header.GetType() == TypeCode(ObjectType::SceneryGroup)) {
                            group = file->header;
                            break;
                        }
                    }
                } else {
                    m_leftOut.push_back(FormatString("the primary scenery group %s (not installed with an "
                                                     "originalId)",
                                                     id.c_str()));
                }
                continue;
            }
            // The codec takes every value as text, so each JSON kind is turned into one: true
            // becomes "true", 12 becomes "12" and [0, 1, 2] becomes "0,1,2". Fractions, null and
            // nested objects are refused.
            std::string text;
            if (property.is_boolean()) {
                text = property.get<bool>() ? "true" : "false";
            } else if (property.is_number_integer()) {
                text = property.dump();
            } else if (property.is_string()) {
                text = property.get<std::string>();
            } else if (property.is_array()) {
                for (const Json& number : property) {
                    if (!number.is_number_integer())
                        WrongType("an element of properties." + key, "a whole number", number);
                    if (!text.empty())
                        text += ',';
                    text += number.dump();
                }
            } else {
                WrongType("properties." + key, "a number, a text, true or false", property);
            }
            std::string error;
            if (SetSmallSceneryProperty(properties, key, text, error))
                continue;
            // An unknown property is told from a bad value by the start of the codec's message. If
            // that wording changes in SetSmallSceneryProperty, unknown properties will refuse the
            // whole package instead of being reported as left out.
            if (error.rfind("there is no small scenery property", 0) == 0)
                m_leftOut.push_back(FormatString("the property %s", key.c_str()));
            else
                throw PackageError{error};
        }
        // Starts from a copy of the document's current bytes, so whatever WriteSmallScenery does
        // not set keeps its value.
        std::vector<uint8_t> fixed(m_doc.GetFixedData(), m_doc.GetFixedData() + m_doc.GetFixedDataLength());
        WriteSmallScenery(properties, fixed.data());
        // The frame offsets are handed over only when flag 15 is set; without it an empty list is
        // stored, even if the package gave offsets.
        if (!m_doc.SetSmallSceneryParts(
                fixed, properties.HasFlag(15) ? properties.frameOffsets : std::vector<uint8_t>(), group))
            throw std::bad_alloc();
    }

    // With a readable file the member is what that file holds, and header is not used. With no
    // file, or one that cannot be read, the member consists of the header alone, so the group
    // keeps the entry either way.
    void AddMember(const tag_DATHEADER& header, const std::string& file)
    {
        PackageList& members = m_doc.GetPackageList();
        std::unique_ptr<CDatHeader> member;
        if (!file.empty())
            member = ReadPackageObject(file);
        if (!member) {
            member = std::make_unique<CDatHeader>();
            member->SetHeader(header);
        }
        // The index is the member's position, taken before it is added, so the first member gets
        // 0. This holds only while members are appended at the end.
        member->SetIndex(static_cast<int32_t>(members.size()));
        members.push_back(std::move(member));
    }

    // Tries the forms from the most specific to the most general: a "$DAT:" entry, a known
    // costume, then any object id. A costume name missing from kCostumes falls through to the id
    // lookup and, if nothing is found there, is kept and reported like any other unknown entry.
    void ReadEntry(const std::string& entry)
    {
        if (entry.rfind(kDatPrefix, 0) == 0) {
            ReadDatEntry(entry);
            return;
        }
        if (entry.rfind(kCostumePrefix, 0) == 0) {
            const std::string costume = entry.substr(std::strlen(kCostumePrefix));
            for (const Costume& known : kCostumes) {
                if (costume == known.name) {
                    uint8_t* fixed = m_doc.GetFixedData() + kCostumesOffset;
                    // The bit is added to those already set, so several costumes add up and a
                    // repeated one changes nothing. "rct2.peep_animations.entertainer_panda" sets
                    // bit 4, which is 0x10.
                    WriteU32(fixed, ReadU32(fixed) | 1u << known.bit);
                    return;
                }
            }
        }
        // An OpenRCT2 object stands for an original one through its originalId.
        const tag_INSTALLEDOBJECT* object = m_index ? m_index->FindById(entry) : nullptr;
        if (object && object->hasHeader) {
            const tag_INSTALLEDOBJECT* file = m_index->FindDatFile(object->header);
            AddMember(object->header, file ? file->path : std::string());
            return;
        }
        // The entry becomes no member, but its text stays in the identity, where an export of the
        // document can find it.
        m_doc.GetPackageIdentity().entries.push_back(entry);
        m_leftOut.push_back(
            FormatString("the entry %s (%s)", entry.c_str(),
                         object ? "an OpenRCT2 object without an originalId" : "an object that is not installed"));
    }

    void ReadDatEntry(const std::string& entry)
    {
        // "$DAT:" FFFFFFFF "|" NAME: exactly 22 characters, or OpenRCT2 refuses the whole group.
        const std::string flags = entry.substr(5, 8);
        uint8_t name[8];
        // The length must be tested first: it makes entry[13] and substr(14) valid for the tests
        // after it. In "$DAT:00000087|TREES   " the flags are characters 5 to 12, the bar is 13
        // and the name is 14 to 21. With exactly 8 hex digits, stoul below cannot exceed 32 bits.
        if (entry.size() != 22 || entry[13] != '|' ||
            flags.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos ||
            !NameBytes(entry.substr(14), name))
            throw PackageError{FormatString("the entry \"%s\" is not $DAT:FFFFFFFF|NAME    ", entry.c_str())};
        tag_DATHEADER header;
        header.flags = static_cast<uint32_t>(std::stoul(flags, nullptr, 16));
        std::memcpy(header.name, name, 8);
        if (m_index) {
            // The object file of that flags and name; else an OpenRCT2 object standing for one.
            for (const tag_INSTALLEDOBJECT* object : m_index->FindByName(name)) {
                if (object->hasHeader && object->header.flags == header.flags) {
                    if (object->kind == InstalledFileKind::Dat) {
                        AddMember(object->header, object->path);
                        return;
                    }
                }
            }
            for (const tag_INSTALLEDOBJECT* object : m_index->FindByName(name)) {
                if (object->hasHeader && object->header.flags == header.flags) {
                    const tag_INSTALLEDOBJECT* file = m_index->FindDatFile(object->header);
                    AddMember(object->header, file ? file->path : std::string());
                    return;
                }
            }
        }
        // Nothing installed matches, so the member gets just the flags and name of the entry. Its
        // name goes into the list from which ReportLeftOut tells the user about the checksum.
        AddMember(header, std::string());
        std::string shown = entry.substr(14);
        // Removes the padding for display, so "TREES   " is shown as "TREES". A name of blanks
        // alone becomes empty, because npos + 1 is 0.
        shown.erase(shown.find_last_not_of(' ') + 1);
        m_unknownChecksums.push_back(shown);
    }

    void ReadStrings(const Json& value)
    {
        if (!value.is_object())
            WrongType("strings", "an object", value);
        // Only strings.name has a place in the document. Texts under other keys are reported by
        // key and their contents are not looked at or kept.
        for (const auto& [key, texts] : value.items()) {
            if (key != "name") {
                m_leftOut.push_back(FormatString("the texts of strings.%s", key.c_str()));
                continue;
            }
            if (!texts.is_object())
                WrongType("strings.name", "an object of locales and texts", texts);
            for (const auto& [locale, text] : texts.items())
                ReadName(locale, TextOf(text, "strings.name." + locale));
        }
    }

    // A name goes into the string table when its locale has a slot, it holds no zero character and
    // every character can be encoded for that language. Otherwise it is kept in the identity, so
    // one bad name does not refuse the package.
    void ReadName(const std::string& locale, const std::string& text)
    {
        const int slot = SlotOfLocale(locale);
        std::string bytes;
        char32_t refused = 0;
        const bool zero = text.find('\0') != std::string::npos;
        if (slot >= 0 && !zero && EncodeGameText(static_cast<unsigned>(slot), text, bytes, refused)) {
            m_doc.GetStringBlock(1).push_back(tag_SBKEL{static_cast<uint8_t>(slot), std::move(bytes)});
            return;
        }
        // Kept for a package written from the document.
        m_doc.GetPackageIdentity().names.emplace_back(locale, text);
        // The reasons are told apart in the order they were tested. refused has a meaning only in
        // the last branch, because EncodeGameText is not called in the other two.
        if (slot < 0)
            m_leftOut.push_back(
                FormatString("the %s name (no language of the object file is %s)", locale.c_str(), locale.c_str()));
        else if (zero)
            m_leftOut.push_back(FormatString("the %s name (an object file ends a text at U+0000)", locale.c_str()));
        else
            m_leftOut.push_back(FormatString("the %s name ('%s' (U+%04X) cannot be stored in language %d)",
                                             locale.c_str(), GameTextCharToUtf8(refused).c_str(),
                                             static_cast<unsigned>(refused), slot));
    }

    // Appends sprites in the order of the array. One element can add many, as
    // "$RCT2:OBJDATA/NAME.DAT[0..9]" adds ten, so the position in messages counts array elements
    // from 0 and need not equal a sprite's number.
    void ReadImages(const Json& value)
    {
        if (!value.is_array())
            WrongType("images", "an array", value);
        for (size_t i = 0; i < value.size(); ++i) {
            const Json& image = value[i];
            if (image.is_string() && image.get_ref<const std::string&>().rfind("$", 0) == 0)
                ReadOriginalImages(image.get<std::string>());
            else if (image.is_string())
                ReadPicture(i, image.get<std::string>(), Json::object());
            else if (image.is_object() && image.contains("path"))
                ReadPicture(i, TextOf(image["path"], FormatString("the path of image %zu", i)), image);
            else
                throw PackageError{
                    FormatString("image %zu is %s, not a path or an object with a path", i, TypeName(image).c_str())};
            // Tested after each element, since a range's size is known only once it is read.
            // Exactly 4096 images pass.
            if (m_doc.GetImageList().size() > kMaxImages)
                throw PackageError{FormatString("it has more than %zu images", kMaxImages)};
        }
    }

    // Takes ownership and appends. Callers number a sprite with the list's size when they create
    // it, so each must be added before the next is created.
    void AddSprite(std::unique_ptr<CRctImage> sprite)
    {
        ImageList& images = m_doc.GetImageList();
        images.push_back(std::move(sprite));
    }

    // Turns one picture file into one sprite: offsets and palette choice from the JSON, then path
    // check, reading, mapping to the game's colours and encoding of the opaque part. A plain path
    // arrives with an empty object, so it gets offsets of 0 and default options.
    void ReadPicture(size_t position, const std::string& path, const Json& image)
    {
        int32_t offset[2] = {};
        const char* axes[2] = {"x", "y"};
        for (int axis = 0; axis < 2; ++axis) {
            const auto found = image.find(axes[axis]);
            if (found == image.end())
                continue;
            // Offsets must fit the sprite's 16-bit fields. A missing axis is no error and stays 0.
            if (!found->is_number_integer() || found->get<int64_t>() < INT16_MIN || found->get<int64_t>() > INT16_MAX)
                throw PackageError{FormatString("%s of image %zu is not a whole number from %d to %d", axes[axis],
                                                position, INT16_MIN, INT16_MAX)};
            offset[axis] = static_cast<int32_t>(found->get<int64_t>());
        }
        SpriteImportOptions options;
        // Only the text "keep" turns this on; any other text is accepted and leaves the indices to
        // be mapped.
        if (const auto palette = image.find("palette"); palette != image.end())
            options.keepPaletteIndices = TextOf(*palette, FormatString("the palette of image %zu", position)) == "keep";
        // An unknown key refuses the package here, unlike an unknown property, which is only
        // reported.
        for (const auto& [key, ignored] : image.items())
            if (key != "path" && key != "x" && key != "y" && key != "palette")
                throw PackageError{FormatString("image %zu has %s, which is not read (only path, x, y and palette)",
                                                position, key.c_str())};
        if (!SafeRelativePath(path))
            throw PackageError{
                FormatString("the path %s of image %zu is not inside the package", path.c_str(), position)};

        std::vector<uint8_t> bytes;
        std::string error;
        if (!m_files.Read(path, kMaxPackageImageSize, bytes, error))
            throw PackageError{FormatString("image %zu: %s", position, error.c_str())};
        // Recognition goes by the first bytes of the file, not by its extension, and never looks
        // past the end of a short file.
        const ImageFormat* format = RecogniseImage(bytes.data(), std::min(bytes.size(), kImageHeadSize));
        Picture picture;
        if (!format || format->read(bytes.data(), bytes.size(), picture) != PictureReadResult::Ok)
            throw PackageError{
                FormatString("image %zu (%s) is not a PNG or BMP picture that can be read", position, path.c_str())};
        PixelMatrix mapped;
        EncodedSprite encoded;
        if (!MapToGamePalette(picture, options, mapped))
            throw PackageError{FormatString("image %zu (%s) cannot be read", position, path.c_str())};
        auto sprite = std::make_unique<CRctImage>(static_cast<int32_t>(m_doc.GetImageList().size()));
        switch (EncodeOpaquePart(mapped, encoded)) {
        case SpriteEncodeResult::Ok:
            break;
        case SpriteEncodeResult::NoScanlines:
            // A picture without scanlines still becomes a sprite, made from a fresh EncodedSprite.
            // Skipping it would shift the number of every sprite after it.
            encoded = EncodedSprite();
            break;
        case SpriteEncodeResult::TooLarge:
            throw PackageError{
                FormatString("image %zu (%s) is too wide or too tall for a sprite", position, path.c_str())};
        }
        // The picture's top left pixel stands at x, y; the crop moves it by what it took.
        sprite->flags = kScanlineForm;
        sprite->width = static_cast<int16_t>(encoded.width);
        sprite->height = static_cast<int16_t>(encoded.height);
        // With x at -10 and 3 columns cropped on the left, the offset becomes -7, so the visible
        // part stays where it was. The sum is made in 64 bits and clamped: 32767 plus 5 gives
        // 32767 instead of wrapping to a negative number.
        sprite->xOffset =
            static_cast<int16_t>(std::clamp<int64_t>(int64_t{offset[0]} + encoded.left, INT16_MIN, INT16_MAX));
        sprite->yOffset =
            static_cast<int16_t>(std::clamp<int64_t>(int64_t{offset[1]} + encoded.top, INT16_MIN, INT16_MAX));
        if (!sprite->SetData(encoded.data.data(), static_cast<uint32_t>(encoded.data.size())))
            throw std::bad_alloc();
        AddSprite(std::move(sprite));
    }

    // "$RCT2:OBJDATA/NAME.DAT[first..last]" or "[n]": sprites of an original object file.
    void ReadOriginalImages(const std::string& source)
    {
        const size_t open = source.find('[');
        const size_t close = source.rfind(']');
        const std::string file = source.substr(0, open);
        if (source.rfind(kRct2ImagePrefix, 0) != 0 || open == std::string::npos || close != source.size() - 1 ||
            !EndsWithNoCase(file, ".DAT"))
            throw PackageError{FormatString("the image source \"%s\" is not read (only $RCT2:OBJDATA/NAME.DAT[...] "
                                            "and picture files are)",
                                            source.c_str())};
        const std::string range = source.substr(open + 1, close - open - 1);
        // In "[0..1]" the range text is "0..1", dots is 1, first is 0 and last is 1. In "[3]"
        // there are no dots, so last equals first and one sprite is taken.
        const size_t dots = range.find("..");
        unsigned long first = 0, last = 0;
        try {
            size_t used = 0;
            first = std::stoul(range.substr(0, dots), &used);
            // stoul stops quietly at the first character it cannot use, so the count of characters
            // used is compared with the part's length. "5a" is refused instead of being read as 5.
            if (used != (dots == std::string::npos ? range.size() : dots))
                throw std::invalid_argument("range");
            last = first;
            if (dots != std::string::npos) {
                last = std::stoul(range.substr(dots + 2), &used);
                if (used != range.size() - dots - 2)
                    throw std::invalid_argument("range");
            }
        } catch (const std::exception&) {
            throw PackageError{FormatString("the image source \"%s\" has no range of sprites", source.c_str())};
        }
        // Testing last < first first keeps the unsigned subtraction from wrapping. "0..4095" is
        // the longest range from 0 that passes, with 4096 sprites.
        if (last < first || last - first >= kMaxImages)
            throw PackageError{FormatString("the image source \"%s\" has no range of sprites", source.c_str())};

        const std::string datName = file.substr(std::strlen(kRct2ImagePrefix));
        // Drops the four characters of ".DAT", whose presence was checked above. The upper case
        // copy is for the lookup only; the message names the file as the package wrote it.
        const std::string title = datName.substr(0, datName.size() - 4);
        uint8_t name[8];
        std::string upper = title;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        const tag_INSTALLEDOBJECT* installed = nullptr;
        // Without an index, or with a name that does not fit 8 bytes, nothing is found and the
        // package is refused as not installed. Of several object files with the name, the first is
        // used.
        if (m_index && NameBytes(upper, name))
            for (const tag_INSTALLEDOBJECT* object : m_index->FindByName(name))
                if (object->kind == InstalledFileKind::Dat && !installed)
                    installed = object;
        if (!installed)
            throw PackageError{FormatString("its images are those of %s of the original game, which is not installed "
                                            "(in the game folder's ObjData or an object folder)",
                                            datName.c_str())};
        CPLOVEXDoc original;
        if (!original.OnOpenDocument(installed->path))
            throw PackageError{
                FormatString("its images are those of %s, which cannot be read", installed->path.c_str())};
        ImageList& sprites = original.GetImageList();
        // last is the highest number, so this one test covers the whole range before any sprite is
        // copied.
        if (last >= sprites.size())
            throw PackageError{FormatString("%s has %zu sprites, not the %lu to %lu that the package takes",
                                            installed->path.c_str(), sprites.size(), first, last)};
        for (unsigned long i = first; i <= last; ++i) {
            // A new sprite with its own copy of the data and a number of this document, because
            // original and its sprites are gone when the method returns.
            auto sprite = std::make_unique<CRctImage>(static_cast<int32_t>(m_doc.GetImageList().size()));
            const CRctImage& from = *sprites[i];
            sprite->flags = from.flags;
            sprite->width = from.width;
            sprite->height = from.height;
            sprite->xOffset = from.xOffset;
            sprite->yOffset = from.yOffset;
            if (!sprite->SetData(from.GetData().data(), from.GetDataSize()))
                throw std::bad_alloc();
            AddSprite(std::move(sprite));
        }
    }

    CPLOVEXDoc& m_doc;
    std::string m_path;
    // Not owned and may be null. The caller keeps it alive while the package is read; without it
    // no id or name can be matched to an installed object.
    const CObjectIndex* m_index;
    CPackageFiles m_files;
    std::vector<std::string> m_leftOut;
    std::vector<std::string> m_unknownChecksums;
    bool m_smallScenery = false;
};

} // namespace

// Decides whether a path goes to this reader, looking at no more than its first 8 bytes. A
// .parkobj or .json file is accepted by name alone, so a damaged one gets this reader's message
// instead of being tried as something else.
bool IsParkObjPackage(const std::string& path)
{
    if (IsDirectory(path))
        return IsRegularFile(JoinPath(path, "object.json"));
    if (EndsWithNoCase(path, ".parkobj") || EndsWithNoCase(path, ".json"))
        return IsRegularFile(path);
    // A template's first byte is whatever its encoding starts with, a brace among them.
    if (EndsWithNoCase(path, ".dax"))
        return false;
    uint8_t head[8] = {};
    CInputFile file;
    if (!file.Open(path))
        return false;
    // A file shorter than 8 bytes is read only as far as it goes; the tests below use size so that
    // they do not judge bytes that were not read.
    const auto size = static_cast<size_t>(std::min<uint64_t>(file.Size(), sizeof head));
    const bool read = file.Read(head, size);
    file.Close();
    if (!read)
        return false;
    if (size >= 4 && std::memcmp(head, "PK\3\4", 4) == 0)
        return true;
    // An object file never begins with '{' (type 11): the text of an object.json of another name.
    const size_t at = size >= 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    return at < size && head[at] == '{';
}

// Turns every exception of the reader into a message in error, and empties the document on each
// failure, since fields read before the refusal are already in it. What was left out is reported
// only after the whole package was read.
bool ReadParkObjPackage(CPLOVEXDoc& doc, const std::string& path, const CObjectIndex* index, std::string& error)
{
    try {
        CPackageReader reader(doc, path, index);
        reader.Read();
        reader.ReportLeftOut();
        return true;
    } catch (const PackageError& refusal) {
        error = FormatString("%s is not an OpenRCT2 package that can be opened: %s.", FileNameOf(path).c_str(),
                             refusal.what.c_str());
    } catch (const std::bad_alloc&) {
        error = kNoMemoryForChunk;
    } catch (const std::exception& other) {
        error = FormatString("%s is not an OpenRCT2 package that can be opened: %s.", FileNameOf(path).c_str(),
                             other.what());
    }
    doc.DeleteContents();
    return false;
}

// Registers the two functions with CPLOVEXDoc. The reader asks for the index each time a package
// is read, so it uses the one current then and not the one at registration.
void InstallParkObjReader(std::function<std::shared_ptr<const CObjectIndex>()> index)
{
    DocumentReader reader;
    reader.recognise = IsParkObjPackage;
    reader.read = [index = std::move(index)](CPLOVEXDoc& doc, const std::string& path, std::string& error) {
        // The shared pointer keeps the index alive for the whole read, even if its owner replaces
        // it meanwhile. An empty function gives no index, and the package is then read without
        // one.
        const std::shared_ptr<const CObjectIndex> current = index ? index() : nullptr;
        return ReadParkObjPackage(doc, path, current.get(), error);
    };
    CPLOVEXDoc::SetPackageReader(std::move(reader));
}
