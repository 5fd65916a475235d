/*
 * Turns client size, font cell and settings into columns, rows and scroll limits, then answers
 * position questions from them. Calculate fills the members in dependency order and the const
 * queries read them, so it must run first, and again after a change of size, font, settings or
 * length. HitTest maps pixels to a digit and CaretRect maps a digit back to pixels. The two scroll
 * methods return a position without storing it.
 */
#include "hexedit/CHexLayout.h"

#include <algorithm>

void CHexLayout::Calculate(int clientWidthPx, int clientHeightPx, int charWidthPx, int lineHeightPx,
                           const Settings& settings, uint32_t length)
{
    // A font always has a size; the guard keeps a broken metric from dividing by zero.
    const int cw = std::max(1, charWidthPx);
    const int lh = std::max(1, lineHeightPx);
    m_nCharWidth = static_cast<uint32_t>(cw);
    m_nLineHeight = static_cast<uint32_t>(lh);
    m_nLength = length;

    m_rcInner = {kInsetPx, kInsetPx, clientWidthPx - kInsetPx, clientHeightPx - kInsetPx};
    // A client narrower than twice the inset would give a negative size, which the unsigned casts
    // below would make huge.
    m_rcInner.right = std::max(m_rcInner.right, m_rcInner.left);
    m_rcInner.bottom = std::max(m_rcInner.bottom, m_rcInner.top);

    const uint32_t innerHeight = static_cast<uint32_t>(m_rcInner.Height());
    m_nFullRows = innerHeight / m_nLineHeight;
    const uint32_t partialPx = innerHeight % m_nLineHeight;
    // With 100 px and 16 px lines there are 6 full rows and a 4 px strip, so 7 rows are shown and
    // the last is 4 px high. At 96 px the last of 6 rows has the full 16.
    m_nRows = m_nFullRows + (partialPx > 0 ? 1 : 0);
    m_nLastRowHeight = partialPx > 0 ? partialPx : m_nLineHeight;

    m_nAddressDigits = std::min(settings.addressDigits, kMaxAddressDigits);
    m_nAddressLeft = 0;
    m_nAddressWidth = settings.showAddress ? static_cast<int>(m_nAddressDigits) * cw + 5 : 0;

    // Reads the character width, inner rectangle and address width, so they must be set before
    // this call and the column positions after it.
    m_nBytesPerRow = ComputeBytesPerRow(settings);
    const int hexTextPx = cw * (3 * static_cast<int>(m_nBytesPerRow) - 1);
    m_nHexLeft = m_nAddressLeft + m_nAddressWidth + 8;
    m_nHexWidth = hexTextPx + 5;
    m_nTotalWidth = m_nHexLeft + hexTextPx;
    if (settings.showAscii) {
        m_nAsciiLeft = m_nHexLeft + hexTextPx + 5;
        m_nAsciiWidth = static_cast<int>(m_nBytesPerRow) * cw;
        m_nTotalWidth = m_nAsciiLeft + m_nAsciiWidth;
    } else {
        m_nAsciiLeft = 0;
        m_nAsciiWidth = 0;
    }

    const uint32_t totalRows = TotalRows();
    // Counting only full rows lets the last buffer row scroll wholly into view instead of staying
    // in the cut-off strip.
    m_nMaxTopRow = totalRows > m_nFullRows ? totalRows - m_nFullRows : 0;
    m_nTopRow = std::min(m_nTopRow, m_nMaxTopRow);

    const int innerWidth = m_rcInner.Width();
    m_nMaxHorzOffset = m_nTotalWidth > innerWidth ? static_cast<uint32_t>(m_nTotalWidth - innerWidth) : 0;
    m_nHorzOffset = std::min(m_nHorzOffset, m_nMaxHorzOffset);
}

uint32_t CHexLayout::ComputeBytesPerRow(const Settings& settings) const
{
    uint32_t bytes = settings.bytesPerRowSetting;
    if (settings.autoBytesPerRow) {
        // A byte takes 3 characters of hex text (4 with the character column); the last one of a
        // row takes one less, as no blank follows it.
        const int cw = static_cast<int>(m_nCharWidth);
        int availPx = m_rcInner.right - m_nAddressWidth - m_rcInner.left;
        const int perBytePx = settings.showAscii ? 4 * cw : 3 * cw;
        if (settings.showAscii)
            availPx -= 5;
        // With cw 8 and no character column, 400 px hold 16 bytes of 24 px and leave 16. That
        // takes a 17th byte without its blank, as 17 * 24 - 8 = 400.
        if (availPx < 0)
            bytes = 1;
        else
            bytes = static_cast<uint32_t>(availPx / perBytePx + (availPx % perBytePx >= perBytePx - cw ? 1 : 0));
    }
    return std::clamp<uint32_t>(bytes, 1, kMaxBytesPerRow);
}

uint32_t CHexLayout::TotalRows() const
{
    // Bytes per row is 0 until the first Calculate. The division rounds up: 33 bytes at 16 per row
    // give 48 / 16 = 3.
    const uint64_t n = m_nBytesPerRow ? m_nBytesPerRow : 1;
    return static_cast<uint32_t>((uint64_t{m_nLength} + n - 1) / n);
}

int CHexLayout::DigitX(uint32_t column, bool highDigit) const
{
    return HexX() + static_cast<int>(m_nCharWidth * (3 * column + (highDigit ? 0 : 1)));
}

int CHexLayout::RowTop(uint32_t row) const
{
    const int64_t rowsDown = int64_t{row} - int64_t{m_nTopRow};
    return static_cast<int>(m_rcInner.top + rowsDown * m_nLineHeight);
}

uint32_t CHexLayout::LastPaintedByte() const
{
    const uint64_t n = m_nBytesPerRow;
    const uint64_t beyond = (uint64_t{m_nTopRow} + m_nRows) * n;
    // Needs a length of at least 1, as 0 - 1 would wrap and no longer limit the result.
    return static_cast<uint32_t>(std::min<uint64_t>(beyond, uint64_t{m_nLength} - 1));
}

CHexLayout::HitResult CHexLayout::HitTest(int xPx, int yPx) const
{
    const int64_t cw = m_nCharWidth;
    const int64_t lh = m_nLineHeight;
    // Half a character to the right, so that the nearest digit edge wins.
    int64_t x = int64_t{xPx} + m_nHorzOffset - kInsetPx + cw / 2;
    const int64_t y = std::clamp<int64_t>(int64_t{yPx} - m_rcInner.top, 0, lh * m_nRows);

    const int64_t hexLeft = m_nHexLeft;
    x = std::clamp<int64_t>(x, hexLeft, hexLeft + cw * (3 * int64_t{m_nBytesPerRow} - 1)) - hexLeft;

    const int64_t charIndex = x / cw;
    HitResult hit;
    // Index 0 of each group of three is the high digit; the low digit and the blank after it both
    // select the low one. At cw 8, a point 50 px into the hex text becomes 54, index 6, the high
    // digit of column 2.
    hit.highDigit = charIndex % 3 == 0;
    const uint64_t pos = (uint64_t{m_nTopRow} + static_cast<uint64_t>(y / lh)) * m_nBytesPerRow
                         + static_cast<uint64_t>(charIndex / 3);
    if (pos >= m_nLength) {
        hit.bytePos = m_nLength - 1;
        hit.highDigit = false;
    } else {
        hit.bytePos = static_cast<uint32_t>(pos);
    }
    return hit;
}

uint32_t CHexLayout::TopRowToShow(uint32_t fromByte, uint32_t toByte) const
{
    const uint64_t from = std::min(fromByte, toByte);
    const uint64_t to = std::max(fromByte, toByte);
    const uint64_t n = m_nBytesPerRow;
    const uint64_t first = uint64_t{m_nTopRow} * n;
    const uint64_t page = uint64_t{m_nFullRows} * n;
    const uint64_t end = first + page; // first byte after the fully visible rows

    if (from <= first && to >= end)
        return m_nTopRow;
    // (to + n - page) / n puts the row of `to` at the bottom of the fully visible rows. A range
    // ending exactly at `end` counts as visible.
    if (to - from > page) {
        if (first < from)
            return static_cast<uint32_t>(from / n);
        if (end > to)
            return static_cast<uint32_t>((to + n - page) / n);
    } else {
        if (first > from)
            return static_cast<uint32_t>(from / n);
        // With 16 bytes per row, 10 full rows and top row 0, byte 200 lies past 160, so the result
        // is 56 / 16 = 3 and its row 12 is the lowest full one. `to` exceeds the page here, so the
        // subtraction cannot wrap.
        if (end < to)
            return static_cast<uint32_t>((to + n - page) / n);
    }
    return m_nTopRow;
}

uint32_t CHexLayout::HorzOffsetToShow(uint32_t fromByte, uint32_t toByte) const
{
    const uint32_t n = m_nBytesPerRow;
    const int64_t cw = m_nCharWidth;
    const int64_t x0 = HexX();
    const int64_t xa = x0 + 3 * int64_t{fromByte % n} * cw;
    const int64_t xb = x0 + (3 * int64_t{toByte % n} + 2) * cw;
    const int64_t lo = std::min(xa, xb);
    const int64_t hi = std::max(xa, xb);

    int64_t offset = m_nHorzOffset;
    if (lo <= m_rcInner.left && hi >= m_rcInner.right)
        return m_nHorzOffset;
    // Scrolling right leaves the span's end m_rcInner.left pixels inside the right edge: hi 700
    // with right 600 and left 5 adds 105 and lands at 595, unless the maximum offset is reached
    // first.
    if (lo < m_rcInner.left)
        offset += lo - m_rcInner.left;
    else if (hi >= m_rcInner.right)
        offset += hi - m_rcInner.right + m_rcInner.left;
    return static_cast<uint32_t>(std::clamp<int64_t>(offset, 0, m_nMaxHorzOffset));
}

bool CHexLayout::CaretRect(uint32_t bytePos, bool highDigit, Rect& out) const
{
    if (m_nLength == 0)
        return false;
    const uint64_t n = m_nBytesPerRow;
    const uint64_t firstShown = uint64_t{m_nTopRow} * n;
    if (bytePos < firstShown || bytePos >= (uint64_t{m_nTopRow} + m_nRows) * n)
        return false;

    const uint64_t offset = bytePos - firstShown;
    const uint32_t row = static_cast<uint32_t>(offset / n);
    const uint32_t column = static_cast<uint32_t>(offset % n);
    const int heightPx = static_cast<int>(row == m_nRows - 1 ? m_nLastRowHeight : m_nLineHeight);
    const int cw = static_cast<int>(m_nCharWidth);

    int xPx = DigitX(column, highDigit);
    const int yPx = m_rcInner.top + static_cast<int>(row * m_nLineHeight) + 1;
    int widthPx = cw;

    const int limitPx = m_rcInner.left - 2;
    if (xPx + cw <= limitPx || xPx > m_rcInner.right)
        return false;
    if (xPx < limitPx) {
        // Cuts off the part left of the limit while the right edge stays: cw 8, left 5 and xPx 0
        // give a box from 3 with width 5, still ending at 8.
        widthPx = cw + (xPx - m_rcInner.left) + 2;
        xPx = limitPx;
    }
    if (xPx + widthPx > m_rcInner.right + 2)
        widthPx = m_rcInner.right - xPx + 2;

    out = {xPx, yPx, xPx + widthPx, yPx + heightPx - 1};
    return true;
}
