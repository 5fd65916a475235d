#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

class CPLOVEXDoc;

// The document as the JSON object that "corvane-cli info" prints. String texts are decoded for
// their language slot and given with their stored bytes; object names are read with the game's
// single-byte page; paths are given as they are when they are valid UTF-8, else read as Latin-1.
nlohmann::ordered_json DocumentToJson(const CPLOVEXDoc& doc);
// Prints DocumentToJson(doc).dump(2) and a line feed to out, one sprite at a time, so that a
// document of millions of sprites needs memory for one of them, not for the whole text. False
// when the output cannot be written.
bool PrintDocumentJson(const CPLOVEXDoc& doc, std::FILE* out);

std::string Latin1ToUtf8(const std::string& bytes);
bool IsValidUtf8(const std::string& bytes);
std::string LowerHex(const uint8_t* bytes, size_t size);
