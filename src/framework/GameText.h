#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Text of a string table slot as the game shows it. Slots 0-7 and 12-15 use the game's own
// single-byte page (Latin-1 with 32 positions replaced); slots 8-11 use code pages 932, 949, 936
// and 950, where every double-byte character is stored as 0xFF, lead, trail. Texts outside the
// core are UTF-8.

// Decodes the stored bytes of a slot. Bytes that do not form a character (a lone 0xFF, an invalid
// double-byte pair) come out as U+FFFD each.
std::string DecodeGameText(unsigned slot, std::string_view bytes);

// True when every byte of the text decodes to a character in its slot.
bool IsGameTextDecodable(unsigned slot, std::string_view bytes);

// Encodes UTF-8 text for a slot. False when a character cannot be stored there (or the text is not
// valid UTF-8); refused then holds the first such character (U+FFFD for invalid UTF-8) and bytes is
// left as it was.
bool EncodeGameText(unsigned slot, std::string_view utf8, std::string& bytes, char32_t& refused);

// The OpenRCT2 locale that reads a slot ("en-GB" for 0, "ja-JP" for 8); empty for a slot that no
// locale reads (12, 14, 15) or that does not exist.
std::string_view GameTextLocale(unsigned slot);
