/*
 * Checks a splitter that keeps several views in one pane and shows one of them at a time, then the
 * child window built on it. The splitter tests add stub views with AddView(), switch them with
 * ShowView() and read the state back through GetPaneView(), GetView() and the child ids. The
 * keyboard tests track the bar with real key events and look at the pane sizes, the focus and the
 * grabs. The last two tests let CChildFrame fill a splitter with its own tree and right pages.
 */
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QSignalSpy>
#include <QtTest>

#include "hexedit/CViewBin.h"
#include "shell/CChildFrame.h"
#include "shell/CMultiViewSplitter.h"
#include "uibase/CView.h"
#include "views/CLeftView.h"
#include "views/CViewDat.h"
#include "views/CViewGroup.h"
#include "views/CViewImg.h"
#include "views/CViewSbk.h"

namespace {

// The splitter hands views back as QWidget, and the tests reach the tag by a dynamic_cast to
// CView, so a stub has to be both.
class StubView : public QWidget, public CView {
public:
    explicit StubView(QWidget* parent = nullptr) : QWidget(parent) {}
    QWidget* GetWidget() override { return this; }
};

QWidget* MakeStub(QWidget* parent) { return new StubView(parent); }
// Stands for a view whose creation fails: AddView() gets a null widget from it.
QWidget* MakeNothing(QWidget*) { return nullptr; }

// Child ids run on from kPaneFirstId, which the left pane (0, 0) has, so pane (0, 1) is one
// further.
constexpr int kRightPaneId = CMultiViewSplitter::kPaneFirstId + 1;

// The registered views of pane (0, 1) that are not hidden, and those carrying the pane's id.
struct PaneCensus {
    // In a sound pane both lists hold the same single view; comparing them shows a view that was
    // switched without its id, or the reverse.
    QList<QWidget*> shown;
    QList<QWidget*> carryingId;
};

// Every id must belong to a registered view, because the result of GetView() is used at once.
PaneCensus CensusOf(const CMultiViewSplitter& splitter, const QList<int>& ids)
{
    PaneCensus census;
    for (int id : ids) {
        QWidget* view = splitter.GetView(id);
        // isHidden() reads the view's own state, so the census also works for a splitter that is
        // never put on the screen, where isVisible() would be false for every view.
        if (!view->isHidden())
            census.shown << view;
        if (CMultiViewSplitter::GetChildId(view) == kRightPaneId)
            census.carryingId << view;
    }
    return census;
}

} // namespace

// QtTest calls the private slots through the meta-object and pairs a slot with its "_data" slot by
// name. Each test builds its own splitter, so none depends on the ids or sizes another one left.
class MultiViewSplitterTest : public QObject {
    Q_OBJECT

private slots:
    void addViewNumbersViewsAndShowsTheNewest();
    void showViewKeepsExactlyOneViewShown_data();
    void showViewKeepsExactlyOneViewShown();
    void failedCreationShowsThePreviousViewAgain();
    void lookupsOfUnknownIdsLeaveOutputsAlone();
    void paneKeysKeepSignedHalves();
    void keyboardSplitMovesOnlyTheBar();
    void keyboardSplitGivesTheKeyboardBack();
    void childFrameCreatesTheTreeAndTheRightPages();
    void childFrameShowsEditorsAtThePaneSize();
};

void MultiViewSplitterTest::addViewNumbersViewsAndShowsTheNewest()
{
    CMultiViewSplitter splitter;
    QVERIFY(splitter.CreateStatic(1, 2));
    // The panes can be created once; a second call is refused.
    QVERIFY(!splitter.CreateStatic(1, 2));
    CCreateContext context;
    // A braced list is evaluated from left to right, so the three calls are sure to get their ids
    // in the order written. Only the second view gets the tag 1.
    const QList<int> ids = {splitter.AddView(0, 1, &MakeStub, context, -1), splitter.AddView(0, 1, &MakeStub, context, 1),
                            splitter.AddView(0, 1, &MakeStub, context, -1)};
    QCOMPARE(ids, (QList<int>{1, 2, 3}));

    int shownId = 0;
    QCOMPARE(splitter.GetPaneView(0, 1, shownId), splitter.GetView(3));
    QCOMPARE(shownId, 3);
    const PaneCensus census = CensusOf(splitter, ids);
    // Adding a view also switches to it: views 1 and 2 must now be hidden and without the pane's
    // id.
    QCOMPARE(census.shown, QList<QWidget*>{splitter.GetView(3)});
    QCOMPARE(census.carryingId, QList<QWidget*>{splitter.GetView(3)});
    QCOMPARE(dynamic_cast<CView*>(splitter.GetView(2))->GetTag(), 1);
    // Starting from -5 makes an output that was never written differ from the expected row 0 and
    // column 1.
    int row = -5;
    int col = -5;
    splitter.GetViewPane(2, row, col);
    QCOMPARE(row, 0);
    QCOMPARE(col, 1);
}

void MultiViewSplitterTest::showViewKeepsExactlyOneViewShown_data()
{
    // Entry i of "results" is the expected return value of ShowView(calls[i]), so both lists need
    // the same length.
    QTest::addColumn<QList<int>>("calls");
    QTest::addColumn<QList<bool>>("results");
    QTest::addColumn<int>("shownAtEnd");

    QTest::newRow("each view in turn") << QList<int>{1, 2, 3, 4} << QList<bool>{true, true, true, true} << 4;
    // View 4 was added last and is already shown, so this row begins with a switch to the shown
    // view and then goes from the highest id to the lowest.
    QTest::newRow("back to the first") << QList<int>{4, 1} << QList<bool>{true, true} << 1;
    // A view must not be hidden as "the previous one" when it is also the one asked for.
    QTest::newRow("the shown view again") << QList<int>{2, 2} << QList<bool>{true, true} << 2;
    // The ids are 1 to 4, so 0 and 5 lie just outside on either side. View 3 has to stay shown
    // through all three refusals.
    QTest::newRow("unknown ids change nothing") << QList<int>{3, 0, 5, -1} << QList<bool>{true, false, false, false} << 3;
}

void MultiViewSplitterTest::showViewKeepsExactlyOneViewShown()
{
    QFETCH(QList<int>, calls);
    QFETCH(QList<bool>, results);
    QFETCH(int, shownAtEnd);

    CMultiViewSplitter splitter;
    splitter.CreateStatic(1, 2);
    CCreateContext context;
    QList<int> ids;
    for (int i = 0; i < 4; ++i)
        ids << splitter.AddView(0, 1, &MakeStub, context, -1);

    // The census is taken after every call and not only at the end, so a state that is wrong for
    // one step and mended by the next is caught too.
    for (qsizetype i = 0; i < calls.size(); ++i) {
        QCOMPARE(splitter.ShowView(calls[i]), results[i]);
        const PaneCensus census = CensusOf(splitter, ids);
        QCOMPARE(census.shown.size(), 1);
        QCOMPARE(census.carryingId, census.shown);
    }
    int shownId = 0;
    splitter.GetPaneView(0, 1, shownId);
    QCOMPARE(shownId, shownAtEnd);
}

void MultiViewSplitterTest::failedCreationShowsThePreviousViewAgain()
{
    CMultiViewSplitter splitter;
    splitter.CreateStatic(1, 2);
    CCreateContext context;
    QCOMPARE(splitter.AddView(0, 1, &MakeStub, context, -1), 1);
    // The pane already holds view 1 when the creation fails, so the splitter has to return -1 and
    // also bring that view back.
    QCOMPARE(splitter.AddView(0, 1, &MakeNothing, context, -1), -1);

    int shownId = 0;
    QCOMPARE(splitter.GetPaneView(0, 1, shownId), splitter.GetView(1));
    QCOMPARE(shownId, 1);
    QVERIFY(!splitter.GetView(1)->isHidden());
    // Being visible is not enough: the view must have the pane's id again, or a lookup by child id
    // would miss it.
    QCOMPARE(CMultiViewSplitter::GetChildId(splitter.GetView(1)), kRightPaneId);
    // The failure used no id.
    QCOMPARE(splitter.AddView(0, 1, &MakeStub, context, -1), 2);
}

void MultiViewSplitterTest::lookupsOfUnknownIdsLeaveOutputsAlone()
{
    CMultiViewSplitter splitter;
    splitter.CreateStatic(1, 2);
    // 77 here, and 7 and 8 below, are arbitrary start values that show whether a failed lookup
    // wrote to its outputs.
    int shownId = 77;
    QCOMPARE(splitter.GetPaneView(0, 1, shownId), nullptr);
    QCOMPARE(shownId, 77);
    QCOMPARE(splitter.HidePaneView(0, 1), -1);
    int row = 7;
    int col = 8;
    splitter.GetViewPane(42, row, col);
    QCOMPARE(row, 7);
    QCOMPARE(col, 8);
    QCOMPARE(splitter.GetView(42), nullptr);
    CCreateContext context;
    // The grid has columns 0 and 1 only, so column 5 is refused before any view is numbered.
    QCOMPARE(splitter.AddView(0, 5, &MakeStub, context, -1), -1);
}

void MultiViewSplitterTest::paneKeysKeepSignedHalves()
{
    // The column is in the upper 16 bits and the row in the lower ones: (0, 1) gives 0x00010000
    // and (3, 0) gives 3.
    QCOMPARE(CMultiViewSplitter::PaneKey(0, 1), 0x00010000u);
    QCOMPARE(CMultiViewSplitter::PaneKey(3, 0), 0x00000003u);
    int row = 0;
    int col = 0;
    // Row -1 and column -2 fill their halves as 0xFFFF and 0xFFFE. Decoding has to extend the
    // sign, or they would come back as 65535 and 65534.
    CMultiViewSplitter::DecodePaneKey(CMultiViewSplitter::PaneKey(-1, -2), row, col);
    QCOMPARE(row, -1);
    QCOMPARE(col, -2);
}

void MultiViewSplitterTest::keyboardSplitMovesOnlyTheBar()
{
    CMultiViewSplitter splitter;
    splitter.CreateStatic(1, 2);
    splitter.resize(600, 300);
    splitter.show();
    splitter.SetColumnInfo(0, 180, 0);
    QVERIFY(QTest::qWaitForWindowExposed(&splitter));
    QCOMPARE(splitter.sizes().constFirst(), 180);
    // The sum leaves out the width of the bar itself; it is compared again after the move to prove
    // that one pane gains just what the other loses.
    const int total = splitter.sizes()[0] + splitter.sizes()[1];

    splitter.DoKeyboardSplit();
    QVERIFY(splitter.IsTracking());
    QTest::keyClick(&splitter, Qt::Key_Right);
    QTest::keyClick(&splitter, Qt::Key_Right);
    QTest::keyClick(&splitter, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(&splitter, Qt::Key_Return);
    QVERIFY(!splitter.IsTracking());
    // Two plain steps and one with Ctrl make 17 pixels together, so the left pane goes from 180 to
    // 197.
    QCOMPARE(splitter.sizes()[0], 180 + 17);
    QCOMPARE(splitter.sizes()[0] + splitter.sizes()[1], total);

    splitter.DoKeyboardSplit();
    QTest::keyClick(&splitter, Qt::Key_Left);
    QTest::keyClick(&splitter, Qt::Key_Escape);
    // Escape drops the step to the left and returns to the last accepted place, 197, not to the
    // first one, 180.
    QCOMPARE(splitter.sizes()[0], 180 + 17);
}

void MultiViewSplitterTest::keyboardSplitGivesTheKeyboardBack()
{
    CMultiViewSplitter splitter;
    splitter.CreateStatic(1, 2);
    auto* field = new QLineEdit(splitter.GetPane(0, 0));
    splitter.resize(600, 300);
    splitter.show();
    splitter.activateWindow();
    // QApplication::focusWidget() reports a widget of the active window only, so the window must
    // be active before the field can count as focused.
    QVERIFY(QTest::qWaitForWindowActive(&splitter));
    field->setFocus();
    QCOMPARE(QApplication::focusWidget(), field);

    // Accepted or put back, the bar gives the focus back to where it was.
    for (const Qt::Key end : {Qt::Key_Return, Qt::Key_Escape}) {
        // The first round accepts a step to the left and the second one puts it back; the focus
        // must return to the field in both.
        splitter.DoKeyboardSplit();
        QCOMPARE(QWidget::keyboardGrabber(), &splitter);
        QTest::keyClick(&splitter, Qt::Key_Left);
        QTest::keyClick(&splitter, end);
        QVERIFY(!splitter.IsTracking());
        QCOMPARE(QApplication::focusWidget(), field);
    }

    // A window that opens while the bar is tracked (a dialog from a shortcut, a menu) gets the
    // keyboard and the mouse: the tracking ends and the bar goes back.
    const QList<int> before = splitter.sizes();
    // The sizes to return to are read after the loop, because its accepted round has moved the
    // bar.
    splitter.DoKeyboardSplit();
    QTest::keyClick(&splitter, Qt::Key_Right);
    // The dialog is a child of the splitter but lives on the stack. Declared later, it is
    // destroyed first, so the splitter never deletes it.
    QDialog dialog(&splitter);
    dialog.show();
    // No events are processed in between: the tracking must have ended by the time show() returns.
    QVERIFY(!splitter.IsTracking());
    QVERIFY(QWidget::keyboardGrabber() == nullptr);
    QVERIFY(QWidget::mouseGrabber() == nullptr);
    QCOMPARE(splitter.sizes(), before);
    dialog.hide();
}

void MultiViewSplitterTest::childFrameCreatesTheTreeAndTheRightPages()
{
    // Creating the panes and pages has to work with all three constructor arguments null.
    CChildFrame frame(nullptr, nullptr, nullptr);
    CCreateContext context;
    // The host must be set before OnCreateClient(): the tree and the pages take it from the
    // context, as the GetHost() checks below confirm.
    context.host = &frame;
    QVERIFY(frame.OnCreateClient(context));
    CMultiViewSplitter* splitter = frame.GetSplitter();

    // This is the order in which the frame creates its pages, and so the order of their ids.
    const QList<RightViewKind> kinds = {RightViewKind::BinaryData, RightViewKind::StringBlocks,
                                        RightViewKind::PackageHeader, RightViewKind::Sprite, RightViewKind::Group};
    QList<int> ids;
    for (RightViewKind kind : kinds)
        ids << frame.GetViewId(kind);
    QCOMPARE(ids, (QList<int>{1, 2, 3, 4, 5}));
    QVERIFY(dynamic_cast<CViewBin*>(splitter->GetView(1)));
    QVERIFY(dynamic_cast<CViewSbk*>(splitter->GetView(2)));
    QVERIFY(dynamic_cast<CViewDat*>(splitter->GetView(3)));
    QVERIFY(dynamic_cast<CViewImg*>(splitter->GetView(4)));
    QVERIFY(dynamic_cast<CViewGroup*>(splitter->GetView(5)));
    QList<int> tags;
    for (int id : ids) {
        auto* view = dynamic_cast<CView*>(splitter->GetView(id));
        tags << view->GetTag();
        QCOMPARE(view->GetHost(), static_cast<IViewHost*>(&frame));
    }
    // Only the string block page, id 2, has a tag of its own; the others keep -1.
    QCOMPARE(tags, (QList<int>{-1, 1, -1, -1, -1}));

    // Until the tree selects something the empty page is shown and there is no current view.
    int shownId = 0;
    // The group page is created last, and the newest view is the one a pane shows.
    QVERIFY(dynamic_cast<CViewGroup*>(splitter->GetPaneView(0, 1, shownId)));
    QCOMPARE(frame.GetCurrentView(), nullptr);
    QCOMPARE(frame.GetCurrentViewId(), -1);

    // The tree sits in the left pane with the pane's id, outside the maps.
    QCOMPARE(CMultiViewSplitter::GetChildId(frame.GetLeftView()), CMultiViewSplitter::kPaneFirstId);
    QCOMPARE(frame.GetLeftView()->parentWidget(), splitter->GetPane(0, 0));
    QCOMPARE(frame.GetLeftView()->GetHost(), static_cast<IViewHost*>(&frame));

    frame.ShowRightView(RightViewKind::StringBlocks);
    QVERIFY(dynamic_cast<CViewSbk*>(frame.GetCurrentView()));
    QVERIFY(!splitter->GetView(2)->isHidden());
    QVERIFY(splitter->GetView(4)->isHidden());
    // A page that is not shown has the child id 0, so it cannot be taken for the pane.
    QCOMPARE(CMultiViewSplitter::GetChildId(splitter->GetView(4)), 0);
    // Six views are the tree and the five right pages, with the tree first.
    QCOMPARE(frame.GetViews().size(), size_t(6));
    QCOMPARE(frame.GetViews().front(), static_cast<CView*>(frame.GetLeftView()));
}

void MultiViewSplitterTest::childFrameShowsEditorsAtThePaneSize()
{
    QMdiArea area;
    area.resize(900, 700);
    // The frame is on the heap because addSubWindow() hands it to the area, which deletes it.
    auto* frame = new CChildFrame(nullptr, nullptr, nullptr);
    CCreateContext context;
    context.host = frame;
    QVERIFY(frame->OnCreateClient(context));
    area.addSubWindow(frame);
    frame->resize(800, 600);
    area.show();
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));

    QWidget* pane = frame->GetSplitter()->GetPane(0, 1);
    QCOMPARE(frame->GetSplitter()->sizes().constFirst(), 180);
    for (RightViewKind kind : {RightViewKind::BinaryData, RightViewKind::Sprite, RightViewKind::StringBlocks}) {
        frame->ShowRightView(kind);
        // Each page is hidden until its turn, so it must take the pane's size when it is shown,
        // not just when the pane is resized.
        QCOMPARE(frame->GetCurrentView()->GetWidget()->geometry(), pane->rect());
    }
    frame->resize(700, 500);
    // The new size reaches the page through layout events, so the check is repeated until they
    // have been handled.
    QTRY_COMPARE(frame->GetCurrentView()->GetWidget()->geometry(), pane->rect());
    // The left column keeps its width when the window gets 100 pixels narrower; the right pane
    // gives up all of them.
    QCOMPARE(frame->GetSplitter()->sizes().constFirst(), 180);
}

// The test class is declared in a .cpp file, so its moc output has to be included here, or the
// meta-object would be undefined at link time.
QTEST_MAIN(MultiViewSplitterTest)
#include "CMultiViewSplitterTest.moc"
