/*
 * Makes the object files and archives that the tests of the checks install. MakeMemberData lays
 * out an object's plain data and MakeMemberFile wraps it into an object file; the text from
 * ObjectJson goes to disk through WriteText or into an archive through WriteParkObj. The writers
 * throw when a file cannot be made, so a test stops there instead of running on half a fixture.
 */
#include "CheckFixtures.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <minizip/zip.h>

#include "framework/Paths.h"

namespace {

size_t FixedSizeOf(uint8_t type)
{
    switch (type) {
    case 1: return 28;
    case 2: return 26;
    case 3: return 14;
    case 4: return 12;
    case 6: return 14;
    default: throw std::invalid_argument("not a member type with a primary group");
    }
}

void AddZipMember(zipFile zip, const char* name, const std::string& bytes)
{
    zip_fileinfo info {};
    // The chain stops at the first failure, so nothing is written to a member that could not be
    // opened.
    if (zipOpenNewFileInZip(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9) != ZIP_OK ||
        zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK ||
        zipCloseFileInZip(zip) != ZIP_OK)
        throw std::runtime_error("cannot write a zip member");
}

} // namespace

Bytes MakeMemberData(uint8_t type, const std::string& englishName, const char* group8)
{
    Bytes data(FixedSizeOf(type), 0);
    // The string table: a language number, the text and a zero byte for each entry, here languages
    // 0 and 2, closed by 0xFF.
    data.push_back(0);
    AppendText(data, englishName);
    data.push_back(0);
    data.push_back(2);
    AppendText(data, "Nom");
    data.push_back(0);
    data.push_back(0xFF);
    Bytes group(16, 0xFF);
    if (group8) {
        tag_DATHEADER header = MakeHeader(0x07, group8);
        header.ToBytes(group.data());
    }
    data.insert(data.end(), group.begin(), group.end());
    // A sprite table with no sprites.
    PutU32(data, 0);
    PutU32(data, 0);
    return data;
}

Bytes MakeMemberFile(uint8_t type, const char* name8, const std::string& englishName, const char* group8)
{
    return MakeObjectFile(type, name8, MakeMemberData(type, englishName, group8), 1);
}

std::string ObjectJson(const std::string& id, const std::string& objectType, const std::string& originalId,
                       const std::string& englishName, const std::string& sceneryGroup)
{
    // The arguments go into the text unescaped, so they must hold no quotes or backslashes. The
    // "name" under properties and the description are decoys: a reader has to take the object's
    // name from strings.name alone.
    std::string text = "{\n  \"id\": \"" + id + "\",\n  \"authors\": [\"Someone\"],\n  \"version\": \"1.0\",\n";
    if (!originalId.empty())
        text += "  \"originalId\": \"" + originalId + "\",\n";
    text += "  \"objectType\": \"" + objectType + "\",\n";
    text += "  \"properties\": { \"entries\": [\"$DAT:00000001|TREE1   \"], \"priority\": 40, \"name\": \"decoy\"";
    if (!sceneryGroup.empty())
        text += ", \"sceneryGroup\": \"" + sceneryGroup + "\"";
    text += " },\n";
    text += "  \"images\": [ { \"path\": \"images/0.png\", \"x\": 0, \"y\": 0 } ],\n";
    text += "  \"strings\": { \"name\": { ";
    if (!englishName.empty())
        text += "\"en-GB\": \"" + englishName + "\", ";
    text += "\"fr-FR\": \"Nom\" }, \"description\": { \"en-GB\": \"decoy\" } }\n}\n";
    return text;
}

void WriteParkObj(const std::string& path, const std::string& objectJson)
{
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("cannot create " + path);
    AddZipMember(zip, "images/0.png", std::string("\x89PNG not really", 15));
    AddZipMember(zip, "object.json", objectJson);
    if (zipClose(zip, nullptr) != ZIP_OK)
        throw std::runtime_error("cannot close " + path);
}

void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members)
{
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("cannot create " + path);
    for (const auto& [name, bytes] : members)
        AddZipMember(zip, name.c_str(), bytes);
    if (zipClose(zip, nullptr) != ZIP_OK)
        throw std::runtime_error("cannot close " + path);
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string OriginalId(uint32_t flags, const char* name8, uint32_t checksum)
{
    // The text takes 8 + 1 + 8 + 1 + 8 = 26 characters and its end. Flags 0x87, "CLEANGRP" and
    // checksum 1 give "00000087|CLEANGRP|00000001"; "%.8s" reads no more than eight characters of
    // the name.
    char text[32];
    std::snprintf(text, sizeof text, "%08X|%.8s|%08X", flags, name8, checksum);
    return text;
}

tag_DATHEADER HeaderOf(const Bytes& objectFile) { return tag_DATHEADER::FromBytes(objectFile.data()); }
