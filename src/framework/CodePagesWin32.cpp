/*
 * Converts single characters between the double-byte pages and Unicode with the Windows conversion
 * calls, and composes text with NormalizeString. Decoding first picks the reader's special cases,
 * then works out from the lead and trail bytes how many bytes belong together, and only then has
 * DecodeExactly convert them. That order fixes how far source moves even when the conversion
 * fails. Page 2 for the Unix reader is rebuilt from code page 936 and a table of differences. No
 * state is kept between calls.
 */
#include "framework/CodePages.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// One code, lead byte in the high half, and the character it stands for. The table must be sorted
// by code without gaps in the order, since DecodeGb2312 searches it by halves.
struct Gb2312Difference {
    uint16_t code;
    uint16_t character;
};
#include "framework/CodePagesGb2312.inc"

constexpr unsigned kPages = 4;
// Indexed by page number, so the order is part of the interface.
constexpr UINT kCodePages[kPages] = {932, 949, 936, 950};

// The bytes that may follow a lead byte in each page; a pair with any other second byte is a lone
// lead byte followed by a character of its own.
bool IsTrailByte(unsigned page, unsigned char byte)
{
    switch (page) {
    case 0:
        return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
    case 1:
        return (byte >= 0x41 && byte <= 0x5A) || (byte >= 0x61 && byte <= 0x7A) || (byte >= 0x81 && byte <= 0xFE);
    case 2:
        return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
    default:
        // Page 3; the caller has already refused numbers from kPages up.
        return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xFE);
    }
}

// The one character that bytes decode to; false when they are no character, or several.
bool DecodeExactly(UINT codePage, const char* bytes, int length, char32_t& c)
{
    // Room for more than one character, so that bytes which decode to several are recognised by
    // the count.
    wchar_t units[4] = {};
    // The flag makes the call fail on invalid bytes, where it would otherwise give a replacement
    // character.
    const int count = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, length, units, 4);
    if (count == 1 && (units[0] < 0xD800 || units[0] > 0xDFFF)) {
        c = units[0];
        return true;
    }
    // Two units count as one character only as a surrogate pair; two ordinary characters are
    // refused.
    if (count == 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF && units[1] >= 0xDC00 && units[1] <= 0xDFFF) {
        c = 0x10000 + ((static_cast<char32_t>(units[0]) - 0xD800) << 10) + (static_cast<char32_t>(units[1]) - 0xDC00);
        return true;
    }
    return false;
}


// Page 2 as OpenRCT2 reads it on Linux and macOS: GB2312 in its EUC form, C1 controls as single
// bytes, every pair of bytes from 0xA1 up a code (the ones Windows reads otherwise listed above),
// and a pair whose second byte is 0xA0 or 0xFF broken whole.
bool DecodeGb2312(const char*& source, const char* limit, char32_t& c)
{
    // Needs at least one byte at source, which DecodeCodePageCharacter has checked.
    const auto lead = static_cast<unsigned char>(*source);
    if (lead < 0xA1 || lead == 0xFF) {
        ++source;
        if (lead < 0x80 || (lead <= 0x9F && lead != 0x8E && lead != 0x8F)) {
            c = lead;
            return true;
        }
        return false;
    }
    // A missing second byte reads as 0 and so takes the path of a byte that cannot follow. Only
    // the lead is consumed there: after 0xB0 0x41 fails, the next call starts at 0x41 and gives
    // "A".
    const auto trail = limit - source >= 2 ? static_cast<unsigned char>(source[1]) : 0;
    if (trail < 0xA0) {
        ++source;
        return false;
    }
    source += 2;
    if (trail == 0xA0 || trail == 0xFF)
        return false;
    const uint16_t code = static_cast<uint16_t>(lead << 8 | trail);
    const auto* end = std::end(kGb2312Differences);
    const auto* found = std::lower_bound(std::begin(kGb2312Differences), end, code,
                                         [](const Gb2312Difference& entry, uint16_t key) { return entry.code < key; });
    // The table goes first, because 936 would also decode these codes, but to another character.
    // Codes not in it read the same in both.
    if (found != end && found->code == code) {
        c = found->character;
        return true;
    }
    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    return DecodeExactly(936, pair, 2, c);
}

} // namespace

bool DecodeCodePageCharacter(unsigned page, CodePageReader reader, const char*& source, const char* limit,
                             char32_t& c)
{
    if (page >= kPages || source >= limit)
        return false;
    // Must come before the general path, which would join pairs by the wider trail range of 936.
    // Pages 1 and 3 have no special case and read alike for both readers.
    if (reader == CodePageReader::Unix && page == 2)
        return DecodeGb2312(source, limit, c);
    if (reader == CodePageReader::Unix && page == 0 && static_cast<unsigned char>(*source) < 0x80) {
        // IBM's table for 932 swaps three control characters around.
        const char byte = *source++;
        c = byte == 0x1A ? 0x1C : byte == 0x1C ? 0x7F : byte == 0x7F ? 0x1A : static_cast<unsigned char>(byte);
        return true;
    }
    const UINT codePage = kCodePages[page];
    const auto lead = static_cast<unsigned char>(*source);
    if (!::IsDBCSLeadByteEx(codePage, lead)) {
        // Converted before source moves, as the call reads from it.
        const bool ok = DecodeExactly(codePage, source, 1, c);
        ++source;
        return ok;
    }
    // On page 0, 0x81 0x20 fails with only 0x81 taken, so the space is decoded by the next call
    // and not lost.
    if (limit - source < 2 || !IsTrailByte(page, static_cast<unsigned char>(source[1]))) {
        ++source;
        return false;
    }
    // A pair of the page's form: one character, or an unassigned code taken whole.
    const bool ok = DecodeExactly(codePage, source, 2, c);
    source += 2;
    return ok;
}

bool EncodeCodePageCharacter(unsigned page, char32_t c, std::string& bytes)
{
    // A surrogate is half of a pair and no character by itself.
    if (page >= kPages || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return false;
    wchar_t units[2];
    int count = 0;
    if (c < 0x10000) {
        units[count++] = static_cast<wchar_t>(c);
    } else {
        units[count++] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        units[count++] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    char encoded[8];
    BOOL usedDefault = FALSE;
    // A character without an exact form is written as the page's default character. usedDefault
    // tells that apart from the same character asked for in earnest, such as a real "?".
    const int length = ::WideCharToMultiByte(kCodePages[page], WC_NO_BEST_FIT_CHARS, units, count, encoded,
                                             sizeof encoded, nullptr, &usedDefault);
    if (length < 1 || length > 2 || usedDefault)
        return false;
    bytes.assign(encoded, static_cast<size_t>(length));
    return true;
}

std::u32string ComposedCharacters(const std::u32string& characters)
{
    std::wstring units;
    for (const char32_t c : characters) {
        if (c < 0x10000) {
            units += static_cast<wchar_t>(c);
        } else {
            units += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    // Answered here because a length of 0 is taken for a failure below.
    if (units.empty())
        return characters;
    // This first length is an estimate that may be too large, so the string is cut to the length
    // the second call returns; otherwise zero characters would trail the text.
    const int estimate = ::NormalizeString(NormalizationC, units.data(), static_cast<int>(units.size()), nullptr, 0);
    if (estimate <= 0)
        return characters;
    std::wstring composed(static_cast<size_t>(estimate), L'\0');
    const int length = ::NormalizeString(NormalizationC, units.data(), static_cast<int>(units.size()),
                                         composed.data(), estimate);
    if (length <= 0)
        return characters;
    composed.resize(static_cast<size_t>(length));
    std::u32string result;
    for (size_t i = 0; i < composed.size(); ++i) {
        const char32_t unit = composed[i];
        // The bound is tested before the next unit is read. 0xD83D 0xDE00 gives 0x10000 + 0xF400 +
        // 0x200 = 0x1F600, and the extra step skips the second half.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < composed.size() && composed[i + 1] >= 0xDC00 &&
            composed[i + 1] <= 0xDFFF) {
            result += 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(composed[i + 1]) - 0xDC00);
            ++i;
        } else {
            result += unit;
        }
    }
    return result;
}
