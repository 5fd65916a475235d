#pragma once
// Scenery group object files like large real ones, and the plain read they are compared with,
// shared by the whole-document benchmarks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// The bytes of a scenery group object file (encoding 1) whose object data is dataSize bytes:
// fixed data, two names, no members, then shaded sprites in scanline form (about 546 per MiB).
std::vector<uint8_t> MakeGroupObjectFile(size_t dataSize);

// The bytes of a scenery group object file of that name (8 characters) holding data as its object
// data, encoded with run-length encoding 1.
std::vector<uint8_t> GroupObjectFile(std::vector<uint8_t> data, const char* name = "BENCHGRP");

// Reads the file at path into buffer with plain open() and read() calls, as the baseline the
// whole-file benchmarks are compared with; the number of bytes read.
size_t PlainRead(const std::string& path, std::vector<uint8_t>& buffer);

} // namespace bench
