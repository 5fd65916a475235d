#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Largest output the repeat stage of encoding 2 may produce.
constexpr size_t kRepeatWorkAreaSize = 6291456;

// A chunk buffer: the encoding and the chunk's bytes (encoded or plain). length is data.size().
struct tag_DATCHUNK {
    uint8_t encoding = 0;
    std::vector<uint8_t> data;

    uint32_t length() const { return static_cast<uint32_t>(data.size()); }
};

// Replaces chunk.data by the plain object data. False on an unknown encoding, on input that runs
// past its end or refers before the output's start, on output over kRepeatWorkAreaSize (repeat
// stage) or over what the 32-bit length can hold, or when memory runs out; the chunk is then
// left exactly as it was.
bool DecodeChunk(tag_DATCHUNK& chunk);

// Replaces chunk.data by its encoding in chunk.encoding (1, 2 or 3), in a block of exactly its
// size. False for any other code or when memory runs out, with the chunk unchanged.
bool EncodeChunk(tag_DATCHUNK& chunk);
