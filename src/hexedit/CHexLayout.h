#pragma once
#include <cstdint>

// The geometry of the hex edit control, computed from plain numbers so that it can be checked
// without a window: the client size, the font's integer advance and line height, the settings
// and the buffer length go in; rows, columns, scroll limits, hit positions and the caret box come
// out. Every x and y is in client pixels; byte positions and counts are unsigned 32-bit, with
// kNone (all bits set) meaning "none".
class CHexLayout {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // Gap between the client edge and the inner rectangle that all drawing is relative to.
    static constexpr int kInsetPx = 5;
    // The row text is built for at most this many bytes, the address for at most this many digits.
    static constexpr uint32_t kMaxBytesPerRow = 341;
    static constexpr uint32_t kMaxAddressDigits = 31;

    // Client rectangle convention: right and bottom are exclusive.
    struct Rect {
        int left = 0, top = 0, right = 0, bottom = 0;
        int Width() const { return right - left; }
        int Height() const { return bottom - top; }
        bool Contains(int xPx, int yPx) const
        {
            return xPx >= left && xPx < right && yPx >= top && yPx < bottom;
        }
        bool operator==(const Rect&) const = default;
    };

    struct Settings {
        uint32_t addressDigits = 8;
        bool showAddress = false;
        bool showAscii = false;
        uint32_t bytesPerRowSetting = 16;
        bool autoBytesPerRow = false;
    };

    struct HitResult {
        uint32_t bytePos = 0;
        bool highDigit = true;
    };

    // Recomputes every layout number. The scroll position is kept but limited to the new maxima.
    void Calculate(int clientWidthPx, int clientHeightPx, int charWidthPx, int lineHeightPx,
                   const Settings& settings, uint32_t length);

    // Client point to the nearest digit's byte and digit; a point left of or beyond the columns is
    // taken as the first or last column of its row, a point below the rows as the last row.
    // Only meaningful for a buffer of length >= 1.
    HitResult HitTest(int xPx, int yPx) const;

    // The scroll positions that bring the inclusive byte range from..to into view; the current
    // ones where no scrolling is needed. The top row is not yet limited to MaxTopRow().
    uint32_t TopRowToShow(uint32_t fromByte, uint32_t toByte) const;
    uint32_t HorzOffsetToShow(uint32_t fromByte, uint32_t toByte) const;

    // The caret box over one digit: one character wide (clipped at the inner rectangle widened by
    // 2 pixels), one pixel below the row top and one pixel less than the row high. False when the
    // byte's row is not shown or the digit lies wholly outside.
    bool CaretRect(uint32_t bytePos, bool highDigit, Rect& out) const;

    // Left edge of the hex column after horizontal scrolling.
    int HexX() const { return m_rcInner.left + m_nHexLeft - static_cast<int>(m_nHorzOffset); }
    // Left edge of one digit of the byte in display column c.
    int DigitX(uint32_t column, bool highDigit) const;
    // Top of a buffer row on screen (negative or beyond the inner rectangle when scrolled away).
    int RowTop(uint32_t row) const;
    // The last byte the painting reaches: the rows from the top row down to the one holding it.
    uint32_t LastPaintedByte() const;
    uint32_t TotalRows() const;

    void SetTopRow(uint32_t row) { m_nTopRow = row < m_nMaxTopRow ? row : m_nMaxTopRow; }
    void SetHorzOffset(uint32_t px) { m_nHorzOffset = px < m_nMaxHorzOffset ? px : m_nMaxHorzOffset; }

    uint32_t FullRows() const { return m_nFullRows; }
    uint32_t LastRowHeight() const { return m_nLastRowHeight; }
    uint32_t Rows() const { return m_nRows; }
    uint32_t LineHeight() const { return m_nLineHeight; }
    uint32_t CharWidth() const { return m_nCharWidth; }
    uint32_t BytesPerRow() const { return m_nBytesPerRow; }
    int HexLeft() const { return m_nHexLeft; }
    int HexWidth() const { return m_nHexWidth; }
    int AsciiLeft() const { return m_nAsciiLeft; }
    int AsciiWidth() const { return m_nAsciiWidth; }
    int AddressLeft() const { return m_nAddressLeft; }
    int AddressWidth() const { return m_nAddressWidth; }
    uint32_t AddressDigits() const { return m_nAddressDigits; }
    int TotalWidth() const { return m_nTotalWidth; }
    const Rect& Inner() const { return m_rcInner; }
    uint32_t Length() const { return m_nLength; }
    uint32_t TopRow() const { return m_nTopRow; }
    uint32_t MaxTopRow() const { return m_nMaxTopRow; }
    uint32_t HorzOffset() const { return m_nHorzOffset; }
    uint32_t MaxHorzOffset() const { return m_nMaxHorzOffset; }

private:
    uint32_t ComputeBytesPerRow(const Settings& settings) const;

    uint32_t m_nFullRows = 0;
    uint32_t m_nLastRowHeight = 0;
    uint32_t m_nRows = 0;
    uint32_t m_nLineHeight = 0;
    uint32_t m_nCharWidth = 0;
    uint32_t m_nBytesPerRow = 0;
    int m_nHexLeft = 0;
    int m_nHexWidth = 0;
    int m_nAsciiLeft = 0;
    int m_nAsciiWidth = 0;
    int m_nAddressLeft = 0;
    int m_nAddressWidth = 0;
    uint32_t m_nAddressDigits = 0;
    int m_nTotalWidth = 0;
    Rect m_rcInner;
    uint32_t m_nLength = 0;
    uint32_t m_nTopRow = 0;
    uint32_t m_nMaxTopRow = 0;
    uint32_t m_nHorzOffset = 0;
    uint32_t m_nMaxHorzOffset = 0;
};
