#pragma once
// Plain forms of the decoders, written straight from the rules of each format, one byte at a
// time and without any of the real decoders' speed work. The fuzz targets check the real
// decoders against them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sprites/PixelMatrix.h"

namespace fuzz {

// The plain object data of an encoded chunk. False exactly where DecodeChunk must fail: an
// encoding above 3, a run or literal past the end, a back-reference before the output's start,
// a repeat stage producing more than kRepeatWorkAreaSize bytes, or plain data over
// kMaxDecodedChunkSize.
bool ReferenceDecodeChunk(uint8_t encoding, const std::vector<uint8_t>& in, std::vector<uint8_t>& out);

// Scanline-form data drawn into a width x height matrix, with the same result as DecodeScanlines
// promises: false when a row offset, a run or a pixel had to be left out.
bool ReferenceDecodeScanlines(const uint8_t* data, size_t size, int width, int height, PixelMatrix& out);

} // namespace fuzz
