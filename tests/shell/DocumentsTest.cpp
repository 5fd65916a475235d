/*
 * Runs the shell without a user and checks the life of its documents: creating, titling, saving,
 * closing and reopening them, and the menus, recent files and trace output that go with it. Each
 * shell test builds a ShellFixture over one shared sandbox home and scripts the answers to the
 * prompts in advance: newTypes for the type dialog, filePrompt for file names and saveChanges for
 * the question on closing. It then sends commands through the main frame or the document manager
 * and reads back titles, recorded prompts, messages and files. Scripted answers must be in place
 * before the command that uses them.
 */
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QtTest>
#include <memory>

#include "ShellTestSupport.h"
#include "shell/CChildFrame.h"
#include "shell/CDocManagerEx.h"
#include "shell/CDocTemplate.h"
#include "shell/CMainFrame.h"
#include "shell/TraceLog.h"
#include "uibase/CommandIds.h"
#include "views/CLeftView.h"

namespace {

QString TitleOf(const CDocument* document) { return QString::fromStdString(document->GetTitle()); }

// windowTitle() returns the raw text, so the "[*]" placeholder for the modified mark is part of
// every expected frame title.
QStringList FrameTitles(const CMainFrame& mainFrame)
{
    QStringList titles;
    for (CChildFrame* frame : mainFrame.GetChildFrames())
        titles << frame->windowTitle();
    return titles;
}

// Hidden actions are left out and separators become "-", so the result reads like the menu on
// screen. Access-key marks stay in, as SharedAccessKeys needs them.
QStringList MenuTexts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (QAction* action : actions)
        if (action->isVisible())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// The access key of a menu text (the letter after a single '&'), upper-cased, or none.
QChar AccessKey(const QString& text)
{
    // Stopping one short of the end means that an empty text or a trailing '&' has no key, and
    // that at(i + 1) stays in range.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        if (text.at(i + 1) != u'&')
            return text.at(i + 1).toUpper();
        // "&&" is a literal ampersand, so both characters are passed over. In "A&&B &C" the pair
        // at 1 and 2 is skipped and the key is C.
        ++i;
    }
    return QChar();
}

// The texts in a list of menu entries that share an access key with an earlier one.
QStringList SharedAccessKeys(const QStringList& texts)
{
    QStringList shared;
    QHash<QChar, QString> owners;
    for (const QString& text : texts) {
        const QChar key = AccessKey(text);
        if (key.isNull())
            continue;
        // The first entry keeps the key, and each later one is reported against it: "&New"
        // followed by "&Next" gives "&New / &Next".
        if (owners.contains(key))
            shared << owners.value(key) + QStringLiteral(" / ") + text;
        else
            owners.insert(key, text);
    }
    return shared;
}

// Every line sent to Qt's logging while it lives, as "category: text".
class CLogCapture {
public:
    // Qt's message handler is a plain function without a context pointer, so the state is static
    // and only one capture may exist at a time. While it lives, messages are recorded and not
    // passed on to the previous handler.
    CLogCapture() { s_previous = qInstallMessageHandler(&Record); }
    ~CLogCapture()
    {
        qInstallMessageHandler(s_previous);
        // Lines() hands out a reference to this list, so a caller must copy the lines before the
        // capture is destroyed.
        s_lines.clear();
    }
    const QStringList& Lines() const { return s_lines; }

private:
    static void Record(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        s_lines << QStringLiteral("%1: %2").arg(QString::fromLatin1(context.category), text);
    }
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

class DocumentsTest : public QObject {
    Q_OBJECT

private slots:
    // One sandbox serves every test of the class. It is made here and released in cleanupTestCase,
    // so it outlives each shell that a test builds on it.
    void initTestCase() { m_home = std::make_unique<SandboxHome>(); }
    void cleanupTestCase() { m_home.reset(); }

    void untitledDocumentsCountOnlyDocumentsMade();
    void titleIsCutForTheProposedName_data();
    void titleIsCutForTheProposedName();
    void saveAsProposesAndRetitles();
    void modifiedMarkFollowsTheFlag();
    void closeAsksToSaveAModifiedDocument_data();
    void closeAsksToSaveAModifiedDocument();
    void exitAsksForEveryModifiedDocument();
    void commandLineOpensTheNamedFile();
    void commandLineFileThatCannotBeOpenedLeavesTheProgramOpen();
    void newWindowShowsTheDocumentTwice();
    void openingAnOpenFileBringsItsWindowForward();
    void recentFileThatCannotBeOpenedLeavesTheList();
    void menusFollowTheActiveWindow();
    void accessKeysAreUniqueInEveryMenu();
    void tracesAreOffUnlessTheirCategoryIsEnabled_data();
    void tracesAreOffUnlessTheirCategoryIsEnabled();

private:
    std::unique_ptr<SandboxHome> m_home;
};

void DocumentsTest::untitledDocumentsCountOnlyDocumentsMade()
{
    ShellFixture shell(*m_home);
    QVERIFY(shell.started);
    // Each OnFileNew takes the next type: 7 makes a document, while -1 stands for a dismissed
    // dialog and makes none. The dismissed attempt must not use up a number, so the second
    // document is PLOVEX2 and not PLOVEX3.
    shell.newTypes = {7, -1, 7};
    CDocManagerEx* manager = shell.app->GetDocManager();
    CDocument* first = manager->OnFileNew();
    QVERIFY(first);
    QCOMPARE(TitleOf(first), QStringLiteral("PLOVEX1"));
    QCOMPARE(manager->OnFileNew(), nullptr);
    CDocument* second = manager->OnFileNew();
    QVERIFY(second);
    QCOMPARE(TitleOf(second), QStringLiteral("PLOVEX2"));
    QCOMPARE(manager->GetOpenDocumentCount(), 2);
    QCOMPARE(FrameTitles(*shell.app->GetMainFrame()), (QStringList{"PLOVEX1[*]", "PLOVEX2[*]"}));
    QCOMPARE(shell.app->GetMainFrame()->windowTitle(), QStringLiteral("Corvane - PLOVEX2"));
    QVERIFY(!second->IsModified());
    // A new document makes the last type ".dax".
    QCOMPARE(shell.app->Settings().lastType, QStringLiteral(".dax"));
}

void DocumentsTest::titleIsCutForTheProposedName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("proposed");

    // The title is cut at the first blank, '#', '%', ';', '/' or backslash, and the extension is
    // added to what is left. "x;y z" holds two such characters and the earlier one decides, giving
    // "x.dax".
    QTest::newRow("untitled") << "PLOVEX1" << "PLOVEX1.dax";
    QTest::newRow("blank") << "my group" << "my.dax";
    QTest::newRow("hash") << "a#b" << "a.dax";
    QTest::newRow("percent") << "50%off" << "50.dax";
    QTest::newRow("semicolon") << "x;y z" << "x.dax";
    QTest::newRow("slash") << "dir/name" << "dir.dax";
    QTest::newRow("backslash") << "dir\\name" << "dir.dax";
    // A cut at position 0 leaves nothing of the title, and the proposal is the bare extension.
    QTest::newRow("bad first character") << " lead" << ".dax";
}

void DocumentsTest::titleIsCutForTheProposedName()
{
    QFETCH(QString, title);
    QFETCH(QString, proposed);
    QCOMPARE(CDocTemplate::CutTitleForFileName(title, QStringLiteral(".dax")), proposed);
}

void DocumentsTest::saveAsProposesAndRetitles()
{
    ShellFixture shell(*m_home);
    shell.newTypes = {7};
    QTemporaryDir folder;
    CDocument* document = shell.app->GetDocManager()->OnFileNew();
    QVERIFY(document);
    document->SetModifiedFlag(true);
    // The answer is given in lower case on purpose, so that the checks below can tell the name
    // that was typed from the one that was written.
    shell.filePrompt.answers = {folder.filePath(QStringLiteral("my group.dax"))};

    QVERIFY(shell.app->GetMainFrame()->RouteCommand(ID_FILE_SAVE_AS));
    // The cast is needed because QCOMPARE wants both sides to be of the same type, and size()
    // yields a size_t here.
    QCOMPARE(shell.filePrompt.requests.size(), size_t(1));
    QCOMPARE(shell.filePrompt.requests.front().fileName, QStringLiteral("PLOVEX1.dax"));
    QCOMPARE(shell.filePrompt.requests.front().title, QStringLiteral("Save As"));

    // The file is written under its upper-case name, and the document follows it.
    const QString written = folder.filePath(QStringLiteral("MY GROUP.DAX"));
    QVERIFY(QFileInfo::exists(written));
    QCOMPARE(QString::fromStdString(document->GetPathName()), written);
    QCOMPARE(TitleOf(document), QStringLiteral("MY GROUP.DAX"));
    QVERIFY(!document->IsModified());
    QCOMPARE(shell.app->GetMainFrame()->windowTitle(), QStringLiteral("Corvane - MY GROUP.DAX"));
    QCOMPARE(shell.app->GetMainFrame()->GetStatusText(), "Saved " + QDir::toNativeSeparators(written));
    QCOMPARE(shell.app->GetRecentFileList().GetPath(0), written);
    QCOMPARE(shell.app->Settings().lastDir, folder.path());

    // A document with a path proposes that path and Save writes there without asking.
    QVERIFY(shell.app->GetMainFrame()->RouteCommand(ID_FILE_SAVE_AS));
    QCOMPARE(shell.filePrompt.requests.back().fileName, written);
    // The number of prompts so far is the baseline: if Save asked for a name, the count would go
    // up.
    const size_t prompts = shell.filePrompt.requests.size();
    // The status line still holds the "Saved" text of the first save. It is overwritten so that
    // the later check can only pass if this save sets it anew.
    shell.app->GetMainFrame()->SetStatusText(QStringLiteral("Ready"));
    QVERIFY(shell.app->GetMainFrame()->RouteCommand(ID_FILE_SAVE));
    QCOMPARE(shell.filePrompt.requests.size(), prompts);
    QCOMPARE(shell.app->GetMainFrame()->GetStatusText(), "Saved " + QDir::toNativeSeparators(written));
    QVERIFY(shell.messages.Messages().empty());

    // A save that fails says nothing of having saved.
    shell.app->GetMainFrame()->SetStatusText(QStringLiteral("Ready"));
    // The parent folder does not exist, so the file cannot be created.
    shell.filePrompt.answers = {folder.filePath(QStringLiteral("no such folder/X.DAX"))};
    // The command counts as handled even though the save fails. The failure shows in a message and
    // in the status line staying at "Ready", not in the return value.
    QVERIFY(shell.app->GetMainFrame()->RouteCommand(ID_FILE_SAVE_AS));
    QVERIFY(!shell.messages.Messages().empty());
    QCOMPARE(shell.app->GetMainFrame()->GetStatusText(), QStringLiteral("Ready"));
}

void DocumentsTest::modifiedMarkFollowsTheFlag()
{
    ShellFixture shell(*m_home);
    shell.newTypes = {7};
    QTemporaryDir folder;
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    mainFrame->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainFrame));
    CDocument* document = shell.app->GetDocManager()->OnFileNew();
    QVERIFY(document);
    QVERIFY(mainFrame->RouteCommand(ID_WINDOW_NEW));
    // Both windows stay open to the end of the test, so this list can be reused by the lambda and
    // the title checks.
    const QList<CChildFrame*> frames = mainFrame->GetChildFrames();
    QCOMPARE(frames.size(), 2);
    auto marks = [&] {
        QList<bool> shown;
        for (CChildFrame* frame : frames)
            shown << frame->isWindowModified();
        return shown;
    };
    QCOMPARE(marks(), (QList<bool>{false, false}));

    // Every window of the document follows its flag, whoever sets it.
    document->SetModifiedFlag(true);
    QCOMPARE(marks(), (QList<bool>{true, true}));
    // The tree's own edits set it too.
    document->SetModifiedFlag(false);
    // The flag was cleared just before, so marks that show up after the drop can only come from
    // the tree's edit.
    CLeftView* tree = frames[0]->GetLeftView();
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(QStringLiteral(CORVANE_TEST_DATA "/container/ENC1TEST.DAT"))});
    // OnDrop takes no arguments; it works with the data and target given to OnDragEnter and
    // OnDragOver. The order of the calls matters, and the mime data must live until the drop is
    // done.
    QVERIFY(tree->OnDragEnter(&dropped));
    // The point lies half a row below the middle of the package item, which is at its lower edge.
    QVERIFY(tree->OnDragOver(tree->visualItemRect(tree->GetPackageDatsItem()).center()
                             + QPoint(0, tree->GetItemHeight() / 2)));
    tree->OnDrop();
    QCOMPARE(marks(), (QList<bool>{true, true}));

    // Saving clears the mark of both.
    shell.filePrompt.answers = {folder.filePath(QStringLiteral("marked.dax"))};
    QVERIFY(mainFrame->RouteCommand(ID_FILE_SAVE_AS));
    QCOMPARE(marks(), (QList<bool>{false, false}));
    QCOMPARE(frames[1]->windowTitle(), QStringLiteral("MARKED.DAX:2[*]"));

    // A maximised window's title in the main window carries the mark as well.
    frames[1]->showMaximized();
    // The title changes with the window state, which may take some event processing, hence the
    // retry. The child's "[*]" placeholder ends up inside the main window's title, where the main
    // window's own modified state decides whether the mark is drawn.
    QTRY_COMPARE(mainFrame->windowTitle(), QStringLiteral("Corvane - [MARKED.DAX:2[*]]"));
    QVERIFY(!mainFrame->isWindowModified());
    document->SetModifiedFlag(true);
    QVERIFY(mainFrame->isWindowModified());
    document->SetModifiedFlag(false);
    QVERIFY(!mainFrame->isWindowModified());
}

void DocumentsTest::closeAsksToSaveAModifiedDocument_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("savePath");   // the save prompt's answer; empty cancels it
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("asked");

    // The Cancel in this row must never be used: were the question asked, the document would stay
    // open and the row would fail.
    QTest::newRow("unmodified closes without a question") << false << int(SaveChangesAnswer::Cancel) << "" << true << false;
    QTest::newRow("Cancel keeps it open") << true << int(SaveChangesAnswer::Cancel) << "" << false << true;
    QTest::newRow("No closes without saving") << true << int(SaveChangesAnswer::No) << "" << true << true;
    QTest::newRow("Yes saves, then closes") << true << int(SaveChangesAnswer::Yes) << "G1.DAX" << true << true;
    QTest::newRow("Yes with the save prompt cancelled keeps it open")
        << true << int(SaveChangesAnswer::Yes) << "" << false << true;
}

void DocumentsTest::closeAsksToSaveAModifiedDocument()
{
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(QString, savePath);
    QFETCH(bool, closed);
    QFETCH(bool, asked);

    ShellFixture shell(*m_home);
    shell.newTypes = {7};
    QTemporaryDir folder;
    CDocument* document = shell.app->GetDocManager()->OnFileNew();
    document->SetModifiedFlag(modified);
    shell.saveChanges.answers = {SaveChangesAnswer(answer)};
    // An empty path is passed on as a null string, which the prompt gives back as a cancelled
    // dialog.
    shell.filePrompt.answers = {savePath.isEmpty() ? QString() : folder.filePath(savePath)};

    // Routing succeeds in every row, including those where the document stays open. Whether it
    // closed is read from the document and window counts.
    QVERIFY(shell.app->GetMainFrame()->RouteCommand(ID_FILE_CLOSE));
    QCOMPARE(shell.app->GetDocManager()->GetOpenDocumentCount(), closed ? 0 : 1);
    QCOMPARE(shell.app->GetMainFrame()->GetChildFrames().size(), closed ? 0 : 1);
    QCOMPARE(shell.saveChanges.asked.size(), size_t(asked ? 1 : 0));
    if (asked)
        QCOMPARE(shell.saveChanges.asked.front(), QStringLiteral("Save changes to PLOVEX1?"));
    // The folder is new for each row, so its listing shows exactly what was saved: nothing for
    // Cancel and No, G1.DAX for Yes.
    const QStringList written = QDir(folder.path()).entryList(QDir::Files);
    QCOMPARE(written, savePath.isEmpty() ? QStringList() : QStringList{savePath});
    QCOMPARE(shell.app->GetMainFrame()->windowTitle(), closed ? QStringLiteral("Corvane") : QStringLiteral("Corvane - PLOVEX1"));
}

void DocumentsTest::exitAsksForEveryModifiedDocument()
{
    ShellFixture shell(*m_home);
    // Three documents, of which the first and third are modified. The second must close without a
    // question, which the list of recorded questions confirms by leaving it out.
    shell.newTypes = {7, 7, 7};
    CDocManagerEx* manager = shell.app->GetDocManager();
    CDocument* first = manager->OnFileNew();
    manager->OnFileNew();
    CDocument* third = manager->OnFileNew();
    first->SetModifiedFlag(true);
    third->SetModifiedFlag(true);
    CMainFrame* mainFrame = shell.app->GetMainFrame();

    // The window of the document asked about is the active one while the question is shown.
    QStringList activeWhenAsked;
    // Replaces the fixture's prompt, because the active window has to be looked at while the
    // question is open and not after it.
    struct Watcher final : ISaveChangesPrompt {
        std::function<SaveChangesAnswer(const QString&)> ask;
        SaveChangesAnswer Ask(const QString& text) override { return ask(text); }
    } watcher;
    // "No" for the first and "Cancel" for the third. The Cancel stops the whole exit, so the first
    // document must still be open although its question was already answered: the count stays at
    // 3.
    std::deque<SaveChangesAnswer> answers = {SaveChangesAnswer::No, SaveChangesAnswer::Cancel};
    watcher.ask = [&](const QString& text) {
        activeWhenAsked << text + QStringLiteral(" / ") + TitleOf(mainFrame->GetActiveChildFrame()->GetDocument());
        const SaveChangesAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    };
    SetSaveChangesPrompt(&watcher);

    QVERIFY(!mainFrame->close());
    QCOMPARE(activeWhenAsked, (QStringList{"Save changes to PLOVEX1? / PLOVEX1", "Save changes to PLOVEX3? / PLOVEX3"}));
    QCOMPARE(manager->GetOpenDocumentCount(), 3);

    // The first round emptied the queue. Both questions come again, since a "No" in an abandoned
    // exit does not clear the modified flag.
    answers = {SaveChangesAnswer::No, SaveChangesAnswer::No};
    QVERIFY(mainFrame->close());
    QCOMPARE(manager->GetOpenDocumentCount(), 0);
    // The watcher is a local of this function, so the fixture's prompt is put back before the
    // watcher goes out of scope.
    SetSaveChangesPrompt(&shell.saveChanges);
}

void DocumentsTest::commandLineOpensTheNamedFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("GROUP1.DAX"));
    {
        // The inner scope shuts down the shell that wrote the file before a second one starts with
        // it on the command line.
        ShellFixture shell(*m_home);
        shell.newTypes = {7};
        CDocument* document = shell.app->GetDocManager()->OnFileNew();
        QVERIFY(document->OnSaveDocument(path.toStdString()));
    }
    // As in a real argument list, the first entry is the program's name and the file comes second.
    ShellFixture shell(*m_home, {QStringLiteral("corvane"), path});
    QVERIFY(shell.started);
    QCOMPARE(shell.app->GetDocManager()->GetOpenDocumentCount(), 1);
    QCOMPARE(FrameTitles(*shell.app->GetMainFrame()), QStringList{"GROUP1.DAX[*]"});
    QVERIFY(shell.messages.Messages().empty());

    // Without a file the program starts with no document.
    ShellFixture empty(*m_home);
    QVERIFY(empty.started);
    QCOMPARE(empty.app->GetDocManager()->GetOpenDocumentCount(), 0);
}

void DocumentsTest::commandLineFileThatCannotBeOpenedLeavesTheProgramOpen()
{
    ShellFixture shell(*m_home, {QStringLiteral("corvane"), QStringLiteral("/no/such/folder/TREE1.DAT")});
    // The program runs on with its main window and no document.
    QVERIFY(shell.started);
    QVERIFY(shell.app->GetMainFrame());
    QVERIFY(!shell.app->GetMainFrame()->IsDocumentMenuShown());
    // One failed open gives one message, naming the path and the system's reason.
    QCOMPARE(shell.messages.Messages().size(), size_t(1));
    QCOMPARE(shell.messages.Messages().front().text,
             std::string("Error Opening File: /no/such/folder/TREE1.DAT: No such file or directory"));
    QCOMPARE(shell.messages.Messages().front().kind, MessageKind::Error);
    QCOMPARE(shell.app->GetDocManager()->GetOpenDocumentCount(), 0);
    // The failed open still moved the last folder.
    QCOMPARE(shell.app->Settings().lastDir, QStringLiteral("/no/such/folder"));
}

void DocumentsTest::newWindowShowsTheDocumentTwice()
{
    ShellFixture shell(*m_home);
    shell.newTypes = {7};
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    CDocument* document = shell.app->GetDocManager()->OnFileNew();
    QVERIFY(mainFrame->RouteCommand(ID_WINDOW_NEW));

    const QList<CChildFrame*> frames = mainFrame->GetChildFrames();
    QCOMPARE(frames.size(), 2);
    // The numbers appear only while a document has more than one window; after one is closed
    // below, the title is plain "PLOVEX1" again.
    QCOMPARE(FrameTitles(*mainFrame), (QStringList{"PLOVEX1:1[*]", "PLOVEX1:2[*]"}));
    QCOMPARE(frames[0]->GetDocument(), document);
    QCOMPARE(frames[1]->GetDocument(), document);
    // Each window has a tree of its own, filled from the same document, hence the equal number of
    // top-level items.
    QVERIFY(frames[0]->GetLeftView() != frames[1]->GetLeftView());
    QCOMPARE(frames[1]->GetLeftView()->topLevelItemCount(), frames[0]->GetLeftView()->topLevelItemCount());
    QCOMPARE(mainFrame->GetActiveChildFrame(), frames[1]);

    // Closing one of two windows asks nothing, even for a modified document.
    document->SetModifiedFlag(true);
    QVERIFY(frames[1]->GetDocTemplate()->CloseFrame(frames[1]));
    QCOMPARE(FrameTitles(*mainFrame), QStringList{"PLOVEX1[*]"});
    QVERIFY(shell.saveChanges.asked.empty());
    // Closing the last window closes the document, and only then is the question asked. "No" lets
    // it close without saving.
    shell.saveChanges.answers = {SaveChangesAnswer::No};
    QVERIFY(frames[0]->GetDocTemplate()->CloseFrame(frames[0]));
    QCOMPARE(shell.saveChanges.asked.size(), size_t(1));
    QCOMPARE(shell.app->GetDocManager()->GetOpenDocumentCount(), 0);
}

void DocumentsTest::openingAnOpenFileBringsItsWindowForward()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("GROUP1.DAX"));
    ShellFixture shell(*m_home);
    shell.newTypes = {7, 7};
    // OnSaveDocument writes the file but does not tie this document to the path, so the open that
    // follows makes a new document. That is why three are open at the end: this one, the opened
    // one and the second new one.
    QVERIFY(shell.app->GetDocManager()->OnFileNew()->OnSaveDocument(path.toStdString()));
    CDocument* opened = shell.app->GetDocManager()->OpenDocumentFile(path);
    QVERIFY(opened);
    // A further new document takes over as the active one, so the last check shows that reopening
    // really brought the earlier window forward.
    shell.app->GetDocManager()->OnFileNew();
    QCOMPARE(shell.app->GetDocManager()->OpenDocumentFile(path), opened);
    QCOMPARE(shell.app->GetDocManager()->GetOpenDocumentCount(), 3);
    QCOMPARE(shell.app->GetMainFrame()->GetActiveChildFrame()->GetDocument(), opened);
}

void DocumentsTest::recentFileThatCannotBeOpenedLeavesTheList()
{
    ShellFixture shell(*m_home);
    shell.app->AddToRecentFileList(QStringLiteral("/gone/OLD.DAX"));
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    QVERIFY(mainFrame->IsCommandEnabled(ID_FILE_MRU_FILE1));
    // The commands of the recent files have consecutive numbers. With one file in the list the
    // first is enabled and the second is not.
    QVERIFY(!mainFrame->IsCommandEnabled(ID_FILE_MRU_FILE1 + 1));
    QCOMPARE(mainFrame->GetAction(ID_FILE_MRU_FILE1)->text(), QStringLiteral("&1 /gone/OLD.DAX"));
    // The file does not exist, so opening it fails. The command is still handled, and the entry is
    // dropped from the list and hidden in the menu.
    QVERIFY(mainFrame->RouteCommand(ID_FILE_MRU_FILE1));
    QCOMPARE(shell.app->GetRecentFileList().GetSize(), 0);
    QVERIFY(!mainFrame->GetAction(ID_FILE_MRU_FILE1)->isVisible());
}

void DocumentsTest::menusFollowTheActiveWindow()
{
    ShellFixture shell(*m_home);
    shell.newTypes = {7};
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    auto titles = [&] {
        QStringList texts;
        for (QMenu* menu : mainFrame->GetShownMenus())
            texts << menu->title();
        return texts;
    };
    QCOMPARE(titles(), (QStringList{"&File", "&View", "&Help"}));
    // With no recent files the menu shows the placeholder "Recent File"; once a file has been
    // added, a numbered entry takes its place.
    QCOMPARE(MenuTexts(mainFrame->GetShownMenus()[0]->actions()),
             (QStringList{"&New", "&Open...", "-", "Recent File", "-", "E&xit"}));
    QCOMPARE(MenuTexts(mainFrame->GetShownMenus()[1]->actions()),
             (QStringList{"&Toolbar", "&Status Bar", "S&plit", "-", "P&roblems", "Re&build Object Index"}));
    QCOMPARE(MenuTexts(mainFrame->GetShownMenus()[2]->actions()), QStringList{"&About Corvane..."});

    shell.app->AddToRecentFileList(QStringLiteral("/a/B.DAX"));
    shell.app->GetDocManager()->OnFileNew();
    QCOMPARE(titles(), (QStringList{"&File", "&Edit", "&View", "&Window", "&Help"}));
    QCOMPARE(MenuTexts(mainFrame->GetShownMenus()[0]->actions()),
             (QStringList{"&New", "&Open...", "&Close", "&Save", "Save &As...", "-", "&Export...",
                          "Export for Open&RCT2...", "-", "&1 /a/B.DAX", "-", "E&xit"}));
    QCOMPARE(MenuTexts(mainFrame->GetShownMenus()[1]->actions()),
             (QStringList{"&Undo", "&Redo", "-", "Cu&t", "&Copy", "&Paste", "-", "Find &Member Files", "&Locate...",
                          "Save Picture As...", "Keep Palette Indices"}));
    // With a document open, Edit and Window join the bar and the positions shift: Window is at 3
    // and Help at 4, where Help was at 2 before.
    QCOMPARE(MenuTexts(mainFrame->GetShownMenus()[3]->actions()),
             (QStringList{"&New Window", "&Cascade", "&Tile", "&Arrange Icons"}));
    QCOMPARE(MenuTexts(mainFrame->GetShownMenus()[4]->actions()), QStringList{"&About PLOVEX..."});

    QVERIFY(mainFrame->RouteCommand(ID_FILE_CLOSE));
    QCOMPARE(titles(), (QStringList{"&File", "&View", "&Help"}));
}

void DocumentsTest::accessKeysAreUniqueInEveryMenu()
{
    // Alt+F, O must open a file: a letter that two entries of a menu share only moves between
    // them. Checked for the menu bar and every menu, without and with a document, with the
    // recent files and the window list shown.
    ShellFixture shell(*m_home);
    shell.newTypes = {7, 7};
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    shell.app->AddToRecentFileList(QStringLiteral("/a/B.DAX"));
    auto check = [&] {
        QStringList titles;
        for (QMenu* menu : mainFrame->GetShownMenus()) {
            titles << menu->title();
            // Sends the signal a menu gives before it opens, so that entries filled in at that
            // moment are present without popping the menu up.
            emit menu->aboutToShow();
            QVERIFY2(SharedAccessKeys(MenuTexts(menu->actions())).isEmpty(),
                     qPrintable(menu->title() + QStringLiteral(": ") +
                                SharedAccessKeys(MenuTexts(menu->actions())).join(u',')));
        }
        // The titles on the menu bar compete for Alt plus a letter in the same way as the entries
        // of one menu.
        QVERIFY2(SharedAccessKeys(titles).isEmpty(), qPrintable(SharedAccessKeys(titles).join(u',')));
    };
    check();
    shell.app->GetDocManager()->OnFileNew();
    shell.app->GetDocManager()->OnFileNew();
    check();
}

// The core's traces (a line per sprite and member as a document closes) reach Qt's logging only
// where the category "corvane.trace" is switched on.
void DocumentsTest::tracesAreOffUnlessTheirCategoryIsEnabled_data()
{
    // Only the start of each line is compared, as the text after "at " differs from run to run.
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QStringList>("starts");
    QTest::newRow("default") << QString() << QStringList{};
    QTest::newRow("all debug output on") << QStringLiteral("*.debug=true")
                                         << QStringList{"corvane.trace: CPLOVEXDoc::DeleteContents removing image 0 at ",
                                                        "corvane.trace: CPLOVEXDoc::DeleteContents removing image 1 at ",
                                                        "corvane.trace: CPLOVEXDoc::DeleteContents removing DAT 0 at "};
    // Qt lets the last matching rule win, so the second line switches this one category off again
    // while other debug output stays on.
    QTest::newRow("other categories on") << QStringLiteral("*.debug=true\ncorvane.trace.debug=false") << QStringList{};
}

void DocumentsTest::tracesAreOffUnlessTheirCategoryIsEnabled()
{
    QFETCH(QString, rules);
    QFETCH(QStringList, starts);
    ShellFixture shell(*m_home);
    shell.newTypes = {7};
    auto* doc = dynamic_cast<CPLOVEXDoc*>(shell.app->GetDocManager()->OnFileNew());
    QVERIFY(doc);
    // Two sprites of one pixel each and one package entry, so that closing has something to trace:
    // images 0 and 1, then DAT 0. They go straight into the lists without setting the modified
    // flag, and the close is not held up by a question.
    for (int i = 0; i < 2; ++i) {
        auto sprite = std::make_unique<CRctImage>(i);
        const uint8_t pixel = 20;
        sprite->width = 1;
        sprite->height = 1;
        sprite->flags = kPlainForm;
        QVERIFY(sprite->SetData(&pixel, 1));
        doc->GetImageList().push_back(std::move(sprite));
    }
    doc->GetPackageList().push_back(std::make_unique<CDatHeader>(0));

    // Traces pass two gates: the sink that hands them to Qt's logging, and the category rules that
    // let them through. Both are global and are reset after the close so that later tests are
    // unaffected.
    SetTraceSink(QtTraceSink());
    QLoggingCategory::setFilterRules(rules);
    QStringList lines;
    {
        CLogCapture log;
        QVERIFY(shell.app->GetMainFrame()->RouteCommand(ID_FILE_CLOSE));
        // Copied before the scope ends, because the capture clears its list when it is destroyed.
        lines = log.Lines();
    }
    QLoggingCategory::setFilterRules(QString());
    SetTraceSink(nullptr);

    QCOMPARE(shell.app->GetDocManager()->GetOpenDocumentCount(), 0);
    // With all debug output on, other categories may log during the close as well; only the lines
    // under test are kept.
    lines.removeIf([](const QString& line) { return !line.contains(QStringLiteral("DeleteContents")); });
    // Equal sizes are checked first, which keeps the index into the expected list in range in the
    // loop below.
    QCOMPARE(lines.size(), starts.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(lines[i].startsWith(starts[i]), qPrintable(lines[i]));
}

QTEST_MAIN(DocumentsTest)
#include "DocumentsTest.moc"
