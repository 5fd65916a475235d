// What is done with an opened object file besides saving it: the pre-ship checks, the JSON that
// "info" prints, and the OpenRCT2 package. The input is a whole object file, opened as given and
// sealed (length field and checksum made to fit). None of them may change the document; every
// finding names a known rule and says something; the printed JSON is what the library writes of
// the whole tree, and reads back; a package that is built holds a valid object.json and two
// consistent images, and is written as a Zip archive that reads back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>

#include <minizip/unzip.h>
#include <nlohmann/json.hpp>

#include "DocumentSnapshot.h"
#include "FuzzFiles.h"
#include "FuzzSupport.h"
#include "checks/Lint.h"
#include "cli/DocumentJson.h"
#include "document/CPLOVEXDoc.h"
#include "export/ParkObjExport.h"

namespace {

using fuzz::Bytes;
using fuzz::Hex;

void CheckUnchanged(const CPLOVEXDoc& document, const fuzz::DocumentSnapshot& before, bool modified,
                    const std::string& what)
{
    const std::string difference = fuzz::FirstDifference(before, fuzz::Snapshot(document));
    FUZZ_CHECK(difference.empty(), what + "\nchanged: " + difference);
    FUZZ_CHECK(document.IsModified() == modified, what);
}

void CheckLint(CPLOVEXDoc& document, const std::string& what)
{
    std::set<std::string> rules;
    for (const tag_LINTRULE& rule : LintRules())
        rules.insert(rule.id);
    tag_LINTOPTIONS options;
    options.target = LintTarget::Both;
    for (const tag_FINDING& finding : LintDocument(document, options)) {
        const std::string shown = finding.rule + ": " + finding.message;
        FUZZ_CHECK(rules.count(finding.rule) == 1, what + "\n" + shown);
        FUZZ_CHECK(!finding.message.empty() && fuzz::IsValidUtf8(finding.message), what + "\n" + Hex(finding.message));
        FUZZ_CHECK(finding.index >= -1, what + "\n" + shown);
    }
}

// Documents of more items than this take the same paths per item, only slower: their JSON is not
// built twice.
constexpr size_t kMaxJsonItems = 1000;

void CheckJson(const CPLOVEXDoc& document, const std::string& what)
{
    size_t items = document.GetPackageList().size() + document.GetImageList().size();
    for (int block = 1; block <= 3; ++block)
        items += document.GetStringBlock(block).size();
    if (items > kMaxJsonItems)
        return;
    std::string whole;
    try {
        whole = DocumentToJson(document).dump(2) + "\n";
    } catch (const nlohmann::json::exception& error) {
        fuzz::Fail(__FILE__, __LINE__, what + "\nthe JSON tree cannot be written: " + error.what());
    }
    char* printed = nullptr;
    size_t printedSize = 0;
    std::FILE* out = ::open_memstream(&printed, &printedSize);
    FUZZ_CHECK(out != nullptr, what);
    bool ok = false;
    try {
        ok = PrintDocumentJson(document, out);
    } catch (const std::exception& error) {
        std::fclose(out);
        std::free(printed);
        fuzz::Fail(__FILE__, __LINE__, what + "\nprinting threw: " + error.what());
    }
    std::fclose(out);
    const std::string text(printed, printedSize);
    std::free(printed);
    FUZZ_CHECK(ok, what);
    FUZZ_CHECK(text == whole, what + "\n" + fuzz::Mismatch(Bytes(whole.begin(), whole.end()), Bytes(text.begin(), text.end())));
}

bool ReadMember(unzFile archive, const char* name, Bytes& bytes)
{
    unz_file_info64 info {};
    if (unzLocateFile(archive, name, 1) != UNZ_OK ||
        unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > (64u << 20) || unzOpenCurrentFile(archive) != UNZ_OK)
        return false;
    bytes.resize(static_cast<size_t>(info.uncompressed_size));
    int got = bytes.empty() ? 0 : unzReadCurrentFile(archive, bytes.data(), static_cast<unsigned>(bytes.size()));
    const bool whole = got == static_cast<int>(bytes.size());
    return unzCloseCurrentFile(archive) == UNZ_OK && whole;
}

void CheckParkObj(CPLOVEXDoc& document, const std::string& what)
{
    fuzz::CFuzzMessages& messages = fuzz::CFuzzMessages::Install();
    messages.Clear();
    tag_PARKOBJOPTIONS options;
    tag_PARKOBJCONTENT content;
    const bool built = BuildParkObjContent(document, options, content);
    FUZZ_CHECK(built == (messages.CountOf(MessageKind::Error) == 0), what + "\n" + messages.Describe());
    FUZZ_CHECK(!built || CanExportParkObj(document), what);
    if (!built)
        return;
    FUZZ_CHECK(nlohmann::json::accept(content.objectJson), what + "\n" + content.objectJson);
    for (const DisplayImage& image : content.images)
        FUZZ_CHECK(image.width > 0 && image.height > 0 && image.stride >= image.width &&
                       image.pixels.size() >= static_cast<size_t>(image.stride) * static_cast<size_t>(image.height),
                   what);

    const std::string path = fuzz::WorkPath("fuzz.parkobj");
    messages.Clear();
    FUZZ_CHECK(WriteParkObjPackage(path, content), what + "\n" + messages.Describe());
    unzFile archive = unzOpen64(path.c_str());
    FUZZ_CHECK(archive != nullptr, what);
    Bytes json, tab, pressed;
    const bool read = ReadMember(archive, "object.json", json) && ReadMember(archive, "images/0.png", tab) &&
                      ReadMember(archive, "images/1.png", pressed);
    unzClose(archive);
    FUZZ_CHECK(read, what);
    FUZZ_CHECK(std::string(json.begin(), json.end()) == content.objectJson, what);
}

void Check(const Bytes& file)
{
    fuzz::CFuzzMessages& messages = fuzz::CFuzzMessages::Install();
    messages.Clear();
    const std::string path = fuzz::WorkPath("CHECKS.DAT");
    fuzz::WriteFileOrDie(path, file);
    CPLOVEXDoc document;
    if (!document.OnOpenDocument(path))
        return;
    const std::string what = "file " + Hex(file) + "\n" + messages.Describe();
    const fuzz::DocumentSnapshot before = fuzz::Snapshot(document);
    const bool modified = document.IsModified();

    CheckLint(document, what);
    CheckUnchanged(document, before, modified, what + "\nafter the checks");
    CheckJson(document, what);
    CheckParkObj(document, what);
    CheckUnchanged(document, before, modified, what + "\nafter the package was built");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CheckAsGivenAndSealed(data, size, Check);
    return 0;
}
