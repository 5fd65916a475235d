/*
 * Checks the arithmetic that turns a client size, font metrics, settings and a buffer length into
 * columns, rows, scroll limits, hit tests and caret rectangles. The tests get a layout whose
 * Calculate() has run, usually through Make(), then set a scroll position where needed and read
 * the results back. Calculate() has to come first because the scroll setters limit positions by
 * its results. Table-driven tests pair a _data slot with the slot of the same base name. No widget
 * is involved, so the expected numbers follow by hand from 8-pixel characters, 12-pixel lines and
 * a 5-pixel inset.
 */
#include <QTest>

#include "hexedit/CHexLayout.h"

// QTest keeps table columns as QVariant values, so the Rect column of the caret test needs a
// registered meta type.
Q_DECLARE_METATYPE(CHexLayout::Rect)

namespace QTest {
// Lets a failed comparison print both rectangles. The specialization has to be declared before the
// first QCOMPARE of a Rect.
template <> inline char* toString(const CHexLayout::Rect& rc)
{
    // QTest releases the returned text with delete[], so it must be a qstrdup copy; the temporary
    // QByteArray dies at the end of this statement.
    return qstrdup(QByteArray("{" + QByteArray::number(rc.left) + ", " + QByteArray::number(rc.top) + ", "
                              + QByteArray::number(rc.right) + ", " + QByteArray::number(rc.bottom) + "}")
                       .constData());
}
} // namespace QTest

// Geometry of the hex edit control for a font 8 pixels wide and 12 high, with the binary data
// view's settings (8 address digits shown, 16 bytes per row, no character column) unless a row
// says otherwise.
class CHexLayoutTest : public QObject {
    Q_OBJECT

    static constexpr int kCw = 8;
    static constexpr int kLh = 12;

    static CHexLayout::Settings ViewSettings()
    {
        CHexLayout::Settings settings;
        settings.addressDigits = 8;
        settings.showAddress = true;
        settings.bytesPerRowSetting = 16;
        return settings;
    }

    // Client size for a given inner size.
    static CHexLayout Make(int innerWidth, int innerHeight, uint32_t length,
                           const CHexLayout::Settings& settings = ViewSettings())
    {
        CHexLayout layout;
        // The inset is taken off both sides, hence the 10: an inner width of 600 needs a client
        // width of 610.
        layout.Calculate(innerWidth + 10, innerHeight + 10, kCw, kLh, settings, length);
        return layout;
    }

private slots:
    void columnsOfTheViewSettings()
    {
        const CHexLayout layout = Make(600, 120, 270);
        QCOMPARE(layout.AddressLeft(), 0);
        QCOMPARE(layout.AddressWidth(), 64 + 5);  // 8 digits of 8 px, then the 5-pixel gap
        // The hex text starts one character after the address and its gap: 69 + 8 = 77.
        QCOMPARE(layout.HexLeft(), 77);
        QCOMPARE(layout.HexWidth(), 376 + 5);     // 47 characters of hex text, then the gap
        // The gap after the hex text is not counted when no column follows it: 77 + 376 = 453.
        QCOMPARE(layout.TotalWidth(), 453);
        QCOMPARE(layout.AsciiLeft(), 0);
        QCOMPARE(layout.AsciiWidth(), 0);
        QCOMPARE(layout.Inner(), (CHexLayout::Rect{5, 5, 605, 125}));
        QCOMPARE(layout.HexX(), 5 + 77);
        QCOMPARE(layout.MaxHorzOffset(), 0u);
    }

    void characterColumn()
    {
        CHexLayout::Settings settings = ViewSettings();
        settings.showAscii = true;
        const CHexLayout layout = Make(400, 120, 270, settings);
        QCOMPARE(layout.AsciiLeft(), 77 + 376 + 5);
        QCOMPARE(layout.AsciiWidth(), 16 * 8);
        QCOMPARE(layout.TotalWidth(), 458 + 128);
        QCOMPARE(layout.MaxHorzOffset(), 586u - 400u);
    }

    void rows_data()
    {
        // QTest checks each streamed value against its column's type, so the unsigned columns need
        // the u suffix in the rows below.
        QTest::addColumn<int>("innerHeight");
        QTest::addColumn<uint>("length");
        QTest::addColumn<uint>("fullRows");
        QTest::addColumn<uint>("rows");
        QTest::addColumn<uint>("lastRowHeight");
        QTest::addColumn<uint>("totalRows");
        QTest::addColumn<uint>("maxTopRow");

        // 270 bytes at 16 per row make 16.875 rows, rounded up to 17. The top row may reach 17 -
        // 10 = 7, which puts the last row at the bottom of the view.
        QTest::newRow("group, 10 rows exactly") << 120 << 270u << 10u << 10u << 12u << 17u << 7u;
        // 126 = 10 * 12 + 6, so an eleventh row shows 6 of its 12 pixels. The scroll limit still
        // subtracts full rows only.
        QTest::newRow("group, 10 rows and a part") << 126 << 270u << 10u << 11u << 6u << 17u << 7u;
        QTest::newRow("small scenery fits") << 120 << 28u << 10u << 10u << 12u << 2u << 0u;
        QTest::newRow("empty buffer") << 120 << 0u << 10u << 10u << 12u << 0u << 0u;
        // Without a partial row the last row's height is a whole line, even when no row is
        // visible. With no full row to subtract, the limit equals the row count, 17.
        QTest::newRow("no room at all") << 0 << 270u << 0u << 0u << 12u << 17u << 17u;
        QTest::newRow("less than one row") << 7 << 270u << 0u << 1u << 7u << 17u << 17u;
    }
    void rows()
    {
        QFETCH(int, innerHeight);
        QFETCH(uint, length);
        const CHexLayout layout = Make(600, innerHeight, length);
        QTEST(layout.FullRows(), "fullRows");
        QTEST(layout.Rows(), "rows");
        QTEST(layout.LastRowHeight(), "lastRowHeight");
        QTEST(layout.TotalRows(), "totalRows");
        QTEST(layout.MaxTopRow(), "maxTopRow");
    }

    void clientSmallerThanInset()
    {
        CHexLayout layout;
        // A client of 6 by 3 is smaller than the two insets together. The inner rectangle
        // collapses to an empty one at 5, 5 instead of turning inside out, and the full content
        // width of 453 becomes the scroll range.
        layout.Calculate(6, 3, kCw, kLh, ViewSettings(), 270);
        QCOMPARE(layout.Inner(), (CHexLayout::Rect{5, 5, 5, 5}));
        QCOMPARE(layout.Rows(), 0u);
        QCOMPARE(layout.MaxHorzOffset(), 453u);
    }

    void scrollPositionIsLimited()
    {
        CHexLayout layout = Make(300, 120, 270);
        QCOMPARE(layout.MaxHorzOffset(), 153u);
        layout.SetTopRow(100);
        layout.SetHorzOffset(1000);
        QCOMPARE(layout.TopRow(), 7u);
        QCOMPARE(layout.HorzOffset(), 153u);

        // A taller window lowers the limits and takes the positions with them.
        layout.Calculate(310 + 200, 130 + 60, kCw, kLh, ViewSettings(), 270);
        // 180 / 12 = 15 full rows lower the limit to 17 - 15 = 2, and 500 pixels hold all 453 of
        // the content. Calculate() pulls both positions back itself; no setter is called again.
        QCOMPARE(layout.MaxTopRow(), 2u);
        QCOMPARE(layout.TopRow(), 2u);
        QCOMPARE(layout.HorzOffset(), 0u);
    }

    void autoBytesPerRow_data()
    {
        QTest::addColumn<int>("innerWidth");
        QTest::addColumn<bool>("showAddress");
        QTest::addColumn<bool>("showAscii");
        QTest::addColumn<uint>("bytesPerRow");

        // 16 bytes need 47 characters of hex text: the last byte has no blank after it.
        QTest::newRow("exactly 16 bytes") << 376 << false << false << 16u;
        // 375 pixels hold 46 whole characters, one too few for 16 bytes; 15 bytes take 44.
        QTest::newRow("one pixel short of 16") << 375 << false << false << 15u;
        // 48 characters still give 16 bytes, as a seventeenth would need 50.
        QTest::newRow("room for 16 and a blank") << 384 << false << false << 16u;
        QTest::newRow("address takes its share") << 376 + 69 << true << false << 16u;
        // With the character column: 4 characters a byte, 3 for the last, and a 5-pixel gap.
        QTest::newRow("ascii, exactly 8 bytes") << 5 + 8 * 32 - 8 << false << true << 8u;
        // 8 bytes need 8 * 4 - 1 = 31 characters, 248 pixels, plus the gap: 253. This width is
        // 252.
        QTest::newRow("ascii, one pixel short") << 5 + 8 * 32 - 9 << false << true << 7u;
        QTest::newRow("no room gives one byte") << 0 << true << false << 1u;
        // 12500 characters would hold 4167 bytes, so 341 comes from an upper limit and not from
        // the width.
        QTest::newRow("huge window is limited") << 100000 << false << false << 341u;
    }
    void autoBytesPerRow()
    {
        QFETCH(int, innerWidth);
        CHexLayout::Settings settings;
        QFETCH(bool, showAddress);
        QFETCH(bool, showAscii);
        settings.showAddress = showAddress;
        settings.showAscii = showAscii;
        settings.autoBytesPerRow = true;
        QTEST(Make(innerWidth, 120, 270, settings).BytesPerRow(), "bytesPerRow");
    }

    void fixedBytesPerRowIsAtLeastOne()
    {
        CHexLayout::Settings settings = ViewSettings();
        // A row length of 0 is raised to 1, so that byte positions can still be divided into rows.
        settings.bytesPerRowSetting = 0;
        QCOMPARE(Make(600, 120, 270, settings).BytesPerRow(), 1u);
    }

    // Byte 0's high digit spans x 82..89, its low digit 90..97, the blank 98..105; byte 1 follows.
    void hitTest_data()
    {
        QTest::addColumn<uint>("topRow");
        QTest::addColumn<uint>("length");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<uint>("bytePos");
        QTest::addColumn<bool>("highDigit");

        QTest::newRow("left edge of high digit") << 0u << 270u << 82 << 6 << 0u << true;
        // A click goes to the nearest digit boundary: (85 - 82 + 4) / 8 = 0 is the high digit,
        // while x 86 gives 1, the low digit.
        QTest::newRow("left half of high digit") << 0u << 270u << 85 << 6 << 0u << true;
        QTest::newRow("right half of high digit") << 0u << 270u << 86 << 6 << 0u << false;
        QTest::newRow("right half of low digit") << 0u << 270u << 97 << 6 << 0u << false;
        QTest::newRow("left half of blank") << 0u << 270u << 101 << 6 << 0u << false;
        // (102 - 82 + 4) / 8 = 3 is the first digit of byte 1. At x 101 the result is 2, the
        // blank, which counts as byte 0's low digit.
        QTest::newRow("right half of blank") << 0u << 270u << 102 << 6 << 1u << true;
        QTest::newRow("left of the hex column") << 0u << 270u << 0 << 6 << 0u << true;
        QTest::newRow("beyond the last column") << 0u << 270u << 1000 << 6 << 15u << false;
        QTest::newRow("last pixel of row 0") << 0u << 270u << 82 << 16 << 0u << true;
        QTest::newRow("first pixel of row 1") << 0u << 270u << 82 << 17 << 16u << true;
        QTest::newRow("above the rows") << 0u << 270u << 82 << -40 << 0u << true;
        // y 17 is the second visible row, 3 + 1 = 4, which starts at byte 64; x 102 adds one byte.
        QTest::newRow("scrolled down") << 3u << 270u << 102 << 17 << 65u << true;
        QTest::newRow("short last row, beyond its end") << 0u << 28u << 1000 << 17 << 27u << false;
        // Below the data x no longer matters: 82 lies on a high digit, yet the result is the low
        // digit of the last byte.
        QTest::newRow("below the rows") << 0u << 28u << 82 << 500 << 27u << false;
    }
    void hitTest()
    {
        QFETCH(uint, topRow);
        QFETCH(uint, length);
        QFETCH(int, x);
        QFETCH(int, y);
        CHexLayout layout = Make(600, 120, length);
        layout.SetTopRow(topRow);
        const CHexLayout::HitResult hit = layout.HitTest(x, y);
        QTEST(hit.bytePos, "bytePos");
        QTEST(hit.highDigit, "highDigit");
    }

    void hitTestScrolledSideways()
    {
        CHexLayout layout = Make(300, 120, 270);
        layout.SetHorzOffset(100);
        // Byte 5's high digit moved from x 202 to 102.
        const CHexLayout::HitResult hit = layout.HitTest(102, 6);
        QCOMPARE(hit.bytePos, 5u);
        QVERIFY(hit.highDigit);
    }

    // 10 full rows of 16 bytes: a page is 160 bytes.
    void topRowToShow_data()
    {
        QTest::addColumn<uint>("topRow");
        QTest::addColumn<uint>("from");
        QTest::addColumn<uint>("to");
        QTest::addColumn<uint>("expected");

        QTest::newRow("already visible") << 0u << 5u << 5u << 0u;
        QTest::newRow("first byte after the page counts as visible") << 0u << 160u << 160u << 0u;
        // Byte 176 is in row 11, and being the last of 10 full rows takes top row 11 - 9 = 2.
        QTest::newRow("below: its row goes to the bottom") << 0u << 176u << 176u << 2u;
        QTest::newRow("above: its row goes to the top") << 5u << 20u << 20u << 1u;
        // The page holds bytes 32 to 191, all inside the range, so scrolling would gain nothing.
        QTest::newRow("range covering the page") << 2u << 0u << 269u << 2u;
        // Row 16 at the bottom would need top row 7 and hide byte 100 in row 6, so the start of
        // the range wins.
        QTest::newRow("long range below the top") << 0u << 100u << 269u << 6u;
        // The page holds bytes 80 to 239. Byte 200 in row 12 goes to the bottom, 12 - 9 = 3,
        // although byte 10 stays above the view.
        QTest::newRow("long range ending above the page's end") << 5u << 10u << 200u << 3u;
        QTest::newRow("reversed ends") << 0u << 176u << 170u << 2u;
    }
    void topRowToShow()
    {
        QFETCH(uint, topRow);
        QFETCH(uint, from);
        QFETCH(uint, to);
        CHexLayout layout = Make(600, 120, 270);
        layout.SetTopRow(topRow);
        QTEST(layout.TopRowToShow(from, to), "expected");
    }

    // Inner rectangle 5..305 wide, hex text 453 wide: up to 153 pixels of horizontal scrolling.
    void horzOffsetToShow_data()
    {
        QTest::addColumn<uint>("offset");
        QTest::addColumn<uint>("from");
        QTest::addColumn<uint>("to");
        QTest::addColumn<uint>("expected");

        QTest::newRow("visible") << 0u << 3u << 3u << 0u;
        // Byte 12 covers x 370 to 386. The offset brings its end 5 pixels inside the right edge at
        // 305, which gives 86.
        QTest::newRow("right of the view") << 0u << 12u << 12u << 386u - 305u + 5u;
        QTest::newRow("right of the view, limited") << 0u << 15u << 15u << 153u;
        // Byte 0 lies at 82 - 100 = -18, 23 pixels left of the inner edge at 5. Offset 77 puts it
        // exactly on that edge, without a margin.
        QTest::newRow("left of the view") << 100u << 0u << 0u << 100u - 23u;
        QTest::newRow("range wider than the view") << 100u << 0u << 15u << 100u;
    }
    void horzOffsetToShow()
    {
        QFETCH(uint, offset);
        QFETCH(uint, from);
        QFETCH(uint, to);
        CHexLayout layout = Make(300, 120, 270);
        layout.SetHorzOffset(offset);
        QTEST(layout.HorzOffsetToShow(from, to), "expected");
    }

    void caretRect_data()
    {
        QTest::addColumn<int>("innerHeight");
        QTest::addColumn<uint>("offset");
        QTest::addColumn<uint>("bytePos");
        QTest::addColumn<bool>("highDigit");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<CHexLayout::Rect>("rect");

        using R = CHexLayout::Rect;
        QTest::newRow("byte 0 high") << 120 << 0u << 0u << true << true << R{82, 6, 90, 17};
        QTest::newRow("byte 17 low") << 120 << 0u << 17u << false << true << R{114, 18, 122, 29};
        // Row 10 starts at y 125 and the caret one pixel lower; its bottom is cut at the inner
        // edge, 5 + 126 = 131.
        QTest::newRow("partly visible last row") << 126 << 0u << 160u << true << true << R{82, 126, 90, 131};
        QTest::newRow("row below the view") << 120 << 0u << 160u << true << false << R{};
        // The digit moves to x 2..10. Clipping allows 2 pixels outside the inner rectangle, so the
        // left side becomes 5 - 2 = 3.
        QTest::newRow("clipped on the left") << 120 << 80u << 0u << true << true << R{3, 6, 10, 17};
        // The low digit starts at 82 + 9 * 24 + 8 - 1 = 305, right on the inner edge; the same
        // 2-pixel allowance keeps it shown, up to 307.
        QTest::newRow("clipped on the right") << 120 << 1u << 9u << false << true << R{305, 6, 307, 17};
        QTest::newRow("right of the view") << 120 << 0u << 12u << true << false << R{};
    }
    void caretRect()
    {
        QFETCH(int, innerHeight);
        QFETCH(uint, offset);
        QFETCH(uint, bytePos);
        QFETCH(bool, highDigit);
        CHexLayout layout = Make(300, innerHeight, 270);
        layout.SetHorzOffset(offset);
        CHexLayout::Rect rect;
        QTEST(layout.CaretRect(bytePos, highDigit, rect), "shown");
        // The rectangle counts only when CaretRect() returned true; rows with shown false carry an
        // empty R{} as a placeholder.
        QFETCH(bool, shown);
        if (shown)
            QTEST(rect, "rect");
    }

    void lastPaintedByte()
    {
        CHexLayout layout = Make(600, 126, 270);
        QCOMPARE(layout.LastPaintedByte(), 176u); // the row after the partly visible one starts here
        layout.SetTopRow(7);
        // Seven rows above and 11 painted rows would reach byte 288, so the result stops at the
        // last byte, 269.
        QCOMPARE(layout.LastPaintedByte(), 269u);
    }
};

QTEST_APPLESS_MAIN(CHexLayoutTest)
#include "CHexLayoutTest.moc"
