// Stand-in for the game text codec while it is not part of the framework: every slot is read as
// Latin-1 with the two-byte codes after 0xFF. Built only when framework/GameText.cpp is missing.
#include "framework/GameText.h"

namespace {

// Writes one to three bytes, which is enough here: a single byte gives at most 0xFF and a two-byte
// code at most 0xFFFF.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

// The slot is ignored. For example, FF 20 AC becomes U+20AC, written as the UTF-8 bytes E2 82 AC.
std::string DecodeGameText(unsigned, std::string_view bytes)
{
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b != 0xFF) {
            AppendUtf8(out, b);
        } else if (i + 2 < bytes.size()) {
            AppendUtf8(out, static_cast<char32_t>(static_cast<uint8_t>(bytes[i + 1]) << 8 |
                                                  static_cast<uint8_t>(bytes[i + 2])));
            // Skips the two code bytes; the loop's own step then passes the 0xFF.
            i += 2;
        } else {
            // A code cut off by the end of the text gives one replacement character and ends the
            // decoding.
            AppendUtf8(out, 0xFFFD);
            break;
        }
    }
    return out;
}

// Fails exactly where DecodeGameText would put its replacement for a cut-off code; an empty text
// passes.
bool IsGameTextDecodable(unsigned, std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (static_cast<uint8_t>(bytes[i]) != 0xFF)
            continue;
        if (i + 2 >= bytes.size())
            return false;
        i += 2;
    }
    return true;
}

bool EncodeGameText(unsigned, std::string_view, std::string&, char32_t& refused)
{
    // Refuses every text, even an empty one, and leaves the output string untouched.
    refused = 0xFFFD;
    return false;
}

std::string_view GameTextLocale(unsigned slot)
{
    static const char* const kLocales[16] = {"en-GB", "en-US", "fr-FR", "de-DE", "es-ES", "it-IT", "nl-NL", "sv-SE",
                                             "ja-JP", "ko-KR", "zh-CN", "zh-TW", "",      "pt-BR", "",      ""};
    // The bound keeps larger slots from reading past the table.
    return slot < 16 ? kLocales[slot] : "";
}
