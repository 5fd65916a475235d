#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Builders of object file images for the tests.

std::vector<uint8_t> BytesOf(const std::string& text);

// A complete, valid object file: header with flags (byte 0 carries the type), name (8 characters)
// and the checksum of plain; chunk header; plain encoded with encoding.
std::vector<uint8_t> MakeObjectFile(uint32_t flags, const char* name, uint8_t encoding,
                                    const std::vector<uint8_t>& plain);

// The same object with its encoded data given as is; the checksum is still that of plain.
std::vector<uint8_t> MakeObjectFileWithData(uint32_t flags, const char* name, uint8_t encoding,
                                            const std::vector<uint8_t>& plain,
                                            const std::vector<uint8_t>& encoded);

// Offsets of the fields tests like to break.
constexpr size_t kChecksumOffset = 12;
constexpr size_t kEncodingOffset = 16;
constexpr size_t kLengthOffset = 17;
constexpr size_t kDataOffset = 21;

uint32_t ReadLe32At(const std::vector<uint8_t>& bytes, size_t offset);
void WriteLe32At(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);

// Writes bytes to path, replacing any file there.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
