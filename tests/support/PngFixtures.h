#pragma once
// PNG files for tests: written by libpng from a description, or assembled chunk by chunk with
// zlib (another writer's way: filtered rows, IDAT split into small chunks), and the tools to spoil
// them. Programs that include this link PNG::PNG and ZLIB::ZLIB.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace pngtest {

using Bytes = std::vector<uint8_t>;

struct Rgb {
    uint8_t red, green, blue;
};

// A picture as PNG stores it: samples at the file's bit depth, channels in the colour type's
// order, top row first.
struct PngRecipe {
    int width = 1;
    int height = 1;
    int colourType = PNG_COLOR_TYPE_PALETTE;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<Rgb> palette;                    // PLTE, palette images only
    std::vector<uint8_t> paletteAlpha;           // tRNS of a palette image
    std::optional<png_color_16> colourKey;       // tRNS of a grey or colour image
    std::vector<uint16_t> samples;               // width * height * channels values
    std::vector<std::pair<std::string, Bytes>> ancillary; // written before IDAT, after PLTE
};

inline int ChannelsOf(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

// One row of samples packed at the bit depth: below 8 bits the leftmost pixel in the high bits,
// 16 bits big-endian.
inline Bytes PackRow(const PngRecipe& recipe, int y)
{
    const size_t perRow = static_cast<size_t>(recipe.width) * static_cast<size_t>(ChannelsOf(recipe.colourType));
    const uint16_t* samples = recipe.samples.data() + static_cast<size_t>(y) * perRow;
    Bytes row;
    if (recipe.bitDepth == 16) {
        for (size_t i = 0; i < perRow; ++i) {
            row.push_back(static_cast<uint8_t>(samples[i] >> 8));
            row.push_back(static_cast<uint8_t>(samples[i]));
        }
        return row;
    }
    row.assign((perRow * static_cast<size_t>(recipe.bitDepth) + 7) / 8, 0);
    for (size_t i = 0; i < perRow; ++i) {
        const size_t bit = i * static_cast<size_t>(recipe.bitDepth);
        const int shift = 8 - recipe.bitDepth - static_cast<int>(bit % 8);
        row[bit / 8] |= static_cast<uint8_t>(samples[i] << shift);
    }
    return row;
}

namespace detail {

inline void WriteToBytes(png_structp png, png_bytep data, size_t count)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}
inline void Flush(png_structp) {}

// All state lives in the caller's frame; nothing here needs a destructor when libpng jumps back.
inline bool Write(png_structp png, png_infop info, const PngRecipe& recipe, const std::vector<Bytes>& rows,
                  std::vector<png_color>& palette, std::vector<png_unknown_chunk>& chunks, Bytes& out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &out, &WriteToBytes, &Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(recipe.width), static_cast<png_uint_32>(recipe.height), recipe.bitDepth,
                 recipe.colourType, recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!recipe.paletteAlpha.empty())
        png_set_tRNS(png, info, recipe.paletteAlpha.data(), static_cast<int>(recipe.paletteAlpha.size()), nullptr);
    if (recipe.colourKey) {
        png_color_16 key = *recipe.colourKey;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    if (!chunks.empty()) {
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
        png_set_unknown_chunks(png, info, chunks.data(), static_cast<int>(chunks.size()));
    }
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (const Bytes& row : rows)
            png_write_row(png, row.data());
    png_write_end(png, info);
    return true;
}

} // namespace detail

// The file libpng writes for the description; empty when libpng refuses it.
inline Bytes WritePng(const PngRecipe& recipe)
{
    std::vector<Bytes> rows;
    for (int y = 0; y < recipe.height; ++y)
        rows.push_back(PackRow(recipe, y));
    std::vector<png_color> palette;
    for (const Rgb& c : recipe.palette)
        palette.push_back(png_color{c.red, c.green, c.blue});
    std::vector<Bytes> chunkData;
    for (const auto& chunk : recipe.ancillary)
        chunkData.push_back(chunk.second);
    std::vector<png_unknown_chunk> chunks;
    for (size_t i = 0; i < recipe.ancillary.size(); ++i) {
        png_unknown_chunk chunk{};
        std::memcpy(chunk.name, recipe.ancillary[i].first.c_str(), 4);
        chunk.data = chunkData[i].data();
        chunk.size = chunkData[i].size();
        chunk.location = PNG_HAVE_PLTE;
        chunks.push_back(chunk);
    }

    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool written = detail::Write(png, info, recipe, rows, palette, chunks, out);
    png_destroy_write_struct(&png, &info);
    return written ? out : Bytes{};
}

// ---- chunk-level tools --------------------------------------------------------------------------

inline void PutU32BE(Bytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

inline uint32_t U32BE(const uint8_t* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

inline void AppendChunk(Bytes& file, const char type[4], const Bytes& data)
{
    PutU32BE(file, static_cast<uint32_t>(data.size()));
    const size_t typeAt = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    const uLong crc = crc32(0, file.data() + typeAt, static_cast<uInt>(4 + data.size()));
    PutU32BE(file, static_cast<uint32_t>(crc));
}

struct ChunkAt {
    std::string type;
    size_t offset = 0; // of the length field
    uint32_t length = 0;
};

// The chunks of a well-formed file, in order.
inline std::vector<ChunkAt> ChunksOf(const Bytes& file)
{
    std::vector<ChunkAt> chunks;
    size_t at = 8;
    while (at + 12 <= file.size()) {
        const uint32_t length = U32BE(file.data() + at);
        chunks.push_back(ChunkAt{std::string(reinterpret_cast<const char*>(file.data() + at + 4), 4), at, length});
        at += 12 + static_cast<size_t>(length);
    }
    return chunks;
}

inline const ChunkAt* FindChunk(const std::vector<ChunkAt>& chunks, const std::string& type)
{
    for (const ChunkAt& chunk : chunks)
        if (chunk.type == type)
            return &chunk;
    return nullptr;
}

inline Bytes ChunkData(const Bytes& file, const ChunkAt& chunk)
{
    const auto begin = file.begin() + static_cast<std::ptrdiff_t>(chunk.offset + 8);
    return Bytes(begin, begin + chunk.length);
}

// Recomputes the CRC of the chunk, after its data was changed on purpose.
inline void FixCrc(Bytes& file, const ChunkAt& chunk)
{
    const size_t end = chunk.offset + 8 + chunk.length;
    const uLong crc = crc32(0, file.data() + chunk.offset + 4, static_cast<uInt>(4 + chunk.length));
    for (int i = 0; i < 4; ++i)
        file[end + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
}

// ---- another writer ------------------------------------------------------------------------------

// An 8-bit palette or RGBA file assembled without libpng: rows filtered with None and Sub in turn,
// the zlib stream cut into IDAT chunks of idatSize bytes, a tEXt chunk between them and the
// palette. The PngRecipe's samples must be 8-bit.
inline Bytes AssemblePng(const PngRecipe& recipe, size_t idatSize)
{
    const int channels = recipe.colourType == PNG_COLOR_TYPE_PALETTE ? 1 : ChannelsOf(recipe.colourType);
    Bytes raw;
    for (int y = 0; y < recipe.height; ++y) {
        const Bytes row = PackRow(recipe, y);
        const bool sub = y % 2 == 1;
        raw.push_back(sub ? 1 : 0);
        for (size_t i = 0; i < row.size(); ++i) {
            const uint8_t left = sub && i >= static_cast<size_t>(channels) ? row[i - static_cast<size_t>(channels)] : 0;
            raw.push_back(static_cast<uint8_t>(row[i] - left));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);

    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutU32BE(header, static_cast<uint32_t>(recipe.width));
    PutU32BE(header, static_cast<uint32_t>(recipe.height));
    header.insert(header.end(), {static_cast<uint8_t>(recipe.bitDepth), static_cast<uint8_t>(recipe.colourType), 0, 0, 0});
    AppendChunk(file, "IHDR", header);
    if (!recipe.palette.empty()) {
        Bytes plte;
        for (const Rgb& c : recipe.palette)
            plte.insert(plte.end(), {c.red, c.green, c.blue});
        AppendChunk(file, "PLTE", plte);
    }
    if (!recipe.paletteAlpha.empty())
        AppendChunk(file, "tRNS", recipe.paletteAlpha);
    const char comment[] = "Comment\0made without libpng";
    AppendChunk(file, "tEXt", Bytes(comment, comment + sizeof comment - 1));
    for (size_t at = 0; at < packed.size(); at += idatSize)
        AppendChunk(file, "IDAT", Bytes(packed.begin() + static_cast<std::ptrdiff_t>(at),
                                        packed.begin() + static_cast<std::ptrdiff_t>(std::min(packed.size(), at + idatSize))));
    AppendChunk(file, "IEND", {});
    return file;
}

} // namespace pngtest
