#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sprites/PixelMatrix.h"

// One run while a sprite is being encoded.
struct tag_chunk {
    int32_t x = 0;
    int32_t length = 0;
    int32_t last = 0;
    uint8_t pixels[128] = {};
};

// Encodes a matrix into scanline form. Rows should hold a nonzero pixel; one that holds none is stored
// as a single run of 0 pixels (80 00), which reads back as a transparent row. Opaque stretches longer
// than 127 pixels are split into adjacent runs, placed so that every run starts by column 255 where
// any split can manage it. False (out empty) only for what no split can store: an opaque pixel past
// column 381 or a stretch starting past column 255, or a row starting past position 65535. Throws
// std::bad_alloc when memory runs out.
bool EncodeScanlines(const PixelMatrix& pixels, std::vector<uint8_t>& out);

// Decodes scanline-form data into a width x height matrix, all 0 where no run lies. Row offsets and
// runs that point outside data, and pixels outside the matrix, are ignored, and a row is followed for
// at most width + 1 runs and width pixels before its last run, so the work is bounded by the
// matrix's size whatever the data; the result is false when anything had to be ignored, and out
// still holds everything that could be decoded. Throws std::bad_alloc when the matrix cannot be had.
bool DecodeScanlines(const uint8_t* data, size_t size, int width, int height, PixelMatrix& out);
