// Opening a template file as a document. The input is a whole file, opened as given and once more
// sealed (checksum made to fit), so that changed bytes also reach the body's reader. Template
// files name package DATs and bitmaps by path: the seeds name those of the fixture folder
// (FuzzFiles.h), which the dictionary also holds. A refused file must give the message of the
// first check it fails, as the plain checks find it; an opened document must hold what the
// records say; a scenery group saved and reopened must give the same document, and saving that
// again the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "DocumentSnapshot.h"
#include "FuzzFiles.h"
#include "FuzzSupport.h"
#include "ReferenceDecoders.h"
#include "container/tag_DATHEADER.h"
#include "document/CPLOVEXDoc.h"
#include "framework/Paths.h"
#include "document/tag_TEMPLATEHEADER.h"
#include "framework/GameText.h"
#include "framework/LittleEndian.h"

namespace {

using fuzz::Bytes;
using fuzz::Hex;

constexpr size_t kHeaderSize = 88;
constexpr size_t kStringRecord = 257;
constexpr size_t kPathRecord = 256;

// The body's records as a plain reader finds them.
struct PlainBody {
    uint8_t type = 0;
    std::vector<fuzz::DocumentSnapshot::Element> strings[3];
    std::vector<std::string> packagePaths;
    std::vector<std::string> imagePaths;
    std::string objectPath;
};

std::string TextUpToZero(const uint8_t* text, size_t limit)
{
    const void* zero = std::memchr(text, 0, limit);
    return std::string(reinterpret_cast<const char*>(text),
                       zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - text) : limit);
}

// The message of the first check the file fails, or "" when it opens; body is filled then.
std::string PlainRead(const Bytes& file, PlainBody& body)
{
    if (file.size() < 5)
        return "File Too Small";
    const Bytes encoded(file.begin() + 4, file.end());
    if (ObjectChecksumReference(TemplatePseudoHeader(), encoded.data(), encoded.size()) != ReadU32(file.data()))
        return "Invalid Checksum";
    Bytes decoded;
    if (!fuzz::ReferenceDecodeChunk(1, encoded, decoded))
        return "Error While Expanding SC6 Chunk";
    if (decoded.size() < kHeaderSize)
        return "Error Parsing Data";
    body.type = decoded[0] & 0x0F;
    const uint64_t fixed = body.type == 1 ? 28 : body.type == 7 ? 270 : 0;
    if (fixed == 0)
        return "Can't Read Object Type";
    uint64_t counts[3];
    uint64_t records = 0;
    for (int block = 0; block < 3; ++block) {
        counts[block] = ReadU32(&decoded[4 + 4 * static_cast<size_t>(block)]);
        records += counts[block] * kStringRecord;
    }
    const uint64_t packages = ReadU32(&decoded[16]);
    const uint64_t images = ReadU32(&decoded[20]);
    const bool objectPath = ReadU32(&decoded[24]) != 0;
    records += (packages + images + (objectPath ? 1 : 0)) * kPathRecord;
    if (kHeaderSize + fixed + records > decoded.size())
        return "Error Parsing Data";

    size_t at = kHeaderSize + fixed;
    for (int block = 0; block < 3; ++block)
        for (uint64_t i = 0; i < counts[block]; ++i, at += kStringRecord)
            body.strings[block].push_back({decoded[at], TextUpToZero(&decoded[at + 1], kStringRecord - 1)});
    for (uint64_t i = 0; i < packages; ++i, at += kPathRecord)
        body.packagePaths.push_back(TextUpToZero(&decoded[at], 255));
    for (uint64_t i = 0; i < images; ++i, at += kPathRecord)
        body.imagePaths.push_back(TextUpToZero(&decoded[at], 255));
    if (objectPath)
        body.objectPath = TextUpToZero(&decoded[at], 255);
    return {};
}

bool StartsEnds(const std::string& text, const std::string& start, const std::string& end)
{
    return text.size() >= start.size() + end.size() && text.compare(0, start.size(), start) == 0 &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void CheckOpened(const CPLOVEXDoc& document, const PlainBody& body, const std::string& what)
{
    const fuzz::CFuzzMessages& messages = fuzz::CFuzzMessages::Install();
    FUZZ_CHECK(document.GetType() == body.type && document.IsTemplate() && !document.IsModified(), what);
    FUZZ_CHECK(document.GetFixedDataLength() == (body.type == 1 ? 28u : 270u), what);
    FUZZ_CHECK(document.GetName() == "FUZZ    ", what);
    FUZZ_CHECK(document.GetObjectFilePath() == AbsolutePath(body.objectPath), what);
    const fuzz::DocumentSnapshot snapshot = fuzz::Snapshot(document);
    for (int block = 0; block < 3; ++block)
        FUZZ_CHECK(snapshot.strings[block] == body.strings[block], what + "\nstring block " + std::to_string(block + 1));

    // Every package and bitmap record gives an item in its place; those whose file failed are
    // marked, and told in one message: the problem itself, or for several their count.
    const std::string summary = " files this template names cannot be found or read; their items are kept in place, "
                                "marked missing:";
    size_t problems = 0, summarised = 0, openErrors = 0;
    for (const fuzz::CFuzzMessages::Shown& shown : messages.Messages()) {
        if (shown.kind == MessageKind::Error) {
            FUZZ_CHECK(shown.text == "Error Opening File" || shown.text == "Could Not Allocate Memory For Chunk Data",
                       what);
            ++openErrors;
        } else if (StartsEnds(shown.text, "ERROR: ", " is not a valid DAT file") ||
                   StartsEnds(shown.text, "ERROR: ", " is not a valid BMP file") ||
                   StartsEnds(shown.text, "ERROR: ", " is not a valid PNG file") ||
                   StartsEnds(shown.text, "ERROR: ", " cannot be found") ||
                   StartsEnds(shown.text, "ERROR: the record of ", " names no file")) {
            ++problems;
        } else if (const size_t end = shown.text.find(summary);
                   end != std::string::npos && end > 0 && shown.text.find_first_not_of("0123456789") == end) {
            summarised += std::stoul(shown.text.substr(0, end));
        } else {
            FUZZ_CHECK(shown.text == "Bitmap does not have a 256-color palette!" ||
                           shown.text == "WARNING:  No scanlines" ||
                           StartsEnds(shown.text, "", " cannot be made into a sprite: its picture is too wide or too tall."),
                       what + "\nunexpected message \"" + shown.text + "\"");
        }
    }
    const PackageList& packages = document.GetPackageList();
    const ImageList& images = document.GetImageList();
    FUZZ_CHECK(packages.size() == body.packagePaths.size() && images.size() == body.imagePaths.size(), what);
    size_t marked = 0, markedPackages = 0;
    for (size_t i = 0; i < packages.size(); ++i) {
        const CDatHeader& entry = *packages[i];
        FUZZ_CHECK(entry.GetIndex() == static_cast<int32_t>(i) && entry.GetPath() == AbsolutePath(body.packagePaths[i]),
                   what + "\npackage " + std::to_string(i) + " from " + entry.GetPath());
        marked += entry.IsMissing();
        markedPackages += entry.IsMissing();
    }
    for (size_t i = 0; i < images.size(); ++i) {
        const CRctImage& image = *images[i];
        FUZZ_CHECK(image.GetNumber() == static_cast<int32_t>(i) &&
                       image.GetBitmapPath() == AbsolutePath(body.imagePaths[i]) && image.flags == 5 &&
                       image.xOffset == 0 && image.yOffset == 0,
                   what + "\nimage " + std::to_string(i) + " from " + image.GetBitmapPath());
        FUZZ_CHECK(!image.IsMissing() || (image.GetDataSize() == 0 && image.width == 0 && image.height == 0),
                   what + "\nmissing image " + std::to_string(i) + " has pixels");
        marked += image.IsMissing();
    }
    FUZZ_CHECK(problems + summarised == marked && problems <= 1 && (summarised == 0 || (problems == 0 && marked > 1)),
               what + "\n" + std::to_string(marked) + " items marked missing");
    FUZZ_CHECK(openErrors <= markedPackages, what);
}

// What the document reopens as: texts of at most 255 bytes, cut after their last whole character,
// packages and images numbered from 0 as their records are written.
fuzz::DocumentSnapshot AsWritten(fuzz::DocumentSnapshot snapshot)
{
    for (auto& block : snapshot.strings)
        for (auto& element : block) {
            if (element.text.size() <= 255)
                continue;
            size_t end = 0;
            for (const GameTextPiece& piece : DecodeGameTextPieces(element.language, element.text))
                if (piece.byteEnd <= 255)
                    end = piece.byteEnd;
            element.text.resize(end);
        }
    for (size_t i = 0; i < snapshot.packages.size(); ++i)
        snapshot.packages[i].index = static_cast<int32_t>(i);
    for (size_t i = 0; i < snapshot.images.size(); ++i)
        snapshot.images[i].number = static_cast<int32_t>(i);
    return snapshot;
}

void CheckSaveAndReopen(CPLOVEXDoc& document, const std::string& what)
{
    fuzz::CFuzzMessages& messages = fuzz::CFuzzMessages::Install();
    messages.Clear();
    const std::string saved = fuzz::WorkPath("SAVED.DAX");
    // A relative path of a record can grow past what a record holds once it is made whole; such
    // a template is refused with a message naming the item rather than saved with a cut path.
    bool pathTooLong = document.GetObjectFilePath().size() > 255;
    for (const auto& entry : document.GetPackageList())
        pathTooLong = pathTooLong || entry->GetPath().size() > 255;
    for (const auto& image : document.GetImageList())
        pathTooLong = pathTooLong || image->GetBitmapPath().size() > 255;
    if (pathTooLong) {
        FUZZ_CHECK(!document.OnSaveDocument(saved) && messages.Messages().size() == 1 &&
                       messages.Messages()[0].text.rfind("Template not saved: ", 0) == 0,
                   what + "\nsaving: " + messages.Describe());
        return;
    }
    // Items of empty records have no file to name: the save asks once before it leaves them out.
    bool unnamed = false;
    for (const auto& entry : document.GetPackageList())
        unnamed = unnamed || !entry->HasPath();
    for (const auto& image : document.GetImageList())
        unnamed = unnamed || !image->HasBitmapFile();
    FUZZ_CHECK(document.OnSaveDocument(saved), what + "\nsaving: " + messages.Describe());
    // The only thing a sound save may say is that a text is cut to what a record holds.
    for (const fuzz::CFuzzMessages::Shown& shown : messages.Messages())
        FUZZ_CHECK(shown.kind == MessageKind::Plain &&
                       StartsEnds(shown.text, "The text of language ",
                                  " is longer than 255 bytes; the template keeps only its first 255."),
                   what + "\nsaving: " + messages.Describe());
    FUZZ_CHECK(messages.Questions().size() == (unnamed ? 1u : 0u), what + "\nsaving: " + messages.Describe());
    fuzz::DocumentSnapshot kept = fuzz::Snapshot(document);
    std::erase_if(kept.packages, [](const fuzz::DocumentSnapshot::Package& entry) { return entry.path.empty(); });
    std::erase_if(kept.images, [](const fuzz::DocumentSnapshot::Image& image) { return image.bitmapPath.empty(); });
    // A sprite whose path names no file ("/") is named after its number, which the reopened
    // template gives anew.
    for (size_t i = 0; i < kept.images.size(); ++i)
        if (kept.images[i].name == "Image " + std::to_string(kept.images[i].number))
            kept.images[i].name = "Image " + std::to_string(i);
    const fuzz::DocumentSnapshot expected = AsWritten(std::move(kept));
    const Bytes savedBytes = fuzz::ReadFileOrDie(saved);

    messages.Clear();
    CPLOVEXDoc reopened;
    FUZZ_CHECK(reopened.OnOpenDocument(saved), what + "\nreopening " + Hex(savedBytes) + ": " + messages.Describe());
    FUZZ_CHECK(messages.CountOf(MessageKind::Error) == 0, what + "\nreopening: " + messages.Describe());
    const std::string difference = fuzz::FirstDifference(expected, fuzz::Snapshot(reopened));
    FUZZ_CHECK(difference.empty(), what + "\nsaved as " + Hex(savedBytes) + "\nreopened: " + difference);

    messages.Clear();
    FUZZ_CHECK(reopened.OnSaveDocument(saved), what + "\nsaving again: " + messages.Describe());
    const Bytes again = fuzz::ReadFileOrDie(saved);
    FUZZ_CHECK(again == savedBytes, what + "\nsaved first as " + Hex(savedBytes) + "\nthen as " + Hex(again));
}

void Check(const Bytes& file)
{
    fuzz::CFuzzMessages& messages = fuzz::CFuzzMessages::Install();
    messages.Clear();
    const std::string path = fuzz::WorkPath("FUZZ.DAX");
    fuzz::WriteFileOrDie(path, file);

    CPLOVEXDoc document;
    const bool ok = document.OnOpenDocument(path);
    PlainBody body;
    const std::string refusal = PlainRead(file, body);
    const std::string what = "file " + Hex(file) + "\n" + messages.Describe();
    FUZZ_CHECK(messages.Questions().empty(), what);
    if (!ok) {
        FUZZ_CHECK(!refusal.empty(), what + "\nrefused a file the plain checks accept");
        FUZZ_CHECK(messages.Messages().size() == 1 && messages.Messages()[0].kind == MessageKind::Error &&
                       messages.Messages()[0].text == refusal,
                   what + "\nexpected the message \"" + refusal + "\"");
        return;
    }
    FUZZ_CHECK(refusal.empty(), what + "\nopened a file the plain checks refuse with \"" + refusal + "\"");
    CheckOpened(document, body, what);
    if (document.GetType() == 7)
        CheckSaveAndReopen(document, what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FixtureFolder();
    const Bytes file(data, data + size);
    Check(file);
    Bytes sealed = file;
    fuzz::SealTemplateFile(sealed);
    if (sealed != file)
        Check(sealed);
    return 0;
}
