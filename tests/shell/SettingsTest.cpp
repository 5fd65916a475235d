/*
 * Checks how the application's settings come about, change and survive a restart, within a sandbox
 * home that is reset before each test. Values start from the profile, and folders it lacks are
 * derived from the game path in OpenRCT2's configuration. A restart is played by destroying one
 * CPLOVEXApp and creating another, with the profile read in between through a separate QSettings
 * object. Ordinary settings reach the profile on SaveSettings or ExitInstance, so tests that look
 * there must first end the run in order. The last test replaces the profile with something
 * unusable and expects it to stay as it was.
 */
#include <QtTest>
#include <memory>
#include <sys/stat.h>

#include "ShellTestSupport.h"
#include "framework/LastFile.h"
#include "shell/CPLOVEXApp.h"
#include "shell/CMainFrame.h"
#include "uibase/CommandIds.h"
#include "shell/GameFolder.h"
#include "sprites/SpriteFromPicture.h"
#include "support/CRecordingSink.h"

namespace {

// Opens the profile anew for each key. A missing key and an empty value both come back as an empty
// string, so comparing with an empty string can't tell them apart.
QString Profile(const QString& key)
{
    QSettings profile(QStringLiteral("Ombrel"), QStringLiteral("PLOVEX"));
    return profile.value(key).toString();
}

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so no row sees the profile of the one before. Qt
    // Test calls initTestCase ahead of it whatever the order of declaration, so m_home is set by
    // then.
    void init() { m_home->Reset(); }
    void initTestCase() { m_home = std::make_unique<SandboxHome>(); }
    void cleanupTestCase() { m_home.reset(); }

    void firstRunDefaultsFollowTheGameFolder_data();
    void firstRunDefaultsFollowTheGameFolder();
    void settingsEditedBetweenRunsAreKept();
    void emptyLastDirFallsBackToTheGameFolder();
    void rememberLastFileSplitsThePath_data();
    void rememberLastFileSplitsThePath();
    void documentReportsReachTheApplication();
    void gamePathIsReadFromOpenRct2Config_data();
    void gamePathIsReadFromOpenRct2Config();
    void recentFilesKeepTheTenNewestAcrossRuns();
    void keepPaletteIndicesIsAToggleKeptAcrossRuns();
    void profileThatIsNoRegularFileOrTooLargeIsLeftAlone_data();
    void profileThatIsNoRegularFileOrTooLargeIsLeftAlone();

private:
    std::unique_ptr<SandboxHome> m_home;
};

void SettingsTest::firstRunDefaultsFollowTheGameFolder_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("objData");
    QTest::addColumn<QString>("lastDir");

    QTest::newRow("game installed") << QByteArray("[general]\ngame_path = \"/games/RCT2\"\n")
                                    << "/games/RCT2/ObjData" << "/games/RCT2";
    // With no game path the object folder is just the suffix, "" + "/ObjData", while the last
    // folder stays empty.
    QTest::newRow("no OpenRCT2 configuration") << QByteArray() << "/ObjData" << "";
    QTest::newRow("configuration without a game path") << QByteArray("[general]\nlanguage = \"en-GB\"\n")
                                                       << "/ObjData" << "";
}

void SettingsTest::firstRunDefaultsFollowTheGameFolder()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, objData);
    QFETCH(QString, lastDir);
    // An empty config column means that no file is written at all, so that row covers a missing
    // configuration and not an empty one.
    if (!config.isEmpty())
        m_home->WriteOpenRct2Config(config);

    {
        CPLOVEXApp app;
        QVERIFY(app.InitInstance({QStringLiteral("corvane")}, false));
        QCOMPARE(app.Settings().datDir, objData);
        QCOMPARE(app.Settings().daxDir, objData);
        QCOMPARE(app.Settings().lastDir, lastDir);
        QCOMPARE(app.Settings().lastType, QStringLiteral(".DAT"));
        // Nothing is written before the orderly exit.
        QCOMPARE(Profile(QStringLiteral("Settings/DATDIR")), QString());
        // This call writes the settings; the comparisons below read what it stored, after the
        // application object is gone.
        app.ExitInstance();
    }
    QCOMPARE(Profile(QStringLiteral("Settings/DATDIR")), objData);
    QCOMPARE(Profile(QStringLiteral("Settings/DAXDIR")), objData);
    QCOMPARE(Profile(QStringLiteral("Settings/LASTDIR")), lastDir);
    QCOMPARE(Profile(QStringLiteral("Settings/LASTTYPE")), QStringLiteral(".DAT"));
}

void SettingsTest::settingsEditedBetweenRunsAreKept()
{
    m_home->WriteOpenRct2Config("[general]\ngame_path = \"/games/RCT2\"\n");
    {
        // The inner scope matters: QSettings writes its pending changes when it is destroyed,
        // which has to happen before the application loads them.
        QSettings profile(QStringLiteral("Ombrel"), QStringLiteral("PLOVEX"));
        profile.setValue(QStringLiteral("Settings/DAXDIR"), QStringLiteral("/work/my templates"));
        profile.setValue(QStringLiteral("Settings/LASTDIR"), QStringLiteral("/work/last"));
        profile.setValue(QStringLiteral("Settings/LASTTYPE"), QStringLiteral(".dat"));
    }
    CPLOVEXApp app;
    app.LoadSettings();
    // DATDIR was not stored above, so it alone falls back to the game folder. The fallback works
    // per key and leaves the edited values as they are.
    QCOMPARE(app.Settings().datDir, QStringLiteral("/games/RCT2/ObjData"));
    QCOMPARE(app.Settings().daxDir, QStringLiteral("/work/my templates"));
    QCOMPARE(app.Settings().lastDir, QStringLiteral("/work/last"));
    QCOMPARE(app.Settings().lastType, QStringLiteral(".dat"));

    // Changes the last folder and type only. The extension is stored in lower case, .DAX as .dax,
    // whereas a type loaded from the profile keeps its spelling.
    app.RememberLastFile(QStringLiteral("/elsewhere/TREE1.DAX"));
    app.SaveSettings();
    QCOMPARE(Profile(QStringLiteral("Settings/DAXDIR")), QStringLiteral("/work/my templates"));
    QCOMPARE(Profile(QStringLiteral("Settings/LASTDIR")), QStringLiteral("/elsewhere"));
    QCOMPARE(Profile(QStringLiteral("Settings/LASTTYPE")), QStringLiteral(".dax"));
}

void SettingsTest::emptyLastDirFallsBackToTheGameFolder()
{
    m_home->WriteOpenRct2Config("[general]\ngame_path = \"/games/RCT2\"\n");
    {
        QSettings profile(QStringLiteral("Ombrel"), QStringLiteral("PLOVEX"));
        // The key is present but empty, and must be treated like a missing one.
        profile.setValue(QStringLiteral("Settings/LASTDIR"), QString());
    }
    CPLOVEXApp app;
    app.LoadSettings();
    QCOMPARE(app.Settings().lastDir, QStringLiteral("/games/RCT2"));
}

void SettingsTest::rememberLastFileSplitsThePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("lastDir");
    QTest::addColumn<QString>("lastType");

    // Backslashes split the path as well as slashes do, even where the system itself doesn't use
    // them as separators.
    QTest::newRow("folder of an object file") << "C:\\Games\\ObjData\\TREE1.DAT" << "C:\\Games\\ObjData" << ".dat";
    // The separator is dropped here too, leaving C: and not C:\.
    QTest::newRow("root of a drive") << "C:\\TREE1.DAT" << "C:" << ".dat";
    QTest::newRow("unix folder, template") << "/home/me/my group.DAX" << "/home/me" << ".dax";
    QTest::newRow("no extension") << "/home/me/README" << "/home/me" << "";
    // A name without a folder empties the last folder; only the empty path in the next row keeps
    // the old one.
    QTest::newRow("bare file name") << "TREE1.DAT" << "" << ".dat";
    QTest::newRow("empty path: new document") << "" << "/before" << ".dax";
}

void SettingsTest::rememberLastFileSplitsThePath()
{
    QFETCH(QString, path);
    QFETCH(QString, lastDir);
    QFETCH(QString, lastType);

    CPLOVEXApp app;
    // Start values that show what was overwritten: /before may survive only in the row with the
    // empty path, and no row expects the upper-case .DAT, so the type has to be set each time.
    app.Settings().lastDir = QStringLiteral("/before");
    app.Settings().lastType = QStringLiteral(".DAT");
    app.RememberLastFile(path);
    QCOMPARE(app.Settings().lastDir, lastDir);
    QCOMPARE(app.Settings().lastType, lastType);
}

void SettingsTest::documentReportsReachTheApplication()
{
    CPLOVEXApp app;
    QVERIFY(app.InitInstance({QStringLiteral("corvane")}, false));
    // The free function, not the member of the same name. The document code calls it without
    // knowing the application, and InitInstance must have run for the call to arrive there.
    RememberLastFile("/data/objects/TREE1.DAT");
    QCOMPARE(app.Settings().lastDir, QStringLiteral("/data/objects"));
    QCOMPARE(app.Settings().lastType, QStringLiteral(".dat"));
    // An empty path stands for a new document: the folder stays and the type becomes .dax.
    RememberLastFile("");
    QCOMPARE(app.Settings().lastDir, QStringLiteral("/data/objects"));
    QCOMPARE(app.Settings().lastType, QStringLiteral(".dax"));
}

void SettingsTest::gamePathIsReadFromOpenRct2Config_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("gamePath");

    QTest::newRow("quoted") << "[general]\ngame_path = \"/opt/rct2\"\n" << "/opt/rct2";
    QTest::newRow("plain, no spaces") << "[general]\ngame_path=/opt/rct2\n" << "/opt/rct2";
    // Past the C++ escapes the line holds "/opt/my \"rct2\"" and the parser has to remove the
    // outer quotes and the backslashes, leaving /opt/my "rct2".
    QTest::newRow("escaped quote") << "[general]\ngame_path = \"/opt/my \\\"rct2\\\"\"\n" << "/opt/my \"rct2\"";
    // The first game_path belongs to another section and must not win. The lines ending in \r\n
    // make sure that no carriage return sticks to the value.
    QTest::newRow("after other keys and sections")
        << "[interface]\ngame_path = \"/wrong\"\n[general]\nalways_show_gridlines = false\r\ngame_path = \"/right\"\r\n"
        << "/right";
    QTest::newRow("only in another section") << "[sound]\ngame_path = \"/wrong\"\n" << "";
    QTest::newRow("similar key") << "[general]\ngame_path_legacy = \"/wrong\"\n" << "";
    QTest::newRow("empty text") << "" << "";
}

void SettingsTest::gamePathIsReadFromOpenRct2Config()
{
    QFETCH(QString, ini);
    QFETCH(QString, gamePath);
    // Takes the text of the configuration and not a path, so these rows need no file.
    QCOMPARE(GamePathFromOpenRct2Config(ini), gamePath);
}

void SettingsTest::recentFilesKeepTheTenNewestAcrossRuns()
{
    {
        CPLOVEXApp app;
        QVERIFY(app.InitInstance({QStringLiteral("corvane")}, false));
        for (int i = 1; i <= 12; ++i)
            app.AddToRecentFileList(QStringLiteral("/files/F%1.DAX").arg(i));
        // After twelve additions the list holds F12 down to F3. Adding F5 again moves it to the
        // front instead of entering it twice, so nothing drops out and F3 stays last.
        app.AddToRecentFileList(QStringLiteral("/files/F5.DAX"));
        app.ExitInstance();
    }
    CPLOVEXApp app;
    QVERIFY(app.InitInstance({QStringLiteral("corvane")}, false));
    const CRecentFileList& recent = app.GetRecentFileList();
    QCOMPARE(recent.GetSize(), 10);
    QStringList paths;
    for (int i = 0; i < recent.GetSize(); ++i)
        paths << recent.GetPath(i);
    QCOMPARE(paths, (QStringList{"/files/F5.DAX", "/files/F12.DAX", "/files/F11.DAX", "/files/F10.DAX",
                                 "/files/F9.DAX", "/files/F8.DAX", "/files/F7.DAX", "/files/F6.DAX",
                                 "/files/F4.DAX", "/files/F3.DAX"}));
    QCOMPARE(recent.GetMenuText(0), QStringLiteral("&1 /files/F5.DAX"));
    // The tenth entry has index 9 and takes 0 as its shortcut key, since 1 already belongs to the
    // first.
    QCOMPARE(recent.GetMenuText(9), QStringLiteral("1&0 /files/F3.DAX"));
}


void SettingsTest::keepPaletteIndicesIsAToggleKeptAcrossRuns()
{
    {
        CPLOVEXApp app;
        QVERIFY(app.InitInstance({QStringLiteral("corvane")}, false));
        QAction* action = app.GetMainFrame()->GetAction(ID_EDIT_KEEP_INDICES);
        QVERIFY(action->isCheckable());
        QVERIFY(!action->isChecked());
        // These options are global and outlive the application object, so a value left on by an
        // earlier run in this process would show here.
        QVERIFY(!GetSpriteImportOptions().keepPaletteIndices);

        QVERIFY(app.GetMainFrame()->RouteCommand(ID_EDIT_KEEP_INDICES));
        QVERIFY(action->isChecked());
        QVERIFY(GetSpriteImportOptions().keepPaletteIndices);
        // Written at once, not only at exit.
        QCOMPARE(Profile(QStringLiteral("Settings/KEEPINDICES")), QStringLiteral("true"));
        app.ExitInstance();
    }
    // Without an application the core imports by colour again.
    QVERIFY(!GetSpriteImportOptions().keepPaletteIndices);
    {
        CPLOVEXApp app;
        QVERIFY(app.InitInstance({QStringLiteral("corvane")}, false));
        QVERIFY(app.GetMainFrame()->GetAction(ID_EDIT_KEEP_INDICES)->isChecked());
        QVERIFY(GetSpriteImportOptions().keepPaletteIndices);
        // The command is a toggle: the second run starts with the stored true and turns it off,
        // which the last comparison then finds in the profile.
        QVERIFY(app.GetMainFrame()->RouteCommand(ID_EDIT_KEEP_INDICES));
        QVERIFY(!GetSpriteImportOptions().keepPaletteIndices);
        app.ExitInstance();
    }
    QCOMPARE(Profile(QStringLiteral("Settings/KEEPINDICES")), QStringLiteral("false"));
}

// The generated main needs only the class declaration, so test bodies may still follow it.
QTEST_MAIN(SettingsTest)
void SettingsTest::profileThatIsNoRegularFileOrTooLargeIsLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem");
    QTest::newRow("a FIFO, which would block the start") << "fifo" << "is not a regular file";
    QTest::newRow("a folder") << "folder" << "is not a regular file";
    QTest::newRow("2 MiB") << "large" << "is larger than 1 MiB";
}

void SettingsTest::profileThatIsNoRegularFileOrTooLargeIsLeftAlone()
{
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    // Gives the fallback a value of its own: /games/RCT2 means the profile was ignored, while
    // /work/last would mean that the large file had been read.
    m_home->WriteOpenRct2Config("[general]\ngame_path = \"/games/RCT2\"\n");
    const QString folder = m_home->ConfigPath() + QStringLiteral("/Ombrel");
    QVERIFY(QDir().mkpath(folder));
    // The place where QSettings keeps this profile on Unix: a folder named after the organisation
    // and a .conf file named after the application.
    const QString file = folder + QStringLiteral("/PLOVEX.conf");
    QByteArray large = "[Settings]\nLASTDIR=/work/last\n";
    // 2 << 20 is 2,097,152 bytes, twice the limit named in the message. The valid settings stand
    // at the very start, so reading even a part of the file would be noticed.
    large.append(QByteArray(2 << 20, '#'));
    QFile::remove(file); // as the reset left it
    if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    else if (kind == "folder")
        QVERIFY(QDir().mkpath(file));
    else {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(large);
    }
    {
        // Not handed to the application, so it has to exist before InitInstance reports the
        // problem.
        CRecordingSink messages;
        CPLOVEXApp app;
        QVERIFY(app.InitInstance({QStringLiteral("corvane")}, false));
        QCOMPARE(app.Settings().lastDir, QStringLiteral("/games/RCT2"));
        QCOMPARE(messages.Messages().size(), size_t(1));
        // Looks for the path and the problem side by side, as in ".../PLOVEX.conf is not a regular
        // file", so the user learns which file is meant.
        QVERIFY2(messages.Messages()[0].text.find(QFile::encodeName(file).toStdString() + " " + problem.toStdString()) !=
                     std::string::npos,
                 messages.Messages()[0].text.c_str());
        // Settings of this run last until it quits, and are not written to the file.
        app.AddToRecentFileList(QStringLiteral("/files/F1.DAX"));
        QCOMPARE(app.GetRecentFileList().GetSize(), 1);
        app.RememberLastFile(QStringLiteral("/elsewhere/TREE1.DAX"));
        // The exit would normally write the settings; here it has to leave the file alone, which
        // the checks below confirm.
        app.ExitInstance();
    }
    struct stat info {};
    // Looks at the kind of file without opening it, because opening a FIFO for reading blocks
    // until someone writes to it.
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
    if (kind == "fifo")
        QVERIFY(S_ISFIFO(info.st_mode));
    else if (kind == "folder")
        QVERIFY(S_ISDIR(info.st_mode));
    else {
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        // Compares the whole content, so even a single key appended to the file would be noticed.
        QCOMPARE(in.readAll(), large);
    }
    // The next test's reset reads the profile.
    if (kind == "folder")
        QDir(file).removeRecursively();
    else
        QFile::remove(file);
}

#include "SettingsTest.moc"
