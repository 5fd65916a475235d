#pragma once
#include <QString>
#include <QStringList>
#include <memory>

#include "shell/CRecentFileList.h"
#include "shell/EditorSettings.h"

class CCmdUI;
class CDocManagerEx;
class CDocTemplate;
class CMainFrame;
class CObjectIndexLoader;
class QSettings;
class QTemporaryDir;

// The application: start-up and shut-down, the game folder, the four settings, the document
// templates, the recent-file list and the application-wide commands. One instance exists at a
// time; the shell's windows and file prompts reach it through Instance() and read its settings as
// an EditorSettings record. The views never see it: they ask their IViewHost.
class CPLOVEXApp {
public:
    CPLOVEXApp();
    ~CPLOVEXApp();
    CPLOVEXApp(const CPLOVEXApp&) = delete;
    CPLOVEXApp& operator=(const CPLOVEXApp&) = delete;

    static CPLOVEXApp* Instance();

    // arguments as given to main (the program first). False ends the program: the main window
    // could not be created. A file named on the command line that cannot be opened is reported
    // and the program goes on without a document. showWindow false leaves the main window hidden
    // (tests).
    bool InitInstance(const QStringList& arguments, bool showWindow = true);
    // Writes the settings and the recent-file list; the exit code.
    int ExitInstance();

    void LoadSettings();
    void SaveSettings() const;
    // The folder and type of the last file from its full path; an empty path only makes the type
    // ".dax".
    void RememberLastFile(const QString& path);
    // The same for a file chosen in a prompt (never empty).
    void RememberChosenFile(const QString& path);

    bool OnCommand(unsigned id);
    void OnUpdateCommand(CCmdUI& cmd);
    void OnAppAbout();
    void OnEditKeepIndices();
    // Opens recent file n (0-based); an entry that cannot be opened leaves the list.
    void OnOpenRecentFile(int index);

    CMainFrame* GetMainFrame() const { return m_mainFrame.get(); }
    CDocManagerEx* GetDocManager() const { return m_docManager.get(); }
    // The index of installed objects the problem checks use, built in the background.
    CObjectIndexLoader* GetObjectIndexLoader() const { return m_indexLoader.get(); }
    // Scans the game folder's ObjData and OpenRCT2's object folders again.
    void RebuildObjectIndex();
    const CRecentFileList& GetRecentFileList() const { return m_recentFiles; }
    void AddToRecentFileList(const QString& path);

    // The per-user profile of the program. While the profile file is refused (see
    // CheckProfileFile()), a profile of this run only, which starts empty and is thrown away.
    static std::unique_ptr<QSettings> OpenProfile();
    // Looks at the profile's files before anything reads them: one that is not a regular file (a
    // FIFO would block the start) or is larger than kMaxProfileSize is refused. The program then
    // starts with the default settings, says so once and leaves the file as it is. True when
    // the profile may be used.
    bool CheckProfileFile();
    static constexpr qint64 kMaxProfileSize = 1 << 20;

    const EditorSettings& GetSettings() const { return m_settings; }
    EditorSettings& Settings() { return m_settings; }

    CDocTemplate* m_pDaxTemplate = nullptr;          // owned by the document manager
    std::unique_ptr<CDocTemplate> m_pDatTemplate;    // never registered; only its filter is used

private:
    EditorSettings m_settings;

    void InstallCoreHandlers();
    void RemoveCoreHandlers();

    std::unique_ptr<CDocManagerEx> m_docManager;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<CObjectIndexLoader> m_indexLoader;
    CRecentFileList m_recentFiles;
    std::unique_ptr<QTemporaryDir> m_sessionProfile; // set while the profile file is refused
};
