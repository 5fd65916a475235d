/*
 * Converts single characters between the double-byte pages and Unicode with ICU converters, and
 * composes text through ICU's NFC normaliser. Decoding and encoding both take their converter from
 * PageConverter, which caches them for each thread, so a call may leave state in a converter that
 * the next call on that thread would meet. Decoding therefore resets it around each character.
 * Composition uses no converter: it goes from UTF-32 to UTF-16, which ICU works on, and back.
 */
#include "framework/CodePages.h"

#include <unicode/ucnv.h>
#include <unicode/unorm2.h>

#include <array>
#include <memory>

namespace {

constexpr unsigned kPages = 4;

struct ConverterClose {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterClose>;

// The converter of a page, opened on first use and kept for the thread; nullptr when the code page
// is not available (the bytes then decode as ASCII only).
UConverter* PageConverter(unsigned page, CodePageReader reader = CodePageReader::Windows)
{
    // ICU's table for 932 swaps the control bytes as IBM's pages do, which is how OpenRCT2 reads
    // them on Linux and macOS; the game's reading keeps every byte below 0x80 away from it.
    static constexpr const char* kNames[2][kPages] = {
        {"windows-932", "windows-949-2000", "windows-936-2000", "windows-950-2000"},
        {"windows-932", "windows-949-2000", "GB2312", "windows-950-2000"}};
    // A UConverter carries conversion state, so threads must not share one. The first index is the
    // reader's enum value and must match the rows of kNames; the second is the page.
    thread_local std::array<std::array<ConverterPtr, kPages>, 2> all;
    thread_local std::array<std::array<bool, kPages>, 2> triedAll{};
    if (page >= kPages)
        return nullptr;
    auto& converters = all[static_cast<size_t>(reader)];
    auto& tried = triedAll[static_cast<size_t>(reader)];
    if (!tried[page]) {
        // Marked before the attempt, so that a page that failed to open is not looked up again for
        // each character; its slot stays null.
        tried[page] = true;
        const auto& kNamesOfReader = kNames[static_cast<size_t>(reader)];
        UErrorCode status = U_ZERO_ERROR;
        ConverterPtr converter(ucnv_open(kNamesOfReader[page], &status));
        if (converter && U_SUCCESS(status)) {
            // By default ICU puts a substitute in place of what it cannot convert and reports
            // success. Stopping instead gives an error status, on which both callers rely to
            // return false.
            ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
            ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        }
        if (converter && U_SUCCESS(status))
            converters[page] = std::move(converter);
    }
    return converters[page].get();
}

} // namespace

bool DecodeCodePageCharacter(unsigned page, CodePageReader reader, const char*& source, const char* limit,
                             char32_t& c)
{
    UConverter* converter = PageConverter(page, reader);
    if (!converter || source >= limit)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    // Without the resets, half a character or output still held from one call could leak into the
    // next.
    ucnv_resetToUnicode(converter);
    const UChar32 decoded = ucnv_getNextUChar(converter, &source, limit, &status);
    ucnv_resetToUnicode(converter);
    if (U_FAILURE(status) || decoded < 0)
        return false;
    c = static_cast<char32_t>(decoded);
    return true;
}

bool EncodeCodePageCharacter(unsigned page, char32_t c, std::string& bytes)
{
    // The default reader applies, so page 2 is encoded with the Windows table and never with
    // GB2312.
    UConverter* converter = PageConverter(page);
    if (!converter || c > 0x10FFFF)
        return false;
    UChar units[2];
    int32_t unitCount = 0;
    if (c < 0x10000) {
        units[unitCount++] = static_cast<UChar>(c);
    } else {
        // For U+1F600 the offset is 0xF600: its upper bits give 0xD83D and its lower ten 0xDE00.
        units[unitCount++] = static_cast<UChar>(0xD800 + ((c - 0x10000) >> 10));
        units[unitCount++] = static_cast<UChar>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    char encoded[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(converter, encoded, sizeof encoded, units, unitCount, &status);
    // The buffer is larger than any accepted form, so that a longer result is seen by its length
    // and refused instead of being cut.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length < 1 || length > 2)
        return false;
    bytes.assign(encoded, static_cast<size_t>(length));
    return true;
}

namespace {

std::u16string ToUtf16(const std::u32string& characters)
{
    std::u16string units;
    units.reserve(characters.size());
    for (const char32_t c : characters) {
        if (c < 0x10000) {
            units += static_cast<char16_t>(c);
        } else {
            units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return units;
}

std::u32string ToUtf32(const std::u16string& units)
{
    std::u32string characters;
    for (size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        // An unpaired surrogate is kept as a character of its own, so text that ToUtf16 passed
        // through unchanged comes back the same.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            characters += 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else {
            characters += unit;
        }
    }
    return characters;
}

} // namespace

std::u32string ComposedCharacters(const std::u32string& characters)
{
    UErrorCode status = U_ZERO_ERROR;
    // The instance belongs to ICU and must not be closed.
    const UNormalizer2* normalizer = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status) || !normalizer || characters.empty())
        return characters;
    const std::u16string source = ToUtf16(characters);
    status = U_ZERO_ERROR;
    // With no buffer this call only measures, so the overflow error is the expected outcome and
    // not a failure.
    const int32_t length = unorm2_normalize(normalizer, reinterpret_cast<const UChar*>(source.data()),
                                            static_cast<int32_t>(source.size()), nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return characters;
    std::u16string result(static_cast<size_t>(length), u'\0');
    // ICU functions do nothing when they are handed a failed status, so the overflow has to be
    // cleared first. The buffer has no room for a terminator, which is only a warning and passes
    // U_SUCCESS.
    status = U_ZERO_ERROR;
    unorm2_normalize(normalizer, reinterpret_cast<const UChar*>(source.data()), static_cast<int32_t>(source.size()),
                     reinterpret_cast<UChar*>(result.data()), length, &status);
    return U_SUCCESS(status) ? ToUtf32(result) : characters;
}
