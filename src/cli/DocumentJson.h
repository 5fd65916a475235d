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
// A document read from an OpenRCT2 package also has "package": what it kept of the package.
nlohmann::ordered_json DocumentToJson(const CPLOVEXDoc& doc);
// Prints exactly DocumentToJson(doc).dump(2) and a line feed to out, written as the document is
// walked, without building the tree or the text: memory for a buffer, whatever the document's
// size. False when the output cannot be written.
bool PrintDocumentJson(const CPLOVEXDoc& doc, std::FILE* out);

std::string Latin1ToUtf8(const std::string& bytes);
bool IsValidUtf8(const std::string& bytes);
std::string LowerHex(const uint8_t* bytes, size_t size);
