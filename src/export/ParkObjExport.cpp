// A scenery group as an OpenRCT2 object package: object.json built from the document, the tab
// images as the object file holds them, packed into a Zip archive.
#include "export/ParkObjExport.h"

#include <algorithm>
#include <exception>
#include <new>

#include <nlohmann/json.hpp>

#include "checks/ObjectIndex.h"
#include "container/ObjectType.h"
#include "document/CPLOVEXDoc.h"
#include "framework/Format.h"
#include "framework/GameText.h"
#include "framework/LittleEndian.h"
#include "framework/Messages.h"
#include "framework/Paths.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr size_t kPriorityOffset = 0x108;
constexpr size_t kCostumesOffset = 0x10A;
constexpr size_t kDatEntryLength = 22;
// OpenRCT2 refuses images larger than this in either direction.
constexpr int kMaxImageSize = 256;

// The entertainer costumes a group offers, by their bit in the u32 at 0x10A.
struct Costume {
    unsigned bit;
    const char* name;
};
constexpr Costume kCostumes[] = {
    {4, "panda"},   {5, "tiger"},      {6, "elephant"}, {7, "roman"},    {8, "gorilla"}, {9, "snowman"},
    {10, "knight"}, {11, "astronaut"}, {12, "bandit"},  {13, "sheriff"}, {14, "pirate"},
};

std::string_view StoredText(const std::string& text)
{
    const size_t zero = text.find('\0');
    return std::string_view(text).substr(0, zero == std::string::npos ? text.size() : zero);
}

// Decodes one UTF-8 sequence at `at` of valid UTF-8 text.
char32_t NextCodePoint(std::string_view text, size_t& at)
{
    const auto lead = static_cast<uint8_t>(text[at]);
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
    char32_t cp = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t i = 1; i < length && at + i < text.size(); ++i)
        cp = cp << 6 | (static_cast<uint8_t>(text[at + i]) & 0x3F);
    at += length;
    return cp;
}

bool IsWhiteSpace(char32_t cp)
{
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

// The text without leading and trailing white space, as OpenRCT2 reads the names of an object file.
std::string TrimmedText(const std::string& utf8)
{
    size_t begin = utf8.size();
    size_t end = 0;
    for (size_t at = 0; at < utf8.size();) {
        const size_t start = at;
        if (!IsWhiteSpace(NextCodePoint(utf8, at))) {
            begin = std::min(begin, start);
            end = at;
        }
    }
    return begin < end ? utf8.substr(begin, end - begin) : std::string();
}

std::string LanguageLabel(unsigned language)
{
    const std::string_view locale = GameTextLocale(language);
    if (locale.empty())
        return FormatString("language %u", language);
    return FormatString("language %u (%.*s)", language, static_cast<int>(locale.size()), locale.data());
}

std::string Joined(const std::vector<std::string>& items)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

std::string HexU32(uint32_t value) { return FormatString("%08X", value); }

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
    try {
        (void)Json(text).dump();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

class CParkObjBuilder {
public:
    CParkObjBuilder(CPLOVEXDoc& doc, const tag_PARKOBJOPTIONS& options) : m_doc(doc), m_options(options) {}

    bool Build(tag_PARKOBJCONTENT& content)
    {
        if (m_doc.GetType() != ObjectType::SceneryGroup || m_doc.GetFixedDataLength() < CPLOVEXDoc::kGroupFixedSize) {
            ShowError("Only scenery groups can be exported for OpenRCT2.");
            return false;
        }
        const size_t sprites = m_doc.GetImageList().size();
        if (sprites < 2) {
            ShowError(FormatString("The group cannot be exported for OpenRCT2: it has %zu sprite%s, and OpenRCT2 "
                                   "needs two, the tab (sprite 0) and the tab pressed (sprite 1).",
                                   sprites, sprites == 1 ? "" : "s"));
            return false;
        }
        bool ok = MakeIdentity();
        Json entries = Json::array();
        ok = MakeEntries(entries) && ok;
        for (int i = 0; i < 2; ++i)
            ok = MakeImage(i, content) && ok;
        Json names = Json::object();
        ok = MakeNames(names) && ok;
        if (!ok)
            return false;

        Json root;
        root["id"] = m_id;
        root["authors"] = m_options.authors;
        root["version"] = m_options.version;
        if (m_options.originalId)
            root["originalId"] = m_originalId;
        root["sourceGame"] = "custom";
        root["objectType"] = "scenery_group";
        root["properties"]["entries"] = std::move(entries);
        root["properties"]["priority"] = m_doc.GetFixedData()[kPriorityOffset];
        Json images = Json::array();
        for (int i = 0; i < 2; ++i)
            images.push_back(Json{{"path", FormatString("images/%d.png", i)},
                                  {"x", content.imageX[i]},
                                  {"y", content.imageY[i]},
                                  {"palette", "keep"}});
        root["images"] = std::move(images);
        root["strings"]["name"] = std::move(names);
        content.objectJson = root.dump(4) + "\n";
        return true;
    }

private:
    bool MakeIdentity()
    {
        bool ok = true;
        m_id = m_options.id.empty() ? DefaultParkObjId(m_doc) : m_options.id;
        if (!IsJsonText(m_id)) {
            ShowError("The id of the OpenRCT2 object is not valid UTF-8 text.");
            ok = false;
        }
        if (m_options.version.empty() || !IsJsonText(m_options.version)) {
            ShowError("The version of the OpenRCT2 object must be a text such as \"1.0\".");
            ok = false;
        }
        for (const std::string& author : m_options.authors) {
            if (!IsJsonText(author)) {
                ShowError("An author of the OpenRCT2 object is not valid UTF-8 text.");
                ok = false;
                break;
            }
        }
        if (m_options.originalId) {
            const tag_DATHEADER header = ExpectedGroupHeader(m_doc);
            m_originalId = FormatOriginalId(header);
            if (NameWithoutTrailingBlanks(header.name).empty()) {
                ShowError("The originalId of the group cannot be written: it has no name yet. Save it as an object "
                          "file first.");
                ok = false;
            } else if (!IsOneBytePerCharacter(header.name)) {
                ShowError(FormatString(
                    "The originalId of the group cannot be written: its name \"%s\" holds "
                    "characters other than ASCII, and OpenRCT2 needs exactly 26 characters.",
                    DecodeGameText(0, std::string(reinterpret_cast<const char*>(header.name), 8)).c_str()));
                ok = false;
            }
        }
        return ok;
    }

    static bool IsOneBytePerCharacter(const uint8_t name[8])
    {
        for (int i = 0; i < 8; ++i)
            if (name[i] >= 0x80)
                return false;
        return true;
    }

    bool MakeEntries(Json& entries)
    {
        bool ok = true;
        const PackageList& members = m_doc.GetPackageList();
        for (size_t i = 0; i < members.size(); ++i) {
            const tag_DATHEADER& header = members[i]->GetHeader();
            if (const tag_INSTALLEDOBJECT* installed =
                    m_options.index ? m_options.index->FindOpenRct2Object(header) : nullptr;
                installed && !installed->id.empty() && IsJsonText(installed->id)) {
                entries.push_back(installed->id);
                continue;
            }
            const std::string entry = DatMemberEntry(header);
            if (entry.size() != kDatEntryLength) {
                ShowError(FormatString("Package DAT %zu cannot be named in object.json: its entry \"%s\" is %zu "
                                       "bytes long, and OpenRCT2 needs exactly %zu (a name of 8 ASCII characters).",
                                       i, entry.c_str(), entry.size(), kDatEntryLength));
                ok = false;
                continue;
            }
            entries.push_back(entry);
        }
        const uint32_t costumes = ReadU32(m_doc.GetFixedData() + kCostumesOffset);
        for (const Costume& costume : kCostumes)
            if (costumes >> costume.bit & 1u)
                entries.push_back(std::string("rct2.peep_animations.entertainer_") + costume.name);
        return ok;
    }

    bool MakeImage(int position, tag_PARKOBJCONTENT& content)
    {
        std::unique_ptr<CRctImage> sprite = m_doc.CopyFramedSprite(static_cast<size_t>(position));
        if (!sprite) {
            ShowError(FormatString("Sprite %d cannot be exported for OpenRCT2: there is not enough memory.", position));
            return false;
        }
        if (sprite->GetName().empty())
            sprite->SetName(FormatString("Image %d", position));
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
        content.images[position] = *image;
        content.imageX[position] = sprite->xOffset;
        content.imageY[position] = sprite->yOffset;
        return true;
    }

    bool MakeNames(Json& names)
    {
        std::vector<std::string> noLocale, blank, repeated, undecodable;
        const StringBlock& strings = m_doc.GetStringBlock(1);
        for (const tag_SBKEL& element : strings) {
            const unsigned language = element.language;
            const std::string label = LanguageLabel(language);
            const std::string_view locale = GameTextLocale(language);
            // 0xFF ends the string table: such a text is never stored in the object file.
            if (locale.empty() || language == 0xFF) {
                noLocale.push_back(label);
                continue;
            }
            const std::string key(locale);
            if (names.contains(key)) {
                repeated.push_back(label);
                continue;
            }
            const std::string_view bytes = StoredText(element.text);
            const std::string text = TrimmedText(DecodeGameText(language, bytes));
            if (text.empty()) {
                blank.push_back(label);
                continue;
            }
            if (!IsGameTextDecodable(language, bytes))
                undecodable.push_back(label);
            names[key] = text;
        }
        if (!noLocale.empty())
            ShowMessage(FormatString("Left out of the OpenRCT2 object, which has no locale for %s: the text of %s.",
                                     noLocale.size() == 1 ? "it" : "them", Joined(noLocale).c_str()));
        if (!repeated.empty())
            ShowMessage(FormatString("Left out of the OpenRCT2 object, which shows only the first text of a "
                                     "language: a further text of %s.",
                                     Joined(repeated).c_str()));
        if (!blank.empty())
            ShowMessage(FormatString("Left out of the OpenRCT2 object, which skips blank names: the text of %s.",
                                     Joined(blank).c_str()));
        if (!undecodable.empty())
            ShowMessage(FormatString("The text of %s holds bytes that its language cannot decode; they are written "
                                     "as U+FFFD.",
                                     Joined(undecodable).c_str()));
        if (names.empty()) {
            ShowError("The group cannot be exported for OpenRCT2: it has no name in a language that OpenRCT2 reads "
                      "(languages 0-11 and 13).");
            return false;
        }
        return true;
    }

    CPLOVEXDoc& m_doc;
    const tag_PARKOBJOPTIONS& m_options;
    std::string m_id;
    std::string m_originalId;
};

} // namespace

bool CanExportParkObj(const CPLOVEXDoc& doc)
{
    return doc.GetType() == ObjectType::SceneryGroup && doc.GetImageList().size() >= 2;
}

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

std::string ParkObjGroupName(CPLOVEXDoc& doc)
{
    const std::string name = NameWithoutTrailingBlanks(ExpectedGroupHeader(doc).name);
    if (!name.empty())
        return DecodeGameText(0, name);
    // The title comes from a file name, which is already UTF-8 text where the system names files so.
    const std::string& title = doc.GetTitle();
    if (title.empty())
        return "group";
    return IsJsonText(title) ? title : DecodeGameText(0, title);
}

std::string DefaultParkObjId(CPLOVEXDoc& doc) { return "custom.scenery_group." + ToLowerAscii(ParkObjGroupName(doc)); }

std::string DatMemberEntry(const tag_DATHEADER& header)
{
    return "$DAT:" + HexU32(header.flags) + "|" +
           DecodeGameText(0, std::string_view(reinterpret_cast<const char*>(header.name), 8));
}

bool BuildParkObjContent(CPLOVEXDoc& doc, const tag_PARKOBJOPTIONS& options, tag_PARKOBJCONTENT& content)
{
    try {
        if (std::string refusal; !doc.CheckNothingMissing("Package not exported", refusal)) {
            ShowError(refusal);
            return false;
        }
        CParkObjBuilder builder(doc, options);
        return builder.Build(content);
    } catch (const std::bad_alloc&) {
        ShowError("The group cannot be exported for OpenRCT2: there is not enough memory.");
    } catch (const std::exception& error) {
        ShowError(FormatString("The group cannot be exported for OpenRCT2: %s", error.what()));
    }
    return false;
}
