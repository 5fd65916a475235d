/*
 * Turns the stored language strings of an object into the names shown per locale. Each text is cut
 * at its first zero byte, decoded and trimmed; then, among texts that share a locale, the one that
 * sorts first is shown and the others are recorded as hidden by their index. Texts that yield no
 * name are reported separately, so every element not marked 0xFF ends up shown, hidden or skipped.
 */
#include "checks/OpenRct2Names.h"

#include <algorithm>

#include "framework/GameText.h"

namespace {

constexpr unsigned kLastSlot = 15;
constexpr unsigned kTableEnd = 0xFF;

std::string_view StoredPart(std::string_view text)
{
    const size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
bool IsCWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

std::optional<std::string> OpenRct2Name(unsigned language, std::string_view stored)
{
    const std::string text = DecodeGameText(language > kLastSlot ? kLastSlot : language, StoredPart(stored));
    // Also true for an empty text. Line breaks do not count here, so a text of only "\r\n" passes
    // and is trimmed to an empty name rather than nullopt.
    if (std::all_of(text.begin(), text.end(), IsSpaceOrTab))
        return std::nullopt;
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsCWhiteSpace(text[begin]))
        ++begin;
    while (end > begin && IsCWhiteSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool OpenRct2NameBefore(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Compared unsigned, so bytes above 0x7F sort after ASCII even where char is signed.
        return static_cast<unsigned char>(LowerAscii(x)) < static_cast<unsigned char>(LowerAscii(y));
    });
}

std::string_view OpenRct2LocaleOf(unsigned language) { return GameTextLocale(language); }

std::vector<tag_SHOWNNAME> OpenRct2ShownNames(const StringBlock& strings)
{
    std::vector<tag_SHOWNNAME> languages;
    for (size_t i = 0; i < strings.size(); ++i) {
        const tag_SBKEL& element = strings[i];
        if (element.language == kTableEnd)
            continue;
        std::optional<std::string> name = OpenRct2Name(element.language, element.text);
        if (!name)
            continue;
        const std::string locale(OpenRct2LocaleOf(element.language));
        const auto found = std::find_if(languages.begin(), languages.end(),
                                        [&](const tag_SHOWNNAME& shown) { return shown.locale == locale; });
        if (found == languages.end()) {
            // Names equal but for ASCII case do not displace each other: the earlier element stays
            // shown.
            languages.push_back(tag_SHOWNNAME{locale, std::move(*name), i, {}});
        } else if (OpenRct2NameBefore(*name, found->text)) {
            found->hidden.push_back(found->element);
            // The displaced index can be lower than those already hidden: with "Bravo", "Charlie",
            // "Alpha", hidden goes from [1] to [1, 0] and is sorted to [0, 1]. The branch below
            // needs no sort, as i only grows.
            std::sort(found->hidden.begin(), found->hidden.end());
            found->text = std::move(*name);
            found->element = i;
        } else {
            found->hidden.push_back(i);
        }
    }
    return languages;
}

std::vector<size_t> OpenRct2SkippedTexts(const StringBlock& strings)
{
    std::vector<size_t> skipped;
    for (size_t i = 0; i < strings.size(); ++i)
        if (strings[i].language != kTableEnd && !OpenRct2Name(strings[i].language, strings[i].text))
            skipped.push_back(i);
    return skipped;
}

std::vector<std::string> OpenRct2FormatTokens(std::string_view name)
{
    std::vector<std::string> tokens;
    for (size_t at = 0; at + 1 < name.size(); ++at) {
        if (name[at] != '{')
            continue;
        const size_t close = name.find('}', at + 1);
        // An unclosed brace takes the rest of the name as its token.
        const size_t end = close == std::string_view::npos ? name.size() : close + 1;
        tokens.emplace_back(name.substr(at, end - at));
        // The loop's increment then resumes just past the token, so "{A{B}" gives one token.
        at = end - 1;
    }
    return tokens;
}
