#include "shell/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include "framework/CDocument.h"
#include "shell/CChildFrame.h"
#include "shell/CDocManagerEx.h"
#include "shell/CDocTemplate.h"
#include "shell/CPLOVEXApp.h"
#include "shell/CommandTable.h"
#include "uibase/CCmdUI.h"
#include "uibase/CView.h"
#include "uibase/CommandIds.h"
#include "uibase/DialogUnits.h"
#include "uibase/QtPaths.h"

namespace {

const QString kMainTitle = QStringLiteral("Corvane");
constexpr int kMaxListedWindows = 9;

// The toolbar's buttons; 0 is a separator.
const unsigned kToolBarButtons[] = {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0,
                                    ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0,
                                    ID_FILE_PRINT, 0, ID_APP_ABOUT};

struct Indicator {
    const char* text;
    int virtualKey; // the key whose toggle state lights the indicator (Windows virtual key code)
};
const Indicator kIndicators[] = {{"CAP", 0x14}, {"NUM", 0x90}, {"SCRL", 0x91}};

// Whether the lock key is on, where the platform says so.
std::optional<bool> LockKeyState(int virtualKey)
{
#ifdef Q_OS_WIN
    return (::GetKeyState(virtualKey) & 1) != 0;
#else
    Q_UNUSED(virtualKey);
    return std::nullopt;
#endif
}

QIcon ProgramIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/corvane/icons/corvane-16.png"));
    icon.addFile(QStringLiteral(":/corvane/icons/corvane-32.png"));
    icon.addFile(QStringLiteral(":/corvane/icons/corvane-48.png"));
    return icon;
}

} // namespace

CMainFrame::CMainFrame(CPLOVEXApp* app) : m_app(app) {}

CMainFrame::~CMainFrame()
{
    // The windows go while this part still exists; nothing they signal on the way may reach it.
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    if (m_mdiArea) {
        disconnect(m_mdiArea, nullptr, this, nullptr);
        for (QMdiSubWindow* window : m_mdiArea->subWindowList())
            disconnect(window, nullptr, this, nullptr);
        delete m_mdiArea;
        m_mdiArea = nullptr;
    }
}

bool CMainFrame::Create()
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowIcon(ProgramIcon());
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);

    CreateActions();
    if (!CreateToolBar() || !CreateDialogBar() || !CreateStatusBar())
        return false;
    CreateMenus();

    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] { OnSubWindowActivated(); });
    connect(qApp, &QApplication::focusChanged, this, [this] { ScheduleUpdate(); });
    qApp->installEventFilter(this);

    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry()
                                                       : QRect(0, 0, 1280, 800);
    resize(qMin(1024, screen.width() * 9 / 10), qMin(720, screen.height() * 9 / 10));

    UpdateMenus();
    UpdateRecentFileMenu();
    UpdateFrameTitle();
    UpdateIndicators();
    return true;
}

void CMainFrame::CreateActions()
{
    for (const CommandInfo& info : CommandTable()) {
        auto* action = new QAction(QString::fromLatin1(info.menuText), this);
        action->setStatusTip(StatusPromptOf(info));
        action->setToolTip(ToolTipOf(info));
        action->setShortcuts(CommandShortcuts(info.id));
        action->setCheckable(info.checkable);
        if (info.image)
            action->setIcon(QIcon(QString::fromLatin1(info.image)));
        const unsigned id = info.id;
        connect(action, &QAction::triggered, this, [this, id] { RouteCommand(id); });
        // Keys work whichever menu is shown.
        addAction(action);
        m_actions[id] = action;
    }
    for (int i = 0; i < kRecentFileCount; ++i) {
        auto* action = new QAction(this);
        action->setStatusTip(QString::fromLatin1(kRecentFilePrompt));
        const unsigned id = ID_FILE_MRU_FILE1 + static_cast<unsigned>(i);
        connect(action, &QAction::triggered, this, [this, id] { RouteCommand(id); });
        m_actions[id] = action;
        m_recentFileActions << action;
    }
}

QMenu* CMainFrame::CreateFileMenu(bool documentMenu)
{
    auto* menu = new QMenu(QStringLiteral("&File"), this);
    menu->addAction(GetAction(ID_FILE_NEW));
    menu->addAction(GetAction(ID_FILE_OPEN));
    if (documentMenu) {
        menu->addAction(GetAction(ID_FILE_CLOSE));
        menu->addAction(GetAction(ID_FILE_SAVE));
        menu->addAction(GetAction(ID_FILE_SAVE_AS));
        menu->addSeparator();
        menu->addAction(GetAction(ID_FILE_EXPORT));
    }
    menu->addSeparator();
    menu->addActions(m_recentFileActions);
    auto* placeholder = new QAction(QStringLiteral("Recent File"), this);
    placeholder->setEnabled(false);
    menu->addAction(placeholder);
    m_recentFilePlaceholders << placeholder;
    menu->addSeparator();
    menu->addAction(GetAction(ID_APP_EXIT));
    return menu;
}

void CMainFrame::CreateMenus()
{
    auto* editMenu = new QMenu(QStringLiteral("&Edit"), this);
    editMenu->addAction(GetAction(ID_EDIT_UNDO));
    editMenu->addSeparator();
    editMenu->addAction(GetAction(ID_EDIT_CUT));
    editMenu->addAction(GetAction(ID_EDIT_COPY));
    editMenu->addAction(GetAction(ID_EDIT_PASTE));

    auto* viewMenu = new QMenu(QStringLiteral("&View"), this);
    viewMenu->addAction(GetAction(ID_VIEW_TOOLBAR));
    viewMenu->addAction(GetAction(ID_VIEW_STATUS_BAR));
    viewMenu->addAction(GetAction(ID_WINDOW_SPLIT));

    m_windowMenu = new QMenu(QStringLiteral("&Window"), this);
    m_windowMenu->addAction(GetAction(ID_WINDOW_NEW));
    m_windowMenu->addAction(GetAction(ID_WINDOW_CASCADE));
    m_windowMenu->addAction(GetAction(ID_WINDOW_TILE_HORZ));
    m_windowMenu->addAction(GetAction(ID_WINDOW_ARRANGE));
    connect(m_windowMenu, &QMenu::aboutToShow, this, [this] { PopulateWindowMenu(); });

    auto* helpMenu = new QMenu(QStringLiteral("&Help"), this);
    helpMenu->addAction(GetAction(ID_APP_ABOUT));

    m_frameMenus = {CreateFileMenu(false), viewMenu, helpMenu};
    m_documentMenus = {CreateFileMenu(true), editMenu, viewMenu, m_windowMenu, helpMenu};
    for (QMenu* menu : m_frameMenus + m_documentMenus)
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI, Qt::UniqueConnection);
}

bool CMainFrame::CreateToolBar()
{
    m_toolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setIconSize(QSize(16, 15));
    m_toolBar->setMovable(true);
    m_toolBar->setFloatable(false);
    m_toolBar->setAllowedAreas(Qt::TopToolBarArea);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (unsigned id : kToolBarButtons) {
        if (id == 0)
            m_toolBar->addSeparator();
        else
            m_toolBar->addAction(GetAction(id));
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    return true;
}

bool CMainFrame::CreateDialogBar()
{
    // The second band of the top bar: an empty panel of 330 by 26 dialog units.
    m_dialogBar = new QToolBar(QStringLiteral("Dialog Bar"), this);
    m_dialogBar->setObjectName(QStringLiteral("DialogBar"));
    m_dialogBar->setMovable(true);
    m_dialogBar->setFloatable(false);
    m_dialogBar->setAllowedAreas(Qt::TopToolBarArea);
    auto* panel = new QWidget(m_dialogBar);
    panel->setFixedSize(DluToPxX(330), DluToPxY(26));
    m_dialogBar->addWidget(panel);
    addToolBar(Qt::TopToolBarArea, m_dialogBar);
    return true;
}

bool CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    m_messagePane = new QLabel(QStringLiteral("Ready"), bar);
    m_messagePane->setObjectName(QStringLiteral("MessagePane"));
    m_messagePane->setMinimumWidth(1);
    bar->addWidget(m_messagePane, 1);
    for (const Indicator& indicator : kIndicators) {
        auto* pane = new QLabel(bar);
        pane->setObjectName(QString::fromLatin1(indicator.text));
        pane->setAlignment(Qt::AlignCenter);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QString::fromLatin1(indicator.text)) + 12);
        bar->addPermanentWidget(pane);
        m_indicators << pane;
    }
    return true;
}

QAction* CMainFrame::GetAction(unsigned id) const
{
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

QList<QMenu*> CMainFrame::GetShownMenus() const { return m_documentMenuShown ? m_documentMenus : m_frameMenus; }

void CMainFrame::SetStatusText(const QString& text)
{
    if (!m_messagePane)
        return;
    m_messagePane->setText(text);
    m_messagePane->repaint();
}

QString CMainFrame::GetStatusText() const { return m_messagePane ? m_messagePane->text() : QString(); }

void CMainFrame::AddChildFrame(CChildFrame* frame)
{
    // The room of the MDI area, also while the main window is still hidden at start-up.
    if (!isVisible() && layout())
        layout()->activate();
    const QSize room = m_mdiArea->contentsRect().size();
    const QSize size = room.width() >= 400 && room.height() >= 300
                           ? QSize(room.width() * 3 / 4, room.height() * 4 / 5)
                           : QSize(720, 480);
    // New windows cascade down from the top left, one title bar apart, and start over at the top
    // when they would leave the area.
    const int step = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame) + 4;
    const int places = qMax(1, qMin((room.width() - size.width()) / step, (room.height() - size.height()) / step) + 1);
    const int slot = static_cast<int>(m_mdiArea->subWindowList().size()) % places;
    m_mdiArea->addSubWindow(frame);
    frame->resize(size);
    frame->move(slot * step, slot * step);
    frame->setWindowIcon(windowIcon());
    // After the MDI area's own handling of the new state, which restores the title it saved.
    connect(frame, &QMdiSubWindow::windowStateChanged, this,
            [this] { QTimer::singleShot(0, this, &CMainFrame::UpdateFrameTitle); });
}

void CMainFrame::ActivateFrame(CChildFrame* frame)
{
    if (!frame)
        return;
    frame->show();
    m_mdiArea->setActiveSubWindow(frame);
    OnSubWindowActivated();
}

CChildFrame* CMainFrame::GetActiveChildFrame() const
{
    return m_mdiArea ? qobject_cast<CChildFrame*>(m_mdiArea->currentSubWindow()) : nullptr;
}

QList<CChildFrame*> CMainFrame::GetChildFrames() const
{
    QList<CChildFrame*> frames;
    if (!m_mdiArea)
        return frames;
    for (QMdiSubWindow* window : m_mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* frame = qobject_cast<CChildFrame*>(window))
            frames << frame;
    return frames;
}

CView* CMainFrame::GetActiveView() const
{
    CChildFrame* frame = GetActiveChildFrame();
    return frame ? frame->GetActiveView() : nullptr;
}

void CMainFrame::RouteUpdate(CCmdUI& cmd) const
{
    if (CChildFrame* frame = GetActiveChildFrame()) {
        if (CView* view = frame->GetActiveView()) {
            view->OnUpdateCommand(cmd);
            if (cmd.IsHandled())
                return;
        }
        if (CDocTemplate* docTemplate = frame->GetDocTemplate()) {
            docTemplate->OnUpdateDocumentCommand(frame->GetDocument(), cmd);
            if (cmd.IsHandled())
                return;
        }
        frame->OnUpdateCommand(cmd);
        if (cmd.IsHandled())
            return;
    }
    OnUpdateCommand(cmd);
    if (cmd.IsHandled())
        return;
    if (m_app)
        m_app->OnUpdateCommand(cmd);
}

bool CMainFrame::IsCommandEnabled(unsigned id) const
{
    CCmdUI cmd(id);
    RouteUpdate(cmd);
    return cmd.IsEnabled();
}

bool CMainFrame::RouteCommand(unsigned id)
{
    // The state may have changed since the menu or toolbar was last refreshed.
    if (!IsCommandEnabled(id)) {
        UpdateCommandUI();
        return false;
    }
    bool handled = false;
    if (CChildFrame* frame = GetActiveChildFrame()) {
        CView* view = frame->GetActiveView();
        handled = view && view->OnCommand(id);
        if (!handled && frame->GetDocTemplate())
            handled = frame->GetDocTemplate()->OnDocumentCommand(frame->GetDocument(), id);
        if (!handled)
            handled = frame->OnCommand(id);
    }
    if (!handled)
        handled = OnCommand(id);
    if (!handled && m_app)
        handled = m_app->OnCommand(id);
    UpdateCommandUI();
    return handled;
}

void CMainFrame::UpdateCommandUI()
{
    m_updatePending = false;
    for (const auto& [id, action] : m_actions) {
        CCmdUI cmd(id);
        RouteUpdate(cmd);
        action->setEnabled(cmd.IsEnabled());
        if (action->isCheckable())
            action->setChecked(cmd.IsChecked());
    }
    UpdateIndicators();
}

void CMainFrame::ScheduleUpdate()
{
    if (m_updatePending)
        return;
    m_updatePending = true;
    QTimer::singleShot(0, this, &CMainFrame::UpdateCommandUI);
}

bool CMainFrame::OnCommand(unsigned id)
{
    switch (id) {
    case ID_VIEW_TOOLBAR:
        m_toolBar->setVisible(m_toolBar->isHidden());
        return true;
    case ID_VIEW_STATUS_BAR:
        statusBar()->setVisible(statusBar()->isHidden());
        return true;
    case ID_WINDOW_NEW:
        OnWindowNew();
        return true;
    case ID_WINDOW_CASCADE:
        m_mdiArea->cascadeSubWindows();
        return true;
    case ID_WINDOW_TILE_HORZ:
        m_mdiArea->tileSubWindows();
        return true;
    case ID_WINDOW_ARRANGE:
        OnWindowArrange();
        return true;
    default:
        return false;
    }
}

void CMainFrame::OnUpdateCommand(CCmdUI& cmd) const
{
    switch (cmd.GetId()) {
    case ID_VIEW_TOOLBAR:
        cmd.Enable();
        cmd.SetCheck(!m_toolBar->isHidden());
        break;
    case ID_VIEW_STATUS_BAR:
        cmd.Enable();
        cmd.SetCheck(!statusBar()->isHidden());
        break;
    case ID_WINDOW_NEW:
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE_HORZ:
    case ID_WINDOW_ARRANGE:
        cmd.Enable(GetActiveChildFrame() != nullptr);
        break;
    default:
        break;
    }
}

void CMainFrame::OnWindowNew()
{
    CChildFrame* active = GetActiveChildFrame();
    CDocTemplate* docTemplate = active ? active->GetDocTemplate() : nullptr;
    if (!docTemplate)
        return;
    CDocument* document = active->GetDocument();
    CChildFrame* frame = docTemplate->CreateNewFrame(document);
    if (!frame) {
        return;
    }
    docTemplate->InitialUpdateFrame(frame, document);
}

void CMainFrame::OnWindowArrange()
{
    // Minimised windows in rows along the bottom edge, left to right, then upwards.
    const QSize room = m_mdiArea->viewport()->size();
    int x = 0;
    int y = room.height();
    int rowHeight = 0;
    for (QMdiSubWindow* window : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isMinimized())
            continue;
        const QSize size = window->size();
        if (rowHeight == 0) {
            rowHeight = size.height();
            y -= rowHeight;
        }
        if (x > 0 && x + size.width() > room.width()) {
            x = 0;
            y -= rowHeight;
        }
        window->move(x, qMax(0, y));
        x += size.width();
    }
}

void CMainFrame::OnSubWindowActivated()
{
    UpdateMenus();
    UpdateFrameTitle();
    UpdateCommandUI();
}

void CMainFrame::UpdateMenus()
{
    const bool documentMenu = GetActiveChildFrame() != nullptr;
    if (documentMenu == m_documentMenuShown && !menuBar()->actions().isEmpty())
        return;
    m_documentMenuShown = documentMenu;
    menuBar()->clear();
    for (QMenu* menu : GetShownMenus())
        menuBar()->addMenu(menu);
    if (QAction* about = GetAction(ID_APP_ABOUT))
        about->setText(documentMenu ? QStringLiteral("&About PLOVEX...") : QStringLiteral("&About Corvane..."));
}

void CMainFrame::UpdateFrameTitle()
{
    CChildFrame* frame = GetActiveChildFrame();
    if (!frame || !frame->GetDocument()) {
        setWindowTitle(kMainTitle);
        return;
    }
    if (!frame->isMaximized()) {
        setWindowTitle(kMainTitle + QStringLiteral(" - ") + FromStdPath(frame->GetDocument()->GetTitle()));
        return;
    }
    // A maximised window's title goes in brackets. The MDI area appends it itself when it shows
    // the window's buttons in the menu bar; elsewhere it is added here.
    setWindowTitle(kMainTitle);
    if (windowTitle() == kMainTitle)
        setWindowTitle(kMainTitle + QStringLiteral(" - [") + frame->windowTitle() + QStringLiteral("]"));
}

void CMainFrame::UpdateRecentFileMenu()
{
    const int count = m_app ? m_app->GetRecentFileList().GetSize() : 0;
    for (int i = 0; i < m_recentFileActions.size(); ++i) {
        QAction* action = m_recentFileActions.at(i);
        action->setVisible(i < count);
        if (i < count)
            action->setText(m_app->GetRecentFileList().GetMenuText(i));
    }
    for (QAction* placeholder : m_recentFilePlaceholders)
        placeholder->setVisible(count == 0);
}

void CMainFrame::PopulateWindowMenu()
{
    qDeleteAll(m_windowListActions);
    m_windowListActions.clear();
    const QList<CChildFrame*> frames = GetChildFrames();
    if (frames.isEmpty())
        return;
    m_windowListActions << m_windowMenu->addSeparator();
    CChildFrame* active = GetActiveChildFrame();
    for (int i = 0; i < frames.size() && i < kMaxListedWindows; ++i) {
        CChildFrame* frame = frames.at(i);
        QString title = frame->windowTitle();
        title.replace(u'&', QStringLiteral("&&"));
        QAction* action = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(title));
        action->setCheckable(true);
        action->setChecked(frame == active);
        action->setStatusTip(QStringLiteral("Activate this window"));
        connect(action, &QAction::triggered, this, [this, frame] {
            if (GetChildFrames().contains(frame))
                ActivateFrame(frame);
        });
        m_windowListActions << action;
    }
}

void CMainFrame::UpdateIndicators()
{
    for (int i = 0; i < m_indicators.size(); ++i) {
        const std::optional<bool> on = LockKeyState(kIndicators[i].virtualKey);
        m_indicators.at(i)->setText(on.value_or(false) ? QString::fromLatin1(kIndicators[i].text) : QString());
    }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::Drop:
    case QEvent::ApplicationActivate:
        // Typing, clicks and drops change what the commands may do: refresh once things settle.
        ScheduleUpdate();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    CDocManagerEx* manager = m_app ? m_app->GetDocManager() : nullptr;
    if (manager && !manager->SaveAllModified()) {
        event->ignore();
        return;
    }
    if (manager)
        manager->CloseAllDocuments();
    event->accept();
}
