// A scenery group as an OpenRCT2 object package: object.json built from the document, the tab
// images as the object file holds them, packed into a Zip archive.
#include "export/ParkObjExport.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>

#include <nlohmann/json.hpp>

#include "checks/ObjectIndex.h"
#include "checks/OpenRct2Names.h"
#include "container/ObjectType.h"
#include "document/CPLOVEXDoc.h"
#include "document/ObjectTypes.h"
#include "export/SmallSceneryJson.h"
#include "framework/Format.h"
#include "framework/GameText.h"
#include "framework/LittleEndian.h"
#include "framework/Messages.h"
#include "framework/Paths.h"

namespace {

using Json = nlohmann::ordered_json;

// Both offsets lie in a group's 270 bytes of fixed data. The costume bits are the u32 in bytes 266
// to 269, the very last ones, so the length has to be checked before they are read.
constexpr size_t kPriorityOffset = 0x108;
constexpr size_t kCostumesOffset = 0x10A;
// "$DAT:" takes 5 characters, the flags 8 hexadecimal digits, the bar 1 and the name 8, which
// makes 22.
constexpr size_t kDatEntryLength = 22;
// OpenRCT2 refuses images larger than this in either direction.
constexpr int kMaxImageSize = 256;

// The entertainer costumes a group offers, by their bit in the u32 at 0x10A.
struct Costume {
    unsigned bit;
    const char* name;
};
// MakeEntries appends these names to a common prefix, and reports set bits that have no row here
// as left out.
constexpr Costume kCostumes[] = {
    {4, "panda"},   {5, "tiger"},      {6, "elephant"}, {7, "roman"},    {8, "gorilla"}, {9, "snowman"},
    {10, "knight"}, {11, "astronaut"}, {12, "bandit"},  {13, "sheriff"}, {14, "pirate"},
};

// A text counts only up to its first zero byte, so bytes after it do not cause a message about
// undecodable text. The view points into text and must not outlive it.
std::string_view StoredPart(const std::string& text)
{
    const size_t zero = text.find('\0');
    return std::string_view(text).substr(0, zero == std::string::npos ? text.size() : zero);
}

std::string LanguageLabel(unsigned language)
{
    const std::string_view locale = GameTextLocale(language);
    if (locale.empty())
        return FormatString("language %u", language);
    return FormatString("language %u (%.*s)", language, static_cast<int>(locale.size()), locale.data());
}

std::string HexU32(uint32_t value) { return FormatString("%08X", value); }

std::string JoinedNumbers(const std::vector<unsigned>& values)
{
    std::vector<std::string> items;
    for (const unsigned value : values)
        items.push_back(FormatString("%u", value));
    return Joined(items);
}

// An empty path matches nothing, so without a file to replace every installed object of the id
// counts as a conflict. Equal spelling is tested first because equivalent looks at the file system
// and fails for files that do not exist; with the error argument it then returns false instead of
// throwing.
bool SamePath(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    if (a == b)
        return true;
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

// The installed OpenRCT2 objects of an id (a .DAT has none).
std::vector<const tag_INSTALLEDOBJECT*> ObjectsWithId(const CObjectIndex& index, const std::string& id)
{
    // The result points at the index's own entries, so it may be used only as long as the index
    // lives and is not changed.
    std::vector<const tag_INSTALLEDOBJECT*> found;
    for (const tag_INSTALLEDOBJECT& object : index.GetObjects())
        if (object.kind != InstalledFileKind::Dat && object.id == id)
            found.push_back(&object);
    return found;
}

// The name bytes without trailing blanks or zero bytes.
std::string NameWithoutTrailingBlanks(const uint8_t name[8])
{
    size_t length = 8;
    while (length > 0 && (name[length - 1] == ' ' || name[length - 1] == 0))
        --length;
    return std::string(reinterpret_cast<const char*>(name), length);
}

// Valid UTF-8 is what the JSON writer takes; the check is the writer's own.
bool IsJsonText(const std::string& text)
{
    // dump throws on invalid UTF-8. Testing each text beforehand lets the export name the one at
    // fault, instead of failing as a whole when the finished object.json is written.
    try {
        (void)Json(text).dump();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Builds the content of one package from one document. Build checks the type and the image count,
// then runs MakeIdentity, MakeEntries, MakeImage and MakeNames, and puts the JSON together only if
// all of them succeeded. Each step reports its own problems and returns false, but later steps
// still run, so that the user sees all the problems at once. The id and originalId that
// MakeIdentity works out are kept in members until the JSON is written.
class CParkObjBuilder {
public:
    CParkObjBuilder(CPLOVEXDoc& doc, const tag_PARKOBJOPTIONS& options) : m_doc(doc), m_options(options) {}

    bool Build(tag_PARKOBJCONTENT& content)
    {
        // Set before anything else, since Noun and the branches below depend on it.
        m_smallScenery = m_doc.GetType() == ObjectType::SmallScenery;
        // The length test matters as much as the type: the priority and the costumes are later
        // read at fixed offsets without another check.
        if (!DescribeObjectType(m_doc.GetType()).exportsParkObj ||
            m_doc.GetFixedDataLength() != DescribeObjectType(m_doc.GetType()).fixedDataSize) {
            ShowError("Only scenery groups and small scenery objects can be exported for OpenRCT2.");
            return false;
        }
        const size_t sprites = m_doc.GetImageList().size();
        size_t images = 2;
        if (m_smallScenery) {
            // The needed number is only a minimum for small scenery. All sprites of the document
            // are exported, so extra ones keep their positions, whereas a group exports just its
            // first two.
            const size_t needed = SmallSceneryImagesNeeded(m_doc.GetSmallScenery());
            if (sprites < needed) {
                ShowError(FormatString("The object cannot be exported for OpenRCT2: it has %zu image%s, and its flags "
                                       "call for %zu (4 view directions, 4 more for glass or an overlay, 4 for each "
                                       "animation frame).",
                                       sprites, sprites == 1 ? "" : "s", needed));
                return false;
            }
            images = sprites;
        } else if (sprites < 2) {
            ShowError(FormatString("The group cannot be exported for OpenRCT2: it has %zu sprite%s, and OpenRCT2 "
                                   "needs two, the tab (sprite 0) and the tab pressed (sprite 1).",
                                   sprites, sprites == 1 ? "" : "s"));
            return false;
        }
        // The three lists are sized here because MakeImage stores by position and does not append.
        // Index i stands for the same sprite in all of them.
        content.images.assign(images, DisplayImage{});
        content.imageX.assign(images, 0);
        content.imageY.assign(images, 0);
        // From here on each call stands to the left of "&& ok", so it runs even after an earlier
        // failure. Turning the operands round would hide the later messages.
        bool ok = MakeIdentity();
        Json entries = Json::array();
        if (!m_smallScenery)
            ok = MakeEntries(entries) && ok;
        for (size_t i = 0; i < images; ++i)
            ok = MakeImage(static_cast<int>(i), content) && ok;
        Json names = Json::object();
        ok = MakeNames(names) && ok;
        // A failed build may leave pictures and offsets in content already; objectJson is assigned
        // only at the end. A caller should use content only when the result is true.
        if (!ok)
            return false;

        // ordered_json keeps the order of insertion, so the order of these assignments is the
        // order of the keys in object.json.
        Json root;
        root["id"] = m_id;
        root["authors"] = m_options.authors;
        root["version"] = m_options.version;
        if (m_options.originalId)
            root["originalId"] = m_originalId;
        root["sourceGame"] = "custom";
        if (m_smallScenery) {
            root["objectType"] = "scenery_small";
            root["properties"] = SmallSceneryPropertiesJson(m_doc.GetSmallScenery());
            // The key is left out altogether when the object names no group, rather than written
            // as an empty string.
            if (const std::string group = PrimaryGroupId(); !group.empty())
                root["properties"]["sceneryGroup"] = group;
        } else {
            root["objectType"] = "scenery_group";
            root["properties"]["entries"] = std::move(entries);
            root["properties"]["priority"] = m_doc.GetFixedData()[kPriorityOffset];
        }
        Json imageList = Json::array();
        // The number in each path is the position in content.images, so whoever stores the
        // pictures must number them the same way.
        for (size_t i = 0; i < images; ++i)
            imageList.push_back(Json{{"path", FormatString("images/%zu.png", i)},
                                     {"x", content.imageX[i]},
                                     {"y", content.imageY[i]},
                                     {"palette", "keep"}});
        root["images"] = std::move(imageList);
        root["strings"]["name"] = std::move(names);
        content.objectJson = root.dump(4) + "\n";
        return true;
    }

private:
    // Lets the messages of both object types share one wording.
    const char* Noun() const { return m_smallScenery ? "object" : "group"; }

    // The primary group by the id of the installed OpenRCT2 object of its name, or by its name, by
    // which OpenRCT2 knows an object file; "" when the object names none.
    std::string PrimaryGroupId() const
    {
        const tag_DATHEADER& group = m_doc.GetSceneryGroupHeader();
        const std::string name = NameWithoutTrailingBlanks(group.name);
        if (name.empty())
            return "";
        // The index is optional, and an installed object is used only if it has an id that can be
        // written as JSON. In every other case the group's own name serves.
        if (const tag_INSTALLEDOBJECT* installed = m_options.index ? m_options.index->FindOpenRct2Object(group) : nullptr;
            installed && !installed->id.empty() && IsJsonText(installed->id))
            return installed->id;
        const std::string text = DecodeGameText(0, name);
        if (!IsJsonText(text))
            return "";
        return text;
    }

    // Settles m_id and m_originalId and checks the identity options. It does not stop at the first
    // problem, and returns false if any error was shown.
    bool MakeIdentity()
    {
        bool ok = true;
        m_id = m_options.id.empty() ? DefaultParkObjId(m_doc) : m_options.id;
        if (!IsJsonText(m_id)) {
            ShowError("The id of the OpenRCT2 object is not valid UTF-8 text.");
            ok = false;
        }
        if (!IsParkObjVersion(m_options.version)) {
            // The version itself goes into the message only if it is valid UTF-8; a question mark
            // stands in for it otherwise.
            ShowError(FormatString("The version \"%s\" of the OpenRCT2 object is not %s.",
                                   IsJsonText(m_options.version) ? m_options.version.c_str() : "?",
                                   kParkObjVersionForm));
            ok = false;
        }
        // Without an index nothing is known of installed objects, and the check is skipped. The
        // file named by m_options.replacing does not count, so that a package can be written over
        // itself.
        if (m_options.index && IsJsonText(m_id)) {
            if (const tag_INSTALLEDOBJECT* other = FindParkObjIdConflict(*m_options.index, m_id, m_options.replacing)) {
                ShowError(ParkObjIdConflictMessage(m_id, other->path));
                ok = false;
            }
        }
        for (const std::string& author : m_options.authors) {
            if (!IsJsonText(author)) {
                ShowError("An author of the OpenRCT2 object is not valid UTF-8 text.");
                ok = false;
                break;
            }
        }
        // This only warns and leaves ok alone: the package is valid, but its object may be listed
        // twice.
        if (!m_options.originalId && m_options.index)
            WarnOfInstalledObjectFile();
        // An originalId that came with the package is repeated exactly, without the name checks
        // below. Otherwise one is derived from the header the document's object file has or would
        // get.
        if (m_options.originalId && !m_doc.GetPackageIdentity().originalId.empty()) {
            m_originalId = m_doc.GetPackageIdentity().originalId;
        } else if (m_options.originalId) {
            const tag_DATHEADER header = ExpectedGroupHeader(m_doc);
            m_originalId = FormatOriginalId(header);
            if (NameWithoutTrailingBlanks(header.name).empty()) {
                ShowError(FormatString("The originalId of the %s cannot be written: it has no name yet. Save it as "
                                       "an object file first.",
                                       Noun()));
                // A name byte of 0x80 or more takes at least two bytes in UTF-8, which would upset
                // the fixed length, so only ASCII names pass.
                ok = false;
            } else if (!IsOneBytePerCharacter(header.name)) {
                ShowError(FormatString(
                    "The originalId of the %s cannot be written: its name \"%s\" holds "
                    "characters other than ASCII, and OpenRCT2 needs exactly 26 characters.",
                    Noun(), DecodeGameText(0, std::string(reinterpret_cast<const char*>(header.name), 8)).c_str()));
                ok = false;
            }
        }
        return ok;
    }

    // OpenRCT2 lists a .DAT of the group's name and a package without originalId side by side.
    void WarnOfInstalledObjectFile()
    {
        const tag_DATHEADER header = ExpectedGroupHeader(m_doc);
        if (NameWithoutTrailingBlanks(header.name).empty())
            return;
        for (const tag_INSTALLEDOBJECT* object : m_options.index->FindByName(header.name)) {
            // An entry of the same name counts only if it is an object file of the document's own
            // type. One warning is enough, so the loop ends at the first match.
            if (object->kind != InstalledFileKind::Dat || object->header.GetType() != m_doc.GetType())
                continue;
            ShowWarning(FormatString("The %s's object file is installed as %s: without originalId OpenRCT2 "
                                     "lists both it and the package, and the %s appears twice. Writing originalId "
                                     "(--original-id, or \"Replace the group's .DAT in existing parks\") avoids "
                                     "that.",
                                     Noun(), object->path.c_str(), Noun()));
            return;
        }
    }

    static bool IsOneBytePerCharacter(const uint8_t name[8])
    {
        for (int i = 0; i < 8; ++i)
            if (name[i] >= 0x80)
                return false;
        return true;
    }

    // Fills the list in a fixed order: the members in the document's order, then entries kept from
    // the opened package, then the costumes. A member that cannot be named is reported and
    // skipped, and the loop goes on to find further ones.
    bool MakeEntries(Json& entries)
    {
        bool ok = true;
        const PackageList& members = m_doc.GetPackageList();
        for (size_t i = 0; i < members.size(); ++i) {
            const tag_DATHEADER& header = members[i]->GetHeader();
            // An installed OpenRCT2 object is named by its id; only members without a usable one
            // fall back to the "$DAT:" form.
            if (const tag_INSTALLEDOBJECT* installed =
                    m_options.index ? m_options.index->FindOpenRct2Object(header) : nullptr;
                installed && !installed->id.empty() && IsJsonText(installed->id)) {
                entries.push_back(installed->id);
                continue;
            }
            const std::string entry = DatMemberEntry(header);
            // The length is counted in UTF-8 bytes, so a name with a non-ASCII character comes out
            // longer than 22 and is refused here.
            if (entry.size() != kDatEntryLength) {
                ShowError(FormatString("Package DAT %zu cannot be named in object.json: its entry \"%s\" is %zu "
                                       "bytes long, and OpenRCT2 needs exactly %zu (a name of 8 ASCII characters).",
                                       i, entry.c_str(), entry.size(), kDatEntryLength));
                ok = false;
                continue;
            }
            entries.push_back(entry);
        }
        // Entries already in the list are not added again, so a kept entry that is also a member
        // appears once.
        for (const std::string& kept : m_doc.GetPackageIdentity().entries)
            if (IsJsonText(kept) && std::find(entries.begin(), entries.end(), Json(kept)) == entries.end())
                entries.push_back(kept);
        // Each bit that has a name is cleared as it is handled, and what remains has none.
        // 0x00008030 adds the panda (bit 4) and the tiger (bit 5), leaves 0x00008000, and the
        // message then names bit 15.
        uint32_t costumes = ReadU32(m_doc.GetFixedData() + kCostumesOffset);
        for (const Costume& costume : kCostumes) {
            if (costumes >> costume.bit & 1u)
                entries.push_back(std::string("rct2.peep_animations.entertainer_") + costume.name);
            costumes &= ~(1u << costume.bit);
        }
        std::vector<unsigned> others;
        for (unsigned bit = 0; bit < 32; ++bit)
            if (costumes >> bit & 1u)
                others.push_back(bit);
        if (!others.empty())
            ShowMessage(FormatString("Left out of the OpenRCT2 object, which has entertainer costumes only for the "
                                     "bits 4-14: the costume bit%s %s of the group.",
                                     others.size() == 1 ? "" : "s", JoinedNumbers(others).c_str()));
        return ok;
    }

    // Works on a copy owned by this method, so the name given to it does not reach the document.
    // The slot at position must exist already; it is filled only when every check has passed.
    bool MakeImage(int position, tag_PARKOBJCONTENT& content)
    {
        std::unique_ptr<CRctImage> sprite = m_doc.CopyFramedSprite(static_cast<size_t>(position));
        // A sprite without a name gets one from its position, because the messages below print it.
        // Failing to copy or to set the name is reported as a lack of memory.
        if (!sprite || (sprite->GetName().empty() && !sprite->SetName(FormatString("Image %d", position)))) {
            ShowError(FormatString("Sprite %d cannot be exported for OpenRCT2: there is not enough memory.", position));
            return false;
        }
        if (sprite->width > kMaxImageSize || sprite->height > kMaxImageSize) {
            ShowError(FormatString("Sprite %d (%s) cannot be exported for OpenRCT2: at %d x %d pixels it is larger "
                                   "than the %d x %d that OpenRCT2 takes.",
                                   position, sprite->GetName().c_str(), sprite->width, sprite->height, kMaxImageSize,
                                   kMaxImageSize));
            return false;
        }
        const DisplayImage* image = sprite->GetDisplayBitmap();
        if (!image) {
            ShowError(FormatString("Sprite %d (%s) cannot be exported for OpenRCT2: it has no picture that can be "
                                   "shown.",
                                   position, sprite->GetName().c_str()));
            return false;
        }
        // The picture is copied by value because sprite is destroyed when the method returns.
        content.images[position] = *image;
        content.imageX[position] = sprite->xOffset;
        content.imageY[position] = sprite->yOffset;
        return true;
    }

    // Every player language is to see the name it sees in the group's object file: each
    // language's name as OpenRCT2 picks it, and a name of no language (which OpenRCT2 shows after
    // the player's own language and en-GB) as the en-GB name when there is none.
    bool MakeNames(Json& names)
    {
        const StringBlock& strings = m_doc.GetStringBlock(1);
        // The first four lists gather labels for one message each at the end, so that ten similar
        // texts give one message and not ten. noLocale holds positions instead, because it is
        // sorted before its labels are made.
        std::vector<std::string> hidden, skipped, undecodable, empty;
        std::vector<size_t> noLocale;
        const std::vector<tag_SHOWNNAME> shown = OpenRct2ShownNames(strings);
        const bool hasEnglish =
            std::any_of(shown.begin(), shown.end(), [](const tag_SHOWNNAME& name) { return name.locale == "en-GB"; });
        for (const tag_SHOWNNAME& name : shown) {
            const tag_SBKEL& element = strings[name.element];
            const std::string label = LanguageLabel(element.language);
            // With an en-GB name present, a text without a locale has no key left to go under. It
            // is reported as left out, together with the texts hidden behind it.
            if (name.locale.empty() && hasEnglish) {
                noLocale.push_back(name.element);
                noLocale.insert(noLocale.end(), name.hidden.begin(), name.hidden.end());
                continue;
            }
            for (const size_t other : name.hidden)
                hidden.push_back(LanguageLabel(strings[other].language));
            if (name.locale.empty()) {
                ShowMessage(FormatString("The text of %s is written as the en-GB name of the OpenRCT2 object: it "
                                         "belongs to no language of OpenRCT2, which shows it to players whose "
                                         "language has no name, as it shows an en-GB name.",
                                         label.c_str()));
            }
            // The en-GB key cannot overwrite a real English name here, since a text without a
            // locale gets this far only when hasEnglish is false.
            const std::string key = name.locale.empty() ? "en-GB" : name.locale;
            if (!IsGameTextDecodable(element.language, StoredPart(element.text)))
                undecodable.push_back(label);
            if (name.text.empty())
                empty.push_back(label);
            names[key] = name.text;
        }
        for (const size_t position : OpenRct2SkippedTexts(strings))
            skipped.push_back(LanguageLabel(strings[position].language));
        // Elements of language 0xFF are collected from the block itself. As the list now has two
        // sources, sorting brings the labels back into the order of the string block.
        for (size_t i = 0; i < strings.size(); ++i)
            if (strings[i].language == 0xFF)
                noLocale.push_back(i);
        std::sort(noLocale.begin(), noLocale.end());
        std::vector<std::string> noLocaleLabels;
        for (const size_t position : noLocale)
            noLocaleLabels.push_back(LanguageLabel(strings[position].language));
        if (!noLocale.empty())
            ShowMessage(FormatString("Left out of the OpenRCT2 object, which has no locale for %s and shows the en-GB "
                                     "name in %s place: the text of %s.",
                                     noLocale.size() == 1 ? "it" : "them", noLocale.size() == 1 ? "its" : "their",
                                     Joined(noLocaleLabels).c_str()));
        if (!hidden.empty())
            ShowMessage(FormatString("Left out of the OpenRCT2 object, which shows one text of a language, the first "
                                     "in alphabetical order (capitals and small letters alike): a further text of %s.",
                                     Joined(hidden).c_str()));
        if (!skipped.empty())
            ShowMessage(FormatString("Left out of the OpenRCT2 object, which skips names of nothing but spaces and "
                                     "tabs: the text of %s.",
                                     Joined(skipped).c_str()));
        if (!empty.empty())
            ShowMessage(FormatString("Written as an empty name, as OpenRCT2 shows it from the object file: the text "
                                     "of %s, which holds nothing but white space and line breaks.",
                                     Joined(empty).c_str()));
        if (!undecodable.empty())
            ShowMessage(FormatString("The text of %s holds bytes that its language cannot decode; they are written "
                                     "as U+FFFD.",
                                     Joined(undecodable).c_str()));
        // Names kept from the package only fill locales that the document's own strings left open,
        // so an edited text wins over the one the package had.
        for (const auto& [locale, text] : m_doc.GetPackageIdentity().names)
            if (IsJsonText(locale) && IsJsonText(text) && !names.contains(locale))
                names[locale] = text;
        // Tested after the package's names are added, so a document whose only names come from
        // there can still be exported.
        if (names.empty()) {
            ShowError(FormatString("The %s cannot be exported for OpenRCT2: it has no name in a language that "
                                   "OpenRCT2 reads (languages 0-11 and 13).",
                                   Noun()));
            return false;
        }
        return true;
    }

    CPLOVEXDoc& m_doc;
    // Held by reference like the document, so both must outlive the builder.
    const tag_PARKOBJOPTIONS& m_options;
    std::string m_id;
    std::string m_originalId;
    bool m_smallScenery = false;
};

} // namespace

// Carries over what the package the document came from said about itself. An empty version leaves
// the default of the options in place, and originalId is switched on only if the package had one.
tag_PARKOBJOPTIONS ProposedParkObjOptions(const CPLOVEXDoc& doc)
{
    tag_PARKOBJOPTIONS options;
    const tag_PACKAGEIDENTITY& identity = doc.GetPackageIdentity();
    options.id = identity.id;
    options.authors = identity.authors;
    if (!identity.version.empty())
        options.version = identity.version;
    options.originalId = !identity.originalId.empty();
    return options;
}

// A quick test by type and image count that shows no message. True does not promise success: Build
// also checks the length of the fixed data, the size of each picture, the names and the identity.
bool CanExportParkObj(const CPLOVEXDoc& doc)
{
    if (!DescribeObjectType(doc.GetType()).exportsParkObj)
        return false;
    const size_t needed =
        doc.GetType() == ObjectType::SmallScenery ? SmallSceneryImagesNeeded(doc.GetSmallScenery()) : 2;
    return doc.GetImageList().size() >= needed;
}

// Tries the most certain source first. An unmodified document with a path that is not a template
// already has its header. Otherwise the header is predicted for the known object file path, then
// for the document's own path, and last for an empty path, where the name may come out blank and
// callers have to check it.
tag_DATHEADER ExpectedGroupHeader(CPLOVEXDoc& doc)
{
    if (!doc.IsTemplate() && !doc.IsModified() && !doc.GetPathName().empty())
        return doc.GetObjectHeader();
    if (!doc.GetObjectFilePath().empty())
        return doc.PredictObjectHeader(doc.GetObjectFilePath());
    if (!doc.IsTemplate() && !doc.GetPathName().empty())
        return doc.PredictObjectHeader(doc.GetPathName());
    return doc.PredictObjectHeader(std::string());
}

// Prefers the name from the expected header, then the document's title, then the plain word
// "group", so the result can serve in an id even for a new document.
std::string ParkObjGroupName(CPLOVEXDoc& doc)
{
    const std::string name = NameWithoutTrailingBlanks(ExpectedGroupHeader(doc).name);
    if (!name.empty())
        return DecodeGameText(0, name);
    // The title comes from a file name, which is already UTF-8 text where the system names files so.
    const std::string& title = doc.GetTitle();
    if (title.empty())
        return "group";
    // Title bytes that are not valid UTF-8 are decoded as a text of language 0, so that they can
    // still be written to JSON.
    return IsJsonText(title) ? title : DecodeGameText(0, title);
}

std::string DefaultParkObjId(CPLOVEXDoc& doc)
{
    const char* kind = doc.GetType() == ObjectType::SmallScenery ? "scenery_small" : "scenery_group";
    // A group whose header name is "MYGROUP" gets "custom.scenery_group.mygroup".
    return std::string("custom.") + kind + "." + ToLowerAscii(ParkObjGroupName(doc));
}

// All 8 name bytes are used, trailing spaces included, because the entry has a fixed length. Flags
// 0x87 and the name SCGTREES give "$DAT:00000087|SCGTREES".
std::string DatMemberEntry(const tag_DATHEADER& header)
{
    return "$DAT:" + HexU32(header.flags) + "|" +
           DecodeGameText(0, std::string_view(reinterpret_cast<const char*>(header.name), 8));
}

bool IsParkObjVersion(const std::string& version)
{
    constexpr size_t kMaxFields = 3;
    constexpr unsigned long kMaxField = 65535;
    size_t fields = 0;
    for (size_t at = 0; at <= version.size(); ++fields) {
        const size_t dot = std::min(version.find('.', at), version.size());
        const std::string field = version.substr(at, dot - at);
        // The order of the tests protects stoul: by the time it runs, the field is one to five
        // digits, so it can neither throw nor overflow, and only the limit remains to be checked
        // (65536 is refused).
        if (field.empty() || field.size() > 5 || field.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(field) > kMaxField)
            return false;
        at = dot + 1;
    }
    return fields >= 1 && fields <= kMaxFields;
}

std::string ParkObjIdConflictMessage(const std::string& id, const std::string& path)
{
    return FormatString("The id %s is already the id of the installed object %s: OpenRCT2 would report an object "
                        "conflict and leave the package out. Choose another id, or write the package over that file.",
                        id.c_str(), path.c_str());
}

// Returns the first installed object that has the id and is not the file about to be replaced, or
// null when the id is free. The result points into the index.
const tag_INSTALLEDOBJECT* FindParkObjIdConflict(const CObjectIndex& index, const std::string& id,
                                                 const std::string& replacing)
{
    for (const tag_INSTALLEDOBJECT* object : ObjectsWithId(index, id))
        if (!SamePath(object->path, replacing))
            return object;
    return nullptr;
}

bool BuildParkObjContent(CPLOVEXDoc& doc, const tag_PARKOBJOPTIONS& options, tag_PARKOBJCONTENT& content)
{
    try {
        // Asked before any building starts, and its refusal is shown as the document words it.
        if (std::string refusal; !doc.CheckNothingMissing("Package not exported", refusal)) {
            ShowError(refusal);
            return false;
        }
        CParkObjBuilder builder(doc, options);
        // Errors thrown while building, by the JSON writer for instance, are turned into a message
        // and the result false. bad_alloc derives from std::exception, so its handler must stand
        // first to keep its own wording.
        return builder.Build(content);
    } catch (const std::bad_alloc&) {
        ShowError("The group cannot be exported for OpenRCT2: there is not enough memory.");
    } catch (const std::exception& error) {
        ShowError(FormatString("The group cannot be exported for OpenRCT2: %s", error.what()));
    }
    return false;
}
