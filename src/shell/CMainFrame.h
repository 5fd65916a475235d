#pragma once
#include <QList>
#include <QMainWindow>
#include <map>

class CCmdUI;
class CChildFrame;
class CObjectIndexLoader;
class CPLOVEXApp;
class CProblemsPane;
class CView;
class QAction;
class QFocusEvent;
class QKeyEvent;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QToolBar;

// The main window: menus, the toolbar and the dialog bar as two bands at the top, the status bar,
// and the document windows in an MDI area. Every menu item, toolbar button and key goes through
// RouteCommand: the active view, its document, its window, this frame, then the application.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(CPLOVEXApp* app);
    ~CMainFrame() override;

    // Creates the bars, the menus and the MDI area; false when any of them cannot be made.
    bool Create();

    // The text of the status bar's message pane, repainted at once.
    void SetStatusText(const QString& text);
    QString GetStatusText() const;

    QMdiArea* GetMdiArea() const { return m_mdiArea; }
    void AddChildFrame(CChildFrame* frame);
    void ActivateFrame(CChildFrame* frame);
    CChildFrame* GetActiveChildFrame() const;
    QList<CChildFrame*> GetChildFrames() const;
    CView* GetActiveView() const;

    // The command's state as the routing decides it; commands nobody enables are disabled.
    void RouteUpdate(CCmdUI& cmd) const;
    // Carries the command out when it is enabled; false when disabled or unhandled.
    bool RouteCommand(unsigned id);
    bool IsCommandEnabled(unsigned id) const;
    // Refreshes the enable and check state of every action.
    void UpdateCommandUI();
    // The same, once the events now waiting have been handled.
    void ScheduleUpdate();

    QAction* GetAction(unsigned id) const;
    QToolBar* GetToolBar() const { return m_toolBar; }
    QToolBar* GetDialogBar() const { return m_dialogBar; }
    // The menus shown now: the document menu while a document window is active, else the frame menu.
    QList<QMenu*> GetShownMenus() const;
    bool IsDocumentMenuShown() const { return m_documentMenuShown; }
    // CAP, NUM, SCRL: the lock indicator panes.
    QList<QLabel*> GetIndicatorPanes() const { return m_indicators; }
    CProblemsPane* GetProblemsPane() const { return m_problemsPane; }
    // Shows the loader's progress in the status bar and refreshes the problems when it is done.
    void WatchObjectIndex(CObjectIndexLoader* loader);
    QProgressBar* GetIndexProgress() const { return m_indexProgress; }

    void UpdateMenus();
    void UpdateFrameTitle();
    void UpdateRecentFileMenu();

    void OnWindowNew();
    void OnWindowCascade();
    void OnWindowArrange();
    // Next (Ctrl+F6): the window just behind the active one comes to the front and the active
    // one goes to the back. Previous (Ctrl+Shift+F6): the window at the back comes to the front.
    // Either visits every window in turn, in opposite orders.
    void ActivateNextWindow(bool next);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    bool CreateToolBar();
    bool CreateDialogBar();
    bool CreateStatusBar();
    void CreateProblemsPane();
    QMenu* CreateFileMenu(bool documentMenu);
    void PopulateWindowMenu();
    void UpdateIndicators();
    // The window keys of the desktop that no menu lists: F10 and Shift+F10, Ctrl+F4, and
    // Ctrl+(Shift+)F6 or Ctrl+(Shift+)Tab. True when the key was one of them and has been used.
    bool HandleWindowKey(QObject* receiver, QKeyEvent* key);
    // Puts the keyboard in the menu bar, or gives it back, as Alt pressed and released does.
    void ToggleMenuBarKeyboard();
    // True when the key is a menu shortcut whose command is disabled; the key is then used up.
    bool SwallowDisabledShortcut(QObject* receiver, QKeyEvent* key);
    // True when a text field's loss of the focus to the menu bar was passed on as one to a popup.
    bool KeepSelectionForMenuBar(QObject* receiver, QFocusEvent* focus);
    // Gives the keyboard back to the window a closed dialog stood over.
    void ReturnKeyboardFromDialog();
    void OnSubWindowActivated();

    bool OnCommand(unsigned id);
    void OnUpdateCommand(CCmdUI& cmd) const;

    CPLOVEXApp* m_app;
    QMdiArea* m_mdiArea = nullptr;
    QToolBar* m_toolBar = nullptr;
    QToolBar* m_dialogBar = nullptr;
    QLabel* m_messagePane = nullptr;
    QList<QLabel*> m_indicators;
    CProblemsPane* m_problemsPane = nullptr;
    QProgressBar* m_indexProgress = nullptr;
    std::map<unsigned, QAction*> m_actions;
    QList<QAction*> m_recentFileActions;
    QList<QAction*> m_recentFilePlaceholders;
    QList<QMenu*> m_frameMenus;
    QList<QMenu*> m_documentMenus;
    QMenu* m_windowMenu = nullptr;
    QList<QAction*> m_windowListActions;
    bool m_documentMenuShown = false;
    bool m_updatePending = false;
    bool m_indicatorUpdatePending = false;
};
