// One run through the editor as a user works with it: a new scenery group made from two bitmaps
// and one member object, named, saved as an object file and as a template, reopened from both,
// and exported as a Zip archive. Everything goes through the main window's commands, the tree's
// drop handlers and the string editor's fields; only the dialogs are answered by the test.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <minizip/unzip.h>
#include <memory>
#include <utility>
#include <vector>

#include "ShellTestSupport.h"
#include "ViewTestSupport.h"
#include "document/CPLOVEXDoc.h"
#include "shell/CChildFrame.h"
#include "shell/CDlgDatType.h"
#include "shell/CMainFrame.h"
#include "shell/CPLOVEXApp.h"
#include "uibase/CommandIds.h"
#include "views/CLeftView.h"
#include "views/CRctStatic.h"
#include "views/CViewImg.h"
#include "views/CViewSbk.h"

namespace {

const QString kGroupName = QStringLiteral("My Tree Group");

// Answers the next "Select New DAT Type" dialog with Scenery Group and "Make It!".
void ChooseSceneryGroupInNextDialog()
{
    QTimer::singleShot(0, [] {
        QTRY_VERIFY(qobject_cast<CDlgDatType*>(QApplication::activeModalWidget()));
        auto* dialog = qobject_cast<CDlgDatType*>(QApplication::activeModalWidget());
        dialog->GetRadioButton(7)->click();
        dialog->GetOkButton()->click();
    });
}

QStringList ChildTexts(const QTreeWidgetItem* group)
{
    QStringList texts;
    for (int i = 0; group && i < group->childCount(); ++i)
        texts << group->child(i)->text(0);
    return texts;
}

QStringList RootTexts(const CLeftView& tree)
{
    QStringList texts;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        texts << tree.topLevelItem(i)->text(0);
    return texts;
}

// A left click in the middle of the item's row, as a user selects it. Scrolling to a child first
// opens its group.
void ClickItem(CLeftView& tree, QTreeWidgetItem* item)
{
    tree.scrollToItem(item);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.visualItemRect(item).center());
}

// A file dragged from a file manager and released over the lower half of target's row (the tree
// takes the item half a row above the pointer). False when any step of the drag was refused.
bool DropFile(CLeftView& tree, QTreeWidgetItem* target, const QString& path)
{
    tree.scrollToItem(target);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint point = tree.visualItemRect(target).center() + QPoint(0, tree.GetItemHeight() / 2);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &enter);
    QDragMoveEvent move(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &move);
    if (!enter.isAccepted() || !move.isAccepted())
        return false;
    QDropEvent drop(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &drop);
    return drop.isAccepted();
}

void TypeInto(QLineEdit* field, const QString& text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, text);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The members of a Zip archive in stored order, with their unpacked bytes.
std::vector<std::pair<QString, QByteArray>> ReadArchive(const QString& path)
{
    std::vector<std::pair<QString, QByteArray>> members;
    unzFile zip = unzOpen(QFile::encodeName(path).constData());
    if (!zip)
        return members;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        unz_file_info info{};
        char name[256] = {};
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        QByteArray bytes(static_cast<qsizetype>(info.uncompressed_size), '\0');
        if (unzOpenCurrentFile(zip) != UNZ_OK)
            break;
        const int read = unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        unzCloseCurrentFile(zip);
        bytes.resize(qMax(read, 0));
        members.emplace_back(QString::fromLatin1(name), bytes);
    }
    unzClose(zip);
    return members;
}

} // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void groupFromBitmapsAndMemberIsSavedReopenedAndExported();

private:
    // Runs a command of the main window as a menu item would; false when it was disabled.
    bool Run(unsigned id) { return m_app->GetMainFrame()->RouteCommand(id); }
    CChildFrame* ActiveFrame() const { return m_app->GetMainFrame()->GetActiveChildFrame(); }
    CLeftView& Tree() const { return *ActiveFrame()->GetLeftView(); }
    CPLOVEXDoc& Document() const { return *ActiveFrame()->GetTemplateDocument(); }
    CViewSbk* StringEditor() const { return dynamic_cast<CViewSbk*>(ActiveFrame()->GetCurrentView()); }
    QString Folder(const QString& name) const { return m_folder.filePath(name); }
    QString StatusText() const { return m_app->GetMainFrame()->GetStatusText(); }

    // File Open of path; true when a window on it is active afterwards.
    bool Open(const QString& path);
    // Selects "String Block Names" and returns the text of the "UK English" field.
    QString UkEnglishText();
    QStringList MessagesShown() const;

    std::unique_ptr<SandboxHome> m_home;
    QTemporaryDir m_folder;
    QString m_memberPath;
    std::unique_ptr<CRecordingSink> m_messages;
    std::unique_ptr<CScriptedFilePrompt> m_prompt;
    std::unique_ptr<ScriptedSaveChanges> m_saveChanges;
    std::unique_ptr<CPLOVEXApp> m_app;
};

void EndToEndTest::initTestCase()
{
    m_home = std::make_unique<SandboxHome>();
    m_home->Reset();
    QVERIFY(m_folder.isValid());
    // Two different 256-colour pictures on a transparent ground.
    std::vector<uint8_t> green(12 * 10, 0);
    std::vector<uint8_t> red(9 * 7, 0);
    for (int y = 2; y < 8; ++y)
        for (int x = 3; x < 9; ++x)
            green[static_cast<size_t>(y * 12 + x)] = static_cast<uint8_t>(100 + x);
    for (int i = 10; i < 50; ++i)
        red[static_cast<size_t>(i)] = 170;
    WriteBitmap8(ToStdPath(Folder("green.bmp")), 12, 10, green);
    WriteBitmap8(ToStdPath(Folder("red.bmp")), 9, 7, red);
    // A small scenery object as the group's member; its file name keeps its case in the archive.
    m_memberPath = Folder("tree1.dat");
    QVERIFY(QFile::copy(QStringLiteral(CORVANE_TEST_DATA "/container/ENC1TEST.DAT"), m_memberPath));

    m_messages = std::make_unique<CRecordingSink>();
    m_prompt = std::make_unique<CScriptedFilePrompt>();
    m_saveChanges = std::make_unique<ScriptedSaveChanges>();
    m_app = std::make_unique<CPLOVEXApp>();
    QVERIFY(m_app->InitInstance({QStringLiteral("corvane")}));
    CMainFrame* mainFrame = m_app->GetMainFrame();
    mainFrame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mainFrame));
}

void EndToEndTest::cleanupTestCase()
{
    if (m_app)
        m_app->ExitInstance();
    m_app.reset();
    m_saveChanges.reset();
    m_prompt.reset();
    m_messages.reset();
    m_home.reset();
}

bool EndToEndTest::Open(const QString& path)
{
    m_prompt->answers = {path};
    if (!Run(ID_FILE_OPEN) || !ActiveFrame())
        return false;
    return QString::fromStdString(Document().GetPathName()) == path;
}

QString EndToEndTest::UkEnglishText()
{
    ClickItem(Tree(), Tree().GetStringBlocksItem());
    return StringEditor() ? StringEditor()->GetField(0)->text() : QStringLiteral("<no string editor>");
}

QStringList EndToEndTest::MessagesShown() const
{
    QStringList texts;
    for (const CRecordingSink::Shown& shown : m_messages->Messages())
        texts << QString::fromStdString(shown.text);
    return texts;
}

void EndToEndTest::groupFromBitmapsAndMemberIsSavedReopenedAndExported()
{
    // File New, choosing Scenery Group.
    ChooseSceneryGroupInNextDialog();
    QVERIFY(Run(ID_FILE_NEW));
    QVERIFY(ActiveFrame());
    // The offscreen platform has no window manager to hand the activation back after the dialog.
    m_app->GetMainFrame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_app->GetMainFrame()));
    QCOMPARE(ActiveFrame()->windowTitle(), QStringLiteral("PLOVEX1[*]"));
    QCOMPARE(RootTexts(Tree()), (QStringList{"Binary Data", "String Block Names", "Package DATs", "Images"}));

    // The first bitmap on "Images" goes first, the second one on that sprite goes after it.
    QVERIFY(DropFile(Tree(), Tree().GetImagesItem(), Folder("green.bmp")));
    QVERIFY(DropFile(Tree(), Tree().GetImagesItem()->child(0), Folder("red.bmp")));
    QVERIFY(DropFile(Tree(), Tree().GetPackageDatsItem(), m_memberPath));
    QCOMPARE(ChildTexts(Tree().GetImagesItem()), (QStringList{"green.bmp", "red.bmp"}));
    QCOMPARE(ChildTexts(Tree().GetPackageDatsItem()), QStringList{"CVENC1  "});
    QCOMPARE(Document().GetImageList().size(), size_t(2));
    QCOMPARE(QString::fromStdString(Document().GetPackageList().front()->GetPath()), m_memberPath);
    QCOMPARE(StatusText(), m_memberPath);

    // The name, typed into the "UK English" field.
    ClickItem(Tree(), Tree().GetStringBlocksItem());
    QVERIFY(StringEditor());
    TypeInto(StringEditor()->GetField(0), kGroupName);
    const StringBlock& names = Document().GetStringBlock(1);
    QCOMPARE(names.size(), size_t(1));
    QCOMPARE(int(names.front().language), 0);
    QCOMPARE(QString::fromLatin1(names.front().text.c_str()), kGroupName);
    QVERIFY(Document().IsModified());
    // Export belongs to the tree: not while the string editor is the active view.
    QVERIFY(!m_app->GetMainFrame()->IsCommandEnabled(ID_FILE_EXPORT));

    // Save As the object file, then as the template that remembers it.
    const QString datPath = Folder("MYGROUP.DAT");
    const QString daxPath = Folder("MYGROUP.DAX");
    m_prompt->answers = {Folder("mygroup.dat")};
    QVERIFY(Run(ID_FILE_SAVE_AS));
    QCOMPARE(m_prompt->requests.back().fileName, QStringLiteral("PLOVEX1.dax"));
    QCOMPARE(m_prompt->requests.back().filters, (QStringList{"Template Files (*.dax)", "DAT Files (*.dat)"}));
    QVERIFY(QFile::exists(datPath));
    QCOMPARE(ActiveFrame()->windowTitle(), QStringLiteral("MYGROUP.DAT[*]"));
    m_prompt->answers = {Folder("mygroup.dax")};
    QVERIFY(Run(ID_FILE_SAVE_AS));
    QVERIFY(QFile::exists(daxPath));
    QVERIFY(!Document().IsModified());
    QCOMPARE(QString::fromStdString(Document().GetObjectFilePath()), datPath);

    QVERIFY(Run(ID_FILE_CLOSE));
    QVERIFY(m_saveChanges->asked.empty());
    QVERIFY(!ActiveFrame());

    // The object file: its sprites and member come from the object data and have no files.
    QVERIFY(Open(datPath));
    // The last file written was a template, so the open prompt lists templates first.
    QCOMPARE(m_prompt->requests.back().filters.front(), QStringLiteral("Template Files (*.dax)"));
    QCOMPARE(RootTexts(Tree()), (QStringList{"Binary Data", "String Block Names", "Package DATs", "Images"}));
    QCOMPARE(ChildTexts(Tree().GetImagesItem()), (QStringList{"Image 0", "Image 1"}));
    QCOMPARE(ChildTexts(Tree().GetPackageDatsItem()), QStringList{"CVENC1  "});
    ClickItem(Tree(), Tree().GetPackageDatsItem()->child(0));
    QCOMPARE(StatusText(), QStringLiteral("No File"));
    QVERIFY(!m_app->GetMainFrame()->IsCommandEnabled(ID_FILE_EXPORT));
    // The first two sprites were written in their 31 x 27 frame.
    for (const auto& sprite : Document().GetImageList())
        QCOMPARE(QSize(sprite->width, sprite->height), QSize(31, 27));
    QCOMPARE(UkEnglishText(), kGroupName);

    // The template: sprites re-imported from the bitmaps, the member read from its file.
    QVERIFY(Open(daxPath));
    QCOMPARE(ChildTexts(Tree().GetImagesItem()), (QStringList{"green.bmp", "red.bmp"}));
    QCOMPARE(ChildTexts(Tree().GetPackageDatsItem()), QStringList{"CVENC1  "});
    QCOMPARE(QString::fromStdString(Document().GetObjectFilePath()), datPath);
    ClickItem(Tree(), Tree().GetImagesItem()->child(1));
    QCOMPARE(StatusText(), Folder("red.bmp"));
    auto* spriteView = dynamic_cast<CViewImg*>(ActiveFrame()->GetCurrentView());
    QVERIFY(spriteView);
    QCOMPARE(spriteView->GetCurrentImage(), Document().GetImageList()[1].get());
    QCOMPARE(spriteView->GetSpriteControl()->GetBitmap().size(), QSize(Document().GetImageList()[1]->width,
                                                                       Document().GetImageList()[1]->height));
    ClickItem(Tree(), Tree().GetPackageDatsItem()->child(0));
    QCOMPARE(StatusText(), m_memberPath);
    QCOMPARE(UkEnglishText(), kGroupName);

    // Export, with the tree as the active view again.
    ClickItem(Tree(), Tree().GetImagesItem());
    QCOMPARE(m_app->GetMainFrame()->GetActiveView(), static_cast<CView*>(&Tree()));
    QVERIFY(m_app->GetMainFrame()->IsCommandEnabled(ID_FILE_EXPORT));
    m_prompt->answers = {Folder("mygroup.zip")};
    QVERIFY(Run(ID_FILE_EXPORT));
    QCOMPARE(m_prompt->requests.back().fileName, QStringLiteral("MYGROUP"));
    QCOMPARE(m_prompt->requests.back().filters, QStringList{"Zip Files (*.zip)"});
    QCOMPARE(m_prompt->requests.back().initialFolder, m_folder.path());

    const auto members = ReadArchive(Folder("MYGROUP.ZIP"));
    QStringList memberNames;
    for (const auto& member : members)
        memberNames << member.first;
    QCOMPARE(memberNames, (QStringList{"MYGROUP.DAT", "tree1.dat"}));
    QCOMPARE(members[0].second, ReadFile(datPath));
    QCOMPARE(members[1].second, ReadFile(m_memberPath));

    QCOMPARE(MessagesShown(), QStringList());
}

QTEST_MAIN(EndToEndTest)
#include "EndToEndTest.moc"
