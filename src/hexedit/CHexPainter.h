#pragma once
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <cstdint>

#include "hexedit/CHexLayout.h"

class QPainter;
class QPalette;

// The colour table of the hex edit control. The fixed colours are the control's own; the four
// selection colours come from the platform palette, read once when the control is made.
struct HexColours {
    QColor addressBk{0, 0, 160};
    QColor addressText{192, 192, 192};
    QColor asciiBk{0, 20, 0};
    QColor asciiText{0, 255, 0};
    QColor hexText{252, 252, 84};
    QColor hexBk{0, 0, 160};
    QColor windowBk{0, 0, 160};
    QColor selText;      // selection while the control lacks the focus
    QColor selBk;
    QColor selTextFocus; // selection while the control has the focus
    QColor selBkFocus;

    static HexColours FromPalette(const QPalette& palette);
};

// What one frame of the control shows besides its layout.
struct HexFrame {
    const uint8_t* data = nullptr;
    bool showAddress = false;
    bool showAscii = false;
    uint32_t selBegin = CHexLayout::kNone; // inclusive; none unless both are set
    uint32_t selEnd = CHexLayout::kNone;
    bool focused = false;
    bool caretShown = false;               // the caret box is inverted when set
    CHexLayout::Rect caret;
};

// Draws the control's client area. Every character is placed at its computed column, so the
// text stays aligned with the selection and the caret when the font's true advance is fractional.
class CHexPainter {
public:
    CHexPainter(QPainter& painter, const CHexLayout& layout, const QFont& font, const HexColours& colours);

    // The whole client area: background, columns, selection, caret.
    void Paint(int clientWidthPx, int clientHeightPx, const HexFrame& frame);

    void PaintAddresses(const HexFrame& frame);
    void PaintHex(const HexFrame& frame);
    void PaintAscii(const HexFrame& frame);
    void InvertCaret(const CHexLayout::Rect& caret);

private:
    void DrawChar(int xPx, int rowTopPx, char ch);
    // Calls draw(rowFirstByte, rowEndByte, rowTopPx) for each row the painting reaches; rowEndByte
    // is one past the row's last byte.
    template <typename Draw> void ForEachRow(Draw draw) const;

    QPainter& m_painter;
    const CHexLayout& m_layout;
    QFont m_font;
    QFontMetrics m_metrics;
    const HexColours& m_colours;
};
