// The game text codec: the single-byte page both ways, 0xFF codes, the code pages of slots 8 to 11,
// refusals, and random round trips in every slot.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "framework/GameText.h"

namespace {

// Slots whose text is read through the single-byte page. Slot 16 follows the page too, but it is
// covered by a decode row instead of being listed here.
const unsigned kSingleByteSlots[] = {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15};
const unsigned kDoubleByteSlots[] = {8, 9, 10, 11};

// Renders bytes as spaced uppercase pairs, so "A\xFF" gives "41 FF" and an empty string gives "".
// The loop variable is unsigned char because a signed 0xFF shifted right would stay negative and
// index before the digit table.
std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : bytes) {
        if (!hex.empty())
            hex += ' ';
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

std::string Utf8(char32_t c) { return GameTextCharToUtf8(c); }

// The outcome of one encode call, bundled so that a test can check the result, the output and the
// reported character together.
struct Encoded {
    bool ok;
    std::string bytes;
    char32_t refused;
};

Encoded Encode(unsigned slot, const std::string& text)
{
    // The marker text shows whether a refused call wrote to its output: after a refusal the tests
    // expect it unchanged. On success the bytes must equal the expected ones exactly, so the
    // encoder has to replace the marker, not append to it.
    Encoded result{false, "untouched", 0};
    result.ok = EncodeGameText(slot, text, result.bytes, result.refused);
    return result;
}

// The 32 bytes where the game's page differs from Latin-1.
struct Replaced {
    // Also the code point of the Latin-1 character that the page displaces, which is why the test
    // below can pass it to Utf8.
    uint8_t byte;
    char32_t character;
};
// Example: 0xE6 reads as U+0119, so U+00E6 has no byte of its own. An FF code cannot help either,
// since FF 00 E6 goes back through the page and again gives U+0119.
const Replaced kReplaced[] = {
    {0x9F, 0x0104}, {0xA0, 0x25B2}, {0xA2, 0x0106}, {0xA6, 0x0118}, {0xA7, 0x0141},  {0xAA, 0x25BC},
    {0xAC, 0x2713}, {0xAD, 0x274C}, {0xAF, 0x25B6}, {0xB1, 0x1F6E4}, {0xB4, 0x201C}, {0xB5, 0x20AC},
    {0xB6, 0x1F6E3}, {0xB7, 0x2601}, {0xB8, 0x1F30A}, {0xB9, 0x207B}, {0xBA, 0x2022}, {0xBC, 0x25B4},
    {0xBD, 0x25BE}, {0xBE, 0x25C0}, {0xC6, 0x0143}, {0xD0, 0x015A}, {0xD7, 0x0179},  {0xD8, 0x017B},
    {0xDD, 0x0105}, {0xDE, 0x0107}, {0xE6, 0x0119}, {0xF0, 0x0144}, {0xF7, 0x0142},  {0xF8, 0x015B},
    {0xFD, 0x017C}, {0xFE, 0x017A},
};

TEST(GameTextPage, ReplacedPositionsBothWaysInEverySingleByteSlot)
{
    for (unsigned slot : kSingleByteSlots) {
        for (const Replaced& row : kReplaced) {
            SCOPED_TRACE("slot " + std::to_string(slot) + " byte " + Hex(std::string(1, char(row.byte))));
            // The string constructor with a count and a character builds exactly one byte,
            // whatever its value.
            const std::string byte(1, static_cast<char>(row.byte));
            EXPECT_EQ(DecodeGameText(slot, byte), Utf8(row.character));
            const Encoded encoded = Encode(slot, Utf8(row.character));
            EXPECT_TRUE(encoded.ok);
            EXPECT_EQ(Hex(encoded.bytes), Hex(byte));
            // The Latin-1 character of that byte would come out as the replacement: refused.
            const Encoded latin1 = Encode(slot, Utf8(row.byte));
            EXPECT_FALSE(latin1.ok);
            EXPECT_EQ(latin1.refused, char32_t(row.byte));
            // A refusal has to leave the caller's output as it was.
            EXPECT_EQ(latin1.bytes, "untouched");
        }
    }
}

TEST(GameTextPage, EveryOtherByteIsItsLatin1Character)
{
    // Bytes already covered by the table, left out below. Of the 254 values tried, 222 remain.
    std::set<uint8_t> replaced;
    for (const Replaced& row : kReplaced)
        replaced.insert(row.byte);
    // 0 and 0xFF are left out because neither stands for a character: a zero byte reads as U+FFFD,
    // and 0xFF starts a code that takes the next two bytes.
    for (unsigned byte = 1; byte < 0xFF; ++byte) {
        if (replaced.count(static_cast<uint8_t>(byte)))
            continue;
        SCOPED_TRACE(byte);
        const std::string stored(1, static_cast<char>(byte));
        EXPECT_EQ(DecodeGameText(0, stored), Utf8(byte));
        const Encoded encoded = Encode(0, Utf8(byte));
        EXPECT_TRUE(encoded.ok);
        EXPECT_EQ(encoded.bytes, stored);
    }
}

// Stored bytes and how they read: 0xFF codes, broken codes, lone lead bytes, zero bytes.
struct DecodeRow {
    // Becomes the suffix of the generated test name, so it must be unique and use only letters,
    // digits and underscores.
    const char* name;
    unsigned slot;
    // A std::string, because several rows hold zero bytes that would cut a C string short.
    std::string bytes;
    const char* text;
    // False as soon as one part of the bytes has to be shown as U+FFFD.
    bool decodable;
};

class GameTextDecode : public testing::TestWithParam<DecodeRow> {};

TEST_P(GameTextDecode, ReadsAsTheGameDoes)
{
    const DecodeRow& row = GetParam();
    EXPECT_EQ(DecodeGameText(row.slot, row.bytes), row.text);
    EXPECT_EQ(IsGameTextDecodable(row.slot, row.bytes), row.decodable);
    // The pieces cover every byte once, in order.
    size_t next = 0;
    std::string joined;
    for (const GameTextPiece& piece : DecodeGameTextPieces(row.slot, row.bytes)) {
        EXPECT_EQ(piece.byteBegin, next);
        // Each piece must consume at least one byte. With the check above this rules out gaps,
        // overlaps and empty pieces.
        EXPECT_GT(piece.byteEnd, piece.byteBegin);
        next = piece.byteEnd;
        joined += piece.text;
    }
    // Catches bytes dropped at the end. For empty input it also demands that there are no pieces,
    // as next stays 0.
    EXPECT_EQ(next, row.bytes.size());
    EXPECT_EQ(joined, row.text);
}

using namespace std::string_literals;

// An FF code is the marker plus two bytes, high byte first: FF 41 42 43 reads as U+4142, then "C".
// Below 0x100 the code is looked up as a plain byte, and in slots 8 to 11 larger codes are a lead
// and trail pair. The s suffix keeps zero bytes in the literal, and splits such as "\x42" "C" stop
// the hex escape from taking in the next letter.
INSTANTIATE_TEST_SUITE_P(
    Rows, GameTextDecode,
    testing::Values(
        DecodeRow{"empty", 0, "", "", true},
        DecodeRow{"lone_FF_at_the_end", 0, "A\xFF"s, "A\uFFFD", false},
        DecodeRow{"FF_with_one_byte_at_the_end", 0, "A\xFF\x41"s, "A\uFFFD", false},
        DecodeRow{"FF_swallows_the_next_two", 0, "\xFF\x41\x42" "C"s, "\u4142C", true},
        DecodeRow{"FF_code_above_FF_is_unicode", 3, "\xFF\x01\x04"s, "\u0104", true},
        DecodeRow{"FF_code_below_100_is_a_page_byte", 0, "\xFF\x00\xE6"s, "\u0119", true},
        DecodeRow{"FF_code_zero", 0, "\xFF\x00\x00" "A"s, "\uFFFDA", false},
        DecodeRow{"FF_code_surrogate", 13, "\xFF\xD8\x00"s, "\uFFFD", false},
        DecodeRow{"zero_byte", 0, "A\x00" "B"s, "A\uFFFDB", false},
        DecodeRow{"formatting_bytes", 0, "\x01{|}~\x7F\x80\x9B"s, "\x01{|}~\x7F\u0080\u009B", true},
        DecodeRow{"slot_16_uses_the_page", 16, "\xE6"s, "\u0119", true},
        DecodeRow{"ja_FF_lead_trail", 8, "\xFF\x82\xA0"s, "\u3042", true},
        DecodeRow{"ja_half_width_katakana_single", 8, "\xB1"s, "\uFF71", true},
        DecodeRow{"ja_lone_FF", 8, "\xFF"s, "\uFFFD", false},
        DecodeRow{"ja_FF_lead_at_the_end", 8, "A\xFF\x82"s, "A\uFFFD", false},
        DecodeRow{"ja_unassigned_pair", 8, "\xFF\x82\x41" "B"s, "\uFFFDB", false},
        DecodeRow{"ja_invalid_trail", 8, "\xFF\x82\x20"s, "\uFFFD ", false},
        DecodeRow{"ja_lone_lead_byte", 8, "A\x82"s, "A\uFFFD", false},
        DecodeRow{"ja_lead_trail_without_FF_reads_as_the_game_reads_it", 8, "\x82\xA0"s, "\u3042", true},
        DecodeRow{"ja_FF_code_below_100", 8, "\xFF\x00\x41"s, "A", true},
        DecodeRow{"ja_control_bytes_as_themselves", 8, "\x1A\x1C\x7F"s, "\x1A\x1C\x7F", true},
        DecodeRow{"ja_FF_code_with_zero_low_byte", 8, "\xFF\x41\x00"s, "A\uFFFD", false},
        DecodeRow{"ko_FF_lead_trail", 9, "\xFF\xB0\xA1"s, "\uAC00", true},
        DecodeRow{"ko_lone_lead_byte", 9, "\xB0"s, "\uFFFD", false},
        DecodeRow{"zh_CN_euro_single_byte", 10, "\x80"s, "\u20AC", true},
        DecodeRow{"zh_CN_lone_lead_byte", 10, "x\x81"s, "x\uFFFD", false},
        DecodeRow{"zh_TW_FF_lead_trail", 11, "\xFF\xA4\x40"s, "\u4E00", true},
        DecodeRow{"zh_TW_zero_byte", 11, "\x00"s, "\uFFFD", false}),
    [](const testing::TestParamInfo<DecodeRow>& info) { return std::string(info.param.name); });

// A name in each double-byte slot is stored with every double-byte character as FF lead trail.
struct NameRow {
    unsigned slot;
    const char* text;
    // Expected bytes in the form Hex prints. The half-width katakana row has no FF because those
    // characters are single bytes in slot 8.
    const char* bytes;
};

TEST(GameTextCodePages, NamesInTheFourDoubleByteSlots)
{
    const NameRow rows[] = {
        {8, "パンダのテーマ", "FF 83 70 FF 83 93 FF 83 5F FF 82 CC FF 83 65 FF 81 5B FF 83 7D"},
        {9, "판다 테마", "FF C6 C7 FF B4 D9 20 FF C5 D7 FF B8 B6"},
        {10, "熊猫主题", "FF D0 DC FF C3 A8 FF D6 F7 FF CC E2"},
        {11, "熊貓主題區", "FF BA B5 FF BF DF FF A5 44 FF C3 44 FF B0 CF"},
        {8, "Panda ﾊﾟﾝﾀﾞ", "50 61 6E 64 61 20 CA DF DD C0 DE"},
    };
    for (const NameRow& row : rows) {
        SCOPED_TRACE(row.text);
        const Encoded encoded = Encode(row.slot, row.text);
        // ASSERT ends the whole test here, because the checks below would otherwise compare the
        // "untouched" marker.
        ASSERT_TRUE(encoded.ok);
        EXPECT_EQ(Hex(encoded.bytes), row.bytes);
        EXPECT_EQ(DecodeGameText(row.slot, encoded.bytes), row.text);
        EXPECT_TRUE(IsGameTextDecodable(row.slot, encoded.bytes));
        // The same name in another double-byte slot either fails or reads back the same.
        for (unsigned other : kDoubleByteSlots) {
            const Encoded elsewhere = Encode(other, row.text);
            // A refusal is acceptable here. What must not happen is a successful encode that reads
            // back as a different name.
            if (elsewhere.ok) {
                EXPECT_EQ(DecodeGameText(other, elsewhere.bytes), row.text);
            }
        }
    }
}

struct RefusalRow {
    unsigned slot;
    // A std::string so that "a\0b" keeps its zero byte and the character after it.
    std::string text;
    // The first character that cannot be stored, taken after composition. Malformed UTF-8 is
    // reported as U+FFFD.
    char32_t refused;
};

TEST(GameTextEncode, RefusesWhatTheSlotCannotStore)
{
    const RefusalRow rows[] = {
        {0, "\u00e6", 0xE6},         {0, "\u00d8", 0xD8},           {0, "\u00b5", 0xB5},
        {0, "\u00aa", 0xAA},         {0, "caf\u00ff", 0xFF},        {7, "\u00c6", 0xC6},
        {0, "\u0100", 0x100},        {13, "\u0400", 0x400},         {0, "a\0b"s, 0},
        {2, "\U0001F600", 0x1F600},  {0, "A\u0304", 0x100},
        {0, "\uFFFD", 0xFFFD},       {0, "ok\xC3"s, 0xFFFD},        {0, "\xED\xA0\x80"s, 0xFFFD},
        {8, "\u20ac", 0x20AC},       {8, "\u00ff", 0xFF},           {8, "\u00a5", 0xA5},
        {8, "\uFFFD", 0xFFFD},       {9, "\u0e01\u0e01", 0xE01},     {10, "a\u0e01b", 0xE01},
        {11, "\U0001F6E4", 0x1F6E4}, {8, "\u5b89\u0e01x", 0xE01},   {15, "\U0001F600", 0x1F600},
    };
    for (const RefusalRow& row : rows) {
        SCOPED_TRACE("slot " + std::to_string(row.slot) + " " + Hex(row.text));
        const Encoded encoded = Encode(row.slot, row.text);
        EXPECT_FALSE(encoded.ok);
        EXPECT_EQ(encoded.refused, row.refused);
        EXPECT_EQ(encoded.bytes, "untouched");
    }
}

struct StorableRow {
    unsigned slot;
    // For the round trip below this must already be in composed form, since the decoded text is
    // compared with it directly.
    std::string text;
    const char* bytes;
};

TEST(GameTextEncode, StoresFormattingCodesPageCharactersAndCodes)
{
    // A page byte is preferred to a code: U+0104 becomes 9F, while U+03A9, which the page lacks,
    // becomes FF 03 A9. In FF FF 01 the second FF is the high byte of U+FF01, not the start of
    // another code.
    const StorableRow rows[] = {
        {0, "\x01\x1F{|}~\x7F\u0080\u009B", "01 1F 7B 7C 7D 7E 7F 80 9B"},
        {0, "\u0104\u0105\u20ac", "9F DD B5"},
        {2, "Groupe d'arbres \u00e9t\u00e9", "47 72 6F 75 70 65 20 64 27 61 72 62 72 65 73 20 E9 74 E9"},
        {8, "\x01{~", "01 7B 7E"},
        {8, "\x1A\x1C\x7F\\", "1A 1C 7F 5C"},
        {9, "\x1A\x1C\x7F\\", "1A 1C 7F 5C"},
        {10, "\x1A\x1C\x7F\\", "1A 1C 7F 5C"},
        {11, "\x1A\x1C\x7F\\", "1A 1C 7F 5C"},
        {10, "\u20ac", "80"},
        {0, "", ""},
        // Characters the page lacks, as 0xFF codes.
        {0, "\u03a9", "FF 03 A9"},
        {2, "\u3042!", "FF 30 42 21"},
        {13, "\u2003", "FF 20 03"},
        {15, "\uFF01", "FF FF 01"},
        {5, "\u0141\u0142\u0301", "A7 F7 FF 03 01"},
    };
    for (const StorableRow& row : rows) {
        SCOPED_TRACE(row.text);
        const Encoded encoded = Encode(row.slot, row.text);
        ASSERT_TRUE(encoded.ok);
        EXPECT_EQ(Hex(encoded.bytes), row.bytes);
        EXPECT_EQ(DecodeGameText(row.slot, encoded.bytes), row.text);
    }
}

// Typed text is stored composed, as one character where the slot has it.
TEST(GameTextEncode, DecomposedTextIsStoredComposed)
{
    // In slot 0, e plus U+0301 becomes U+00E9 and is stored as E9. The accent after t stays
    // separate and takes its own code, FF 03 01.
    const StorableRow rows[] = {
        {0, "e\u0301t\u0301e\u0301", "E9 74 FF 03 01 E9"}, // t has no composed form
        {3, "A\u0308pfel", "C4 70 66 65 6C"},
        {8, "\u304b\u3099", "FF 82 AA"},
        {10, "\u0065\u0301", "FF A8 A6"},
        {0, "\u212b", "C5"}, // the Angstrom sign is Å
    };
    for (const StorableRow& row : rows) {
        SCOPED_TRACE(Hex(row.text));
        const Encoded encoded = Encode(row.slot, row.text);
        ASSERT_TRUE(encoded.ok);
        EXPECT_EQ(Hex(encoded.bytes), row.bytes);
        // Decoding returns the composed form, not the typed one, so the expected text is composed
        // first.
        EXPECT_EQ(DecodeGameText(row.slot, encoded.bytes), ComposedGameText(row.text));
    }
}

// Every character a slot can store, found by trying them all.
std::vector<char32_t> StorableCharacters(unsigned slot)
{
    std::vector<char32_t> found;
    // The upper limit takes in the page's characters above 0xFFFF, the highest being U+1F6E4. Zero
    // is skipped because it is refused.
    for (char32_t c = 1; c < 0x20000; ++c) {
        // Surrogates are not characters and have no valid UTF-8 form.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        std::string bytes;
        char32_t refused = 0;
        // This also accepts characters that are stored as another one, such as U+212B, which
        // becomes U+00C5. Texts built from the list may therefore read back changed, but only by
        // composition.
        if (EncodeGameText(slot, Utf8(c), bytes, refused))
            found.push_back(c);
    }
    return found;
}

TEST(GameTextEncode, RandomStorableTextRoundTripsInEverySlot)
{
    // A fixed seed, so that a failure can be repeated.
    std::mt19937 random(20260611);
    for (unsigned slot = 0; slot < 16; ++slot) {
        SCOPED_TRACE(slot);
        const std::vector<char32_t> storable = StorableCharacters(slot);
        // The single-byte threshold is 62254. From 0x100 to 0xFFFF there are 65280 codes; without
        // the 2048 surrogates and the 247 others with a zero low byte, 62985 remain.
        if (slot >= 8 && slot <= 11)
            EXPECT_GT(storable.size(), 7000u); // the code page's double-byte characters
        else // bytes 1 to 0xFE, and most codes from 0x100 to 0xFFFF (none with a zero byte)
            EXPECT_GT(storable.size(), 254u + 62000u);
        // Both ends of the range are inclusive, hence the minus one.
        std::uniform_int_distribution<size_t> pick(0, storable.size() - 1);
        std::uniform_int_distribution<int> length(1, 24);
        for (int round = 0; round < 300; ++round) {
            std::string text;
            for (int i = length(random); i > 0; --i)
                text += Utf8(storable[pick(random)]);
            const Encoded encoded = Encode(slot, text);
            ASSERT_TRUE(encoded.ok) << Hex(text);
            // Random neighbours can combine, for instance a letter followed by an accent, so the
            // source text is composed before comparing.
            ASSERT_EQ(DecodeGameText(slot, encoded.bytes), ComposedGameText(text)) << Hex(encoded.bytes);
            ASSERT_TRUE(IsGameTextDecodable(slot, encoded.bytes));
            // Stored form: single bytes other than 0 and 0xFF, and in slots 8 to 11 FF lead trail.
            const std::string& b = encoded.bytes;
            for (size_t i = 0; i < b.size(); ++i) {
                ASSERT_NE(b[i], '\0');
                if (static_cast<uint8_t>(b[i]) == 0xFF) {
                    // Makes sure both code bytes exist before they are indexed below.
                    ASSERT_LE(i + 3, b.size()) << Hex(b);
                    // Single-byte slots only write codes from 0x100 up, so the high byte is at
                    // least 1. In slots 8 to 11 this position holds a lead byte, which starts at
                    // 0x81.
                    ASSERT_GE(static_cast<uint8_t>(b[i + 1]), slot >= 8 && slot <= 11 ? 0x81 : 0x01) << Hex(b);
                    ASSERT_NE(b[i + 2], '\0') << Hex(b);
                    // Together with the loop's own increment this steps over all three bytes, so a
                    // code byte of FF is not taken for a new marker.
                    i += 2;
                }
            }
        }
    }
}

TEST(GameTextDecodeRandom, AnyBytesGivePiecesThatCoverThem)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 40);
    // Goes one past the last regular slot, so that the fallback to the page is tried as well.
    for (unsigned slot = 0; slot < 17; ++slot) {
        for (int round = 0; round < 400; ++round) {
            std::string bytes;
            // About a third of the bytes are forced to 0xFF. Uniform bytes would give it only once
            // in 256, and broken or truncated codes would be rare.
            for (int i = length(random); i > 0; --i)
                bytes += static_cast<char>(random() % 3 == 0 ? 0xFF : byte(random));
            size_t next = 0;
            bool decodable = true;
            for (const GameTextPiece& piece : DecodeGameTextPieces(slot, bytes)) {
                ASSERT_EQ(piece.byteBegin, next);
                ASSERT_GT(piece.byteEnd, piece.byteBegin);
                ASSERT_FALSE(piece.text.empty());
                next = piece.byteEnd;
                // The whole string is decodable only if each piece is. With no pieces this stays
                // true, matching the rule for empty text.
                decodable = decodable && piece.decodable;
            }
            ASSERT_EQ(next, bytes.size());
            ASSERT_EQ(IsGameTextDecodable(slot, bytes), decodable);
            // Zero bytes read as U+FFFD, so the decoded text must hold no terminator in the
            // middle.
            ASSERT_EQ(DecodeGameText(slot, bytes).find('\0'), std::string::npos);
        }
    }
}

TEST(GameTextLocale, SlotsAndTheLocalesThatReadThem)
{
    // Indexed by slot. Slots 12, 14 and 15 expect an empty locale although their text still
    // decodes through the page.
    const char* expected[16] = {"en-GB", "en-US", "fr-FR", "de-DE", "es-ES", "it-IT", "nl-NL", "sv-SE",
                                "ja-JP", "ko-KR", "zh-CN", "zh-TW", "",      "pt-BR", "",      ""};
    for (unsigned slot = 0; slot < 16; ++slot)
        EXPECT_EQ(GameTextLocale(slot), expected[slot]) << slot;
    // Slot numbers past the table must give an empty locale instead of reading beyond it.
    EXPECT_EQ(GameTextLocale(16), "");
    EXPECT_EQ(GameTextLocale(255), "");
}

} // namespace

namespace {

// What OpenRCT2 on Linux and macOS reads otherwise than the game on Windows.
TEST(GameTextPlatforms, CharactersReadOtherwiseOnLinuxAndMac)
{
    struct Row {
        unsigned slot;
        std::string text;
        // The characters as Windows reads them, in the order they occur in the text. Empty means
        // that both sides agree.
        std::vector<std::string> differing;
    };
    // The three control bytes differ in slot 8 but not in slots 9 and 0, so the swap must not be
    // applied to every slot.
    const Row rows[] = {
        {10, "中\u00b7\u5803\u20ac组", {"\u00b7", "\u5803", "\u20ac"}}, // GBK, not GB2312: ·, 堃, €
        {10, "熊猫主题 \u2014", {"\u2014"}},                          // GB2312 has a horizontal bar there
        {8, "a\x1A\x1C\x7Fパ", {"\x1A", "\x1C", "\x7F"}},
        {8, "パンダ", {}},
        {9, "\x1A\x1C\x7F판다", {}},
        {0, "\x1A\x1C\x7F", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const Encoded encoded = Encode(row.slot, row.text);
        ASSERT_TRUE(encoded.ok);
        std::vector<std::string> differing;
        for (const GameTextPlatformDifference& difference : GameTextPlatformDifferences(row.slot, encoded.bytes)) {
            differing.push_back(difference.windows);
            // An entry whose two readings are equal would be a false report.
            EXPECT_NE(difference.linuxAndMac, difference.windows);
        }
        EXPECT_EQ(differing, row.differing);
    }
    // The three bytes change places in a ring: 1A reads as 1C, 1C as 7F and 7F as 1A.
    const std::vector<GameTextPlatformDifference> swapped = GameTextPlatformDifferences(8, "\x1A\x1C\x7F");
    // Must stop the test on a wrong count, because the next lines index the three entries.
    ASSERT_EQ(swapped.size(), 3u);
    EXPECT_EQ(swapped[0].linuxAndMac, "\x1C");
    EXPECT_EQ(swapped[1].linuxAndMac, "\x7F");
    EXPECT_EQ(swapped[2].linuxAndMac, "\x1A");
}

} // namespace
