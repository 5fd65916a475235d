#pragma once
// A scenery group object file like a large real one, shared by the whole-document benchmarks.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// The bytes of a scenery group object file (encoding 1) whose object data is dataSize bytes:
// fixed data, two names, no members, then shaded sprites in scanline form (about 546 per MiB).
std::vector<uint8_t> MakeGroupObjectFile(size_t dataSize);

} // namespace bench
