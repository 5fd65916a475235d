/*
 * Backs the fuzz targets with failure reports, a recording message sink, file helpers and a strict
 * UTF-8 reader and writer. Broken properties and failed file operations all end in Fail, which
 * does not return, so callers need no error paths. The sink and the work folder are each created
 * once, on first use, and then shared by the whole process. Messages pile up in the sink until
 * Clear, so a target that counts them per input has to clear them between inputs.
 */
#include "FuzzSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/Files.h"

namespace fuzz {

// Ends through abort, which runs no atexit handlers, so the work folder and the files written so
// far stay on disk after a failure.
void Fail(const char* file, int line, const std::string& what)
{
    std::fprintf(stderr, "\n==== fuzz property broken at %s:%d\n%s\n", file, line, what.c_str());
    std::fflush(stderr);
    std::abort();
}

CFuzzMessages& CFuzzMessages::Install()
{
    // The static initialiser runs once, so repeated calls do not register a second sink. The
    // object is never deleted, which keeps the registered pointer valid even during exit.
    static CFuzzMessages* sink = [] {
        auto* created = new CFuzzMessages;
        SetMessageSink(created);
        return created;
    }();
    return *sink;
}

void CFuzzMessages::ShowMessage(const std::string& text, MessageKind kind)
{
    // Checked before the message is stored, so Describe lists only what came earlier.
    FUZZ_CHECK(!text.empty(), std::string("an empty message was shown (") +
                                  (kind == MessageKind::Error ? "error icon" : "plain") + ")\n" + Describe());
    m_messages.push_back({kind, text});
}

bool CFuzzMessages::AskYesNo(const std::string& text)
{
    FUZZ_CHECK(!text.empty(), "an empty question was asked\n" + Describe());
    m_questions.push_back(text);
    return true;
}

void CFuzzMessages::Clear()
{
    m_messages.clear();
    m_questions.clear();
}

size_t CFuzzMessages::CountOf(MessageKind kind) const
{
    size_t count = 0;
    for (const Shown& shown : m_messages)
        count += shown.kind == kind;
    return count;
}

std::string CFuzzMessages::Describe() const
{
    std::string text = "messages shown so far:";
    if (m_messages.empty())
        text += " none";
    for (const Shown& shown : m_messages)
        text += std::string("\n  ") + (std::string(MessageKindLabel(shown.kind)) + ": ") + shown.text;
    for (const std::string& question : m_questions)
        text += "\n  question: " + question;
    return text;
}

namespace {

std::string MakeWorkFolder()
{
    std::string parent;
    // A variable that is set but empty counts as unset.
    if (const char* chosen = std::getenv("CORVANE_FUZZ_TMP"); chosen && *chosen)
        parent = chosen;
    else if (struct stat info {}; ::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && ::access("/dev/shm", W_OK) == 0)
        parent = "/dev/shm";
    else
        parent = std::filesystem::temp_directory_path().string();
    std::string pattern = parent + "/corvane-fuzz-XXXXXX";
    // mkdtemp replaces the six X characters inside the string's own buffer, so pattern holds the
    // real folder name afterwards. The parent folder must already exist.
    if (::mkdtemp(pattern.data()) == nullptr)
        Fail(__FILE__, __LINE__, "cannot create a work folder under " + parent);
    return pattern;
}

void RemoveWorkFolder()
{
    // The error_code overload reports failure without a filesystem_error, which would end the
    // process if it left an exit handler.
    std::error_code ignored;
    std::filesystem::remove_all(WorkFolder(), ignored);
}

} // namespace

const std::string& WorkFolder()
{
    static const std::string folder = MakeWorkFolder();
    // Registered after folder is constructed. Exit work runs in reverse order, so RemoveWorkFolder
    // can still read the string before it is destroyed.
    static const bool removedAtExit = std::atexit(RemoveWorkFolder) == 0;
    (void)removedAtExit;
    return folder;
}

std::string WorkPath(const std::string& name) { return WorkFolder() + "/" + name; }

void WriteFileOrDie(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Empty input may come with a null pointer; opening with trunc has already made the empty
    // file.
    if (size != 0)
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    // Tested after close, because buffered bytes may only fail to reach the file at that point.
    if (!out)
        Fail(__FILE__, __LINE__, "cannot write " + path);
}

void WriteFileOrDie(const std::string& path, const Bytes& bytes) { WriteFileOrDie(path, bytes.data(), bytes.size()); }

Bytes ReadFileOrDie(const std::string& path)
{
    Bytes bytes;
    if (!ReadWholeFile(path, bytes))
        Fail(__FILE__, __LINE__, "cannot read " + path);
    return bytes;
}

std::string Hex(const Bytes& bytes, size_t limit)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
        if (i)
            text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    if (bytes.size() > limit)
        text += " ... (" + std::to_string(bytes.size()) + " bytes)";
    return text;
}

std::string Hex(std::string_view bytes, size_t limit) { return Hex(Bytes(bytes.begin(), bytes.end()), limit); }

std::string Mismatch(const Bytes& expected, const Bytes& actual)
{
    size_t at = 0;
    // When one block is a prefix of the other, at stops at the shorter length; for equal blocks it
    // is their common size.
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    // Shows up to 8 equal bytes of context: a difference at byte 20 prints bytes 12 to 35, one at
    // byte 5 starts from 0.
    const size_t from = at > 8 ? at - 8 : 0;
    auto around = [from](const Bytes& bytes) {
        return Hex(Bytes(bytes.begin() + static_cast<ptrdiff_t>(std::min(from, bytes.size())),
                         bytes.begin() + static_cast<ptrdiff_t>(std::min(from + 24, bytes.size()))),
                   24);
    };
    return std::to_string(expected.size()) + " bytes expected, " + std::to_string(actual.size()) +
           " found; first difference at byte " + std::to_string(at) + "\n  expected from byte " +
           std::to_string(from) + ": " + around(expected) + "\n  found from byte    " + std::to_string(from) + ": " +
           around(actual);
}

bool NextUtf8(std::string_view text, size_t& pos, char32_t& c)
{
    // The end of the text also gives false, so a caller tells it from a malformed sequence by
    // comparing pos with the size.
    if (pos >= text.size())
        return false;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[pos + i]); };
    const uint8_t lead = byte(0);
    size_t length = 0;
    // smallest is the least value that needs this length. C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    char32_t value = 0, smallest = 0;
    if (lead < 0x80) {
        length = 1;
        value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return false;
    }
    if (text.size() - pos < length)
        return false;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return false;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = value << 6 | (byte(i) & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    // c and pos change only here, once every check has passed.
    c = value;
    pos += length;
    return true;
}

bool IsValidUtf8(std::string_view text)
{
    size_t pos = 0;
    char32_t c = 0;
    while (pos < text.size())
        if (!NextUtf8(text, pos, c))
            return false;
    return true;
}

// Does not check its argument: a surrogate would come out as three bytes that NextUtf8 refuses.
// U+00FF gives C3 BF, and U+0000 gives a string of one zero byte, not an empty one.
std::string Utf8Of(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

} // namespace fuzz
