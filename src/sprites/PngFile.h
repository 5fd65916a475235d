#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sprites/ImageFormats.h"
#include "sprites/Picture.h"

struct DisplayImage;

// Portable Network Graphics files (PNG), read and written through libpng.
extern const ImageFormat kPngImageFormat;

// Reads a PNG file of any colour type, bit depth and interlacing. Palette images (1, 2, 4 or 8
// bits) give an indexed picture with the palette and the tRNS alpha of its entries; grey and
// colour images, with or without alpha, give an RGBA picture (16-bit samples keep their high
// byte; a tRNS colour becomes alpha 0). Refused as NotAPicture: any libpng error, a CRC error in
// any chunk, data cut short, and pictures wider or taller than 32767 pixels or of more than
// 2^24 pixels. Ancillary chunks other than tRNS are skipped (their CRC is still checked).
PictureReadResult ParsePngFile(const uint8_t* data, size_t size, Picture& out);

// An 8-bit palette PNG of the image: its palette (the game palette when it has none) as PLTE,
// index 0 transparent through a one-entry tRNS, the offsets as a grAb chunk (x then y, signed
// 32-bit, big-endian), and no other chunk. False when the image is empty or inconsistent or
// memory runs out.
[[nodiscard]] bool EncodePngFile(const DisplayImage& image, int32_t xOffset, int32_t yOffset, std::vector<uint8_t>& file);

// Writes EncodePngFile's bytes through an atomic file. False, with any old file untouched, when
// the image cannot be encoded or the write fails.
[[nodiscard]] bool WritePngFile(const std::string& path, const DisplayImage& image, int32_t xOffset, int32_t yOffset);
