#pragma once
#include <cstddef>
#include <cstdint>

#include "container/ChunkBytes.h"

// The repeat stage of encoding 2 (which then applies run-length, encoding 1): 0xFF and a byte is
// that byte; any other control byte b copies (b & 7) + 1 bytes from 32 - (b >> 3) bytes back.
namespace chunk {

// Replaces out by the expansion of in. False when a copy reaches before the output's start, a
// literal is cut off, or the output would exceed kRepeatWorkAreaSize; out is then unchanged.
// Throws std::bad_alloc when memory runs out.
bool DecodeRepeat(const ChunkBytes& in, ChunkBytes& out);

// The repeat-stage form of size bytes at in. Throws std::bad_alloc when memory runs out.
ChunkBytes EncodeRepeat(const uint8_t* in, size_t size);

// Every byte of a repeat-stage stream yields at least half a byte of output, so a stream longer
// than this cannot decode within the work area.
uint64_t MaxRepeatStreamSize();

} // namespace chunk
