/*
 * Runs the whole shell in a sandbox home and checks the main window's commands: when they are
 * enabled, what they do when routed, and their keys, prompts and buttons. Each test builds its own
 * ShellFixture on the shared home, fills newTypes before it makes new documents, and then works
 * through RouteCommand(), IsCommandEnabled() and the QAction of a command id. Further tests cover
 * the status bar, the pane focus, the arranging of document windows, the search for member files
 * with its undo, and the layout on small or scaled screens. The tests that depend on real window
 * states or geometry show the main window and wait until it is exposed.
 */
#include <QLabel>
#include <QMdiArea>
#include <QProgressBar>
#include <QScrollBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QStyle>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "CheckFixtures.h"
#include "ShellTestSupport.h"
#include "shell/CObjectIndexLoader.h"
#include "views/CViewDat.h"
#include "shell/CChildFrame.h"
#include "shell/CDocManagerEx.h"
#include "shell/CMainFrame.h"
#include "shell/CMultiViewSplitter.h"
#include "hexedit/CHexEditBase.h"
#include "hexedit/CViewBin.h"
#include "uibase/CommandIds.h"
#include "views/CLeftView.h"

namespace {

// What is active when the commands are judged. IncompleteDocument is set up like TreeActive, with
// one more entry added to the document's image list.
enum Scenario { NoDocument, TreeActive, HexEditorActive, SpriteViewActive, IncompleteDocument };

// No row sets up anything to undo, select or paste, so the rows that list these commands expect
// all five to be disabled.
const unsigned kEditCommands[] = {ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE};

} // namespace

// The enum travels through the test table as a QVariant. The macro specialises a Qt template, so
// it has to stand outside the unnamed namespace and before the first addColumn<Scenario>().
Q_DECLARE_METATYPE(Scenario)

class CommandsTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this once before the first test, so all tests share one home. Files a test
    // leaves there are still there for the next one.
    void initTestCase() { m_home = std::make_unique<SandboxHome>(); }
    void cleanupTestCase() { m_home.reset(); }

    void commandEnabling_data();
    void commandEnabling();
    void disabledCommandsAreNotCarriedOut();
    void barsToggleAndShowTheirCheck();
    void keysPromptsAndToolbar();
    void statusBarShowsReadyPromptsAndLockPanes();
    void paneKeysMoveTheFocusBetweenPanes();
    void splitStartsKeyboardTracking();
    void paneCommandsAreDisabledWhileTheWindowIsMinimised();
    void cascadeKeepsWindowsUsable_data();
    void cascadeKeepsWindowsUsable();
    void arrangeIconsLinesUpMinimisedWindows();
    void maximisedWindowTitleGoesInBrackets();
    void findMemberFilesGivesMembersTheirInstalledFiles();
    void windowKeepsEverythingInView();

private:
    // Held by pointer so that the home comes into being in initTestCase() and not already when the
    // test object is constructed.
    std::unique_ptr<SandboxHome> m_home;
};

void CommandsTest::commandEnabling_data()
{
    // The two lists need not cover all commands: one that is in neither list is simply not checked
    // for that row.
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QList<unsigned>>("enabled");
    QTest::addColumn<QList<unsigned>>("disabled");

    // A QList copy of the array, so that the rows can append the five commands with "+".
    const QList<unsigned> edit(std::begin(kEditCommands), std::end(kEditCommands));
    QTest::newRow("no document")
        << NoDocument
        << QList<unsigned>{ID_FILE_NEW, ID_FILE_OPEN, ID_APP_EXIT, ID_APP_ABOUT, ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}
        << QList<unsigned>{ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_CLOSE, ID_FILE_EXPORT, ID_FILE_PRINT,
                           ID_WINDOW_SPLIT, ID_WINDOW_NEW, ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ,
                           ID_WINDOW_ARRANGE, ID_NEXT_PANE, ID_FILE_MRU_FILE1}
               + edit;
    // Against the row before, this shows which commands need only a document and its window. Print
    // stays disabled here as in every other row.
    QTest::newRow("tree active")
        << TreeActive
        << QList<unsigned>{ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_CLOSE, ID_FILE_EXPORT, ID_WINDOW_SPLIT,
                           ID_WINDOW_NEW, ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE,
                           ID_NEXT_PANE, ID_PREV_PANE}
        << QList<unsigned>{ID_FILE_PRINT} + edit;
    // The document is the same as in the tree row, but Export is now disabled: it depends on the
    // active view and not on the document alone.
    QTest::newRow("hex editor active") << HexEditorActive << QList<unsigned>{ID_FILE_SAVE, ID_WINDOW_SPLIT}
                                       << QList<unsigned>{ID_FILE_EXPORT, ID_FILE_PRINT} + edit;
    QTest::newRow("sprite view active") << SpriteViewActive << QList<unsigned>{ID_FILE_SAVE}
                                        << QList<unsigned>{ID_FILE_EXPORT, ID_FILE_PRINT} + edit;
    // The tree is active, which would allow Export, so the incomplete document alone must disable
    // it. Save stays enabled.
    QTest::newRow("incomplete document, tree active") << IncompleteDocument << QList<unsigned>{ID_FILE_SAVE}
                                                      << QList<unsigned>{ID_FILE_EXPORT, ID_FILE_PRINT};
}

void CommandsTest::commandEnabling()
{
    QFETCH(Scenario, scenario);
    QFETCH(QList<unsigned>, enabled);
    QFETCH(QList<unsigned>, disabled);

    ShellFixture shell(*m_home);
    // New documents take their type from this list, so a test needs an entry for each one it
    // makes.
    shell.newTypes = {7};
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    if (scenario != NoDocument) {
        auto* document = dynamic_cast<CPLOVEXDoc*>(shell.app->GetDocManager()->OnFileNew());
        QVERIFY(document);
        // The entry has to be there before UpdateCommandUI() below, which judges the document as
        // it is then.
        if (scenario == IncompleteDocument)
            document->GetImageList().push_back(std::make_unique<CRctImage>(0));
        CChildFrame* frame = mainFrame->GetActiveChildFrame();
        // Only the two rows with a right view use this value; for the tree rows it is worked out
        // but never read.
        const RightViewKind kind = scenario == HexEditorActive ? RightViewKind::BinaryData : RightViewKind::Sprite;
        if (scenario == HexEditorActive || scenario == SpriteViewActive) {
            frame->ShowRightView(kind);
            // ShowRightView() chooses the page in the right pane. The row needs that page to be
            // the active view as well, because a new document starts with the tree active.
            frame->SetActiveView(frame->GetCurrentView());
        }
    }
    // Brings the actions up to date with the state just set up; otherwise they could still show
    // the state from before the document was made.
    mainFrame->UpdateCommandUI();
    for (unsigned id : enabled) {
        // The rule and the action are checked separately: the first is what routing goes by, the
        // second is what the menu and toolbar show. The id is the failure message because the loop
        // gives no other hint.
        QVERIFY2(mainFrame->IsCommandEnabled(id), qPrintable(QString::number(id)));
        QVERIFY2(mainFrame->GetAction(id)->isEnabled(), qPrintable(QString::number(id)));
    }
    for (unsigned id : disabled) {
        QVERIFY2(!mainFrame->IsCommandEnabled(id), qPrintable(QString::number(id)));
        QVERIFY2(!mainFrame->GetAction(id)->isEnabled(), qPrintable(QString::number(id)));
    }
}

// A disabled command must be stopped in RouteCommand() itself, since a caller can reach it without
// going through a greyed menu entry.
void CommandsTest::disabledCommandsAreNotCarriedOut()
{
    ShellFixture shell(*m_home);
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    QVERIFY(!mainFrame->RouteCommand(ID_FILE_PRINT));
    QVERIFY(!mainFrame->RouteCommand(ID_FILE_SAVE));
    // Save would have asked for a file name, so an empty request list shows that its handler was
    // not entered.
    QVERIFY(shell.filePrompt.requests.empty());
    // An enabled command found its handler.
    shell.newTypes = {-1};
    // This checks the routing alone: true means that the command was passed on, whether or not a
    // document came of it.
    QVERIFY(mainFrame->RouteCommand(ID_FILE_NEW));
}

void CommandsTest::barsToggleAndShowTheirCheck()
{
    ShellFixture shell(*m_home);
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    QVERIFY(mainFrame->GetAction(ID_VIEW_TOOLBAR)->isChecked());
    QVERIFY(mainFrame->GetAction(ID_VIEW_STATUS_BAR)->isChecked());
    QVERIFY(mainFrame->RouteCommand(ID_VIEW_TOOLBAR));
    // isHidden() gives the bar's own state and does not need the main window to be on the screen,
    // which this test never asks for.
    QVERIFY(mainFrame->GetToolBar()->isHidden());
    // The check mark must follow the command at once: nothing here calls UpdateCommandUI() in
    // between.
    QVERIFY(!mainFrame->GetAction(ID_VIEW_TOOLBAR)->isChecked());
    // The dialog bar band stays.
    QVERIFY(!mainFrame->GetDialogBar()->isHidden());
    QVERIFY(mainFrame->RouteCommand(ID_VIEW_STATUS_BAR));
    QVERIFY(mainFrame->statusBar()->isHidden());
    QVERIFY(!mainFrame->GetAction(ID_VIEW_STATUS_BAR)->isChecked());
    // The second call of the same command brings the bar back, so the handler has to toggle and
    // not just hide.
    QVERIFY(mainFrame->RouteCommand(ID_VIEW_TOOLBAR));
    QVERIFY(!mainFrame->GetToolBar()->isHidden());
    QVERIFY(mainFrame->GetAction(ID_VIEW_TOOLBAR)->isChecked());
}

void CommandsTest::keysPromptsAndToolbar()
{
    ShellFixture shell(*m_home);
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    // The order of the keys counts: the first is the action's main shortcut, the one a menu shows,
    // and the others are alternatives.
    const struct {
        unsigned id;
        QList<QKeySequence> keys;
    } keyTable[] = {
        {ID_FILE_NEW, {QKeySequence("Ctrl+N")}},
        {ID_FILE_OPEN, {QKeySequence("Ctrl+O")}},
        {ID_FILE_SAVE, {QKeySequence("Ctrl+S")}},
        {ID_FILE_CLOSE, {QKeySequence("Ctrl+W")}},
        {ID_FILE_SAVE_AS, {QKeySequence("Ctrl+Shift+S")}},
        {ID_APP_EXIT, {QKeySequence("Ctrl+Q")}},
        {ID_EDIT_UNDO, {QKeySequence("Ctrl+Z"), QKeySequence("Alt+Backspace")}},
        {ID_EDIT_REDO, {QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")}},
        {ID_EDIT_CUT, {QKeySequence("Ctrl+X"), QKeySequence("Shift+Del")}},
        {ID_EDIT_COPY, {QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")}},
        {ID_EDIT_PASTE, {QKeySequence("Ctrl+V"), QKeySequence("Shift+Ins")}},
        {ID_NEXT_PANE, {QKeySequence("F6")}},
        {ID_PREV_PANE, {QKeySequence("Shift+F6")}},
    };
    // The whole list is compared, so an additional key fails as surely as a missing one.
    for (const auto& row : keyTable)
        QCOMPARE(mainFrame->GetAction(row.id)->shortcuts(), row.keys);

    // Separators become "|", so that one comparison covers the buttons, their order and their
    // grouping.
    QStringList buttons;
    for (QAction* action : mainFrame->GetToolBar()->actions())
        buttons << (action->isSeparator() ? QStringLiteral("|") : action->toolTip());
    QCOMPARE(buttons, (QStringList{"New", "Open", "Save", "|", "Cut", "Copy", "Paste", "|", "Undo", "Redo", "|", "Print",
                                   "|", "About"}));
    QCOMPARE(mainFrame->GetToolBar()->iconSize(), QSize(16, 15));
    // An action without an icon would show as text in the toolbar; separators have none and are
    // passed over.
    for (QAction* action : mainFrame->GetToolBar()->actions())
        QVERIFY(action->isSeparator() || !action->icon().isNull());

    QCOMPARE(mainFrame->GetAction(ID_FILE_NEW)->statusTip(), QStringLiteral("Create a new document"));
    QCOMPARE(mainFrame->GetAction(ID_FILE_EXPORT)->statusTip(), QStringLiteral("Zip DAT Package"));
    QCOMPARE(mainFrame->GetAction(ID_APP_EXIT)->statusTip(),
             QStringLiteral("Quit the application; prompts to save documents"));
    QCOMPARE(mainFrame->GetAction(ID_FILE_MRU_FILE1)->statusTip(), QStringLiteral("Open this document"));
}

void CommandsTest::statusBarShowsReadyPromptsAndLockPanes()
{
    ShellFixture shell(*m_home);
    shell.newTypes = {7};
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    // The text before any document or view has set one.
    QCOMPARE(mainFrame->GetStatusText(), QStringLiteral("Ready"));
    QStringList panes;
    for (QLabel* pane : mainFrame->GetIndicatorPanes())
        panes << pane->objectName();
    QCOMPARE(panes, (QStringList{"CAP", "NUM", "SCRL"}));

    // Hovering a toolbar button shows its prompt; leaving it shows the message pane again.
    mainFrame->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainFrame));
    auto* button = qobject_cast<QToolButton*>(
        mainFrame->GetToolBar()->widgetForAction(mainFrame->GetAction(ID_FILE_OPEN)));
    QVERIFY(button);
    // The event is sent by hand in place of moving the mouse. It travels from the button up to the
    // main window, and QMainWindow shows its text in the status bar.
    QStatusTipEvent tip(button->statusTip());
    QApplication::sendEvent(button, &tip);
    QCOMPARE(mainFrame->statusBar()->currentMessage(), QStringLiteral("Open an existing document"));
    // An empty tip clears the temporary message. The braces matter: with parentheses this line
    // would declare a function and not an event.
    QStatusTipEvent none{QString()};
    QApplication::sendEvent(button, &none);
    QCOMPARE(mainFrame->statusBar()->currentMessage(), QString());

    // The views set the message pane through their window.
    shell.app->GetDocManager()->OnFileNew();
    // The child window passes the text on to the main window, where the next line reads it.
    mainFrame->GetActiveChildFrame()->SetStatusText(QStringLiteral("/data/TREE1.DAT"));
    QCOMPARE(mainFrame->GetStatusText(), QStringLiteral("/data/TREE1.DAT"));
}

void CommandsTest::paneKeysMoveTheFocusBetweenPanes()
{
    ShellFixture shell(*m_home);
    shell.newTypes = {7};
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    shell.app->GetDocManager()->OnFileNew();
    CChildFrame* frame = mainFrame->GetActiveChildFrame();
    QCOMPARE(frame->GetActiveView(), static_cast<CView*>(frame->GetLeftView()));
    int shownId = 0;
    // The view expected to become active is read from the splitter, so the test does not depend on
    // which page the new document shows.
    auto* shown = dynamic_cast<CView*>(frame->GetSplitter()->GetPaneView(0, 1, shownId));
    QVERIFY(mainFrame->RouteCommand(ID_NEXT_PANE));
    QCOMPARE(frame->GetActiveView(), shown);
    // With two panes, next and previous both lead to the other pane; each is used once to get
    // there and back.
    QVERIFY(mainFrame->RouteCommand(ID_PREV_PANE));
    QCOMPARE(frame->GetActiveView(), static_cast<CView*>(frame->GetLeftView()));
}

void CommandsTest::splitStartsKeyboardTracking()
{
    ShellFixture shell(*m_home);
    shell.newTypes = {7};
    shell.app->GetDocManager()->OnFileNew();
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    CMultiViewSplitter* splitter = mainFrame->GetActiveChildFrame()->GetSplitter();
    QVERIFY(mainFrame->RouteCommand(ID_WINDOW_SPLIT));
    QVERIFY(splitter->IsTracking());
    // Escape ends the tracking, so the splitter no longer holds the keyboard when the fixture is
    // taken down.
    QTest::keyClick(splitter, Qt::Key_Escape);
    QVERIFY(!splitter->IsTracking());
}

void CommandsTest::paneCommandsAreDisabledWhileTheWindowIsMinimised()
{
    // A minimised window shows neither its splitter bar nor its panes: Split, F6 and Shift+F6
    // would give the keyboard to something the user cannot see (F6 and typing changed the
    // hidden hex editor's bytes).
    ShellFixture shell(*m_home);
    shell.newTypes = {7};
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    mainFrame->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainFrame));
    shell.app->GetDocManager()->OnFileNew();
    CChildFrame* frame = mainFrame->GetActiveChildFrame();
    CMultiViewSplitter* splitter = frame->GetSplitter();
    // The commands that act inside the document window, and so make no sense while it is
    // minimised.
    const unsigned paneCommands[] = {ID_WINDOW_SPLIT, ID_NEXT_PANE, ID_PREV_PANE};

    frame->showMinimized();
    mainFrame->UpdateCommandUI();
    for (unsigned id : paneCommands) {
        QVERIFY2(!mainFrame->IsCommandEnabled(id), qPrintable(QString::number(id)));
        QVERIFY(!mainFrame->GetAction(id)->isEnabled());
        // A shortcut may arrive before the actions are refreshed, so routing has to refuse the
        // command on its own.
        QVERIFY(!mainFrame->RouteCommand(id));
    }
    QVERIFY(!splitter->IsTracking());
    // The focus may be neither on a view nor on a widget inside one, such as the hex editor. With
    // no focus at all, isAncestorOf() gets null and returns false, so the check holds.
    for (CView* view : frame->GetViews())
        QVERIFY(!view->GetWidget()->hasFocus() && !view->GetWidget()->isAncestorOf(QApplication::focusWidget()));

    frame->showNormal();
    mainFrame->UpdateCommandUI();
    // Being disabled must end with the minimised state; restoring the window is enough.
    for (unsigned id : paneCommands)
        QVERIFY(mainFrame->GetAction(id)->isEnabled());
    // Starts the tracking again, this time to see what happens when the window is minimised in the
    // middle of it.
    QVERIFY(mainFrame->RouteCommand(ID_WINDOW_SPLIT));
    QVERIFY(splitter->IsTracking());
    // A window minimised while its bar is tracked lets the keyboard go.
    frame->showMinimized();
    QVERIFY(!splitter->IsTracking());
    // Only the splitter has to have let go; the check does not mind if some other widget holds the
    // keyboard.
    QVERIFY(QWidget::keyboardGrabber() != splitter);
}

void CommandsTest::cascadeKeepsWindowsUsable_data()
{
    // The number of windows to open; the two columns after it are indexes into them and must be
    // smaller.
    QTest::addColumn<int>("windows");
    QTest::addColumn<int>("minimised"); // index of a minimised window, or -1
    QTest::addColumn<int>("maximised"); // index of the active window shown maximised, or -1
    QTest::newRow("one window") << 1 << -1 << -1;
    QTest::newRow("three windows") << 3 << -1 << -1;
    // Window 0 is minimised and the last one is made active, so the minimised window is not the
    // active one.
    QTest::newRow("a minimised one stays where it is") << 3 << 0 << -1;
    QTest::newRow("a maximised one is restored") << 2 << -1 << 1;
}

void CommandsTest::cascadeKeepsWindowsUsable()
{
    QFETCH(int, windows);
    QFETCH(int, minimised);
    QFETCH(int, maximised);
    ShellFixture shell(*m_home);
    // No row opens more than three windows, so three entries are enough for all.
    shell.newTypes = {7, 7, 7};
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    mainFrame->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainFrame));
    for (int i = 0; i < windows; ++i)
        shell.app->GetDocManager()->OnFileNew();
    const QList<CChildFrame*> frames = mainFrame->GetChildFrames();
    QCOMPARE(frames.size(), qsizetype(windows));
    QRect minimisedPlace;
    if (minimised >= 0) {
        frames[minimised]->showMinimized();
        // The place is noted once the window is minimised and before the command runs, as the
        // cascade must leave it there.
        minimisedPlace = frames[minimised]->geometry();
        // The active window is expected to be the last one in the cascade, so it must not be the
        // minimised one.
        mainFrame->ActivateFrame(frames.last());
    }
    if (maximised >= 0) {
        mainFrame->ActivateFrame(frames[maximised]);
        frames[maximised]->showMaximized();
    }
    // Noted before the command, to check afterwards that the cascade did not change which window
    // is active.
    CChildFrame* active = mainFrame->GetActiveChildFrame();
    QVERIFY(active);

    QVERIFY(mainFrame->RouteCommand(ID_WINDOW_CASCADE));

    const QSize room = mainFrame->GetMdiArea()->viewport()->size();
    // Two thirds of the window area, multiplied before dividing because 2 / 3 alone is 0 in
    // integers: an area of 900 by 600 gives windows of 600 by 400.
    const QSize size(room.width() * 2 / 3, room.height() * 2 / 3);
    const int step = active->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, active);
    QList<QPoint> places;
    for (CChildFrame* frame : frames) {
        // With minimised at -1 this is never true, since every frame is in the list, and all
        // windows are then expected in the cascade.
        if (frames.indexOf(frame) == minimised) {
            QVERIFY(frame->isMinimized());
            QCOMPARE(frame->geometry(), minimisedPlace);
            // The minimised window adds no place, so it must leave no gap either: of three windows
            // the other two stand at steps 0 and 1.
            continue;
        }
        // A maximised window has to be restored first, or it could not take the size and place of
        // the cascade.
        QVERIFY(!frame->isMaximized());
        QCOMPARE(frame->size(), size);
        places << frame->pos();
    }
    // One title bar apart from the top left, the active window last and in front.
    QList<QPoint> expected;
    // With a step of 20 and three windows the places are (0, 0), (20, 20) and (40, 40).
    for (int i = 0; i < places.size(); ++i)
        expected << QPoint(i * step, i * step);
    // The frames are listed in another order than they may be stacked in. Sorting by x leaves open
    // which window took which step; only the active one is pinned down below.
    std::sort(places.begin(), places.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
    QCOMPARE(places, expected);
    QCOMPARE(active->pos(), expected.last());
    QCOMPARE(mainFrame->GetActiveChildFrame(), active);
    // StackingOrder runs from back to front, so the last entry is the window on top.
    QCOMPARE(mainFrame->GetMdiArea()->subWindowList(QMdiArea::StackingOrder).last(), active);
}

void CommandsTest::arrangeIconsLinesUpMinimisedWindows()
{
    ShellFixture shell(*m_home);
    shell.newTypes = {7, 7, 7};
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    mainFrame->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainFrame));
    for (int i = 0; i < 3; ++i)
        shell.app->GetDocManager()->OnFileNew();
    const QList<CChildFrame*> frames = mainFrame->GetChildFrames();
    // Windows 0 and 2 are minimised and window 1 is left between them, to show that it is passed
    // over.
    frames[0]->showMinimized();
    frames[2]->showMinimized();
    // Both are first moved away from the bottom edge. Window 0 is put to the right of window 2, so
    // that an arrangement by position would come out in the other order.
    frames[0]->move(300, 10);
    frames[2]->move(40, 200);
    QVERIFY(mainFrame->RouteCommand(ID_WINDOW_ARRANGE));
    const int bottom = mainFrame->GetMdiArea()->viewport()->height();
    // QRect counts its bottom as the last row inside, so in an area 600 high the lower edge is at
    // 599.
    QCOMPARE(frames[0]->geometry().bottomLeft(), QPoint(0, bottom - 1));
    // The next minimised window follows directly to the right with its top at the same height, in
    // the order of the frame list.
    QCOMPARE(frames[2]->geometry().topLeft(), QPoint(frames[0]->width(), frames[0]->y()));
    QVERIFY(!frames[1]->isMinimized());
}

void CommandsTest::maximisedWindowTitleGoesInBrackets()
{
    ShellFixture shell(*m_home);
    shell.newTypes = {7};
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    mainFrame->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainFrame));
    shell.app->GetDocManager()->OnFileNew();
    CChildFrame* frame = mainFrame->GetActiveChildFrame();
    QCOMPARE(mainFrame->windowTitle(), QStringLiteral("Corvane - PLOVEX1"));
    frame->showMaximized();
    // The name "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it
    // unreplaced, so the child's title appears with it inside the brackets. The title follows the
    // change of window state, hence the repeated check.
    QTRY_COMPARE(mainFrame->windowTitle(), QStringLiteral("Corvane - [PLOVEX1[*]]"));
    frame->showNormal();
    // Restoring the window must bring back the plain title, without brackets and placeholder.
    QTRY_COMPARE(mainFrame->windowTitle(), QStringLiteral("Corvane - PLOVEX1"));
}

void CommandsTest::findMemberFilesGivesMembersTheirInstalledFiles()
{
    // The player has TREE1 installed in OpenRCT2's object folder; FENCE1 is nowhere.
    const QString objects = m_home->ConfigPath() + QStringLiteral("/OpenRCT2/object");
    // The home is shared by all tests, so the folder is emptied first; TREE1 must be the only
    // object installed.
    QDir(objects).removeRecursively();
    QVERIFY(QDir().mkpath(objects));
    // Object names are eight characters long, filled up with spaces. The message further down
    // shows them without the filling.
    const Bytes tree = MakeMemberFile(1, "TREE1   ", "Oak Tree", "MYGROUP ");
    const QString treeFile = objects + QStringLiteral("/TREE1.DAT");
    WriteBytes(treeFile.toStdString(), tree);
    // ToBytes() writes into the buffer it is given, so both need their 16 bytes beforehand.
    Bytes treeHeader(16), fenceHeader(16);
    // TREE1's header is taken from the installed file itself, so that the group's entry matches
    // it. FENCE1 gets a header for which no file exists.
    HeaderOf(tree).ToBytes(treeHeader.data());
    MakeHeader(3, "FENCE1  ").ToBytes(fenceHeader.data());
    // The group is in a folder of its own, outside the object folder, and the folder is deleted
    // with its contents when the test ends.
    QTemporaryDir folder;
    const QString groupFile = folder.filePath(QStringLiteral("MYGROUP.DAT"));
    // The group lists TREE1 first and FENCE1 second, so they are entries 0 and 1 of
    // GetPackageList() later on.
    WriteBytes(groupFile.toStdString(),
               MakeObjectFile(0x07, "MYGROUP ", MakeGroupData({}, {{0, "Mine"}}, {treeHeader, fenceHeader}, {})));

    ShellFixture shell(*m_home);
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    // The search relies on the index of installed objects. TREE1.DAT is written before the shell
    // is made, and the wait makes sure that the index is complete before the command is used.
    QVERIFY(shell.app->GetObjectIndexLoader()->WaitForIndex());
    // Without a document, or for a new group without members, there is nothing to look for.
    QVERIFY(!mainFrame->IsCommandEnabled(ID_EDIT_FIND_MEMBER_FILES));
    shell.newTypes = {7};
    QVERIFY(shell.app->GetDocManager()->OnFileNew());
    QVERIFY(!mainFrame->IsCommandEnabled(ID_EDIT_FIND_MEMBER_FILES));

    auto* document = dynamic_cast<CPLOVEXDoc*>(shell.app->GetDocManager()->OpenDocumentFile(groupFile));
    QVERIFY(document);
    CChildFrame* frame = mainFrame->GetActiveChildFrame();
    CLeftView* tree1 = frame->GetLeftView();
    // Despite its name, tree1 is the left view; the member TREE1 is its first child item.
    // Selecting the item is what sets the status text checked next.
    tree1->setCurrentItem(tree1->GetPackageDatsItem()->child(0));
    QCOMPARE(mainFrame->GetStatusText(), QStringLiteral("No File"));
    QVERIFY(!mainFrame->IsCommandEnabled(ID_FILE_EXPORT));
    QVERIFY(mainFrame->IsCommandEnabled(ID_EDIT_FIND_MEMBER_FILES));
    // The starting point for the check after the search, which expects the window to be marked as
    // modified.
    QVERIFY(!frame->isWindowModified());

    QVERIFY(mainFrame->RouteCommand(ID_EDIT_FIND_MEMBER_FILES));
    QCOMPARE(shell.messages.Messages().size(), size_t(1));
    // TREE1 is counted as found, and FENCE1 is both left out of the count and named below it.
    QCOMPARE(shell.messages.Messages().back().text,
             std::string("Found the installed files of 1 of 2 members.\n\nNot found:\nFENCE1"));
    QCOMPARE(shell.messages.Messages().back().kind, MessageKind::Plain);
    QCOMPARE(QString::fromStdString(document->GetPackageList()[0]->GetPath()), treeFile);
    QVERIFY(!document->GetPackageList()[1]->HasPath());
    QVERIFY(document->IsModified());
    QVERIFY(frame->isWindowModified());
    // The selected member shows its file in the status bar and in the package header view.
    QCOMPARE(mainFrame->GetStatusText(), treeFile);
    // The view must have been refreshed by the command itself, as the test does not select the
    // member again.
    auto* header = dynamic_cast<CViewDat*>(frame->GetCurrentView());
    QVERIFY(header);
    QVERIFY(header->GetDetailsText().contains("File: " + treeFile));
    QVERIFY(header->GetDetailsText().contains("English name: Oak Tree"));

    // One step: undone, the member is without its file again, shown so, and nothing is modified.
    mainFrame->UpdateCommandUI();
    // The undo text names the step, and the action only has it once the command states are
    // refreshed.
    QCOMPARE(mainFrame->GetAction(ID_EDIT_UNDO)->text(), QStringLiteral("&Undo Find Member Files"));
    // Undo has to take away the path, the modified mark and the text shown for the selected member
    // together, and redo has to restore the path and the text.
    QVERIFY(mainFrame->RouteCommand(ID_EDIT_UNDO));
    QVERIFY(!document->GetPackageList()[0]->HasPath());
    QVERIFY(!frame->isWindowModified());
    QCOMPARE(mainFrame->GetStatusText(), QStringLiteral("No File"));
    QVERIFY(mainFrame->RouteCommand(ID_EDIT_REDO));
    QCOMPARE(QString::fromStdString(document->GetPackageList()[0]->GetPath()), treeFile);
    QCOMPARE(mainFrame->GetStatusText(), treeFile);

    // FENCE1 is still without a file: the command stays, and finding nothing changes nothing.
    document->SetModifiedFlag(false);
    QVERIFY(mainFrame->IsCommandEnabled(ID_EDIT_FIND_MEMBER_FILES));
    QVERIFY(mainFrame->RouteCommand(ID_EDIT_FIND_MEMBER_FILES));
    // Only members still without a file are searched for, so TREE1 is no longer counted: 0 of 1,
    // with "member" in the singular.
    QCOMPARE(shell.messages.Messages().back().text,
             std::string("Found the installed files of 0 of 1 member.\n\nNot found:\nFENCE1"));
    // The modified flag was cleared just before, so a search that marks the document without
    // finding anything would show here.
    QVERIFY(!document->IsModified());
    // Export keeps its own rule: a member without a file keeps it disabled.
    QVERIFY(!mainFrame->IsCommandEnabled(ID_FILE_EXPORT));
    // Once every member has a file there is nothing left to find.
    document->GetPackageList()[1]->SetPath(folder.filePath(QStringLiteral("FENCE1.DAT")).toStdString());
    // FENCE1.DAT was never written: having a path is what counts, not whether a file is there.
    QVERIFY(!mainFrame->IsCommandEnabled(ID_EDIT_FIND_MEMBER_FILES));
    // Leaves the shared home without objects for the tests after this one. A failed check returns
    // before this line, which is why the folder is also emptied at the start.
    QDir(objects).removeRecursively();
}

// On a small or scaled screen (this test runs again with QT_SCALE_FACTOR=2) the toolbar keeps
// every button, the index progress shows its whole text and a new window's hex editor lies inside
// the window area.
void CommandsTest::windowKeepsEverythingInView()
{
    ShellFixture shell(*m_home);
    shell.newTypes = {7};
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    mainFrame->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainFrame));
    // frameGeometry() includes the window frame, so the window has to fit the screen together with
    // its borders.
    QVERIFY(mainFrame->frameGeometry().width() <= mainFrame->screen()->availableGeometry().width());

    QToolBar* toolBar = mainFrame->GetToolBar();
    for (QAction* action : toolBar->actions()) {
        if (action->isSeparator())
            continue;
        QWidget* button = toolBar->widgetForAction(action);
        // A toolbar that is too narrow moves buttons into its extension menu and hides them, so
        // both the visibility and the position are checked.
        QVERIFY2(button && button->isVisible() && toolBar->rect().contains(button->geometry()),
                 qPrintable(action->toolTip()));
    }

    QProgressBar* progress = mainFrame->GetIndexProgress();
    // The progress is set by hand to numbers of five and six digits, which make a long text
    // without a real index of that size.
    progress->setRange(0, 123456);
    progress->setValue(99999);
    progress->show();
    QTRY_VERIFY(progress->isVisible());
    // The whole text where there is room for it, else its short form, never a cut one.
    QTRY_VERIFY2(progress->width() >= progress->fontMetrics().horizontalAdvance(progress->text()) + 8,
                 qPrintable(QStringLiteral("%1 px for \"%2\"").arg(progress->width()).arg(progress->text())));
    // Both forms of the text end with the counts, so this holds at any width.
    QVERIFY(progress->text().endsWith(QStringLiteral("99999/123456")));
    // From 600 pixels on there is room for the words as well, and the short form is no longer
    // accepted.
    if (mainFrame->width() >= 600)
        QCOMPARE(progress->text(), QStringLiteral("Indexing objects 99999/123456"));
    progress->hide();

    QVERIFY(mainFrame->RouteCommand(ID_FILE_NEW));
    CChildFrame* frame = mainFrame->GetActiveChildFrame();
    QVERIFY(frame);
    QWidget* area = mainFrame->GetMdiArea()->viewport();
    // The frame's geometry is relative to the viewport, so it can be compared with the viewport's
    // rectangle directly.
    QTRY_VERIFY(area->rect().contains(frame->geometry()));
    // The new document must open with its binary page, since the result of the cast is used at
    // once.
    CHexEditBase* hex = dynamic_cast<CViewBin*>(frame->GetCurrentView())->GetHexEdit();
    QTRY_VERIFY(hex->isVisible());
    // Taken once, for the failure message only; the condition below maps the editor's position
    // anew on every try.
    const QRect shown(hex->mapTo(area, QPoint(0, 0)), hex->size());
    QTRY_VERIFY2(area->rect().contains(QRect(hex->mapTo(area, QPoint(0, 0)), hex->size())),
                 qPrintable(QStringLiteral("hex editor at %1,%2 %3x%4 in an area of %5x%6")
                                .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
                                .arg(area->width()).arg(area->height())));
    auto* binary = dynamic_cast<CViewBin*>(frame->GetCurrentView());
    // No scroll bars means that the page has room for the whole editor and none of it is reached
    // only by scrolling.
    QTRY_VERIFY(!binary->horizontalScrollBar()->isVisible() && !binary->verticalScrollBar()->isVisible());
    // The scale is part of the name, so the run at factor 2 does not overwrite the picture of the
    // normal run. A picture that cannot be saved fails the test.
    QVERIFY(mainFrame->grab().save(QDir::temp().filePath(
        QStringLiteral("corvane-main-window-scale-%1.png").arg(mainFrame->devicePixelRatioF()))));
}

// The QApplication made here reads QT_SCALE_FACTOR as it starts, so the scaled run has to be a
// process of its own with the variable already set.
QTEST_MAIN(CommandsTest)
#include "CommandsTest.moc"
