/*
 * Edits a caller-owned byte buffer in place as rows of hex digits. Keys, mouse and timers become
 * calls to MoveCaret, SetCaret and TypeDigit, which work on one shared state: caret position and
 * digit half, an inclusive selection range and the anchor it grows from. Settings only mark the
 * layout dirty; whatever needs geometry goes through EnsureLayout first, which recomputes it on
 * demand and queues a scroll bar update. The layout holds the scroll position and the bars mirror
 * it with their signals blocked. Painting reads this state and changes none of it but the layout
 * and the back buffer.
 */
#include "hexedit/CHexEditBase.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleHints>
#include <QTimerEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>

#include "hexedit/HexClipboard.h"
#include "uibase/CommandIds.h"

namespace {

// Moves far enough to reach either end of any buffer; MoveCaret clamps them.
constexpr int64_t kMoveToEnd = 134217727;
constexpr int64_t kMoveToStart = -134217728;

QRect ToQRect(const CHexLayout::Rect& rc)
{
    return QRect(rc.left, rc.top, rc.Width(), rc.Height());
}

} // namespace

// Tries the candidates from the most to the least specific and returns the first that IsUsableFont
// accepts: the system's fixed font, a generic monospace request, then families by name.
std::optional<QFont> CHexEditBase::DefaultFont()
{
    const QFont systemFixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (IsUsableFont(systemFixed))
        return systemFixed;
    QFont monospace(QStringLiteral("monospace"));
    monospace.setStyleHint(QFont::TypeWriter);
    monospace.setFixedPitch(true);
    if (IsUsableFont(monospace))
        return monospace;
    // A system without a configured fixed font (a bare Wine prefix has none): the usual Windows
    // faces by name, then any installed family that is monospaced.
    QStringList families = {QStringLiteral("Consolas"), QStringLiteral("Courier New"),
                            QStringLiteral("Lucida Console"), QStringLiteral("Courier")};
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family))
            families.append(family);
    for (const QString& family : families) {
        // pointSize() is -1 for a font whose size was set in pixels, so 10 points stand in for it.
        QFont font(family, systemFixed.pointSize() > 0 ? systemFixed.pointSize() : 10);
        font.setFixedPitch(true);
        // QFont takes any family name and silently substitutes another face when it is not
        // installed. Comparing the resolved family with the requested one keeps such a substitute
        // from being accepted under the wrong name.
        if (QFontInfo(font).family().compare(family, Qt::CaseInsensitive) == 0 && IsUsableFont(font))
            return font;
    }
    return std::nullopt;
}

// Tests in order of cost: empty metrics reject the font, a reported fixed pitch accepts it, and
// only then are sample characters measured. Zero metrics have to go first, since a character cell
// without width or height gives no grid to lay out.
bool CHexEditBase::IsUsableFont(const QFont& font)
{
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(QLatin1Char('0')) <= 0 || metrics.height() <= 0)
        return false;
    if (QFontInfo(font).fixedPitch())
        return true;
    // Some font back ends do not report the pitch of a monospaced face (fontconfig's spacing is
    // missing for several of them), so measure: every character the control draws must share
    // one advance.
    const QFontMetricsF exact(font);
    // Measured in floating point because the integer metrics round: advances of 7.6 and 8.2 would
    // both read as 8 and hide a proportional font.
    const qreal advance = exact.horizontalAdvance(QLatin1Char('0'));
    for (const char c : {'1', '8', 'A', 'B', 'F', 'W', 'i', ' '})
        if (exact.horizontalAdvance(QLatin1Char(c)) != advance)
            return false;
    return true;
}

// The constructor does not check its font, so both Create functions do it before anything is
// allocated. A caller must be ready for nullptr.
CHexEditBase* CHexEditBase::Create(QWidget* parent)
{
    const std::optional<QFont> font = DefaultFont();
    return font ? new CHexEditBase(*font, parent) : nullptr;
}

CHexEditBase* CHexEditBase::Create(const QFont& font, QWidget* parent)
{
    return IsUsableFont(font) ? new CHexEditBase(font, parent) : nullptr;
}

CHexEditBase::CHexEditBase(const QFont& font, QWidget* parent)
    : QAbstractScrollArea(parent), m_font(font), m_colours(HexColours::FromPalette(palette()))
{
    setFocusPolicy(Qt::StrongFocus);
    // Both bars start hidden and are switched only by UpdateScrollBars. Qt's as-needed policy
    // would decide from the bars' ranges, which here trail the layout until the queued update has
    // run.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::IBeamCursor);
    // Every paint covers the whole client area, so nothing is erased beforehand.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    // The wheel and the right button over a scroll bar are the control's own: the bars would
    // otherwise scroll several rows per notch (and half notches) and offer their own menu.
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { OnScrollBarMoved(Qt::Vertical, value); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { OnScrollBarMoved(Qt::Horizontal, value); });
}

CHexEditBase::~CHexEditBase() = default;

// ---- settings ----------------------------------------------------------------------------------

void CHexEditBase::SetDataPtr(uint8_t* data, uint32_t length, bool redraw)
{
    // Cleared directly, before the new length is in place, because the old indexes may lie beyond
    // the new buffer. The bytes are not copied, so the caller has to keep them alive until another
    // pointer is set.
    m_nSelBegin = m_nSelEnd = m_nSelAnchor = kNone;
    m_pData = data;
    // A null pointer forces the length to 0, so length and pointer cannot disagree and HasBuffer
    // turns every edit away.
    m_nLength = data ? length : 0;
    m_bLayoutDirty = true;
    if (redraw)
        Repaint();
    SetCaret(0, true);
}

void CHexEditBase::SetAddressSize(uint32_t digits, bool redraw)
{
    // Only the low byte survives: 264 is 0x108 and becomes 8 digits, 256 becomes 0.
    m_settings.addressDigits = digits & 0xFF;
    m_bLayoutDirty = true;
    // SetCaret, reached through ReplaceCaret, recomputes the dirty layout when there is a buffer,
    // so the flag must be set before this call. Otherwise the caret box would be taken from the
    // old geometry.
    ReplaceCaret();
    if (redraw)
        Repaint();
}

void CHexEditBase::SetShowAddress(bool show, bool redraw)
{
    if (show == m_settings.showAddress)
        return;
    m_settings.showAddress = show;
    m_bLayoutDirty = true;
    ReplaceCaret();
    if (redraw)
        Repaint();
}

void CHexEditBase::SetShowAscii(bool show, bool redraw)
{
    if (show == m_settings.showAscii)
        return;
    m_settings.showAscii = show;
    m_bLayoutDirty = true;
    ReplaceCaret();
    if (redraw)
        Repaint();
}

void CHexEditBase::SetBytesPerRow(uint32_t count, bool automatic, bool redraw)
{
    if (count == m_settings.bytesPerRowSetting && automatic == m_settings.autoBytesPerRow)
        return;
    m_settings.bytesPerRowSetting = count;
    m_settings.autoBytesPerRow = automatic;
    m_bLayoutDirty = true;
    ReplaceCaret();
    if (redraw)
        Repaint();
}

void CHexEditBase::SetReadOnly(bool readOnly, bool redraw)
{
    m_bReadOnly = readOnly;
    if (redraw)
        Repaint();
}

bool CHexEditBase::SetFont(const QFont& font, bool redraw)
{
    // A refused font leaves the control untouched: the check comes before the first assignment, so
    // the layout never sees a font without a common advance.
    if (!IsUsableFont(font))
        return false;
    m_font = font;
    m_bLayoutDirty = true;
    // The caret box is ours to draw, so it must follow the new character size at once.
    ReplaceCaret();
    if (redraw)
        Repaint();
    return true;
}

// ---- layout and scrolling ----------------------------------------------------------------------

const CHexLayout& CHexEditBase::GetLayout()
{
    EnsureLayout();
    return m_layout;
}

void CHexEditBase::EnsureLayout()
{
    // The viewport can change size without a resize event reaching the control: when a scroll bar
    // is hidden while the control is being shown, the viewport's new size is never announced.
    if (m_bLayoutDirty || viewport()->size() != m_layoutViewportPx)
        CalculateLayout();
}

void CHexEditBase::CalculateLayout()
{
    // The flag and the viewport size are recorded together, as EnsureLayout compares both. Leaving
    // either out would make each later call recompute the layout.
    m_bLayoutDirty = false;
    m_layoutViewportPx = viewport()->size();
    const QFontMetrics metrics(m_font);
    m_layout.Calculate(viewport()->width(), viewport()->height(),
                       metrics.horizontalAdvance(QLatin1Char('0')), metrics.height(), m_settings, m_nLength);
    PostUpdateScrollBars();
}

void CHexEditBase::PostUpdateScrollBars()
{
    // The bars follow once the event in progress is done; one pending update is enough.
    if (m_bScrollBarUpdatePosted)
        return;
    m_bScrollBarUpdatePosted = true;
    // Queued, because changing a bar's policy can resize the viewport, which must not happen in
    // the middle of a paint or a caret move. With this object as context, Qt drops the call if the
    // control is destroyed first.
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before the update, not after it: the update can resize the viewport and so ask
        // for another one, and that request would be swallowed while the flag was still set.
        m_bScrollBarUpdatePosted = false;
        UpdateScrollBars();
    }, Qt::QueuedConnection);
}

void CHexEditBase::UpdateScrollBars()
{
    // Showing or hiding a bar resizes the viewport, and the resize recomputes the layout, so the
    // numbers are read only after the policy is set.
    QScrollBar* vertical = verticalScrollBar();
    if (m_layout.MaxTopRow() > 0) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // setRange and setValue would emit valueChanged and come back through OnScrollBarMoved as
        // if the user had scrolled. The blocker makes this a one-way copy from layout to bar.
        const QSignalBlocker blocker(vertical);
        vertical->setEnabled(true);
        vertical->setRange(0, static_cast<int>(m_layout.MaxTopRow()));
        vertical->setPageStep(static_cast<int>(m_layout.FullRows()));
        vertical->setSingleStep(1);
        vertical->setValue(static_cast<int>(m_layout.TopRow()));
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    // Handled second, because a vertical bar that has just appeared or gone can change the
    // viewport's width and with it the largest horizontal offset.
    QScrollBar* horizontal = horizontalScrollBar();
    if (m_layout.MaxHorzOffset() > 0) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        const QSignalBlocker blocker(horizontal);
        horizontal->setEnabled(true);
        horizontal->setRange(0, static_cast<int>(m_layout.MaxHorzOffset()));
        horizontal->setPageStep(m_layout.Inner().Width());
        horizontal->setSingleStep(static_cast<int>(m_layout.CharWidth()));
        horizontal->setValue(static_cast<int>(m_layout.HorzOffset()));
    } else {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

// Takes only the user's own movements of a bar, as the control's updates are made with signals
// blocked. The setters write the limited position back to the bar, which therefore cannot start a
// loop.
void CHexEditBase::OnScrollBarMoved(Qt::Orientation orientation, int value)
{
    if (!HasBuffer())
        return;
    const uint32_t position = static_cast<uint32_t>(std::max(0, value));
    if (orientation == Qt::Vertical)
        SetTopRow(position, true);
    else
        SetHorzOffset(position, true);
}

void CHexEditBase::SetTopRow(uint32_t row, bool redraw)
{
    EnsureLayout();
    // The limit is known only after EnsureLayout. Bar and layout then receive the same limited
    // row.
    row = std::min(row, m_layout.MaxTopRow());
    {
        const QSignalBlocker blocker(verticalScrollBar());
        verticalScrollBar()->setValue(static_cast<int>(row));
    }
    const bool changed = row != m_layout.TopRow();
    m_layout.SetTopRow(row);
    if (changed && redraw)
        Repaint();
    // Done even when the row stays the same and nothing is redrawn: the caret's box depends on the
    // top row, and SetCaret removes the caret when the layout has no box for it.
    ReplaceCaret();
}

void CHexEditBase::SetHorzOffset(uint32_t px, bool redraw)
{
    EnsureLayout();
    px = std::min(px, m_layout.MaxHorzOffset());
    {
        const QSignalBlocker blocker(horizontalScrollBar());
        horizontalScrollBar()->setValue(static_cast<int>(px));
    }
    const bool changed = px != m_layout.HorzOffset();
    m_layout.SetHorzOffset(px);
    // Unlike SetTopRow, this leaves the caret box alone when redraw is false. A caller that passes
    // false has to place the caret afterwards, as MoveCaret does with SetCaret after MakeVisible.
    if (changed && redraw) {
        Repaint();
        ReplaceCaret();
    }
}

void CHexEditBase::ScrollRows(int delta, bool redraw)
{
    EnsureLayout();
    // Computed in 64 bits, since the row is unsigned: one row up from row 0 gives -1 and is
    // clamped to 0, where 32-bit arithmetic would wrap to a huge row. SetTopRow applies the real
    // upper limit.
    const int64_t row = std::clamp<int64_t>(int64_t{m_layout.TopRow()} + delta, 0, kNone);
    SetTopRow(static_cast<uint32_t>(row), redraw);
}

// Asks the layout for the top row and the offset that show the range and scrolls only where they
// differ from the current ones. Both steps run without redraw, so a diagonal jump costs one
// repaint at the end.
void CHexEditBase::MakeVisible(uint32_t from, uint32_t to, bool redraw)
{
    EnsureLayout();
    const uint32_t row = m_layout.TopRowToShow(from, to);
    if (row != m_layout.TopRow())
        SetTopRow(row, false);
    const uint32_t px = m_layout.HorzOffsetToShow(from, to);
    if (px != m_layout.HorzOffset())
        SetHorzOffset(px, false);
    if (redraw)
        Repaint();
}

void CHexEditBase::Repaint()
{
    viewport()->update();
}

// ---- caret and selection -----------------------------------------------------------------------

void CHexEditBase::SetCaret(uint32_t pos, bool highDigit)
{
    // Position and digit half are stored before any test, so they hold without focus or while
    // scrolled out of view. ReplaceCaret uses them to bring the caret back later.
    m_nCaretPos = pos;
    m_bCaretHighDigit = highDigit;
    if (!HasBuffer()) {
        DestroyCaret();
        return;
    }
    EnsureLayout();

    CHexLayout::Rect caret;
    if (!hasFocus() || !m_layout.CaretRect(pos, highDigit, caret)) {
        DestroyCaret();
        return;
    }
    // An unchanged box keeps its blink phase and costs no repaint. Otherwise the old box is
    // repainted as well as the new one, or the old block would stay on screen.
    if (m_bCaretCreated && caret == m_rcCaret)
        return;
    viewport()->update(ToQRect(m_rcCaret));
    m_rcCaret = caret;
    m_bCaretCreated = true;
    RestartCaretBlink();
    viewport()->update(ToQRect(m_rcCaret));
}

// Removes only the visible block. m_nCaretPos and m_bCaretHighDigit stay, and m_rcCaret is still
// needed to repaint the place it leaves.
void CHexEditBase::DestroyCaret()
{
    if (!m_bCaretCreated)
        return;
    m_bCaretCreated = false;
    m_caretBlinkTimer.stop();
    viewport()->update(ToQRect(m_rcCaret));
}

void CHexEditBase::RestartCaretBlink()
{
    // A moved caret shows at once and blinks from there, as the platform caret does.
    m_bCaretVisiblePhase = true;
    // Qt gives the time of a whole on-and-off cycle, so the timer runs at half of it: 1000 ms
    // means a toggle every 500 ms. Zero or less means no blinking, and the caret stays lit.
    const int flashMs = QGuiApplication::styleHints()->cursorFlashTime();
    if (flashMs > 0)
        m_caretBlinkTimer.start(flashMs / 2, this);
    else
        m_caretBlinkTimer.stop();
}

CHexLayout::HitResult CHexEditBase::HitTest(const QPoint& clientPt)
{
    EnsureLayout();
    return m_layout.HitTest(clientPt.x(), clientPt.y());
}

// Moves by bytes while highDigit picks the half to land on; a delta of 0 only switches halves.
// Past the end the caret stops on the last byte's low digit, past the start on the first byte's
// high digit, whatever highDigit says. With 16 bytes and the caret on 10, +8 gives 18 and lands on
// 15, low digit.
void CHexEditBase::MoveCaret(int64_t delta, bool highDigit, bool extend)
{
    if (!HasBuffer())
        return;
    if (!extend)
        m_nSelAnchor = m_nSelBegin = m_nSelEnd = kNone;

    uint32_t pos = m_nCaretPos;
    if (delta > 0) {
        const int64_t target = int64_t{m_nCaretPos} + delta;
        if (target >= int64_t{m_nLength}) {
            pos = m_nLength - 1;
            highDigit = false;
        } else {
            pos = static_cast<uint32_t>(target);
        }
    } else if (delta < 0) {
        // Strictly greater, so a move that reaches byte 0 exactly keeps the requested digit: from
        // byte 3, -3 keeps it, while -4 forces the high digit.
        if (-delta > int64_t{m_nCaretPos}) {
            pos = 0;
            highDigit = true;
        } else {
            pos = static_cast<uint32_t>(int64_t{m_nCaretPos} + delta);
        }
    }

    // Extending needs an anchor, which keyPressEvent or a mouse press has set beforehand; without
    // one the selection stays as it is. Both ends are inclusive, so returning to the anchor leaves
    // one byte selected.
    if (extend && m_nSelAnchor != kNone) {
        m_nSelBegin = std::min(m_nSelAnchor, pos);
        m_nSelEnd = std::max(m_nSelAnchor, pos);
    }
    // Scrolling comes first, because SetCaret takes the caret box from the current scroll position
    // and drops the caret if it is out of view.
    MakeVisible(pos, pos, true);
    SetCaret(pos, highDigit);
}

bool CHexEditBase::TypeDigit(char32_t ch, bool extend)
{
    // SetCaret stores positions unchecked, so the caret is compared with the length here, before
    // the buffer is written.
    if (ch > 0xFF || !HasBuffer() || m_bReadOnly || m_nCaretPos >= m_nLength)
        return false;
    const char32_t c = (ch >= U'A' && ch <= U'Z') ? ch - U'A' + U'a' : ch;
    uint8_t value;
    if (c >= U'a' && c <= U'f')
        value = static_cast<uint8_t>(c - U'a' + 10);
    else if (c >= U'0' && c <= U'9')
        value = static_cast<uint8_t>(c - U'0');
    else
        return false;

    uint8_t& byte = m_pData[m_nCaretPos];
    // Each digit replaces one half and keeps the other: on 0x3C, typing A at the high digit gives
    // 0xAC, then 5 at the low digit gives 0xA5 and the caret goes to the next byte.
    if (m_bCaretHighDigit) {
        byte = static_cast<uint8_t>((byte & 0x0F) | (value << 4));
        MoveCaret(0, false, extend);
    } else {
        byte = static_cast<uint8_t>((byte & 0xF0) | value);
        // On the last byte this move is clamped to the same byte's low digit, so further typing
        // keeps overwriting that digit and never runs past the buffer.
        MoveCaret(+1, true, extend);
    }
    Repaint();
    // Set before the notification, since a receiver called directly by the signal may ask
    // WasLastChangeTyped at once.
    m_bLastChangeTyped = true;
    NotifyParent(kNotifyChange);
    return true;
}

// Ends are first moved onto the last byte, then put in order: with 16 bytes, 20 and 4 become 15
// and 4, then 4 and 15. An unchanged range returns early, without scrolling or repainting. The
// anchor is not touched.
void CHexEditBase::SetSelection(uint32_t begin, uint32_t end, bool makeVisible, bool redraw)
{
    if (begin == m_nSelBegin && end == m_nSelEnd)
        return;
    if (begin != kNone && begin >= m_nLength)
        begin = m_nLength - 1;
    if (end != kNone && end >= m_nLength)
        end = m_nLength - 1;
    if (begin != kNone && end != kNone && end < begin)
        std::swap(begin, end);
    m_nSelBegin = begin;
    m_nSelEnd = end;
    if (makeVisible && HasSelection())
        MakeVisible(begin, end, false);
    if (redraw)
        Repaint();
}

void CHexEditBase::SelectFromAnchorTo(uint32_t pos)
{
    if (m_nSelAnchor == kNone)
        return;
    m_nSelBegin = std::min(m_nSelAnchor, pos);
    m_nSelEnd = std::max(m_nSelAnchor, pos);
}

// ---- edit commands -----------------------------------------------------------------------------

void CHexEditBase::OnEditSelectAll()
{
    if (HasBuffer())
        SetSelection(0, m_nLength - 1, false, true);
}

void CHexEditBase::OnEditCopy()
{
    if (!HasSelection() || !HasBuffer())
        return;
    // The row width goes into the clipboard data, so a pending change of settings must reach the
    // layout first. The clipboard takes ownership of the object it is given.
    EnsureLayout();
    QGuiApplication::clipboard()->setMimeData(
        CreateClipboardData(m_pData, m_nSelBegin, m_nSelEnd, m_layout.BytesPerRow()));
}

void CHexEditBase::OnEditPaste()
{
    if (m_bReadOnly || !HasBuffer())
        return;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // Only the editor's own binary format is taken; clipboard content that offers plain text alone
    // is ignored.
    if (!mime || !mime->hasFormat(BinaryDataMimeType()))
        return;
    QByteArray bytes;
    if (!DecodeBinaryData(mime->data(BinaryDataMimeType()), bytes))
        return;

    // A selection supplies just the starting point; its length does not limit the paste. With 16
    // bytes, a start at 12 and 10 bytes on the clipboard, 4 are written, to 12 through 15. The
    // test that follows keeps the subtraction from wrapping.
    const uint32_t pos = HasSelection() ? m_nSelBegin : m_nCaretPos;
    if (pos >= m_nLength)
        return;
    // The paste overwrites as many bytes as it brings, cut at the end of the buffer.
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(bytes.size()), m_nLength - pos));
    // An empty block changes nothing: no write, no move, no notification.
    if (count == 0)
        return;
    std::memcpy(m_pData + pos, bytes.constData(), count);

    // The written block becomes the selection and the caret goes to its last low digit. The caret
    // is placed after the scroll, as in MoveCaret.
    SetSelection(pos, pos + count - 1, true, false);
    SetCaret(pos + count - 1, false);
    Repaint();
    m_bLastChangeTyped = false;
    NotifyParent(kNotifyChange);
}

// ---- context menu ------------------------------------------------------------------------------

std::unique_ptr<QMenu> CHexEditBase::CreateContextMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    QAction* copy = menu->addAction(m_strCopy);
    copy->setData(static_cast<uint>(ID_EDIT_COPY));
    copy->setEnabled(HasSelection());
    connect(copy, &QAction::triggered, this, &CHexEditBase::OnEditCopy);

    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QAction* paste = menu->addAction(m_strPaste);
    paste->setData(static_cast<uint>(ID_EDIT_PASTE));
    // The state is fixed when the menu is built. OnEditPaste tests again when it is triggered,
    // because the clipboard can change while the menu is open.
    paste->setEnabled(!m_bReadOnly && mime && mime->hasFormat(BinaryDataMimeType()));
    connect(paste, &QAction::triggered, this, &CHexEditBase::OnEditPaste);

    OnExtendContextMenu(menu.get());
    return menu;
}

void CHexEditBase::OnExtendContextMenu(QMenu* /*menu*/) {}

void CHexEditBase::contextMenuEvent(QContextMenuEvent* event)
{
    QPoint globalPt;
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // A menu opened from the keyboard has no meaningful pointer position, so it appears at the
        // inset corner and leaves caret and selection alone.
        globalPt = viewport()->mapToGlobal(QPoint(CHexLayout::kInsetPx, CHexLayout::kInsetPx));
    } else {
        globalPt = event->globalPos();
        if (HasBuffer()) {
            // Mapped from the global position, since the event may have been passed on by
            // eventFilter with coordinates local to a scroll bar.
            const CHexLayout::HitResult hit = HitTest(viewport()->mapFromGlobal(globalPt));
            // A click inside the selection keeps it, so that Copy can act on it. A click elsewhere
            // drops it and moves the caret to the byte under the pointer.
            if (!HasSelection() || hit.bytePos < m_nSelBegin || hit.bytePos > m_nSelEnd) {
                if (HasSelection())
                    SetSelection(kNone, kNone, false, true);
                SetCaret(hit.bytePos, true);
            }
        }
    }
    event->accept();
    std::unique_ptr<QMenu> menu = CreateContextMenu();
    // exec returns only once the menu is closed, so the menu outlives its use and is destroyed on
    // leaving this function.
    menu->exec(globalPt);
}

// ---- auto-scroll and notification --------------------------------------------------------------

void CHexEditBase::StartAutoScroll(const QPoint& clientPt, int direction, uint16_t interval)
{
    if (!HasBuffer())
        return;
    m_ptLastMouse = clientPt;
    m_nAutoScrollDir = direction;
    m_nAutoScrollReload = interval;
    // While the timer runs, a new call changes point, direction and speed but not the countdown.
    // Restarting it with each mouse move would hold the scrolling back for as long as the mouse
    // keeps moving.
    if (m_bAutoScrollTimer)
        return;
    m_bAutoScrollTimer = true;
    m_nAutoScrollCountdown = interval;
    m_autoScrollTimer.start(kAutoScrollPeriodMs, this);
}

void CHexEditBase::StopAutoScroll()
{
    if (!m_bAutoScrollTimer)
        return;
    m_bAutoScrollTimer = false;
    m_autoScrollTimer.stop();
}

void CHexEditBase::OnAutoScrollTimer()
{
    if (!HasBuffer() || !m_bAutoScrollTimer)
        return;
    // The countdown must pass through zero, so an interval of 7 scrolls on every 8th tick, that is
    // every 40 ms at 5 ms a tick.
    if (m_nAutoScrollCountdown > 0) {
        --m_nAutoScrollCountdown;
        return;
    }
    m_nAutoScrollCountdown = m_nAutoScrollReload;
    ScrollRows(m_nAutoScrollDir, false);
    // The last mouse position is tested again after the scroll, because another row now lies under
    // it. That is how the selection grows while the mouse is held still.
    const CHexLayout::HitResult hit = HitTest(m_ptLastMouse);
    SetCaret(hit.bytePos, hit.highDigit);
    SelectFromAnchorTo(hit.bytePos);
    Repaint();
}

void CHexEditBase::NotifyParent(unsigned code)
{
    if (parentWidget())
        emit ParentNotify(code);
}

// ---- events ------------------------------------------------------------------------------------

bool CHexEditBase::event(QEvent* event)
{
    // Ctrl+A, Ctrl+C and Ctrl+V act on the control whenever it has the focus, whatever the
    // application's menus bind to the same keys.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key as an ordinary key press instead of
        // firing a shortcut; keyPressEvent then runs the command.
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::ControlModifier)
            && (key->key() == Qt::Key_A || key->key() == Qt::Key_C || key->key() == Qt::Key_V)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool CHexEditBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == verticalScrollBar() || watched == horizontalScrollBar()) {
        if (event->type() == QEvent::Wheel) {
            wheelEvent(static_cast<QWheelEvent*>(event));
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            contextMenuEvent(static_cast<QContextMenuEvent*>(event));
            return true;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void CHexEditBase::paintEvent(QPaintEvent* /*event*/)
{
    EnsureLayout();
    const QSize size = viewport()->size();
    const qreal ratio = viewport()->devicePixelRatioF();
    // Drawn off-screen and copied in one operation, so nothing flickers.
    if (m_backBuffer.size() != size * ratio || m_backBuffer.devicePixelRatio() != ratio) {
        // The image is sized in device pixels and told the ratio, so drawing stays in logical
        // units: 400 x 300 at ratio 2 needs 800 x 600. Without the ratio the content would fill
        // only a quarter of it.
        m_backBuffer = QImage(size * ratio, QImage::Format_RGB32);
        m_backBuffer.setDevicePixelRatio(ratio);
    }
    {
        // The inner scope ends this painter before the image is copied to the viewport.
        QPainter imagePainter(&m_backBuffer);
        HexFrame frame;
        frame.data = m_pData;
        frame.showAddress = m_settings.showAddress;
        frame.showAscii = m_settings.showAscii;
        frame.selBegin = m_nSelBegin;
        frame.selEnd = m_nSelEnd;
        frame.focused = hasFocus();
        frame.caretShown = m_bCaretCreated && m_bCaretVisiblePhase;
        frame.caret = m_rcCaret;
        CHexPainter(imagePainter, m_layout, m_font, m_colours).Paint(size.width(), size.height(), frame);
    }
    QPainter(viewport()).drawImage(0, 0, m_backBuffer);
}

void CHexEditBase::resizeEvent(QResizeEvent* /*event*/)
{
    // Layout first: the caret box and the bars' ranges are both read from it.
    CalculateLayout();
    ReplaceCaret();
    UpdateScrollBars();
}

void CHexEditBase::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    // The scroll position is applied by SetTopRow and SetHorzOffset; the viewport never moves.
}

void CHexEditBase::wheelEvent(QWheelEvent* event)
{
    // One row per notch of 120, upward for a positive delta. Smaller steps (touchpads, fine
    // wheels) add up until they make a notch; a turn the other way starts the count afresh.
    const int delta = event->angleDelta().y();
    if ((delta > 0 && m_nWheelRemainder < 0) || (delta < 0 && m_nWheelRemainder > 0))
        m_nWheelRemainder = 0;
    const int64_t total = int64_t{m_nWheelRemainder} + delta;
    const int64_t notches = total / kWheelNotch;
    // Division truncates toward zero, so the remainder keeps the sign of the turn: three steps of
    // 50 make 150, one row and 30 left over; -150 leaves -30. The reversal test above relies on
    // that sign.
    m_nWheelRemainder = static_cast<int>(total - notches * kWheelNotch);
    if (notches != 0)
        ScrollRows(static_cast<int>(-notches), true);
    event->accept();
}

bool CHexEditBase::HandleNavigationKey(int key, bool shift)
{
    EnsureLayout();
    const int64_t n = m_layout.BytesPerRow();
    // A page is one row less than the rows shown, so one row stays in common: 20 rows of 16 bytes
    // move by 304 bytes.
    const int64_t pageBytes = (int64_t{m_layout.Rows()} - 1) * n;
    switch (key) {
    case Qt::Key_PageUp: MoveCaret(-pageBytes, m_bCaretHighDigit, shift); return true;
    case Qt::Key_PageDown: MoveCaret(pageBytes, m_bCaretHighDigit, shift); return true;
    case Qt::Key_End: MoveCaret(kMoveToEnd, false, shift); return true;
    case Qt::Key_Home: MoveCaret(kMoveToStart, true, shift); return true;
    case Qt::Key_Left:
        // Left and Right step by digit, not by byte: from the high digit of byte 5, Left goes to
        // the low digit of byte 4, and from there to its high digit. On byte 0 the clamp in
        // MoveCaret keeps the high digit.
        if (m_bCaretHighDigit)
            MoveCaret(-1, false, shift);
        else
            MoveCaret(0, true, shift);
        return true;
    case Qt::Key_Right:
        if (m_bCaretHighDigit)
            MoveCaret(0, false, shift);
        else
            MoveCaret(+1, true, shift);
        return true;
    // Up from the first row does not keep the column: the clamp puts the caret on byte 0. Down
    // near the end likewise stops on the last byte.
    case Qt::Key_Up: MoveCaret(-n, m_bCaretHighDigit, shift); return true;
    case Qt::Key_Down: MoveCaret(n, m_bCaretHighDigit, shift); return true;
    default: return false;
    }
}

void CHexEditBase::keyPressEvent(QKeyEvent* event)
{
    // Every key stays with the control, taken or not.
    event->accept();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    // Keys held with Alt or Meta belong to the menus and the system: they neither move the caret
    // nor type.
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
        return;
    if (ctrl) {
        switch (event->key()) {
        case Qt::Key_A: OnEditSelectAll(); return;
        case Qt::Key_C: OnEditCopy(); return;
        case Qt::Key_V: OnEditPaste(); return;
        default: break;
        }
    }
    // The anchor must exist before the caret moves, or MoveCaret would have nothing to extend
    // from. It is set only when missing, so repeated Shift moves grow from the same byte until a
    // plain move clears it.
    if (shift && m_nSelAnchor == kNone)
        m_nSelAnchor = m_nCaretPos;
    if (HandleNavigationKey(event->key(), shift))
        return;
    // Ctrl with a key types nothing.
    if (ctrl)
        return;
    for (const QChar ch : event->text()) {
        if (ch.unicode() != '\b')
            TypeDigit(ch.unicode(), shift);
    }
}

bool CHexEditBase::focusNextPrevChild(bool next)
{
    // Tab goes round the tab stops of the control's own parent, wrapping at its ends: in a form
    // that holds nothing else the focus stays here rather than leaving for the rest of the window.
    QWidget* parent = parentWidget();
    if (!parent)
        return QAbstractScrollArea::focusNextPrevChild(next);
    for (QWidget* w = next ? nextInFocusChain() : previousInFocusChain(); w && w != this;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        // Skips the control's own children, such as its scroll bars, and whatever is hidden,
        // disabled or not a tab stop. The focus chain is circular, so the loop ends when it comes
        // back to this control.
        if (w != parent && parent->isAncestorOf(w) && !isAncestorOf(w) && w->isVisibleTo(parent)
            && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // Reports success although the focus did not move; false would let the Tab key go on to other
    // handling.
    return true;
}

void CHexEditBase::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // Focus is taken before the caret is placed, because SetCaret shows no caret without it.
    setFocus(Qt::MouseFocusReason);
    if (!HasBuffer())
        return;
    const QPoint pt = event->position().toPoint();
    const CHexLayout::HitResult hit = HitTest(pt);
    SetCaret(hit.bytePos, hit.highDigit);

    // The selection starts only once the pointer leaves this box around the press.
    const int cx = QGuiApplication::styleHints()->startDragDistance();
    const int cy = cx;
    // The odd pixel goes to the right and the bottom, so the box is exactly the drag distance
    // wide: 5 gives 2 to the left and 3 to the right.
    m_rcDragStart = {pt.x() - cx / 2, pt.y() - cy / 2, pt.x() + cx / 2 + cx % 2, pt.y() + cy / 2 + cy % 2};
    m_nSelBegin = m_nSelEnd = kNone;
    // Only the anchor is set, so a plain click selects nothing, yet a drag or a Shift move that
    // follows extends from the clicked byte.
    m_nSelAnchor = hit.bytePos;
}

void CHexEditBase::mouseMoveEvent(QMouseEvent* event)
{
    if (!HasBuffer() || !(event->buttons() & Qt::LeftButton) || m_nSelAnchor == kNone)
        return;
    const QPoint pt = event->position().toPoint();
    if (m_rcDragStart.Contains(pt.x(), pt.y()))
        return;
    // Once the pointer has left the box, the box is given up, so that dragging back toward the
    // press shrinks the selection instead of being ignored.
    m_rcDragStart = {-1, -1, -1, -1};

    EnsureLayout();
    const CHexLayout::Rect& inner = m_layout.Inner();
    if (!inner.Contains(pt.x(), pt.y())) {
        // The further beyond the edge, the faster: every 8th tick near it, every 2nd from 29 px on.
        if (pt.y() < inner.top) {
            // 14 px above the edge gives 15 / 5 = 3 steps and interval 4: a row every 5th tick, or
            // 25 ms.
            const int steps = (inner.top - pt.y() + 1) / 5;
            StartAutoScroll(pt, -1, static_cast<uint16_t>(7 - std::min(steps, 6)));
        } else if (pt.y() > inner.bottom) {
            const int steps = (pt.y() - inner.bottom + 1) / 5;
            StartAutoScroll(pt, +1, static_cast<uint16_t>(7 - std::min(steps, 6)));
        }
        // Leaving by the left or right side alone starts no scrolling, but the point is still
        // recorded, so a timer already running uses the latest position.
        m_ptLastMouse = pt;
    } else {
        StopAutoScroll();
    }

    const CHexLayout::HitResult hit = HitTest(pt);
    SetCaret(hit.bytePos, hit.highDigit);
    SelectFromAnchorTo(hit.bytePos);
    Repaint();
}

void CHexEditBase::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    StopAutoScroll();
    // A press clears the selection without a full repaint; this one removes the old highlight
    // after a plain click.
    Repaint();
}

void CHexEditBase::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (!HasBuffer())
        return;
    const CHexLayout::HitResult hit = HitTest(event->position().toPoint());
    SetCaret(hit.bytePos, hit.highDigit);
    // Both ends are inclusive, so equal ends select the one byte under the pointer.
    m_nSelBegin = m_nSelEnd = hit.bytePos;
    Repaint();
}

void CHexEditBase::timerEvent(QTimerEvent* event)
{
    // A stopped QBasicTimer has the id 0, which no timer event carries, so only a running timer
    // can match here.
    if (event->timerId() == m_autoScrollTimer.timerId()) {
        OnAutoScrollTimer();
    } else if (event->timerId() == m_caretBlinkTimer.timerId()) {
        m_bCaretVisiblePhase = !m_bCaretVisiblePhase;
        if (m_bCaretCreated)
            viewport()->update(ToQRect(m_rcCaret));
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void CHexEditBase::focusInEvent(QFocusEvent* /*event*/)
{
    if (!HasBuffer())
        return;
    // The caret was removed when the focus left; this rebuilds it from the stored position,
    // provided the layout has a box for it.
    ReplaceCaret();
    Repaint();
}

void CHexEditBase::focusOutEvent(QFocusEvent* event)
{
    // The context menu's popup leaves the focus here, so caret and colours stay.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    DestroyCaret();
    QAbstractScrollArea::focusOutEvent(event);
    Repaint();
}
