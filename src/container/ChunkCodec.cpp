#include "container/ChunkCodec.h"

#include <new>
#include <stdexcept>

#include "container/ChunkRepeat.h"
#include "container/ChunkRotate.h"
#include "container/ChunkRunLength.h"

namespace {

bool Decode(tag_DATCHUNK& chunk)
{
    switch (chunk.encoding) {
    case 0:
        return chunk.data.size() <= kMaxDecodedChunkSize;
    case 1: {
        ChunkBytes plain;
        if (!chunk::DecodeRunLength(chunk.data, plain, kMaxDecodedChunkSize))
            return false;
        chunk.data.swap(plain);
        return true;
    }
    case 2: {
        // A run-length stage longer than the repeat stage could ever expand within its work area
        // is refused at once, before the memory for it is taken.
        ChunkBytes repeated;
        ChunkBytes plain;
        if (!chunk::DecodeRunLength(chunk.data, repeated, chunk::MaxRepeatStreamSize()) ||
            !chunk::DecodeRepeat(repeated, plain))
            return false;
        chunk.data.swap(plain);
        return true;
    }
    case 3:
        if (chunk.data.size() > kMaxDecodedChunkSize)
            return false;
        chunk::DecodeRotated(chunk.data);
        return true;
    default:
        return false;
    }
}

bool Encode(tag_DATCHUNK& chunk)
{
    switch (chunk.encoding) {
    case 1: {
        ChunkBytes encoded = chunk::EncodeRunLength(chunk.data.data(), chunk.data.size());
        chunk.data.swap(encoded);
        return true;
    }
    case 2: {
        const ChunkBytes repeated = chunk::EncodeRepeat(chunk.data.data(), chunk.data.size());
        ChunkBytes encoded = chunk::EncodeRunLength(repeated.data(), repeated.size());
        chunk.data.swap(encoded);
        return true;
    }
    case 3:
        chunk::EncodeRotated(chunk.data);
        return true;
    default:
        return false;
    }
}

} // namespace

// Running out of memory anywhere in an encoding is a failure result, never an exception that
// leaves the core; every encoding builds its output aside, so the chunk is untouched.
bool DecodeChunk(tag_DATCHUNK& chunk)
{
    try {
        return Decode(chunk);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

bool EncodeChunk(tag_DATCHUNK& chunk)
{
    try {
        return Encode(chunk);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}
