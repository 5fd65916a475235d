/*
 * Converts a byte range to and from clipboard form. CreateClipboardData offers the same bytes
 * twice, as a length-prefixed binary block and as hex text laid out in rows, and DecodeBinaryData
 * reads the binary block back.
 */
#include "hexedit/HexClipboard.h"

#include <QMimeData>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendLine(QByteArray& text, const uint8_t* data, uint64_t first, uint64_t last)
{
    // last is inclusive; the 64-bit counter lets the loop end even at 0xFFFFFFFF.
    for (uint64_t pos = first; pos <= last; ++pos) {
        if (pos != first)
            text.append(' ');
        text.append(kHexDigits[data[pos] >> 4]);
        text.append(kHexDigits[data[pos] & 0x0F]);
    }
    text.append('\n');
}

} // namespace

QString BinaryDataMimeType()
{
#ifdef Q_OS_WIN
    return QStringLiteral("application/x-qt-windows-mime;value=\"BinaryData\"");
#else
    return QStringLiteral("application/x-corvane-binarydata");
#endif
}

QByteArray EncodeBinaryData(const uint8_t* bytes, uint32_t count)
{
    QByteArray block;
    block.reserve(static_cast<qsizetype>(count) + 4);
    // The count goes first, low byte first: 300 is stored as 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        block.append(static_cast<char>((count >> shift) & 0xFF));
    block.append(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(count));
    return block;
}

bool DecodeBinaryData(const QByteArray& block, QByteArray& bytes)
{
    if (block.size() < 4)
        return false;
    const auto* raw = reinterpret_cast<const uint8_t*>(block.constData());
    const uint32_t count = raw[0] | (raw[1] << 8) | (raw[2] << 16) | (uint32_t{raw[3]} << 24);
    const qsizetype held = block.size() - 4;
    // A count larger than the bytes held is cut to what is there, and bytes beyond the count are
    // dropped.
    bytes = block.mid(4, std::min<qsizetype>(held, count));
    return true;
}

QByteArray FormatHexText(const uint8_t* data, uint32_t begin, uint32_t end, uint32_t bytesPerRow)
{
    QByteArray text;
    const uint64_t n = bytesPerRow ? bytesPerRow : 1;
    uint64_t pos = begin;
    // Longer ranges keep their columns: 5 to 40 at 16 per row gives 15 spaces and bytes 5 to 15,
    // then 16 to 31 and 32 to 40. Shorter ones start unindented at begin.
    if (uint64_t{end} - begin > n) {
        const uint64_t column = begin % n;
        text.append(QByteArray(static_cast<qsizetype>(3 * column), ' '));
        const uint64_t rowLast = begin + (n - column) - 1;
        AppendLine(text, data, pos, rowLast);
        pos = rowLast + 1;
    }
    while (pos <= end) {
        const uint64_t last = std::min<uint64_t>(pos + n - 1, end);
        AppendLine(text, data, pos, last);
        pos = last + 1;
    }
    return text;
}

QMimeData* CreateClipboardData(const uint8_t* data, uint32_t begin, uint32_t end, uint32_t bytesPerRow)
{
    auto* mime = new QMimeData;
    // begin and end are both inclusive, so begin must not exceed end.
    mime->setData(BinaryDataMimeType(), EncodeBinaryData(data + begin, end - begin + 1));
    mime->setText(QString::fromLatin1(FormatHexText(data, begin, end, bytesPerRow)));
    return mime;
}
