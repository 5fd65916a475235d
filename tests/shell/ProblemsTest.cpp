// The Problems pane and the checks around saving, as a user meets them: shown from the View
// menu, following the active window and each edit, and leading to the item of a finding.
#include <QDockWidget>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "support/FixtureFiles.h"
#include "ShellTestSupport.h"
#include "checks/ObjectIndex.h"
#include "document/CPLOVEXDoc.h"
#include "shell/CChildFrame.h"
#include "shell/CDocManagerEx.h"
#include "shell/CMainFrame.h"
#include "shell/CObjectIndexLoader.h"
#include "shell/CPLOVEXApp.h"
#include "shell/CProblemsPane.h"
#include "uibase/CommandIds.h"
#include "views/CLeftView.h"
#include "views/CViewSbk.h"

namespace {

struct Shown {
    QString rule;
    FindingLevel level;
};

// Reads column 1 of the top-level rows from top to bottom, so comparing the result with a list
// checks the order of the findings as well as their rules. Column 0 holds the icon and the
// message.
QStringList RulesShown(const CProblemsPane& pane)
{
    QStringList rules;
    const QTreeWidget* list = pane.GetList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rules << list->topLevelItem(i)->text(1);
    return rules;
}

// QIcon has no comparison of its own, so both sides are drawn at the same size and compared pixel
// by pixel.
QImage IconImage(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

// A sprite of w x h pixels of one colour in scanline form (one run per row).
SpriteEntry Solid(int w, int h)
{
    SpriteEntry sprite;
    sprite.width = static_cast<int16_t>(w);
    sprite.height = static_cast<int16_t>(h);
    // A table of one 16-bit offset per row comes first and takes 2 * h bytes; each row after it
    // takes 2 + w bytes. For Solid(31, 27) row 0 starts at 54, row 1 at 54 + 33 = 87 and row 26 at
    // 912.
    for (int y = 0; y < h; ++y)
        PutU16(sprite.data, static_cast<uint16_t>(2 * h + y * (2 + w)));
    for (int y = 0; y < h; ++y) {
        // Bit 7 is set on top of the run length, so w has to stay below 128: 31 gives 0x9F. This
        // byte and the next are the 2 in the 2 + w of the offsets above; change one and the table
        // no longer fits.
        sprite.data.push_back(static_cast<uint8_t>(0x80 | w));
        sprite.data.push_back(0);
        sprite.data.insert(sprite.data.end(), static_cast<size_t>(w), 100);
    }
    return sprite;
}

Bytes Header16(uint8_t flags, const char* name8)
{
    // ToBytes writes through a bare pointer, so the buffer has its full 16 bytes before the call.
    // Callers pad shorter names with spaces to eight characters, as in "TREE1   ".
    Bytes bytes(16);
    MakeHeader(flags, name8).ToBytes(bytes.data());
    return bytes;
}

} // namespace

// Qt Test runs the private slots in the order declared, with initTestCase once before them and
// cleanupTestCase once after. The tests share one sandbox home but each builds its own
// ShellFixture, so what a test leaves in the home is seen by the next, while windows and documents
// are not.
class ProblemsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<SandboxHome>();
        // Points the system-wide data folders into the sandbox, so that Qt's standard paths don't
        // lead to data installed on the machine running the tests. The home has to exist first, as
        // its path is part of the value.
        qputenv("XDG_DATA_DIRS", (m_home->Path() + QStringLiteral("/data")).toLocal8Bit());
    }
    void cleanupTestCase() { m_home.reset(); }

    void paneIsADockUnderTheDocumentsShownFromTheViewMenu();
    void findingsOfTheActiveDocumentWithIconsByLevel();
    void findingsFollowEachEdit();
    void doubleClickSelectsTheItemInTheTree();
    void savingWithErrorsAsksOnce();
    void indexIsBuiltInTheBackgroundAndRebuiltFromTheViewMenu();
    void checksRunApartAndDropWhatANewerStateOutdates();

private:
    // Writes an object file from the given parts and returns its path, ready to be opened. The
    // file lives only as long as the caller's QTemporaryDir, which deletes its contents when it
    // goes out of scope.
    QString WriteGroup(const QTemporaryDir& folder, const char* file, uint8_t flags, const char* name8,
                       const std::vector<StringEntry>& strings, const std::vector<Bytes>& members,
                       const std::vector<SpriteEntry>& sprites)
    {
        const QString path = folder.filePath(QString::fromLatin1(file));
        WriteBytes(path.toStdString(), MakeObjectFile(flags, name8, MakeGroupData({}, strings, members, sprites)));
        return path;
    }

    std::unique_ptr<SandboxHome> m_home;
};

void ProblemsTest::paneIsADockUnderTheDocumentsShownFromTheViewMenu()
{
    ShellFixture shell(*m_home);
    QVERIFY(shell.started);
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    // isVisible is true only when the parents are shown too, so without this the check after the
    // trigger would fail even with the pane switched on.
    mainFrame->show();
    CProblemsPane* pane = mainFrame->GetProblemsPane();
    QVERIFY(pane);
    QCOMPARE(pane->windowTitle(), QStringLiteral("Problems"));
    QCOMPARE(mainFrame->dockWidgetArea(pane), Qt::BottomDockWidgetArea);
    // isHidden looks at the pane's own state and not at its parents, so it also works in the tests
    // that never show the main window.
    QVERIFY(pane->isHidden());

    // Picks the View menu by its position, so a menu added before it shifts the index.
    QMenu* viewMenu = mainFrame->GetShownMenus()[1];
    QVERIFY(viewMenu->actions().contains(mainFrame->GetAction(ID_VIEW_PROBLEMS)));
    mainFrame->GetAction(ID_VIEW_PROBLEMS)->trigger();
    QVERIFY(pane->isVisible());
    // The check mark is brought up to date here by hand, after the pane has changed, rather than
    // by waiting for the application to do it.
    mainFrame->UpdateCommandUI();
    QVERIFY(mainFrame->GetAction(ID_VIEW_PROBLEMS)->isChecked());
    // Below the document area, across it.
    QVERIFY(pane->geometry().top() >= mainFrame->GetMdiArea()->geometry().bottom());

    mainFrame->GetAction(ID_VIEW_PROBLEMS)->trigger();
    QVERIFY(pane->isHidden());
    mainFrame->UpdateCommandUI();
    QVERIFY(!mainFrame->GetAction(ID_VIEW_PROBLEMS)->isChecked());
}

void ProblemsTest::findingsOfTheActiveDocumentWithIconsByLevel()
{
    ShellFixture shell(*m_home);
    QTemporaryDir folder;
    // Each part leads to one finding: 0x87 is 0x07 with the top bit set and gives stock-flag, the
    // text of two spaces gives string-blank, and having no text for language 0 gives
    // string-missing.
    const QString stock = WriteGroup(folder, "STOCKGRP.DAT", 0x87, "STOCKGRP", {{2, "  "}}, {}, {Solid(31, 27), Solid(31, 27)});
    const QString clean = WriteGroup(folder, "CLEANGRP.DAT", 0x07, "CLEANGRP", {{0, "Clean"}}, {}, {Solid(31, 27), Solid(31, 27)});
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    CProblemsPane* pane = mainFrame->GetProblemsPane();
    mainFrame->RouteCommand(ID_VIEW_PROBLEMS);

    QVERIFY(shell.app->GetDocManager()->OpenDocumentFile(stock));
    // The checks finish on another thread and hand over their findings through the event loop, so
    // the comparison is retried until they arrive. A plain QCOMPARE right after opening would see
    // the old list.
    QTRY_COMPARE(RulesShown(*pane), (QStringList{"stock-flag", "string-blank", "string-missing"}));
    const QTreeWidget* list = pane->GetList();
    // The rows are not sorted by level: the error comes first, then the note, then the warning.
    QCOMPARE(IconImage(list->topLevelItem(0)->icon(0)), IconImage(CProblemsPane::LevelIcon(FindingLevel::Error)));
    QCOMPARE(IconImage(list->topLevelItem(1)->icon(0)), IconImage(CProblemsPane::LevelIcon(FindingLevel::Note)));
    QCOMPARE(IconImage(list->topLevelItem(2)->icon(0)), IconImage(CProblemsPane::LevelIcon(FindingLevel::Warning)));
    // Without this the comparisons above would also pass if the levels shared one icon.
    QVERIFY(IconImage(CProblemsPane::LevelIcon(FindingLevel::Error)) !=
            IconImage(CProblemsPane::LevelIcon(FindingLevel::Warning)));
    QVERIFY(list->topLevelItem(0)->text(0).contains(QStringLiteral("stock flag")));

    // Another window, another document: the pane follows the active one.
    QVERIFY(shell.app->GetDocManager()->OpenDocumentFile(clean));
    QTRY_COMPARE(RulesShown(*pane), QStringList());
    // Front is taken as the first document opened and back, further down, as the second. The test
    // therefore counts on the list keeping the order of opening when another frame is activated.
    CChildFrame* stockFrame = mainFrame->GetChildFrames().front();
    mainFrame->ActivateFrame(stockFrame);
    QTRY_COMPARE(RulesShown(*pane).size(), 3);
    QCOMPARE(pane->GetCheckedFrame(), stockFrame);

    // Hidden, the pane checks nothing; shown again, it checks the active document.
    mainFrame->RouteCommand(ID_VIEW_PROBLEMS);
    // From here on the pane must keep its last result. Activating the other frame below makes the
    // active and the checked frame differ, which is what tells a resting pane from one that still
    // follows.
    QVERIFY(pane->isHidden());
    CChildFrame* cleanFrame = mainFrame->GetChildFrames().back();
    mainFrame->ActivateFrame(cleanFrame);
    // Gives a check that was wrongly queued the chance to start, and the second round handles what
    // the first one posted. Otherwise the comparison below could pass merely because nothing had
    // run yet.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(pane->GetCheckedFrame(), stockFrame);
    mainFrame->RouteCommand(ID_VIEW_PROBLEMS);
    QTRY_COMPARE(pane->GetCheckedFrame(), cleanFrame);
    QCOMPARE(RulesShown(*pane), QStringList());

    shell.app->GetDocManager()->CloseAllDocuments();
    QTRY_COMPARE(RulesShown(*pane), QStringList());
}

// Makes its edits with real key presses in the widgets instead of changing the document directly,
// so the whole way from the input to the pane's list is covered.
void ProblemsTest::findingsFollowEachEdit()
{
    ShellFixture shell(*m_home);
    QTemporaryDir folder;
    // The empty list of texts gives string-missing, and two equal headers give member-duplicate.
    // The two edits below each remove one of these causes, so the list shrinks from two findings
    // to one and then to none.
    const QString path = WriteGroup(folder, "EDITME.DAT", 0x07, "EDITME  ", {},
                                    {Header16(1, "TREE1   "), Header16(1, "TREE1   ")}, {Solid(31, 27), Solid(31, 27)});
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    mainFrame->show();
    CProblemsPane* pane = mainFrame->GetProblemsPane();
    mainFrame->RouteCommand(ID_VIEW_PROBLEMS);
    QVERIFY(shell.app->GetDocManager()->OpenDocumentFile(path));
    QTRY_COMPARE(RulesShown(*pane), (QStringList{"member-duplicate", "string-missing"}));

    // Typing a UK English name in the string editor.
    CChildFrame* frame = mainFrame->GetActiveChildFrame();
    CLeftView* tree = frame->GetLeftView();
    // Selecting this tree item is what brings the string editor to the front, so it comes before
    // the wait for the field to be visible.
    tree->setCurrentItem(tree->GetStringBlocksItem());
    // A frame holds several right-hand views, and the cast picks out the string editor. The
    // pointer stays null if there is none, which the check after the loop catches before it is
    // used.
    CViewSbk* strings = nullptr;
    for (CView* view : frame->GetViews())
        if (auto* sbk = dynamic_cast<CViewSbk*>(view))
            strings = sbk;
    QVERIFY(strings);
    QTRY_VERIFY(strings->GetField(0)->isVisible());
    strings->GetField(0)->setFocus();
    QTest::keyClicks(strings->GetField(0), QStringLiteral("Trees"));
    QTRY_COMPARE(RulesShown(*pane), QStringList{"member-duplicate"});

    // Deleting the second member from the tree with the Delete key.
    QTreeWidgetItem* second = tree->GetPackageDatsItem()->child(1);
    // Needed because the string field had the focus until now. The item held in second may be gone
    // after the key press, so nothing uses it from then on.
    tree->setFocus();
    tree->setCurrentItem(second);
    QTest::keyClick(tree, Qt::Key_Delete);
    // The tree has to be right as soon as the key is handled, so this is compared at once; the
    // findings follow later and are retried.
    QCOMPARE(tree->GetPackageDatsItem()->childCount(), 1);
    QTRY_COMPARE(RulesShown(*pane), QStringList());
}

void ProblemsTest::doubleClickSelectsTheItemInTheTree()
{
    ShellFixture shell(*m_home);
    QTemporaryDir folder;
    // Both faults sit in the second entry of their list: the header with flags 0 instead of 1
    // gives member-type, and the image 20 pixels wide instead of 31 gives tab-images. A jump that
    // always went to the first child would thus be noticed.
    const QString path = WriteGroup(folder, "CLICKME.DAT", 0x07, "CLICKME ", {{0, "Click"}},
                                    {Header16(1, "TREE1   "), Header16(0, "RIDE1   ")}, {Solid(31, 27), Solid(20, 27)});
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    mainFrame->show();
    CProblemsPane* pane = mainFrame->GetProblemsPane();
    mainFrame->RouteCommand(ID_VIEW_PROBLEMS);
    QVERIFY(shell.app->GetDocManager()->OpenDocumentFile(path));
    QTRY_COMPARE(RulesShown(*pane), (QStringList{"member-type", "tab-images"}));
    CChildFrame* frame = mainFrame->GetActiveChildFrame();
    CLeftView* tree = frame->GetLeftView();
    auto* doc = frame->GetTemplateDocument();

    struct Row {
        int finding;
        QTreeWidgetItem* item;
        RightViewKind shown;
    };
    // Finding 1 goes first and the member last, because the check after the loop expects the
    // member to be the current item.
    const Row rows[] = {{1, tree->GetImagesItem()->child(1), RightViewKind::Sprite},
                        {0, tree->GetPackageDatsItem()->child(1), RightViewKind::PackageHeader}};
    for (const Row& row : rows) {
        QTreeWidget* list = pane->GetList();
        QTreeWidgetItem* item = list->topLevelItem(row.finding);
        // A row scrolled out of sight has no point in the viewport that a click could hit.
        list->scrollToItem(item);
        // visualItemRect gives viewport coordinates, so the mouse events go to the viewport and
        // not to the list itself.
        const QPoint point = list->visualItemRect(item).center();
        // Item views accept a double click only on the row that was pressed just before, so a
        // plain click on the same point leads in.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QTRY_COMPARE(tree->currentItem(), row.item);
        QVERIFY(row.item->isSelected());
        QCOMPARE(frame->GetCurrentViewId(), frame->GetViewId(row.shown));
    }
    QCOMPARE(tree->PackageOf(tree->currentItem()), doc->GetPackageList()[1].get());
}

void ProblemsTest::savingWithErrorsAsksOnce()
{
    ShellFixture shell(*m_home);
    QTemporaryDir folder;
    shell.newTypes = {7};
    CDocument* document = shell.app->GetDocManager()->OnFileNew();
    QVERIFY(document);
    auto* doc = static_cast<CPLOVEXDoc*>(document);
    // Two errors: an undecodable text and more members than the original game has room for.
    doc->GetStringBlock(1).push_back({0, "Trees\xFF"});
    // The loop adds 129 members, yet the question is expected to speak of 2 errors in total. The
    // count is of error findings, so a new error rule that fires on these members would change the
    // text checked below.
    for (int i = 0; i < 129; ++i)
        doc->GetPackageList().push_back(std::make_unique<CDatHeader>(i));
    // The changes above go straight into the document's lists, so the flag is set by hand. It is
    // also what shows, after the refusal, that nothing was saved.
    doc->SetModifiedFlag(true);

    const QString target = folder.filePath(QStringLiteral("trees.dat"));
    shell.filePrompt.answers = {target};
    // The command counts as handled even though the save is refused, so its return value proves
    // nothing about the file. The missing file and the modified flag do.
    QVERIFY(shell.app->GetMainFrame()->RouteCommand(ID_FILE_SAVE_AS));
    // No answer was scripted for this run, and an unscripted question ends as a refusal.
    QCOMPARE(shell.messages.Questions().size(), size_t(1));
    const QString question = QString::fromStdString(shell.messages.Questions().front());
    QVERIFY2(question.startsWith(QStringLiteral("trees.dat has 2 errors")), qPrintable(question));
    QVERIFY(question.contains(QStringLiteral("string-undecodable")));
    QVERIFY(question.contains(QStringLiteral("too-many-members")));
    QVERIFY(question.endsWith(QStringLiteral("Save anyway?")));
    // The path was given as trees.dat, but saving writes the name in upper case, so both this
    // check and the later one look for TREES.DAT.
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("TREES.DAT"))));
    QVERIFY(doc->IsModified());

    // Empties the record first, so that the single question counted below belongs to this second
    // attempt.
    shell.messages.Clear();
    shell.messages.ScriptAnswer(true);
    shell.filePrompt.answers = {target};
    QVERIFY(shell.app->GetMainFrame()->RouteCommand(ID_FILE_SAVE_AS));
    QCOMPARE(shell.messages.Questions().size(), size_t(1));
    QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("TREES.DAT"))));

    // Warnings alone ask nothing.
    doc->GetStringBlock(1)[0].text = "Trees";
    doc->GetPackageList().clear();
    doc->SetModifiedFlag(true);
    shell.messages.Clear();
    // Plain Save is enough now, since the document got its path from the save before, and no file
    // prompt needs an answer.
    QVERIFY(shell.app->GetMainFrame()->RouteCommand(ID_FILE_SAVE));
    QVERIFY(shell.messages.Questions().empty());
    QVERIFY(!doc->IsModified());
}

void ProblemsTest::indexIsBuiltInTheBackgroundAndRebuiltFromTheViewMenu()
{
    // OpenRCT2's user folder holds an object with the group's name.
    const QString objects = m_home->ConfigPath() + QStringLiteral("/OpenRCT2/object");
    // The home is shared between tests, and leftover objects would change the exact counts below.
    // The folder is removed again at the end so that later tests don't find these objects either.
    QDir(objects).removeRecursively();
    QDir().mkpath(objects + QStringLiteral("/sub"));
    WriteBytes((objects + QStringLiteral("/sub/MYGROUP.DAT")).toStdString(),
               MakeObjectFile(0x07, "MYGROUP ", MakeGroupData({}, {{0, "Old"}}, {}, {})));
    QTemporaryDir folder;
    // The opened file lies outside the indexed folder, while /sub holds another object of the same
    // name with a different text, hence name-clash. TREE1 is not in the index yet, hence
    // member-missing.
    const QString path = WriteGroup(folder, "MYGROUP.DAT", 0x07, "MYGROUP ", {{0, "New"}},
                                    {Header16(1, "TREE1   ")}, {Solid(31, 27), Solid(31, 27)});

    // Created only now, unlike in the other tests, because the index is built from the folder
    // without a command and the object has to be there by then.
    ShellFixture shell(*m_home);
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    CObjectIndexLoader* loader = shell.app->GetObjectIndexLoader();
    QVERIFY(loader);
    QVERIFY(loader->WaitForIndex());
    QVERIFY(loader->GetIndex());
    QCOMPARE(loader->GetIndex()->GetStats().objects, size_t(1));
    QVERIFY(mainFrame->GetIndexProgress()->isHidden());
    // The object lies in /sub, but the text says 1 folder: subfolders are searched without being
    // counted.
    QCOMPARE(mainFrame->GetStatusText(), QStringLiteral("Object index: 1 object in 1 folder"));

    CProblemsPane* pane = mainFrame->GetProblemsPane();
    mainFrame->RouteCommand(ID_VIEW_PROBLEMS);
    QVERIFY(shell.app->GetDocManager()->OpenDocumentFile(path));
    QTRY_COMPARE(RulesShown(*pane), (QStringList{"name-clash", "member-missing"}));
    // The texts go behind the pane's back (no change is announced), so that only a whole run of
    // the checks would see that the name is missing.
    CPLOVEXDoc* doc = mainFrame->GetActiveChildFrame()->GetTemplateDocument();
    // A copy, not a reference, so it survives the clear on the next line and can be put back at
    // the end.
    const StringBlock texts = doc->GetStringBlock(1);
    doc->GetStringBlock(1).clear();

    // The member gets installed; the index knows only after a rebuild.
    WriteBytes((objects + QStringLiteral("/TREE1.DAT")).toStdString(), MakePackageFile(1, "TREE1   "));
    // Three bytes are no object file. It counts as unreadable and not as an object, so the total
    // is 2: MYGROUP and TREE1.
    WriteBytes((objects + QStringLiteral("/BROKEN.DAT")).toStdString(), Bytes{1, 2, 3});
    QVERIFY(mainFrame->IsCommandEnabled(ID_VIEW_REBUILD_INDEX));
    QVERIFY(mainFrame->RouteCommand(ID_VIEW_REBUILD_INDEX));
    // The command returns while the build is still under way, so the new counts may be read only
    // after WaitForIndex.
    QVERIFY(loader->IsBuilding());
    QVERIFY(loader->WaitForIndex());
    QCOMPARE(loader->GetIndex()->GetStats().objects, size_t(2));
    QCOMPARE(mainFrame->GetStatusText(),
             QStringLiteral("Object index: 2 objects in 1 folder, 1 file could not be read"));
    // A finished index runs only the checks that use it.
    QTRY_COMPARE(RulesShown(*pane), (QStringList{"name-clash", "member-missing"}));
    // The retry above passes at once if the list already matches. The pause leaves time for a
    // whole run started by mistake to deliver string-missing, which the second comparison would
    // catch.
    QTest::qWait(50);
    QCOMPARE(RulesShown(*pane), (QStringList{"name-clash", "member-missing"}));
    // Unlike RefreshInBackground, this has the findings in the list when it returns, so no retry
    // follows. Being a whole run, it now sees the cleared texts.
    pane->Refresh();
    QCOMPARE(RulesShown(*pane), (QStringList{"name-clash", "member-missing", "string-missing"}));
    doc->GetStringBlock(1) = texts;
    QDir(objects).removeRecursively();
}

// The checks run on a copy of the document on a thread of their own: their findings come back
// through the event loop, and those of a state that a newer request has outdated never show.
void ProblemsTest::checksRunApartAndDropWhatANewerStateOutdates()
{
    ShellFixture shell(*m_home);
    QTemporaryDir folder;
    const QString clean =
        WriteGroup(folder, "CLEANGRP.DAT", 0x07, "CLEANGRP", {{0, "Clean"}}, {}, {Solid(31, 27), Solid(31, 27)});
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    CProblemsPane* pane = mainFrame->GetProblemsPane();
    mainFrame->RouteCommand(ID_VIEW_PROBLEMS);
    QVERIFY(shell.app->GetDocManager()->OpenDocumentFile(clean));
    // Waits for the run started by opening the file, so that the signals recorded below stem from
    // this test's own requests.
    QTRY_VERIFY(!pane->IsChecking());
    QTRY_COMPARE(pane->GetCheckedFrame(), mainFrame->GetActiveChildFrame());
    QCOMPARE(RulesShown(*pane), QStringList());
    QList<QStringList> shown;
    // Keeps a copy of the list for each signal, so the record shows how often findings were put up
    // as well as what they were.
    connect(pane, &CProblemsPane::FindingsShown, pane, [&] { shown.append(RulesShown(*pane)); });

    // The texts go behind the pane's back, so that only the checks see them.
    CPLOVEXDoc* doc = mainFrame->GetActiveChildFrame()->GetTemplateDocument();
    const StringBlock texts = doc->GetStringBlock(1);
    doc->GetStringBlock(1).clear();
    pane->RefreshInBackground();
    // Holds however fast the checks are, because their result is delivered by the event loop,
    // which has not run since the request.
    QVERIFY(pane->IsChecking());
    QCOMPARE(RulesShown(*pane), QStringList());
    QTRY_COMPARE(RulesShown(*pane), QStringList{"string-missing"});
    QVERIFY(!pane->IsChecking());
    // Exactly one entry: the list went straight to the new findings without being emptied in
    // between.
    QCOMPARE(shown, (QList<QStringList>{{"string-missing"}}));
    // Checks that find what is shown leave the list as it is.
    const QTreeWidgetItem* row = pane->GetList()->topLevelItem(0);
    pane->RefreshInBackground();
    QTRY_VERIFY(!pane->IsChecking());
    // The same item, not merely an equal one: rebuilding the rows would lose the user's selection
    // and scroll position.
    QCOMPARE(pane->GetList()->topLevelItem(0), row);
    QCOMPARE(shown.size(), 1);

    // The name comes back while the run that misses it is on its way: that run's findings are
    // dropped, and the run of the newer state shows its own.
    shown.clear();
    // Two texts for the same language make a state unlike both the one on show and the one
    // restored below.
    doc->GetStringBlock(1).push_back({0, "Other"});
    doc->GetStringBlock(1).push_back({0, "Again"});
    pane->RefreshInBackground();
    doc->GetStringBlock(1) = texts;
    // Comes before the event loop runs again, so the first request cannot have delivered anything
    // yet and is outdated by this one.
    pane->RefreshInBackground();
    QVERIFY(pane->IsChecking());
    QTRY_VERIFY(!pane->IsChecking());
    // One entry that is itself an empty list, meaning a single signal with no findings. A signal
    // from the outdated run would add a second entry.
    QCOMPARE(shown, QList<QStringList>{QStringList()});

    // A document closed while its checks run leaves nothing behind.
    doc->GetStringBlock(1).clear();
    pane->RefreshInBackground();
    // Destroys the document while the checks may still be working on their copy. From here on doc
    // must not be used.
    shell.app->GetDocManager()->CloseAllDocuments();
    QTRY_VERIFY(!pane->IsChecking());
    QTRY_COMPARE(RulesShown(*pane), QStringList());
    QCOMPARE(pane->GetCheckedFrame(), nullptr);
}

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included below
// for the program to link.
QTEST_MAIN(ProblemsTest)
#include "ProblemsTest.moc"
