/*
 * Pins down the binary and the text form in which a byte range goes to the clipboard. The binary
 * block is a 4-byte little-endian count followed by the bytes, and decoding is checked with counts
 * that disagree with the block's size. The text form is checked for line breaks and indentation,
 * and a last test checks that the combined mime data carries both forms of the same range. Range
 * ends are inclusive throughout.
 */
#include <QMimeData>
#include <QTest>
#include <array>
#include <memory>
#include <vector>

#include "hexedit/HexClipboard.h"

// The two clipboard forms of a copied range.
class HexClipboardTest : public QObject {
    Q_OBJECT

    // Byte i holds i, so the text shows the positions.
    static std::array<uint8_t, 256> Identity()
    {
        std::array<uint8_t, 256> data{};
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i);
        return data;
    }

private slots:
    void blockIsCountThenBytes()
    {
        const uint8_t bytes[] = {0x01, 0x02, 0x03};
        QCOMPARE(EncodeBinaryData(bytes, 3), QByteArray::fromHex("03000000010203"));
        const std::vector<uint8_t> many(0x102, 0x5A);
        const QByteArray big = EncodeBinaryData(many.data(), 0x102);
        // 0x102 needs two count bytes, which shows the order: low byte 02 first, then 01.
        QCOMPARE(big.left(4), QByteArray::fromHex("02010000"));
        QCOMPARE(big.size(), 0x102 + 4);
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("count matches") << QByteArray::fromHex("03000000aabbcc") << true << QByteArray::fromHex("aabbcc");
        QTest::newRow("count shorter than the block") << QByteArray::fromHex("01000000aabbcc") << true << QByteArray::fromHex("aa");
        // The count reads as 0x7FFFFFFF, but only 2 bytes follow, so decoding takes those and
        // still succeeds.
        QTest::newRow("count beyond the block") << QByteArray::fromHex("ffffff7faabb") << true << QByteArray::fromHex("aabb");
        QTest::newRow("zero count") << QByteArray::fromHex("00000000aabb") << true << QByteArray();
        // Fewer than 4 bytes cannot hold the count, which is the failing case; a zero count
        // succeeds with no bytes.
        QTest::newRow("no room for the count") << QByteArray::fromHex("030000") << false << QByteArray();
        QTest::newRow("empty block") << QByteArray() << false << QByteArray();
    }
    void decode()
    {
        QFETCH(QByteArray, block);
        QByteArray bytes;
        QTEST(DecodeBinaryData(block, bytes), "ok");
        QTEST(bytes, "bytes");
    }

    void text_data()
    {
        QTest::addColumn<uint>("begin");
        QTest::addColumn<uint>("end");
        QTest::addColumn<QByteArray>("text");

        QTest::newRow("one byte") << 7u << 7u << QByteArray("07\n");
        QTest::newRow("three bytes") << 3u << 5u << QByteArray("03 04 05\n");
        // Bytes 10 to 26 are 17 bytes. Lines are counted from the first byte copied, 16 and then
        // 1, and ignore the rows on screen.
        QTest::newRow("one row from mid-row, 17 bytes: no indent")
            << 10u << 26u << QByteArray("0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19\n1A\n");
        // One byte more switches to the rows on screen: 10 skipped positions of 3 characters give
        // 30 blanks, then the 6 bytes left in that row.
        QTest::newRow("18 bytes follow the rows, first line indented")
            << 10u << 27u
            << QByteArray(30, ' ') + "0A 0B 0C 0D 0E 0F\n10 11 12 13 14 15 16 17 18 19 1A 1B\n";
        QTest::newRow("from a row start")
            << 0u << 32u
            << QByteArray("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"
                          "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F\n20\n");
        // 255 - 17 = 238 = 14 * 16 + 14, so 14 positions are indented and 2 bytes finish the row.
        QTest::newRow("ends on a row end")
            << 255u - 17u << 255u
            << QByteArray(3 * 14, ' ') + "EE EF\nF0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF\n";
    }
    void text()
    {
        QFETCH(uint, begin);
        QFETCH(uint, end);
        const auto data = Identity();
        QTEST(FormatHexText(data.data(), begin, end, 16), "text");
    }

    void mimeDataCarriesBothForms()
    {
        const auto data = Identity();
        // The caller owns the returned object, hence the unique_ptr. Positions 3 to 5 make a count
        // of 3.
        const std::unique_ptr<QMimeData> mime(CreateClipboardData(data.data(), 3, 5, 16));
        QVERIFY(mime->hasFormat(BinaryDataMimeType()));
        QCOMPARE(mime->data(BinaryDataMimeType()), QByteArray::fromHex("03000000030405"));
        QCOMPARE(mime->text(), QStringLiteral("03 04 05\n"));
    }
};

QTEST_APPLESS_MAIN(HexClipboardTest)
#include "HexClipboardTest.moc"
