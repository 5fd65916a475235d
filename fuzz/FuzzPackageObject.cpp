// The package object reader and the classification of dropped files. The input is a whole file,
// read as given and once more sealed (length field and checksum made to fit), so that changed
// bytes also reach the decoder and the checks after it. The reader must accept exactly the files
// that the plain checks accept, keep their header and path, and stay silent.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzFiles.h"
#include "FuzzSupport.h"
#include "ReferenceDecoders.h"
#include "container/ObjectFileReader.h"
#include "container/tag_DATHEADER.h"
#include "document/DroppedFiles.h"
#include "framework/LittleEndian.h"

namespace {

using fuzz::Bytes;
using fuzz::Hex;

constexpr size_t kChunkStart = 21;

bool PlainAccepts(const Bytes& file)
{
    if (file.size() <= kChunkStart)
        return false;
    const tag_DATHEADER header = tag_DATHEADER::FromBytes(file.data());
    const uint8_t type = header.GetType();
    if (type == 7 || type > 9)
        return false;
    if (uint64_t{ReadU32(&file[17])} + kChunkStart != file.size())
        return false;
    Bytes plain;
    if (!fuzz::ReferenceDecodeChunk(file[16], Bytes(file.begin() + kChunkStart, file.end()), plain))
        return false;
    return ObjectChecksumReference(header, plain.data(), plain.size()) == header.checksum;
}

// 14 bytes of file header starting "BM", then 40 bytes whose bits-per-pixel field is 8 or 4.
// A picture a sprite can be made of: an 8-bit or 4-bit BMP, or a PNG (its signature, then IHDR
// first).
bool LooksLikeSpritePicture(const Bytes& file)
{
    static const uint8_t kPngStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0, 'I', 'H', 'D', 'R'};
    const bool png = file.size() >= 16 && std::equal(kPngStart, kPngStart + 8, file.begin()) &&
                     std::equal(kPngStart + 12, kPngStart + 16, file.begin() + 12);
    return png || (file.size() >= 54 && file[0] == 'B' && file[1] == 'M' && (ReadU16(&file[28]) == 8 || ReadU16(&file[28]) == 4));
}

std::string DisplayNameOf(const Bytes& file)
{
    std::string name;
    for (size_t i = 4; i < 12 && file[i] != 0; ++i)
        name += static_cast<char>(file[i]);
    name.resize(8, ' ');
    return name;
}

void Check(const Bytes& file)
{
    fuzz::CFuzzMessages& messages = fuzz::CFuzzMessages::Install();
    messages.Clear();
    const std::string path = fuzz::WorkPath("PACKAGE.DAT");
    fuzz::WriteFileOrDie(path, file);

    const bool expected = PlainAccepts(file);
    const std::unique_ptr<CDatHeader> entry = ReadPackageObject(path);
    const std::string what = "file " + Hex(file) + "\n" + messages.Describe();
    FUZZ_CHECK(bool(entry) == expected, what + "\nReadPackageObject " + (entry ? "accepted" : "refused") +
                                            " what the plain checks " + (expected ? "accept" : "refuse"));
    FUZZ_CHECK(messages.Messages().empty() && messages.Questions().empty(), what);
    if (entry) {
        Bytes header(tag_DATHEADER::kSize);
        entry->GetHeader().ToBytes(header.data());
        FUZZ_CHECK(std::equal(header.begin(), header.end(), file.begin()), what + "\nheader kept as " + Hex(header));
        FUZZ_CHECK(entry->GetIndex() == -1 && entry->GetPath() == path && entry->GetFileName() == "PACKAGE.DAT" &&
                       entry->GetName() == DisplayNameOf(file),
                   what + "\nentry " + std::to_string(entry->GetIndex()) + " \"" + entry->GetName() + "\" " +
                       entry->GetPath());
    }

    const int kind = ClassifyDroppedFile(path);
    const int expectedKind = LooksLikeSpritePicture(file) ? 2 : expected ? 1 : 0;
    FUZZ_CHECK(kind == expectedKind, what + "\nclassified as " + std::to_string(kind) + ", expected " +
                                         std::to_string(expectedKind));
    FUZZ_CHECK(messages.Messages().empty(), what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CheckAsGivenAndSealed(data, size, Check);
    return 0;
}
