#pragma once
// What every fuzz target shares: failing a property, the message sink, and a folder for files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Messages.h"

namespace fuzz {

using Bytes = std::vector<uint8_t>;

// Prints what went wrong and aborts, so that libFuzzer saves the input as a crash.
[[noreturn]] void Fail(const char* file, int line, const std::string& what);

#define FUZZ_CHECK(condition, what)                                                                \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::fuzz::Fail(__FILE__, __LINE__, std::string("check failed: " #condition "\n") + (what)); \
    } while (0)

// The message sink of every target, installed by the first call: an empty message or question
// aborts the run (a message the user cannot read is a fault wherever it comes from); everything
// shown since the last Clear() is kept; every question is answered Yes.
class CFuzzMessages final : public IMessageSink {
public:
    struct Shown {
        MessageKind kind;
        std::string text;
    };

    static CFuzzMessages& Install();

    void ShowMessage(const std::string& text, MessageKind kind) override;
    bool AskYesNo(const std::string& text) override;

    void Clear();
    const std::vector<Shown>& Messages() const { return m_messages; }
    const std::vector<std::string>& Questions() const { return m_questions; }
    size_t CountOf(MessageKind kind) const;
    // All messages, one a line, for failure reports.
    std::string Describe() const;

private:
    CFuzzMessages() = default;
    std::vector<Shown> m_messages;
    std::vector<std::string> m_questions;
};

// A folder of this process for the files a target writes and reads back, created on first use
// and removed at exit. It lies in /dev/shm where that exists, so that the atomic writers' fsync
// costs nothing; CORVANE_FUZZ_TMP names another parent folder.
const std::string& WorkFolder();
std::string WorkPath(const std::string& name);

// Writes bytes to path, replacing any file there; aborts when it cannot (the machine, not the
// code under test, is at fault then).
void WriteFileOrDie(const std::string& path, const uint8_t* data, size_t size);
void WriteFileOrDie(const std::string& path, const Bytes& bytes);
Bytes ReadFileOrDie(const std::string& path);

// Short hex dump of the first bytes, for failure reports.
std::string Hex(const Bytes& bytes, size_t limit = 64);
std::string Hex(std::string_view bytes, size_t limit = 64);
// Where two blocks first differ, with the bytes around it, for failure reports.
std::string Mismatch(const Bytes& expected, const Bytes& actual);

// UTF-8 read strictly (no overlong forms, surrogates or values past U+10FFFF): the character at
// text[pos], pos moved past it; false at a malformed sequence, pos left there.
bool NextUtf8(std::string_view text, size_t& pos, char32_t& c);
bool IsValidUtf8(std::string_view text);
// The UTF-8 of a Unicode scalar value.
std::string Utf8Of(char32_t c);

} // namespace fuzz
