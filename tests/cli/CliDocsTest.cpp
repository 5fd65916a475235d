// The commands and options of corvane-cli as its usage text, the README and the man page name them:
// the three must agree, so that none of them falls behind the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace {

using Options = std::set<std::string>;

// What one document says of the command line.
struct CliDescription {
    Options leading;                         // the options before COMMAND in the synopsis
    Options global;                          // the options described on their own
    std::map<std::string, Options> commands; // each command with the options of its synopsis
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string ReadSource(const std::string& relative)
{
    std::ifstream in(std::string(CORVANE_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Options OptionsIn(const std::string& text)
{
    static const std::regex option("--[a-z][a-z0-9-]*");
    Options found;
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
        found.insert(it->str());
    return found;
}

std::string FirstWord(const std::string& text)
{
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return std::string();
    return text.substr(start, text.find(' ', start) - start);
}

// The part of a usage line before its description column (two blanks or more).
std::string BeforeDescription(const std::string& line)
{
    const size_t start = line.find_first_not_of(' ');
    const size_t gap = line.find("  ", start == std::string::npos ? 0 : start);
    return gap == std::string::npos ? line : line.substr(0, gap);
}

// `corvane-cli --help`: a "Usage:" line, then sections headed "Commands:" and "Options:", whose
// entries start two blanks in; a synopsis goes on in lines that start with "[".
CliDescription FromUsage(const std::string& usage)
{
    CliDescription cli;
    std::string section;
    std::string command;
    for (const std::string& line : Lines(usage)) {
        if (line.rfind("Usage:", 0) == 0) {
            cli.leading = OptionsIn(line.substr(0, line.find("COMMAND")));
        } else if (!line.empty() && line[0] != ' ' && line.back() == ':') {
            section = line.substr(0, line.size() - 1);
            command.clear();
        } else if (section == "Commands" && line.size() > 2 && line.rfind("  ", 0) == 0 && line[2] >= 'a' &&
                   line[2] <= 'z') {
            command = FirstWord(line);
            cli.commands[command].merge(OptionsIn(BeforeDescription(line)));
        } else if (section == "Commands" && !command.empty() && FirstWord(line).rfind('[', 0) == 0) {
            cli.commands[command].merge(OptionsIn(BeforeDescription(line)));
        } else if (section == "Options" && line.rfind("  -", 0) == 0) {
            cli.global.merge(OptionsIn(BeforeDescription(line)));
        }
    }
    return cli;
}

// The first cell of a Markdown table row, when it is all code: `...`.
std::string CodeCell(const std::string& row)
{
    static const std::regex cell(R"(^\| *`([^`]*)` *\|)");
    std::smatch match;
    return std::regex_search(row, match, cell) ? match[1].str() : std::string();
}

// The README's corvane-cli part: the synopsis in a code block, the table headed "| command |" and
// the table headed "| option |".
CliDescription FromReadme(const std::string& readme)
{
    CliDescription cli;
    bool inPart = false;
    std::string table;
    for (const std::string& line : Lines(readme)) {
        if (line.rfind("## ", 0) == 0)
            inPart = line == "## corvane-cli";
        if (!inPart)
            continue;
        if (line.rfind("corvane-cli [", 0) == 0 && line.find("COMMAND") != std::string::npos)
            cli.leading = OptionsIn(line.substr(0, line.find("COMMAND")));
        if (line.rfind('|', 0) != 0) {
            table.clear();
            continue;
        }
        if (table.empty()) {
            table = FirstWord(line.substr(1));
            continue;
        }
        const std::string code = CodeCell(line);
        if (table == "command" && !code.empty())
            cli.commands[FirstWord(code)].merge(OptionsIn(code));
        else if (table == "option" && !code.empty())
            cli.global.merge(OptionsIn(code));
    }
    return cli;
}

// A man page line as text: font changes, quotes and the macro name gone, "\-" a hyphen.
std::string ManText(std::string line)
{
    static const std::regex macro(R"(^\.[A-Z]+ )");
    static const std::regex font(R"(\\f[BIRP])");
    line = std::regex_replace(line, macro, "");
    line = std::regex_replace(line, font, "");
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    line.erase(std::remove(line.begin(), line.end(), '"'), line.end());
    return line;
}

// corvane-cli.1: the SYNOPSIS, and the tags of the .TP entries under COMMANDS and OPTIONS.
CliDescription FromManPage(const std::string& page)
{
    CliDescription cli;
    std::string section;
    bool tagNext = false;
    for (const std::string& line : Lines(page)) {
        if (line.rfind(".SH ", 0) == 0) {
            section = line.substr(4);
            tagNext = false;
            continue;
        }
        if (section == "SYNOPSIS" && cli.leading.empty() && line.find("COMMAND") != std::string::npos) {
            const std::string text = ManText(line);
            cli.leading = OptionsIn(text.substr(0, text.find("COMMAND")));
        }
        if (line == ".TP") {
            tagNext = true;
            continue;
        }
        if (!tagNext)
            continue;
        tagNext = false;
        const std::string tag = ManText(line);
        if (section == "COMMANDS")
            cli.commands[FirstWord(tag)].merge(OptionsIn(tag));
        else if (section == "OPTIONS")
            cli.global.merge(OptionsIn(tag));
    }
    return cli;
}

TEST(CliDocsTest, UsageReadmeAndManPageNameTheSameCommandsAndOptions)
{
    const ProgramResult help = RunProgram(CORVANE_CLI_PATH, {"--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    const CliDescription usage = FromUsage(help.out);
    // Nothing read would make the comparisons below pass for any documents.
    ASSERT_FALSE(usage.commands.empty()) << help.out;
    ASSERT_FALSE(usage.global.empty()) << help.out;
    ASSERT_FALSE(usage.leading.empty()) << help.out;

    const struct {
        const char* name;
        CliDescription described;
    } documents[] = {
        {"README.md", FromReadme(ReadSource("README.md"))},
        {"data/corvane-cli.1", FromManPage(ReadSource("data/corvane-cli.1"))},
    };
    for (const auto& document : documents) {
        SCOPED_TRACE(document.name);
        EXPECT_EQ(document.described.leading, usage.leading) << "options before COMMAND in the synopsis";
        EXPECT_EQ(document.described.global, usage.global) << "options of their own";
        std::set<std::string> usageNames;
        std::set<std::string> documentNames;
        for (const auto& [name, options] : usage.commands)
            usageNames.insert(name);
        for (const auto& [name, options] : document.described.commands)
            documentNames.insert(name);
        EXPECT_EQ(documentNames, usageNames) << "commands";
        for (const auto& [name, options] : usage.commands) {
            const auto found = document.described.commands.find(name);
            if (found != document.described.commands.end()) {
                EXPECT_EQ(found->second, options) << "options of " << name;
            }
        }
    }
}

} // namespace
