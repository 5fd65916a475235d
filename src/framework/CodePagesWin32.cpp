#include "framework/CodePages.h"

#include <windows.h>

namespace {

constexpr unsigned kPages = 4;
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
        return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xFE);
    }
}

// The one character that bytes decode to; false when they are no character, or several.
bool DecodeExactly(UINT codePage, const char* bytes, int length, char32_t& c)
{
    wchar_t units[4] = {};
    const int count = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, length, units, 4);
    if (count == 1 && (units[0] < 0xD800 || units[0] > 0xDFFF)) {
        c = units[0];
        return true;
    }
    if (count == 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF && units[1] >= 0xDC00 && units[1] <= 0xDFFF) {
        c = 0x10000 + ((static_cast<char32_t>(units[0]) - 0xD800) << 10) + (static_cast<char32_t>(units[1]) - 0xDC00);
        return true;
    }
    return false;
}

} // namespace

bool DecodeCodePageCharacter(unsigned page, const char*& source, const char* limit, char32_t& c)
{
    if (page >= kPages || source >= limit)
        return false;
    const UINT codePage = kCodePages[page];
    const auto lead = static_cast<unsigned char>(*source);
    if (!::IsDBCSLeadByteEx(codePage, lead)) {
        const bool ok = DecodeExactly(codePage, source, 1, c);
        ++source;
        return ok;
    }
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
    const int length = ::WideCharToMultiByte(kCodePages[page], WC_NO_BEST_FIT_CHARS, units, count, encoded,
                                             sizeof encoded, nullptr, &usedDefault);
    if (length < 1 || length > 2 || usedDefault)
        return false;
    bytes.assign(encoded, static_cast<size_t>(length));
    return true;
}
