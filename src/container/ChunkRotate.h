#pragma once
#include <cstdint>

#include "container/ChunkBytes.h"

// Encoding 3, rotated: byte i is rotated within its 8 bits by 1, 3, 5, 7, 1, ... bits, right when
// decoding and left when encoding. In place; it cannot fail.
namespace chunk {

void DecodeRotated(ChunkBytes& data);
void EncodeRotated(ChunkBytes& data);

} // namespace chunk
