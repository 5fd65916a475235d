#include "framework/CodePages.h"

#include <unicode/ucnv.h>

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
UConverter* PageConverter(unsigned page)
{
    static constexpr const char* kNames[kPages] = {"windows-932", "windows-949-2000", "windows-936-2000",
                                                   "windows-950-2000"};
    thread_local std::array<ConverterPtr, kPages> converters;
    thread_local std::array<bool, kPages> tried{};
    if (page >= kPages)
        return nullptr;
    if (!tried[page]) {
        tried[page] = true;
        UErrorCode status = U_ZERO_ERROR;
        ConverterPtr converter(ucnv_open(kNames[page], &status));
        if (converter && U_SUCCESS(status)) {
            ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
            ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        }
        if (converter && U_SUCCESS(status))
            converters[page] = std::move(converter);
    }
    return converters[page].get();
}

} // namespace

bool DecodeCodePageCharacter(unsigned page, const char*& source, const char* limit, char32_t& c)
{
    UConverter* converter = PageConverter(page);
    if (!converter || source >= limit)
        return false;
    UErrorCode status = U_ZERO_ERROR;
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
    UConverter* converter = PageConverter(page);
    if (!converter || c > 0x10FFFF)
        return false;
    UChar units[2];
    int32_t unitCount = 0;
    if (c < 0x10000) {
        units[unitCount++] = static_cast<UChar>(c);
    } else {
        units[unitCount++] = static_cast<UChar>(0xD800 + ((c - 0x10000) >> 10));
        units[unitCount++] = static_cast<UChar>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    char encoded[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(converter, encoded, sizeof encoded, units, unitCount, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length < 1 || length > 2)
        return false;
    bytes.assign(encoded, static_cast<size_t>(length));
    return true;
}
