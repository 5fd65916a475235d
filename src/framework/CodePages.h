#pragma once
#include <string>

// The code pages of the double-byte language slots: page 0 is Windows code page 932 (Japanese),
// 1 is 949 (Korean), 2 is 936 (Simplified Chinese) and 3 is 950 (Traditional Chinese), as the
// game reads them. Only characters from byte 0x80 up come here: every byte below is the ASCII
// character in all four (some converters' tables swap the control bytes 0x1A, 0x1C and 0x7F, as
// IBM's pages do; Windows, and so the game, keeps them as they are).

// Decodes the character whose first byte is at source, of at most limit - source bytes, and moves
// source past the bytes it took. False when they form no character of the page: source is then
// past the bytes that belong to the broken character (at least its first), or left where it was
// when the page cannot be converted at all.
bool DecodeCodePageCharacter(unsigned page, const char*& source, const char* limit, char32_t& c);

// The bytes (one or two) of a character in the page. False when the page has no exact form for it;
// nearest ("best fit") forms are never given.
bool EncodeCodePageCharacter(unsigned page, char32_t c, std::string& bytes);
