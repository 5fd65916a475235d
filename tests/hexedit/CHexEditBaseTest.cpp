/*
 * Drives the hex edit control in a shown window with synthetic key, mouse, wheel and context menu
 * events, then checks its state, the painted pixels and the bytes themselves. The control edits
 * the vector it was given in place, so a test compares m_data directly. Qt Test runs init before
 * and cleanup after each test function, and again for each row of a matching _data function, so
 * each case starts from a new control, 270 zero bytes and an empty clipboard. The expected pixel
 * numbers rest on one font, whose measures initTestCase checks before the rest runs.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <memory>
#include <vector>

#include "hexedit/CHexEditBase.h"
#include "hexedit/HexClipboard.h"

namespace {

// Stands for "no position": the anchor reads as kNone without a selection, and paste rows pass it
// for both ends to start without one.
constexpr uint32_t kNone = CHexEditBase::kNone;

// DejaVu Sans Mono at 12 pixels: an advance of 7 (7.22 unrounded) and a line height of 14.
QFont TestFont()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    // A pixel size, unlike a point size, does not depend on the screen's resolution, so the widths
    // expected below hold on other screens.
    font.setPixelSize(12);
    return font;
}

// A null argument leaves its format off the clipboard, while an empty one that is not null would
// still be set. The tests use this to offer text without a binary block.
void PutOnClipboard(const QByteArray& block, const QString& text = QString())
{
    auto* mime = new QMimeData;
    if (!block.isNull())
        mime->setData(BinaryDataMimeType(), block);
    if (!text.isNull())
        mime->setText(text);
    // The clipboard takes ownership of the object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
}

// Gives a block in the clipboard's binary form: a 32-bit count, low byte first, then the bytes.
// Block({4, 5}) is 02 00 00 00 04 05.
QByteArray Block(const std::vector<uint8_t>& bytes)
{
    return EncodeBinaryData(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

} // namespace

// The control with the binary data view's settings over a 270-byte buffer of zeros, 10 full rows
// high (inner height 140), focused in a shown window.
class CHexEditBaseTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_host;
    // A child of m_host, which owns and deletes it; cleanup clears this pointer after the host is
    // gone.
    CHexEditBase* m_edit = nullptr;
    // The control keeps working on this storage after SetDataPtr, so the vector must not be
    // resized while a control points to it.
    std::vector<uint8_t> m_data;

    const CHexLayout& Layout() { return m_edit->GetLayout(); }

    // A point inside the left half of a digit, which HitTest gives back as that digit.
    QPoint DigitPoint(uint32_t pos, bool highDigit)
    {
        // With 16 bytes per row, byte 35 lies in row 2, column 3. One pixel in from the digit's
        // left edge and 7 down, half the line height of 14, stays clear of the cell's borders.
        const CHexLayout& layout = Layout();
        const uint32_t n = layout.BytesPerRow();
        return QPoint(layout.DigitX(pos % n, highDigit) + 1, layout.RowTop(pos / n) + 7);
    }
    // The middle of the blank after the byte in display column `column` of a buffer row.
    QPoint BlankPoint(uint32_t row, uint32_t column)
    {
        // The low digit's left edge plus its width of 7 is where the blank starts, and 3 more is
        // near its middle. No digit is drawn there, so a painted pixel shows the background
        // colour.
        return QPoint(Layout().DigitX(column, false) + 7 + 3, Layout().RowTop(row) + 7);
    }

    void Mouse(QEvent::Type type, const QPoint& pt, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // sendEvent delivers at once, so callers can check the control right after the call
        // without running the event loop.
        QWidget* viewport = m_edit->viewport();
        QMouseEvent event(type, pt, viewport->mapToGlobal(pt), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    void Press(const QPoint& pt) { Mouse(QEvent::MouseButtonPress, pt, Qt::LeftButton, Qt::LeftButton); }
    // Qt reports a move with no changed button and the held one in the button state; a release is
    // the reverse, with no button left held.
    void Drag(const QPoint& pt) { Mouse(QEvent::MouseMove, pt, Qt::NoButton, Qt::LeftButton); }
    void Release(const QPoint& pt) { Mouse(QEvent::MouseButtonRelease, pt, Qt::LeftButton, Qt::NoButton); }

    QImage Grab() { return m_edit->viewport()->grab().toImage(); }

    // Sends a context menu event and closes the menu it opens; returns the menu's position.
    QPoint OpenContextMenu(QContextMenuEvent::Reason reason, const QPoint& clientPt)
    {
        QPoint menuPos(-1, -1);
        // Queued before the event is sent: an open menu runs its own event loop, and sendEvent
        // returns after the menu closes. The timer fires inside that loop and ends it; queued
        // afterwards, it would come too late.
        QTimer::singleShot(0, this, [&menuPos] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                menuPos = menu->pos();
                menu->close();
            }
        });
        QWidget* target = reason == QContextMenuEvent::Keyboard ? static_cast<QWidget*>(m_edit) : m_edit->viewport();
        QContextMenuEvent event(reason, clientPt, target->mapToGlobal(clientPt));
        QApplication::sendEvent(target, &event);
        return menuPos;
    }

private slots:
    void initTestCase()
    {
        // If the font is missing and another takes its place, these checks fail first; Qt Test
        // then skips the test functions instead of failing many pixel comparisons.
        const QFontMetrics metrics(TestFont());
        QCOMPARE(metrics.horizontalAdvance(QLatin1Char('0')), 7);
        QCOMPARE(metrics.height(), 14);
    }

    void init()
    {
        m_host = std::make_unique<QWidget>();
        m_host->resize(560, 260);
        m_edit = CHexEditBase::Create(TestFont(), m_host.get());
        QVERIFY(m_edit);
        // Without a frame the viewport starts at the control's own corner, and its 150 pixels
        // leave 140 for rows after a 5-pixel margin above and below: 10 rows of 14.
        m_edit->setFrameShape(QFrame::NoFrame);
        m_edit->setGeometry(10, 10, 480, 150);
        m_data.assign(270, 0);
        m_edit->SetAddressSize(8, false);
        m_edit->SetShowAddress(true, false);
        m_edit->SetShowAscii(false, false);
        m_edit->SetBytesPerRow(16, false, true);
        // 270 bytes at 16 per row make 17 rows, the last with 14 bytes (256 to 269). The buffer is
        // filled before its pointer is handed over.
        m_edit->SetDataPtr(m_data.data(), 270, true);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        m_host->activateWindow();
        // Keyboard focus, and with it the caret, needs an active window, so the fixture waits for
        // activation before it sets the focus.
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
        m_edit->setFocus();
        QCoreApplication::processEvents();
        QVERIFY(m_edit->hasFocus());
        QGuiApplication::clipboard()->clear();
    }

    void cleanup()
    {
        // The host goes first and takes the control with it, so no control is left pointing at
        // m_data when the next init refills it.
        m_host.reset();
        m_edit = nullptr;
        QGuiApplication::clipboard()->clear();
    }

    // ---- font and layout ----

    void noFixedPitchFontMeansNoControl()
    {
        const std::optional<QFont> font = CHexEditBase::DefaultFont();
        QVERIFY(font);
        QVERIFY(CHexEditBase::IsUsableFont(*font));
        QCOMPARE(CHexEditBase::Create(QFont(QStringLiteral("DejaVu Sans")), nullptr), nullptr);
    }

    void layoutFromTheFont()
    {
        const CHexLayout& layout = Layout();
        QCOMPARE(layout.CharWidth(), 7u);
        QCOMPARE(layout.LineHeight(), 14u);
        QCOMPARE(layout.AddressWidth(), 8 * 7 + 5);
        QCOMPARE(layout.HexLeft(), 69);
        // Sixteen bytes take 32 digits and the 15 blanks between them, 47 cells of 7 pixels.
        QCOMPARE(layout.TotalWidth(), 69 + 47 * 7);
        QCOMPARE(layout.FullRows(), 10u);
        QCOMPARE(layout.Rows(), 10u);
        QCOMPARE(layout.LastRowHeight(), 14u);
        QCOMPARE(layout.MaxTopRow(), 7u);
    }

    void setFontTakesOnlyFixedPitch()
    {
        QVERIFY(!m_edit->SetFont(QFont(QStringLiteral("DejaVu Sans")), true));
        QCOMPARE(Layout().CharWidth(), 7u);

        // A font set on the parent never reaches the control.
        m_host->setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
        QCOMPARE(m_edit->GetFont(), TestFont());
        QCOMPARE(Layout().CharWidth(), 7u);

        QFont larger = TestFont();
        larger.setPixelSize(14); // advance 8, height 16
        QVERIFY(m_edit->SetFont(larger, true));
        QCOMPARE(Layout().CharWidth(), 8u);
        QCOMPARE(Layout().LineHeight(), 16u);
        // Each width follows the new advance of 8: 8 * 8 + 5 = 69 for the address, the hex text 8
        // further on at 77, and 77 + 47 * 8 = 453 in total.
        QCOMPARE(Layout().AddressWidth(), 69);
        QCOMPARE(Layout().HexLeft(), 77);
        QCOMPARE(Layout().TotalWidth(), 453);
    }

    void scrollBarsFollowTheLayout()
    {
        QCoreApplication::processEvents();
        QScrollBar* vertical = m_edit->verticalScrollBar();
        QVERIFY(vertical->isVisible());
        // Rows 0 to 16 with a page of 10: the top row goes from 0 to 7.
        QCOMPARE(vertical->minimum(), 0);
        QCOMPARE(vertical->maximum(), 7);
        QCOMPARE(vertical->pageStep(), 10);
        QCOMPARE(vertical->maximum() + vertical->pageStep() - 1, 16);
        QVERIFY(!m_edit->horizontalScrollBar()->isVisible());

        vertical->setValue(4);
        QCOMPARE(Layout().TopRow(), 4u);

        m_edit->SetDataPtr(m_data.data(), 28, true);
        QCoreApplication::processEvents();
        QVERIFY(!vertical->isVisible());

        // Narrower than the hex text: the horizontal bar takes over the rest.
        m_edit->resize(300, 150);
        QCoreApplication::processEvents();
        QScrollBar* horizontal = m_edit->horizontalScrollBar();
        QVERIFY(horizontal->isVisible());
        QCOMPARE(static_cast<uint32_t>(horizontal->maximum()), Layout().MaxHorzOffset());
        QCOMPARE(horizontal->maximum(), Layout().TotalWidth() - Layout().Inner().Width());
        QCOMPARE(horizontal->pageStep(), Layout().Inner().Width());
    }

    void wheel_data()
    {
        // Each case starts with row 3 on top, and 120 units move one row. Parts of a notch add up:
        // four steps of -40 make -160, one row down with 40 left over. The notch and a half of
        // -180 leaves 60, which the next -60 completes, so the top row ends at 5.
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<bool>("overScrollBar");
        QTest::addColumn<uint>("topRow");

        QTest::newRow("one notch up") << QList<int>{120} << false << 2u;
        QTest::newRow("half a notch does nothing yet") << QList<int>{60} << false << 3u;
        QTest::newRow("two half notches make one") << QList<int>{60, 60} << false << 2u;
        QTest::newRow("touchpad steps add up") << QList<int>{-40, -40, -40, -40} << false << 4u;
        QTest::newRow("a notch and a half, then half") << QList<int>{-180, -60} << false << 5u;
        QTest::newRow("a turn the other way starts afresh") << QList<int>{-60, 60, -60} << false << 3u;
        QTest::newRow("two notches down") << QList<int>{-240} << false << 5u;
        QTest::newRow("far up stops at row 0") << QList<int>{1200} << false << 0u;
        QTest::newRow("over the scroll bar, one notch up") << QList<int>{120} << true << 2u;
        QTest::newRow("over the scroll bar, half a notch") << QList<int>{60} << true << 3u;
        QTest::newRow("over the scroll bar, small steps") << QList<int>{-30, -30, -30, -30} << true << 4u;
        QTest::newRow("over the scroll bar, two notches down") << QList<int>{-240} << true << 5u;
    }
    void wheel()
    {
        QFETCH(QList<int>, deltas);
        QFETCH(bool, overScrollBar);
        m_edit->SetTopRow(3, true);
        QCoreApplication::processEvents();
        // The bar is a widget of its own and gets wheel events itself; it has to scroll by the
        // same amounts as the viewport.
        QWidget* target = overScrollBar ? static_cast<QWidget*>(m_edit->verticalScrollBar()) : m_edit->viewport();
        QVERIFY(target->isVisible());
        const QPointF pt(5, 50);
        for (int delta : deltas) {
            QWheelEvent event(pt, target->mapToGlobal(pt), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &event);
        }
        QTEST(Layout().TopRow(), "topRow");
    }

    void makeVisibleScrollsToTheRange()
    {
        m_edit->MakeVisible(200, 200, true);
        QCOMPARE(Layout().TopRow(), 3u); // row 12 at the bottom of the 10 full rows
        QCOMPARE(m_edit->verticalScrollBar()->value(), 3);
        m_edit->MakeVisible(16, 20, true);
        // Bytes 16 to 20 lie in row 1, above the view, so that row becomes the top one.
        QCOMPARE(Layout().TopRow(), 1u);
    }

    // ---- caret ----

    void caretIsAnInvertedBlock()
    {
        QVERIFY(m_edit->IsCaretCreated());
        const CHexLayout::Rect caret = m_edit->GetCaretRect();
        // The left edge is the inner margin of 5 plus HexLeft, 69, and the block is one digit of 7
        // wide, with the right edge exclusive. It starts one pixel below the row's top.
        QCOMPARE(caret, (CHexLayout::Rect{74, 6, 81, 19}));

        const QImage image = Grab();
        const QColor background(0, 0, 160);
        // Inverting the background (0, 0, 160) gives (255, 255, 95).
        QCOMPARE(image.pixelColor(caret.left, caret.top), QColor(255, 255, 95));
        QCOMPARE(image.pixelColor(caret.left, caret.top - 1), background);
        QCOMPARE(image.pixelColor(caret.right, caret.top), background);
    }

    void caretFollowsFocusAndScrolling()
    {
        m_edit->clearFocus();
        QVERIFY(!m_edit->IsCaretCreated());
        m_edit->setFocus();
        QVERIFY(m_edit->IsCaretCreated());

        m_edit->SetTopRow(3, true);
        // The caret is on byte 0, whose row has scrolled out of view, so it is taken away until
        // the row returns.
        QVERIFY(!m_edit->IsCaretCreated());
        m_edit->SetTopRow(0, true);
        QVERIFY(m_edit->IsCaretCreated());

        m_edit->SetCaret(17, false);
        // Byte 17 is row 1, column 1: three cells for the byte before it and one for its own high
        // digit make 4 * 7 = 28 across, and one row makes 14 down.
        QCOMPARE(m_edit->GetCaretRect(), (CHexLayout::Rect{74 + 28, 20, 74 + 35, 33}));
    }

    // ---- keys and typing ----

    void caretWalks_data()
    {
        QTest::addColumn<uint>("startPos");
        QTest::addColumn<bool>("startHigh");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<uint>("pos");
        QTest::addColumn<bool>("highDigit");

        const int right = Qt::Key_Right, left = Qt::Key_Left, up = Qt::Key_Up, down = Qt::Key_Down;
        QTest::newRow("right to the low digit") << 5u << true << QList<int>{right} << 5u << false;
        QTest::newRow("right twice to the next byte") << 5u << true << QList<int>{right, right} << 6u << true;
        QTest::newRow("left to the previous low digit") << 5u << true << QList<int>{left} << 4u << false;
        QTest::newRow("left from byte 0 stays") << 0u << true << QList<int>{left} << 0u << true;
        QTest::newRow("up on the first row") << 5u << false << QList<int>{up} << 0u << true;
        QTest::newRow("up keeps the digit") << 21u << false << QList<int>{up} << 5u << false;
        // 258 + 16 = 274 is past the end, so the caret goes to the last digit of byte 269 rather
        // than staying put.
        QTest::newRow("down on the last row") << 258u << true << QList<int>{down} << 269u << false;
        QTest::newRow("right at the last byte") << 269u << false << QList<int>{right} << 269u << false;
        QTest::newRow("home") << 100u << false << QList<int>{Qt::Key_Home} << 0u << true;
        QTest::newRow("end") << 5u << true << QList<int>{Qt::Key_End} << 269u << false;
        // The caret moves one row less than the 10 in view: 3 + 9 * 16 = 147.
        QTest::newRow("page down, 10 rows") << 3u << true << QList<int>{Qt::Key_PageDown} << 147u << true;
        QTest::newRow("page up") << 147u << false << QList<int>{Qt::Key_PageUp} << 3u << false;
        QTest::newRow("page up near the start") << 20u << false << QList<int>{Qt::Key_PageUp} << 0u << true;
        QTest::newRow("other keys do nothing") << 20u << false << QList<int>{Qt::Key_F5, Qt::Key_Return} << 20u << false;
    }
    void caretWalks()
    {
        QFETCH(uint, startPos);
        QFETCH(bool, startHigh);
        QFETCH(QList<int>, keys);
        m_edit->SetCaret(startPos, startHigh);
        for (int key : keys)
            QTest::keyClick(m_edit, static_cast<Qt::Key>(key));
        QTEST(m_edit->GetCaretPos(), "pos");
        QTEST(m_edit->IsCaretHighDigit(), "highDigit");
        QVERIFY(!m_edit->HasSelection());
    }

    void navigationScrollsTheCaretIntoView()
    {
        QTest::keyClick(m_edit, Qt::Key_End);
        QCOMPARE(Layout().TopRow(), 7u);
        QVERIFY(m_edit->IsCaretCreated());
        QTest::keyClick(m_edit, Qt::Key_Home);
        QCOMPARE(Layout().TopRow(), 0u);
    }

    void typingOverwritesDigits()
    {
        QSignalSpy notes(m_edit, &CHexEditBase::ParentNotify);
        QTest::keyClicks(m_edit, QStringLiteral("41"));
        QCOMPARE(m_data[0], uint8_t{0x41});
        QCOMPARE(m_edit->GetCaretPos(), 1u);
        QVERIFY(m_edit->IsCaretHighDigit());
        // One notice per digit, not per byte: the high digit alone already changes the buffer.
        QCOMPARE(notes.count(), 2);
        QCOMPARE(notes.at(0).at(0).toUInt(), CHexEditBase::kNotifyChange);

        QTest::keyClicks(m_edit, QStringLiteral("aF"));
        QCOMPARE(m_data[1], uint8_t{0xAF});
    }

    void lastByteLowDigitTakesEveryDigit()
    {
        // The caret has nowhere to go after the last digit, so each further one overwrites the low
        // digit: 0x70 becomes 0x71, then 0x72.
        m_data[269] = 0x70;
        m_edit->SetCaret(269, false);
        QSignalSpy notes(m_edit, &CHexEditBase::ParentNotify);
        QTest::keyClicks(m_edit, QStringLiteral("12"));
        QCOMPARE(m_data[269], uint8_t{0x72});
        QCOMPARE(m_edit->GetCaretPos(), 269u);
        QVERIFY(!m_edit->IsCaretHighDigit());
        QCOMPARE(notes.count(), 2);
    }

    void refusedCharacters_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

        const Qt::KeyboardModifiers none = Qt::NoModifier;
        QTest::newRow("G") << int(Qt::Key_G) << QStringLiteral("G") << none;
        QTest::newRow("space") << int(Qt::Key_Space) << QStringLiteral(" ") << none;
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << QStringLiteral("\b") << none;
        QTest::newRow("Latin-1 letter") << int(Qt::Key_Eacute) << QStringLiteral("\u00e9") << none;
        QTest::newRow("beyond Latin-1") << int(Qt::Key_unknown) << QStringLiteral("\u20ac") << none;
        // Keys held with Alt, Ctrl or Meta type nothing, hex digit or not.
        QTest::newRow("Ctrl+digit") << int(Qt::Key_4) << QStringLiteral("4") << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Ctrl+B") << int(Qt::Key_B) << QStringLiteral("\x02") << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Alt+digit") << int(Qt::Key_1) << QStringLiteral("1") << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("Alt+A") << int(Qt::Key_A) << QStringLiteral("a") << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("Alt+F") << int(Qt::Key_F) << QStringLiteral("f") << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("Alt+Shift+C") << int(Qt::Key_C) << QStringLiteral("C")
                                     << Qt::KeyboardModifiers(Qt::AltModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+Alt+digit") << int(Qt::Key_3) << QStringLiteral("3")
                                        << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier);
        QTest::newRow("Meta+digit") << int(Qt::Key_2) << QStringLiteral("2") << Qt::KeyboardModifiers(Qt::MetaModifier);
        QTest::newRow("Meta+E") << int(Qt::Key_E) << QStringLiteral("e") << Qt::KeyboardModifiers(Qt::MetaModifier);
        QTest::newRow("Alt+Right moves nothing") << int(Qt::Key_Right) << QString() << Qt::KeyboardModifiers(Qt::AltModifier);
    }
    void refusedCharacters()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        m_edit->SetCaret(2, true);
        QSignalSpy notes(m_edit, &CHexEditBase::ParentNotify);
        // Key, text and modifiers are passed separately, so a row can pair a modifier with text
        // that would type a digit without it.
        QTest::sendKeyEvent(QTest::Click, m_edit, static_cast<Qt::Key>(key), text, modifiers);
        QCOMPARE(m_data, std::vector<uint8_t>(270, 0));
        QCOMPARE(m_edit->GetCaretPos(), 2u);
        QVERIFY(m_edit->IsCaretHighDigit());
        QCOMPARE(notes.count(), 0);
    }

    void readOnlyRefusesTyping()
    {
        m_edit->SetReadOnly(true, true);
        QSignalSpy notes(m_edit, &CHexEditBase::ParentNotify);
        QTest::keyClicks(m_edit, QStringLiteral("4"));
        // TypeDigit, called directly, has to refuse too, so the check cannot sit in the key
        // handling alone.
        QVERIFY(!m_edit->TypeDigit(U'4'));
        QCOMPARE(m_data[0], uint8_t{0});
        QCOMPARE(notes.count(), 0);
    }

    void shiftSelects()
    {
        m_edit->SetCaret(3, true);
        // From the high digit this reaches the low digit of the same byte, which already selects
        // that one byte: a selection counts bytes, not digits.
        QTest::keyClick(m_edit, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(m_edit->GetSelAnchor(), 3u);
        QCOMPARE(m_edit->GetSelBegin(), 3u);
        QCOMPARE(m_edit->GetSelEnd(), 3u);
        QVERIFY(!m_edit->IsCaretHighDigit());

        QTest::keyClick(m_edit, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(m_edit->GetSelBegin(), 3u);
        QCOMPARE(m_edit->GetSelEnd(), 4u);
        QCOMPARE(m_edit->GetCaretPos(), 4u);
        QVERIFY(m_edit->IsCaretHighDigit());

        QTest::keyClick(m_edit, Qt::Key_Left);
        QVERIFY(!m_edit->HasSelection());
        QCOMPARE(m_edit->GetSelAnchor(), kNone);

        // Selecting backwards keeps the smaller end first.
        m_edit->SetCaret(20, true);
        QTest::keyClick(m_edit, Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(m_edit->GetSelBegin(), 4u);
        QCOMPARE(m_edit->GetSelEnd(), 20u);
    }

    void shiftedHexLetterTypesAndExtends()
    {
        m_edit->SetCaret(3, true);
        // Shift goes with the upper-case letter and extends the selection as well. The A fills the
        // high digit and leaves the caret on byte 3; the B completes 0xAB and moves it to byte 4,
        // so bytes 3 and 4 are selected.
        QTest::sendKeyEvent(QTest::Click, m_edit, Qt::Key_A, QStringLiteral("A"), Qt::ShiftModifier);
        QTest::sendKeyEvent(QTest::Click, m_edit, Qt::Key_B, QStringLiteral("B"), Qt::ShiftModifier);
        QCOMPARE(m_data[3], uint8_t{0xAB});
        QCOMPARE(m_edit->GetSelBegin(), 3u);
        QCOMPARE(m_edit->GetSelEnd(), 4u);
    }

    void typingGoesToTheCaretNotTheSelection()
    {
        m_edit->SetSelection(10, 20, false, true);
        // SetCaret leaves the selection alone, so the caret now stands outside it; the digit then
        // changes byte 30 and drops the selection.
        m_edit->SetCaret(30, true);
        QTest::keyClicks(m_edit, QStringLiteral("7"));
        QCOMPARE(m_data[30], uint8_t{0x70});
        QCOMPARE(m_data[10], uint8_t{0});
        QVERIFY(!m_edit->HasSelection());
    }

    void selectAllKeepsTheCaret()
    {
        m_edit->SetCaret(40, false);
        QTest::keyClick(m_edit, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(m_edit->GetSelBegin(), 0u);
        QCOMPARE(m_edit->GetSelEnd(), 269u);
        QCOMPARE(m_edit->GetCaretPos(), 40u);
        QVERIFY(!m_edit->IsCaretHighDigit());
    }

    void controlShortcutsWinOverTheWindowsShortcuts()
    {
        // An action with the Copy shortcut on the window competes for Ctrl+C. The control has to
        // claim the key first, or the window's action would fire and the selection would not be
        // copied.
        QAction copyAction(m_host.get());
        copyAction.setShortcut(QKeySequence::Copy);
        m_host->addAction(&copyAction);
        QSignalSpy triggered(&copyAction, &QAction::triggered);

        m_edit->SetSelection(0, 1, false, true);
        QTest::keyClick(m_edit, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(triggered.count(), 0);
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(BinaryDataMimeType()));
    }

    void tabStaysAmongTheParentsTabStops_data()
    {
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<bool>("secondStopInForm");
        QTest::addColumn<bool>("focusMoves");
        QTest::newRow("Tab, alone in its form") << false << false << false;
        QTest::newRow("Shift+Tab, alone in its form") << true << false << false;
        QTest::newRow("Tab, to the form's other stop") << false << true << true;
        QTest::newRow("Shift+Tab, to the form's other stop") << true << true << true;
    }
    void tabStaysAmongTheParentsTabStops()
    {
        QFETCH(bool, backwards);
        QFETCH(bool, secondStopInForm);
        // A form holding the control, and a field outside the form that Tab must not reach.
        QWidget window;
        // A window of its own, on the stack: it deletes its children, the control among them, at
        // the end of the function. The fixture's control is not used here.
        window.resize(400, 300);
        auto* form = new QWidget(&window);
        form->setGeometry(0, 0, 400, 200);
        auto* outside = new QLineEdit(&window);
        outside->move(0, 250);
        CHexEditBase* edit = CHexEditBase::Create(TestFont(), form);
        QVERIFY(edit);
        edit->setGeometry(0, 0, 400, 150);
        QLineEdit* inForm = secondStopInForm ? new QLineEdit(form) : nullptr;
        if (inForm)
            inForm->move(0, 170);
        edit->SetDataPtr(m_data.data(), 28, true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        QCoreApplication::processEvents();
        QVERIFY(edit->hasFocus());

        // Shift+Tab arrives in Qt as the key Backtab with Shift held.
        QTest::keyClick(edit, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QFETCH(bool, focusMoves);
        // With no other stop in the form, Tab keeps the focus on the control and does not leave
        // for the outer field.
        QCOMPARE(QApplication::focusWidget(), focusMoves ? static_cast<QWidget*>(inForm) : edit);
    }

    // ---- mouse ----

    void clickWithinTheDragThresholdSelectsNothing()
    {
        const QPoint pt = DigitPoint(35, false);
        Press(pt);
        Drag(pt + QPoint(2, 1));
        Release(pt + QPoint(2, 1));
        QCOMPARE(m_edit->GetCaretPos(), 35u);
        QVERIFY(!m_edit->IsCaretHighDigit());
        QVERIFY(!m_edit->HasSelection());
    }

    void dragSelects()
    {
        m_edit->SetSelection(100, 110, false, true);
        Press(DigitPoint(40, true));
        // The press drops the old selection and sets the anchor but selects nothing until the
        // pointer moves.
        QVERIFY(!m_edit->HasSelection());
        QCOMPARE(m_edit->GetSelAnchor(), 40u);
        Drag(DigitPoint(35, false));
        QCOMPARE(m_edit->GetSelBegin(), 35u);
        QCOMPARE(m_edit->GetSelEnd(), 40u);
        // The anchor stays at 40 while the pointer crosses it, so 40 turns from the selection's
        // end into its beginning.
        Drag(DigitPoint(66, true));
        QCOMPARE(m_edit->GetSelBegin(), 40u);
        QCOMPARE(m_edit->GetSelEnd(), 66u);
        QCOMPARE(m_edit->GetCaretPos(), 66u);
        Release(DigitPoint(66, true));
        QVERIFY(!m_edit->IsAutoScrolling());
    }

    void doubleClickSelectsOneByte()
    {
        const QPoint pt = DigitPoint(50, false);
        Press(pt);
        Release(pt);
        // Qt sends this event in place of a second press, so the sequence is press, release,
        // double-click, release.
        Mouse(QEvent::MouseButtonDblClick, pt, Qt::LeftButton, Qt::LeftButton);
        Release(pt);
        QCOMPARE(m_edit->GetSelBegin(), 50u);
        QCOMPARE(m_edit->GetSelEnd(), 50u);
        QCOMPARE(m_edit->GetCaretPos(), 50u);
    }

    void autoScroll_data()
    {
        QTest::addColumn<int>("abovePx");
        QTest::addColumn<int>("ticksPerRow");

        // The farther the pointer is above the text, the fewer timer ticks pass between two rows:
        // 8 at 2 pixels, 2 at 40.
        QTest::newRow("2 px above: every 8th tick") << 2 << 8;
        QTest::newRow("5 px above: every 7th tick") << 5 << 7;
        QTest::newRow("9 px above: every 6th tick") << 9 << 6;
        QTest::newRow("40 px above: every 2nd tick") << 40 << 2;
    }
    void autoScroll()
    {
        QFETCH(int, abovePx);
        m_edit->SetTopRow(7, true);
        Press(DigitPoint(7 * 16 + 3, true));
        const QPoint above(DigitPoint(0, true).x(), Layout().Inner().top - abovePx);
        Drag(above);
        QVERIFY(m_edit->IsAutoScrolling());

        QList<int> scrollTicks;
        uint32_t topRow = Layout().TopRow();
        for (int tick = 1; scrollTicks.size() < 2; ++tick) {
            // The timer's handler is called by hand, so ticks are counted exactly and the test
            // does not wait; no event loop runs meanwhile to add ticks of its own.
            m_edit->OnAutoScrollTimer();
            if (Layout().TopRow() != topRow) {
                topRow = Layout().TopRow();
                scrollTicks.append(tick);
            }
            QVERIFY(tick < 100);
        }
        QFETCH(int, ticksPerRow);
        // At 8 ticks per row the view scrolls at ticks 8 and 16, so the count starts afresh after
        // each row. Two rows up from row 7 leave row 5 on top.
        QCOMPARE(scrollTicks, (QList<int>{ticksPerRow, 2 * ticksPerRow}));
        QCOMPARE(topRow, 5u);
        // The selection follows up to the pointer's column in the top row.
        QCOMPARE(m_edit->GetSelBegin(), 5u * 16);
        QCOMPARE(m_edit->GetSelEnd(), 7u * 16 + 3);

        // Row 6 is in view again, and a pointer back inside stops the scrolling.
        Drag(DigitPoint(6 * 16, true));
        QVERIFY(!m_edit->IsAutoScrolling());
        Release(DigitPoint(6 * 16, true));
    }

    // ---- clipboard ----

    void copyPutsBothForms()
    {
        m_data[3] = 0x01;
        m_data[4] = 0x02;
        m_data[5] = 0x03;
        m_edit->SetSelection(3, 5, false, true);
        QTest::keyClick(m_edit, Qt::Key_C, Qt::ControlModifier);
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        QVERIFY(mime);
        // A count of 3 in four bytes, low byte first, then the three bytes. The text form of the
        // same bytes ends with a newline.
        QCOMPARE(mime->data(BinaryDataMimeType()), QByteArray::fromHex("03000000010203"));
        QCOMPARE(mime->text(), QStringLiteral("01 02 03\n"));
    }

    void copyOfRowsIsIndented()
    {
        for (uint32_t i = 0; i < 270; ++i)
            m_data[i] = static_cast<uint8_t>(i);
        m_edit->SetSelection(10, 27, false, true);
        m_edit->OnEditCopy();
        // Byte 10 stands behind ten bytes of its row, each three characters wide with its blank,
        // hence 30 blanks. The second row starts at the margin and stops at byte 27, 1B.
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->text(),
                 QString(30, QLatin1Char(' ')) + "0A 0B 0C 0D 0E 0F\n10 11 12 13 14 15 16 17 18 19 1A 1B\n");
    }

    void copyWithoutSelectionKeepsTheClipboard()
    {
        PutOnClipboard(QByteArray(), QStringLiteral("kept"));
        QTest::keyClick(m_edit, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    }

    void paste_data()
    {
        QTest::addColumn<uint>("caret");
        QTest::addColumn<uint>("selBegin");
        QTest::addColumn<uint>("selEnd");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<uint>("changedFrom");
        QTest::addColumn<QByteArray>("changed");
        QTest::addColumn<uint>("newSelBegin");
        QTest::addColumn<uint>("newSelEnd");
        QTest::addColumn<uint>("newCaret");
        QTest::addColumn<int>("notes");

        const QByteArray twenty(20, '\xAA');
        // From 260 to the buffer's last byte, 269, there is room for 10 of the 20 bytes.
        QTest::newRow("cut at the buffer's end")
            << 260u << kNone << kNone << Block(std::vector<uint8_t>(20, 0xAA)) << 260u << twenty.left(10)
            << 260u << 269u << 269u << 1;
        // The count says 10 but 4 bytes follow it, so 4 are pasted.
        QTest::newRow("cut at the block's end")
            << 0u << kNone << kNone << QByteArray::fromHex("0a00000011223344") << 0u << QByteArray::fromHex("11223344")
            << 0u << 3u << 3u << 1;
        // The paste starts at the selection's first byte, not at the caret on 5. The selection's
        // length of 2 is no limit: all five bytes go in, up to 104.
        QTest::newRow("at the selection, as long as the block")
            << 5u << 100u << 101u << Block({1, 2, 3, 4, 5}) << 100u << QByteArray::fromHex("0102030405")
            << 100u << 104u << 104u << 1;
        QTest::newRow("zero count changes nothing")
            << 7u << kNone << kNone << QByteArray::fromHex("00000000aabb") << 0u << QByteArray()
            << kNone << kNone << 7u << 0;
        QTest::newRow("block too short for a count")
            << 7u << kNone << kNone << QByteArray::fromHex("0100") << 0u << QByteArray()
            << kNone << kNone << 7u << 0;
    }
    void paste()
    {
        QFETCH(uint, caret);
        QFETCH(uint, selBegin);
        QFETCH(uint, selEnd);
        QFETCH(QByteArray, block);
        QFETCH(uint, changedFrom);
        QFETCH(QByteArray, changed);

        m_edit->SetCaret(caret, true);
        m_edit->SetSelection(selBegin, selEnd, false, true);
        PutOnClipboard(block, QStringLiteral("ignored"));
        QSignalSpy notes(m_edit, &CHexEditBase::ParentNotify);
        QTest::keyClick(m_edit, Qt::Key_V, Qt::ControlModifier);

        std::vector<uint8_t> expected(270, 0);
        std::copy(changed.begin(), changed.end(), expected.begin() + changedFrom);
        QCOMPARE(m_data, expected);
        QTEST(m_edit->GetSelBegin(), "newSelBegin");
        QTEST(m_edit->GetSelEnd(), "newSelEnd");
        QTEST(m_edit->GetCaretPos(), "newCaret");
        // After a paste the caret stands on the low digit of the last pasted byte; when nothing is
        // pasted it stays on the high digit set above.
        QCOMPARE(m_edit->IsCaretHighDigit(), changed.isEmpty());
        QTEST(int(notes.count()), "notes");
    }

    void pasteScrollsThePastedBytesIntoView()
    {
        m_edit->SetCaret(250, true);
        PutOnClipboard(Block(std::vector<uint8_t>(5, 0x11)));
        m_edit->OnEditPaste();
        QCOMPARE(Layout().TopRow(), 6u); // row 15 at the bottom of the 10 full rows
    }

    void pasteRefusals_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("textOnly");

        QTest::newRow("only text on the clipboard") << false << true;
        QTest::newRow("read-only") << true << false;
    }
    void pasteRefusals()
    {
        QFETCH(bool, readOnly);
        QFETCH(bool, textOnly);
        m_edit->SetReadOnly(readOnly, true);
        // One case offers text alone, which a paste does not parse even though it looks like
        // copied bytes; the other offers a good block that read-only refuses.
        if (textOnly)
            PutOnClipboard(QByteArray(), QStringLiteral("04 05\n"));
        else
            PutOnClipboard(Block({4, 5}));
        QSignalSpy notes(m_edit, &CHexEditBase::ParentNotify);
        QTest::keyClick(m_edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_data, std::vector<uint8_t>(270, 0));
        QCOMPARE(notes.count(), 0);
    }

    // ---- context menu ----

    void contextMenuEnabling_data()
    {
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("binaryOnClipboard");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("copyEnabled");
        QTest::addColumn<bool>("pasteEnabled");

        QTest::newRow("nothing, text on the clipboard") << false << false << false << false << false;
        QTest::newRow("selection") << true << false << false << true << false;
        QTest::newRow("binary data on the clipboard") << false << true << false << false << true;
        // Copying leaves the buffer alone, so read-only turns off Paste and not Copy.
        QTest::newRow("binary data, read-only") << true << true << true << true << false;
    }
    void contextMenuEnabling()
    {
        QFETCH(bool, selection);
        QFETCH(bool, binaryOnClipboard);
        QFETCH(bool, readOnly);
        if (selection)
            m_edit->SetSelection(3, 4, false, true);
        // Text is there in each case, so Paste depends on the binary block.
        PutOnClipboard(binaryOnClipboard ? Block({1}) : QByteArray(), QStringLiteral("01\n"));
        m_edit->SetReadOnly(readOnly, true);

        const std::unique_ptr<QMenu> menu = m_edit->CreateContextMenu();
        const QList<QAction*> actions = menu->actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions[0]->text(), QStringLiteral("Copy"));
        QCOMPARE(actions[1]->text(), QStringLiteral("Paste"));
        QTEST(actions[0]->isEnabled(), "copyEnabled");
        QTEST(actions[1]->isEnabled(), "pasteEnabled");
    }

    void rightClickInsideTheSelectionKeepsIt()
    {
        m_edit->SetSelection(20, 30, false, true);
        m_edit->SetCaret(30, false);
        // A right click inside the selection must not collapse it, or Copy would have nothing to
        // copy; the caret stays as well.
        OpenContextMenu(QContextMenuEvent::Mouse, DigitPoint(25, false));
        QCOMPARE(m_edit->GetSelBegin(), 20u);
        QCOMPARE(m_edit->GetSelEnd(), 30u);
        QCOMPARE(m_edit->GetCaretPos(), 30u);
    }

    void rightClickOnTheScrollBarOpensTheControlsMenu()
    {
        QCoreApplication::processEvents();
        QScrollBar* bar = m_edit->verticalScrollBar();
        QVERIFY(bar->isVisible());
        QStringList texts;
        QTimer::singleShot(0, this, [&texts] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (const QAction* action : menu->actions())
                    texts << action->text();
                menu->close();
            }
        });
        const QPoint pt(3, 20);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pt, bar->mapToGlobal(pt));
        QApplication::sendEvent(bar, &event);
        // QScrollBar has a context menu of its own with scrolling commands; the control's two
        // entries must come up in its place. An empty list would mean that no menu opened.
        QCOMPARE(texts, QStringList({QStringLiteral("Copy"), QStringLiteral("Paste")}));
    }

    void rightClickOutsideTheSelectionMovesTheCaret()
    {
        m_edit->SetSelection(20, 30, false, true);
        const QPoint pt = DigitPoint(40, false);
        const QPoint menuPos = OpenContextMenu(QContextMenuEvent::Mouse, pt);
        QVERIFY(!m_edit->HasSelection());
        QCOMPARE(m_edit->GetCaretPos(), 40u);
        // The click was on the low digit, yet the caret goes to the high digit of the byte.
        QVERIFY(m_edit->IsCaretHighDigit());
        QCOMPARE(menuPos, m_edit->viewport()->mapToGlobal(pt));
    }

    void contextMenuFromTheKeyboard()
    {
        m_edit->SetSelection(20, 30, false, true);
        m_edit->SetCaret(60, false);
        const QPoint menuPos = OpenContextMenu(QContextMenuEvent::Keyboard, QPoint(100, 100));
        // The event's position is ignored; the menu opens 5 pixels in from the viewport's corner.
        QCOMPARE(menuPos, m_edit->viewport()->mapToGlobal(QPoint(5, 5)));
        QCOMPARE(m_edit->GetSelBegin(), 20u);
        QCOMPARE(m_edit->GetSelEnd(), 30u);
        QCOMPARE(m_edit->GetCaretPos(), 60u);
    }

    // ---- painting ----

    void emptyBufferPaintsOnlyTheBackground()
    {
        m_edit->SetDataPtr(nullptr, 0, true);
        QVERIFY(!m_edit->IsCaretCreated());
        // The bar may disappear a little after the call returns, so this check retries while
        // events run.
        QTRY_VERIFY(!m_edit->verticalScrollBar()->isVisible());
        const QImage image = Grab();
        const QRgb background = qRgb(0, 0, 160);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixel(x, y), background);
        // With no bytes, typing and moving have nothing to act on, and the caret position stays 0.
        QTest::keyClicks(m_edit, QStringLiteral("12"));
        QTest::keyClick(m_edit, Qt::Key_Down);
        QCOMPARE(m_edit->GetCaretPos(), 0u);
    }

    void shortLastRowEndsAfterItsLastByte()
    {
        m_edit->SetDataPtr(m_data.data(), 28, true);
        const QImage image = Grab();
        const QRgb plain = m_edit->GetColours().hexBk.rgb();
        const auto inkInCell = [&](uint32_t column) {
            // The cell holds two digits, 14 by 14 pixels, and one pixel off the background counts
            // as ink. The caret is on byte 0, in the row above, so it cannot be taken for ink.
            const int leftPx = Layout().DigitX(column, true);
            const int topPx = Layout().RowTop(1);
            for (int y = topPx; y < topPx + 14; ++y)
                for (int x = leftPx; x < leftPx + 14; ++x)
                    if (image.pixel(x, y) != plain)
                        return true;
            return false;
        };
        QVERIFY(inkInCell(11));  // byte 27, the last one
        QVERIFY(!inkInCell(12)); // nothing after it
    }

    void selectionSpanningThreeRows()
    {
        m_edit->SetSelection(10, 40, false, true);
        const QColor selected = m_edit->GetColours().selBkFocus;
        const QColor plain = m_edit->GetColours().hexBk;
        QImage image = Grab();
        // Captured by reference, so the same lambda reads the second picture after image is
        // assigned again.
        const auto at = [&image](const QPoint& pt) { return image.pixelColor(pt); };
        QCOMPARE(at(BlankPoint(0, 5)), plain);     // before the first selected byte
        QCOMPARE(at(BlankPoint(0, 11)), selected); // first row: from byte 10 to the row's end
        QCOMPARE(at(BlankPoint(1, 0)), selected);  // middle row: all of it
        QCOMPARE(at(BlankPoint(1, 14)), selected);
        QCOMPARE(at(BlankPoint(2, 7)), selected);  // last row: up to byte 40
        // Byte 40 is column 8 of row 2; the colour ends with its low digit.
        QCOMPARE(at(BlankPoint(2, 8)), plain);     // the blank after the last selected byte

        m_edit->clearFocus();
        image = Grab();
        // The selection stays without focus but is painted in its other colour.
        QCOMPARE(at(BlankPoint(1, 0)), m_edit->GetColours().selBk);
    }
};

// Supplies main with the application object the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(CHexEditBaseTest)
#include "CHexEditBaseTest.moc"
