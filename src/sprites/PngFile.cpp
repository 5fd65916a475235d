#include "sprites/PngFile.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "framework/Files.h"
#include "sprites/CRctImage.h"
#include "sprites/GamePalette.h"

// libpng reports errors by calling back, and its callback may not return. Ours jumps back to the
// setjmp of the function that called into libpng. Those functions (DecodePng, EncodePng) keep
// every object with a destructor in a state record owned by their caller and create none of
// their own, so the jump skips no destructor; C++ exceptions never pass through libpng's frames.

namespace {

constexpr size_t kSignatureSize = 8;
// Each side fits a sprite's 16-bit size fields; the area bounds what one import may allocate.
constexpr png_uint_32 kMaxSide = 32767;
constexpr uint64_t kMaxPixels = uint64_t{1} << 24;
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{8} << 20;
// How much of the file is read after the last row: enough for the end of the compressed stream,
// the CRC and IEND as any writer puts them, too little to inflate for long (deflate packs at most
// about 1,000 bytes into one), however much compressed data a file has after its image.
constexpr size_t kReadAfterLastRow = 64 * 1024;
// The sprite offsets' chunk, as other sprite tools write it.
constexpr png_byte kGrabChunk[5] = {'g', 'r', 'A', 'b', 0};
constexpr size_t kGrabSize = 8;

struct MemoryInput {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    // Rows of data that the decoder still has to deliver (each pass of an interlaced image has its
    // own); once it is 0 the picture is complete.
    uint64_t rowsToCome = 0;
    size_t readLimit = SIZE_MAX;
    bool stoppedAfterImage = false;
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp)
{
    // The 1 is what setjmp returns the second time, so the function that set the jump takes its
    // failure branch.
    png_longjmp(png, 1);
}

// Empty on purpose: without a callback libpng would print warnings to stderr.
void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, size_t count)
{
    auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (count > input->size - input->position)
        png_error(png, "file cut short");
    if (count > input->readLimit - std::min(input->readLimit, input->position)) {
        input->stoppedAfterImage = true;
        png_error(png, "the picture is complete");
    }
    std::memcpy(out, input->data + input->position, count);
    input->position += count;
}

ImageRecognition RecognisePng(const uint8_t* head, size_t size)
{
    // The signature, then the IHDR chunk that has to come first.
    if (size < kSignatureSize || png_sig_cmp(head, 0, kSignatureSize) != 0)
        return ImageRecognition::No;
    // A chunk starts with a 4-byte length and then its 4-byte name, so the name lies at bytes 12
    // to 15 and at least 16 bytes of the file are needed.
    if (size < kSignatureSize + 8 || std::memcmp(head + kSignatureSize + 4, "IHDR", 4) != 0)
        return ImageRecognition::No;
    return ImageRecognition::Importable;
}

// ---- reading ---------------------------------------------------------------------------------

struct PngReading {
    MemoryInput input;
    Picture picture;
    // Pointers into the pixel store of picture, one per row. They hold only while that vector is
    // not resized.
    std::vector<png_bytep> rows;
};

// The picture's pixel store and the row pointers into it; false when memory runs out.
bool AllocatePicture(PngReading& reading, size_t bytesPerPixel) noexcept
{
    Picture& picture = reading.picture;
    const size_t rowBytes = static_cast<size_t>(picture.width) * bytesPerPixel;
    try {
        std::vector<uint8_t>& store = picture.kind == Picture::Kind::Indexed ? picture.indexes : picture.rgba;
        // The store gets its final size before any row pointer is taken. With RGBA and a width of
        // 3, rowBytes is 12 and row 2 starts at byte 24.
        store.assign(rowBytes * static_cast<size_t>(picture.height), 0);
        reading.rows.resize(static_cast<size_t>(picture.height));
        for (size_t y = 0; y < reading.rows.size(); ++y)
            reading.rows[y] = store.data() + y * rowBytes;
    } catch (const std::bad_alloc&) {
        // The exception ends here and becomes a plain false, so the caller can return without one
        // crossing its setjmp frame.
        return false;
    }
    return true;
}

// The palette and the alpha of its first entries.
bool TakePalette(png_structp png, png_infop info, Picture& picture) noexcept
{
    png_colorp palette = nullptr;
    int count = 0;
    // palette points into memory that libpng owns, so the entries are copied below, before the
    // structs are destroyed.
    if (png_get_PLTE(png, info, &palette, &count) == 0 || count < 0 || count > 256)
        return false;
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    // tRNS is optional: without it alphaCount is 0 and colourAlpha ends up empty, which means that
    // every entry is opaque.
    if (png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) == 0 || alpha == nullptr || alphaCount < 0)
        alphaCount = 0;
    try {
        picture.colours.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            picture.colours[static_cast<size_t>(i)] = PaletteColour{palette[i].red, palette[i].green, palette[i].blue};
        picture.colourAlpha.assign(alpha, alpha + std::min(alphaCount, 256));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The offsets of a grAb chunk before the image data (where writers put it, ours too): two signed
// 32-bit big-endian numbers. A chunk of another size is not one and is passed over.
void TakeOffsets(png_structp png, png_infop info, Picture& picture) noexcept
{
    png_unknown_chunkp chunks = nullptr;
    const int count = png_get_unknown_chunks(png, info, &chunks);
    for (int i = 0; i < count; ++i) {
        const png_unknown_chunk& chunk = chunks[i];
        if (std::memcmp(chunk.name, kGrabChunk, 4) != 0 || chunk.size != kGrabSize || chunk.data == nullptr)
            continue;
        picture.hasOffsets = true;
        picture.xOffset = png_get_int_32(chunk.data);
        picture.yOffset = png_get_int_32(chunk.data + 4);
    }
}

// Grey and colour images of any depth, with or without alpha, become 8-bit RGBA.
void ExpandToRgba(png_structp png, png_infop info, int colourType, int bitDepth)
{
    // Drops the low byte of each sample: 0x80FF becomes 0x80.
    if (bitDepth == 16)
        png_set_strip_16(png);
    // Scales the samples to the full range as well as widening them: in a 1-bit image, 1 becomes
    // 255.
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    // In a grey or colour image tRNS names one colour that counts as transparent. Turning it into
    // alpha already gives the fourth byte, so no filler may be added below as well.
    const bool colourKey = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colourKey)
        png_set_tRNS_to_alpha(png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    // Images with no transparency of their own get 255 after blue, so every path ends with four
    // bytes per pixel.
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !colourKey)
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
}

// Called for every row of data as it is decoded, before it is stored in the picture; no read comes
// between the last one and its storing.
void CountRow(png_structp png, png_row_infop, png_bytep)
{
    auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (input->rowsToCome > 0 && --input->rowsToCome == 0)
        input->readLimit = input->position + kReadAfterLastRow;
}

// The rows of data the decoder delivers: one per image row, or per row of each pass's reduced
// image when interlaced.
uint64_t RowsOfData(png_uint_32 width, png_uint_32 height, bool interlaced)
{
    if (!interlaced)
        return height;
    uint64_t rows = 0;
    for (int pass = 0; pass < 7; ++pass)
        if (PNG_PASS_COLS(width, pass) > 0)
            rows += PNG_PASS_ROWS(height, pass);
    return rows;
}

bool DecodePng(png_structp png, png_infop info, PngReading& reading)
{
    // A stop after the last row (the rest of the file is not read) still gives the whole picture.
    if (setjmp(png_jmpbuf(png)))
        return reading.input.stoppedAfterImage;

    png_set_read_fn(png, &reading.input, &ReadFromMemory);
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_benign_errors(png, 1);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    // Every chunk but IHDR, PLTE, tRNS, grAb, IDAT and IEND is skipped after its CRC check:
    // nothing else matters for a sprite, and no text or profile is ever decompressed.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kGrabChunk, 1);
    png_read_info(png, info);
    TakeOffsets(png, info, reading.picture);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        uint64_t{width} * uint64_t{height} > kMaxPixels)
        return false;
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);

    Picture& picture = reading.picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    size_t bytesPerPixel = 4;
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        picture.kind = Picture::Kind::Indexed;
        bytesPerPixel = 1;
        png_set_packing(png);
        if (!TakePalette(png, info, picture))
            return false;
    } else {
        picture.kind = Picture::Kind::Rgba;
        ExpandToRgba(png, info, colourType, bitDepth);
    }
    png_set_interlace_handling(png);
    png_set_read_user_transform_fn(png, &CountRow);
    reading.input.rowsToCome =
        RowsOfData(width, height, png_get_interlace_type(png, info) != PNG_INTERLACE_NONE);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t{width} * bytesPerPixel)
        return false;
    if (!AllocatePicture(reading, bytesPerPixel))
        return false;

    png_read_image(png, reading.rows.data());
    // The rest of the last IDAT chunk, its CRC and everything up to IEND, while they come soon
    // enough after the last row.
    png_read_end(png, nullptr);
    return true;
}

// ---- writing ---------------------------------------------------------------------------------

struct PngWriting {
    // Borrowed from the caller; it has to stay alive until EncodePng returns.
    const DisplayImage* image = nullptr;
    std::array<png_color, 256> palette{};
    std::array<png_byte, 8> grab{};
    std::vector<uint8_t> file;
};

void WriteToMemory(png_structp png, png_bytep data, size_t count)
{
    auto* file = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        file->insert(file->end(), data, data + count);
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    // The error is raised after the catch block has ended, because a jump out of the handler would
    // skip the release of the caught exception.
    if (failed)
        png_error(png, "out of memory");
}

// There is nothing to flush in a vector. An explicit function is passed because libpng would
// otherwise fall back to its default, which treats the io pointer as a FILE.
void FlushMemory(png_structp) {}

bool EncodePng(png_structp png, png_infop info, PngWriting& writing)
{
    if (setjmp(png_jmpbuf(png)))
        return false;

    const DisplayImage& image = *writing.image;
    png_set_write_fn(png, &writing.file, &WriteToMemory, &FlushMemory);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, writing.palette.data(), static_cast<int>(writing.palette.size()));
    png_byte transparent = 0;
    png_set_tRNS(png, info, &transparent, 1, nullptr);

    png_unknown_chunk grab{};
    std::memcpy(grab.name, kGrabChunk, sizeof kGrabChunk);
    grab.data = writing.grab.data();
    grab.size = writing.grab.size();
    grab.location = PNG_HAVE_PLTE;
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kGrabChunk, 1);
    png_set_unknown_chunks(png, info, &grab, 1);

    png_write_info(png, info);
    // The display image is held bottom row first.
    for (int y = 0; y < image.height; ++y) {
        const size_t stored = static_cast<size_t>(image.height - 1 - y) * static_cast<size_t>(image.stride);
        png_write_row(png, image.pixels.data() + stored);
    }
    png_write_end(png, info);
    return true;
}

// Does the work that may throw before any libpng struct exists, so a failure here needs no
// cleanup.
bool PrepareWriting(PngWriting& writing, int32_t xOffset, int32_t yOffset) noexcept
{
    const DisplayImage& image = *writing.image;
    const std::array<uint32_t, 256>& palette = image.palette ? *image.palette : GamePaletteTable();
    // Palette entries hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x112233
    // gives red 0x11, green 0x22, blue 0x33.
    for (size_t i = 0; i < palette.size(); ++i)
        writing.palette[i] = png_color{static_cast<png_byte>(palette[i] >> 16), static_cast<png_byte>(palette[i] >> 8),
                                       static_cast<png_byte>(palette[i])};
    png_save_int_32(writing.grab.data(), xOffset);
    png_save_int_32(writing.grab.data() + 4, yOffset);
    try {
        // Only a first guess to save reallocations, 4096 bytes for a 64 x 64 image; WriteToMemory
        // lets the vector grow past it.
        writing.file.reserve(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) / 2 + 2048);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace

const ImageFormat kPngImageFormat = {
    "PNG", ".png", "PNG Files (*.png)", &RecognisePng, &ParsePngFile, &EncodePngFile,
};

PictureReadResult ParsePngFile(const uint8_t* data, size_t size, Picture& out)
{
    if (data == nullptr || size < kSignatureSize || png_sig_cmp(data, 0, kSignatureSize) != 0)
        return PictureReadResult::NotAPicture;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnPngError, &OnPngWarning);
    if (png == nullptr)
        return PictureReadResult::NotAPicture;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return PictureReadResult::NotAPicture;
    }
    PngReading reading;
    reading.input = MemoryInput{data, size, 0};
    const bool decoded = DecodePng(png, info, reading);
    // Frees both structs after success and after a jump alike; reading is still alive here, so its
    // buffers outlast them.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded)
        return PictureReadResult::NotAPicture;
    out = std::move(reading.picture);
    return PictureReadResult::Ok;
}

bool EncodePngFile(const DisplayImage& image, int32_t xOffset, int32_t yOffset, std::vector<uint8_t>& file)
{
    if (image.width <= 0 || image.height <= 0 || image.stride < image.width ||
        static_cast<png_uint_32>(image.width) > PNG_UINT_31_MAX || static_cast<png_uint_32>(image.height) > PNG_UINT_31_MAX)
        return false;
    // Widened before multiplying, so a large stride and height cannot wrap round and pass the size
    // check. EncodePng relies on this check when it computes row addresses.
    const uint64_t pixelBytes = static_cast<uint64_t>(image.stride) * static_cast<uint64_t>(image.height);
    if (image.pixels.size() < pixelBytes)
        return false;

    PngWriting writing;
    writing.image = &image;
    if (!PrepareWriting(writing, xOffset, yOffset))
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnPngError, &OnPngWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const bool encoded = EncodePng(png, info, writing);
    png_destroy_write_struct(&png, &info);
    if (!encoded)
        return false;
    file = std::move(writing.file);
    return true;
}

bool WritePngFile(const std::string& path, const DisplayImage& image, int32_t xOffset, int32_t yOffset)
{
    std::vector<uint8_t> file;
    // The && keeps WriteFileAtomic from being called at all when encoding fails.
    return EncodePngFile(image, xOffset, yOffset, file) && WriteFileAtomic(path, file.data(), file.size());
}
