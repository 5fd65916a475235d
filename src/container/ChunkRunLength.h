#pragma once
#include <cstddef>
#include <cstdint>

#include "container/ChunkBytes.h"

// Encoding 1, run-length: control bytes 0 to 127 start c + 1 literal bytes, 128 to 255 repeat
// the next byte 257 - c times. Encoding 2 applies it after its repeat stage.
namespace chunk {

// Replaces out by the plain form of in. False when a run reaches past the end of in or the
// output would exceed maxOutput bytes; out is then unchanged. Throws std::bad_alloc when memory
// runs out.
bool DecodeRunLength(const ChunkBytes& in, ChunkBytes& out, uint64_t maxOutput);

// The run-length form of size bytes at in. Throws std::bad_alloc when memory runs out.
ChunkBytes EncodeRunLength(const uint8_t* in, size_t size);

// Plain forms, one run at a time, kept for tests and fuzzing to compare with: the first encoder,
// whose bytes EncodeRunLength must give, and a decoder with the same results as DecodeRunLength.
// Both throw std::bad_alloc when memory runs out.
ChunkBytes EncodeRunLengthReference(const uint8_t* in, size_t size);
bool DecodeRunLengthReference(const ChunkBytes& in, ChunkBytes& out, uint64_t maxOutput);

} // namespace chunk
