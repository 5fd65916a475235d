#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

class CPLOVEXDoc;

// The document as the JSON object that "corvane-cli info" prints. Texts are the document's bytes
// read as Latin-1; paths are given as they are when they are valid UTF-8, else read as Latin-1.
nlohmann::ordered_json DocumentToJson(const CPLOVEXDoc& doc);
// Prints DocumentToJson(doc).dump(2) and a line feed to out, one sprite at a time, so that a
// document of millions of sprites needs memory for one of them, not for the whole text. False
// when the output cannot be written.
bool PrintDocumentJson(const CPLOVEXDoc& doc, std::FILE* out);

std::string Latin1ToUtf8(const std::string& bytes);
// Latin-1 bytes of a UTF-8 text; false when it holds a character beyond U+00FF or is not UTF-8.
bool Utf8ToLatin1(const std::string& utf8, std::string& latin1);
bool IsValidUtf8(const std::string& bytes);
std::string LowerHex(const uint8_t* bytes, size_t size);
