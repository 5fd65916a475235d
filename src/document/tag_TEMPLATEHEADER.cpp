/*
 * Turns the header of a template body and its fixed-size string and path records into bytes and
 * back. The header's counts announce the records that follow the fixed data, and RecordBytes adds
 * up their size. Append and Read functions come in pairs that must agree on record sizes, and the
 * cutting of long texts happens on the writing side.
 */
#include "document/tag_TEMPLATEHEADER.h"

#include <algorithm>
#include <cstring>

#include "framework/GameText.h"
#include "framework/LittleEndian.h"

namespace {

// Length of text up to its first zero byte, at most limit.
size_t BoundedLength(const char* text, size_t size, size_t limit)
{
    const size_t bounded = std::min(size, limit);
    const void* zero = std::memchr(text, 0, bounded);
    return zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : bounded;
}

// Length of the part of a text that a string record keeps. A text cut at the record's end is cut
// after its last whole character: half of a 0xFF code would read as a broken one.
size_t RecordTextLength(const tag_SBKEL& element)
{
    const size_t length = BoundedLength(element.text.data(), element.text.size(), kRecordTextMax);
    // A length below the limit means that the text ended or met a zero byte in time, and a text of
    // exactly 255 bytes fits whole. Only a longer text goes through the pieces: a three-byte code
    // starting at byte 253 would end at 256, so the cut falls at 253.
    if (length < kRecordTextMax || element.text.size() == kRecordTextMax)
        return length;
    size_t end = 0;
    for (const GameTextPiece& piece : DecodeGameTextPieces(element.language, element.text)) {
        if (piece.byteEnd > kRecordTextMax)
            break;
        end = piece.byteEnd;
    }
    return end;
}

} // namespace

tag_TEMPLATEHEADER tag_TEMPLATEHEADER::FromBytes(const uint8_t* bytes)
{
    tag_TEMPLATEHEADER header;
    header.flags = bytes[0];
    // The counts start at byte 4; bytes 1 to 3 are not read.
    for (int i = 0; i < 3; ++i)
        header.stringCounts[i] = ReadU32(bytes + 4 + 4 * i);
    header.packageCount = ReadU32(bytes + 16);
    header.imageCount = ReadU32(bytes + 20);
    header.objectPathFollows = ReadU32(bytes + 24);
    header.sceneryGroupFollows = ReadU32(bytes + 28);
    header.frameOffsetCount = ReadU32(bytes + 32);
    return header;
}

void tag_TEMPLATEHEADER::ToBytes(uint8_t* out) const
{
    // Clearing everything first gives the bytes that no field covers, 1 to 3 and 36 to 87, a fixed
    // value of zero.
    std::memset(out, 0, kSize);
    out[0] = flags;
    for (int i = 0; i < 3; ++i)
        WriteU32(out + 4 + 4 * i, stringCounts[i]);
    WriteU32(out + 16, packageCount);
    WriteU32(out + 20, imageCount);
    WriteU32(out + 24, objectPathFollows);
    WriteU32(out + 28, sceneryGroupFollows);
    WriteU32(out + 32, frameOffsetCount);
}

uint64_t tag_TEMPLATEHEADER::RecordBytes() const
{
    // Sums are made in 64 bits so that large counts from a file cannot wrap. Two strings, three
    // images and a group header take 2 * 257 + 3 * 256 + 16 = 1298 bytes.
    const uint64_t strings = uint64_t{stringCounts[0]} + stringCounts[1] + stringCounts[2];
    const uint64_t paths = uint64_t{packageCount} + imageCount + (objectPathFollows != 0 ? 1 : 0);
    const uint64_t scenery = (sceneryGroupFollows != 0 ? tag_DATHEADER::kSize : 0) + uint64_t{frameOffsetCount};
    return strings * kStringRecordSize + paths * kPathRecordSize + scenery;
}

tag_DATHEADER TemplatePseudoHeader()
{
    tag_DATHEADER header;
    header.flags = 0x00;
    std::memcpy(header.name, "CORVANE ", 8);
    return header;
}

void AppendStringRecord(std::vector<uint8_t>& body, const tag_SBKEL& element)
{
    const size_t start = body.size();
    // The zero fill supplies the terminator: one language byte, at most 255 of text, and at least
    // one zero.
    body.resize(start + kStringRecordSize, 0);
    body[start] = element.language;
    const size_t length = RecordTextLength(element);
    std::memcpy(body.data() + start + 1, element.text.data(), length);
}

void AppendPathRecord(std::vector<uint8_t>& body, const std::string& path)
{
    const size_t start = body.size();
    body.resize(start + kPathRecordSize, 0);
    const size_t length = BoundedLength(path.data(), path.size(), kRecordTextMax);
    std::memcpy(body.data() + start, path.data(), length);
}

tag_SBKEL ReadStringRecord(const uint8_t* record)
{
    tag_SBKEL element;
    element.language = record[0];
    const char* text = reinterpret_cast<const char*>(record + 1);
    element.text.assign(text, BoundedLength(text, kStringRecordSize - 1, kStringRecordSize - 1));
    return element;
}

std::string ReadPathRecord(const uint8_t* record)
{
    const char* text = reinterpret_cast<const char*>(record);
    return std::string(text, BoundedLength(text, kPathRecordSize, kRecordTextMax));
}
