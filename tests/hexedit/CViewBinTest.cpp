/*
 * Drives the binary data view as a user would, with keys, clipboard, focus and resizing, and
 * checks both the hex control and the document behind it. Open builds the usual set-up: a new
 * document of a given type, a host window, and the view with its control focused. Edits in the
 * control reach the document's fixed data and its history, and an undo in the document comes back
 * to the control. The tests therefore often compare the same byte on both sides. What Open creates
 * is torn down after each test, the window before the document.
 */
#include <QLineEdit>
#include <algorithm>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "document/CPLOVEXDoc.h"
#include "framework/Messages.h"
#include "hexedit/CHexEditBase.h"
#include "hexedit/CViewBin.h"
#include "hexedit/HexClipboard.h"
#include "support/CRecordingSink.h"
#include "uibase/CCmdUI.h"
#include "uibase/CommandIds.h"

// The binary data view over a new document, shown and focused.
class CViewBinTest : public QObject {
    Q_OBJECT

    CRecordingSink m_sink;
    std::unique_ptr<CPLOVEXDoc> m_doc;
    std::unique_ptr<QWidget> m_host;
    // Owned by m_host as its parent widget, so it is not deleted here; the pointer is good from
    // Open until cleanup resets the host.
    CViewBin* m_view = nullptr;
    CHexEditBase* m_edit = nullptr;

    // The order matters: the chooser decides the type OnNewDocument makes, and the view needs its
    // document before OnInitialUpdate. A widget has the keyboard focus only in an active window,
    // so the wait comes before setFocus. Focus given to the view must end up in the hex control.
    void Open(int type)
    {
        CPLOVEXDoc::SetNewTypeChooser([type] { return type; });
        m_doc = std::make_unique<CPLOVEXDoc>();
        QVERIFY(m_doc->OnNewDocument());

        m_host = std::make_unique<QWidget>();
        m_host->resize(640, 420);
        m_view = new CViewBin(m_host.get());
        m_view->setGeometry(0, 0, 640, 420);
        m_view->SetDocument(m_doc.get());
        m_view->OnInitialUpdate();
        m_edit = m_view->GetHexEdit();
        QVERIFY(m_edit);
        m_host->show();
        m_host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
        m_view->setFocus();
        QVERIFY(m_edit->hasFocus());
    }

private slots:
    void init()
    {
        m_sink.Clear();
        // The clipboard outlives a test, so data left by one paste test could otherwise be pasted
        // by the next.
        QGuiApplication::clipboard()->clear();
    }

    void cleanup()
    {
        // The view inside the host points to the document, so the host has to go first.
        m_host.reset();
        m_doc.reset();
        SetMessageSink(nullptr);
    }

    void newGroupShowsItsFixedData()
    {
        Open(7);
        QCOMPARE(m_edit->GetLength(), 270u);
        QVERIFY(std::equal(m_edit->GetDataPtr(), m_edit->GetDataPtr() + 270, m_doc->GetFixedData()));
        QCOMPARE(m_edit->GetDataPtr()[264], uint8_t{40});
        const CHexLayout& layout = m_edit->GetLayout();
        QCOMPARE(layout.BytesPerRow(), 16u);
        // 270 bytes are 16 full rows of 16 and a last row of 14.
        QCOMPARE(layout.TotalRows(), 17u);
        QCOMPARE(layout.AddressDigits(), 8u);
        QVERIFY(layout.AddressWidth() > 0);
        QCOMPARE(layout.AsciiWidth(), 0);
        QVERIFY(!m_edit->IsReadOnly());
        // Filling the control from the document must not count as an edit.
        QVERIFY(!m_doc->IsModified());
        QVERIFY(m_sink.Messages().empty() && m_sink.Questions().empty());
    }

    void smallSceneryShowsTwoRows()
    {
        Open(1);
        QCOMPARE(m_edit->GetLength(), 28u);
        // 28 bytes are one row of 16 and one of 12.
        QCOMPARE(m_edit->GetLayout().TotalRows(), 2u);
        QVERIFY(!m_doc->IsModified());
    }

    // Where the form fits, the control keeps its place on it; in a smaller pane it moves close to
    // the edge and takes the room there is, so that it stays in view, down to a smallest size
    // below which the form scrolls.
    void controlStaysInView_data()
    {
        QTest::addColumn<QSize>("pane");
        QTest::addColumn<QRect>("edit");
        QTest::addColumn<QSize>("form");
        QTest::addColumn<bool>("scrolls");
        // x 25, y 65, 335 by 150 dialog units on a form of 376 by 226.
        QTest::newRow("room for the form") << QSize(640, 420) << QRect(38, 106, 502, 243) << QSize(564, 367) << false;
        // The control keeps 6 pixels free at the left and right and 7 above and below: 300 - 12 =
        // 288 and 200 - 14 = 186.
        QTest::newRow("narrow and low") << QSize(300, 200) << QRect(6, 7, 288, 186) << QSize(300, 200) << false;
        // Width and height are decided apart: the width shrinks to 400 - 12 = 388 while the top
        // and height stay as on the full form.
        QTest::newRow("narrow only") << QSize(400, 420) << QRect(6, 106, 388, 243) << QSize(400, 367) << false;
        // The control stops at 100 by 60. With the margins the form needs 112 by 74, more than the
        // pane, so scroll bars appear.
        QTest::newRow("smaller than the smallest control")
            << QSize(80, 50) << QRect(6, 7, 100, 60) << QSize(112, 74) << true;
    }
    void controlStaysInView()
    {
        QFETCH(QSize, pane);
        QFETCH(QRect, edit);
        QFETCH(QSize, form);
        QFETCH(bool, scrolls);
        Open(7);
        m_view->resize(pane);
        QCOMPARE(m_edit->geometry(), edit);
        QCOMPARE(m_view->widget()->size(), form);
        // Qt may show or hide the bars after the resize has returned, so the check is repeated
        // while events run.
        QTRY_COMPARE(m_view->verticalScrollBar()->isVisible() || m_view->horizontalScrollBar()->isVisible(), scrolls);
        if (!scrolls)
            QVERIFY(m_view->viewport()->rect().contains(m_edit->geometry()));
    }

    void boundWhileHiddenScrollsByItsShownSize()
    {
        // As in a document window: bound while hidden, shown when "Binary Data" is chosen.
        CPLOVEXDoc::SetNewTypeChooser([] { return 7; });
        // Open is not used, as it binds the view at its final size. Here the view is bound at 10
        // by 10 pixels, and a scroll range worked out then and never renewed would fail below.
        m_doc = std::make_unique<CPLOVEXDoc>();
        QVERIFY(m_doc->OnNewDocument());
        m_host = std::make_unique<QWidget>();
        m_host->resize(640, 420);
        m_view = new CViewBin(m_host.get());
        m_view->hide();
        m_view->resize(10, 10);
        m_view->SetDocument(m_doc.get());
        m_view->OnInitialUpdate();
        m_edit = m_view->GetHexEdit();
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        m_view->setGeometry(0, 0, 640, 420);
        m_view->show();

        // The rows that fit the viewport inside its 5-pixel inset, once the bars have settled.
        QTRY_VERIFY(!m_edit->horizontalScrollBar()->isVisible());
        const uint32_t fullRows = (m_edit->viewport()->height() - 10) / m_edit->GetLayout().LineHeight();
        QCOMPARE(m_edit->GetLayout().FullRows(), fullRows);
        // 270 bytes make 17 rows.
        QTRY_COMPARE(m_edit->verticalScrollBar()->maximum(), int(17 - fullRows));
    }

    void typedDigitMarksModified_data()
    {
        QTest::addColumn<QString>("digit");
        QTest::addColumn<uint>("byte0");

        // The first digit typed sets the high half of byte 0, so "4" gives 0x40. Typing "0" over
        // 0x00 changes no value and still marks the document modified.
        QTest::newRow("new value") << QStringLiteral("4") << 0x40u;
        QTest::newRow("same value") << QStringLiteral("0") << 0x00u;
    }
    void typedDigitMarksModified()
    {
        Open(7);
        QFETCH(QString, digit);
        QTest::keyClicks(m_edit, digit);
        QVERIFY(m_doc->IsModified());
        // QTEST compares with the column of that name in the current row, so byte0 needs no
        // QFETCH.
        QTEST(uint(m_doc->GetFixedData()[0]), "byte0");
    }

    void refusedInputLeavesTheDocumentAlone()
    {
        Open(7);
        // Neither character is a hex digit. The clipboard then holds plain text, which is refused
        // even though it reads like hex bytes; pasteMarksModified shows the format that is taken.
        QTest::keyClicks(m_edit, QStringLiteral("g "));
        auto* text = new QMimeData;
        text->setText(QStringLiteral("01 02\n"));
        // The clipboard takes ownership of the object, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(text);
        QTest::keyClick(m_edit, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(!m_doc->IsModified());
    }

    void pasteMarksModified()
    {
        Open(7);
        auto* mime = new QMimeData;
        const uint8_t bytes[] = {0xDE, 0xAD};
        mime->setData(BinaryDataMimeType(), EncodeBinaryData(bytes, 2));
        QGuiApplication::clipboard()->setMimeData(mime);
        // The two bytes land on 263 and 264, replacing the 40 that a new group holds at 264.
        m_edit->SetCaret(263, true);
        QTest::keyClick(m_edit, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(m_doc->IsModified());
        QCOMPARE(m_doc->GetFixedData()[263], uint8_t{0xDE});
        QCOMPARE(m_doc->GetFixedData()[264], uint8_t{0xAD});
    }

    void hiddenAndShownAgainKeepsItsState()
    {
        Open(7);
        // Top row, selection and caret get values that differ from those of a newly opened view,
        // so a state that was reset instead of kept would show.
        m_edit->SetTopRow(1, true);
        m_edit->SetSelection(20, 40, false, true);
        m_edit->SetCaret(41, false);
        // As when another tree item is chosen: another pane takes the focus, this one hides.
        auto* tree = new QWidget(m_host.get());
        tree->setFocusPolicy(Qt::StrongFocus);
        tree->show();
        tree->setFocus();
        m_view->hide();
        // The caret itself exists only while the control is in use; its position must survive
        // without it.
        QVERIFY(!m_edit->IsCaretCreated());
        m_view->show();
        m_view->setFocus();
        QCOMPARE(m_edit->GetLayout().TopRow(), 1u);
        QCOMPARE(m_edit->GetSelBegin(), 20u);
        QCOMPARE(m_edit->GetSelEnd(), 40u);
        QCOMPARE(m_edit->GetCaretPos(), 41u);
        QVERIFY(m_edit->IsCaretCreated());
    }

    // Digits typed one after another are one step; the focus leaving the editor ends it. An undo
    // shows in the control at once.
    void typedDigitsAreOneStepUntilTheFocusLeaves()
    {
        Open(7);
        QLineEdit elsewhere(m_host.get());
        elsewhere.move(0, 0);
        elsewhere.show();
        // Three digits fill one and a half bytes: AB in byte 0 and C0 in byte 1. The "d" typed
        // after the focus returns completes byte 1 to CD, as a second step.
        QTest::keyClicks(m_edit, "abc");
        elsewhere.setFocus();
        QTRY_VERIFY(elsewhere.hasFocus());
        m_view->setFocus();
        QTRY_VERIFY(m_edit->hasFocus());
        QTest::keyClicks(m_edit, "d");
        QCOMPARE(m_doc->GetFixedData()[1], uint8_t{0xCD});
        QCOMPARE(m_doc->GetHistory().GetCount(), size_t{2});
        QCOMPARE(QString::fromStdString(m_doc->GetHistory().GetUndoName()), QString("Edit Fixed Data"));
        // The first undo takes back the "d" alone, and the second takes back all of "abc" and with
        // it the modified mark.
        QVERIFY(m_doc->Undo());
        QCOMPARE(m_doc->GetFixedData()[1], uint8_t{0xC0});
        QCOMPARE(m_edit->GetDataPtr()[1], uint8_t{0xC0});
        QVERIFY(m_doc->Undo());
        QCOMPARE(m_doc->GetFixedData()[0], uint8_t{0x00});
        QCOMPARE(m_edit->GetDataPtr()[0], uint8_t{0x00});
        QVERIFY(!m_doc->IsModified());
    }

    void viewHandlesNoCommands()
    {
        Open(7);
        // The view must leave these commands unhandled and return false, so that a caller can
        // offer them elsewhere; Ctrl+V in the tests above goes to the control as a key.
        for (unsigned id : {ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_CUT}) {
            CCmdUI cmd(id);
            m_view->OnUpdateCommand(cmd);
            QVERIFY(!cmd.IsHandled());
            QVERIFY(!m_view->OnCommand(id));
        }
    }
};

QTEST_MAIN(CViewBinTest)
#include "CViewBinTest.moc"
