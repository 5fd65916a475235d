#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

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

// The run-length form as the pieces the encoder writes it in, for a writer that passes the bytes
// straight on: the pieces in order are exactly EncodeRunLength's bytes, without a block of their
// exact size. They live as long as the object.
class RunLengthPieces {
public:
    size_t Size() const { return m_size; }
    const std::array<std::span<const uint8_t>, 4>& Pieces() const { return m_pieces; }

private:
    friend RunLengthPieces EncodeRunLengthPieces(const uint8_t* in, size_t size);
    std::unique_ptr<uint8_t[]> m_buffer;
    std::array<std::span<const uint8_t>, 4> m_pieces{};
    size_t m_size = 0;
};

// Throws std::bad_alloc when memory runs out.
RunLengthPieces EncodeRunLengthPieces(const uint8_t* in, size_t size);

// Plain forms, one run at a time, kept for tests and fuzzing to compare with: the first encoder,
// whose bytes EncodeRunLength must give, and a decoder with the same results as DecodeRunLength.
// Both throw std::bad_alloc when memory runs out.
ChunkBytes EncodeRunLengthReference(const uint8_t* in, size_t size);
bool DecodeRunLengthReference(const ChunkBytes& in, ChunkBytes& out, uint64_t maxOutput);

} // namespace chunk
