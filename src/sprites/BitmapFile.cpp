#include "sprites/BitmapFile.h"

#include <cstring>

#include "framework/Files.h"
#include "framework/LittleEndian.h"
#include "sprites/CRctImage.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kV4HeaderSize = 108;
constexpr uint32_t kV5HeaderSize = 124;
constexpr uint32_t kUncompressed = 0;
// Far beyond any sprite source, and small enough that row sizes times rows cannot overflow.
constexpr int64_t kMaxDimension = 1 << 16;

} // namespace

BitmapReadResult ParseBitmapFile(const uint8_t* data, size_t size, BitmapFile& out)
{
    if (data == nullptr || size < kFileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M')
        return BitmapReadResult::NotABitmap;
    const uint64_t pixelOffset = ReadU32(data + 10);
    const uint32_t headerSize = ReadU32(data + kFileHeaderSize);
    if (headerSize != kInfoHeaderSize && headerSize != kV4HeaderSize && headerSize != kV5HeaderSize)
        return BitmapReadResult::NotABitmap;
    if (kFileHeaderSize + headerSize > size)
        return BitmapReadResult::NotABitmap;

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
        return BitmapReadResult::NotABitmap;

    if (planes != 1 || bitsPerPixel != 8)
        return BitmapReadResult::NotPalettised;
    if (compression != kUncompressed)
        return BitmapReadResult::NotABitmap;

    // The colour table lies between the headers and the pixels, and holds what it claims.
    if (coloursUsed > 256)
        return BitmapReadResult::NotABitmap;
    const uint64_t colourCount = coloursUsed != 0 ? coloursUsed : 256;
    const uint64_t tableStart = kFileHeaderSize + headerSize;
    const uint64_t tableEnd = tableStart + 4 * colourCount;
    if (tableEnd > size || tableEnd > pixelOffset)
        return BitmapReadResult::NotABitmap;

    // The last row may come without its padding; every other row is padded to 4 bytes.
    const uint64_t stride = (static_cast<uint64_t>(width) + 3) & ~uint64_t{3};
    const uint64_t pixelBytes = stride * static_cast<uint64_t>(height - 1) + static_cast<uint64_t>(width);
    if (pixelOffset > size || pixelBytes > size - pixelOffset)
        return BitmapReadResult::NotABitmap;

    BitmapFile bitmap;
    bitmap.colours.resize(colourCount);
    for (uint64_t i = 0; i < colourCount; ++i) {
        const uint8_t* entry = data + tableStart + 4 * i;
        bitmap.colours[i] = PaletteColour{entry[2], entry[1], entry[0]};
    }
    bitmap.pixels = PixelMatrix(static_cast<int>(width), static_cast<int>(height));
    for (int64_t y = 0; y < height; ++y) {
        const int64_t storedRow = topDown ? y : height - 1 - y;
        const uint8_t* row = data + pixelOffset + static_cast<uint64_t>(storedRow) * stride;
        std::memcpy(&bitmap.pixels.at(0, static_cast<int>(y)), row, static_cast<size_t>(width));
    }
    out = std::move(bitmap);
    return BitmapReadResult::Ok;
}

BitmapReadResult ReadBitmapFile(const std::string& path, BitmapFile& out)
{
    std::vector<uint8_t> bytes;
    if (path.empty() || !ReadWholeFile(path, bytes))
        return BitmapReadResult::NotABitmap;
    return ParseBitmapFile(bytes.data(), bytes.size(), out);
}

bool EncodeBitmapFile(const DisplayImage& image, std::vector<uint8_t>& file)
{
    if (image.width <= 0 || image.height <= 0 || image.stride < image.width || image.stride % 4 != 0)
        return false;
    const uint64_t pixelBytes = static_cast<uint64_t>(image.stride) * static_cast<uint64_t>(image.height);
    const uint64_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + 4 * 256;
    if (image.pixels.size() < pixelBytes || pixelOffset + pixelBytes > UINT32_MAX)
        return false;
    const std::array<uint32_t, 256>& palette = image.palette ? *image.palette : GamePaletteTable();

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
