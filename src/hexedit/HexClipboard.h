#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

class QMimeData;

// The two clipboard forms of a copied byte range. The private "BinaryData" block is a 32-bit
// little-endian count followed by the bytes; the text form is the hex text of the hex column,
// each line ended by one line feed.

// MIME name of the private format; on Windows it maps onto the registered format "BinaryData".
QString BinaryDataMimeType();

QByteArray EncodeBinaryData(const uint8_t* bytes, uint32_t count);

// The bytes a block brings: its count, cut at the bytes the block really holds after the count.
// False for a block too short to hold a count.
bool DecodeBinaryData(const QByteArray& block, QByteArray& bytes);

// The text form of the inclusive range begin..end of data, broken into lines of bytesPerRow bytes.
// A range longer than bytesPerRow + 1 bytes follows the display rows: its first line is indented
// to the column of its first byte and ends at the end of that row.
QByteArray FormatHexText(const uint8_t* data, uint32_t begin, uint32_t end, uint32_t bytesPerRow);

// Both forms in one object, ready for QClipboard::setMimeData (which takes ownership).
QMimeData* CreateClipboardData(const uint8_t* data, uint32_t begin, uint32_t end, uint32_t bytesPerRow);
