#include "framework/GameText.h"

#include "framework/CodePages.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr uint8_t kCodeEscape = 0xFF;
constexpr unsigned kFirstDoubleByteSlot = 8;
constexpr unsigned kDoubleByteSlots = 4;
constexpr unsigned kJapaneseSlot = 8;
constexpr unsigned kSimplifiedChineseSlot = 10;

// The game's single-byte page: Latin-1, except at these bytes.
struct PageReplacement {
    uint8_t byte;
    char32_t character;
};
constexpr std::array<PageReplacement, 32> kPageReplacements = {{
    {0x9F, 0x0104},  {0xA0, 0x25B2}, {0xA2, 0x0106},  {0xA6, 0x0118}, {0xA7, 0x0141}, {0xAA, 0x25BC},  {0xAC, 0x2713},
    {0xAD, 0x274C},  {0xAF, 0x25B6}, {0xB1, 0x1F6E4}, {0xB4, 0x201C}, {0xB5, 0x20AC}, {0xB6, 0x1F6E3}, {0xB7, 0x2601},
    {0xB8, 0x1F30A}, {0xB9, 0x207B}, {0xBA, 0x2022},  {0xBC, 0x25B4}, {0xBD, 0x25BE}, {0xBE, 0x25C0},  {0xC6, 0x0143},
    {0xD0, 0x015A},  {0xD7, 0x0179}, {0xD8, 0x017B},  {0xDD, 0x0105}, {0xDE, 0x0107}, {0xE6, 0x0119},  {0xF0, 0x0144},
    {0xF7, 0x0142},  {0xF8, 0x015B}, {0xFD, 0x017C},  {0xFE, 0x017A},
}};

char32_t PageCharacter(uint8_t byte)
{
    for (const PageReplacement& replacement : kPageReplacements)
        if (replacement.byte == byte)
            return replacement.character;
    return byte;
}

// The byte that stands for character on the page; never 0 or 0xFF.
std::optional<uint8_t> PageByte(char32_t character)
{
    // The table goes first because its characters would fail the range test below: U+2022 is found
    // here and gives 0xBA.
    for (const PageReplacement& replacement : kPageReplacements)
        if (replacement.character == character)
            return replacement.byte;
    if (character == 0 || character >= kCodeEscape)
        return std::nullopt;
    // A Latin-1 character whose byte was given away has no place on the page. U+00A2 is refused,
    // because byte 0xA2 would read back as U+0106.
    for (const PageReplacement& replacement : kPageReplacements)
        if (replacement.byte == character)
            return std::nullopt;
    return static_cast<uint8_t>(character);
}

bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Does not check c, so callers pass scalar values only. For U+20AC the three-byte branch gives
// 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C, which is E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Reads one character at text[pos]; false when the sequence is malformed, overlong, a surrogate
// or beyond U+10FFFF.
bool NextUtf8(std::string_view text, size_t& pos, char32_t& c)
{
    // Needs pos < text.size(); pos moves only on success, but c may be overwritten on failure too.
    const auto lead = static_cast<unsigned char>(text[pos]);
    size_t length = 0;
    // Leads that match no range keep length 0 and are refused: 0x80 to 0xBF only continue a
    // character, 0xC0 and 0xC1 could only start overlong forms, and those above 0xF4 would pass
    // U+10FFFF.
    if (lead < 0x80)
        length = 1;
    else if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 0 || text.size() - pos < length)
        return false;
    // The mask keeps the payload bits of the lead: for length 3 it is 0xFF >> 4 = 0x0F, so 0xE2
    // gives 2.
    c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80)
            return false;
        c = c << 6 | (next & 0x3F);
    }
    // Smallest character that needs each length, indexed by length. E0 80 80 yields 0, which is
    // below 0x800, and is refused as overlong.
    static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || !IsScalarValue(c))
        return false;
    pos += length;
    return true;
}

// --- code pages of slots 8 to 11 --------------------------------------------------------------

// Whose reading of the double-byte slots: the game's own (Windows' code pages), or OpenRCT2's on
// Linux and macOS, which converts slot 8 with IBM's table for 932 (0x1A, 0x1C and 0x7F swapped
// around) and slot 10 with GB2312 only.
enum class Reader { Windows, Unix };

CodePageReader ReaderOf(Reader reader)
{
    return reader == Reader::Windows ? CodePageReader::Windows : CodePageReader::Unix;
}

bool IsDoubleByteSlot(unsigned slot)
{
    return slot >= kFirstDoubleByteSlot && slot < kFirstDoubleByteSlot + kDoubleByteSlots;
}

// Expects pieces in order of their begin, so only the last one can overlap. In slot 8 the bytes 81
// FF 40 82 A0 hold the characters 81 40, from bytes [0, 4), and 82 A0, from [1, 5); since 1 < 4
// they become one piece over [0, 5).
void AddPiece(std::vector<GameTextPiece>& pieces, char32_t c, size_t begin, size_t end, bool decodable)
{
    // Bytes shared by two characters (a code whose high byte ends one character and whose low
    // byte starts the next) make one piece.
    if (!pieces.empty() && begin < pieces.back().byteEnd) {
        GameTextPiece& last = pieces.back();
        AppendUtf8(last.text, c);
        last.byteEnd = std::max(last.byteEnd, end);
        // One undecodable character marks the whole merged piece.
        last.decodable = last.decodable && decodable;
        return;
    }
    GameTextPiece piece;
    AppendUtf8(piece.text, c);
    piece.byteBegin = begin;
    piece.byteEnd = end;
    piece.decodable = decodable;
    pieces.push_back(std::move(piece));
}

// Bytes as the code page converter sees them once the 0xFF codes are taken apart, each with the
// stored bytes it came from.
struct CodePageRun {
    std::string bytes;
    std::vector<size_t> begins;
    std::vector<size_t> ends;

    // The three members grow together: entry k of begins and ends gives the stored range of
    // bytes[k]. A code FF 82 A0 at position 5 adds two bytes, both with the range 5 to 8.
    void Add(uint8_t byte, size_t begin, size_t end)
    {
        bytes += static_cast<char>(byte);
        begins.push_back(begin);
        ends.push_back(end);
    }
};

void DecodeRun(unsigned slot, CodePageRun& run, std::vector<GameTextPiece>& pieces, Reader reader)
{
    const unsigned page = slot - kFirstDoubleByteSlot;
    const char* const start = run.bytes.data();
    const char* const limit = start + run.bytes.size();
    for (const char* source = start; source < limit;) {
        const char* const from = source;
        char32_t c = kReplacement;
        bool decodable = false;
        if (static_cast<unsigned char>(*source) < 0x80 && (reader == Reader::Windows || slot != kJapaneseSlot)) {
            // A character that starts below 0x80 is that ASCII character in all four code pages.
            if (*source != 0) {
                c = static_cast<unsigned char>(*source);
                decodable = true;
            }
            ++source;
        } else if (DecodeCodePageCharacter(page, ReaderOf(reader), source, limit, c) && c > 0 && IsScalarValue(c)) {
            decodable = true;
        } else {
            c = kReplacement;
        }
        if (source <= from)
            source = from + 1;
        if (source > limit)
            source = limit;
        const size_t first = static_cast<size_t>(from - start);
        const size_t last = static_cast<size_t>(source - start) - 1;
        AddPiece(pieces, c, run.begins[first], run.ends[last], decodable);
    }
    run = CodePageRun{};
}

bool EncodeDoubleByte(unsigned slot, char32_t c, std::string& out)
{
    if (c == 0 || c == kReplacement)
        return false;
    if (c < 0x80) {
        out += static_cast<char>(c);
        return true;
    }
    const unsigned page = slot - kFirstDoubleByteSlot;
    std::string encoded;
    if (!EncodeCodePageCharacter(page, c, encoded) || encoded.empty() || encoded.size() > 2)
        return false;
    if (encoded.size() == 1 && (encoded[0] == 0 || static_cast<uint8_t>(encoded[0]) == kCodeEscape))
        return false;

    // Only what reads back as the same character is stored (no best-fit mappings).
    const char* source = encoded.data();
    char32_t back = 0;
    if (!DecodeCodePageCharacter(page, CodePageReader::Windows, source, encoded.data() + encoded.size(), back) ||
        source != encoded.data() + encoded.size() || back != c)
        return false;
    if (encoded.size() == 2)
        out += static_cast<char>(kCodeEscape);
    out += encoded;
    return true;
}

// --- both kinds of slot -------------------------------------------------------------------------

// The character of a three-byte code in a single-byte slot: codes below 0x100 are page bytes,
// others are the Unicode character of that number.
std::optional<char32_t> SingleByteCode(unsigned code)
{
    // Codes 0xD800 to 0xDFFF are refused here with zero, as surrogates have no UTF-8 form. Of the
    // rest, 0x00A2 gives U+0106 through the page and 0x20AC gives U+20AC directly.
    if (code == 0 || !IsScalarValue(code))
        return std::nullopt;
    if (code < kCodeEscape)
        return PageCharacter(static_cast<uint8_t>(code));
    return static_cast<char32_t>(code);
}

void DecodeSingleByte(std::string_view bytes, std::vector<GameTextPiece>& pieces)
{
    for (size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte == kCodeEscape) {
            // A code cut off by the end of the text takes all remaining bytes as one piece.
            if (bytes.size() - i < 3) {
                AddPiece(pieces, kReplacement, i, bytes.size(), false);
                return;
            }
            const unsigned code = static_cast<uint8_t>(bytes[i + 1]) << 8 | static_cast<uint8_t>(bytes[i + 2]);
            const std::optional<char32_t> c = SingleByteCode(code);
            AddPiece(pieces, c.value_or(kReplacement), i, i + 3, c.has_value());
            i += 3;
        } else {
            AddPiece(pieces, byte == 0 ? kReplacement : PageCharacter(byte), i, i + 1, byte != 0);
            ++i;
        }
    }
}

void DecodeDoubleByte(unsigned slot, std::string_view bytes, std::vector<GameTextPiece>& pieces,
                      Reader reader = Reader::Windows)
{
    CodePageRun run;
    for (size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte == kCodeEscape) {
            if (bytes.size() - i < 3) {
                DecodeRun(slot, run, pieces, reader);
                AddPiece(pieces, kReplacement, i, bytes.size(), false);
                return;
            }
            const auto high = static_cast<uint8_t>(bytes[i + 1]);
            const auto low = static_cast<uint8_t>(bytes[i + 2]);
            if (high == 0 && low == 0) {
                DecodeRun(slot, run, pieces, reader);
                AddPiece(pieces, kReplacement, i, i + 3, false);
            } else {
                // The code goes to the code page as one byte when it is below 0x100, else as two.
                if (high != 0)
                    run.Add(high, i, i + 3);
                run.Add(low, i, i + 3);
            }
            i += 3;
        } else if (byte == 0) {
            DecodeRun(slot, run, pieces, reader);
            AddPiece(pieces, kReplacement, i, i + 1, false);
            ++i;
        } else {
            run.Add(byte, i, i + 1);
            ++i;
        }
    }
    DecodeRun(slot, run, pieces, reader);
}

// --- what is typed ----------------------------------------------------------------------------

// Typed text may hold a letter and its accent as two characters (e + U+0301) where the game
// stores one; such text is stored composed.
std::u32string Composed(const std::u32string& characters) { return ComposedCharacters(characters); }

// A single-byte slot stores a character the page lacks as 0xFF and its number, high byte first,
// which both games read as that character; a zero byte would end the text, so a number with a
// zero byte cannot be stored.
bool EncodeSingleByteCode(char32_t c, std::string& out)
{
    if (c < 0x100 || c > 0xFFFF || c == kReplacement || (c & 0xFF) == 0)
        return false;
    out += static_cast<char>(kCodeEscape);
    out += static_cast<char>(c >> 8);
    out += static_cast<char>(c & 0xFF);
    return true;
}

bool EncodeCharacter(unsigned slot, char32_t c, std::string& out)
{
    if (IsDoubleByteSlot(slot))
        return EncodeDoubleByte(slot, c, out);
    if (const std::optional<uint8_t> byte = PageByte(c)) {
        out += static_cast<char>(*byte);
        return true;
    }
    return EncodeSingleByteCode(c, out);
}

} // namespace

std::vector<GameTextPiece> DecodeGameTextPieces(unsigned slot, std::string_view bytes)
{
    std::vector<GameTextPiece> pieces;
    if (IsDoubleByteSlot(slot))
        DecodeDoubleByte(slot, bytes, pieces);
    else
        DecodeSingleByte(bytes, pieces);
    return pieces;
}

std::string DecodeGameText(unsigned slot, std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const GameTextPiece& piece : DecodeGameTextPieces(slot, bytes))
        text += piece.text;
    return text;
}

bool IsGameTextDecodable(unsigned slot, std::string_view bytes)
{
    // An empty text has no pieces and counts as decodable.
    for (const GameTextPiece& piece : DecodeGameTextPieces(slot, bytes))
        if (!piece.decodable)
            return false;
    return true;
}

bool EncodeGameText(unsigned slot, std::string_view utf8, std::string& bytes, char32_t& refused)
{
    std::u32string characters;
    for (size_t pos = 0; pos < utf8.size();) {
        char32_t c = 0;
        if (!NextUtf8(utf8, pos, c)) {
            refused = kReplacement;
            return false;
        }
        characters += c;
    }
    std::string encoded;
    encoded.reserve(utf8.size());
    for (const char32_t c : Composed(characters)) {
        if (!EncodeCharacter(slot, c, encoded)) {
            refused = c;
            return false;
        }
    }
    bytes = std::move(encoded);
    return true;
}

std::string ComposedGameText(std::string_view utf8)
{
    std::u32string characters;
    for (size_t pos = 0; pos < utf8.size();) {
        char32_t c = 0;
        if (!NextUtf8(utf8, pos, c)) {
            ++pos;
            c = kReplacement;
        }
        characters += c;
    }
    std::string text;
    for (const char32_t c : Composed(characters))
        AppendUtf8(text, c);
    return text;
}

std::vector<GameTextPlatformDifference> GameTextPlatformDifferences(unsigned slot, std::string_view bytes)
{
    std::vector<GameTextPlatformDifference> differences;
    if (slot != kJapaneseSlot && slot != kSimplifiedChineseSlot)
        return differences;
    std::vector<GameTextPiece> windows;
    std::vector<GameTextPiece> unixPieces;
    DecodeDoubleByte(slot, bytes, windows, Reader::Windows);
    DecodeDoubleByte(slot, bytes, unixPieces, Reader::Unix);
    size_t next = 0;
    for (const GameTextPiece& piece : windows) {
        if (!piece.decodable)
            continue;
        while (next < unixPieces.size() && unixPieces[next].byteEnd <= piece.byteBegin)
            ++next;
        // The same bytes read as the same text on both, or they read differently; pieces that do
        // not line up read differently.
        std::string other;
        bool same = false;
        for (size_t i = next; i < unixPieces.size() && unixPieces[i].byteBegin < piece.byteEnd; ++i) {
            other += unixPieces[i].decodable ? unixPieces[i].text : "\xEF\xBF\xBD";
            same = unixPieces[i].byteBegin == piece.byteBegin && unixPieces[i].byteEnd == piece.byteEnd &&
                   unixPieces[i].decodable && unixPieces[i].text == piece.text;
        }
        if (!same)
            differences.push_back({piece.text, other});
    }
    return differences;
}

std::string_view GameTextLocale(unsigned slot)
{
    static constexpr std::string_view kLocales[16] = {
        "en-GB", "en-US", "fr-FR", "de-DE", "es-ES", "it-IT", "nl-NL", "sv-SE",
        "ja-JP", "ko-KR", "zh-CN", "zh-TW", "",      "pt-BR", "",      "",
    };
    return slot < 16 ? kLocales[slot] : std::string_view();
}

std::string GameTextCharToUtf8(char32_t character)
{
    std::string text;
    AppendUtf8(text, IsScalarValue(character) ? character : kReplacement);
    return text;
}
