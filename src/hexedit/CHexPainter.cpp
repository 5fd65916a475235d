/*
 * Paints one frame of a hex view from a calculated layout and the frame's data, selection and
 * caret. Paint fills the background, sets the clip, then draws the address, hex and character
 * columns and lastly the caret. The columns share ForEachRow, which walks the buffer from the top
 * row and hands each row's byte range and pixel top to a callback. Positions come from the layout,
 * so it must match the data pointer's length and the frame's column switches.
 */
#include "hexedit/CHexPainter.h"

#include <QPainter>
#include <QPalette>
#include <algorithm>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

QRect ToQRect(int left, int top, int right, int bottom)
{
    // QRect built from two points includes both corners, while the layout's right and bottom are
    // exclusive, hence the - 1.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace

HexColours HexColours::FromPalette(const QPalette& palette)
{
    HexColours colours;
    // All four colours are read from the Active group, so the unfocused pair differs by colour
    // role and not by window state.
    colours.selText = palette.color(QPalette::Active, QPalette::WindowText);
    colours.selBk = palette.color(QPalette::Active, QPalette::Button);
    colours.selTextFocus = palette.color(QPalette::Active, QPalette::HighlightedText);
    colours.selBkFocus = palette.color(QPalette::Active, QPalette::Highlight);
    return colours;
}

// The painter, layout and colours are kept by reference and must outlive this object; the font is
// copied.
CHexPainter::CHexPainter(QPainter& painter, const CHexLayout& layout, const QFont& font,
                         const HexColours& colours)
    : m_painter(painter), m_layout(layout), m_font(font), m_metrics(font), m_colours(colours)
{
}

void CHexPainter::Paint(int clientWidthPx, int clientHeightPx, const HexFrame& frame)
{
    m_painter.fillRect(QRect(0, 0, clientWidthPx, clientHeightPx), m_colours.windowBk);
    m_painter.setFont(m_font);

    // Two extra pixels on either side leave room for a caret on the first or last digit.
    const CHexLayout::Rect& inner = m_layout.Inner();
    m_painter.save();
    m_painter.setClipRect(ToQRect(inner.left - 2, inner.top, inner.right + 2, inner.bottom));
    if (frame.showAddress)
        PaintAddresses(frame);
    PaintHex(frame);
    if (frame.showAscii)
        PaintAscii(frame);
    // Inverting works on pixels already drawn, so the caret has to come after every column.
    if (frame.caretShown)
        InvertCaret(frame.caret);
    m_painter.restore();
}

template <typename Draw> void CHexPainter::ForEachRow(Draw draw) const
{
    const uint32_t n = m_layout.BytesPerRow();
    const uint64_t last = m_layout.LastPaintedByte();
    uint64_t first = uint64_t{m_layout.TopRow()} * n;
    int rowTopPx = m_layout.Inner().top;
    while (first <= last) {
        // The end is cut at the last byte: with 16 per row, top row 2 and last byte 40, the one
        // row is 32 to 41. The 64-bit type keeps last + 1 from wrapping.
        const uint64_t end = std::min<uint64_t>(first + n, last + 1);
        draw(static_cast<uint32_t>(first), static_cast<uint32_t>(end), rowTopPx);
        first = end;
        rowTopPx += static_cast<int>(m_layout.LineHeight());
    }
}

void CHexPainter::DrawChar(int xPx, int rowTopPx, char ch)
{
    // drawText takes the baseline, so the ascent moves the glyph down from the row top.
    m_painter.drawText(QPoint(xPx, rowTopPx + m_metrics.ascent()), QString(QLatin1Char(ch)));
}

void CHexPainter::PaintAddresses(const HexFrame& frame)
{
    if (!frame.data || m_layout.Length() == 0)
        return;
    const CHexLayout::Rect& inner = m_layout.Inner();
    const int cw = static_cast<int>(m_layout.CharWidth());
    const int digits = static_cast<int>(m_layout.AddressDigits());
    const int leftPx = inner.left + m_layout.AddressLeft() - static_cast<int>(m_layout.HorzOffset());
    m_painter.fillRect(ToQRect(leftPx, inner.top, leftPx + digits * cw, inner.bottom), m_colours.addressBk);

    m_painter.setPen(m_colours.addressText);
    ForEachRow([&](uint32_t first, uint32_t, int rowTopPx) {
        for (int digit = 0; digit < digits; ++digit) {
            // With 8 digits, digit 5 of address 0x1A0 has shift 8 and shows 1. More than 8 digits
            // give shifts of 32 and up, which are undefined for a 32-bit value, so those leading
            // places print 0.
            const int shift = 4 * (digits - 1 - digit);
            const uint32_t nibble = shift < 32 ? (first >> shift) & 0x0F : 0;
            DrawChar(leftPx + digit * cw, rowTopPx, kHexDigits[nibble]);
        }
    });
}

void CHexPainter::PaintHex(const HexFrame& frame)
{
    if (!frame.data || m_layout.Length() == 0)
        return;
    const CHexLayout::Rect& inner = m_layout.Inner();
    const int cw = static_cast<int>(m_layout.CharWidth());
    const int lh = static_cast<int>(m_layout.LineHeight());
    const int x0 = m_layout.HexX();
    const int textRightPx = x0 + cw * (3 * static_cast<int>(m_layout.BytesPerRow()) - 1);
    m_painter.fillRect(ToQRect(x0, inner.top, textRightPx, inner.bottom), m_colours.hexBk);

    const bool hasSelection = frame.selBegin != CHexLayout::kNone && frame.selEnd != CHexLayout::kNone;
    const QColor& selBk = frame.focused ? m_colours.selBkFocus : m_colours.selBk;
    const QColor& selText = frame.focused ? m_colours.selTextFocus : m_colours.selText;

    // rowFirst fixes the columns, so a call for just part of a row puts its digits exactly over
    // those already drawn.
    auto drawBytes = [&](uint32_t first, uint32_t end, uint32_t rowFirst, int rowTopPx) {
        for (uint32_t pos = first; pos < end; ++pos) {
            const int xPx = x0 + 3 * static_cast<int>(pos - rowFirst) * cw;
            DrawChar(xPx, rowTopPx, kHexDigits[frame.data[pos] >> 4]);
            DrawChar(xPx + cw, rowTopPx, kHexDigits[frame.data[pos] & 0x0F]);
        }
    };

    ForEachRow([&](uint32_t first, uint32_t end, int rowTopPx) {
        m_painter.setPen(m_colours.hexText);
        drawBytes(first, end, first, rowTopPx);
        // Rows outside the inclusive selection are finished here. In the others the selected part
        // is filled over the normal text and drawn again in the selection colours.
        if (!hasSelection || frame.selEnd < first || frame.selBegin >= end)
            return;
        const uint32_t f = std::max(frame.selBegin, first);
        const uint32_t g = std::min(frame.selEnd, end - 1);
        // For selected columns 5 to 7 at cw 8 the span runs from x0 + 120 to x0 + 184, covering
        // the blanks between bytes but not the one after the last.
        const int xfPx = x0 + 3 * static_cast<int>(f - first) * cw;
        const int xgPx = x0 + (3 * static_cast<int>(g - first) + 2) * cw;
        m_painter.fillRect(ToQRect(xfPx, rowTopPx + 1, xgPx + 1, rowTopPx + lh), selBk);
        m_painter.save();
        // Intersecting keeps the clip set by Paint in force, so a selection scrolled partly out of
        // view cannot draw beyond the inner area.
        m_painter.setClipRect(ToQRect(xfPx, rowTopPx, xgPx, rowTopPx + lh), Qt::IntersectClip);
        m_painter.setPen(selText);
        drawBytes(f, g + 1, first, rowTopPx);
        m_painter.restore();
    });
}

void CHexPainter::PaintAscii(const HexFrame& frame)
{
    if (!frame.data || m_layout.Length() == 0)
        return;
    const CHexLayout::Rect& inner = m_layout.Inner();
    const int cw = static_cast<int>(m_layout.CharWidth());
    const int leftPx = inner.left + m_layout.AsciiLeft() - static_cast<int>(m_layout.HorzOffset());
    m_painter.fillRect(ToQRect(leftPx, inner.top, leftPx + m_layout.AsciiWidth(), inner.bottom),
                       m_colours.asciiBk);

    m_painter.setPen(m_colours.asciiText);
    ForEachRow([&](uint32_t first, uint32_t end, int rowTopPx) {
        for (uint32_t pos = first; pos < end; ++pos) {
            const uint8_t byte = frame.data[pos];
            const char ch = byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
            DrawChar(leftPx + static_cast<int>(pos - first) * cw, rowTopPx, ch);
        }
    });
}

void CHexPainter::InvertCaret(const CHexLayout::Rect& caret)
{
    m_painter.save();
    // This mode flips the destination pixels and ignores the source colour, so white has no effect
    // on the result. The restore brings back normal drawing.
    m_painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    m_painter.fillRect(ToQRect(caret.left, caret.top, caret.right, caret.bottom), Qt::white);
    m_painter.restore();
}
