#pragma once
#include <string>

// Whose reading of the pages: the game's own on Windows (Windows' code pages), or OpenRCT2's on
// Linux and macOS, which reads page 0 with IBM's table for 932 (its bytes 0x1A, 0x1C and 0x7F
// swapped around, below 0x80 too) and page 2 as GB2312 only.
enum class CodePageReader { Windows, Unix };

// The code pages of the double-byte language slots and the Unicode services the texts need, from
// the platform (ICU, or Windows itself): page 0 is code page 932 (Japanese), 1 is 949 (Korean),
// 2 is 936 (Simplified Chinese) and 3 is 950 (Traditional Chinese). For the game's reading only
// characters from byte 0x80 up come here: every byte below is the ASCII character in all four.

// Decodes the character whose first byte is at source, of at most limit - source bytes, as reader
// reads it, and moves source past the bytes it took. False when they form no character of the page: source is then
// past the bytes that belong to the broken character (at least its first), or left where it was
// when the page cannot be converted at all.
bool DecodeCodePageCharacter(unsigned page, CodePageReader reader, const char*& source, const char* limit,
                             char32_t& c);

// The bytes (one or two) of a character in the page as the game reads it. False when the page has
// no exact form for it; nearest ("best fit") forms are never given.
bool EncodeCodePageCharacter(unsigned page, char32_t c, std::string& bytes);

// The characters in Unicode's composed normal form (NFC); as given when they cannot be normalised.
std::u32string ComposedCharacters(const std::u32string& characters);
