// Opening an object file as a document. The input is a whole file, opened as given and once more
// sealed (length field and checksum made to fit), so that changed bytes also reach the object
// data decoder. A refused file must give the message of the first check it fails, as the plain
// checks find it; an opened document must be whole; a scenery group saved and reopened must give
// the same document, and saving that again the same bytes.
#include <cstddef>
#include <cstdint>

#include "DocumentSnapshot.h"
#include "FuzzFiles.h"
#include "FuzzSupport.h"
#include "ReferenceDecoders.h"
#include "container/tag_DATHEADER.h"
#include "document/CPLOVEXDoc.h"
#include "framework/LittleEndian.h"

namespace {

using fuzz::Bytes;
using fuzz::Hex;

constexpr size_t kChunkStart = 21;
constexpr const char* kParseError = "Error Parsing Data";

// The message of the first container check the file fails, or "" when it passes them all.
std::string PlainRefusal(const Bytes& file)
{
    if (file.size() <= kChunkStart)
        return "File Too Small";
    const tag_DATHEADER header = tag_DATHEADER::FromBytes(file.data());
    if (header.GetType() != 1 && header.GetType() != 7)
        return "Can't Read Object Type";
    if (uint64_t{ReadU32(&file[17])} + kChunkStart != file.size())
        return "Actual File Size Does Not Match Header Value";
    Bytes plain;
    if (!fuzz::ReferenceDecodeChunk(file[16], Bytes(file.begin() + kChunkStart, file.end()), plain))
        return "Error While Expanding SC6 Chunk";
    if (ObjectChecksumReference(header, plain.data(), plain.size()) != header.checksum)
        return "Invalid Checksum";
    return {};
}

void CheckOpened(CPLOVEXDoc& document, const std::string& what)
{
    const uint8_t type = document.GetType();
    FUZZ_CHECK(type == 1 || type == 7, what);
    FUZZ_CHECK(document.GetFixedDataLength() == (type == 1 ? 28u : 270u) && document.GetFixedData() != nullptr, what);
    FUZZ_CHECK(!document.IsTemplate() && document.GetObjectFilePath().empty() && !document.IsModified(), what);
    FUZZ_CHECK(document.GetStringBlock(2).empty() && document.GetStringBlock(3).empty(), what);
    const PackageList& packages = document.GetPackageList();
    for (size_t i = 0; i < packages.size(); ++i)
        FUZZ_CHECK(packages[i]->GetIndex() == static_cast<int32_t>(i) && !packages[i]->HasPath(), what);
    FUZZ_CHECK(type == 7 || packages.empty(), what);
    ImageList& images = document.GetImageList();
    for (size_t i = 0; i < images.size(); ++i) {
        CRctImage& image = *images[i];
        FUZZ_CHECK(image.GetNumber() == static_cast<int32_t>(i) && !image.HasBitmapFile() &&
                       image.GetName() == "Image " + std::to_string(i),
                   what);
        // What the sprite view shows of it; the display target checks the pixels.
        if (i < 64 && int64_t{image.width} * image.height <= (1 << 20)) {
            image.GetDisplayBitmap();
            image.ReleaseDisplayBitmap();
        }
    }
    FUZZ_CHECK(document.IsComplete() == (packages.empty() && images.empty()), what);
}

void CheckSaveAndReopen(CPLOVEXDoc& document, const std::string& what)
{
    fuzz::CFuzzMessages& messages = fuzz::CFuzzMessages::Install();
    messages.Clear();
    const std::string saved = fuzz::WorkPath("SAVED.DAT");
    FUZZ_CHECK(document.OnSaveDocument(saved), what + "\nsaving: " + messages.Describe());
    FUZZ_CHECK(messages.Messages().empty() && messages.Questions().size() == (document.IsStock() ? 1u : 0u),
               what + "\nsaving: " + messages.Describe());
    const fuzz::DocumentSnapshot expected = fuzz::Snapshot(document);
    FUZZ_CHECK(expected.name == "SAVED   ", what + "\nsaved under the name \"" + expected.name + "\"");
    const Bytes savedBytes = fuzz::ReadFileOrDie(saved);

    messages.Clear();
    CPLOVEXDoc reopened;
    FUZZ_CHECK(reopened.OnOpenDocument(saved), what + "\nreopening " + Hex(savedBytes) + ": " + messages.Describe());
    FUZZ_CHECK(messages.Messages().empty(), what + "\nreopening: " + messages.Describe());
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
    const std::string path = fuzz::WorkPath("FUZZ.DAT");
    fuzz::WriteFileOrDie(path, file);

    CPLOVEXDoc document;
    const bool ok = document.OnOpenDocument(path);
    const std::string refusal = PlainRefusal(file);
    const std::string what = "file " + Hex(file) + "\n" + messages.Describe();
    FUZZ_CHECK(messages.Questions().empty() && messages.CountOf(MessageKind::Plain) == 0, what);
    if (!ok) {
        const std::string expected = refusal.empty() ? kParseError : refusal;
        FUZZ_CHECK(messages.Messages().size() == 1 && messages.Messages()[0].text == expected,
                   what + "\nexpected the message \"" + expected + "\"");
        return;
    }
    FUZZ_CHECK(refusal.empty(), what + "\nopened a file the plain checks refuse with \"" + refusal + "\"");
    FUZZ_CHECK(messages.Messages().empty(), what);
    CheckOpened(document, what);
    if (document.GetType() == 7 || document.GetType() == 1)
        CheckSaveAndReopen(document, what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CheckAsGivenAndSealed(data, size, Check);
    return 0;
}
