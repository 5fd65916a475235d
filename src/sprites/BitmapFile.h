#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "sprites/ImageFormats.h"
#include "sprites/Picture.h"

class CAtomicFileBatch;
struct DisplayImage;

// Windows bitmap files (BMP).
extern const ImageFormat kBmpImageFormat;

// Reads a BMP file (file header, then a 40-byte information header or its larger V4/V5 forms;
// rows bottom-up or top-down; 8 or 4 bits per pixel, uncompressed or run-length compressed, RLE8
// or RLE4) into an indexed picture. Every size, count and offset is checked against the file
// before it is used. out is filled only when the result is Ok; a sound file of other than one
// plane of 8 or 4 bits per pixel gives NotPalettised.
PictureReadResult ParseBitmapFile(const uint8_t* data, size_t size, Picture& out);

// The image as an uncompressed 8-bit BMP whose colour table is the image's palette (the game palette
// when it has none) and whose pixel values are the image's own. False when the image is empty or
// inconsistent.
[[nodiscard]] bool EncodeBitmapFile(const DisplayImage& image, std::vector<uint8_t>& file);

// Writes EncodeBitmapFile's bytes through an atomic file. False, with any existing file untouched,
// when the image cannot be encoded or the write fails.
[[nodiscard]] bool WriteBitmapFile(const std::string& path, const DisplayImage& image);

// The same as one file of a batch: it reaches its name only when the batch is committed.
[[nodiscard]] bool WriteBitmapFile(CAtomicFileBatch& batch, const std::string& path, const DisplayImage& image);
