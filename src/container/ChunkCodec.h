#pragma once
#include <cstddef>
#include <cstdint>

#include "container/ChunkBytes.h"

// Largest output the repeat stage of encoding 2 may produce.
constexpr size_t kRepeatWorkAreaSize = 6291456;

// Largest plain object data that decoding produces: 256 MiB, far above any real object, so that a
// small file announcing huge output is refused before the memory is taken.
constexpr uint64_t kMaxDecodedChunkSize = uint64_t(256) << 20;

// Longest encoded data that can decode within kMaxDecodedChunkSize: no encoding takes more than two
// bytes for one byte it gives (a one-byte literal run). A reader refuses a longer chunk as decoding
// would, before it takes the memory to read it.
constexpr uint64_t kMaxEncodedChunkSize = 2 * kMaxDecodedChunkSize;

// A chunk buffer: the encoding and the chunk's bytes (encoded or plain). length is data.size().
struct tag_DATCHUNK {
    uint8_t encoding = 0;
    ChunkBytes data;

    uint32_t length() const { return static_cast<uint32_t>(data.size()); }
};

// Replaces chunk.data by the plain object data. Encodings: 0 stored as is, 1 run-length
// (ChunkRunLength.h), 2 repeat stage then run-length (ChunkRepeat.h), 3 rotated (ChunkRotate.h).
// False on an unknown encoding, on input that runs past its end or refers before the output's
// start, on output over kRepeatWorkAreaSize (repeat stage) or over kMaxDecodedChunkSize, or when
// memory runs out; the chunk is then left exactly as it was.
[[nodiscard]] bool DecodeChunk(tag_DATCHUNK& chunk);

// Replaces chunk.data by its encoding in chunk.encoding (1, 2 or 3), in a block of exactly its
// size. False for any other code or when memory runs out, with the chunk unchanged.
[[nodiscard]] bool EncodeChunk(tag_DATCHUNK& chunk);
