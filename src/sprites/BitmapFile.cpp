#include "sprites/BitmapFile.h"

#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "framework/Files.h"
#include "framework/LittleEndian.h"
#include "sprites/CRctImage.h"
#include "sprites/GamePalette.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kV4HeaderSize = 108;
constexpr uint32_t kV5HeaderSize = 124;
constexpr uint32_t kUncompressed = 0;
constexpr uint32_t kRunLength8 = 1;
constexpr uint32_t kRunLength4 = 2;
// Far beyond any sprite source, and small enough that row sizes times rows cannot overflow.
constexpr int64_t kMaxDimension = 1 << 16;
// A few bytes of run-length data can describe any size; what they may make is bounded as a PNG's
// pixels are.
constexpr uint64_t kMaxRunLengthPixels = uint64_t{1} << 24;

ImageRecognition RecogniseBitmap(const uint8_t* head, size_t size)
{
    if (size < 2 || head[0] != 'B' || head[1] != 'M')
        return ImageRecognition::No;
    // The depth is judged from the headers alone; the rest is checked when the file is read.
    if (size < kFileHeaderSize + kInfoHeaderSize)
        return ImageRecognition::NotImportable;
    const uint16_t bitsPerPixel = ReadU16(head + kFileHeaderSize + 14);
    return bitsPerPixel == 8 || bitsPerPixel == 4 ? ImageRecognition::Importable : ImageRecognition::NotImportable;
}

bool EncodeBitmapPicture(const DisplayImage& image, int32_t, int32_t, std::vector<uint8_t>& file)
{
    // A bitmap has no place for the offsets.
    return EncodeBitmapFile(image, file);
}

// Uncompressed rows of 8 or 4 bits a pixel (the leftmost pixel in the high nibble), each padded to
// 4 bytes but for the last, which may come without its padding; one value per pixel in out.
bool UnpackRows(std::span<const uint8_t> pixels, int bitsPerPixel, int width, int height, std::vector<uint8_t>& out)
{
    const uint64_t rowBytes = bitsPerPixel == 8 ? static_cast<uint64_t>(width) : (static_cast<uint64_t>(width) + 1) / 2;
    const uint64_t stride = (rowBytes + 3) & ~uint64_t{3};
    if (stride * static_cast<uint64_t>(height - 1) + rowBytes > pixels.size())
        return false;
    out.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    uint8_t* pixel = out.data();
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels.data() + static_cast<size_t>(y) * stride;
        if (bitsPerPixel == 8) {
            std::memcpy(pixel, row, static_cast<size_t>(width));
            pixel += width;
            continue;
        }
        for (int x = 0; x < width; ++x)
            *pixel++ = x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    }
    return true;
}

// Run-length compressed pixels of 8 or 4 bits: pairs of a count and a value (4 bits: two pixel
// values, alternating), or a zero and an escape: 0 ends a row, 1 the picture, 2 moves right and up
// by the next two bytes, 3 or more is that many pixels stored as they are (padded to 2 bytes).
// Pixels the runs skip are 0; runs past the end of a row are cut there. The data has to end the
// picture (its marker, or an end of row after the last row) within the bytes given.
bool DecodeRunLength(std::span<const uint8_t> code, int bitsPerPixel, int width, int height, std::vector<uint8_t>& out)
{
    out.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    int64_t x = 0;
    int64_t y = 0;
    auto put = [&](uint8_t value) {
        if (x < width)
            out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = value;
        ++x;
    };
    size_t at = 0;
    while (y < height) {
        if (code.size() - at < 2)
            return false;
        const uint8_t count = code[at];
        const uint8_t value = code[at + 1];
        at += 2;
        if (count > 0) {
            for (unsigned i = 0; i < count && x < width; ++i)
                put(bitsPerPixel == 8 ? value : i % 2 == 0 ? value >> 4 : value & 0x0F);
            continue;
        }
        switch (value) {
        case 0:
            x = 0;
            ++y;
            break;
        case 1:
            return true;
        case 2:
            if (code.size() - at < 2)
                return false;
            x += code[at];
            y += code[at + 1];
            at += 2;
            break;
        default: {
            const size_t bytes = bitsPerPixel == 8 ? value : (value + 1u) / 2;
            const size_t padded = (bytes + 1) & ~size_t{1};
            if (code.size() - at < padded)
                return false;
            for (unsigned i = 0; i < value && x < width; ++i)
                put(bitsPerPixel == 8 ? code[at + i] : i % 2 == 0 ? code[at + i / 2] >> 4 : code[at + i / 2] & 0x0F);
            at += padded;
            break;
        }
        }
    }
    return true;
}

} // namespace

const ImageFormat kBmpImageFormat = {
    "BMP", ".bmp", "BMP Files (*.bmp)", &RecogniseBitmap, &ParseBitmapFile, &EncodeBitmapPicture,
};

PictureReadResult ParseBitmapFile(const uint8_t* data, size_t size, Picture& out)
{
    if (data == nullptr || size < kFileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M')
        return PictureReadResult::NotAPicture;
    const uint64_t pixelOffset = ReadU32(data + 10);
    const uint32_t headerSize = ReadU32(data + kFileHeaderSize);
    if (headerSize != kInfoHeaderSize && headerSize != kV4HeaderSize && headerSize != kV5HeaderSize)
        return PictureReadResult::NotAPicture;
    if (kFileHeaderSize + headerSize > size)
        return PictureReadResult::NotAPicture;

    const uint8_t* info = data + kFileHeaderSize;
    const int64_t width = ReadS32(info + 4);
    const int64_t storedHeight = ReadS32(info + 8);
    const uint16_t planes = ReadU16(info + 12);
    const uint16_t bitsPerPixel = ReadU16(info + 14);
    const uint32_t compression = ReadU32(info + 16);
    const uint32_t coloursUsed = ReadU32(info + 32);

    // A negative height means the rows are stored top row first.
    const bool topDown = storedHeight < 0;
    const int64_t height = topDown ? -storedHeight : storedHeight;
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension)
        return PictureReadResult::NotAPicture;

    if (planes != 1 || (bitsPerPixel != 8 && bitsPerPixel != 4))
        return PictureReadResult::NotPalettised;
    // Run-length compression comes in the form of its depth only.
    const bool runLength = compression == (bitsPerPixel == 8 ? kRunLength8 : kRunLength4);
    if (compression != kUncompressed && !runLength)
        return PictureReadResult::NotAPicture;
    if (runLength && static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxRunLengthPixels)
        return PictureReadResult::NotAPicture;

    // The colour table lies between the headers and the pixels, and holds what it claims.
    const uint64_t tableMax = uint64_t{1} << bitsPerPixel;
    if (coloursUsed > tableMax)
        return PictureReadResult::NotAPicture;
    const uint64_t colourCount = coloursUsed != 0 ? coloursUsed : tableMax;
    const uint64_t tableStart = kFileHeaderSize + headerSize;
    const uint64_t tableEnd = tableStart + 4 * colourCount;
    if (tableEnd > size || tableEnd > pixelOffset || pixelOffset > size)
        return PictureReadResult::NotAPicture;

    Picture picture;
    picture.kind = Picture::Kind::Indexed;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.colours.resize(colourCount);
    for (uint64_t i = 0; i < colourCount; ++i) {
        const uint8_t* entry = data + tableStart + 4 * i;
        picture.colours[i] = PaletteColour{entry[2], entry[1], entry[0]};
    }
    // The pixels in the order the file stores their rows; turned top row first below.
    std::vector<uint8_t> stored;
    const std::span<const uint8_t> pixels(data + pixelOffset, size - pixelOffset);
    const bool read = runLength ? DecodeRunLength(pixels, bitsPerPixel, picture.width, picture.height, stored)
                                : UnpackRows(pixels, bitsPerPixel, picture.width, picture.height, stored);
    if (!read)
        return PictureReadResult::NotAPicture;
    picture.indexes.resize(stored.size());
    const auto rowBytes = static_cast<size_t>(width);
    for (int64_t y = 0; y < height; ++y) {
        const int64_t storedRow = topDown ? y : height - 1 - y;
        std::memcpy(picture.indexes.data() + static_cast<size_t>(y) * rowBytes,
                    stored.data() + static_cast<size_t>(storedRow) * rowBytes, rowBytes);
    }
    out = std::move(picture);
    return PictureReadResult::Ok;
}

bool EncodeBitmapFile(const DisplayImage& image, std::vector<uint8_t>& file)
{
    // The image's rows go into the file as they are, so their stride must already be the multiple
    // of 4 that the format asks for.
    if (image.width <= 0 || image.height <= 0 || image.stride < image.width || image.stride % 4 != 0)
        return false;
    const uint64_t pixelBytes = static_cast<uint64_t>(image.stride) * static_cast<uint64_t>(image.height);
    // 14 + 40 + 1024 = 1078 bytes come before the pixels.
    const uint64_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + 4 * 256;
    // The size fields of the file have 32 bits, so a larger file is refused.
    if (image.pixels.size() < pixelBytes || pixelOffset + pixelBytes > UINT32_MAX)
        return false;
    const std::array<uint32_t, 256>& palette = image.palette ? *image.palette : GamePaletteTable();

    file.clear();
    try {
        // Reserving the whole size here keeps the appends below from allocating, and makes lack of
        // memory a plain false. The caller's old contents are gone by then.
        file.reserve(static_cast<size_t>(pixelOffset + pixelBytes));
    } catch (...) {
        return false;
    }
    file.push_back('B');
    file.push_back('M');
    PutU32(file, static_cast<uint32_t>(pixelOffset + pixelBytes));
    PutU32(file, 0); // two reserved words
    PutU32(file, static_cast<uint32_t>(pixelOffset));

    PutU32(file, kInfoHeaderSize);
    PutU32(file, static_cast<uint32_t>(image.width));
    PutU32(file, static_cast<uint32_t>(image.height)); // positive: bottom row first, as the image is held
    PutU16(file, 1);
    PutU16(file, 8);
    PutU32(file, kUncompressed);
    PutU32(file, static_cast<uint32_t>(pixelBytes));
    PutU32(file, 0); // no resolution
    PutU32(file, 0);
    PutU32(file, 256);
    PutU32(file, 256);

    for (uint32_t rgb : palette)
        PutU32(file, rgb & 0x00FFFFFF); // blue, green, red, 0
    // Only stride times height bytes are copied; pixels held beyond that are left out.
    file.insert(file.end(), image.pixels.begin(), image.pixels.begin() + static_cast<ptrdiff_t>(pixelBytes));
    return true;
}

bool WriteBitmapFile(const std::string& path, const DisplayImage& image)
{
    std::vector<uint8_t> file;
    return EncodeBitmapFile(image, file) && WriteFileAtomic(path, file.data(), file.size());
}

bool WriteBitmapFile(CAtomicFileBatch& batch, const std::string& path, const DisplayImage& image)
{
    std::vector<uint8_t> file;
    // The bytes are in a local buffer that ends with this call.
    return EncodeBitmapFile(image, file) && batch.Add(path, file.data(), file.size());
}
