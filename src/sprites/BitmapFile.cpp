#include "sprites/BitmapFile.h"

#include <cstring>
#include <new>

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
// Far beyond any sprite source, and small enough that row sizes times rows cannot overflow.
constexpr int64_t kMaxDimension = 1 << 16;

ImageRecognition RecogniseBitmap(const uint8_t* head, size_t size)
{
    if (size < 2 || head[0] != 'B' || head[1] != 'M')
        return ImageRecognition::No;
    // The depth is judged from the headers alone; the rest is checked when the file is read.
    if (size < kFileHeaderSize + kInfoHeaderSize)
        return ImageRecognition::NotImportable;
    const uint16_t bitsPerPixel = ReadU16(head + kFileHeaderSize + 14);
    return bitsPerPixel == 8 ? ImageRecognition::Importable : ImageRecognition::NotImportable;
}

bool EncodeBitmapPicture(const DisplayImage& image, int32_t, int32_t, std::vector<uint8_t>& file)
{
    // A bitmap has no place for the offsets.
    return EncodeBitmapFile(image, file);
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

    if (planes != 1 || bitsPerPixel != 8)
        return PictureReadResult::NotPalettised;
    if (compression != kUncompressed)
        return PictureReadResult::NotAPicture;

    // The colour table lies between the headers and the pixels, and holds what it claims.
    if (coloursUsed > 256)
        return PictureReadResult::NotAPicture;
    const uint64_t colourCount = coloursUsed != 0 ? coloursUsed : 256;
    const uint64_t tableStart = kFileHeaderSize + headerSize;
    const uint64_t tableEnd = tableStart + 4 * colourCount;
    if (tableEnd > size || tableEnd > pixelOffset)
        return PictureReadResult::NotAPicture;

    // The last row may come without its padding; every other row is padded to 4 bytes.
    const uint64_t stride = (static_cast<uint64_t>(width) + 3) & ~uint64_t{3};
    const uint64_t pixelBytes = stride * static_cast<uint64_t>(height - 1) + static_cast<uint64_t>(width);
    if (pixelOffset > size || pixelBytes > size - pixelOffset)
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
    picture.indexes.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int64_t y = 0; y < height; ++y) {
        const int64_t storedRow = topDown ? y : height - 1 - y;
        const uint8_t* row = data + pixelOffset + static_cast<uint64_t>(storedRow) * stride;
        std::memcpy(picture.indexes.data() + static_cast<size_t>(y) * static_cast<size_t>(width), row,
                    static_cast<size_t>(width));
    }
    out = std::move(picture);
    return PictureReadResult::Ok;
}

bool EncodeBitmapFile(const DisplayImage& image, std::vector<uint8_t>& file)
{
    if (image.width <= 0 || image.height <= 0 || image.stride < image.width || image.stride % 4 != 0)
        return false;
    const uint64_t pixelBytes = static_cast<uint64_t>(image.stride) * static_cast<uint64_t>(image.height);
    const uint64_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + 4 * 256;
    if (image.pixels.size() < pixelBytes || pixelOffset + pixelBytes > UINT32_MAX)
        return false;
    // The palette bitmaps are imported with, so that what a bitmap import can tell apart comes back.
    const std::array<uint32_t, 256>& palette = GamePaletteTable();

    file.clear();
    try {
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
    return EncodeBitmapFile(image, file) && batch.Add(path, file.data(), file.size());
}
