#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sprites/GamePalette.h"
#include "sprites/PixelMatrix.h"

class CAtomicFileBatch;
struct DisplayImage;

// A 256-colour bitmap as read from a BMP file: its colour table and its pixel values, top row first.
struct BitmapFile {
    std::vector<PaletteColour> colours; // as many entries as the file holds, at most 256
    PixelMatrix pixels;                 // colour table indexes; values may lie beyond the table
};

enum class BitmapReadResult {
    Ok,
    NotABitmap,   // missing, unreadable, malformed, truncated or of a form this reader does not take
    NotPalettised // a sound bitmap, but not one plane of 8 bits per pixel
};

// Reads a BMP file (file header, then a 40-byte information header or its larger V4/V5 forms;
// rows bottom-up or top-down; uncompressed pixels only). Every size, count and offset is checked
// against the file before it is used. Shows no message; out is filled only when the result is Ok.
BitmapReadResult ReadBitmapFile(const std::string& path, BitmapFile& out);
BitmapReadResult ParseBitmapFile(const uint8_t* data, size_t size, BitmapFile& out);

// The image as an uncompressed 8-bit BMP whose colour table is the image's palette (the game palette
// when it has none) and whose pixel values are the image's own. False when the image is empty or
// inconsistent.
bool EncodeBitmapFile(const DisplayImage& image, std::vector<uint8_t>& file);

// Writes EncodeBitmapFile's bytes through an atomic file. False, with any existing file untouched,
// when the image cannot be encoded or the write fails.
bool WriteBitmapFile(const std::string& path, const DisplayImage& image);

// The same as one file of a batch: it reaches its name only when the batch is committed.
bool WriteBitmapFile(CAtomicFileBatch& batch, const std::string& path, const DisplayImage& image);
