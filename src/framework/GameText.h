#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Text of a string table slot as the game shows it. Slots 0-7 and 12-15 use the game's own
// single-byte page (Latin-1 with 32 positions replaced); slots 8-11 use code pages 932, 949, 936
// and 950, where every double-byte character is stored as 0xFF, lead, trail. In every slot 0xFF
// starts a three-byte code (0xFF, high byte, low byte). Texts outside the core are UTF-8. Slot
// numbers of 16 and above (possible in files) are read with the single-byte page.

// One character of stored text, or the few characters of bytes that only decode together, or
// bytes that do not form a character (shown as U+FFFD).
struct GameTextPiece {
    std::string text;     // UTF-8
    size_t byteBegin = 0; // the bytes [byteBegin, byteEnd) that give text
    size_t byteEnd = 0;
    bool decodable = true; // false: text is U+FFFD standing for bytes that do not decode
};

// Decodes the stored bytes of a slot piece by piece; the pieces cover every byte, in order.
std::vector<GameTextPiece> DecodeGameTextPieces(unsigned slot, std::string_view bytes);

// Decodes the stored bytes of a slot. Bytes that do not form a character come out as one U+FFFD
// for each such run: a lone 0xFF at the end with what follows it, an invalid or unassigned
// double-byte code, a zero byte.
std::string DecodeGameText(unsigned slot, std::string_view bytes);

// True when every byte of the text decodes to a character in its slot.
bool IsGameTextDecodable(unsigned slot, std::string_view bytes);

// Encodes UTF-8 text for a slot. The text is composed first (Unicode's NFC: e + U+0301 is stored as
// é). In the single-byte slots a character above U+00FF that the page lacks is stored as 0xFF, high byte, low
// byte, unless one of those bytes would be zero. False when a character cannot be stored (or the
// text is not valid UTF-8); refused then holds the first such character (U+FFFD for invalid UTF-8)
// and bytes is left as it was. What is stored always decodes back to the composed text. "ÿ",
// U+0000, U+FFFD and characters above U+FFFF outside the page can be stored in no single-byte
// slot; the formatting codes of the original game (bytes 1-31, 0x7B-0x9B) can.
bool EncodeGameText(unsigned slot, std::string_view utf8, std::string& bytes, char32_t& refused);

// The text as EncodeGameText composes it before storing (invalid UTF-8 becomes U+FFFD).
std::string ComposedGameText(std::string_view utf8);

// A character that OpenRCT2 on Linux and macOS reads differently from the game on Windows.
struct GameTextPlatformDifference {
    std::string windows;     // UTF-8, as DecodeGameText gives it
    std::string linuxAndMac; // UTF-8, U+FFFD where the bytes do not decode there
};

// The characters of stored bytes that OpenRCT2 on Linux and macOS shows otherwise: in slot 8 the
// control bytes 0x1A, 0x1C and 0x7F (its converter swaps them around), in slot 10 every character
// outside GB2312 (it reads the slot as GB2312, Windows as GBK). Empty for other slots.
std::vector<GameTextPlatformDifference> GameTextPlatformDifferences(unsigned slot, std::string_view bytes);

// The OpenRCT2 locale that reads a slot ("en-GB" for 0, "ja-JP" for 8); empty for a slot that no
// locale reads (12, 14, 15) or that does not exist.
std::string_view GameTextLocale(unsigned slot);

// UTF-8 of one character, for messages that name it.
std::string GameTextCharToUtf8(char32_t character);
