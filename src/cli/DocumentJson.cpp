#include "cli/DocumentJson.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "document/CPLOVEXDoc.h"
#include "framework/GameText.h"

namespace {

// Length of the UTF-8 sequence that starts with lead, 0 when lead cannot start one.
size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Decodes the sequence at text[pos]; false when it is malformed, overlong or a surrogate.
bool DecodeSequence(const std::string& text, size_t& pos, uint32_t& codePoint)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    const size_t length = SequenceLength(lead);
    if (length == 0 || pos + length > text.size())
        return false;
    codePoint = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80)
            return false;
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    static const uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kSmallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return false;
    pos += length;
    return true;
}

std::string PathText(const std::string& path) { return IsValidUtf8(path) ? path : Latin1ToUtf8(path); }

// Object names are read with the game's single-byte page, as the tree shows them.
std::string NameText(const std::string& name) { return DecodeGameText(0, name); }

} // namespace

std::string Latin1ToUtf8(const std::string& bytes)
{
    std::string utf8;
    utf8.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0 | byte >> 6);
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

bool IsValidUtf8(const std::string& bytes)
{
    for (size_t pos = 0; pos < bytes.size();) {
        uint32_t codePoint = 0;
        if (!DecodeSequence(bytes, pos, codePoint))
            return false;
    }
    return true;
}

std::string LowerHex(const uint8_t* bytes, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        hex[2 * i] = kDigits[bytes[i] >> 4];
        hex[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    return hex;
}

namespace {

nlohmann::ordered_json SpriteToJson(const CRctImage& image)
{
    const std::vector<uint8_t>& data = image.GetData();
    return nlohmann::ordered_json{{"number", image.GetNumber()},
                                  {"name", PathText(image.GetName())},
                                  {"bitmap_path", PathText(image.GetBitmapPath())},
                                  {"width", image.width},
                                  {"height", image.height},
                                  {"x_offset", image.xOffset},
                                  {"y_offset", image.yOffset},
                                  {"flags", image.flags},
                                  {"data", LowerHex(data.data(), data.size())}};
}

// Everything but the sprites, which are left an empty array at the end.
nlohmann::ordered_json DocumentHeadToJson(const CPLOVEXDoc& doc)
{
    nlohmann::ordered_json strings = nlohmann::ordered_json::array();
    for (const tag_SBKEL& element : doc.GetStringBlock(1))
        strings.push_back({{"language", element.language},
                           {"text", DecodeGameText(element.language, element.text)},
                           {"bytes", LowerHex(reinterpret_cast<const uint8_t*>(element.text.data()), element.text.size())}});

    nlohmann::ordered_json packages = nlohmann::ordered_json::array();
    for (const auto& entry : doc.GetPackageList()) {
        uint8_t header[tag_DATHEADER::kSize];
        entry->GetHeader().ToBytes(header);
        packages.push_back({{"index", entry->GetIndex()},
                            {"name", NameText(entry->GetName())},
                            {"path", PathText(entry->GetPath())},
                            {"header", LowerHex(header, sizeof header)}});
    }

    return nlohmann::ordered_json{
        {"type", doc.GetType()},
        {"stock", doc.IsStock()},
        {"template", doc.IsTemplate()},
        {"name", NameText(doc.GetName())},
        {"object_path", PathText(doc.GetObjectFilePath())},
        {"complete", doc.IsComplete()},
        {"fixed_data", LowerHex(doc.GetFixedData(), doc.GetFixedDataLength())},
        {"strings", strings},
        {"packages", packages},
        {"sprites", nlohmann::ordered_json::array()},
    };
}

void PutText(std::FILE* out, const std::string& text) { std::fwrite(text.data(), 1, text.size(), out); }

// A path or name as a JSON string, escaped as the library escapes it.
void AppendJsonText(std::string& text, const std::string& value)
{
    const bool plain = std::all_of(value.begin(), value.end(),
                                   [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
    if (!plain) {
        text += nlohmann::ordered_json(PathText(value)).dump();
        return;
    }
    text += '"';
    text += value;
    text += '"';
}

void AppendNumber(std::string& text, int64_t value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

} // namespace

nlohmann::ordered_json DocumentToJson(const CPLOVEXDoc& doc)
{
    nlohmann::ordered_json json = DocumentHeadToJson(doc);
    for (const auto& image : doc.GetImageList())
        json["sprites"].push_back(SpriteToJson(*image));
    return json;
}

bool PrintDocumentJson(const CPLOVEXDoc& doc, std::FILE* out)
{
    // The head is printed as dump(2) prints it, up to the empty sprite array that ends it; each
    // sprite then follows as dump(2) would place it, formatted here directly because a document
    // may hold millions of them. Texts go through the library so that they are escaped alike.
    const std::string head = DocumentHeadToJson(doc).dump(2);
    const std::string emptyTail = "[]\n}";
    if (head.size() < emptyTail.size() ||
        head.compare(head.size() - emptyTail.size(), emptyTail.size(), emptyTail) != 0)
        return false;
    PutText(out, head.substr(0, head.size() - emptyTail.size()));
    const ImageList& images = doc.GetImageList();
    if (images.empty()) {
        PutText(out, "[]");
    } else {
        PutText(out, "[\n");
        std::string sprite;
        for (size_t i = 0; i < images.size(); ++i) {
            const CRctImage& image = *images[i];
            const std::vector<uint8_t>& data = image.GetData();
            sprite = "    {\n      \"number\": ";
            AppendNumber(sprite, image.GetNumber());
            sprite += ",\n      \"name\": ";
            AppendJsonText(sprite, image.GetName());
            sprite += ",\n      \"bitmap_path\": ";
            AppendJsonText(sprite, image.GetBitmapPath());
            sprite += ",\n      \"width\": ";
            AppendNumber(sprite, image.width);
            sprite += ",\n      \"height\": ";
            AppendNumber(sprite, image.height);
            sprite += ",\n      \"x_offset\": ";
            AppendNumber(sprite, image.xOffset);
            sprite += ",\n      \"y_offset\": ";
            AppendNumber(sprite, image.yOffset);
            sprite += ",\n      \"flags\": ";
            AppendNumber(sprite, image.flags);
            sprite += ",\n      \"data\": \"";
            sprite += LowerHex(data.data(), data.size());
            sprite += i + 1 < images.size() ? "\"\n    },\n" : "\"\n    }\n";
            PutText(out, sprite);
        }
        PutText(out, "  ]");
    }
    PutText(out, "\n}\n");
    return std::fflush(out) == 0 && !std::ferror(out);
}
