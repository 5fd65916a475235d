/*
 * Runs the program from start-up to shut-down and carries out its application-wide commands.
 * InitInstance goes in a fixed order: the profile files are looked at, then the recent files and
 * settings are read, the core handlers installed, the templates and main window made, the object
 * scan started and a named file opened. Settings live in m_settings and travel to and from disk
 * through short-lived QSettings objects from OpenProfile, which reads m_sessionProfile to choose
 * the real profile or the temporary one. The core reaches the windows only through callbacks that
 * capture this object, so the destructor withdraws them. ExitInstance has to run before
 * destruction, because the destructor saves nothing.
 */
#include "shell/CPLOVEXApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <string>
#include <sys/stat.h>

#include "checks/ObjectFolders.h"
#include "document/CPLOVEXDoc.h"
#include "export/ParkObjImport.h"
#include "framework/Format.h"
#include "framework/LastFile.h"
#include "framework/Messages.h"
#include "framework/Paths.h"
#include "resources/CorvaneResources.h"
#include "shell/CAboutDlg.h"
#include "shell/CChildFrame.h"
#include "shell/CDlgDatType.h"
#include "shell/CDocManagerEx.h"
#include "shell/CDocTemplate.h"
#include "shell/CMainFrame.h"
#include "shell/CObjectIndexLoader.h"
#include "shell/CProblemsPane.h"
#include "shell/CommandTable.h"
#include "shell/GameFolder.h"
#include "sprites/SpriteFromPicture.h"
#include "uibase/CCmdUI.h"
#include "uibase/CommandIds.h"
#include "uibase/QtPaths.h"

namespace {

// Set by the constructor and cleared by the destructor. The static OpenProfile works without an
// instance too: with null here it opens the ordinary profile.
CPLOVEXApp* g_app = nullptr;

const QString kCompany = QStringLiteral("Ombrel");
const QString kAppName = QStringLiteral("PLOVEX");
const QString kSettings = QStringLiteral("Settings");
const QString kKeepIndices = QStringLiteral("KEEPINDICES");

// Seven fields split at the newlines, in the manner of an MFC document template string; the
// leading newline leaves the first one empty. The fourth and fifth hold the file filter and its
// extension, so the number of newlines must stay the same when a text changes.
const QString kDaxStrings = QStringLiteral(
    "\nPLOVEX\nPLOVEX\nTemplate Files (*.dax)\n.dax\nPLOVEX.Document\nPLOVEX Document");
const QString kDatStrings = QStringLiteral(
    "\nPLOVEX\nPLOVEX\nDAT Files (*.dat)\n.dat\nPLOVEX.Document\nPLOVEX Document");

std::unique_ptr<CDocument> CreateTemplateDocument() { return std::make_unique<CPLOVEXDoc>(); }

QString ObjDataOf(const QString& installDir)
{
    return installDir + QDir::separator() + QStringLiteral("ObjData");
}

} // namespace

CPLOVEXApp::CPLOVEXApp() : m_recentFiles(kRecentFileCount)
{
    InitCorvaneResources();
    g_app = this;
}

// The order is fixed by hand because the members' own order of destruction would differ. Each step
// copes with an InitInstance that stopped early, when the loader and the main window are still
// null.
CPLOVEXApp::~CPLOVEXApp()
{
    // Windows go before the documents they show, the documents before their templates.
    // The scan in progress stops before anything it reports to goes.
    m_indexLoader.reset();
    if (m_docManager)
        m_docManager->CloseAllDocuments();
    m_mainFrame.reset();
    m_docManager.reset();
    RemoveCoreHandlers();
    // A later instance may have taken the pointer over; only the one it still names clears it.
    if (g_app == this)
        g_app = nullptr;
}

CPLOVEXApp* CPLOVEXApp::Instance() { return g_app; }

// Every call gives a new object that the caller owns, and its values are written at the latest
// when it is destroyed. The choice is made anew on each call, so once CheckProfileFile has set
// m_sessionProfile, all later reads and writes go to the temporary folder.
std::unique_ptr<QSettings> CPLOVEXApp::OpenProfile()
{
    if (g_app && g_app->m_sessionProfile)
        return std::make_unique<QSettings>(g_app->m_sessionProfile->filePath(kAppName + QStringLiteral(".conf")),
                                           QSettings::IniFormat);
    return std::make_unique<QSettings>(kCompany, kAppName);
}

bool CPLOVEXApp::CheckProfileFile()
{
    // The files the profile is read from: the user's own and the system's defaults, each as
    // COMPANY/APP.conf and COMPANY.conf.
    QStringList files;
    // Each folder adds two candidates: for /etc/xdg, the application's file inside the company
    // folder and the company's file directly in /etc/xdg.
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        files << folder + QLatin1Char('/') + kCompany + QLatin1Char('/') + kAppName + QStringLiteral(".conf");
        files << folder + QLatin1Char('/') + kCompany + QStringLiteral(".conf");
    }
    for (const QString& file : files) {
#ifdef _WIN32
        // The wide form: the narrow one reads the path in the ANSI code page.
        struct _stat64 info {};
        const std::wstring wide = QDir::toNativeSeparators(file).toStdWString();
        if (::_wstat64(wide.c_str(), &info) != 0)
            continue;
        const bool regular = (info.st_mode & _S_IFMT) == _S_IFREG;
#else
        struct stat info {};
        // Only the file's status is asked for, and the file is never opened, so a FIFO cannot
        // block here. A path that cannot be examined, as when no such file exists, is passed over.
        if (::stat(QFile::encodeName(file).constData(), &info) != 0)
            continue;
        const bool regular = S_ISREG(info.st_mode);
#endif
        // The type is tested first, as a size means little for anything but a regular file. The
        // limit itself is allowed: 1048576 bytes pass, 1048577 are refused.
        const char* problem = !regular                       ? "is not a regular file"
                              : info.st_size > kMaxProfileSize ? "is larger than 1 MiB"
                                                               : nullptr;
        if (!problem)
            continue;
        // Made before the message is shown, so whatever opens the profile from here on already
        // gets the temporary one.
        if (!m_sessionProfile)
            m_sessionProfile = std::make_unique<QTemporaryDir>();
        ShowMessage(FormatString("The settings file %s %s. Corvane starts with its default settings and "
                                 "leaves that file as it is; settings changed now last until it quits.",
                                 file.toUtf8().constData(), problem));
        // The first refused file settles the matter for the whole profile, which also keeps it to
        // one message per check.
        return false;
    }
    return true;
}

bool CPLOVEXApp::InitInstance(const QStringList& arguments, bool showWindow)
{
    // The platform's own widget style gives the three-dimensional look; nothing to switch on.
    QCoreApplication::setOrganizationName(kCompany);
    QCoreApplication::setApplicationName(kAppName);
    // The result is not needed here: OpenProfile looks at m_sessionProfile instead. The call must
    // stay ahead of the first OpenProfile below.
    CheckProfileFile();
    {
        std::unique_ptr<QSettings> profile = OpenProfile();
        m_recentFiles.Load(*profile);
    }
    LoadSettings();
    InstallCoreHandlers();

    m_docManager = std::make_unique<CDocManagerEx>();
    auto daxTemplate = std::make_unique<CDocTemplate>(this, kDaxStrings, &CreateTemplateDocument);
    // The plain pointer is taken before the move, since ownership passes to the document manager
    // on the next line.
    m_pDaxTemplate = daxTemplate.get();
    m_docManager->AddDocTemplate(std::move(daxTemplate));
    m_pDatTemplate = std::make_unique<CDocTemplate>(this, kDatStrings, &CreateTemplateDocument);

    m_mainFrame = std::make_unique<CMainFrame>(this);
    if (!m_mainFrame->Create()) {
        m_mainFrame.reset();
        return false;
    }
    // Drag and drop needs no start-up step with Qt: the tree registers itself as a drop target.
    m_indexLoader = std::make_unique<CObjectIndexLoader>();
    // The window gets the loader before the scan starts, so that it can follow the scan from its
    // beginning.
    m_mainFrame->WatchObjectIndex(m_indexLoader.get());
    RebuildObjectIndex();
    m_mainFrame->RestoreLayout();

    if (showWindow) {
        m_mainFrame->show();
        // Where no window manager hands out the keyboard, the program takes it as it starts.
        m_mainFrame->activateWindow();
    }
    // The window is up first, so that a message about the file stands over it. A file that
    // cannot be opened leaves the program running without a document, as File Open would.
    const QStringList files = arguments.mid(1);
    if (!files.isEmpty())
        m_docManager->OpenDocumentFile(files.constFirst());
    m_mainFrame->UpdateCommandUI();
    return true;
}

int CPLOVEXApp::ExitInstance()
{
    m_pDatTemplate.reset();
    SaveSettings();
    std::unique_ptr<QSettings> profile = OpenProfile();
    m_recentFiles.Save(*profile);
    return 0;
}

void CPLOVEXApp::LoadSettings()
{
    // The game folder is looked for on each load and is not among the values SaveSettings writes.
    // It comes first because the defaults below are built from it: /games/rct gives
    // /games/rct/ObjData for both DATDIR and DAXDIR.
    m_settings.installDir = FindGameFolder();
    std::unique_ptr<QSettings> profile = OpenProfile();
    profile->beginGroup(kSettings);
    m_settings.datDir = profile->value(QStringLiteral("DATDIR"), ObjDataOf(m_settings.installDir)).toString();
    m_settings.daxDir = profile->value(QStringLiteral("DAXDIR"), ObjDataOf(m_settings.installDir)).toString();
    m_settings.lastDir = profile->value(QStringLiteral("LASTDIR"), QString()).toString();
    // Covers a stored empty value as well as a missing one.
    if (m_settings.lastDir.isEmpty())
        m_settings.lastDir = m_settings.installDir;
    m_settings.lastType = profile->value(QStringLiteral("LASTTYPE"), QStringLiteral(".DAT")).toString();
    m_settings.keepPaletteIndices = profile->value(kKeepIndices, false).toBool();
    profile->endGroup();
    // The sprite import keeps its own copy of this option, so it has to be told whenever the
    // setting changes, as OnEditKeepIndices does too.
    SetSpriteImportOptions(SpriteImportOptions{m_settings.keepPaletteIndices});
}

void CPLOVEXApp::SaveSettings() const
{
    std::unique_ptr<QSettings> profile = OpenProfile();
    profile->beginGroup(kSettings);
    profile->setValue(QStringLiteral("DATDIR"), m_settings.datDir);
    profile->setValue(QStringLiteral("DAXDIR"), m_settings.daxDir);
    profile->setValue(QStringLiteral("LASTDIR"), m_settings.lastDir);
    profile->setValue(QStringLiteral("LASTTYPE"), m_settings.lastType);
    profile->setValue(kKeepIndices, m_settings.keepPaletteIndices);
    profile->endGroup();
    // Writes the values out now instead of leaving it to the destructor.
    profile->sync();
}

void CPLOVEXApp::RememberLastFile(const QString& path)
{
    if (path.isEmpty()) {
        m_settings.lastType = QStringLiteral(".dax");
        return;
    }
    RememberChosenFile(path);
}

void CPLOVEXApp::RememberChosenFile(const QString& path)
{
    const SplitPathResult parts = SplitPath(ToStdPath(path));
    std::string folder = parts.folder;
    // The folder part ends in a separator, which is dropped: /games/rct/ObjData/TREE.DAT leaves
    // lastDir as /games/rct/ObjData and lastType as .dat. An empty folder part has nothing to
    // drop, and pop_back on an empty string is undefined.
    if (!folder.empty())
        folder.pop_back();
    m_settings.lastDir = FromStdPath(parts.drive + folder);
    m_settings.lastType = FromStdPath(ToLowerAscii(parts.extension));
}

// Runs before the main window and the index loader exist, so the callbacks look both up at the
// time of the call and most test them for null. Anything installed here needs its counterpart in
// RemoveCoreHandlers.
void CPLOVEXApp::InstallCoreHandlers()
{
    SetRememberLastFileHandler([this](const std::string& path) { RememberLastFile(FromStdPath(path)); });
    SetActiveTemplateDocumentLookup([this]() -> CPLOVEXDoc* {
        CChildFrame* frame = m_mainFrame ? m_mainFrame->GetActiveChildFrame() : nullptr;
        return frame ? frame->GetTemplateDocument() : nullptr;
    });
    CPLOVEXDoc::SetNewTypeChooser([this] {
        CDlgDatType dialog(m_mainFrame.get());
        return dialog.DoModal();
    });
    // Packages find their members among the installed objects as far as the scan has come.
    InstallParkObjReader([this]() -> std::shared_ptr<const CObjectIndex> {
        // Gives null until a first scan is complete; during a rescan it gives the previous index.
        return m_indexLoader ? m_indexLoader->GetIndex() : nullptr;
    });
    CPLOVEXDoc::SetChangeListener([this](CPLOVEXDoc&) {
        if (m_mainFrame && m_mainFrame->GetProblemsPane())
            m_mainFrame->GetProblemsPane()->ScheduleRefresh();
    });
}

void CPLOVEXApp::RebuildObjectIndex()
{
    // There is no loader before InitInstance has made one, nor once the destructor has dropped it.
    if (!m_indexLoader)
        return;
    QStringList folders;
    for (const std::string& folder : DefaultObjectFolders(m_settings.installDir.toStdString()))
        folders << QString::fromStdString(folder);
    m_indexLoader->Start(folders);
}

// The callbacks hold a plain pointer to this object and would dangle if they outlived it. The
// import options go back to their defaults, so a later instance in the same process does not
// inherit them.
void CPLOVEXApp::RemoveCoreHandlers()
{
    SetSpriteImportOptions(SpriteImportOptions{});
    CPLOVEXDoc::SetChangeListener(nullptr);
    SetRememberLastFileHandler(nullptr);
    SetActiveTemplateDocumentLookup(nullptr);
    CPLOVEXDoc::SetNewTypeChooser(nullptr);
    CPLOVEXDoc::SetPackageReader({});
}

void CPLOVEXApp::AddToRecentFileList(const QString& path)
{
    m_recentFiles.Add(path);
    if (m_mainFrame)
        m_mainFrame->UpdateRecentFileMenu();
}

void CPLOVEXApp::OnOpenRecentFile(int index)
{
    // An index without an entry yields an empty path and does nothing.
    const QString path = m_recentFiles.GetPath(index);
    if (path.isEmpty() || !m_docManager)
        return;
    if (!m_docManager->OpenDocumentFile(path)) {
        m_recentFiles.Remove(index);
        if (m_mainFrame)
            m_mainFrame->UpdateRecentFileMenu();
    }
}

void CPLOVEXApp::OnEditKeepIndices()
{
    m_settings.keepPaletteIndices = !m_settings.keepPaletteIndices;
    SetSpriteImportOptions(SpriteImportOptions{m_settings.keepPaletteIndices});
    // Kept at once, so that a program that ends without ExitInstance remembers it too.
    std::unique_ptr<QSettings> profile = OpenProfile();
    profile->beginGroup(kSettings);
    profile->setValue(kKeepIndices, m_settings.keepPaletteIndices);
    profile->endGroup();
}

void CPLOVEXApp::OnAppAbout()
{
    CAboutDlg dialog(m_mainFrame.get());
    dialog.exec();
}

bool CPLOVEXApp::OnCommand(unsigned id)
{
    // The recent files take kRecentFileCount consecutive ids, and the offset from the first is the
    // list index: ID_FILE_MRU_FILE1 + 2 opens entry 2, the third.
    if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + kRecentFileCount) {
        OnOpenRecentFile(static_cast<int>(id - ID_FILE_MRU_FILE1));
        return true;
    }
    switch (id) {
    case ID_FILE_NEW:
        if (m_docManager)
            m_docManager->OnFileNew();
        return true;
    case ID_FILE_OPEN:
        if (m_docManager)
            m_docManager->OnFileOpen();
        return true;
    case ID_APP_EXIT:
        if (m_mainFrame)
            m_mainFrame->close();
        return true;
    case ID_APP_ABOUT:
        OnAppAbout();
        return true;
    case ID_EDIT_KEEP_INDICES:
        OnEditKeepIndices();
        return true;
    // False tells the caller that the command is not one of the application's. The known ones
    // return true even when the object they need is absent.
    default:
        return false;
    }
}

void CPLOVEXApp::OnUpdateCommand(CCmdUI& cmd)
{
    const unsigned id = cmd.GetId();
    if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + kRecentFileCount) {
        // An id is enabled only when an entry stands behind it: with three files in the list,
        // offsets 0 to 2 are enabled and 3 is not.
        cmd.Enable(static_cast<int>(id - ID_FILE_MRU_FILE1) < m_recentFiles.GetSize());
        return;
    }
    switch (id) {
    case ID_FILE_NEW:
    case ID_FILE_OPEN:
    case ID_APP_EXIT:
    case ID_APP_ABOUT:
        cmd.Enable();
        break;
    case ID_EDIT_KEEP_INDICES:
        cmd.Enable();
        cmd.SetCheck(m_settings.keepPaletteIndices);
        break;
    // Commands of others are left as they are, neither enabled nor disabled.
    default:
        break;
    }
}
