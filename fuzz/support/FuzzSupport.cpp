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

void Fail(const char* file, int line, const std::string& what)
{
    std::fprintf(stderr, "\n==== fuzz property broken at %s:%d\n%s\n", file, line, what.c_str());
    std::fflush(stderr);
    std::abort();
}

CFuzzMessages& CFuzzMessages::Install()
{
    static CFuzzMessages* sink = [] {
        auto* created = new CFuzzMessages;
        SetMessageSink(created);
        return created;
    }();
    return *sink;
}

void CFuzzMessages::ShowMessage(const std::string& text, MessageKind kind)
{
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
        text += std::string("\n  ") + (shown.kind == MessageKind::Error ? "error: " : "message: ") + shown.text;
    for (const std::string& question : m_questions)
        text += "\n  question: " + question;
    return text;
}

namespace {

std::string MakeWorkFolder()
{
    std::string parent;
    if (const char* chosen = std::getenv("CORVANE_FUZZ_TMP"); chosen && *chosen)
        parent = chosen;
    else if (struct stat info {}; ::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && ::access("/dev/shm", W_OK) == 0)
        parent = "/dev/shm";
    else
        parent = std::filesystem::temp_directory_path().string();
    std::string pattern = parent + "/corvane-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        Fail(__FILE__, __LINE__, "cannot create a work folder under " + parent);
    return pattern;
}

void RemoveWorkFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(WorkFolder(), ignored);
}

} // namespace

const std::string& WorkFolder()
{
    static const std::string folder = MakeWorkFolder();
    static const bool removedAtExit = std::atexit(RemoveWorkFolder) == 0;
    (void)removedAtExit;
    return folder;
}

std::string WorkPath(const std::string& name) { return WorkFolder() + "/" + name; }

void WriteFileOrDie(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (size != 0)
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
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

std::string Mismatch(const Bytes& expected, const Bytes& actual)
{
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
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

} // namespace fuzz
