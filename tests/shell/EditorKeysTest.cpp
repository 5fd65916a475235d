// The editor driven from the keyboard as a user drives it: real key events through the shown and
// active main window, sent to whichever widget has the focus, so that the menus' shortcuts, the
// menu bar and the views all take part as they do on a desktop.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QProgressDialog>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <memory>
#include <vector>

#include "ShellTestSupport.h"
#include "ViewTestSupport.h"
#include "document/CPLOVEXDoc.h"
#include "hexedit/CHexEditBase.h"
#include "hexedit/CSmallSceneryPanel.h"
#include "hexedit/CViewBin.h"
#include "hexedit/HexClipboard.h"
#include "shell/CChildFrame.h"
#include "shell/CDocManagerEx.h"
#include "shell/CMainFrame.h"
#include "shell/CObjectBrowser.h"
#include "shell/CObjectIndexLoader.h"
#include "shell/CMultiViewSplitter.h"
#include "shell/CommandTable.h"
#include "uibase/CommandIds.h"
#include "views/CLeftView.h"
#include "views/CRctStatic.h"
#include "views/CViewDat.h"
#include "views/CViewGroup.h"
#include "views/CViewImg.h"
#include "views/CViewSbk.h"

// Last, as its macros would clash with the names in the headers above.
#ifdef CORVANE_HAVE_XKB
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
#undef None
#undef Bool
#undef Status
#endif

namespace {

// A key as a user presses it: to the widget that has the focus (the main window when none has).
void Press(CMainFrame* mainFrame, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::focusWidget();
    QTest::keyClick(target ? target : mainFrame, key, modifiers);
}

void Type(const QString& text)
{
    QTest::keyClicks(QApplication::focusWidget(), text);
}

void ClickItem(CLeftView* tree, QTreeWidgetItem* item)
{
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(item).center());
}

QMenu* OpenPopup() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// Escape closes the open menu, a second one leaves the menu bar.
void CloseMenus(CMainFrame* mainFrame)
{
    for (int i = 0; i < 3 && QApplication::activePopupWidget(); ++i)
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    if (QApplication::focusWidget() == mainFrame->menuBar())
        QTest::keyClick(mainFrame->menuBar(), Qt::Key_Escape);
    // The offscreen platform does not hand the activation back from a closed popup by itself.
    mainFrame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mainFrame));
}

// The menu title that the menu bar highlights, without a menu open; empty when none.
QString HighlightedMenu(CMainFrame* mainFrame)
{
    QAction* action = mainFrame->menuBar()->activeAction();
    return action && !QApplication::activePopupWidget() ? action->text() : QString();
}

// The menu bar's title of the menu as it is drawn now.
QImage TitleImage(CMainFrame* mainFrame, const QString& title)
{
    QMenuBar* bar = mainFrame->menuBar();
    for (QAction* action : bar->actions())
        if (action->text() == title)
            return bar->grab(bar->actionGeometry(action)).toImage();
    return {};
}

// The texts of a menu's items as they read, without the mnemonic mark and the key.
QStringList ItemTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().section(u'\t', 0, 0).remove(u'&');
    return texts;
}

// Presses the key and returns the items of the context menu it opened (closed again), or
// nothing when none opened.
QStringList ContextMenuOfKey(CMainFrame* mainFrame, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QStringList items{QStringLiteral("(no menu)")};
    QTimer::singleShot(0, mainFrame, [&items] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            items = ItemTexts(menu);
            menu->close();
        }
    });
    Press(mainFrame, key, modifiers);
    QCoreApplication::processEvents();
    return items;
}

QStringList PackageNames(const CPLOVEXDoc& doc)
{
    QStringList names;
    for (const auto& entry : doc.GetPackageList())
        names << QString::fromLatin1(entry->GetName().c_str()).trimmed();
    return names;
}

QStringList SpriteNames(const CPLOVEXDoc& doc)
{
    QStringList names;
    for (const auto& sprite : doc.GetImageList())
        names << QString::fromStdString(sprite->GetName());
    return names;
}

// Where the focus is put before a key is pressed.
enum Place { TreeOnSprite, TreeOnPackage, HexEditor, HeaderView, SpriteView, NameField };

struct MenuKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Every key of the Edit menu: each one is disabled wherever the string editor is not active, and
// Undo and Redo while there is nothing to undo or redo.
const MenuKey kEditKeys[] = {
    {"Shift+Del", Qt::Key_Delete, Qt::ShiftModifier},     {"Shift+Ins", Qt::Key_Insert, Qt::ShiftModifier},
    {"Ctrl+Ins", Qt::Key_Insert, Qt::ControlModifier},    {"Ctrl+X", Qt::Key_X, Qt::ControlModifier},
    {"Ctrl+C", Qt::Key_C, Qt::ControlModifier},           {"Ctrl+V", Qt::Key_V, Qt::ControlModifier},
    {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier},           {"Alt+Backspace", Qt::Key_Backspace, Qt::AltModifier},
    {"Ctrl+Y", Qt::Key_Y, Qt::ControlModifier},           {"Ctrl+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
};

// What a document holds, in one line: members, sprites, the texts of string block 1 and the
// first two fixed data bytes.
QString DocumentState(const CPLOVEXDoc& doc)
{
    QStringList texts;
    for (const tag_SBKEL& element : doc.GetStringBlock(1))
        texts << QStringLiteral("%1=%2").arg(element.language).arg(QString::fromLatin1(element.text.c_str()));
    return QStringLiteral("members %1 | sprites %2 | texts %3 | fixed %4 %5")
        .arg(PackageNames(doc).join(u','), SpriteNames(doc).join(u','), texts.join(u','))
        .arg(doc.GetFixedData()[0], 2, 16, QChar(u'0'))
        .arg(doc.GetFixedData()[1], 2, 16, QChar(u'0'));
}

// One change a user makes, from where the focus is put; what it leaves and how Edit > Undo names it.
struct UndoCase {
    const char* name;
    Place place;
    const char* after;
    const char* step;
};

const char* const kUntouched = "members PKGZERO,PKGONE | sprites a.bmp,b.bmp | texts  | fixed 00 00";

const UndoCase kUndoCases[] = {
    {"delete a sprite", TreeOnSprite, "members PKGZERO,PKGONE | sprites a.bmp | texts  | fixed 00 00", "Delete Sprite"},
    {"delete a member", TreeOnPackage, "members PKGONE | sprites a.bmp,b.bmp | texts  | fixed 00 00", "Delete Member"},
    {"move a member", TreeOnPackage, "members PKGONE,PKGZERO | sprites a.bmp,b.bmp | texts  | fixed 00 00", "Move Member"},
    {"drop a bitmap", TreeOnSprite, "members PKGZERO,PKGONE | sprites a.bmp,b.bmp,a.bmp | texts  | fixed 00 00",
     "Add Sprite"},
    {"type a name", NameField, "members PKGZERO,PKGONE | sprites a.bmp,b.bmp | texts 0=Tree | fixed 00 00", "Typing"},
    {"type hex digits", HexEditor, "members PKGZERO,PKGONE | sprites a.bmp,b.bmp | texts  | fixed ab c0",
     "Edit Fixed Data"},
    {"paste into the hex editor", HexEditor, "members PKGZERO,PKGONE | sprites a.bmp,b.bmp | texts  | fixed ab cd",
     "Edit Fixed Data"},
};

} // namespace

Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(const UndoCase*)

class EditorKeysTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SandboxHome> m_home;
    std::unique_ptr<ShellFixture> m_shell;
    QTemporaryDir m_dir;
    CMainFrame* m_mainFrame = nullptr;

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // A scenery group with two package DATs and two sprites, all with their files, in a new
    // window of the shown main window. Both groups are open.
    CChildFrame* OpenGroup()
    {
        auto* doc = dynamic_cast<CPLOVEXDoc*>(m_shell->app->GetDocManager()->OnFileNew());
        if (!doc)
            return nullptr;
        viewtest::AddPackage(*doc, "PKGZERO ", ToStdPath(Path("PKGZERO.DAT")));
        viewtest::AddPackage(*doc, "PKGONE  ", ToStdPath(Path("PKGONE.DAT")));
        viewtest::AddSprite(*doc, ToStdPath(Path("a.bmp")));
        viewtest::AddSprite(*doc, ToStdPath(Path("b.bmp")));
        CChildFrame* frame = m_mainFrame->GetActiveChildFrame();
        CLeftView* tree = frame->GetLeftView();
        tree->OnInitialUpdate();
        tree->GetPackageDatsItem()->setExpanded(true);
        tree->GetImagesItem()->setExpanded(true);
        return frame;
    }

    CPLOVEXDoc* Doc(CChildFrame* frame) const { return frame->GetTemplateDocument(); }

    template <class T>
    T* RightView(CChildFrame* frame, RightViewKind kind) const
    {
        return dynamic_cast<T*>(frame->GetSplitter()->GetView(frame->GetViewId(kind)));
    }

    // Puts the focus where the row wants it, through the tree and F6 as a user would.
    bool FocusOn(CChildFrame* frame, Place place)
    {
        CLeftView* tree = frame->GetLeftView();
        switch (place) {
        case TreeOnSprite:
            ClickItem(tree, tree->GetImagesItem()->child(1));
            return QApplication::focusWidget() == tree;
        case TreeOnPackage:
            ClickItem(tree, tree->GetPackageDatsItem()->child(0));
            return QApplication::focusWidget() == tree;
        case HexEditor:
            ClickItem(tree, tree->GetBinaryDataItem());
            Press(m_mainFrame, Qt::Key_F6);
            return QApplication::focusWidget() == RightView<CViewBin>(frame, RightViewKind::BinaryData)->GetHexEdit();
        case HeaderView:
            ClickItem(tree, tree->GetPackageDatsItem()->child(1));
            Press(m_mainFrame, Qt::Key_F6);
            return RightView<CViewDat>(frame, RightViewKind::PackageHeader)->isAncestorOf(QApplication::focusWidget())
                   || QApplication::focusWidget() == RightView<CViewDat>(frame, RightViewKind::PackageHeader);
        case SpriteView:
            ClickItem(tree, tree->GetImagesItem()->child(0));
            Press(m_mainFrame, Qt::Key_F6);
            return QApplication::focusWidget() == RightView<CViewImg>(frame, RightViewKind::Sprite);
        case NameField:
            ClickItem(tree, tree->GetStringBlocksItem());
            Press(m_mainFrame, Qt::Key_F6);
            return QApplication::focusWidget() == RightView<CViewSbk>(frame, RightViewKind::StringBlocks)->GetField(0);
        }
        return false;
    }

    static void PutSentinelOnClipboard()
    {
        auto* mime = new QMimeData;
        const uint8_t bytes[] = {0xAB, 0xCD};
        mime->setData(BinaryDataMimeType(), EncodeBinaryData(bytes, 2));
        mime->setText(QStringLiteral("sentinel"));
        QGuiApplication::clipboard()->setMimeData(mime);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_home = std::make_unique<SandboxHome>();
        const std::vector<uint8_t> picture(8 * 4, 64);
        WriteBitmap8(ToStdPath(Path("a.bmp")), 8, 4, picture);
        WriteBitmap8(ToStdPath(Path("b.bmp")), 8, 4, picture);
        WriteBytes(ToStdPath(Path("PKGZERO.DAT")), MakeObjectFile(1, "PKGZERO ", std::vector<uint8_t>(40, 7)));
        WriteBytes(ToStdPath(Path("notes.txt")), BytesOf("a few words, not a picture"));
        // One object installed where OpenRCT2 keeps the user's, for the object browser.
        QDir().mkpath(m_home->ConfigPath() + QStringLiteral("/OpenRCT2/object"));
        WriteBytes(ToStdPath(m_home->ConfigPath() + QStringLiteral("/OpenRCT2/object/TREEONE.DAT")),
                   MakeObjectFile(1, "TREEONE ", std::vector<uint8_t>(40, 7)));
    }
    void cleanupTestCase() { m_home.reset(); }

    void init()
    {
        m_shell = std::make_unique<ShellFixture>(*m_home);
        QVERIFY(m_shell->started);
        m_shell->newTypes = {7, 7, 7};
        m_mainFrame = m_shell->app->GetMainFrame();
        m_mainFrame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_mainFrame));
        m_mainFrame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_mainFrame));
    }
    void cleanup()
    {
        if (QApplication::activePopupWidget())
            CloseMenus(m_mainFrame);
        if (m_shell && m_shell->app->GetDocManager())
            m_shell->app->GetDocManager()->CloseAllDocuments();
        m_shell.reset();
        m_mainFrame = nullptr;
    }

    // A shortcut whose command is disabled is used up: the view with the focus never sees it.
    void disabledMenuKeysNeverReachTheView_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        const struct {
            const char* name;
            Place place;
        } places[] = {{"tree on a sprite", TreeOnSprite},
                      {"tree on a package", TreeOnPackage},
                      {"hex editor", HexEditor},
                      {"header view", HeaderView},
                      {"sprite view", SpriteView}};
        for (const auto& place : places) {
            for (const MenuKey& key : kEditKeys) {
                // Ctrl+C and Ctrl+V are the hex editor's own (see hexEditorKeepsItsOwnKeys).
                if (place.place == HexEditor && (key.key == Qt::Key_C || key.key == Qt::Key_V))
                    continue;
                QTest::addRow("%s, %s", place.name, key.name) << place.place << int(key.key) << key.modifiers;
            }
        }
    }
    void disabledMenuKeysNeverReachTheView()
    {
        QFETCH(Place, place);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        CChildFrame* frame = OpenGroup();
        QVERIFY(frame);
        QVERIFY(FocusOn(frame, place));
        CPLOVEXDoc* doc = Doc(frame);
        doc->SetModifiedFlag(false);
        PutSentinelOnClipboard();
        QWidget* focus = QApplication::focusWidget();
        QTreeWidgetItem* selected = frame->GetLeftView()->GetSelectedItem();
        CHexEditBase* hex = RightView<CViewBin>(frame, RightViewKind::BinaryData)->GetHexEdit();
        const std::vector<uint8_t> fixedData(doc->GetFixedData(), doc->GetFixedData() + doc->GetFixedDataLength());
        m_mainFrame->UpdateCommandUI();
        QVERIFY(!m_mainFrame->IsCommandEnabled(CommandOfKey(QKeyCombination(modifiers, Qt::Key(key)))));

        Press(m_mainFrame, Qt::Key(key), modifiers);

        QCOMPARE(PackageNames(*doc), (QStringList{"PKGZERO", "PKGONE"}));
        QCOMPARE(SpriteNames(*doc), (QStringList{"a.bmp", "b.bmp"}));
        QCOMPARE(std::vector<uint8_t>(doc->GetFixedData(), doc->GetFixedData() + doc->GetFixedDataLength()), fixedData);
        QVERIFY(!doc->IsModified());
        QCOMPARE(frame->GetLeftView()->GetSelectedItem(), selected);
        QCOMPARE(QApplication::focusWidget(), focus);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("sentinel"));
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(BinaryDataMimeType()));
        QVERIFY(!hex->HasSelection());
    }

    // Makes the change of the row the way a user makes it, the focus already in place.
    void MakeChange(CChildFrame* frame, const UndoCase& row)
    {
        CLeftView* tree = frame->GetLeftView();
        const QString name = QString::fromLatin1(row.name);
        if (name.startsWith(QStringLiteral("delete"))) {
            Press(m_mainFrame, Qt::Key_Delete);
        } else if (name == QStringLiteral("move a member")) {
            // PKGZERO dragged onto "Images" goes last (the drop is hit-tested 10 pixels lower).
            QTreeWidgetItem* item = tree->GetPackageDatsItem()->child(0);
            const QPoint from = tree->visualItemRect(item).center();
            const QPoint onto = tree->visualItemRect(tree->GetImagesItem()).center() - QPoint(0, 10);
            QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::NoModifier, from);
            QTest::mouseMove(tree->viewport(), from + QPoint(0, 8));
            QTest::mouseMove(tree->viewport(), onto);
            QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, onto);
        } else if (name == QStringLiteral("drop a bitmap")) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(Path("a.bmp"))});
            QVERIFY(tree->OnDragEnter(&data));
            const QRect last = tree->visualItemRect(tree->GetImagesItem()->child(1));
            QVERIFY(tree->OnDragOver(last.center() + QPoint(0, tree->GetItemHeight() / 2)));
            tree->OnDrop();
        } else if (name == QStringLiteral("type a name")) {
            Type(QStringLiteral("Tree"));
        } else if (name == QStringLiteral("type hex digits")) {
            Type(QStringLiteral("abc"));
        } else {
            PutSentinelOnClipboard();
            Press(m_mainFrame, Qt::Key_V, Qt::ControlModifier);
        }
    }

    QString UndoText() const { return m_mainFrame->GetAction(ID_EDIT_UNDO)->text(); }
    QString RedoText() const { return m_mainFrame->GetAction(ID_EDIT_REDO)->text(); }

    void hexEditorKeepsItsOwnKeys()
    {
        // Ctrl+A, Ctrl+C and Ctrl+V act on the hex editor although the menus' Copy and Paste are
        // disabled while it is active.
        CChildFrame* frame = OpenGroup();
        QVERIFY(frame);
        QVERIFY(FocusOn(frame, HexEditor));
        CPLOVEXDoc* doc = Doc(frame);
        doc->SetModifiedFlag(false);
        CHexEditBase* hex = RightView<CViewBin>(frame, RightViewKind::BinaryData)->GetHexEdit();
        Press(m_mainFrame, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(hex->GetSelBegin(), 0u);
        QCOMPARE(hex->GetSelEnd(), doc->GetFixedDataLength() - 1);
        QGuiApplication::clipboard()->clear();
        Press(m_mainFrame, Qt::Key_C, Qt::ControlModifier);
        QByteArray copied;
        QVERIFY(DecodeBinaryData(QGuiApplication::clipboard()->mimeData()->data(BinaryDataMimeType()), copied));
        QCOMPARE(copied.size(), qsizetype{270});

        PutSentinelOnClipboard();
        Press(m_mainFrame, Qt::Key_Home);
        Press(m_mainFrame, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(doc->GetFixedData()[0], uint8_t{0xAB});
        QCOMPARE(doc->GetFixedData()[1], uint8_t{0xCD});
        QVERIFY(doc->IsModified());
    }

    // A group built from the keyboard alone: Insert on "Images" and on "Package DATs" asks for
    // files, Alt+Up and Alt+Down move the selected item, the Edit menu's Delete removes it, and
    // each is one step that Ctrl+Z takes back.
    void buildingAGroupFromTheKeyboard()
    {
        CChildFrame* frame = OpenGroup();
        QVERIFY(frame);
        CPLOVEXDoc* doc = Doc(frame);
        CLeftView* tree = frame->GetLeftView();
        QVERIFY(FocusOn(frame, TreeOnSprite));
        // Up to "Images" from its second sprite.
        Press(m_mainFrame, Qt::Key_Up);
        Press(m_mainFrame, Qt::Key_Up);
        QCOMPARE(tree->GetSelectedItem(), tree->GetImagesItem());
        // F6 into the overview, Home to the first thumbnail, Enter opens it in the tree.
        Press(m_mainFrame, Qt::Key_F6);
        auto* overview = RightView<CViewGroup>(frame, RightViewKind::Group);
        QCOMPARE(QApplication::focusWidget(), overview->GetSpriteGrid());
        Press(m_mainFrame, Qt::Key_Home);
        Press(m_mainFrame, Qt::Key_Return);
        QTRY_COMPARE(tree->SpriteOf(tree->GetSelectedItem()), doc->GetSprite(0));
        ClickItem(tree, tree->GetImagesItem());
        QCOMPARE(QApplication::focusWidget(), tree);
        m_shell->filePrompt.answers.push_back(Path("b.bmp") + u'\n' + Path("a.bmp"));
        Press(m_mainFrame, Qt::Key_Insert);
        QCOMPARE(m_shell->filePrompt.requests.back().title, QStringLiteral("Add Pictures"));
        QCOMPARE(SpriteNames(*doc), (QStringList{"a.bmp", "b.bmp", "a.bmp", "b.bmp"}));
        QCOMPARE(m_mainFrame->GetStatusText(), QStringLiteral("Added 2 sprites"));
        // The last one added is selected: up it goes, and down again.
        QCOMPARE(tree->SpriteOf(tree->GetSelectedItem()), doc->GetSprite(3));
        Press(m_mainFrame, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(tree->SpriteOf(tree->GetSelectedItem()), doc->GetSprite(2));
        QCOMPARE(doc->GetSprite(2)->GetName(), std::string("b.bmp"));
        QTRY_COMPARE(UndoText(), QStringLiteral("&Undo Move Sprite"));
        Press(m_mainFrame, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(tree->SpriteOf(tree->GetSelectedItem()), doc->GetSprite(3));
        // Alt+Down on the last one does nothing.
        Press(m_mainFrame, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(tree->SpriteOf(tree->GetSelectedItem()), doc->GetSprite(3));
        QCOMPARE(QApplication::focusWidget(), tree);

        // Edit > Delete through the menu bar's keys: Alt+E, then D.
        Press(m_mainFrame, Qt::Key_E, Qt::AltModifier);
        QTRY_VERIFY(OpenPopup());
        Press(m_mainFrame, Qt::Key_D);
        QTRY_VERIFY(!OpenPopup());
        QCOMPARE(SpriteNames(*doc), (QStringList{"a.bmp", "b.bmp", "a.bmp"}));
        QTRY_COMPARE(UndoText(), QStringLiteral("&Undo Delete Sprite"));

        // Insert on "Package DATs".
        m_mainFrame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_mainFrame));
        ClickItem(tree, tree->GetPackageDatsItem());
        m_shell->filePrompt.answers.push_back(Path("PKGZERO.DAT"));
        Press(m_mainFrame, Qt::Key_Insert);
        QCOMPARE(m_shell->filePrompt.requests.back().title, QStringLiteral("Add Members"));
        QCOMPARE(PackageNames(*doc), (QStringList{"PKGZERO", "PKGONE", "PKGZERO"}));
        QTRY_COMPARE(UndoText(), QStringLiteral("&Undo Add Member"));

        // Each of those was one step.
        for (int i = 0; i < 4; ++i)
            Press(m_mainFrame, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(SpriteNames(*doc), (QStringList{"a.bmp", "b.bmp", "a.bmp", "b.bmp"}));
        Press(m_mainFrame, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(DocumentState(*doc), QString::fromLatin1(kUntouched));
    }

    // Files dropped on a document window's pane that does not take them itself go by their kind
    // to the end of their groups, as one step; a template dropped on the workspace opens.
    void dropsOnTheWindowAndOnTheWorkspace()
    {
        CChildFrame* frame = OpenGroup();
        QVERIFY(frame);
        CPLOVEXDoc* doc = Doc(frame);
        QVERIFY(FocusOn(frame, HexEditor));
        QWidget* hex = RightView<CViewBin>(frame, RightViewKind::BinaryData)->GetHexEdit()->viewport();
        auto drop = [](QWidget* target, const QStringList& paths) {
            QMimeData data;
            QList<QUrl> urls;
            for (const QString& path : paths)
                urls << QUrl::fromLocalFile(path);
            data.setUrls(urls);
            const QPoint point = target->rect().center();
            QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            if (!enter.isAccepted())
                return false;
            QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &move);
            QDropEvent dropped(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &dropped);
            return dropped.isAccepted();
        };
        QVERIFY(drop(hex, {Path("notes.txt"), Path("PKGZERO.DAT"), Path("b.bmp")}));
        QCOMPARE(DocumentState(*doc),
                 QStringLiteral("members PKGZERO,PKGONE,PKGZERO | sprites a.bmp,b.bmp,b.bmp | texts  | fixed 00 00"));
        QCOMPARE(m_mainFrame->GetStatusText(),
                 QStringLiteral("Added 1 sprite and 1 member; left out 1 file: notes.txt (it is neither a picture (BMP "
                                "or PNG) nor an object file)"));
        QTRY_COMPARE(UndoText(), QStringLiteral("&Undo Add Files"));
        Press(m_mainFrame, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(DocumentState(*doc), QString::fromLatin1(kUntouched));

        // The workspace outside the windows opens what lands on it.
        const QString saved = Path("DROPPED.DAX");
        QVERIFY(doc->OnSaveDocument(ToStdPath(saved)));
        m_shell->app->GetDocManager()->CloseAllDocuments();
        QVERIFY(!m_mainFrame->GetActiveChildFrame());
        QVERIFY(drop(m_mainFrame->GetMdiArea()->viewport(), {saved}));
        QTRY_VERIFY(m_mainFrame->GetActiveChildFrame());
        CPLOVEXDoc* opened = Doc(m_mainFrame->GetActiveChildFrame());
        QCOMPARE(QString::fromStdString(opened->GetPathName()), saved);
        QCOMPARE(PackageNames(*opened), (QStringList{"PKGZERO", "PKGONE"}));
    }

    // Many files at once, added by Insert on "Images" or dropped on the tree, show their progress;
    // Escape on the progress dialog part way adds none of them, leaving the history as it was,
    // and an add that runs to its end is one step.
    void cancellingALongAddAddsNothing_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("Add Pictures, cancelled") << false << true;
        QTest::newRow("dropped, cancelled") << true << true;
        QTest::newRow("Add Pictures, to the end") << false << false;
        QTest::newRow("dropped, to the end") << true << false;
    }
    void cancellingALongAddAddsNothing()
    {
        QFETCH(bool, dropped);
        QFETCH(bool, cancelled);
        QStringList paths;
        for (int i = 0; i < 2 * CLeftView::kProgressFileCount; ++i) {
            paths << Path(QStringLiteral("many%1.bmp").arg(i));
            if (!QFile::exists(paths.back()))
                WriteSolidBitmap8(ToStdPath(paths.back()), 4, 4, 64);
        }
        CChildFrame* frame = OpenGroup();
        QVERIFY(frame);
        CPLOVEXDoc* doc = Doc(frame);
        CLeftView* tree = frame->GetLeftView();
        ClickItem(tree, tree->GetImagesItem());
        const QString undoBefore = UndoText();

        // Watches the dialog as the files are read, and presses Escape on it when a few are done.
        int furthest = -1;
        bool escaped = false;
        QTimer watcher;
        watcher.setInterval(0);
        connect(&watcher, &QTimer::timeout, this, [&] {
            for (QProgressDialog* dialog : m_mainFrame->findChildren<QProgressDialog*>()) {
                if (!dialog->isVisible())
                    continue;
                furthest = std::max(furthest, dialog->value());
                if (cancelled && !escaped && dialog->value() >= 5) {
                    escaped = true;
                    QTest::keyClick(dialog, Qt::Key_Escape);
                }
            }
        });
        watcher.start();
        if (dropped) {
            QMimeData data;
            QList<QUrl> urls;
            for (const QString& path : paths)
                urls << QUrl::fromLocalFile(path);
            data.setUrls(urls);
            const QPoint point = tree->visualItemRect(tree->GetImagesItem()).center();
            QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tree->viewport(), &enter);
            QVERIFY(enter.isAccepted());
            QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tree->viewport(), &move);
            QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tree->viewport(), &drop);
        } else {
            m_shell->filePrompt.answers.push_back(paths.join(u'\n'));
            Press(m_mainFrame, Qt::Key_Insert);
            QCOMPARE(m_shell->filePrompt.requests.back().title, QStringLiteral("Add Pictures"));
        }
        watcher.stop();
        QVERIFY2(furthest >= 5, "the progress dialog was not seen at work");
        // The dialog is gone either way.
        for (QProgressDialog* dialog : m_mainFrame->findChildren<QProgressDialog*>())
            QVERIFY(!dialog->isVisible());

        if (cancelled) {
            QVERIFY(escaped);
            QVERIFY(furthest < paths.size());
            QCOMPARE(DocumentState(*doc), QString::fromLatin1(kUntouched));
            QCOMPARE(m_mainFrame->GetStatusText(), QStringLiteral("Nothing added: cancelled"));
            QTest::qWait(50);
            QCOMPARE(UndoText(), undoBefore);
            QVERIFY(!doc->IsModified());
            return;
        }
        QCOMPARE(SpriteNames(*doc).size(), paths.size() + 2);
        QCOMPARE(m_mainFrame->GetStatusText(), QStringLiteral("Added %1 sprites").arg(paths.size()));
        QTRY_COMPARE(UndoText(), QStringLiteral("&Undo Add Sprites"));
        Press(m_mainFrame, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(DocumentState(*doc), QString::fromLatin1(kUntouched));
    }

    // View > Objects from the keyboard: the search narrows the installed objects, Down goes into
    // the list and Enter adds the object's file as a member of the active group.
    void objectBrowserAddsMembersFromTheKeyboard()
    {
        CObjectIndexLoader* loader = m_shell->app->GetObjectIndexLoader();
        QVERIFY(loader && loader->WaitForIndex());
        CChildFrame* frame = OpenGroup();
        QVERIFY(frame);
        CPLOVEXDoc* doc = Doc(frame);
        QVERIFY(FocusOn(frame, TreeOnPackage));
        CObjectBrowser* browser = m_mainFrame->GetObjectBrowser();
        QTRY_COMPARE(browser->GetList()->model()->rowCount(), 1);
        QVERIFY(browser->isHidden());
        Press(m_mainFrame, Qt::Key_V, Qt::AltModifier);
        QTRY_VERIFY(OpenPopup());
        Press(m_mainFrame, Qt::Key_O);
        QTRY_VERIFY(!OpenPopup());
        QVERIFY(browser->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), browser->GetSearch());
        Type(QStringLiteral("treeo"));
        QCOMPARE(browser->GetList()->model()->rowCount(), 1);
        Press(m_mainFrame, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), browser->GetList());
        QCOMPARE(browser->GetPathLabel()->text(), m_home->ConfigPath() + QStringLiteral("/OpenRCT2/object/TREEONE.DAT"));
        Press(m_mainFrame, Qt::Key_Return);
        QCOMPARE(PackageNames(*doc), (QStringList{"PKGZERO", "PKGONE", "TREEONE"}));
        QTRY_COMPARE(UndoText(), QStringLiteral("&Undo Add Member"));
        // The type filter: no installed object is a ride.
        browser->GetSearch()->clear();
        browser->GetTypeFilter()->setCurrentIndex(1);
        QCOMPARE(browser->GetList()->model()->rowCount(), 0);
        browser->GetTypeFilter()->setCurrentIndex(2);
        QCOMPARE(browser->GetList()->model()->rowCount(), 1);
        // The rows drag as their files.
        browser->GetTypeFilter()->setCurrentIndex(0);
        const std::unique_ptr<QMimeData> dragged(
            browser->GetList()->model()->mimeData({browser->GetList()->model()->index(0, 0)}));
        QCOMPARE(dragged->urls().size(), qsizetype(1));
        QVERIFY(dragged->urls().constFirst().isLocalFile());
    }

    // Two files dragged by another program onto "Images" on a real X display (the pointer moved
    // by xdotool): they land first in the group, in the order of their names, as one step.
    void realDropOfSeveralFiles()
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("needs a real X display");
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty())
            QSKIP("needs xdotool");
        CChildFrame* frame = OpenGroup();
        QVERIFY(frame);
        CPLOVEXDoc* doc = Doc(frame);
        CLeftView* tree = frame->GetLeftView();
        // Clear of the drag source's window at the top left.
        m_mainFrame->move(200, 0);
        QTRY_COMPARE(m_mainFrame->pos(), QPoint(200, 0));
        QProcess source;
        source.start(QStringLiteral(CORVANE_DRAG_SOURCE), {Path("b.bmp"), Path("a.bmp")});
        QVERIFY(source.waitForStarted());
        QByteArray said;
        QTRY_VERIFY2_WITH_TIMEOUT((said += source.readAllStandardOutput()).contains("ready"),
                                  qPrintable(QString::fromLocal8Bit(said + source.readAllStandardError())), 10000);
        QTest::qWait(300);
        const QPoint target = tree->viewport()->mapToGlobal(tree->visualItemRect(tree->GetImagesItem()).center());
        QProcess pointer;
        pointer.start(xdotool, {"mousemove", "60", "60", "sleep", "0.3", "mousedown", "1", "sleep", "0.3", "mousemove",
                                "80", "80", "sleep", "0.3", "mousemove", QString::number(target.x()),
                                QString::number(target.y()), "sleep", "0.5", "mousemove", QString::number(target.x() + 2),
                                QString::number(target.y() + 1), "sleep", "0.5", "mouseup", "1"});
        QVERIFY(pointer.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(SpriteNames(*doc), (QStringList{"a.bmp", "b.bmp", "a.bmp", "b.bmp"}), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(source.state() == QProcess::NotRunning, 10000);
        QCOMPARE(source.exitCode(), 0);
        pointer.waitForFinished(5000);
        QTRY_COMPARE(UndoText(), QStringLiteral("&Undo Add Sprites"));
        // The drag source's window had the keyboard last.
        m_mainFrame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_mainFrame));
        tree->setFocus();
        Press(m_mainFrame, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(DocumentState(*doc), QString::fromLatin1(kUntouched));
    }

    // Alt and a digit or a letter A to F is no hex digit: the byte under the caret stays.
    // Every change a user makes is one step that Ctrl+Z undoes and Ctrl+Y or Ctrl+Shift+Z redoes,
    // with the step's name in the Edit menu and the modified mark following the saved state.
    void undoAndRedoFromTheKeyboard_data()
    {
        QTest::addColumn<const UndoCase*>("row");
        for (const UndoCase& row : kUndoCases)
            QTest::newRow(row.name) << &row;
    }
    void undoAndRedoFromTheKeyboard()
    {
        QFETCH(const UndoCase*, row);
        CChildFrame* frame = OpenGroup();
        QVERIFY(frame);
        CPLOVEXDoc* doc = Doc(frame);
        doc->SetModifiedFlag(false);
        QVERIFY(FocusOn(frame, row->place));
        QWidget* focus = QApplication::focusWidget();
        QCOMPARE(DocumentState(*doc), QString::fromLatin1(kUntouched));
        m_mainFrame->UpdateCommandUI();
        QCOMPARE(UndoText(), QStringLiteral("&Undo"));
        QVERIFY(!m_mainFrame->GetAction(ID_EDIT_UNDO)->isEnabled());

        MakeChange(frame, *row);
        const QString after = QString::fromLatin1(row->after);
        const QString step = QString::fromLatin1(row->step);
        QCOMPARE(DocumentState(*doc), after);
        QVERIFY(frame->isWindowModified());
        QTRY_COMPARE(UndoText(), QStringLiteral("&Undo ") + step);
        QVERIFY(m_mainFrame->GetAction(ID_EDIT_UNDO)->isEnabled());
        QVERIFY(!m_mainFrame->GetAction(ID_EDIT_REDO)->isEnabled());

        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const char* state;
        } presses[] = {
            {Qt::Key_Z, Qt::ControlModifier, kUntouched},
            {Qt::Key_Y, Qt::ControlModifier, row->after},
            {Qt::Key_Backspace, Qt::AltModifier, kUntouched},
            {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, row->after},
            {Qt::Key_Z, Qt::ControlModifier, kUntouched},
        };
        for (const auto& press : presses) {
            if (focus && focus->isVisible() && QApplication::focusWidget() != focus)
                focus->setFocus();
            Press(m_mainFrame, press.key, press.modifiers);
            const bool undone = QString::fromLatin1(press.state) == QString::fromLatin1(kUntouched);
            QCOMPARE(DocumentState(*doc), QString::fromLatin1(press.state));
            QCOMPARE(frame->isWindowModified(), !undone);
            QCOMPARE(doc->IsModified(), !undone);
            if (undone) {
                QTRY_COMPARE(RedoText(), QStringLiteral("&Redo ") + step);
                QCOMPARE(UndoText(), QStringLiteral("&Undo"));
            } else {
                QTRY_COMPARE(UndoText(), QStringLiteral("&Undo ") + step);
                QCOMPARE(RedoText(), QStringLiteral("&Redo"));
            }
        }
        // The views show what the document holds again.
        CLeftView* tree = frame->GetLeftView();
        QCOMPARE(tree->GetPackageDatsItem()->childCount(), 2);
        QCOMPARE(tree->GetImagesItem()->childCount(), 2);
        QCOMPARE(RightView<CViewSbk>(frame, RightViewKind::StringBlocks)->GetField(0)->text(), QString());
        QCOMPARE(RightView<CViewBin>(frame, RightViewKind::BinaryData)->GetHexEdit()->GetDataPtr()[0], uint8_t{0});
    }

    // The small scenery panel beside the hex editor: a value typed and entered is one step, shown in
    // the hex editor; a byte typed in the hex editor shows in the panel; undo takes both back.
    void smallSceneryPanelFromTheKeyboard()
    {
        m_shell->newTypes = {1};
        auto* doc = dynamic_cast<CPLOVEXDoc*>(m_shell->app->GetDocManager()->OnFileNew());
        QVERIFY(doc);
        QCOMPARE(doc->GetType(), 1);
        CChildFrame* frame = m_mainFrame->GetActiveChildFrame();
        CLeftView* tree = frame->GetLeftView();
        ClickItem(tree, tree->GetBinaryDataItem());
        auto* view = RightView<CViewBin>(frame, RightViewKind::BinaryData);
        QVERIFY(view->isVisible());
        auto* panel = qobject_cast<CSmallSceneryPanel*>(view->GetPropertiesPanel());
        QVERIFY(panel);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->title(), QStringLiteral("Small Scenery Properties"));
        QCOMPARE(panel->GetPrice()->value(), 10);
        QCOMPARE(panel->GetCursor()->currentText(), QStringLiteral("CURSOR_STATUE_DOWN"));
        QCOMPARE(panel->GetShape()->currentText(), QStringLiteral("Full tile"));
        CHexEditBase* hex = view->GetHexEdit();

        // Into the price field by the keyboard: F6 to the hex editor, Tab onwards.
        Press(m_mainFrame, Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), hex);
        for (int i = 0; i < 4 && !panel->GetPrice()->isAncestorOf(QApplication::focusWidget()); ++i)
            Press(m_mainFrame, Qt::Key_Tab);
        QVERIFY(panel->GetPrice()->isAncestorOf(QApplication::focusWidget()));
        Press(m_mainFrame, Qt::Key_A, Qt::ControlModifier);
        Type(QStringLiteral("250"));
        // Nothing is taken before the value is entered.
        QCOMPARE(doc->GetFixedData()[0x0C], uint8_t{10});
        Press(m_mainFrame, Qt::Key_Return);
        QCOMPARE(doc->GetFixedData()[0x0C], uint8_t{250});
        QCOMPARE(hex->GetDataPtr()[0x0C], uint8_t{250});
        QTRY_COMPARE(UndoText(), QStringLiteral("&Undo Set Price"));
        QVERIFY(frame->isWindowModified());

        // A flag by the space bar on its check box.
        QCheckBox* rotatable = panel->GetFlag(3);
        rotatable->setFocus();
        Press(m_mainFrame, Qt::Key_Space);
        QCOMPARE(hex->GetDataPtr()[0x06], uint8_t{0x09});
        QVERIFY(rotatable->isChecked());

        // The height typed as two hex digits in the hex editor.
        hex->setFocus();
        hex->SetCaret(0x0A, true);
        Type(QStringLiteral("50"));
        QCOMPARE(doc->GetFixedData()[0x0A], uint8_t{0x50});
        QCOMPARE(panel->GetHeight()->value(), 0x50);
        QTRY_COMPARE(UndoText(), QStringLiteral("&Undo Edit Fixed Data"));

        // Three steps, undone one by one; the panel follows each.
        Press(m_mainFrame, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(panel->GetHeight()->value(), 16);
        QTRY_COMPARE(UndoText(), QStringLiteral("&Undo Change Rotatable"));
        Press(m_mainFrame, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!rotatable->isChecked());
        QTRY_COMPARE(UndoText(), QStringLiteral("&Undo Set Price"));
        Press(m_mainFrame, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(panel->GetPrice()->value(), 10);
        QCOMPARE(hex->GetDataPtr()[0x0C], uint8_t{10});
        QVERIFY(!doc->IsModified());
    }

    void hexEditorTypesNothingWithAltCtrlOrMeta_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        for (Qt::Key key : {Qt::Key_1, Qt::Key_9, Qt::Key_A, Qt::Key_B, Qt::Key_C, Qt::Key_D}) {
            const QString name = QKeySequence(key).toString();
            QTest::addRow("Alt+%s", qPrintable(name)) << int(key) << Qt::KeyboardModifiers(Qt::AltModifier);
            QTest::addRow("Meta+%s", qPrintable(name)) << int(key) << Qt::KeyboardModifiers(Qt::MetaModifier);
        }
        QTest::newRow("Ctrl+5") << int(Qt::Key_5) << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Ctrl+Alt+7") << int(Qt::Key_7) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier);
    }
    void hexEditorTypesNothingWithAltCtrlOrMeta()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        CChildFrame* frame = OpenGroup();
        QVERIFY(frame);
        QVERIFY(FocusOn(frame, HexEditor));
        CPLOVEXDoc* doc = Doc(frame);
        doc->SetModifiedFlag(false);
        CHexEditBase* hex = RightView<CViewBin>(frame, RightViewKind::BinaryData)->GetHexEdit();
        Press(m_mainFrame, Qt::Key(key), modifiers);
        CloseMenus(m_mainFrame);
        QCOMPARE(doc->GetFixedData()[0], uint8_t{0});
        QCOMPARE(hex->GetCaretPos(), 0u);
        QVERIFY(hex->IsCaretHighDigit());
        QVERIFY(!doc->IsModified());
        // A plain digit still types.
        QVERIFY(QApplication::focusWidget() == hex);
        Type(QStringLiteral("4"));
        QCOMPARE(doc->GetFixedData()[0], uint8_t{0x40});
    }

    // Every menu opens from the keyboard, wherever the focus is.
    void menusOpenFromTheKeyboard_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("title");
        const struct {
            const char* name;
            Place place;
        } places[] = {{"tree", TreeOnSprite}, {"hex editor", HexEditor}, {"name field", NameField}};
        const struct {
            Qt::Key key;
            const char* title;
        } menus[] = {{Qt::Key_F, "&File"}, {Qt::Key_E, "&Edit"}, {Qt::Key_V, "&View"}, {Qt::Key_W, "&Window"},
                     {Qt::Key_H, "&Help"}};
        for (const auto& place : places)
            for (const auto& menu : menus)
                QTest::addRow("%s, %s", place.name, menu.title) << place.place << int(menu.key) << menu.title;
    }
    void menusOpenFromTheKeyboard()
    {
        QFETCH(Place, place);
        QFETCH(int, key);
        QFETCH(QString, title);
        CChildFrame* frame = OpenGroup();
        QVERIFY(frame);
        QVERIFY(FocusOn(frame, place));
        QWidget* focus = QApplication::focusWidget();
        Press(m_mainFrame, Qt::Key(key), Qt::AltModifier);
        QTRY_VERIFY(OpenPopup());
        QCOMPARE(OpenPopup()->title(), title);
        CloseMenus(m_mainFrame);
        // Closing the menus gives the keyboard back to the widget that had it.
        QTRY_COMPARE(QApplication::focusWidget(), focus);
        QCOMPARE(Doc(frame)->GetFixedData()[0], uint8_t{0});
    }

    void editMenuFromTheKeyboardActsOnTheFocusedField()
    {
        CChildFrame* frame = OpenGroup();
        QVERIFY(frame);
        QVERIFY(FocusOn(frame, NameField));
        CPLOVEXDoc* doc = Doc(frame);
        auto* sbk = RightView<CViewSbk>(frame, RightViewKind::StringBlocks);
        QLineEdit* field = sbk->GetField(0);
        Type(QStringLiteral("Tree"));
        QCOMPARE(field->text(), QStringLiteral("Tree"));
        Press(m_mainFrame, Qt::Key_Home, Qt::ShiftModifier);
        QGuiApplication::clipboard()->clear();

        // The menu opened with Alt+E enables by the field that had the focus, and its selection.
        Press(m_mainFrame, Qt::Key_E, Qt::AltModifier);
        QTRY_VERIFY(OpenPopup());
        QCOMPARE(OpenPopup()->title(), QStringLiteral("&Edit"));
        QVERIFY(m_mainFrame->GetAction(ID_EDIT_CUT)->isEnabled());
        QVERIFY(m_mainFrame->GetAction(ID_EDIT_COPY)->isEnabled());
        QVERIFY(m_mainFrame->GetAction(ID_EDIT_UNDO)->isEnabled());
        QVERIFY(!m_mainFrame->GetAction(ID_EDIT_PASTE)->isEnabled());
        // Asked again now that the menu bar holds the keyboard.
        QVERIFY(QApplication::focusWidget() != field);
        QVERIFY(m_mainFrame->IsCommandEnabled(ID_EDIT_CUT));
        Press(m_mainFrame, Qt::Key_T); // Cu&t
        QTRY_VERIFY(!OpenPopup());
        QCOMPARE(field->text(), QString());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Tree"));
        QVERIFY(doc->GetStringBlock(1).empty());

        Press(m_mainFrame, Qt::Key_E, Qt::AltModifier);
        QTRY_VERIFY(OpenPopup());
        QVERIFY(m_mainFrame->GetAction(ID_EDIT_PASTE)->isEnabled());
        QVERIFY(!m_mainFrame->GetAction(ID_EDIT_COPY)->isEnabled());
        Press(m_mainFrame, Qt::Key_P); // &Paste
        QTRY_VERIFY(!OpenPopup());
        QCOMPARE(field->text(), QStringLiteral("Tree"));
        QCOMPARE(doc->GetStringBlock(1).size(), size_t{1});
        QCOMPARE(QApplication::focusWidget(), field);
    }

    // F6 into the string editor gives the keyboard to a field: the one that had it last, or the
    // first; Tab and Shift+Tab go round the sixteen fields.
    void stringEditorFocus_data()
    {
        QTest::addColumn<QList<int>>("keys"); // after F6 into the editor; Qt::Key with Shift as negative
        QTest::addColumn<int>("field");
        QTest::newRow("first time: the first field") << QList<int>{} << 0;
        QTest::newRow("Tab to the next field") << QList<int>{Qt::Key_Tab} << 1;
        QTest::newRow("back with F6 to the field that had it")
            << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_F6, Qt::Key_F6} << 2;
        QTest::newRow("Shift+F6 and back") << QList<int>{Qt::Key_Tab, -Qt::Key_F6, -Qt::Key_F6} << 1;
        QTest::newRow("Shift+Tab from the first wraps to the last") << QList<int>{-Qt::Key_Tab} << 15;
        QList<int> sixteenTabs;
        for (int i = 0; i < 16; ++i)
            sixteenTabs << Qt::Key_Tab;
        QTest::newRow("Tab from the last wraps to the first") << sixteenTabs << 0;
    }
    void stringEditorFocus()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, field);
        CChildFrame* frame = OpenGroup();
        QVERIFY(frame);
        QVERIFY(FocusOn(frame, NameField));
        for (int key : keys)
            Press(m_mainFrame, Qt::Key(qAbs(key)), key < 0 ? Qt::ShiftModifier : Qt::NoModifier);
        auto* sbk = RightView<CViewSbk>(frame, RightViewKind::StringBlocks);
        QCOMPARE(QApplication::focusWidget(), sbk->GetField(field));
        QCOMPARE(frame->GetActiveView(), static_cast<CView*>(sbk));

        // What is typed now lands in that field and in the document.
        CPLOVEXDoc* doc = Doc(frame);
        doc->SetModifiedFlag(false);
        Type(QStringLiteral("Name"));
        QCOMPARE(sbk->GetField(field)->text(), QStringLiteral("Name"));
        QCOMPARE(doc->GetStringBlock(1).size(), size_t{1});
        QCOMPARE(int(doc->GetStringBlock(1).front().language), field);
        QVERIFY(doc->IsModified());
        m_mainFrame->UpdateCommandUI();
        Press(m_mainFrame, Qt::Key_Home, Qt::ShiftModifier);
        QVERIFY(m_mainFrame->IsCommandEnabled(ID_EDIT_COPY));
    }

    // The message pane speaks of the active window only.
    void statusBarFollowsTheActiveWindow()
    {
        CChildFrame* first = OpenGroup();
        QVERIFY(first);
        ClickItem(first->GetLeftView(), first->GetLeftView()->GetImagesItem()->child(0));
        const QString spritePath = QDir::toNativeSeparators(Path("a.bmp"));
        QCOMPARE(m_mainFrame->GetStatusText(), spritePath);

        CChildFrame* second = OpenGroup();
        QVERIFY(second && second != first);
        QCOMPARE(m_mainFrame->GetActiveChildFrame(), second);
        QCOMPARE(m_mainFrame->GetStatusText(), QStringLiteral("Ready"));

        m_mainFrame->GetMdiArea()->setActiveSubWindow(first);
        QTRY_COMPARE(m_mainFrame->GetStatusText(), spritePath);
        m_mainFrame->GetMdiArea()->setActiveSubWindow(second);
        QTRY_COMPARE(m_mainFrame->GetStatusText(), QStringLiteral("Ready"));
        ClickItem(second->GetLeftView(), second->GetLeftView()->GetPackageDatsItem()->child(1));
        QCOMPARE(m_mainFrame->GetStatusText(), QDir::toNativeSeparators(Path("PKGONE.DAT")));

        // Window, New Window: a fresh tree without a selection.
        Press(m_mainFrame, Qt::Key_W, Qt::AltModifier);
        QTRY_VERIFY(OpenPopup());
        Press(m_mainFrame, Qt::Key_N);
        QTRY_COMPARE(m_mainFrame->GetChildFrames().size(), qsizetype{3});
        QTRY_COMPARE(m_mainFrame->GetStatusText(), QStringLiteral("Ready"));

        m_shell->app->GetDocManager()->CloseAllDocuments();
        QTRY_COMPARE(m_mainFrame->GetStatusText(), QStringLiteral("Ready"));
    }

    // Alt pressed and released on its own, or F10, puts the keyboard in the menu bar with the
    // first menu highlighted; the arrows move, Down or Enter opens, Escape closes the menu and
    // then leaves, giving the keyboard back to the view that had it (F10 and Alt leave too).
    void menuBarTakesTheKeyboard_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<int>("enter");
        QTest::addColumn<int>("open");
        QTest::addColumn<int>("leave");
        const struct {
            const char* name;
            Place place;
        } places[] = {{"tree", TreeOnSprite}, {"hex editor", HexEditor}, {"name field", NameField},
                      {"sprite view", SpriteView}, {"header view", HeaderView}};
        const struct {
            const char* name;
            Qt::Key enter, open, leave;
        } keys[] = {{"Alt, Down, Escape", Qt::Key_Alt, Qt::Key_Down, Qt::Key_Escape},
                    {"F10, Enter, Escape", Qt::Key_F10, Qt::Key_Return, Qt::Key_Escape},
                    {"F10, Down, F10", Qt::Key_F10, Qt::Key_Down, Qt::Key_F10},
                    {"Alt, Enter, Alt", Qt::Key_Alt, Qt::Key_Return, Qt::Key_Alt}};
        for (const auto& place : places)
            for (const auto& key : keys)
                QTest::addRow("%s, %s", place.name, key.name)
                    << place.place << int(key.enter) << int(key.open) << int(key.leave);
    }
    void menuBarTakesTheKeyboard()
    {
        QFETCH(Place, place);
        QFETCH(int, enter);
        QFETCH(int, open);
        QFETCH(int, leave);
        CChildFrame* frame = OpenGroup();
        QVERIFY(frame);
        QVERIFY(FocusOn(frame, place));
        QWidget* focus = QApplication::focusWidget();
        QMenuBar* bar = m_mainFrame->menuBar();
        const QImage plainTitle = TitleImage(m_mainFrame, QStringLiteral("&File"));
        QVERIFY(!plainTitle.isNull());

        Press(m_mainFrame, Qt::Key(enter));
        QCOMPARE(QApplication::focusWidget(), bar);
        QCOMPARE(HighlightedMenu(m_mainFrame), QStringLiteral("&File"));
        // The highlighted title stands out, drawn as that of an open menu.
        const QImage highlightedTitle = TitleImage(m_mainFrame, QStringLiteral("&File"));
        QVERIFY(highlightedTitle != plainTitle);
        Press(m_mainFrame, Qt::Key_Right);
        QCOMPARE(HighlightedMenu(m_mainFrame), QStringLiteral("&Edit"));
        Press(m_mainFrame, Qt::Key_Left);
        Press(m_mainFrame, Qt::Key_Left);
        QCOMPARE(HighlightedMenu(m_mainFrame), QStringLiteral("&Help"));
        Press(m_mainFrame, Qt::Key_Right);
        QCOMPARE(HighlightedMenu(m_mainFrame), QStringLiteral("&File"));

        Press(m_mainFrame, Qt::Key(open));
        QTRY_VERIFY(OpenPopup());
        QCOMPARE(OpenPopup()->title(), QStringLiteral("&File"));
        QCOMPARE(TitleImage(m_mainFrame, QStringLiteral("&File")), highlightedTitle);
        // Escape closes the menu and leaves its title highlighted.
        Press(m_mainFrame, Qt::Key_Escape);
        QTRY_VERIFY(!OpenPopup());
        m_mainFrame->activateWindow(); // the offscreen platform does not give it back by itself
        QVERIFY(QTest::qWaitForWindowActive(m_mainFrame));
        QCOMPARE(QApplication::focusWidget(), bar);
        QCOMPARE(HighlightedMenu(m_mainFrame), QStringLiteral("&File"));

        Press(m_mainFrame, Qt::Key(leave));
        QCOMPARE(QApplication::focusWidget(), focus);
        QCOMPARE(bar->activeAction(), nullptr);
        QCOMPARE(TitleImage(m_mainFrame, QStringLiteral("&File")), plainTitle);
        QCOMPARE(frame->GetActiveView(), FindView(focus));
        QVERIFY(!Doc(frame)->IsModified());
    }

    // Alt held for a letter that opens no menu, or for a click, leaves the menu bar alone.
    void altAsAModifierLeavesTheMenuBarAlone_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<bool>("click"); // else Alt+Q
        QTest::newRow("Alt+Q in the tree") << TreeOnSprite << false;
        QTest::newRow("Alt+Q in the name field") << NameField << false;
        QTest::newRow("Alt+click in the tree") << TreeOnSprite << true;
        QTest::newRow("Alt+click in the hex editor") << HexEditor << true;
    }
    void altAsAModifierLeavesTheMenuBarAlone()
    {
        QFETCH(Place, place);
        QFETCH(bool, click);
        CChildFrame* frame = OpenGroup();
        QVERIFY(frame);
        QVERIFY(FocusOn(frame, place));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyPress(focus, Qt::Key_Alt);
        if (click) {
            auto* area = qobject_cast<QAbstractScrollArea*>(focus);
            QWidget* target = area ? area->viewport() : focus;
            QTest::mouseClick(target, Qt::LeftButton, Qt::AltModifier, QPoint(4, 4));
        } else {
            QTest::keyClick(focus, Qt::Key_Q, Qt::AltModifier);
        }
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt);
        QCOMPARE(QApplication::focusWidget(), focus);
        QCOMPARE(m_mainFrame->menuBar()->activeAction(), nullptr);
        QVERIFY(!OpenPopup());
    }

    // Ctrl+F4 closes the active document window as its close button does, wherever the focus is
    // in it: only the document's last window asks about the changes.
    void ctrlF4ClosesTheActiveWindow_data()
    {
        QTest::addColumn<Place>("place");
        QTest::newRow("tree") << TreeOnSprite;
        QTest::newRow("hex editor") << HexEditor;
        QTest::newRow("name field") << NameField;
        QTest::newRow("sprite view") << SpriteView;
        QTest::newRow("header view") << HeaderView;
    }
    void ctrlF4ClosesTheActiveWindow()
    {
        QFETCH(Place, place);
        CChildFrame* first = OpenGroup();
        QVERIFY(first);
        CPLOVEXDoc* doc = Doc(first);
        m_mainFrame->OnWindowNew();
        QCOMPARE(m_mainFrame->GetChildFrames().size(), qsizetype{2});
        CChildFrame* second = m_mainFrame->GetActiveChildFrame();
        QVERIFY(second != first);
        doc->SetModifiedFlag(true);

        QVERIFY(FocusOn(second, place));
        Press(m_mainFrame, Qt::Key_F4, Qt::ControlModifier);
        QTRY_COMPARE(m_mainFrame->GetChildFrames(), QList<CChildFrame*>{first});
        QVERIFY(m_shell->saveChanges.asked.empty());

        QTRY_COMPARE(m_mainFrame->GetActiveChildFrame(), first);
        QVERIFY(FocusOn(first, place));
        m_shell->saveChanges.answers = {SaveChangesAnswer::Cancel, SaveChangesAnswer::No};
        Press(m_mainFrame, Qt::Key_F4, Qt::ControlModifier);
        QTRY_COMPARE(m_shell->saveChanges.asked.size(), size_t{1});
        QCOMPARE(m_mainFrame->GetChildFrames(), QList<CChildFrame*>{first});
        Press(m_mainFrame, Qt::Key_F4, Qt::ControlModifier);
        QTRY_VERIFY(m_mainFrame->GetChildFrames().isEmpty());
        QCOMPARE(m_shell->saveChanges.asked.size(), size_t{2});
        QVERIFY(m_shell->saveChanges.asked.front().startsWith(QStringLiteral("Save changes to ")));

        // With no document window the key does nothing.
        Press(m_mainFrame, Qt::Key_F4, Qt::ControlModifier);
        QVERIFY(m_mainFrame->isVisible());
    }

    // A window that opens has its first item selected and the keyboard in its tree: the arrow
    // keys walk the tree at once, and a group item shows the empty page, not the editor before.
    void keyboardEntersTheTreeOfANewWindow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("File New") << "new";
        QTest::newRow("File Open") << "open";
        QTest::newRow("Window New Window") << "window";
    }
    void keyboardEntersTheTreeOfANewWindow()
    {
        QFETCH(QString, how);
        const QString dax = Path(QStringLiteral("KEYS.DAX"));
        {
            auto* doc = dynamic_cast<CPLOVEXDoc*>(m_shell->app->GetDocManager()->OnFileNew());
            QVERIFY(doc);
            viewtest::AddSprite(*doc, ToStdPath(Path("a.bmp")));
            QVERIFY(doc->OnSaveDocument(ToStdPath(dax)));
            if (how != "window")
                m_shell->app->GetDocManager()->CloseAllDocuments();
        }
        if (how == "new") {
            Press(m_mainFrame, Qt::Key_N, Qt::ControlModifier);
        } else if (how == "open") {
            m_shell->filePrompt.answers = {dax};
            Press(m_mainFrame, Qt::Key_O, Qt::ControlModifier);
        } else {
            QVERIFY(m_mainFrame->RouteCommand(ID_WINDOW_NEW));
        }
        QTRY_VERIFY(m_mainFrame->GetActiveChildFrame());
        CChildFrame* frame = m_mainFrame->GetActiveChildFrame();
        CLeftView* tree = frame->GetLeftView();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(tree));
        QCOMPARE(tree->GetSelectedItem(), tree->GetBinaryDataItem());
        QCOMPARE(frame->GetCurrentViewId(), frame->GetViewId(RightViewKind::BinaryData));

        const auto shown = [frame] {
            int id = -1;
            frame->GetSplitter()->GetPaneView(0, 1, id);
            return id;
        };
        Press(m_mainFrame, Qt::Key_Down);
        QCOMPARE(tree->GetSelectedItem(), tree->GetStringBlocksItem());
        QCOMPARE(shown(), frame->GetViewId(RightViewKind::StringBlocks));
        Press(m_mainFrame, Qt::Key_Down);
        QCOMPARE(tree->GetSelectedItem(), tree->GetPackageDatsItem());
        QCOMPARE(shown(), frame->GetViewId(RightViewKind::Group));
        Press(m_mainFrame, Qt::Key_Down);
        QCOMPARE(tree->GetSelectedItem(), tree->GetImagesItem());
        if (how == "new")
            return;
        Press(m_mainFrame, Qt::Key_Right);
        Press(m_mainFrame, Qt::Key_Down);
        QCOMPARE(tree->GetSelectedItem(), tree->GetImagesItem()->child(0));
        QCOMPARE(shown(), frame->GetViewId(RightViewKind::Sprite));
        Press(m_mainFrame, Qt::Key_Up);
        QCOMPARE(tree->GetSelectedItem(), tree->GetImagesItem());
        QCOMPARE(shown(), frame->GetViewId(RightViewKind::Group));
        QVERIFY(RightView<CViewImg>(frame, RightViewKind::Sprite)->isHidden());
        QVERIFY(!RightView<CViewGroup>(frame, RightViewKind::Group)->isHidden());
    }

    // Ctrl+W closes the document (all its windows), Ctrl+Shift+S saves it under a new name and
    // Ctrl+Q quits, wherever the focus is, and the File menu shows each key beside its item.
    void desktopFileKeys_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<uint>("command");
        const struct {
            const char* name;
            Place place;
        } places[] = {{"tree", TreeOnSprite}, {"hex editor", HexEditor}, {"name field", NameField},
                      {"sprite view", SpriteView}};
        const struct {
            const char* name;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            unsigned command;
        } keys[] = {{"Ctrl+W", Qt::Key_W, Qt::ControlModifier, ID_FILE_CLOSE},
                    {"Ctrl+Shift+S", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, ID_FILE_SAVE_AS},
                    {"Ctrl+Q", Qt::Key_Q, Qt::ControlModifier, ID_APP_EXIT}};
        for (const auto& place : places)
            for (const auto& key : keys)
                QTest::addRow("%s, %s", place.name, key.name)
                    << place.place << int(key.key) << key.modifiers << uint(key.command);
    }
    void desktopFileKeys()
    {
        QFETCH(Place, place);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(uint, command);
        QCOMPARE(m_mainFrame->GetAction(command)->shortcut(), QKeySequence(QKeyCombination(modifiers, Qt::Key(key))));
        CChildFrame* first = OpenGroup();
        QVERIFY(first);
        CPLOVEXDoc* doc = Doc(first);
        m_mainFrame->OnWindowNew();
        CChildFrame* second = m_mainFrame->GetActiveChildFrame();
        QVERIFY(second != first);
        doc->SetModifiedFlag(true);
        QVERIFY(FocusOn(second, place));

        switch (command) {
        case ID_FILE_CLOSE:
            m_shell->saveChanges.answers = {SaveChangesAnswer::No};
            Press(m_mainFrame, Qt::Key(key), modifiers);
            QTRY_VERIFY(m_mainFrame->GetChildFrames().isEmpty());
            QCOMPARE(m_shell->saveChanges.asked.size(), size_t{1});
            QCOMPARE(m_shell->app->GetDocManager()->GetOpenDocumentCount(), 0);
            break;
        case ID_FILE_SAVE_AS:
            Press(m_mainFrame, Qt::Key(key), modifiers);
            QTRY_COMPARE(m_shell->filePrompt.requests.size(), size_t{1});
            QVERIFY(!m_shell->filePrompt.requests.front().open);
            QCOMPARE(m_shell->filePrompt.requests.front().fileName, QStringLiteral("PLOVEX1.dax"));
            QCOMPARE(m_mainFrame->GetChildFrames().size(), qsizetype{2});
            break;
        case ID_APP_EXIT:
            m_shell->saveChanges.answers = {SaveChangesAnswer::Cancel, SaveChangesAnswer::No};
            Press(m_mainFrame, Qt::Key(key), modifiers);
            QTRY_COMPARE(m_shell->saveChanges.asked.size(), size_t{1});
            QVERIFY(m_mainFrame->isVisible());
            QCOMPARE(m_mainFrame->GetChildFrames().size(), qsizetype{2});
            QVERIFY(FocusOn(second, place));
            Press(m_mainFrame, Qt::Key(key), modifiers);
            QTRY_VERIFY(!m_mainFrame->isVisible());
            QCOMPARE(m_shell->saveChanges.asked.size(), size_t{2});
            QVERIFY(m_mainFrame->GetChildFrames().isEmpty());
            break;
        default:
            QFAIL("no such command");
        }
    }

    // Ctrl+F6 or Ctrl+Tab brings the window behind the active one to the front and sends the
    // active one to the back; Ctrl+Shift+F6 or Ctrl+Shift+Tab brings the one at the back forward.
    // Either way every window comes in turn. No view keeps these keys.
    void nextWindowKeys_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QList<int>>("order"); // windows by creation, from the active third one
        const struct {
            const char* name;
            Place place;
        } places[] = {{"tree", TreeOnSprite}, {"hex editor", HexEditor}, {"name field", NameField},
                      {"sprite view", SpriteView}};
        const struct {
            const char* name;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QList<int> order;
        } keys[] = {{"Ctrl+F6", Qt::Key_F6, Qt::ControlModifier, {1, 0, 2}},
                    {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, {1, 0, 2}},
                    {"Ctrl+Shift+F6", Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier, {0, 1, 2}},
                    {"Ctrl+Shift+Tab", Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, {0, 1, 2}},
                    // What X sends for Tab with Shift.
                    {"Ctrl+Shift+Backtab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, {0, 1, 2}}};
        for (const auto& place : places)
            for (const auto& key : keys)
                QTest::addRow("%s, %s", place.name, key.name)
                    << place.place << int(key.key) << key.modifiers << key.order;
    }
    void nextWindowKeys()
    {
        QFETCH(Place, place);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QList<int>, order);
        QVERIFY(OpenGroup());
        m_mainFrame->OnWindowNew();
        m_mainFrame->OnWindowNew();
        const QList<CChildFrame*> frames = m_mainFrame->GetChildFrames();
        QCOMPARE(frames.size(), qsizetype{3});
        QCOMPARE(m_mainFrame->GetActiveChildFrame(), frames[2]);
        QVERIFY(FocusOn(frames[2], place));
        QWidget* focus = QApplication::focusWidget();
        CPLOVEXDoc* doc = Doc(frames[2]);
        doc->SetModifiedFlag(false);

        QList<int> visited;
        for (qsizetype i = 0; i < order.size(); ++i) {
            Press(m_mainFrame, Qt::Key(key), modifiers);
            CChildFrame* active = m_mainFrame->GetActiveChildFrame();
            visited << int(frames.indexOf(active));
            // The window that comes forward takes the keyboard.
            QVERIFY(active && active->isAncestorOf(QApplication::focusWidget()));
        }
        QCOMPARE(visited, order);
        QCOMPARE(QApplication::focusWidget(), focus);
        QCOMPARE(frames[2]->GetActiveView(), FindView(focus));
        QVERIFY(!doc->IsModified());
    }

    // Shift+F10 opens the context menu of the widget with the focus, as the Menu key does; the
    // tree has none, and nothing happens there.
    void shiftF10OpensTheContextMenu_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("item"); // one item of the menu expected
        QTest::newRow("sprite view") << SpriteView << QStringLiteral("Save Picture As...");
        QTest::newRow("hex editor") << HexEditor << QStringLiteral("Paste");
        QTest::newRow("name field") << NameField << QStringLiteral("Select All");
        QTest::newRow("tree") << TreeOnSprite << QStringLiteral("Move Up");
    }
    void shiftF10OpensTheContextMenu()
    {
        QFETCH(Place, place);
        QFETCH(QString, item);
        CChildFrame* frame = OpenGroup();
        QVERIFY(frame);
        QVERIFY(FocusOn(frame, place));
        QWidget* focus = QApplication::focusWidget();
        QTreeWidgetItem* selected = frame->GetLeftView()->GetSelectedItem();
        const QStringList items = ContextMenuOfKey(m_mainFrame, Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY2(items.contains(item), qPrintable(items.join(u'|')));
        QTRY_VERIFY(!OpenPopup());
        m_mainFrame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_mainFrame));
        QTRY_COMPARE(QApplication::focusWidget(), focus);
        QCOMPARE(frame->GetLeftView()->GetSelectedItem(), selected);
        QCOMPARE(m_mainFrame->menuBar()->activeAction(), nullptr);
        QVERIFY(!Doc(frame)->IsModified());
    }

    // A click on the sprite view, on the picture or beside it, gives it the keyboard: its keys
    // and Shift+F10 reach it, and F6 goes on from it to the tree and back.
    void clickingTheSpriteViewGivesItTheKeyboard_data()
    {
        QTest::addColumn<bool>("onPicture");
        QTest::newRow("on the picture") << true;
        QTest::newRow("beside the picture") << false;
    }
    void clickingTheSpriteViewGivesItTheKeyboard()
    {
        QFETCH(bool, onPicture);
        CChildFrame* frame = OpenGroup();
        QVERIFY(frame);
        QVERIFY(FocusOn(frame, TreeOnSprite));
        CLeftView* tree = frame->GetLeftView();
        auto* view = RightView<CViewImg>(frame, RightViewKind::Sprite);
        QVERIFY(view->isVisible());
        if (onPicture)
            QTest::mouseClick(view->GetSpriteControl(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        else
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(view->viewport()->width() - 5, view->viewport()->height() - 5));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view));
        QCOMPARE(frame->GetActiveView(), static_cast<CView*>(view));

        QCOMPARE(ContextMenuOfKey(m_mainFrame, Qt::Key_F10, Qt::ShiftModifier), QStringList{"Save Picture As..."});
        m_mainFrame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_mainFrame));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view));
        Press(m_mainFrame, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(view->GetZoom(), 2);
        // Up and Down are the view's, not the tree's.
        QTreeWidgetItem* selected = tree->GetSelectedItem();
        Press(m_mainFrame, Qt::Key_Up);
        QCOMPARE(tree->GetSelectedItem(), selected);

        Press(m_mainFrame, Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(tree));
        Press(m_mainFrame, Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view));
        Press(m_mainFrame, Qt::Key_F6, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(tree));
    }

    // CAP, NUM and SCRL show the keyboard's lock state where the platform tells it; elsewhere
    // (offscreen, Wayland) they stay blank.
    void lockIndicatorsFollowTheKeyboard()
    {
        const QList<QLabel*> panes = m_mainFrame->GetIndicatorPanes();
        QCOMPARE(panes.size(), qsizetype{3});
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
            for (QLabel* pane : panes)
                QCOMPARE(pane->text(), QString());
            QSKIP("the lock state is read on X11 only");
        }
#ifdef CORVANE_HAVE_XKB
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY(x11 && x11->display());
        Display* display = x11->display();
        const unsigned numLock = XkbKeysymToModifiers(display, XK_Num_Lock);
        const auto lock = [display](unsigned mask, bool on) {
            XkbLockModifiers(display, XkbUseCoreKbd, mask, on ? mask : 0);
            XFlush(display);
        };
        // Changed by another client, with no key reaching this program.
        lock(LockMask | numLock, false);
        QTRY_COMPARE(panes[0]->text(), QString());
        QTRY_COMPARE(panes[1]->text(), QString());
        lock(LockMask, true);
        QTRY_COMPARE(panes[0]->text(), QStringLiteral("CAP"));
        QCOMPARE(panes[1]->text(), QString());
        if (numLock != 0) {
            lock(numLock, true);
            QTRY_COMPARE(panes[1]->text(), QStringLiteral("NUM"));
        }
        lock(LockMask | numLock, false);
        QTRY_COMPARE(panes[0]->text(), QString());
        QTRY_COMPARE(panes[1]->text(), QString());
#else
        QSKIP("built without Xkb");
#endif
    }
};

QTEST_MAIN(EditorKeysTest)
#include "EditorKeysTest.moc"
