#pragma once
// The names OpenRCT2 makes of a string table, as its players see them: which texts it skips, how
// it trims the others, and which of several texts of one language it shows.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/tag_SBKEL.h"

// The name OpenRCT2 makes of one stored text (up to its first zero byte): nullopt when it skips
// the text (nothing but spaces and tabs, or nothing at all); otherwise the text decoded and
// trimmed of the C locale's white space (space, tab, line feed, vertical tab, form feed, carriage
// return), which may leave an empty name that is shown as such. Other white space (U+2003) is kept.
std::optional<std::string> OpenRct2Name(unsigned language, std::string_view stored);

// Of two names of one language, whether OpenRCT2 shows a rather than b: ASCII letters compared
// without regard to case, every other byte of the UTF-8 as it is. Equal names: neither.
bool OpenRct2NameBefore(std::string_view a, std::string_view b);

// The OpenRCT2 locale a language byte is read under ("en-GB" for 0); empty for the undefined
// language (12, 14, 15, 16 and above), which OpenRCT2 falls back to after the player's own
// language and en-GB, before every other language.
std::string_view OpenRct2LocaleOf(unsigned language);

// One language of a string table as OpenRCT2 holds it.
struct tag_SHOWNNAME {
    std::string locale;         // empty: the undefined language
    std::string text;           // the name shown, UTF-8 (may be empty)
    size_t element = 0;         // the text shown, as a position in the string block
    std::vector<size_t> hidden; // the language's other texts, which OpenRCT2 never shows
};

// The languages of a string block that OpenRCT2 has a name in, in the order of their first text;
// texts it skips and the language byte 0xFF (which ends a stored table) are left out. Ties go to
// the text that comes first.
std::vector<tag_SHOWNNAME> OpenRct2ShownNames(const StringBlock& strings);

// The texts of a string block that OpenRCT2 skips, as positions.
std::vector<size_t> OpenRct2SkippedTexts(const StringBlock& strings);

// The format tokens OpenRCT2's text drawing finds in a name: each "{" that is not the last
// character starts one, which runs to the next "}" or to the end ("{RED}", "{b"). In order.
std::vector<std::string> OpenRct2FormatTokens(std::string_view name);
