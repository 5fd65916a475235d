// File > "Export for OpenRCT2..." as a user meets it: offered for scenery groups with two sprites,
// its dialog remembering the choices per object name, the save prompt starting in OpenRCT2's
// object folder, and the package written where the prompt said.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <unistd.h>

#include <minizip/unzip.h>
#include <nlohmann/json.hpp>

#include "support/FixtureFiles.h"
#include "ShellTestSupport.h"
#include "document/CPLOVEXDoc.h"
#include "framework/GameText.h"
#include "shell/CChildFrame.h"
#include "shell/CDlgParkObj.h"
#include "shell/CDocTemplate.h"
#include "shell/CDocManagerEx.h"
#include "shell/CMainFrame.h"
#include "shell/CObjectIndexLoader.h"
#include "shell/CPLOVEXApp.h"
#include "uibase/CommandIds.h"

namespace {

// Each value names a setup that enabling() builds. The three TwoSprites kinds differ only in the
// active view, and the two small scenery kinds only in their number of images, two or four.
enum class GroupKind { None, NoSprites, OneSprite, TwoSprites, TwoSpritesHexActive, TwoSpritesSpriteViewActive,
                       SmallScenery, SmallSceneryFourImages };

// Runs action on the modal dialog that the next call opens, once it is up.
void OnNextModal(std::function<void(QWidget*)> action)
{
    // Must be called before the call that opens the dialog, since that call blocks. The timer
    // fires inside the dialog's own event loop, and action is captured by value because this
    // function has returned by then. The action has to close the dialog, or the blocked call
    // doesn't return.
    QTimer::singleShot(0, [action] {
        // The timer can fire before the dialog is up, so this keeps processing events until a
        // modal widget exists.
        QTRY_VERIFY(QApplication::activeModalWidget());
        action(QApplication::activeModalWidget());
    });
}

// The archive's object.json, read back with minizip; null when it cannot be read.
nlohmann::json ReadObjectJson(const QString& path)
{
    // minizip takes a char path, so the name is converted to the encoding the file system uses.
    unzFile zip = unzOpen(QFile::encodeName(path).constData());
    if (!zip)
        return nullptr;
    // A default-constructed value is null, which is what the caller gets when the entry is missing
    // or can't be opened.
    nlohmann::json json;
    // The 1 asks for a case-sensitive match, so an entry named Object.json would not count.
    if (unzLocateFile(zip, "object.json", 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        unz_file_info info {};
        unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
        // The buffer takes its length from the uncompressed size in the archive's directory, so
        // one read fetches the whole entry.
        std::string text(info.uncompressed_size, '\0');
        unzReadCurrentFile(zip, text.data(), static_cast<unsigned>(text.size()));
        // minizip reports a checksum mismatch when the entry is closed, so the text is parsed only
        // after that succeeds. With exceptions turned off, malformed text gives a discarded value,
        // for which is_object() is false.
        if (unzCloseCurrentFile(zip) == UNZ_OK)
            json = nlohmann::json::parse(text, nullptr, false);
    }
    unzClose(zip);
    return json;
}

} // namespace

// Qt needs the enum registered as a metatype before it can be a test data column. The macro
// specialises a Qt template, so it stands at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(GroupKind)

class ParkObjCommandTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<SandboxHome>();
        // Points the search path for shared data into the sandbox, so data folders of the machine
        // running the test don't affect the results. It is set before the first app starts.
        qputenv("XDG_DATA_DIRS", (m_home->Path() + QStringLiteral("/data")).toLocal8Bit());
        m_tab = m_files.filePath(QStringLiteral("tab.bmp"));
        // Two rows of three palette indices, so every sprite loaded from this file is 3 wide and 2
        // high.
        WriteBitmap8(m_tab.toStdString(), {{0, 40, 41}, {42, 43, 44}});
    }
    void cleanupTestCase() { m_home.reset(); }

    void menuItemFollowsExport();
    void enabling_data();
    void enabling();
    void exportWritesThePackageWhereThePromptSays();
    void choicesAreRememberedPerObjectName();
    void cancelledDialogAsksNothingMore();
    void refusedGroupIsNotOfferedASavePrompt();
    void promptStartsInTheLastFolderWithoutAnOpenRct2ObjectFolder();
    void proposedFileNameHasNoFolders_data();
    void proposedFileNameHasNoFolders();
    void versionOpenRct2ReadsOtherwiseIsRefused_data();
    void versionOpenRct2ReadsOtherwiseIsRefused();
    void idOfAnInstalledObjectIsRefusedBeforeThePrompt();
    void installedPackageOfTheIdIsProposedForReplacing();
    void fileTheGroupIsMadeOfIsNotReplaced();
    void smallSceneryIsCalledAnObject();

private:
    // A new scenery group with sprites made from the test's bitmap and an English name.
    CPLOVEXDoc* NewGroup(ShellFixture& shell, int sprites, const char* name = "Trees")
    {
        // The scripted answer to the question for the new document's type, consumed by OnFileNew
        // below.
        shell.newTypes = {7};
        auto* doc = dynamic_cast<CPLOVEXDoc*>(shell.app->GetDocManager()->OnFileNew());
        if (!doc)
            return nullptr;
        for (int i = 0; i < sprites; ++i) {
            auto sprite = std::make_unique<CRctImage>(i);
            // A bitmap that can't be loaded makes the helper return null, which callers catch with
            // QVERIFY.
            if (!sprite->LoadBitmapFile(m_tab.toStdString()))
                return nullptr;
            doc->GetImageList().push_back(std::move(sprite));
        }
        // Passing null for the name leaves the string block empty, giving a group that the export
        // refuses. Otherwise the name goes under language 0, which the package writes as en-GB.
        if (name)
            doc->GetStringBlock(1).push_back(tag_SBKEL{0, name});
        // Marks the document as changed, so a test can tell that exporting doesn't clear the flag.
        doc->SetModifiedFlag(true);
        // The lists were filled directly, so the command states are refreshed here before a caller
        // looks at them or routes a command.
        shell.app->GetMainFrame()->UpdateCommandUI();
        return doc;
    }

    // Fills the dialog with the values and presses OK; what it showed first goes to shown.
    static void AnswerDialog(ParkObjDialogValues* shown, const QString& id, const QString& authors,
                             const QString& version, bool originalId)
    {
        // The strings are copied into the lambda because it runs after this function has returned.
        // Only the pointer in shown is copied, so the caller's variable must live until the
        // command is done.
        OnNextModal([=](QWidget* widget) {
            auto* dialog = qobject_cast<CDlgParkObj*>(widget);
            QVERIFY(dialog);
            // Read before the fields are overwritten, so the caller sees the defaults or
            // remembered choices rather than the new input.
            if (shown)
                *shown = dialog->GetValues();
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Export for OpenRCT2"));
            dialog->GetIdEdit()->setText(id);
            // The authors field is plain text with one author to a line.
            dialog->GetAuthorsEdit()->setPlainText(authors);
            dialog->GetVersionEdit()->setText(version);
            dialog->GetOriginalIdCheck()->setChecked(originalId);
            QVERIFY(dialog->GetOkButton()->isEnabled());
            dialog->GetOkButton()->click();
        });
    }

    // Only names the folder inside the sandbox. Tests that need it to exist create it themselves.
    QString ObjectFolder() const { return m_home->ConfigPath() + QStringLiteral("/OpenRCT2/object"); }

    std::unique_ptr<SandboxHome> m_home;
    // Lives for the whole run, so files written by one test or data row are still there for the
    // next.
    QTemporaryDir m_files;
    QString m_tab;
};

void ParkObjCommandTest::menuItemFollowsExport()
{
    ShellFixture shell(*m_home);
    QVERIFY(NewGroup(shell, 2));
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    // value() returns null for an empty list where operator[] would assert, so the next check can
    // report it.
    QMenu* file = mainFrame->GetShownMenus().value(0);
    QVERIFY(file);
    const QList<QAction*> actions = file->actions();
    const qsizetype exportAt = actions.indexOf(mainFrame->GetAction(ID_FILE_EXPORT));
    // indexOf returns -1 for an absent action, and adding 1 to that would point at the menu's
    // first item, so this check comes first.
    QVERIFY(exportAt >= 0);
    QAction* item = actions.value(exportAt + 1);
    QCOMPARE(item, mainFrame->GetAction(ID_FILE_EXPORT_OPENRCT2));
    // The ampersand marks R as the item's keyboard mnemonic; the user doesn't see it.
    QCOMPARE(item->text(), QStringLiteral("Export for Open&RCT2..."));
    QVERIFY(item->isEnabled());
}

// A group needs two sprites and a small scenery object four, one for each view direction. Which
// view has the focus must make no difference.
void ParkObjCommandTest::enabling_data()
{
    QTest::addColumn<GroupKind>("kind");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("no document") << GroupKind::None << false;
    QTest::newRow("group without sprites") << GroupKind::NoSprites << false;
    QTest::newRow("group with one sprite") << GroupKind::OneSprite << false;
    QTest::newRow("group with two sprites, tree active") << GroupKind::TwoSprites << true;
    QTest::newRow("group with two sprites, hex editor active") << GroupKind::TwoSpritesHexActive << true;
    QTest::newRow("group with two sprites, sprite view active") << GroupKind::TwoSpritesSpriteViewActive << true;
    QTest::newRow("small scenery with two sprites") << GroupKind::SmallScenery << false;
    QTest::newRow("small scenery with its four view directions") << GroupKind::SmallSceneryFourImages << true;
}

void ParkObjCommandTest::enabling()
{
    QFETCH(GroupKind, kind);
    QFETCH(bool, enabled);
    ShellFixture shell(*m_home);
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    switch (kind) {
    case GroupKind::None:
        break;
    case GroupKind::NoSprites:
        QVERIFY(NewGroup(shell, 0));
        break;
    case GroupKind::OneSprite:
        QVERIFY(NewGroup(shell, 1));
        break;
    case GroupKind::TwoSprites:
    case GroupKind::TwoSpritesHexActive:
    case GroupKind::TwoSpritesSpriteViewActive: {
        QVERIFY(NewGroup(shell, 2));
        CChildFrame* frame = mainFrame->GetActiveChildFrame();
        // Plain TwoSprites keeps the view a new frame starts with; the other two kinds switch the
        // right pane first.
        if (kind != GroupKind::TwoSprites) {
            frame->ShowRightView(kind == GroupKind::TwoSpritesHexActive ? RightViewKind::BinaryData
                                                                        : RightViewKind::Sprite);
            // Showing a view on the right doesn't rely on it becoming active by itself; this makes
            // it the frame's active view before the command state is read.
            frame->SetActiveView(frame->GetCurrentView());
        }
        break;
    }
    case GroupKind::SmallScenery:
    case GroupKind::SmallSceneryFourImages: {
        // Builds the object's data by hand: 28 zero bytes of fixed data, 0xFF to end an empty
        // string table and 16 filler bytes where the primary group's header goes. That makes 45
        // bytes in front of the sprite table.
        Bytes plain(28, 0);
        plain.push_back(0xFF);
        plain.resize(plain.size() + 16, 0xAB);
        // A sprite 2 wide and 1 high, so its data is two bytes, one palette index for each pixel.
        const SpriteEntry sprite{2, 1, 0, 0, 1, Bytes(2, 9)};
        AppendSpriteTable(plain, kind == GroupKind::SmallScenery ? std::vector<SpriteEntry>(2, sprite)
                                                                 : std::vector<SpriteEntry>(4, sprite));
        const QString path = m_files.filePath(QStringLiteral("SMALL.DAT"));
        WriteBytes(path.toStdString(), MakeObjectFile(0x01, "SMALL   ", plain));
        QVERIFY(shell.app->GetDocManager()->OpenDocumentFile(path));
        break;
    }
    }
    // The documents and views changed after the fixture started, so the state is worked out again
    // before both the command and its menu action are compared.
    mainFrame->UpdateCommandUI();
    QCOMPARE(mainFrame->IsCommandEnabled(ID_FILE_EXPORT_OPENRCT2), enabled);
    QCOMPARE(mainFrame->GetAction(ID_FILE_EXPORT_OPENRCT2)->isEnabled(), enabled);
    if (!enabled) {
        // A disabled command is also turned down when routed directly, bypassing the menu:
        // RouteCommand returns false and no prompt opens.
        QVERIFY(!mainFrame->RouteCommand(ID_FILE_EXPORT_OPENRCT2));
        QVERIFY(shell.filePrompt.requests.empty());
    }
}

void ParkObjCommandTest::exportWritesThePackageWhereThePromptSays()
{
    ShellFixture shell(*m_home);
    // With this folder present the save prompt starts in it;
    // promptStartsInTheLastFolderWithoutAnOpenRct2ObjectFolder covers the case without it.
    QDir().mkpath(ObjectFolder());
    CPLOVEXDoc* doc = NewGroup(shell, 2);
    QVERIFY(doc);
    // Language 12 has no locale in the package. The export still goes ahead, but leaves this
    // string out and says so.
    doc->GetStringBlock(1).push_back(tag_SBKEL{12, "Twelve"});
    const QString target = m_files.filePath(QStringLiteral("maker.scenery_group.trees.parkobj"));
    shell.filePrompt.answers = {target};
    ParkObjDialogValues shown;
    // The authors text holds a blank line and padded spaces on purpose: it must arrive in the
    // package as just "Ann" and "Bo".
    AnswerDialog(&shown, QStringLiteral("maker.scenery_group.trees"), QStringLiteral("Ann\n\n  Bo  \n"),
                 QStringLiteral("1.2"), false);
    QVERIFY(shell.app->GetMainFrame()->RouteCommand(ID_FILE_EXPORT_OPENRCT2));

    // The defaults of a group that has never been exported (and has no name yet: its title).
    QCOMPARE(shown.id, QStringLiteral("custom.scenery_group.plovex1"));
    QVERIFY(shown.authors.isEmpty());
    QCOMPARE(shown.version, QStringLiteral("1.0"));
    QVERIFY(!shown.originalId);

    QCOMPARE(shell.filePrompt.requests.size(), size_t(1));
    const FilePromptRequest& request = shell.filePrompt.requests.front();
    QVERIFY(!request.open);
    QCOMPARE(request.filters, QStringList{QStringLiteral("OpenRCT2 Objects (*.parkobj)")});
    QCOMPARE(request.defaultSuffix, QStringLiteral("parkobj"));
    // The proposed name is built from the id typed in the dialog, not from the default it showed.
    QCOMPARE(request.fileName, QStringLiteral("maker.scenery_group.trees.parkobj"));
    QCOMPARE(request.initialFolder, ObjectFolder());
    QVERIFY(request.confirmOverwrite);

    // The slot without a locale was named in a plain message.
    QCOMPARE(shell.messages.Messages().size(), size_t(1));
    QCOMPARE(shell.messages.Messages()[0].kind, MessageKind::Plain);
    QVERIFY(QString::fromStdString(shell.messages.Messages()[0].text).contains(QStringLiteral("language 12")));

    nlohmann::json json = ReadObjectJson(target);
    // This check comes before the lookups below: on an object that isn't const, operator[] gives
    // null for a missing key, so a wrong package fails a comparison instead of asserting.
    QVERIFY(json.is_object());
    QVERIFY(json["id"] == "maker.scenery_group.trees");
    QVERIFY(json["authors"] == nlohmann::json::array({"Ann", "Bo"}));
    QVERIFY(json["version"] == "1.2");
    QVERIFY(!json.contains("originalId"));
    // Comparing the whole object proves that en-GB is the one entry and that "Twelve" did not slip
    // in under some other locale.
    QVERIFY(json["strings"]["name"] == nlohmann::json({{"en-GB", "Trees"}}));
    // The document itself is not changed by the export.
    QVERIFY(doc->IsModified());
    QCOMPARE(doc->GetImageList()[0]->width, int16_t(3));
}

void ParkObjCommandTest::choicesAreRememberedPerObjectName()
{
    ShellFixture shell(*m_home);
    CPLOVEXDoc* first = NewGroup(shell, 2);
    QVERIFY(first);
    const QString firstPath = m_files.filePath(QStringLiteral("OAKS.DAT"));
    // Saving gives the group its object name, OAKS, under which the choices are remembered.
    QVERIFY(first->OnSaveDocument(firstPath.toStdString()));
    shell.filePrompt.answers = {m_files.filePath(QStringLiteral("oaks.parkobj"))};
    AnswerDialog(nullptr, QStringLiteral("ann.scenery_group.oaks"), QStringLiteral("Ann"), QStringLiteral("3.0"),
                 true);
    QVERIFY(shell.app->GetMainFrame()->RouteCommand(ID_FILE_EXPORT_OPENRCT2));
    QVERIFY(ReadObjectJson(m_files.filePath(QStringLiteral("oaks.parkobj")))["originalId"].is_string());

    // Another group starts from its own defaults.
    CPLOVEXDoc* second = NewGroup(shell, 2);
    QVERIFY(second);
    QVERIFY(second->OnSaveDocument(m_files.filePath(QStringLiteral("ELMS.DAT")).toStdString()));
    ParkObjDialogValues shown;
    // An empty answer cancels the save prompt. The dialog has been shown by then, which is all
    // this part needs, and no file is written.
    shell.filePrompt.answers = {QString()};
    AnswerDialog(&shown, QStringLiteral("x"), QString(), QStringLiteral("1"), false);
    QVERIFY(shell.app->GetMainFrame()->RouteCommand(ID_FILE_EXPORT_OPENRCT2));
    // The default id ends in the file's base name in small letters, ELMS.DAT giving elms. Nothing
    // of what was entered for OAKS shows up here.
    QCOMPARE(shown.id, QStringLiteral("custom.scenery_group.elms"));
    QVERIFY(shown.authors.isEmpty());

    // The first group again: what was chosen for OAKS comes back.
    const std::vector<CChildFrame*> frames = shell.app->m_pDaxTemplate->GetFrames(first);
    QCOMPARE(frames.size(), size_t(1));
    // The command works on the active document, and creating the second group had moved that away
    // from the first.
    shell.app->GetMainFrame()->ActivateFrame(frames.front());
    shell.filePrompt.answers = {QString()};
    AnswerDialog(&shown, QStringLiteral("x"), QString(), QStringLiteral("1"), false);
    QVERIFY(shell.app->GetMainFrame()->RouteCommand(ID_FILE_EXPORT_OPENRCT2));
    // The values of the first export return although another group went through the dialog in
    // between.
    QCOMPARE(shown.id, QStringLiteral("ann.scenery_group.oaks"));
    QCOMPARE(shown.authors, QStringList{QStringLiteral("Ann")});
    QCOMPARE(shown.version, QStringLiteral("3.0"));
    QVERIFY(shown.originalId);
}

void ParkObjCommandTest::cancelledDialogAsksNothingMore()
{
    ShellFixture shell(*m_home);
    QVERIFY(NewGroup(shell, 2));
    OnNextModal([](QWidget* widget) {
        auto* dialog = qobject_cast<CDlgParkObj*>(widget);
        QVERIFY(dialog);
        dialog->GetIdEdit()->clear();
        // An empty id disables OK, so the dialog can't be accepted without one.
        QVERIFY(!dialog->GetOkButton()->isEnabled());
        dialog->reject();
    });
    // True means that the command was handled, not that a package was written; cancelling the
    // dialog counts as handled too.
    QVERIFY(shell.app->GetMainFrame()->RouteCommand(ID_FILE_EXPORT_OPENRCT2));
    QVERIFY(shell.filePrompt.requests.empty());
    QVERIFY(shell.messages.Messages().empty());
}

void ParkObjCommandTest::refusedGroupIsNotOfferedASavePrompt()
{
    ShellFixture shell(*m_home);
    // The null name leaves the group without any string. The dialog doesn't check this, so OK
    // works and the refusal comes after it, but before the user is asked for a file.
    QVERIFY(NewGroup(shell, 2, nullptr));
    AnswerDialog(nullptr, QStringLiteral("custom.scenery_group.trees"), QString(), QStringLiteral("1.0"), false);
    QVERIFY(shell.app->GetMainFrame()->RouteCommand(ID_FILE_EXPORT_OPENRCT2));
    QVERIFY(shell.filePrompt.requests.empty());
    QCOMPARE(shell.messages.Messages().size(), size_t(1));
    QCOMPARE(shell.messages.Messages()[0].kind, MessageKind::Error);
    QVERIFY(QString::fromStdString(shell.messages.Messages()[0].text).contains(QStringLiteral("no name")));
}

void ParkObjCommandTest::promptStartsInTheLastFolderWithoutAnOpenRct2ObjectFolder()
{
    ShellFixture shell(*m_home);
    // An earlier test may have created the folder in the shared home. It has to be gone for the
    // prompt to fall back on the last folder.
    QDir(ObjectFolder()).removeRecursively();
    QVERIFY(NewGroup(shell, 2));
    shell.app->Settings().lastDir = m_files.path();
    shell.filePrompt.answers = {QString()};
    AnswerDialog(nullptr, QStringLiteral("custom.scenery_group.trees"), QString(), QStringLiteral("1.0"), false);
    QVERIFY(shell.app->GetMainFrame()->RouteCommand(ID_FILE_EXPORT_OPENRCT2));
    QCOMPARE(shell.filePrompt.requests.size(), size_t(1));
    QCOMPARE(shell.filePrompt.requests.front().initialFolder, m_files.path());
}

void ParkObjCommandTest::proposedFileNameHasNoFolders_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain") << QStringLiteral("custom.scenery_group.trees")
                           << QStringLiteral("custom.scenery_group.trees.parkobj");
    QTest::newRow("slash") << QStringLiteral("custom.scenery_group.a/b")
                           << QStringLiteral("custom.scenery_group.a_b.parkobj");
    // The doubled backslash is one character in the id. Each of the three separators becomes an
    // underscore and the dots stay, so \x/../y turns into _x_.._y, which no longer names a parent
    // folder.
    QTest::newRow("backslash and slash") << QStringLiteral("me.scenery_group.\\x/../y")
                                         << QStringLiteral("me.scenery_group._x_.._y.parkobj");
}

// The id itself is written as given; only the name the prompt proposes loses its separators.
void ParkObjCommandTest::proposedFileNameHasNoFolders()
{
    QFETCH(QString, id);
    QFETCH(QString, fileName);
    ShellFixture shell(*m_home);
    QVERIFY(NewGroup(shell, 2));
    const QString target = m_files.filePath(QStringLiteral("proposed.parkobj"));
    shell.filePrompt.answers = {target};
    AnswerDialog(nullptr, id, QString(), QStringLiteral("1.0"), false);
    QVERIFY(shell.app->GetMainFrame()->RouteCommand(ID_FILE_EXPORT_OPENRCT2));
    QCOMPARE(shell.filePrompt.requests.size(), size_t(1));
    QCOMPARE(shell.filePrompt.requests.front().fileName, fileName);
    QVERIFY(ReadObjectJson(target)["id"] == id.toStdString());
}

// Accepted are one to three numbers, with spaces around them ignored. 70000 fails because each
// number must fit the range 0 to 65535, and "1..2" because the middle field is empty.
void ParkObjCommandTest::versionOpenRct2ReadsOtherwiseIsRefused_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("one number") << QStringLiteral("1") << true;
    QTest::newRow("three numbers") << QStringLiteral("2.10.3") << true;
    QTest::newRow("padded") << QStringLiteral(" 1.0 ") << true;
    QTest::newRow("four numbers") << QStringLiteral("1.2.3.4") << false;
    QTest::newRow("a word") << QStringLiteral("banana") << false;
    QTest::newRow("a prefix") << QStringLiteral("v1.0") << false;
    QTest::newRow("an empty field") << QStringLiteral("1..2") << false;
    QTest::newRow("negative") << QStringLiteral("-1") << false;
    QTest::newRow("too large") << QStringLiteral("70000.1") << false;
    QTest::newRow("empty") << QString() << false;
}

// The dialog refuses a version before the save prompt: OK stays disabled and a line says the form.
void ParkObjCommandTest::versionOpenRct2ReadsOtherwiseIsRefused()
{
    QFETCH(QString, version);
    QFETCH(bool, accepted);
    // The dialog is built directly with valid values, so no app or document is needed and OK
    // starts out enabled.
    CDlgParkObj dialog(ParkObjDialogValues{QStringLiteral("custom.scenery_group.trees"), {}, QStringLiteral("1.0"),
                                           false});
    // isVisible() is true only for a widget whose window is shown, so without this the hint check
    // further down could not succeed for refused versions.
    dialog.show();
    QVERIFY(dialog.GetOkButton()->isEnabled());
    QVERIFY(dialog.GetVersionHint()->isHidden());
    dialog.GetVersionEdit()->setText(version);
    QCOMPARE(dialog.GetOkButton()->isEnabled(), accepted);
    QCOMPARE(dialog.GetVersionHint()->isVisible(), !accepted);
    // The text is the same in every row, accepted or not; only the visibility of the hint changes.
    QCOMPARE(dialog.GetVersionHint()->text(),
             QStringLiteral("The version must be one to three numbers from 0 to 65535 separated by dots, such as 1, "
                            "1.0 or 2.10.3."));
}

void ParkObjCommandTest::idOfAnInstalledObjectIsRefusedBeforeThePrompt()
{
    // The installed object is a loose object.json in a folder of its own. It is written before the
    // app starts, so that the app's index picks it up.
    const QString folder = ObjectFolder() + QStringLiteral("/trees");
    QDir().mkpath(folder);
    QFile json(folder + QStringLiteral("/object.json"));
    QVERIFY(json.open(QIODevice::WriteOnly));
    json.write(R"({"id": "custom.scenery_group.trees", "objectType": "scenery_group"})");
    json.close();
    ShellFixture shell(*m_home);
    // The index is built in the background. Without the wait the export could run before the
    // installed id is known.
    QVERIFY(shell.app->GetObjectIndexLoader()->WaitForIndex());
    QVERIFY(NewGroup(shell, 2));
    AnswerDialog(nullptr, QStringLiteral("custom.scenery_group.trees"), QString(), QStringLiteral("1.0"), false);
    QVERIFY(shell.app->GetMainFrame()->RouteCommand(ID_FILE_EXPORT_OPENRCT2));
    // Removed before the checks, because a failing check returns at once and would leave the
    // object installed for later tests.
    QDir(folder).removeRecursively();
    QVERIFY(shell.filePrompt.requests.empty());
    QCOMPARE(shell.messages.Errors(),
             std::vector<std::string>{"The id custom.scenery_group.trees is already the id of the installed object " +
                                      (folder + QStringLiteral("/object.json")).toStdString() +
                                      ": OpenRCT2 would report an object conflict and leave the package out. Choose "
                                      "another id, or write the package over that file."});
}

// Exporting again replaces the installed package: the prompt proposes its file, and saving
// elsewhere would leave two objects of one id.
void ParkObjCommandTest::installedPackageOfTheIdIsProposedForReplacing()
{
    const QString folder = ObjectFolder() + QStringLiteral("/mine");
    QDir().mkpath(folder);
    const QString installed = folder + QStringLiteral("/first.parkobj");
    {
        // The inner scope ends this app before the next one starts. The second app then builds its
        // index afresh and finds the package that was just written.
        ShellFixture shell(*m_home);
        QVERIFY(shell.app->GetObjectIndexLoader()->WaitForIndex());
        QVERIFY(NewGroup(shell, 2));
        shell.filePrompt.answers = {installed};
        AnswerDialog(nullptr, QStringLiteral("ann.scenery_group.trees"), QString(), QStringLiteral("1.0"), false);
        QVERIFY(shell.app->GetMainFrame()->RouteCommand(ID_FILE_EXPORT_OPENRCT2));
        QVERIFY(ReadObjectJson(installed)["version"] == "1.0");
    }
    ShellFixture shell(*m_home);
    QVERIFY(shell.app->GetObjectIndexLoader()->WaitForIndex());
    QVERIFY(NewGroup(shell, 2));
    const QString elsewhere = m_files.filePath(QStringLiteral("second.parkobj"));
    // One answer for each pass of the loop. The first tries to save away from the installed
    // package and is refused with an error; the second writes over it and is accepted.
    shell.filePrompt.answers = {elsewhere, installed};
    for (int i = 0; i < 2; ++i) {
        AnswerDialog(nullptr, QStringLiteral("ann.scenery_group.trees"), QString(), QStringLiteral("2.0"), false);
        QVERIFY(shell.app->GetMainFrame()->RouteCommand(ID_FILE_EXPORT_OPENRCT2));
    }
    QDir(folder).removeRecursively();
    QCOMPARE(shell.filePrompt.requests.size(), size_t(2));
    // The proposal is the folder and name of the installed file, first.parkobj, instead of a name
    // made from the id.
    QCOMPARE(shell.filePrompt.requests[0].initialFolder, folder);
    QCOMPARE(shell.filePrompt.requests[0].fileName, QStringLiteral("first.parkobj"));
    QVERIFY(!QFile::exists(elsewhere));
    // Two exports but a single error: it belongs to the first pass, and its text names the
    // installed file.
    QCOMPARE(shell.messages.Errors().size(), size_t(1));
    QVERIFY(QString::fromStdString(shell.messages.Errors()[0]).contains(installed));
}

// The prompt's overwrite question does not know the file is the document's own: under another
// name (a hard link) it would still be replaced by the package.
void ParkObjCommandTest::fileTheGroupIsMadeOfIsNotReplaced()
{
    ShellFixture shell(*m_home);
    CPLOVEXDoc* doc = NewGroup(shell, 2);
    QVERIFY(doc);
    const QString own = m_files.filePath(QStringLiteral("own.dax"));
    // Not a real template. The file is never parsed here, only compared byte for byte at the end.
    const QByteArray content("template bytes");
    {
        QFile file(own);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Ties the document to the file without saving, so the bytes on disk stay as written above.
    doc->SetPathName(own.toStdString());
    const QString link = m_files.filePath(QStringLiteral("own.parkobj"));
    // link() fails when the new name already exists, so a leftover is deleted first.
    QFile::remove(link);
    // The leading colons reach the system function, because the local variable of the same name
    // hides it. A hard link is a second name for the same file, so comparing the two paths as text
    // would not reveal the match.
    QCOMPARE(::link(QFile::encodeName(own).constData(), QFile::encodeName(link).constData()), 0);
    shell.filePrompt.answers = {link};
    AnswerDialog(nullptr, QStringLiteral("maker.scenery_group.trees"), QString(), QStringLiteral("1.0"), false);
    QVERIFY(shell.app->GetMainFrame()->RouteCommand(ID_FILE_EXPORT_OPENRCT2));

    QCOMPARE(shell.messages.Messages().size(), size_t(1));
    QCOMPARE(shell.messages.Messages()[0].kind, MessageKind::Error);
    QCOMPARE(QString::fromStdString(shell.messages.Messages()[0].text),
             QStringLiteral("Package not exported: %1 is the file of this document").arg(link));
    // Read again under its own name to show that the refusal came before a byte was written.
    QFile file(own);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
}

// The export of a small scenery object offers to replace the object's .DAT, not a group's.
void ParkObjCommandTest::smallSceneryIsCalledAnObject()
{
    ShellFixture shell(*m_home);
    Bytes plain(28, 0);
    plain.push_back(0xFF);
    plain.resize(plain.size() + 16, 0xAB);
    // Four images, since with fewer the command would be disabled and no dialog would open. The
    // data in front of them is laid out as in enabling().
    AppendSpriteTable(plain, std::vector<SpriteEntry>(4, SpriteEntry{2, 1, 0, 0, 1, Bytes(2, 9)}));
    const QString path = m_files.filePath(QStringLiteral("SMALL.DAT"));
    WriteBytes(path.toStdString(), MakeObjectFile(0x01, "SMALL   ", plain));
    QVERIFY(shell.app->GetDocManager()->OpenDocumentFile(path));
    shell.app->GetMainFrame()->UpdateCommandUI();
    QString label;
    // Capturing label by reference works because RouteCommand below doesn't return until the
    // dialog is closed, while label is still in scope.
    OnNextModal([&label](QWidget* widget) {
        auto* dialog = qobject_cast<CDlgParkObj*>(widget);
        QVERIFY(dialog);
        label = dialog->GetOriginalIdCheck()->text();
        // Closing with reject() ends the export here, so no answer for a save prompt has to be
        // scripted.
        dialog->reject();
    });
    QVERIFY(shell.app->GetMainFrame()->RouteCommand(ID_FILE_EXPORT_OPENRCT2));
    QCOMPARE(label, QStringLiteral("&Replace the object's .DAT in existing parks (originalId)"));
}

QTEST_MAIN(ParkObjCommandTest)
#include "ParkObjCommandTest.moc"
