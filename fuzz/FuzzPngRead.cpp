// The PNG reader and writer. The input is read as a PNG file, as given and sealed (every chunk's
// CRC made to fit); whatever libpng makes of it, an accepted picture is within the reader's limits
// and its pixel store fits it. The input also describes a small display image: width and height
// (1-64), the row padding, the palette it is shown in (none, the game's, or one from the input),
// which the file does not follow, the offsets,
// and pixels from the bytes after the first twelve, repeated as needed; or an inconsistent image,
// which the writer must refuse. A written image is a palette PNG of exactly IHDR, PLTE, a tRNS
// making index 0 transparent, a grAb of the offsets, IDAT and IEND, every CRC right; it reads back
// as the same pixels and OpenRCT2's palette, the same bytes come from the same image, and the file the
// writer saves holds those bytes.
#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "FuzzSupport.h"
#include "sprites/CRctImage.h"
#include "sprites/GamePalette.h"
#include "sprites/PngFile.h"

namespace {

using fuzz::Bytes;
using fuzz::Hex;

constexpr size_t kHeaderBytes = 12;

uint32_t BigEndian(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

void CheckRead(const Bytes& file)
{
    Picture picture;
    const PictureReadResult read = ParsePngFile(file.data(), file.size(), picture);
    FUZZ_CHECK(read != PictureReadResult::NotPalettised, "file " + Hex(file));
    if (read != PictureReadResult::Ok)
        return;
    const size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    const bool indexed = picture.kind == Picture::Kind::Indexed;
    FUZZ_CHECK(picture.width > 0 && picture.height > 0 && picture.width <= 32767 && picture.height <= 32767 &&
                   pixels <= (size_t{1} << 24),
               "file " + Hex(file) + "\npicture of " + std::to_string(picture.width) + " x " +
                   std::to_string(picture.height));
    FUZZ_CHECK(indexed ? picture.indexes.size() == pixels && picture.rgba.empty() && picture.colours.size() <= 256 &&
                             picture.colourAlpha.size() <= 256
                       : picture.rgba.size() == 4 * pixels && picture.indexes.empty() && picture.colours.empty(),
               "file " + Hex(file) + "\nthe pixel store does not fit the picture");
}

struct Chunk {
    std::string type;
    Bytes data;
};

// The chunks of a written file; aborts on anything but a whole, well-formed file.
std::vector<Chunk> ChunksOf(const Bytes& file, const std::string& what)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    FUZZ_CHECK(file.size() >= 8 && std::equal(kSignature, kSignature + 8, file.begin()), what + "\nno signature");
    std::vector<Chunk> chunks;
    size_t at = 8;
    while (at < file.size()) {
        FUZZ_CHECK(file.size() - at >= 12, what + "\na chunk cut short at byte " + std::to_string(at));
        const uint32_t length = BigEndian(&file[at]);
        FUZZ_CHECK(length <= file.size() - at - 12, what + "\na chunk longer than the file at byte " + std::to_string(at));
        const uint8_t* type = &file[at + 4];
        const uint32_t crc = static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), type, 4 + length));
        FUZZ_CHECK(BigEndian(type + 4 + length) == crc, what + "\na wrong CRC at byte " + std::to_string(at));
        chunks.push_back({std::string(reinterpret_cast<const char*>(type), 4), Bytes(type + 4, type + 4 + length)});
        at += 12 + length;
    }
    return chunks;
}

void CheckWrite(const uint8_t* data, size_t size)
{
    if (size < kHeaderBytes)
        return;
    const std::vector<uint8_t> rest(data + kHeaderBytes, data + size);
    auto restByte = [&rest](size_t i) { return rest.empty() ? uint8_t{0} : rest[i % rest.size()]; };

    DisplayImage image;
    image.width = 1 + data[0] % 64;
    image.height = 1 + data[1] % 64;
    image.stride = image.width + data[2] % 8;
    const int paletteKind = data[2] >> 3 & 3;
    const bool inconsistent = (data[2] & 0x80) != 0;
    const auto xOffset = static_cast<int32_t>(uint32_t{data[4]} | uint32_t{data[5]} << 8 | uint32_t{data[6]} << 16 |
                                              uint32_t{data[7]} << 24);
    const auto yOffset = static_cast<int32_t>(uint32_t{data[8]} | uint32_t{data[9]} << 8 | uint32_t{data[10]} << 16 |
                                              uint32_t{data[11]} << 24);
    std::array<uint32_t, 256> custom{};
    for (size_t i = 0; i < custom.size(); ++i)
        custom[i] = uint32_t{restByte(3 * i)} << 16 | uint32_t{restByte(3 * i + 1)} << 8 | restByte(3 * i + 2);
    image.palette = paletteKind == 0 ? nullptr : paletteKind == 1 ? &GamePaletteTable() : &custom;
    image.pixels.resize(static_cast<size_t>(image.stride) * static_cast<size_t>(image.height));
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = restByte(i + 3);
    if (inconsistent) {
        // One byte short, or rows narrower than the picture.
        if (data[3] & 1)
            image.pixels.pop_back();
        else
            image.stride = image.width - 1;
    }
    const std::string what = std::to_string(image.width) + " x " + std::to_string(image.height) + ", stride " +
                             std::to_string(image.stride) + ", " + std::to_string(image.pixels.size()) +
                             " pixel bytes, palette " + std::to_string(paletteKind) + ", offsets " +
                             std::to_string(xOffset) + ", " + std::to_string(yOffset);

    const Bytes untouched = {1, 2, 3};
    Bytes encoded = untouched;
    const bool ok = EncodePngFile(image, xOffset, yOffset, encoded);
    const std::string path = fuzz::WorkPath("WRITTEN.PNG");
    const bool written = WritePngFile(path, image, xOffset, yOffset);
    if (inconsistent) {
        FUZZ_CHECK(!ok && encoded == untouched && !written, what + "\nan inconsistent image was written");
        return;
    }
    FUZZ_CHECK(ok && written, what + "\nnot written");
    FUZZ_CHECK(fuzz::ReadFileOrDie(path) == encoded, what + "\nthe saved file holds other bytes than the encoding");
    Bytes again;
    FUZZ_CHECK(EncodePngFile(image, xOffset, yOffset, again) && again == encoded,
               what + "\nthe same image encodes differently");

    // The pixels top row first (the display image holds them bottom row first), and the palette.
    Bytes pixels;
    for (int y = image.height - 1; y >= 0; --y) {
        const auto row = image.pixels.begin() + static_cast<ptrdiff_t>(y) * image.stride;
        pixels.insert(pixels.end(), row, row + image.width);
    }
    // Always OpenRCT2's colours, whatever the image is shown in.
    const std::array<uint32_t, 256>& palette = OpenRct2PaletteTable();
    Bytes plte;
    for (const uint32_t colour : palette)
        plte.insert(plte.end(), {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                                 static_cast<uint8_t>(colour)});

    const std::vector<Chunk> chunks = ChunksOf(encoded, what);
    std::string order;
    for (size_t i = 0; i < chunks.size(); ++i)
        if (i == 0 || chunks[i].type != "IDAT" || chunks[i - 1].type != "IDAT")
            order += (order.empty() ? "" : " ") + chunks[i].type;
    FUZZ_CHECK(order == "IHDR PLTE tRNS grAb IDAT IEND", what + "\nchunks " + order);
    Bytes ihdr;
    for (const uint32_t side : {static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height)})
        ihdr.insert(ihdr.end(), {static_cast<uint8_t>(side >> 24), static_cast<uint8_t>(side >> 16),
                                 static_cast<uint8_t>(side >> 8), static_cast<uint8_t>(side)});
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});
    FUZZ_CHECK(chunks[0].data == ihdr, what + "\nIHDR " + Hex(chunks[0].data));
    FUZZ_CHECK(chunks[1].data == plte, what + "\nPLTE " + Hex(chunks[1].data));
    FUZZ_CHECK(chunks[2].data == Bytes{0}, what + "\ntRNS " + Hex(chunks[2].data));
    const Bytes grab = {data[7], data[6], data[5], data[4], data[11], data[10], data[9], data[8]};
    FUZZ_CHECK(chunks[3].data == grab, what + "\ngrAb " + Hex(chunks[3].data));
    FUZZ_CHECK(chunks.back().data.empty(), what + "\nIEND " + Hex(chunks.back().data));

    Picture picture;
    FUZZ_CHECK(ParsePngFile(encoded.data(), encoded.size(), picture) == PictureReadResult::Ok,
               what + "\nthe written file does not read; " + Hex(encoded));
    bool samePalette = picture.colours.size() == 256;
    for (size_t i = 0; samePalette && i < 256; ++i)
        samePalette = picture.colours[i].red == plte[3 * i] && picture.colours[i].green == plte[3 * i + 1] &&
                      picture.colours[i].blue == plte[3 * i + 2];
    FUZZ_CHECK(picture.kind == Picture::Kind::Indexed && picture.width == image.width &&
                   picture.height == image.height && picture.indexes == pixels,
               what + "\nthe written file reads back as other pixels");
    FUZZ_CHECK(samePalette && picture.colourAlpha == Bytes{0},
               what + "\nthe written file reads back with another palette or transparency");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CFuzzMessages& messages = fuzz::CFuzzMessages::Install();
    messages.Clear();
    const Bytes file(data, data + size);
    CheckRead(file);
    Bytes sealed = file;
    fuzz::SealPngFile(sealed);
    if (sealed != file)
        CheckRead(sealed);
    CheckWrite(data, size);
    FUZZ_CHECK(messages.Messages().empty() && messages.Questions().empty(), messages.Describe());
    return 0;
}
