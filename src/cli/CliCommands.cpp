/*
 * Turns a command line into one operation on a document and an exit status. RunCli picks out the
 * options that hold for the whole tool, installs the process-wide settings (message sink, import
 * options, type chooser, package reader), finds the verb in the CliVerbs table, runs it and resets
 * those settings. A verb first parses its operands into a plain struct, then opens or makes a
 * CPLOVEXDoc and works through it, giving up at the first step that fails. A wrong command line is
 * thrown as UsageError from any depth and ends in RunCli as the problem, the usage text and
 * kExitUsage; failures in the work itself are shown as messages and come back as kExitFailed.
 * Results go to standard output, messages to standard error.
 */
#include "cli/CliCommands.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "checks/Lint.h"
#include "checks/ObjectFolders.h"
#include "checks/ObjectIndex.h"
#include "cli/CCliMessageSink.h"
#include "cli/DocumentJson.h"
#include "container/ObjectFileReader.h"
#include "document/CPLOVEXDoc.h"
#include "document/ObjectTypes.h"
#include "document/SmallScenery.h"
#include "export/ParkObjExport.h"
#include "export/ParkObjImport.h"
#include "framework/CInputFile.h"
#include "framework/Files.h"
#include "framework/Format.h"
#include "framework/GameText.h"
#include "framework/Messages.h"
#include "framework/Parallel.h"
#include "framework/Paths.h"
#include "sprites/BitmapFile.h"
#include "sprites/ImageFormats.h"
#include "sprites/PngFile.h"
#include "sprites/SpriteFromPicture.h"

namespace {

// The string block editor offers the languages 0 to 15.
constexpr int kLastLanguage = 15;

// Not derived from std::exception, so only RunCli's own handler for it turns it into the usage
// text; the general handler there would not see it.
struct UsageError {
    std::string text;
};

// One edit of "build", in the order given on the command line.
struct BuildStep {
    // The kind decides what value holds: the text for String (UTF-8 until EncodeStrings replaces
    // it by the stored bytes), a file name for Member and Sprite. Only String uses language.
    enum Kind { String, Member, Sprite } kind;
    int language = 0;
    std::string value;
};

// What ParseBuild gathers before any document exists. The steps keep strings, members and sprites
// in one list, so their order on the command line is the order they are added in; the other
// options have a fixed place in RunBuild, wherever they stood.
struct BuildArguments {
    std::string out;
    std::vector<BuildStep> steps;
    // Kept apart from the bytes because an empty --fixed value parses to no bytes: it counts as
    // given and has its length checked, where an empty vector alone would look like an option left
    // out.
    bool hasFixed = false;
    std::vector<uint8_t> fixed;
    bool stock = false;
    uint8_t type = TypeCode(ObjectType::SceneryGroup);
    // NAME=VALUE of small scenery, in order; the primary group's object file.
    std::vector<std::pair<std::string, std::string>> properties;
    // Empty leaves the document the group header it already has.
    std::string group;
};

// The types "build" makes, by the names --type takes.
struct BuildType {
    const char* name;
    ObjectType type;
};
// ParseBuild accepts a type as soon as it has a row here, but its error text and the usage spell
// the names out themselves and have to be changed along with it.
constexpr BuildType kBuildTypes[] = {{"scenery-group", ObjectType::SceneryGroup},
                                     {"small-scenery", ObjectType::SmallScenery}};

// Writes to standard error itself instead of through the message sink, so it also works for a
// command line refused before RunCli has installed one.
int UsageFailure(const std::string& problem)
{
    std::fprintf(stderr, "corvane-cli: %s\n\n%s", problem.c_str(), CliUsage());
    return kExitUsage;
}

// Turns "0aFF" into the bytes 10 and 255, in either case of letters. An empty string gives no
// bytes and succeeds. After a failure the vector holds the pairs read so far, so the caller must
// not use it.
bool ParseHex(const std::string& hex, std::vector<uint8_t>& bytes)
{
    if (hex.size() % 2 != 0)
        return false;
    // A second --fixed replaces the bytes of the first instead of adding to them.
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        // Two hex digits a byte: no sign, no prefix.
        uint8_t byte = 0;
        const char* pair = hex.data() + i;
        const auto [stop, error] = std::from_chars(pair, pair + 2, byte, 16);
        // Success alone is not enough: from_chars stops at the first character that is no digit,
        // so "1g" gives 1 without an error but with stop one character short of the pair's end.
        if (error != std::errc() || stop != pair + 2)
            return false;
        bytes.push_back(byte);
    }
    return true;
}

// Splits at the first equals sign only, so "7=a=b" is the text "a=b" in language 7. An empty text
// is accepted.
BuildStep ParseString(const std::string& argument)
{
    const size_t equals = argument.find('=');
    // Without an equals sign the language becomes empty; the npos test below then refuses the
    // argument before anything uses the text after the sign.
    const std::string language = argument.substr(0, equals == std::string::npos ? 0 : equals);
    // The order of the tests matters: std::stoi is reached only with one or two digits, so it can
    // neither throw nor overflow. "07" is read as 7; "16" passes the digit tests and fails the
    // last one.
    if (equals == std::string::npos || language.empty() || language.size() > 2 ||
        language.find_first_not_of("0123456789") != std::string::npos || std::stoi(language) > kLastLanguage)
        throw UsageError{"--string takes LANG=TEXT with LANG from 0 to 15: " + argument};
    BuildStep step{BuildStep::String, std::stoi(language), argument.substr(equals + 1)};
    if (!IsValidUtf8(step.value))
        throw UsageError{"--string text must be UTF-8: " + argument};
    return step;
}

// Replaces each --string text by its stored bytes; false, with the message shown, when a character
// cannot be stored in its language's slot.
bool EncodeStrings(std::vector<BuildStep>& steps)
{
    // Runs over the steps before RunBuild makes a document, so a text that cannot be stored stops
    // the command with nothing built or saved. Texts before the refused one are already replaced
    // by then, which is why the list is of no use after a failure.
    for (BuildStep& step : steps) {
        if (step.kind != BuildStep::String)
            continue;
        const auto slot = static_cast<unsigned>(step.language);
        std::string bytes;
        char32_t refused = 0;
        if (!EncodeGameText(slot, step.value, bytes, refused)) {
            // Empty for a language OpenRCT2 has no locale for; the message then says so instead of
            // naming one.
            const std::string_view locale = GameTextLocale(slot);
            ShowError(FormatString("'%s' (U+%04X) cannot be stored in language %u (%s)",
                                   GameTextCharToUtf8(refused).c_str(), static_cast<unsigned>(refused), slot,
                                   locale.empty() ? "not used by OpenRCT2" : std::string(locale).c_str()));
            return false;
        }
        step.value = std::move(bytes);
    }
    return true;
}

// The value after the option at args[i], which i then names; a usage error when there is none.
const std::string& OptionValue(const std::vector<std::string>& args, size_t& i)
{
    // The next argument is taken whatever it looks like, so "--member --stock" reads "--stock" as
    // a file name. Since i moves on to the value, the caller's loop continues after it, and asking
    // twice for one option would take two arguments.
    if (i + 1 >= args.size())
        throw UsageError{args[i] + " needs a value"};
    return args[++i];
}

// Collects the options in one pass and checks what depends on the type only after it, so --type
// may stand before or after --fixed, --member and --property. When --type or --group is repeated,
// the last one counts.
BuildArguments ParseBuild(const std::vector<std::string>& args)
{
    BuildArguments parsed;
    bool haveOut = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Moves i past the value, while arg stays bound to the option itself.
        auto value = [&]() -> const std::string& { return OptionValue(args, i); };
        if (arg == "--string") {
            parsed.steps.push_back(ParseString(value()));
        } else if (arg == "--member") {
            parsed.steps.push_back({BuildStep::Member, 0, value()});
        } else if (arg == "--sprite") {
            parsed.steps.push_back({BuildStep::Sprite, 0, value()});
        } else if (arg == "--fixed") {
            if (!ParseHex(value(), parsed.fixed))
                throw UsageError{"--fixed takes the fixed data as hex digits, two a byte"};
            parsed.hasFixed = true;
        } else if (arg == "--type") {
            const std::string& name = value();
            const auto* type = std::find_if(std::begin(kBuildTypes), std::end(kBuildTypes),
                                            [&](const BuildType& t) { return name == t.name; });
            if (type == std::end(kBuildTypes))
                throw UsageError{"--type takes scenery-group or small-scenery: " + name};
            parsed.type = TypeCode(type->type);
        } else if (arg == "--property") {
            const std::string& property = value();
            const size_t equals = property.find('=');
            // Only the name must not be empty. "height=" passes here with an empty value, which
            // SetSmallSceneryProperty gets to judge when the property is applied.
            if (equals == std::string::npos || equals == 0)
                throw UsageError{"--property takes NAME=VALUE: " + property};
            parsed.properties.emplace_back(property.substr(0, equals), property.substr(equals + 1));
        } else if (arg == "--group") {
            parsed.group = value();
        } else if (arg == "--stock") {
            parsed.stock = true;
        } else if (arg.rfind("--", 0) == 0) {
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // leading "--". A single dash is no option: "-x" is taken as the output file, and a
            // file whose name begins with two dashes can be given as "./--name".
            throw UsageError{"unknown option " + arg};
        } else if (!haveOut) {
            parsed.out = arg;
            haveOut = true;
        } else {
            throw UsageError{"build takes one output file"};
        }
    }
    if (!haveOut)
        throw UsageError{"build needs an output file"};
    const ObjectTypeInfo& type = DescribeObjectType(parsed.type);
    // RunBuild copies exactly as many bytes as were given over the document's fixed data, so any
    // length but the type's own has to be refused here.
    if (parsed.hasFixed && parsed.fixed.size() != type.fixedDataSize)
        throw UsageError{FormatString("--fixed takes exactly %u bytes (%u hex digits) for a %s", type.fixedDataSize,
                                      2 * type.fixedDataSize, type.name)};
    const bool members = std::any_of(parsed.steps.begin(), parsed.steps.end(),
                                     [](const BuildStep& step) { return step.kind == BuildStep::Member; });
    // Member steps are refused for a type without members before any step is applied.
    if (members && !type.hasMembers)
        throw UsageError{std::string("--member is for scenery groups; a ") + type.name + " has no members"};
    // Only types with a primary group go through ApplySmallScenery, so for another type these
    // options would otherwise be dropped without a word.
    if ((!parsed.properties.empty() || !parsed.group.empty()) && !type.hasPrimaryGroup)
        throw UsageError{"--property and --group are for small scenery (--type small-scenery)"};
    return parsed;
}

// For verbs that take nothing but files once RunCli has removed the --objects pairs. What still
// begins with "--" is a mistyped option, or an --objects with no folder after it.
void RejectOptions(const std::vector<std::string>& operands)
{
    for (const std::string& operand : operands)
        if (operand.rfind("--", 0) == 0)
            throw UsageError{"unknown option " + operand};
}

// The count is checked first: "info a --x" is told how many files info takes, while "export a --x"
// has the right count and is told that --x is unknown.
void RequireCount(const std::vector<std::string>& operands, size_t count, const char* command)
{
    if (operands.size() != count)
        throw UsageError{FormatString("%s takes %zu file argument%s", command, count, count == 1 ? "" : "s")};
    RejectOptions(operands);
}

// The cast matters where char is signed: the bytes of a UTF-8 letter such as "é" would be negative
// there, compare below 0x20 and be taken for control characters.
bool IsControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// A file name as the lines of "check" and "lint" show it: as given, unless it holds a control
// character (a line break would let a name forge a line of its own) or starts with a quote; it is
// then quoted, with \n, \r, \t, \", \\ and \xHH for the other control characters.
std::string LinePath(const std::string& path)
{
    // A name that begins with a quote is quoted as well, so a line that starts with a quote can
    // only be the quoted form. Quotes and backslashes inside an otherwise plain name leave it as
    // it is.
    if (std::none_of(path.begin(), path.end(), IsControl) && (path.empty() || path[0] != '"'))
        return path;
    std::string quoted = "\"";
    for (const char c : path) {
        switch (c) {
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        // Bytes from 0x80 up are copied as they are, so UTF-8 names stay readable; an escape
        // character (27) becomes \x1B.
        default:
            if (IsControl(c))
                quoted += FormatString("\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
            else
                quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

// A message on one line: control characters (a line break, a name's own) become spaces.
std::string LineText(std::string text)
{
    // Replaces one character by one, so the length stays the same; the parameter is a copy and the
    // caller's text is left alone.
    std::replace_if(text.begin(), text.end(), IsControl, ' ');
    return text;
}

// Prints nothing on standard output unless the document opened, so a program reading the JSON does
// not meet a message in its place.
int RunInfo(const std::vector<std::string>& operands)
{
    RequireCount(operands, 1, "info");
    CPLOVEXDoc doc;
    if (!doc.OnOpenDocument(operands[0]))
        return kExitFailed;
    if (!PrintDocumentJson(doc, stdout)) {
        ShowError("Error writing the document to standard output");
        return kExitFailed;
    }
    return kExitOk;
}

// Puts the open's own error message into the file's result line: the sink is quiet, so the message
// is not printed on standard error as well, but it still keeps the text. A file that fails does
// not stop the ones after it.
int RunCheck(const std::vector<std::string>& operands, CCliMessageSink& sink)
{
    if (operands.empty())
        throw UsageError{"check needs at least one file"};
    RejectOptions(operands);
    int status = kExitOk;
    sink.SetQuiet(true);
    for (const std::string& path : operands) {
        // Without this, a file that fails without an error message would be given the message of
        // an earlier file.
        sink.ClearLastError();
        CPLOVEXDoc doc;
        const bool ok = doc.OnOpenDocument(path);
        const std::string result = ok ? "OK" : sink.GetLastError();
        std::printf("%s: %s\n", LinePath(path).c_str(), LineText(result).c_str());
        if (!ok)
            status = kExitFailed;
    }
    // Has to come before the check of the output, or the sink would swallow the error shown there.
    // Printed lines may still sit in the buffer, so a full disk can come to light only at the
    // flush.
    sink.SetQuiet(false);
    // Results that never reached their reader are not a clean result.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        ShowError("Error writing the results to standard output");
        return kExitFailed;
    }
    return status;
}

// Adds one string, member or sprite at the end of its list. On failure the message has been shown
// and the lists are as they were; RunBuild then gives up without saving.
bool ApplyBuildStep(CPLOVEXDoc& doc, const BuildStep& step)
{
    switch (step.kind) {
    case BuildStep::String:
        // The value holds stored bytes by now, not UTF-8. A language given twice gets two entries,
        // in the order of the options.
        doc.GetStringBlock(1).push_back(tag_SBKEL{static_cast<uint8_t>(step.language), step.value});
        break;
    case BuildStep::Member: {
        std::unique_ptr<CDatHeader> entry = ReadPackageObject(step.value);
        if (!entry) {
            ShowMessage("ERROR: Invalid DAT file!");
            return false;
        }
        PackageList& packages = doc.GetPackageList();
        // The size before the entry is added is its position: 0 for the first member, 1 for the
        // second. It must be set before the move below, which leaves entry null.
        entry->SetIndex(static_cast<int32_t>(packages.size()));
        packages.push_back(std::move(entry));
        break;
    }
    case BuildStep::Sprite: {
        ImageList& images = doc.GetImageList();
        // Numbered like the members, by the position the image will take in the list.
        auto image = std::make_unique<CRctImage>(static_cast<int32_t>(images.size()));
        if (!image->LoadBitmapFile(step.value)) {
            // A file that cannot be opened at all is named, with the system's reason.
            CInputFile file;
            // LoadBitmapFile says only that it failed, so the file is opened once more to find out
            // which message fits. The conditional operator finishes Open before it evaluates
            // file.Error(), so the error belongs to this attempt.
            ShowMessage(file.Open(step.value)
                            ? InvalidImageMessage(step.value)
                            : FileErrorMessage(InvalidImageMessage(step.value), step.value, file.Error()));
            return false;
        }
        images.push_back(std::move(image));
        break;
    }
    }
    // Reached only when the step succeeded, since each failure returns before it.
    doc.SetModifiedFlag(true);
    return true;
}

// The properties over the fixed data, and the primary group read from its object file.
bool ApplySmallScenery(CPLOVEXDoc& doc, const BuildArguments& parsed)
{
    // Works on copies and hands the result to the document in the one call at the end, so a
    // refused property or an unusable group file leaves the document alone.
    tag_SMALLSCENERY properties = doc.GetSmallScenery();
    // Each property is set on the result of the ones before it. A refused one is a usage error
    // although the document exists already; nothing has been saved at this point.
    for (const auto& [name, value] : parsed.properties) {
        std::string error;
        if (!SetSmallSceneryProperty(properties, name, value, error))
            throw UsageError{"--property: " + error};
    }
    // Without --group the document's own header is handed back to it unchanged.
    tag_DATHEADER group = doc.GetSceneryGroupHeader();
    if (!parsed.group.empty()) {
        // Read as the editor opens it: the header is the one the file was written with.
        CPLOVEXDoc groupDoc;
        if (!groupDoc.OnOpenDocument(parsed.group))
            return false;
        // A file that opens is not enough: a template is refused even if it is of a scenery group,
        // and so is an object file of another type.
        if (groupDoc.IsTemplate() || groupDoc.GetType() != ObjectType::SceneryGroup) {
            ShowError(FormatString("%s is not a scenery group's object file", parsed.group.c_str()));
            return false;
        }
        group = groupDoc.GetObjectHeader();
    }
    // Starts from the document's present bytes, which include those of --fixed, so whatever
    // WriteSmallScenery does not write keeps its value.
    std::vector<uint8_t> fixed(doc.GetFixedData(), doc.GetFixedData() + doc.GetFixedDataLength());
    WriteSmallScenery(properties, fixed.data());
    return doc.SetSmallSceneryParts(fixed, properties.frameOffsets, group);
}

// Parses and encodes first, then makes the document and applies the steps, the fixed data, the
// properties and the stock mark in that order. The output file is written by the last call only,
// so an earlier failure leaves an existing file untouched.
int RunBuild(const std::vector<std::string>& operands)
{
    BuildArguments parsed = ParseBuild(operands);
    if (!EncodeStrings(parsed.steps))
        return kExitFailed;
    // Answers the question for the type that a new document asks, so it must be set before
    // OnNewDocument. The type is captured by value because the chooser stays installed after this
    // function has returned, until RunCli takes it away.
    CPLOVEXDoc::SetNewTypeChooser([type = parsed.type] { return int(type); });
    CPLOVEXDoc doc;
    if (!doc.OnNewDocument())
        return kExitFailed;
    for (const BuildStep& step : parsed.steps)
        if (!ApplyBuildStep(doc, step))
            return kExitFailed;
    if (parsed.hasFixed) {
        // ParseBuild has checked the length against this same type. The copy has to come before
        // ApplySmallScenery, which reads the properties from the fixed data; done after it, the
        // copy would overwrite what --property set.
        std::memcpy(doc.GetFixedData(), parsed.fixed.data(), parsed.fixed.size());
        doc.SetModifiedFlag(true);
    }
    if (DescribeObjectType(parsed.type).hasPrimaryGroup) {
        if (!ApplySmallScenery(doc, parsed))
            return kExitFailed;
        doc.SetModifiedFlag(true);
    }
    if (parsed.stock) {
        doc.SetStock(true);
        doc.SetModifiedFlag(true);
    }
    return doc.OnSaveDocument(parsed.out) ? kExitOk : kExitFailed;
}

// Several outputs are saved in order, as Save As repeated: saving as an object file and then as a
// template gives a template that remembers its object file, which the export needs.
int RunConvert(const std::vector<std::string>& operands)
{
    if (operands.size() < 2)
        throw UsageError{"convert takes an input file and at least one output file"};
    RejectOptions(operands);
    CPLOVEXDoc doc;
    if (!doc.OnOpenDocument(operands[0]))
        return kExitFailed;
    // Stops at the first output that cannot be saved; the ones saved before it stay.
    for (size_t i = 1; i < operands.size(); ++i)
        if (!doc.OnSaveDocument(operands[i]))
            return kExitFailed;
    return kExitOk;
}

// Where the Export command would be disabled, says why.
bool ReportExportUnavailable(const CPLOVEXDoc& doc, const std::string& path)
{
    // A type without members gets this one message and no more. For a scenery group the loops
    // below go through every member and image, so one run names everything that lacks its source
    // file.
    if (!DescribeObjectType(doc.GetType()).hasMembers) {
        ShowError(FormatString("Export is not available: %s is not a scenery group", path.c_str()));
        return true;
    }
    bool unavailable = false;
    for (const auto& entry : doc.GetPackageList()) {
        if (!entry->HasPath()) {
            ShowError(FormatString("Export is not available: package DAT %s has no source file",
                                   entry->GetName().c_str()));
            unavailable = true;
        }
    }
    for (const auto& image : doc.GetImageList()) {
        if (!image->HasBitmapFile()) {
            ShowError(FormatString("Export is not available: %s has no source bitmap file", image->GetName().c_str()));
            unavailable = true;
        }
    }
    return unavailable;
}

// Whether both names are of one existing file (a link to it, another hard link of it).
bool IsSameFile(const std::string& a, const std::string& b)
{
    // The entry for b is 0 when b is the same file as the name at position 0, which is a.
    return SameFiles({a, b})[1] == 0;
}

// The checks all come before ExportZip, so a refused export has not touched the output.
int RunExport(const std::vector<std::string>& operands)
{
    RequireCount(operands, 2, "export");
    CPLOVEXDoc doc;
    if (!doc.OnOpenDocument(operands[0]))
        return kExitFailed;
    if (ReportExportUnavailable(doc, operands[0]))
        return kExitFailed;
    std::string refusal;
    if (!doc.CheckExportAllowed(refusal)) {
        ShowMessage(refusal);
        return kExitFailed;
    }
    // Looks for the file under the upper-cased name, not the name as typed; on a case-sensitive
    // file system these can be two different files.
    if (IsSameFile(operands[0], UpperCaseFileName(operands[1]))) {
        ShowMessage(FormatString("Error Creating Zip File: %s is the file of this document",
                                 UpperCaseFileName(operands[1]).c_str()));
        return kExitFailed;
    }
    return doc.ExportZip(operands[1]) ? kExitOk : kExitFailed;
}

struct ParkObjArguments {
    std::string in;
    std::string out;
    tag_PARKOBJOPTIONS options;
    // Tells a version given as an option from the one the options start with. The id and the
    // authors need no such flag, since empty means not given for them.
    bool versionGiven = false;
    std::vector<std::string> objectFolders;
};

// Files are collected wherever they stand among the options and counted at the end. What is left
// out stays open here; RunParkObj fills it in once the document has been read.
ParkObjArguments ParseParkObj(const std::vector<std::string>& args)
{
    ParkObjArguments parsed;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string& { return OptionValue(args, i); };
        // For options whose value must be UTF-8. The message can still name the option, because
        // arg refers to its argument and not to the place i has moved on to.
        auto text = [&]() -> const std::string& {
            const std::string& given = value();
            if (!IsValidUtf8(given))
                throw UsageError{arg + " takes UTF-8 text: " + given};
            return given;
        };
        if (arg == "--id") {
            parsed.options.id = text();
            // An empty id would count as not given in RunParkObj and be replaced by the proposed
            // one without a word.
            if (parsed.options.id.empty())
                throw UsageError{"--id takes a non-empty id"};
        } else if (arg == "--author") {
            parsed.options.authors.push_back(text());
        } else if (arg == "--version") {
            parsed.options.version = text();
            parsed.versionGiven = true;
            if (!IsParkObjVersion(parsed.options.version))
                throw UsageError{std::string("--version takes ") + kParkObjVersionForm + ": " +
                                 parsed.options.version};
        } else if (arg == "--original-id") {
            parsed.options.originalId = true;
        } else if (arg == "--objects") {
            const std::string& folder = value();
            // With an error code, is_directory returns false for a folder that is missing or
            // cannot be examined instead of throwing.
            std::error_code error;
            if (!std::filesystem::is_directory(PathFromUtf8(folder), error))
                throw UsageError{"--objects takes a folder: " + folder};
            parsed.objectFolders.push_back(folder);
        } else if (arg.rfind("--", 0) == 0) {
            throw UsageError{"unknown option " + arg};
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2)
        throw UsageError{"parkobj takes an input file and an output file"};
    parsed.in = files[0];
    parsed.out = files[1];
    // Names the file about to be replaced, so that an installed object of the same id at this
    // place does not refuse the export.
    parsed.options.replacing = parsed.out;
    return parsed;
}

// Members the installed objects know as OpenRCT2 objects are named by their ids, as lint finds them;
// an installed object of the package's id other than the output file refuses the export.
int RunParkObj(const std::vector<std::string>& operands)
{
    // Builds its own object index from the default folders and those of --objects, apart from the
    // one RunCli prepares for reading packages.
    ParkObjArguments parsed = ParseParkObj(operands);
    CPLOVEXDoc doc;
    if (!doc.OnOpenDocument(parsed.in))
        return kExitFailed;
    if (IsSameFile(parsed.in, parsed.out)) {
        ShowError(FormatString("Package not exported: %s is the file of this document", parsed.out.c_str()));
        return kExitFailed;
    }
    // What the options leave open is what a package the document was read from says.
    const tag_PARKOBJOPTIONS proposed = ProposedParkObjOptions(doc);
    if (parsed.options.id.empty())
        parsed.options.id = proposed.id;
    // The authors are taken as a whole: a single --author replaces the proposed list instead of
    // adding to it.
    if (parsed.options.authors.empty())
        parsed.options.authors = proposed.authors;
    if (!parsed.versionGiven)
        parsed.options.version = proposed.version;
    // The option can only turn this on; where the document proposes the original id, no option
    // turns it off.
    parsed.options.originalId = parsed.options.originalId || proposed.originalId;
    std::vector<std::string> folders = DefaultObjectFolders(GameFolderFromOpenRct2Config());
    folders.insert(folders.end(), parsed.objectFolders.begin(), parsed.objectFolders.end());
    const std::shared_ptr<const CObjectIndex> index = CObjectIndex::Build(folders);
    // A bare pointer into the shared index, which therefore has to live until ExportParkObj has
    // returned.
    parsed.options.index = index.get();
    return ExportParkObj(doc, parsed.out, parsed.options) ? kExitOk : kExitFailed;
}

// What writing one sprite's picture came to on the thread that wrote it; the messages are shown
// afterwards, in the order of the sprites, as one walk through them shows them.
enum class PictureOutcome : uint8_t {
    NotReached, // after a sprite whose file could not be added
    Written,
    Missing,  // the template could not find its picture
    NotShown, // left to the walk, which shows why (or, short of memory before, tries again)
    EncodeFailed,
    AddFailed, // nothing of the batch is placed, and no later sprite is looked at
};

// One for each sprite, at the sprite's own position. Only the thread whose slice holds that
// position writes it, and it is read after all slices are done, so it needs no lock.
struct PictureResult {
    PictureOutcome outcome = PictureOutcome::NotReached;
    int error = 0; // of AddFailed
};

// Three digits are the least, not the limit: position 7 gives 007.bmp and position 1234 gives
// 1234.bmp.
std::string PicturePath(const std::filesystem::path& folder, size_t position, const ImageFormat& format)
{
    return Utf8FromPath(folder / FormatString("%03zu%s", position, format.extension));
}

// Works in two passes: the threads encode the pictures and write them under temporary names,
// noting an outcome for each sprite, then one walk in order shows the messages and retries what
// was left to it. The operands come by value because --png is taken out of them.
int RunSprites(std::vector<std::string> operands)
{
    const ImageFormat* format = &kBmpImageFormat;
    // Removes the first --png only; a second one is counted as an operand and refused by
    // RequireCount.
    if (const auto png = std::find(operands.begin(), operands.end(), "--png"); png != operands.end()) {
        format = &kPngImageFormat;
        operands.erase(png);
    }
    RequireCount(operands, 2, "sprites");
    CPLOVEXDoc doc;
    if (!doc.OnOpenDocument(operands[0]))
        return kExitFailed;
    const std::filesystem::path folder = PathFromUtf8(operands[1]);
    std::error_code error;
    // Whether this succeeded is not decided by its error but by the test below for a folder, which
    // also passes for one that was there before. The error is kept for the message, so that test
    // uses a variable of its own.
    std::filesystem::create_directories(folder, error);
    std::error_code ignored;
    if (!std::filesystem::is_directory(folder, ignored)) {
        ShowError(FormatString("Error creating folder %s: %s", operands[1].c_str(),
                               error ? error.message().c_str() : SystemReason(ENOTDIR).c_str()));
        return kExitFailed;
    }
    // Every picture is written whole under a temporary name first; they are made durable together
    // and only then take their names, all of them or, when one cannot be written, none. The
    // pictures are made and written on several threads, a slice of the sprites on each.
    ImageList& images = doc.GetImageList();
    constexpr size_t kPicturesPerSlice = 128;
    // With a fault hook installed the minimum is larger than any list of sprites, so the work is
    // not split over threads.
    const size_t minimum = FileFaultHookInstalled() ? SIZE_MAX : kPicturesPerSlice;
    std::vector<PictureResult> results(images.size());
    // Each slice adds to a batch of its own, so the threads share none. The count must come from
    // the same size and minimum as the call of ForEachSlice, or a slice number could lie outside
    // the vector.
    std::vector<CAtomicFileBatch> batches(SliceCount(images.size(), minimum));
    // The lowest position whose picture could not be added; SIZE_MAX while there is none.
    std::atomic<size_t> firstAddFailure{SIZE_MAX};
    ForEachSlice(images.size(), minimum, [&](size_t slice, size_t begin, size_t end) {
        std::vector<uint8_t> file; // one buffer for every picture of the slice
        // The limit is read again for each sprite. After a failure at 140 the sprites from 140 on
        // are given up by every thread, but those before it are still finished, because the walk
        // has their messages to show first.
        for (size_t position = begin; position < end && position < firstAddFailure; ++position) {
            PictureResult& result = results[position];
            const CRctImage& image = *images[position];
            if (image.IsMissing()) {
                result.outcome = PictureOutcome::Missing;
                continue;
            }
            const std::unique_ptr<DisplayImage> display = image.MakeDisplayImage();
            if (!display) {
                result.outcome = PictureOutcome::NotShown;
                continue;
            }
            if (!format->encode(*display, image.xOffset, image.yOffset, file)) {
                // An encoding failure does not end the slice; the sprites after it are still
                // tried.
                result.outcome = PictureOutcome::EncodeFailed;
            } else if (batches[slice].Add(PicturePath(folder, position, *format), file.data(), file.size())) {
                result.outcome = PictureOutcome::Written;
            } else {
                // errno belongs to the thread and is overwritten by later calls, so it is saved
                // here, at once, for the message the walk shows.
                result = {PictureOutcome::AddFailed, errno};
                // Lowers the stored position to this one if it is smaller. With 300 stored and 140
                // here it becomes 140; with 90 stored it stays. A failed exchange loads the
                // current value into first, so the comparison is repeated with what another thread
                // may have stored meanwhile.
                for (size_t first = firstAddFailure;
                     position < first && !firstAddFailure.compare_exchange_weak(first, position);) {
                }
                break;
            }
        }
    });
    // Joins the slices in order into one batch, which also takes the pictures the walk still adds.
    CAtomicFileBatch batch;
    for (CAtomicFileBatch& slice : batches)
        batch.Absorb(slice);

    int status = kExitOk;
    // A sprite that cannot be shown has had its message; the others are still written, and the
    // command fails.
    bool unshown = false;
    std::vector<uint8_t> file;
    for (size_t position = 0; position < images.size(); ++position) {
        CRctImage& image = *images[position];
        const PictureResult& result = results[position];
        if (result.outcome == PictureOutcome::Missing) {
            // A sprite whose picture the template could not find has no pixels to write, but it is
            // a picture of the group all the same.
            ShowMessage(FormatString("Can't show Image %zu: it is %s: %s", position,
                                     ItemFileStateName(image.GetFileState()), image.GetBitmapPath().c_str()));
            unshown = true;
            continue;
        }
        // Sprites marked NotReached lie after the first failed add, and the walk ends at that
        // failure.
        if (result.outcome == PictureOutcome::Written || result.outcome == PictureOutcome::NotReached)
            continue;
        const std::string path = PicturePath(folder, position, *format);
        // These three start from what the thread noted; only a sprite tried again below replaces
        // them.
        int addError = result.error;
        bool encoded = result.outcome != PictureOutcome::EncodeFailed;
        bool added = result.outcome != PictureOutcome::AddFailed;
        if (result.outcome == PictureOutcome::NotShown) {
            // An empty sprite has nothing to write; one that cannot be shown says why.
            const DisplayImage* display = image.GetDisplayBitmap();
            if (!display) {
                // A sprite with no width or no height, 16 by 0 for example, is passed over and
                // does not make the command fail.
                unshown = unshown || (image.width > 0 && image.height > 0);
                continue;
            }
            encoded = format->encode(*display, image.xOffset, image.yOffset, file);
            // Frees the picture as soon as it is encoded, so the walk does not pile up one for
            // each sprite it shows.
            image.ReleaseDisplayBitmap();
            // A picture that was not encoded is not added and does not count as a failed add
            // either, so the first of the two messages below is the one shown.
            added = !encoded || batch.Add(path, file.data(), file.size());
            addError = errno;
        }
        if (!encoded) {
            ShowError(FormatString("Error writing %s", path.c_str()));
            status = kExitFailed;
        } else if (!added) {
            ShowError(FormatString("Error writing %s: %s", path.c_str(), SystemReason(addError).c_str()));
            status = kExitFailed;
            break; // nothing of the batch is placed now
        }
    }
    std::vector<std::string> failed;
    if (!batch.Commit(failed) || status != kExitOk) {
        // Read before the messages below, since showing them may change errno.
        const int reason = errno;
        // When the walk has already named a sprite, its reason is not repeated; only a failure of
        // Commit itself is named here, by the first file it reports or else by the folder.
        if (status == kExitOk)
            ShowError(FormatString("Error writing %s: %s", failed.empty() ? operands[1].c_str() : failed[0].c_str(),
                                   SystemReason(reason).c_str()));
        ShowError(FormatString("No picture in %s was replaced or added", operands[1].c_str()));
        status = kExitFailed;
    }
    return unshown ? kExitFailed : status;
}

struct LintArguments {
    std::vector<std::string> files;
    std::vector<std::string> objectFolders;
    LintTarget target = LintTarget::Both;
    bool json = false;
};

// Any number of files is accepted, but at least one. Both --objects and --target are checked while
// they are read, so a wrong value is refused before the first file is opened.
LintArguments ParseLint(const std::vector<std::string>& args)
{
    LintArguments parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string& { return OptionValue(args, i); };
        if (arg == "--objects") {
            const std::string& folder = value();
            std::error_code error;
            if (!std::filesystem::is_directory(PathFromUtf8(folder), error))
                throw UsageError{"--objects takes a folder: " + folder};
            parsed.objectFolders.push_back(folder);
        } else if (arg == "--target") {
            const std::string& target = value();
            if (!ParseLintTarget(target, parsed.target))
                throw UsageError{"--target takes rct2, openrct2 or both: " + target};
        } else if (arg == "--json") {
            parsed.json = true;
        } else if (arg.rfind("--", 0) == 0) {
            throw UsageError{"unknown option " + arg};
        } else {
            parsed.files.push_back(arg);
        }
    }
    if (parsed.files.empty())
        throw UsageError{"lint needs at least one file"};
    return parsed;
}

// These names are what readers of the JSON see as "item", so changing one changes the output
// format. The return after the switch serves a value outside the enumeration.
const char* ItemName(FindingItem item)
{
    switch (item) {
    case FindingItem::Object:
        return "object";
    case FindingItem::FixedData:
        return "fixed_data";
    case FindingItem::Strings:
        return "strings";
    case FindingItem::Members:
        return "members";
    case FindingItem::Sprites:
        return "sprites";
    }
    return "object";
}

// Builds the object that --json prints for one file. The members come out in the order they are
// set here, because ordered_json keeps it.
nlohmann::ordered_json FindingsToJson(const std::string& path, const std::vector<tag_FINDING>& findings)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // Indexed by the level's number, so Error, Warning and Note must be the values 0 to 2; a
    // further level would need a larger array.
    size_t counts[3] = {};
    for (const tag_FINDING& finding : findings) {
        ++counts[static_cast<int>(finding.level)];
        nlohmann::ordered_json item;
        item["rule"] = finding.rule;
        item["level"] = LevelName(finding.level);
        item["message"] = finding.message;
        item["item"] = ItemName(finding.item);
        // A negative index means that the finding is about the item as a whole; it is written as
        // null, which is what a default-constructed JSON value is.
        item["index"] = finding.index >= 0 ? nlohmann::ordered_json(finding.index) : nlohmann::ordered_json();
        list.push_back(std::move(item));
    }
    nlohmann::ordered_json file;
    // JSON text is UTF-8. A name that is not is read as Latin-1, where each byte is a character,
    // so it can always be written.
    file["file"] = IsValidUtf8(path) ? path : Latin1ToUtf8(path);
    file["errors"] = counts[static_cast<int>(FindingLevel::Error)];
    file["warnings"] = counts[static_cast<int>(FindingLevel::Warning)];
    file["notes"] = counts[static_cast<int>(FindingLevel::Note)];
    file["findings"] = std::move(list);
    return file;
}

// Each file is opened as "info" opens it; one that cannot be opened is an error finding with the
// open's message.
int RunLint(const std::vector<std::string>& operands, CCliMessageSink& sink)
{
    const LintArguments parsed = ParseLint(operands);
    std::vector<std::string> folders = DefaultObjectFolders(GameFolderFromOpenRct2Config());
    folders.insert(folders.end(), parsed.objectFolders.begin(), parsed.objectFolders.end());
    const std::shared_ptr<const CObjectIndex> index = CObjectIndex::Build(folders);

    tag_LINTOPTIONS options;
    options.target = parsed.target;
    // Points into the index above, which lives until all files have been looked at.
    options.index = index.get();
    int status = kExitOk;
    for (const std::string& path : parsed.files) {
        // As in check, a failed open must not be given the message of an earlier file.
        sink.ClearLastError();
        CPLOVEXDoc doc;
        std::vector<tag_FINDING> findings;
        if (doc.OnOpenDocument(path)) {
            options.ownPath = path;
            findings = LintDocument(doc, options);
        } else {
            // The sink is not quiet here, so the open's message also appears on standard error,
            // besides this finding.
            findings.push_back(
                tag_FINDING{"open-failed", FindingLevel::Error, sink.GetLastError(), FindingItem::Object, -1});
        }
        if (HasErrors(findings))
            status = kExitFailed;
        if (parsed.json) {
            // The whole object goes on one line. Bytes in a message that are not UTF-8 become
            // U+FFFD; with the default handling dump would throw and end the run for the remaining
            // files.
            const std::string text =
                FindingsToJson(path, findings).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
            std::printf("%s\n", text.c_str());
        } else {
            // A file without findings prints nothing here, whereas --json prints an object with
            // zero counts for it.
            for (const tag_FINDING& finding : findings)
                std::printf("%s: %s: %s: %s\n", LinePath(path).c_str(), LevelName(finding.level), finding.rule.c_str(),
                            LineText(finding.message).c_str());
        }
        // Hands over each file's findings before the next one is opened. A failed write leaves the
        // stream's error mark set, so the one test after the loop covers all files.
        std::fflush(stdout);
    }
    // Findings that never reached their reader are not a clean result.
    if (std::ferror(stdout)) {
        ShowError("Error writing the findings to standard output");
        return kExitFailed;
    }
    return status;
}

} // namespace

namespace {

using Operands = std::vector<std::string>;

// One verb of the command line: its name, its arguments and what it does as the usage shows them
// (continuation lines already indented), and what carries it out.
struct CliVerb {
    const char* name;
    std::vector<const char*> synopsis;
    std::vector<const char*> summary;
    // A plain function pointer, so the lambdas in the table cannot capture anything; what a verb
    // needs has to come in as operands or through the sink.
    int (*run)(const Operands& operands, CCliMessageSink& sink);
};

// Both the dispatch and the usage read this table, so a new verb appears in both. If it opens
// files, it must also be named in RunCli's opensFiles, or --objects is not taken out of its
// operands. Built at the first call and kept.
const std::vector<CliVerb>& CliVerbs()
{
    static const std::vector<CliVerb> verbs = {
        {"info",
         {"info FILE [--objects DIR]..."},
         {"print the document opened from FILE as JSON"},
         [](const Operands& o, CCliMessageSink&) { return RunInfo(o); }},
        {"check",
         {"check FILE... [--objects DIR]..."},
         {"open each FILE; print \"FILE: OK\" or \"FILE: MESSAGE\""},
         [](const Operands& o, CCliMessageSink& sink) { return RunCheck(o, sink); }},
        {"build",
         {"build OUT [--type scenery-group|small-scenery] [--string LANG=TEXT]...",
          "          [--member DAT]... [--sprite BMP|PNG]... [--fixed HEX] [--stock]",
          "          [--property NAME=VALUE]... [--group DAT]"},
         {"make a new scenery group (or small scenery object) and save it",
          "as OUT; TEXT is UTF-8, stored as the game reads language LANG",
          "(0 to 15); --property sets a small scenery property (price,",
          "removal-price, height, cursor, shape, animation-delay,",
          "animation-mask, frames, frame-offsets, or a flag by its",
          "object.json name =true/false); --group names its primary", "scenery group by the group's object file"},
         [](const Operands& o, CCliMessageSink&) { return RunBuild(o); }},
        {"convert",
         {"convert IN OUT... [--objects DIR]..."},
         {"open IN and save it as each OUT in turn"},
         [](const Operands& o, CCliMessageSink&) { return RunConvert(o); }},
        {"export",
         {"export IN OUT.zip [--objects DIR]..."},
         {"pack IN's object file and package DATs into a Zip archive"},
         [](const Operands& o, CCliMessageSink&) { return RunExport(o); }},
        {"parkobj",
         {"parkobj IN OUT.parkobj [--id ID] [--author NAME]... [--version V] [--original-id]",
          "        [--objects DIR]..."},
         {"write IN's scenery group or small scenery object as an OpenRCT2", "object package"},
         [](const Operands& o, CCliMessageSink&) { return RunParkObj(o); }},
        {"sprites",
         {"sprites IN DIR [--png] [--objects DIR]..."},
         {"write every sprite of IN that can be shown as DIR/NNN.bmp", "(DIR/NNN.png with --png)"},
         [](const Operands& o, CCliMessageSink&) { return RunSprites(o); }},
        {"lint",
         {"lint FILE... [--objects DIR]... [--target rct2|openrct2|both] [--json]"},
         {"check each FILE before it is shipped; print",
          "\"FILE: LEVEL: RULE: message\" per finding (or one JSON object",
          "per file); exit 1 if any file has an error"},
         [](const Operands& o, CCliMessageSink& sink) { return RunLint(o, sink); }},
    };
    return verbs;
}

// Names must match exactly, case included; null when there is no such verb.
const CliVerb* FindVerb(const std::string& name)
{
    for (const CliVerb& verb : CliVerbs())
        if (name == verb.name)
            return &verb;
    return nullptr;
}

// The usage's columns: a verb's arguments from column 2, what it does from column 24 (beside the
// arguments when they are short enough, else on lines of its own below them).
std::string MakeUsage()
{
    constexpr size_t kSummaryColumn = 24;
    std::string text = "Usage: corvane-cli [--yes] [--keep-indices] COMMAND ARGUMENTS...\n"
                       "\n"
                       "Commands:\n";
    for (const CliVerb& verb : CliVerbs()) {
        const std::string first = std::string("  ") + verb.synopsis.front();
        size_t summaryLine = 0;
        // Leaves at least two blanks before the summary: arguments of up to 22 characters with
        // their indent fit beside it. "info FILE [--objects DIR]..." comes to 30, so its summary
        // starts on the next line.
        if (verb.synopsis.size() == 1 && first.size() < kSummaryColumn - 1) {
            text += first + std::string(kSummaryColumn - first.size(), ' ') + verb.summary.front() + "\n";
            // The first summary line is already beside the arguments, so the loop below starts
            // with the second.
            summaryLine = 1;
        } else {
            for (const char* line : verb.synopsis)
                text += std::string("  ") + line + "\n";
        }
        for (; summaryLine < verb.summary.size(); ++summaryLine)
            text += std::string(kSummaryColumn, ' ') + verb.summary[summaryLine] + "\n";
    }
    text += "\n"
            "Options:\n"
            "  --yes                 answer Yes to questions (they are answered No otherwise)\n"
            "  --keep-indices        import palette pictures with their pixel values as the\n"
            "                        game palette indexes instead of the nearest game colours\n"
            "  --help                print this text\n"
            "  --version             print the version (before the command)\n"
            "\n"
            "Files whose names end in .dax are template files; any other name is an object file.\n"
            "Messages go to standard error, one line each: \"error: TEXT\", \"warning: TEXT\"\n"
            "(the command goes on), \"message: TEXT\", \"question: TEXT\".\n"
            "Exit status: 0 success, 1 failure, 2 usage error.\n";
    return text;
}

} // namespace

// The text is made once and kept in a static, so the pointer stays valid until the program ends.
const char* CliUsage()
{
    static const std::string usage = MakeUsage();
    return usage.c_str();
}

// Returns early only before anything has been installed; from the sink on, each way out passes the
// resets at the end.
int RunCli(const std::vector<std::string>& args)
{
    bool answerYes = false;
    bool keepIndices = false;
    std::vector<std::string> rest;
    // Options for the whole tool are taken wherever they stand, even after the command or in the
    // place of another option's value, so no verb gets to see them. The remaining arguments keep
    // their order.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(CliUsage(), stdout);
            return kExitOk;
        }
        // Only before the command: "parkobj" has a --version of its own.
        if (arg == "--version" && rest.empty()) {
            std::printf("corvane-cli %s\n", CORVANE_VERSION);
            return kExitOk;
        }
        if (arg == "--yes")
            answerYes = true;
        else if (arg == "--keep-indices")
            keepIndices = true;
        else
            rest.push_back(arg);
    }
    if (rest.empty())
        return UsageFailure("no command given");

    // Lives on this function's stack while the rest of the program reaches it through a global
    // pointer, which is why the pointer is cleared before the return.
    CCliMessageSink sink(answerYes);
    SetMessageSink(&sink);
    // Remembered so that the caller finds its own import options again afterwards.
    const SpriteImportOptions importOptions = GetSpriteImportOptions();
    SetSpriteImportOptions(SpriteImportOptions{keepIndices});
    // A document that asks for its type gets a scenery group; build replaces this answer with the
    // type of --type.
    CPLOVEXDoc::SetNewTypeChooser([] { return int(TypeCode(ObjectType::SceneryGroup)); });

    const std::string command = rest[0];
    std::vector<std::string> operands(rest.begin() + 1, rest.end());
    int status = kExitUsage;
    try {
        // Packages find their members and images among the installed objects and the folders of
        // --objects, which every verb takes for them; lint and parkobj read the option themselves.
        const bool ownsObjects = command == "lint" || command == "parkobj";
        const bool opensFiles = command == "info" || command == "check" || command == "convert" ||
                                command == "export" || command == "sprites";
        std::vector<std::string> folders = DefaultObjectFolders(GameFolderFromOpenRct2Config());
        for (size_t i = 0; i < operands.size(); ++i) {
            // An --objects with nothing after it stays in the operands, where the verb refuses it.
            // So does one given to build, which takes no such option.
            if (operands[i] != "--objects" || i + 1 >= operands.size() || !(ownsObjects || opensFiles))
                continue;
            folders.push_back(operands[i + 1]);
            if (!ownsObjects) {
                std::error_code error;
                if (!std::filesystem::is_directory(operands[i + 1], error))
                    throw UsageError{"--objects takes a folder: " + operands[i + 1]};
                operands.erase(operands.begin() + static_cast<std::ptrdiff_t>(i),
                               operands.begin() + static_cast<std::ptrdiff_t>(i) + 2);
                // The next operand has moved to position i, so the loop's increment is undone. At
                // i = 0 this wraps around to the largest value, and the increment brings it back
                // to 0.
                --i;
            }
        }
        // The holder is shared by all copies of the reader function, so the index built by the
        // first call serves the later ones. Commands that never ask for it do not spend time on
        // scanning the folders.
        auto index = std::make_shared<std::shared_ptr<const CObjectIndex>>();
        InstallParkObjReader([index, folders] {
            if (!*index)
                *index = CObjectIndex::Build(folders);
            return *index;
        });
        // Looked up inside the try block, so that an unknown command takes the same way out as any
        // other usage error.
        const CliVerb* verb = FindVerb(command);
        if (!verb)
            throw UsageError{"unknown command " + command};
        status = verb->run(operands, sink);
    } catch (const UsageError& error) {
        status = UsageFailure(error.text);
    } catch (const std::bad_alloc&) {
        // The document's own operations report this themselves; what is left is the tool's own
        // bookkeeping (the JSON of one sprite, a file name).
        ShowError("Not enough memory to go on");
        status = kExitFailed;
    } catch (const std::exception& error) {
        // Stands after the handler for std::bad_alloc, which is derived from std::exception and
        // would otherwise end up here.
        ShowError(error.what());
        status = kExitFailed;
    }

    // Reached after success and after each handled exception alike. It also drops the chooser that
    // build may have put in place of the one set above.
    CPLOVEXDoc::SetNewTypeChooser(nullptr);
    CPLOVEXDoc::SetPackageReader({});
    SetSpriteImportOptions(importOptions);
    SetMessageSink(nullptr);
    return status;
}
