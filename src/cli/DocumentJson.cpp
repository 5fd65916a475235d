/*
 * Turns a document into JSON by two routes that are meant to give the same text: a tree of the
 * JSON library, and direct printing to a stdio stream. The printing route first decodes the string
 * texts and names and checks that they are valid UTF-8. If one is not, it falls back on the tree;
 * otherwise it walks the document again and sends each value through a buffering printer. Member
 * names, order and value conversions appear in both routes, so a change to one needs the same
 * change in the other.
 */
#include "cli/DocumentJson.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "document/CPLOVEXDoc.h"
#include "framework/GameText.h"

namespace {

// Length of the UTF-8 sequence that starts with lead, 0 when lead cannot start one.
size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    // Leads above 0xF4 would give code points past 0x10FFFF, the end of Unicode.
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    // This also covers 0x80 to 0xBF, which are continuation bytes and can't begin a sequence.
    return 0;
}

// Decodes the sequence at text[pos]; false when it is malformed, overlong or a surrogate.
bool DecodeSequence(const std::string& text, size_t& pos, uint32_t& codePoint)
{
    // The read is unchecked, so pos must lie inside the text. On failure pos keeps its value,
    // while codePoint may hold a partial result.
    const auto lead = static_cast<unsigned char>(text[pos]);
    const size_t length = SequenceLength(lead);
    // A sequence cut off by the end of the text fails here, which keeps the loop below within
    // bounds.
    if (length == 0 || pos + length > text.size())
        return false;
    // The mask keeps the payload bits of the lead: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
    // Length 1 is handled apart because the same shift would give 0x3F and lose a bit of ASCII.
    codePoint = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80)
            return false;
        // Each continuation byte adds six bits. For C3 A9 the lead leaves 0x03, and 0x03 << 6 |
        // 0x29 gives 0xE9.
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    // Indexed by sequence length. It catches the overlong forms that the lead byte alone doesn't
    // show: E0 80 80 decodes to 0, which is below 0x800, and is refused.
    static const uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kSmallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return false;
    pos += length;
    return true;
}

// Either branch gives valid UTF-8, so paths need no check before they are printed. A Latin-1 path
// whose bytes happen to form valid UTF-8 is kept as it is.
std::string PathText(const std::string& path) { return IsValidUtf8(path) ? path : Latin1ToUtf8(path); }

// Object names are read with the game's single-byte page, as the tree shows them.
std::string NameText(const std::string& name) { return DecodeGameText(0, name); }

} // namespace

std::string Latin1ToUtf8(const std::string& bytes)
{
    std::string utf8;
    // Enough for pure ASCII; each byte from 0x80 up takes two bytes, so the string may still grow
    // to twice this size.
    utf8.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            // The top two bits go into the lead and the low six into the continuation byte: 0xE9
            // becomes 0xC3 0xA9.
            utf8 += static_cast<char>(0xC0 | byte >> 6);
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

bool IsValidUtf8(const std::string& bytes)
{
    // DecodeSequence moves pos on by at least one byte when it succeeds, so the loop ends without
    // a step of its own. Empty text counts as valid.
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
    // With size 0 the result is empty and bytes is not read.
    std::string hex(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        hex[2 * i] = kDigits[bytes[i] >> 4];
        hex[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    return hex;
}

nlohmann::ordered_json DocumentToJson(const CPLOVEXDoc& doc)
{
    // Created explicitly as an array so that an empty list prints as [] and not as null. The
    // ordered type keeps members in the order of insertion, which the printing route has to match.
    nlohmann::ordered_json strings = nlohmann::ordered_json::array();
    // Each inner pair starts with a string, so the library takes the braces for an object and not
    // for an array of arrays.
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
                            {"file_problem", ItemFileStateName(entry->GetFileState())},
                            {"header", LowerHex(header, sizeof header)}});
    }

    nlohmann::ordered_json sprites = nlohmann::ordered_json::array();
    for (const auto& image : doc.GetImageList()) {
        const std::vector<uint8_t>& data = image->GetData();
        sprites.push_back({{"number", image->GetNumber()},
                           {"name", PathText(image->GetName())},
                           {"bitmap_path", PathText(image->GetBitmapPath())},
                           {"file_problem", ItemFileStateName(image->GetFileState())},
                           {"width", image->width},
                           {"height", image->height},
                           {"x_offset", image->xOffset},
                           {"y_offset", image->yOffset},
                           {"flags", image->flags},
                           {"data", LowerHex(data.data(), data.size())}});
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
        {"sprites", sprites},
    };
}

namespace {

// The two lower-case hex digits of every byte value.
constexpr std::array<char, 512> kHexPairs = [] {
    constexpr char kDigits[] = "0123456789abcdef";
    std::array<char, 512> pairs{};
    // The pair for a value starts at twice that value: 0x1f is 31, so its digits '1' and 'f' stand
    // at 62 and 63.
    for (size_t value = 0; value < 256; ++value) {
        pairs[2 * value] = kDigits[value >> 4];
        pairs[2 * value + 1] = kDigits[value & 0x0F];
    }
    return pairs;
}();

// JSON text in the layout of the library's dump(2) (two spaces per level, "key": value, one
// member or element per line, [] for an empty array), written to a stdio stream through a buffer
// of its own.
class CJsonPrinter {
public:
    // The stream is borrowed and never closed here. Destruction doesn't flush, so Finish must be
    // called after the last output or the buffered rest is lost.
    explicit CJsonPrinter(std::FILE* out) : m_out(out) {}
    // A copy would carry the same pending bytes and write them a second time.
    CJsonPrinter(const CJsonPrinter&) = delete;
    CJsonPrinter& operator=(const CJsonPrinter&) = delete;

    void Raw(std::string_view text)
    {
        while (!text.empty()) {
            // Takes what fits and lets Room flush once the buffer is full, so text of any length
            // passes. With 6 bytes free, a 10-byte text goes in as 6, then 4 after the flush.
            const size_t part = std::min(text.size(), Room(1));
            std::memcpy(m_buffer + m_used, text.data(), part);
            m_used += part;
            text.remove_prefix(part);
        }
    }

    // A new line for a member of an object at depth, up to its value.
    void Member(int depth, std::string_view key)
    {
        // The key is written without escaping, so it must not contain quotes, backslashes or
        // control characters. The line break comes first, which leaves the end of the value's line
        // open for a comma.
        Raw("\n");
        Indent(depth);
        Raw("\"");
        Raw(key);
        Raw("\": ");
    }
    // A member after the first.
    void Next(int depth, std::string_view key)
    {
        Raw(",");
        Member(depth, key);
    }
    void Indent(int depth)
    {
        static constexpr std::string_view kSpaces = "                ";
        // Depth 3, the deepest level in use, takes six spaces. substr stops at the end of kSpaces,
        // so much deeper nesting would need a longer string.
        Raw(kSpaces.substr(0, size_t(2 * depth)));
    }

    void Number(int64_t value)
    {
        // The longest int64_t value takes 20 characters with its sign, so the conversion can't run
        // out of room. to_chars adds no terminator; the length comes from the returned end
        // pointer.
        char digits[24];
        Raw(std::string_view(digits, size_t(std::to_chars(digits, digits + sizeof digits, value).ptr - digits)));
    }
    void Bool(bool value) { Raw(value ? "true" : "false"); }

    // Valid UTF-8 text as a JSON string, escaped as the library escapes it: the short escapes,
    // \u00xx for other control characters, everything else as it is.
    void Text(std::string_view text)
    {
        Raw("\"");
        // Start of the run not yet written. Runs without escapes are copied whole: for a"b the
        // loop writes a, then the escaped quote, and the tail b follows after the loop.
        size_t plainFrom = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte >= 0x20 && byte != '"' && byte != '\\')
                continue;
            Raw(text.substr(plainFrom, i - plainFrom));
            plainFrom = i + 1;
            switch (byte) {
            case '"': Raw("\\\""); break;
            case '\\': Raw("\\\\"); break;
            case '\b': Raw("\\b"); break;
            case '\t': Raw("\\t"); break;
            case '\n': Raw("\\n"); break;
            case '\f': Raw("\\f"); break;
            case '\r': Raw("\\r"); break;
            default: {
                const char escape[] = {'\\', 'u', '0', '0', kHexPairs[2 * byte], kHexPairs[2 * byte + 1]};
                Raw(std::string_view(escape, sizeof escape));
            }
            }
        }
        Raw(text.substr(plainFrom));
        Raw("\"");
    }

    // Lower-case hex of bytes as a JSON string, two digits per byte straight from a table.
    void Hex(const uint8_t* bytes, size_t size)
    {
        Raw("\"");
        while (size != 0) {
            // Counts whole pairs only. Room(2) flushes when fewer than two bytes are free, so part
            // is at least 1 and the loop always advances; 5 free bytes take 2 input bytes as 4
            // digits.
            const size_t part = std::min(size, Room(2) / 2);
            char* to = m_buffer + m_used;
            for (size_t i = 0; i < part; ++i, to += 2)
                std::memcpy(to, &kHexPairs[2 * size_t(bytes[i])], 2);
            m_used += 2 * part;
            bytes += part;
            size -= part;
        }
        Raw("\"");
    }

    // Writes out what is buffered; false when any write failed.
    bool Finish()
    {
        // The printer's own buffer must reach the stream before fflush can push it out. The ferror
        // test also reports an error left on the stream by earlier output.
        Flush();
        return !m_failed && std::fflush(m_out) == 0 && !std::ferror(m_out);
    }

private:
    // Free bytes in the buffer, at least atLeast of them.
    size_t Room(size_t atLeast)
    {
        // atLeast must not exceed the buffer size, or even a flush couldn't provide it; the
        // callers ask for 1 or 2.
        if (sizeof m_buffer - m_used < atLeast)
            Flush();
        return sizeof m_buffer - m_used;
    }
    void Flush()
    {
        // A failure is remembered and the buffer emptied all the same, so printing runs on without
        // checks at each call and Finish reports the result.
        if (m_used != 0 && std::fwrite(m_buffer, 1, m_used, m_out) != m_used)
            m_failed = true;
        m_used = 0;
    }

    std::FILE* m_out;
    size_t m_used = 0;
    bool m_failed = false;
    char m_buffer[64 * 1024];
};

// The texts of the document's strings and names, decoded once. The library refuses to print text
// that is not valid UTF-8, which the decoded texts always are.
struct DecodedTexts {
    // Both lists run parallel to the document's string block and package list: the printing
    // functions look up a text by the index of its element.
    std::vector<std::string> strings;
    std::vector<std::string> packageNames;
    std::string name;

    bool AllValidUtf8() const
    {
        auto valid = [](const std::string& text) { return IsValidUtf8(text); };
        return valid(name) && std::all_of(strings.begin(), strings.end(), valid) &&
               std::all_of(packageNames.begin(), packageNames.end(), valid);
    }
};

// An array of count objects, a member of the document: each object on lines of its own, its
// members printed by printMembers(i) at depth 3.
template <class PrintMembers>
void PrintObjects(CJsonPrinter& out, size_t count, PrintMembers printMembers)
{
    // An empty array stays on one line, as in the library's layout.
    if (count == 0) {
        out.Raw("[]");
        return;
    }
    out.Raw("[");
    for (size_t i = 0; i < count; ++i) {
        // The comma goes before each object but the first, so none trails after the last.
        out.Raw(i == 0 ? "\n" : ",\n");
        out.Indent(2);
        out.Raw("{");
        // The callback must begin with Member and go on with Next, and leave its last line open,
        // since the line break before the closing brace is written here.
        printMembers(i);
        out.Raw("\n");
        out.Indent(2);
        out.Raw("}");
    }
    out.Raw("\n");
    out.Indent(1);
    out.Raw("]");
}

void PrintStrings(CJsonPrinter& out, const StringBlock& block, const DecodedTexts& texts)
{
    // The lambda can capture by reference because PrintObjects calls it only before returning.
    PrintObjects(out, block.size(), [&](size_t i) {
        const tag_SBKEL& element = block[i];
        out.Member(3, "language");
        out.Number(element.language);
        out.Next(3, "text");
        out.Text(texts.strings[i]);
        out.Next(3, "bytes");
        out.Hex(reinterpret_cast<const uint8_t*>(element.text.data()), element.text.size());
    });
}

void PrintPackages(CJsonPrinter& out, const PackageList& packages, const DecodedTexts& texts)
{
    PrintObjects(out, packages.size(), [&](size_t i) {
        const CDatHeader& entry = *packages[i];
        uint8_t header[tag_DATHEADER::kSize];
        entry.GetHeader().ToBytes(header);
        out.Member(3, "index");
        out.Number(entry.GetIndex());
        out.Next(3, "name");
        out.Text(texts.packageNames[i]);
        out.Next(3, "path");
        out.Text(PathText(entry.GetPath()));
        out.Next(3, "file_problem");
        out.Text(ItemFileStateName(entry.GetFileState()));
        out.Next(3, "header");
        out.Hex(header, sizeof header);
    });
}

void PrintSprites(CJsonPrinter& out, const ImageList& images)
{
    PrintObjects(out, images.size(), [&](size_t i) {
        const CRctImage& image = *images[i];
        out.Member(3, "number");
        out.Number(image.GetNumber());
        out.Next(3, "name");
        out.Text(PathText(image.GetName()));
        out.Next(3, "bitmap_path");
        out.Text(PathText(image.GetBitmapPath()));
        out.Next(3, "file_problem");
        out.Text(ItemFileStateName(image.GetFileState()));
        out.Next(3, "width");
        out.Number(image.width);
        out.Next(3, "height");
        out.Number(image.height);
        out.Next(3, "x_offset");
        out.Number(image.xOffset);
        out.Next(3, "y_offset");
        out.Number(image.yOffset);
        out.Next(3, "flags");
        out.Number(image.flags);
        out.Next(3, "data");
        out.Hex(image.GetData().data(), image.GetData().size());
    });
}

} // namespace

bool PrintDocumentJson(const CPLOVEXDoc& doc, std::FILE* out)
{
    DecodedTexts texts;
    // Filled in document order, one text per element, as the index lookups in PrintStrings and
    // PrintPackages require.
    for (const tag_SBKEL& element : doc.GetStringBlock(1))
        texts.strings.push_back(DecodeGameText(element.language, element.text));
    for (const auto& entry : doc.GetPackageList())
        texts.packageNames.push_back(NameText(entry->GetName()));
    texts.name = NameText(doc.GetName());
    // The check has to come before the first output, because the printer writes text as it gets it
    // and can't take back a half-printed object. An exception from the library passes on to the
    // caller.
    if (!texts.AllValidUtf8()) {
        // The library's own writer then refuses the text with its exception, before anything
        // is printed.
        const std::string text = DocumentToJson(doc).dump(2);
        std::fprintf(out, "%s\n", text.c_str());
        return std::fflush(out) == 0 && !std::ferror(out);
    }

    // The printer holds its 64 KiB buffer as a member, so it is put on the heap to spare the
    // stack.
    const auto printer = std::make_unique<CJsonPrinter>(out);
    CJsonPrinter& json = *printer;
    json.Raw("{");
    // The first member uses Member and all later ones Next, which supplies the comma between them.
    json.Member(1, "type");
    json.Number(doc.GetType());
    json.Next(1, "stock");
    json.Bool(doc.IsStock());
    json.Next(1, "template");
    json.Bool(doc.IsTemplate());
    json.Next(1, "name");
    json.Text(texts.name);
    json.Next(1, "object_path");
    json.Text(PathText(doc.GetObjectFilePath()));
    json.Next(1, "complete");
    json.Bool(doc.IsComplete());
    json.Next(1, "fixed_data");
    json.Hex(doc.GetFixedData(), doc.GetFixedDataLength());
    json.Next(1, "strings");
    PrintStrings(json, doc.GetStringBlock(1), texts);
    json.Next(1, "packages");
    PrintPackages(json, doc.GetPackageList(), texts);
    json.Next(1, "sprites");
    PrintSprites(json, doc.GetImageList());
    json.Raw("\n}\n");
    // Earlier write errors show up only in this result.
    return json.Finish();
}
