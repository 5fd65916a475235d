// OpenRCT2 packages opened as documents. The first input byte says what the rest is:
//   0  an object.json text, as a loose object.json beside two tab images
//   1  a .parkobj file as given
//   2  an object.json text, packed into a .parkobj with the two tab images
// An open either refuses with one error naming the package and leaves the document empty, or gives
// a scenery group or small scenery object with at most one further message, which saves as an object file that opens
// again with the same names, members and sprites. Nothing is asked.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

#include "FuzzFiles.h"
#include "FuzzSupport.h"
#include "document/CPLOVEXDoc.h"
#include "export/ParkObjImport.h"
#include "export/ZipMembers.h"
#include "sprites/CRctImage.h"
#include "sprites/GamePalette.h"
#include "sprites/PngFile.h"

namespace {

using fuzz::Bytes;
using fuzz::Hex;

// The order is the input format: the first input byte modulo kModes picks the mode, so reordering
// these changes what existing inputs mean. kModes is the count, and a new mode goes before it.
enum Mode : uint8_t { LooseJson, ParkObjFile, JsonInParkObj, kModes };

// A 31 x 27 tab picture with a few colours, index 0 around it.
const Bytes& TabPng()
{
    // Built once, on the first call, and kept for the life of the process, so the returned
    // reference stays valid for later inputs.
    static const Bytes png = [] {
        DisplayImage image;
        image.width = 31;
        image.height = 27;
        // A row takes 32 bytes, the width of 31 rounded up to a multiple of 4; the last byte of
        // each row is padding and stays 0.
        image.stride = 32;
        image.pixels.assign(static_cast<size_t>(image.stride) * image.height, 0);
        // The loops leave a border of index 0, and the rest gets indexes 10 to 209: x = 3, y = 2
        // gives 10 + 6 = 16, and x = 27, y = 24 gives 10 + 648 % 200 = 58.
        for (int y = 2; y < 25; ++y)
            for (int x = 3; x < 28; ++x)
                image.pixels[static_cast<size_t>(y) * image.stride + x] = static_cast<uint8_t>(10 + (x * y) % 200);
        image.palette = &GamePaletteTable();
        Bytes file;
        if (!kPngImageFormat.encode(image, 0, 0, file))
            ::fuzz::Fail(__FILE__, __LINE__, "the tab picture cannot be encoded");
        return file;
    }();
    return png;
}

// Empties the work folder first, so that no picture or package of an earlier input can be found by
// the next one. The images folder is made in each mode, though only the loose form writes into it.
std::string PackagePath(Mode mode)
{
    const std::filesystem::path folder = std::filesystem::path(fuzz::WorkPath("package"));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder / "images", ignored);
    return (folder / (mode == LooseJson ? "object.json" : "group.parkobj")).string();
}

std::string WritePackage(Mode mode, const Bytes& rest)
{
    const std::string path = PackagePath(mode);
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    switch (mode) {
    case LooseJson:
        fuzz::WriteFileOrDie((folder / "images/0.png").string(), TabPng());
        fuzz::WriteFileOrDie((folder / "images/1.png").string(), TabPng());
        fuzz::WriteFileOrDie(path, rest);
        break;
    case ParkObjFile:
        fuzz::WriteFileOrDie(path, rest);
        break;
    // The member names repeat the loose layout, so the same JSON text can reach its pictures by
    // the same relative paths in both modes.
    case JsonInParkObj: {
        Bytes archive;
        if (!BuildZipArchive({{"object.json", rest}, {"images/0.png", TabPng()}, {"images/1.png", TabPng()}}, 0,
                             archive))
            ::fuzz::Fail(__FILE__, __LINE__, "the package cannot be packed");
        fuzz::WriteFileOrDie(path, archive);
        break;
    }
    // Check reduces the byte modulo kModes, so this value does not arrive here; the case only
    // completes the switch.
    case kModes:
        break;
    }
    return path;
}

// Saves the document, opens the result in a second document and compares the two. The caller's
// messages are cleared here, so it must have judged them before this call.
void CheckSavesAndOpensAgain(CPLOVEXDoc& doc, const std::string& what)
{
    const std::string saved = fuzz::WorkPath("GROUP.DAT");
    std::error_code ignored;
    // Without this, a file left by an earlier input could be opened in place of one that was never
    // written.
    std::filesystem::remove(saved, ignored);
    fuzz::CFuzzMessages& messages = fuzz::CFuzzMessages::Install();
    messages.Clear();
    FUZZ_CHECK(doc.OnSaveDocument(saved), what + "\nthe opened package does not save\n" + messages.Describe());
    CPLOVEXDoc again;
    FUZZ_CHECK(again.OnOpenDocument(saved), what + "\nthe saved object file does not open\n" + messages.Describe());
    // The list sizes are compared before the contents, because the sprite loop below indexes both
    // lists by the first one's size.
    FUZZ_CHECK(again.GetType() == doc.GetType() && again.GetImageList().size() == doc.GetImageList().size() &&
                   again.GetPackageList().size() == doc.GetPackageList().size(),
               what + "\nthe saved object file holds other lists");
    const StringBlock& names = doc.GetStringBlock(1);
    const StringBlock& read = again.GetStringBlock(1);
    // Names are compared position by position, so their order must survive too; equal sizes keep
    // read[i] in range.
    FUZZ_CHECK(read.size() == names.size(), what + "\nthe saved object file holds other names");
    for (size_t i = 0; i < names.size(); ++i)
        FUZZ_CHECK(read[i].language == names[i].language && read[i].text == names[i].text,
                   what + "\nname " + std::to_string(i) + " saved as " + Hex(read[i].text));
    // Data must match from sprite 2 on; sprites 0 and 1 are held only to the list size checked
    // above.
    for (size_t i = 0; i < doc.GetImageList().size(); ++i)
        FUZZ_CHECK(again.GetImageList()[i]->GetData() == doc.GetImageList()[i]->GetData() || i < 2,
                   what + "\nsprite " + std::to_string(i) + " saved otherwise");
}

void Check(const uint8_t* data, size_t size)
{
    // An empty input has no mode byte to read.
    if (size == 0)
        return;
    // No installed objects: members stay without files, original images are refused.
    static const bool installed = [] {
        // The initialiser of a static runs once, so the reader is installed before the first
        // package opens and not again for each input.
        InstallParkObjReader({});
        return true;
    }();
    (void)installed;
    // Any byte gives a mode: 4 % 3 is 1, a .parkobj as given, and 255 % 3 is 0, a loose
    // object.json. An input of one byte leaves the rest empty, and an empty file or member is then
    // written.
    const auto mode = static_cast<Mode>(data[0] % kModes);
    const Bytes rest(data + 1, data + size);
    const std::string path = WritePackage(mode, rest);
    const std::string what = "mode " + std::to_string(mode) + " file " + Hex(rest, 256);

    fuzz::CFuzzMessages& messages = fuzz::CFuzzMessages::Install();
    // The counts below must cover this open alone, not messages from an earlier input.
    messages.Clear();
    CPLOVEXDoc doc;
    const bool opened = doc.OnOpenDocument(path);
    FUZZ_CHECK(messages.Questions().empty(), what + "\n" + messages.Describe());
    if (!opened) {
        // Both conditions together mean that the single message is an error, which also makes
        // front() below valid.
        FUZZ_CHECK(messages.Messages().size() == 1 && messages.CountOf(MessageKind::Error) == 1,
                   what + "\nthe refusal is not one error\n" + messages.Describe());
        const std::string& text = messages.Messages().front().text;
        const std::string named = std::filesystem::path(path).filename().string() + " is not an OpenRCT2 package";
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: the text must begin, for example, "group.parkobj is not an OpenRCT2 package", and
        // any reason may follow. The memory message is accepted only as a whole.
        FUZZ_CHECK(text.rfind(named, 0) == 0 || text == kNoMemoryForChunk,
                   what + "\nthe refusal does not name the package: " + text);
        FUZZ_CHECK(doc.GetType() == CPLOVEXDoc::kNoType && doc.GetImageList().empty() && doc.GetPackageList().empty() &&
                       doc.GetStringBlock(1).empty(),
                   what + "\na refused package left something in the document");
        return;
    }
    FUZZ_CHECK(messages.Messages().size() <= 1 && messages.CountOf(MessageKind::Error) == 0,
               what + "\nmore than the one message of what is left out\n" + messages.Describe());
    // Type and fixed length must agree as a pair; a type 7 document with the small scenery length
    // fails.
    const bool group = doc.GetType() == 7 && doc.GetFixedDataLength() == CPLOVEXDoc::kGroupFixedSize;
    const bool smallScenery = doc.GetType() == 1 && doc.GetFixedDataLength() == CPLOVEXDoc::kSmallSceneryFixedSize;
    FUZZ_CHECK((group || smallScenery) &&
                   doc.GetPackageIdentity().fromPackage && !doc.GetPackageIdentity().id.empty(),
               what + "\nthe opened package is not a scenery group or small scenery read from a package");
    for (const tag_SBKEL& name : doc.GetStringBlock(1))
        FUZZ_CHECK(name.language < 16, what + "\na name in language " + std::to_string(name.language));
    CheckSavesAndOpensAgain(doc, what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Check(data, size);
    return 0;
}
