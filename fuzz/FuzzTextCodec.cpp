// The game text codec. The input is a slot (the first byte: 0-15, or from 0xF0 up the byte itself,
// a slot number no language has) and bytes, which are decoded as the stored text of that slot and
// also encoded as UTF-8 text for it.
//
// Decoding never fails and gives valid UTF-8 without U+0000; the pieces cover every byte in order
// and make up the text. Decodable bytes re-encode as what the characters of their composed text
// (NFC) encode to one by one, and that decodes to the composed text. The bytes come back as they
// were where they are the form the encoder writes: in a single-byte slot, bytes without a 0xFF
// code. 0xFF codes there, and in slots 8-11 code-page pairs stored without 0xFF, decode but may
// re-encode differently; a character decoded from them may be one the encoder does not store
// (U+00FF from FF 00 FF, or a code-page character with no mapping back), and then the text is
// refused at that character. Any UTF-8 text encodes as the characters of its composed form do one
// by one, or is refused at the first of them that cannot be stored (U+FFFD for malformed UTF-8),
// with the output left alone.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "framework/GameText.h"

namespace {

using fuzz::Hex;

constexpr char32_t kReplacement = 0xFFFD;
constexpr uint8_t kCodeEscape = 0xFF;
const std::string kUntouched = "\x01untouched";

unsigned SlotOf(uint8_t byte) { return byte < 0xF0 ? byte % 16u : byte; }
bool IsDoubleByteSlot(unsigned slot) { return slot >= 8 && slot <= 11; }

std::u32string CharsOf(std::string_view utf8)
{
    std::u32string chars;
    size_t pos = 0;
    char32_t c = 0;
    while (fuzz::NextUtf8(utf8, pos, c))
        chars += c;
    return chars;
}

struct Encoded {
    bool ok = false;
    std::string bytes = kUntouched;
    char32_t refused = 0;
};

Encoded Encode(unsigned slot, std::string_view utf8)
{
    Encoded result;
    result.ok = EncodeGameText(slot, utf8, result.bytes, result.refused);
    return result;
}

std::string Case(unsigned slot, std::string_view bytes)
{
    return "slot " + std::to_string(slot) + ", bytes " + Hex(bytes, 256);
}

std::string CharName(char32_t c)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

// Failure reports are put together only when a check fails.
using Report = std::function<std::string()>;

// Encodes utf8 and checks the result against the characters encoded one at a time.
void CheckEncode(unsigned slot, std::string_view utf8, const Report& what)
{
    const Encoded whole = Encode(slot, utf8);
    std::string predicted;
    bool storable = fuzz::IsValidUtf8(utf8);
    char32_t firstRefused = storable ? 0 : kReplacement;
    // Each character of a composed text is composed on its own, so it is stored as it is.
    const std::string composed = storable ? ComposedGameText(utf8) : std::string();
    for (size_t pos = 0; storable && pos < composed.size();) {
        char32_t c = 0;
        if (!fuzz::NextUtf8(composed, pos, c)) {
            FUZZ_CHECK(false, what() + "\ncomposed as " + Hex(composed) + ", not valid UTF-8");
            break;
        }
        const std::string character = fuzz::Utf8Of(c);
        const Encoded one = Encode(slot, character);
        const auto about = [&] { return what() + "\ncharacter " + CharName(c) + " encoded as " + Hex(one.bytes); };
        if (c == 0 || c == 0xFF || c == kReplacement)
            FUZZ_CHECK(!one.ok, about() + "\nU+0000, U+00FF and U+FFFD are stored in no slot");
        if (!one.ok) {
            FUZZ_CHECK(one.refused == c && one.bytes == kUntouched, about() + " refusing " + CharName(one.refused));
            storable = false;
            firstRefused = c;
            break;
        }
        const auto lead = static_cast<uint8_t>(one.bytes[0]);
        const bool singleByte = one.bytes.size() == 1 && lead != 0 && lead != kCodeEscape;
        // A code in a single-byte slot is the character's number, which has no zero byte.
        const bool code = one.bytes.size() == 3 && lead == kCodeEscape && one.bytes[1] != 0 &&
                          (IsDoubleByteSlot(slot) ||
                           (one.bytes[2] != 0 &&
                            static_cast<char32_t>(static_cast<uint8_t>(one.bytes[1]) << 8 |
                                                  static_cast<uint8_t>(one.bytes[2])) == c));
        FUZZ_CHECK(singleByte || code, about() + "\nnot a form the slot stores");
        FUZZ_CHECK(DecodeGameText(slot, one.bytes) == character && IsGameTextDecodable(slot, one.bytes),
                   about() + "\ndecodes as " + Hex(DecodeGameText(slot, one.bytes)));
        predicted += one.bytes;
    }

    if (!storable) {
        FUZZ_CHECK(!whole.ok && whole.refused == firstRefused && whole.bytes == kUntouched,
                   what() + "\nexpected a refusal of " + CharName(firstRefused) + "; " +
                       (whole.ok ? "encoded as " + Hex(whole.bytes) : "refused " + CharName(whole.refused)));
        return;
    }
    FUZZ_CHECK(whole.ok, what() + "\nrefused " + CharName(whole.refused) + ", though every character is stored");
    FUZZ_CHECK(whole.bytes == predicted,
               what() + "\nencoded as " + Hex(whole.bytes) + "\none character at a time " + Hex(predicted));
    const std::string back = DecodeGameText(slot, whole.bytes);
    FUZZ_CHECK(back == composed && IsGameTextDecodable(slot, whole.bytes),
               what() + "\nencoded as " + Hex(whole.bytes) + ", decoded back as " + Hex(back));
}

void CheckDecode(unsigned slot, std::string_view bytes)
{
    const auto what = [&] { return Case(slot, bytes); };
    const std::string text = DecodeGameText(slot, bytes);
    FUZZ_CHECK(fuzz::IsValidUtf8(text), what() + "\ndecoded as " + Hex(text) + ", not valid UTF-8");
    FUZZ_CHECK(text.find('\0') == std::string::npos, what() + "\ndecoded as " + Hex(text) + ", holding U+0000");

    const std::vector<GameTextPiece> pieces = DecodeGameTextPieces(slot, bytes);
    std::string joined;
    size_t at = 0;
    bool decodable = true;
    for (const GameTextPiece& piece : pieces) {
        const auto about = [&] {
            return what() + "\npiece of bytes [" + std::to_string(piece.byteBegin) + ", " +
                   std::to_string(piece.byteEnd) + ") after byte " + std::to_string(at) + ": " + Hex(piece.text) + (piece.decodable ? "" : " (not decodable)");
        };
        FUZZ_CHECK(piece.byteBegin == at && piece.byteEnd > at && piece.byteEnd <= bytes.size(), about());
        FUZZ_CHECK(!piece.text.empty() && fuzz::IsValidUtf8(piece.text), about());
        if (!piece.decodable)
            FUZZ_CHECK(CharsOf(piece.text).find(kReplacement) != std::u32string::npos, about());
        if (!IsDoubleByteSlot(slot)) {
            // One character: a byte, a three-byte code, or what is left after a final 0xFF.
            const std::string_view stored = bytes.substr(piece.byteBegin, piece.byteEnd - piece.byteBegin);
            const bool escaped = static_cast<uint8_t>(stored[0]) == kCodeEscape;
            FUZZ_CHECK(CharsOf(piece.text).size() == 1 &&
                           (escaped ? stored.size() == 3 || (!piece.decodable && piece.byteEnd == bytes.size())
                                    : stored.size() == 1),
                       about());
        }
        joined += piece.text;
        decodable = decodable && piece.decodable;
        at = piece.byteEnd;
    }
    FUZZ_CHECK(at == bytes.size(), what() + "\nthe pieces end at byte " + std::to_string(at));
    FUZZ_CHECK(joined == text, what() + "\nthe pieces make " + Hex(joined) + ", the text is " + Hex(text));
    FUZZ_CHECK(IsGameTextDecodable(slot, bytes) == decodable, what());
    if (!decodable)
        return;

    CheckEncode(slot, text, [&] { return what() + "\nre-encoding the decoded text " + Hex(text); });

    // Where the stored bytes are the encoder's own form, they come back unchanged.
    for (const GameTextPiece& piece : pieces) {
        const std::string_view stored = bytes.substr(piece.byteBegin, piece.byteEnd - piece.byteBegin);
        const auto first = static_cast<uint8_t>(stored[0]);
        const bool own = IsDoubleByteSlot(slot) ? stored.size() == 1 && first < 0x80 : first != kCodeEscape;
        if (!own)
            continue;
        const Encoded again = Encode(slot, piece.text);
        FUZZ_CHECK(again.ok && again.bytes == stored,
                   what() + "\nthe piece " + Hex(stored) + " decoded as " + Hex(piece.text) + " re-encodes as " +
                       (again.ok ? Hex(again.bytes) : "a refusal of " + CharName(again.refused)));
    }
    if (!IsDoubleByteSlot(slot) && bytes.find(static_cast<char>(kCodeEscape)) == std::string_view::npos) {
        const Encoded again = Encode(slot, text);
        FUZZ_CHECK(again.ok && again.bytes == bytes,
                   what() + "\nre-encoded as " + (again.ok ? Hex(again.bytes) : "a refusal of " + CharName(again.refused)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const unsigned slot = SlotOf(data[0]);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    CheckDecode(slot, bytes);
    CheckEncode(slot, bytes, [&] { return "encoding " + Case(slot, bytes); });

    if (bytes.size() >= 4) {
        const char32_t c = static_cast<char32_t>(data[1] | data[2] << 8 | data[3] << 16 | uint32_t{data[4]} << 24);
        const bool scalar = c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        FUZZ_CHECK(GameTextCharToUtf8(c) == fuzz::Utf8Of(scalar ? c : kReplacement), CharName(c));
    }
    return 0;
}
