#pragma once
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "hexedit/CHexLayout.h"
#include "hexedit/CHexPainter.h"

class QMenu;

// A hex editor over a byte buffer owned by the caller: rows of two-digit hex numbers, each headed
// by its address, overwritten in place one digit at a time. The buffer's length never changes.
// The viewport is the client area; the geometry lives in CHexLayout, the drawing in CHexPainter.
//
// A control is made only with a usable fixed-pitch font: Create returns nullptr when none can be
// had, and the caller shows no editor (nothing is thrown).
class CHexEditBase : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr uint32_t kNone = CHexLayout::kNone;
    // Notification code of a change to the buffer (the platform's edit-change code).
    static constexpr unsigned kNotifyChange = 0x300;
    static constexpr int kAutoScrollPeriodMs = 5;
    // Wheel delta of one notch: one row.
    static constexpr int kWheelNotch = 120;

    // The platform's fixed-pitch font, else the font database's monospace face; nullopt when
    // neither resolves to a fixed-pitch font with a non-zero advance and height.
    static std::optional<QFont> DefaultFont();
    // True for a font the control can lay out: fixed pitch, non-zero advance and height.
    static bool IsUsableFont(const QFont& font);

    // nullptr when no usable font is available. The parent owns the control.
    static CHexEditBase* Create(QWidget* parent = nullptr);
    static CHexEditBase* Create(const QFont& font, QWidget* parent);

    ~CHexEditBase() override;

    // Settings. A true redraw repaints the whole control.
    // Shows a buffer the control does not own: clears selection and anchor, caret on byte 0.
    void SetDataPtr(uint8_t* data, uint32_t length, bool redraw);
    // Only the low 8 bits count; more than 31 digits are shown as 31.
    void SetAddressSize(uint32_t digits, bool redraw);
    void SetShowAddress(bool show, bool redraw);
    void SetShowAscii(bool show, bool redraw);
    // count is limited to 1..341 bytes per row.
    void SetBytesPerRow(uint32_t count, bool automatic, bool redraw);
    virtual void SetReadOnly(bool readOnly, bool redraw);
    // A font that is not fixed-pitch is ignored (returns false) and the current font stays. The
    // control keeps its own font: a font set on a parent widget never reaches it.
    bool SetFont(const QFont& font, bool redraw);
    const QFont& GetFont() const { return m_font; }

    uint8_t* GetDataPtr() const { return m_pData; }
    uint32_t GetLength() const { return m_nLength; }
    bool IsReadOnly() const { return m_bReadOnly; }
    const HexColours& GetColours() const { return m_colours; }

    // Scrolling. Positions are limited to the layout's maxima.
    void SetTopRow(uint32_t row, bool redraw);
    void SetHorzOffset(uint32_t px, bool redraw);
    void ScrollRows(int delta, bool redraw);
    // Scrolls so that the inclusive byte range is in view.
    void MakeVisible(uint32_t from, uint32_t to, bool redraw);
    void CalculateLayout();
    void UpdateScrollBars();
    // The layout, recomputed first when a setting, the font or the buffer changed.
    const CHexLayout& GetLayout();

    // Caret and selection.
    void SetCaret(uint32_t pos, bool highDigit);
    // Moves by a signed byte count, clamped to the buffer; without extend the selection is cleared,
    // with it the selection runs from the anchor to the new position.
    void MoveCaret(int64_t delta, bool highDigit, bool extend = false);
    CHexLayout::HitResult HitTest(const QPoint& clientPt);
    // Writes one hex digit at the caret; false (nothing changed, nothing sent) for anything else.
    bool TypeDigit(char32_t ch, bool extend = false);
    // kNone, kNone clears the selection; ends beyond the buffer are moved onto its last byte.
    void SetSelection(uint32_t begin, uint32_t end, bool makeVisible, bool redraw);
    bool HasSelection() const { return m_nSelBegin != kNone && m_nSelEnd != kNone; }
    uint32_t GetSelBegin() const { return m_nSelBegin; }
    uint32_t GetSelEnd() const { return m_nSelEnd; }
    uint32_t GetSelAnchor() const { return m_nSelAnchor; }
    uint32_t GetCaretPos() const { return m_nCaretPos; }
    bool IsCaretHighDigit() const { return m_bCaretHighDigit; }
    // The caret exists while the control has the focus and the caret's row is shown.
    bool IsCaretCreated() const { return m_bCaretCreated; }
    const CHexLayout::Rect& GetCaretRect() const { return m_rcCaret; }

    // The edit commands; also reachable by Ctrl+A, Ctrl+C, Ctrl+V and the context menu.
    void OnEditSelectAll();
    void OnEditCopy();
    void OnEditPaste();

    // The two-item context menu (Copy, Paste) with its enable states, after OnExtendContextMenu.
    std::unique_ptr<QMenu> CreateContextMenu();
    virtual void OnExtendContextMenu(QMenu* menu);

    // Drag auto-scroll: one row per interval + 1 ticks of a 5-millisecond timer.
    void StartAutoScroll(const QPoint& clientPt, int direction, uint16_t interval);
    void StopAutoScroll();
    bool IsAutoScrolling() const { return m_bAutoScrollTimer; }
    // One tick of the auto-scroll timer.
    void OnAutoScrollTimer();

    void NotifyParent(unsigned code);
    // Whether the last change was a typed digit (else a paste).
    bool WasLastChangeTyped() const { return m_bLastChangeTyped; }

signals:
    // Sent synchronously to the parent after each accepted digit and each paste of at least one byte.
    void ParentNotify(unsigned code);

protected:
    CHexEditBase(const QFont& font, QWidget* parent);

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool HasBuffer() const { return m_pData && m_nLength > 0; }
    void EnsureLayout();
    void Repaint();
    void ReplaceCaret() { SetCaret(m_nCaretPos, m_bCaretHighDigit); }
    void DestroyCaret();
    void RestartCaretBlink();
    void PostUpdateScrollBars();
    bool HandleNavigationKey(int key, bool shift);
    void OnScrollBarMoved(Qt::Orientation orientation, int value);
    void SelectFromAnchorTo(uint32_t pos);

    uint8_t* m_pData = nullptr;
    uint32_t m_nLength = 0;
    CHexLayout::Settings m_settings;
    CHexLayout m_layout;
    bool m_bLayoutDirty = true;
    // The viewport size the layout was made for.
    QSize m_layoutViewportPx;

    uint32_t m_nSelBegin = kNone;
    uint32_t m_nSelEnd = kNone;
    uint32_t m_nSelAnchor = kNone;
    uint32_t m_nCaretPos = 0;
    bool m_bCaretHighDigit = true;

    // The caret is drawn by the control as an inverted block; the blink timer only toggles it.
    bool m_bCaretCreated = false;
    bool m_bCaretVisiblePhase = true;
    CHexLayout::Rect m_rcCaret;
    QBasicTimer m_caretBlinkTimer;

    bool m_bReadOnly = false;
    bool m_bLastChangeTyped = false;
    QFont m_font;
    HexColours m_colours;
    QString m_strCopy = QStringLiteral("Copy");
    QString m_strPaste = QStringLiteral("Paste");

    CHexLayout::Rect m_rcDragStart;
    QPoint m_ptLastMouse;
    int m_nAutoScrollDir = 0;
    uint16_t m_nAutoScrollReload = 0;
    uint16_t m_nAutoScrollCountdown = 0;
    bool m_bAutoScrollTimer = false;
    QBasicTimer m_autoScrollTimer;

    // The off-screen image each frame is drawn into, kept while the client size stays.
    QImage m_backBuffer;
    bool m_bScrollBarUpdatePosted = false;
    // Wheel delta not yet worth a whole row, with its direction.
    int m_nWheelRemainder = 0;
};
