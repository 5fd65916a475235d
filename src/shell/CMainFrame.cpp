#include "shell/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <QMimeData>
#include <QDropEvent>
#include <QSettings>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include "checks/ObjectIndex.h"
#include "framework/CDocument.h"
#include "shell/CChildFrame.h"
#include "shell/CObjectBrowser.h"
#include "shell/CDocManagerEx.h"
#include "shell/CDocTemplate.h"
#include "shell/CMenuBarStyle.h"
#include "shell/CObjectIndexLoader.h"
#include "shell/CPLOVEXApp.h"
#include "shell/CProblemsPane.h"
#include "shell/CommandTable.h"
#include "shell/LockKeys.h"
#include "uibase/CCmdUI.h"
#include "uibase/CView.h"
#include "uibase/CommandIds.h"
#include "uibase/DialogUnits.h"
#include "uibase/QtPaths.h"
#include "views/CLeftView.h"

namespace {

const QString kMainTitle = QStringLiteral("Corvane");
// Nine, so that each listed window gets a single digit as its menu key.
constexpr int kMaxListedWindows = 9;

// The toolbar's buttons; 0 is a separator.
const unsigned kToolBarButtons[] = {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0,
                                    ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0,
                                    ID_EDIT_UNDO, ID_EDIT_REDO, 0,
                                    ID_FILE_PRINT, 0, ID_APP_ABOUT};

struct Indicator {
    const char* text;
    LockKey key; // the key whose lock state lights the indicator
};
// UpdateIndicators pairs these entries with the status bar's labels by position, so
// CreateStatusBar has to add one label for each entry, in this order.
const Indicator kIndicators[] = {{"CAP", LockKey::CapsLock}, {"NUM", LockKey::NumLock}, {"SCRL", LockKey::ScrollLock}};

QString Counted(size_t count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(count == 1 ? one : many));
}

QString IndexSummary(const CObjectIndex& index)
{
    if (index.GetFolders().empty())
        return QStringLiteral("Object index: no object folders found");
    const tag_INDEXSTATS& stats = index.GetStats();
    QString text = QStringLiteral("Object index: %1 in %2")
                       .arg(Counted(stats.objects, "object", "objects"),
                            Counted(index.GetFolders().size(), "folder", "folders"));
    if (stats.skipped > 0)
        text += QStringLiteral(", %1 could not be read").arg(Counted(stats.skipped, "file", "files"));
    if (stats.overlong > 0)
        text += QStringLiteral(", %1 with names too long to be real left out")
                    .arg(Counted(stats.overlong, "object", "objects"));
    if (stats.full)
        text += QStringLiteral(", the rest left out (too many files)");
    return text;
}

// A progress bar that asks for the width of its whole text and, given less (a narrow window, a
// scaled screen), shows the short form of it rather than a cut one.
class CTextProgressBar final : public QProgressBar {
public:
    CTextProgressBar(const QString& format, const QString& shortFormat, QWidget* parent)
        : QProgressBar(parent), m_format(format), m_shortFormat(shortFormat)
    {
        setFormat(format);
        connect(this, &QProgressBar::valueChanged, this, [this] {
            updateGeometry();
            ChooseFormat();
        });
    }

    QSize sizeHint() const override { return Widened(QProgressBar::sizeHint(), m_format); }
    QSize minimumSizeHint() const override { return Widened(QProgressBar::minimumSizeHint(), m_shortFormat); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QProgressBar::resizeEvent(event);
        ChooseFormat();
    }

private:
    // The text format would give now, with %v and %m filled in.
    QString TextOf(const QString& pattern) const
    {
        return QString(pattern).replace(QStringLiteral("%v"), QString::number(value()))
            .replace(QStringLiteral("%m"), QString::number(maximum()));
    }
    int WidthFor(const QString& pattern) const
    {
        // The frame and the style's margins around the text, and a little air.
        return fontMetrics().horizontalAdvance(TextOf(pattern))
               + 4 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) + 12;
    }
    QSize Widened(QSize size, const QString& pattern) const
    {
        size.setWidth(std::max(size.width(), WidthFor(pattern)));
        return size;
    }
    void ChooseFormat()
    {
        const QString& wanted = width() >= WidthFor(m_format) ? m_format : m_shortFormat;
        if (format() != wanted)
            setFormat(wanted);
    }

    QString m_format;
    QString m_shortFormat;
};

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
    if (m_problemsPane)
        disconnect(m_problemsPane, nullptr, this, nullptr);
    if (m_objectBrowser) {
        disconnect(m_objectBrowser, nullptr, this, nullptr);
        m_objectBrowser->SetAddHandler(nullptr);
    }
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
    // Templates and object files dropped on the workspace, outside any document window, open.
    m_mdiArea->viewport()->setAcceptDrops(true);

    CreateActions();
    if (!CreateToolBar() || !CreateDialogBar() || !CreateStatusBar())
        return false;
    CreateProblemsPane();
    CreateObjectBrowser();
    CreateMenus();
    auto* menuBarStyle = new CMenuBarStyle;
    menuBarStyle->setParent(menuBar());
    menuBar()->setStyle(menuBarStyle);

    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] { OnSubWindowActivated(); });
    connect(qApp, &QApplication::focusChanged, this, [this] { ScheduleUpdate(); });
    qApp->installEventFilter(this);
    WatchLockKeys(this, [this] {
        if (!m_indicatorUpdatePending) {
            m_indicatorUpdatePending = true;
            QTimer::singleShot(0, this, &CMainFrame::UpdateIndicators);
        }
    });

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
    // Recent files use consecutive ids from ID_FILE_MRU_FILE1, so the third entry has that id plus
    // 2. The actions are made once, without text; UpdateRecentFileMenu names them and hides those
    // beyond the end of the list.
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
        menu->addAction(GetAction(ID_FILE_EXPORT_OPENRCT2));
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
    editMenu->addAction(GetAction(ID_EDIT_REDO));
    editMenu->addSeparator();
    editMenu->addAction(GetAction(ID_EDIT_CUT));
    editMenu->addAction(GetAction(ID_EDIT_COPY));
    editMenu->addAction(GetAction(ID_EDIT_PASTE));
    editMenu->addSeparator();
    editMenu->addAction(GetAction(ID_EDIT_ADD_PICTURES));
    editMenu->addAction(GetAction(ID_EDIT_ADD_MEMBERS));
    editMenu->addAction(GetAction(ID_EDIT_DELETE));
    editMenu->addAction(GetAction(ID_EDIT_MOVE_UP));
    editMenu->addAction(GetAction(ID_EDIT_MOVE_DOWN));
    editMenu->addSeparator();
    editMenu->addAction(GetAction(ID_EDIT_FIND_MEMBER_FILES));
    editMenu->addAction(GetAction(ID_EDIT_LOCATE));
    editMenu->addAction(GetAction(ID_EDIT_SAVE_PICTURE));
    editMenu->addAction(GetAction(ID_EDIT_KEEP_INDICES));

    auto* viewMenu = new QMenu(QStringLiteral("&View"), this);
    viewMenu->addAction(GetAction(ID_VIEW_TOOLBAR));
    viewMenu->addAction(GetAction(ID_VIEW_STATUS_BAR));
    viewMenu->addAction(GetAction(ID_WINDOW_SPLIT));
    viewMenu->addSeparator();
    viewMenu->addAction(GetAction(ID_VIEW_PROBLEMS));
    viewMenu->addAction(GetAction(ID_VIEW_OBJECTS));
    viewMenu->addAction(GetAction(ID_VIEW_REBUILD_INDEX));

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
    // It gives up its width before the toolbar gives up a button: in a narrow window (a scaled
    // screen, a large font) the buttons stay and the empty panel shrinks.
    auto* panel = new QWidget(m_dialogBar);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacerItem(new QSpacerItem(DluToPxX(330), DluToPxY(26), QSizePolicy::Preferred, QSizePolicy::Fixed));
    m_dialogBar->addWidget(panel);
    addToolBar(Qt::TopToolBarArea, m_dialogBar);
    return true;
}

bool CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    m_messagePane = new QLabel(QStringLiteral("Ready"), bar);
    m_messagePane->setObjectName(QStringLiteral("MessagePane"));
    // Without a small minimum the label would ask for the full width of its text, and a long
    // message could force the window wider.
    m_messagePane->setMinimumWidth(1);
    bar->addWidget(m_messagePane, 1);
    for (const Indicator& indicator : kIndicators) {
        auto* pane = new QLabel(bar);
        pane->setObjectName(QString::fromLatin1(indicator.text));
        pane->setAlignment(Qt::AlignCenter);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The width is reserved for the lit text plus 12 pixels, because UpdateIndicators empties
        // the label when the key is off and the pane would otherwise shrink.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QString::fromLatin1(indicator.text)) + 12);
        bar->addPermanentWidget(pane);
        m_indicators << pane;
    }
    return true;
}

void CMainFrame::CreateObjectBrowser()
{
    m_objectBrowser = new CObjectBrowser(this);
    addDockWidget(Qt::RightDockWidgetArea, m_objectBrowser);
    m_objectBrowser->hide();
    connect(m_objectBrowser, &QDockWidget::visibilityChanged, this, [this] { ScheduleUpdate(); });
    // The objects become members of the active document, as their files would by a drop.
    m_objectBrowser->SetAddHandler([this](const QStringList& paths) {
        CChildFrame* frame = GetActiveChildFrame();
        if (frame && frame->GetLeftView())
            frame->GetLeftView()->AddFiles(paths, nullptr);
        else
            SetStatusText(QStringLiteral("Open a scenery group to add members to"));
    });
}

void CMainFrame::CreateProblemsPane()
{
    m_problemsPane = new CProblemsPane(this);
    addDockWidget(Qt::BottomDockWidgetArea, m_problemsPane);
    m_problemsPane->hide();
    connect(m_problemsPane, &QDockWidget::visibilityChanged, this, [this] { ScheduleUpdate(); });

    // Shown while the installed objects are being indexed.
    m_indexProgress =
        new CTextProgressBar(QStringLiteral("Indexing objects %v/%m"), QStringLiteral("%v/%m"), statusBar());
    m_indexProgress->setObjectName(QStringLiteral("IndexProgress"));
    m_indexProgress->hide();
    statusBar()->insertPermanentWidget(1, m_indexProgress);
}

void CMainFrame::WatchObjectIndex(CObjectIndexLoader* loader)
{
    connect(loader, &CObjectIndexLoader::Progress, this, [this](qulonglong done, qulonglong total) {
        m_indexProgress->setRange(0, static_cast<int>(qMin<qulonglong>(total, INT_MAX)));
        m_indexProgress->setValue(static_cast<int>(qMin<qulonglong>(done, INT_MAX)));
        m_indexProgress->show();
    });
    connect(loader, &CObjectIndexLoader::Finished, this, [this, loader] {
        m_indexProgress->hide();
        if (const std::shared_ptr<const CObjectIndex> index = loader->GetIndex())
            SetStatusText(IndexSummary(*index));
        m_problemsPane->ScheduleIndexRefresh();
        m_objectBrowser->SetIndex(loader->GetIndex());
    });
    m_objectBrowser->SetIndex(loader->GetIndex());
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
    // Painted at once, so the text also appears when the caller goes on with long work before
    // returning to the event loop.
    m_messagePane->repaint();
}

QString CMainFrame::GetStatusText() const { return m_messagePane ? m_messagePane->text() : QString(); }

void CMainFrame::AddChildFrame(CChildFrame* frame)
{
    // The room of the MDI area, also while the main window is still hidden at start-up.
    if (!isVisible() && layout())
        layout()->activate();
    const QSize room = m_mdiArea->contentsRect().size();
    // A small area (a scaled screen, a small main window) is filled, so that no part of the new
    // window starts outside it.
    const QSize size = room.width() >= 400 && room.height() >= 300
                           ? QSize(room.width() * 3 / 4, room.height() * 4 / 5)
                           : room.expandedTo(QSize(160, 120));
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
    // The MDI area signals only a change of window. Calling the handler directly also refreshes
    // menus, title and commands when the frame was the active one already; a second run just sets
    // the same state again.
    OnSubWindowActivated();
}

CChildFrame* CMainFrame::GetActiveChildFrame() const
{
    // Unlike activeSubWindow, currentSubWindow still names the window while another application
    // has the focus, so commands keep their target. The area is null before Create and once the
    // destructor has deleted it.
    return m_mdiArea ? qobject_cast<CChildFrame*>(m_mdiArea->currentSubWindow()) : nullptr;
}

QList<CChildFrame*> CMainFrame::GetChildFrames() const
{
    QList<CChildFrame*> frames;
    if (!m_mdiArea)
        return frames;
    // Creation order is what makes CDocTemplate::GetFrames list the oldest window first, and so
    // keeps window numbers steady when the user switches between windows.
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

// The object that sets a command's state should also be the one that runs it, so the order of the
// walk has to match RouteCommand. Whoever leaves cmd unhandled passes it on to the next.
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
    // A handler may destroy the frame, as Close does in the document template. The frame is not
    // touched again once handled is true, so a handler that deletes it has to return true.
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
        if (cmd.HasText()) {
            const QString text = QString::fromStdString(cmd.GetText());
            if (action->text() != text) {
                action->setText(text);
                // The toolbar's tooltip says the same without the mnemonic.
                action->setToolTip(QString(text).remove(u'&'));
            }
        }
    }
    UpdateIndicators();
}

void CMainFrame::ScheduleUpdate()
{
    if (m_updatePending)
        return;
    m_updatePending = true;
    // The timer fires on return to the event loop, after the event that asked for the refresh has
    // been handled. Further requests until then add nothing.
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
    case ID_VIEW_PROBLEMS:
        m_problemsPane->setVisible(m_problemsPane->isHidden());
        if (!m_problemsPane->isHidden())
            m_problemsPane->ScheduleRefresh();
        return true;
    case ID_VIEW_OBJECTS:
        m_objectBrowser->setVisible(m_objectBrowser->isHidden());
        if (m_objectBrowser->isVisible())
            m_objectBrowser->GetSearch()->setFocus();
        return true;
    case ID_VIEW_REBUILD_INDEX:
        if (m_app)
            m_app->RebuildObjectIndex();
        return true;
    case ID_WINDOW_NEW:
        OnWindowNew();
        return true;
    case ID_WINDOW_CASCADE:
        OnWindowCascade();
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
    case ID_VIEW_PROBLEMS:
        cmd.Enable();
        cmd.SetCheck(!m_problemsPane->isHidden());
        break;
    case ID_VIEW_OBJECTS:
        cmd.Enable();
        cmd.SetCheck(!m_objectBrowser->isHidden());
        break;
    case ID_VIEW_REBUILD_INDEX:
        cmd.Enable(m_app != nullptr);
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

void CMainFrame::OnWindowCascade()
{
    // Windows overlap from the top left, each two thirds of the area and one title bar further
    // down and right than the one behind it, the active one in front. Minimised windows stay
    // where they are; the run starts over at the top left when a window would leave the area.
    const QSize room = m_mdiArea->viewport()->size();
    const QSize size(qMax(1, room.width() * 2 / 3), qMax(1, room.height() * 2 / 3));
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : m_mdiArea->subWindowList(QMdiArea::StackingOrder))
        if (!window->isHidden() && !window->isMinimized())
            windows << window;
    QMdiSubWindow* active = m_mdiArea->activeSubWindow();
    // The active window moves to the end of the list, so it is placed and raised last. A minimised
    // one is not in the list, and removeOne then fails and nothing is added.
    if (active && windows.removeOne(active))
        windows << active;
    QPoint place(0, 0);
    for (QMdiSubWindow* window : windows) {
        if (window->isMaximized())
            window->showNormal();
        const int step = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
        // In an area of 900 by 600 the windows are 600 by 400. With a title bar of 30 the seventh
        // stands at 180, 180 and still fits; the eighth would end at 210 + 400 = 610, so it
        // returns to the top left.
        if (place.x() + size.width() > room.width() || place.y() + size.height() > room.height())
            place = QPoint(0, 0);
        window->setGeometry(QRect(place, size));
        window->raise();
        place += QPoint(step, step);
    }
    if (active)
        m_mdiArea->setActiveSubWindow(active);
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
        // The first minimised window sets the height of all rows. In an area of 500 by 400 with
        // windows of 200 by 30, two stand at y 370 and the third, which would reach 600, goes to x
        // 0, y 340.
        if (rowHeight == 0) {
            rowHeight = size.height();
            y -= rowHeight;
        }
        // The test for x > 0 lets a window wider than the area stay at the start of its row
        // instead of leaving that row empty.
        if (x > 0 && x + size.width() > room.width()) {
            x = 0;
            y -= rowHeight;
        }
        window->move(x, qMax(0, y));
        x += size.width();
    }
}

void CMainFrame::ActivateNextWindow(bool next)
{
    QList<QMdiSubWindow*> windows; // back to front
    for (QMdiSubWindow* window : m_mdiArea->subWindowList(QMdiArea::StackingOrder))
        if (!window->isHidden())
            windows << window;
    QMdiSubWindow* active = m_mdiArea->activeSubWindow();
    const qsizetype at = windows.indexOf(active);
    if (windows.size() < 2 || at < 0)
        return;
    if (!next) {
        m_mdiArea->setActiveSubWindow(windows.constFirst());
        return;
    }
    m_mdiArea->setActiveSubWindow(windows.at(at > 0 ? at - 1 : windows.size() - 1));
    active->lower();
}

void CMainFrame::OnSubWindowActivated()
{
    // The message pane tells about the active window only: what its tree's selection showed, or
    // "Ready".
    CChildFrame* frame = GetActiveChildFrame();
    const CLeftView* tree = frame ? frame->GetLeftView() : nullptr;
    const QString selection = tree ? tree->GetSelectionStatus() : QString();
    SetStatusText(selection.isEmpty() ? QStringLiteral("Ready") : selection);
    if (m_problemsPane)
        m_problemsPane->ScheduleRefresh();
    UpdateMenus();
    UpdateFrameTitle();
    UpdateCommandUI();
}

void CMainFrame::UpdateMenus()
{
    const bool documentMenu = GetActiveChildFrame() != nullptr;
    // The bar is rebuilt only when the first document window appears or the last one goes. The
    // test for an empty bar lets the first call, from Create, through.
    if (documentMenu == m_documentMenuShown && !menuBar()->actions().isEmpty())
        return;
    m_documentMenuShown = documentMenu;
    // This only takes the menus off the bar. They belong to the main window and are used again at
    // the next switch.
    menuBar()->clear();
    for (QMenu* menu : GetShownMenus())
        menuBar()->addMenu(menu);
    if (QAction* about = GetAction(ID_APP_ABOUT))
        about->setText(documentMenu ? QStringLiteral("&About PLOVEX...") : QStringLiteral("&About Corvane..."));
}

void CMainFrame::UpdateFrameTitle()
{
    CChildFrame* frame = GetActiveChildFrame();
    // Only the title of a maximised window, which this one shows, carries the modified mark.
    setWindowModified(false);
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
    // An unchanged title means the MDI area added nothing, so the brackets are put on here, as in
    // "Corvane - [RIDE.DAT]".
    if (windowTitle() == kMainTitle)
        setWindowTitle(kMainTitle + QStringLiteral(" - [") + frame->windowTitle() + QStringLiteral("]"));
    // Qt warns when a window is marked modified without the [*] placeholder in its title, so the
    // title is checked as well.
    setWindowModified(frame->isWindowModified() && windowTitle().contains(QStringLiteral("[*]")));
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
    // Deleting an action also takes it out of the menu, so the former separator and window entries
    // are gone before new ones are added.
    qDeleteAll(m_windowListActions);
    m_windowListActions.clear();
    const QList<CChildFrame*> frames = GetChildFrames();
    if (frames.isEmpty())
        return;
    m_windowListActions << m_windowMenu->addSeparator();
    CChildFrame* active = GetActiveChildFrame();
    for (int i = 0; i < frames.size() && i < kMaxListedWindows; ++i) {
        CChildFrame* frame = frames.at(i);
        QString title = frame->GetTitleText();
        // A single & would mark a menu key. A second window titled "A&B" is listed as "&2 A&&B"
        // and shown as "2 A&B".
        title.replace(u'&', QStringLiteral("&&"));
        QAction* action = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(title));
        action->setCheckable(true);
        action->setChecked(frame == active);
        action->setStatusTip(QStringLiteral("Activate this window"));
        connect(action, &QAction::triggered, this, [this, frame] {
            // The frame may have been closed since the menu was filled, so the kept pointer is
            // only compared with the present frames before it is used.
            if (GetChildFrames().contains(frame))
                ActivateFrame(frame);
        });
        m_windowListActions << action;
    }
}

void CMainFrame::UpdateIndicators()
{
    m_indicatorUpdatePending = false;
    for (int i = 0; i < m_indicators.size(); ++i) {
        const std::optional<bool> on = LockKeyState(kIndicators[i].key);
        // A lock key whose state cannot be told is shown as off.
        m_indicators.at(i)->setText(on.value_or(false) ? QString::fromLatin1(kIndicators[i].text) : QString());
    }
}

bool CMainFrame::HandleWorkspaceDrop(QEvent* event)
{
    auto* drop = static_cast<QDropEvent*>(event);
    QStringList paths;
    if (drop->mimeData() && drop->mimeData()->hasUrls())
        for (const QUrl& url : drop->mimeData()->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
    if (paths.isEmpty()) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (event->type() == QEvent::Drop && m_app && m_app->GetDocManager()) {
        // After the drop has ended, so that a message about a file does not stand in its way.
        QTimer::singleShot(0, this, [this, paths] {
            for (const QString& path : paths)
                if (m_app && m_app->GetDocManager())
                    m_app->GetDocManager()->OpenDocumentFile(path);
        });
    }
    return true;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (m_mdiArea && watched == m_mdiArea->viewport()
        && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop))
        return HandleWorkspaceDrop(event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (HandleWindowKey(watched, static_cast<QKeyEvent*>(event))
            || SwallowDisabledShortcut(watched, static_cast<QKeyEvent*>(event)))
            return true;
        ScheduleUpdate();
        break;
    case QEvent::FocusOut:
        if (KeepSelectionForMenuBar(watched, static_cast<QFocusEvent*>(event)))
            return true;
        break;
    case QEvent::Hide:
        if (auto* widget = qobject_cast<QWidget*>(watched);
            widget && widget != this && (widget->windowType() == Qt::Dialog || widget->windowType() == Qt::Sheet))
            QTimer::singleShot(0, this, &CMainFrame::ReturnKeyboardFromDialog);
        break;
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

bool CMainFrame::KeepSelectionForMenuBar(QObject* receiver, QFocusEvent* focus)
{
    // The menu bar takes the keyboard while a menu is opened with Alt, and a text field would drop
    // its selection on the way: it is told the focus went to a popup, which it keeps it for, so
    // that Cut and Copy in the menu act on what the user selected.
    auto* field = qobject_cast<QLineEdit*>(receiver);
    if (!field || focus->reason() != Qt::MenuBarFocusReason || field->window() != this)
        return false;
    QFocusEvent asForPopup(QEvent::FocusOut, Qt::PopupFocusReason);
    // This event passes through the same filter again, but its reason is no longer the menu bar,
    // so it goes on to the field. The original event is dropped, or the field would clear its
    // selection after all.
    QCoreApplication::sendEvent(field, &asForPopup);
    return true;
}

void CMainFrame::ReturnKeyboardFromDialog()
{
    // A window manager activates the window below a dialog that closes; on a display without
    // one the keyboard would go nowhere until the user clicks. The dialog still open below
    // (a prompt's own question closed), else this window, is activated.
    if (!isVisible() || isMinimized())
        return;
    QWidget* target = QApplication::activeModalWidget();
    if (!target || !target->isVisible())
        target = this;
    const QWidget* active = QApplication::activeWindow();
    // Another visible window that is already active keeps the keyboard, so a user who has moved on
    // is not pulled back.
    if (active == target || (active && active->isVisible()))
        return;
    target->activateWindow();
}

bool CMainFrame::HandleWindowKey(QObject* receiver, QKeyEvent* key)
{
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget)
        return false;
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    QWidget* window = widget->window();
    // Shift+F10 asks the widget with the focus for its context menu, as the Menu key does, in
    // every window but a popup (an open menu keeps its keys).
    if (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) {
        if (window->windowType() == Qt::Popup || !window->windowHandle())
            return false;
        if (!key->isAutoRepeat()) {
            QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QPoint(), modifiers);
            QCoreApplication::sendEvent(window->windowHandle(), &request);
        }
        return true;
    }
    if (window != this)
        return false;
    if (key->key() == Qt::Key_F10 && modifiers == Qt::NoModifier) {
        if (!key->isAutoRepeat())
            ToggleMenuBarKeyboard();
        return true;
    }
    // The document windows' own keys.
    CChildFrame* frame = GetActiveChildFrame();
    if (!frame)
        return false;
    if (key->key() == Qt::Key_F4 && modifiers == Qt::ControlModifier) {
        frame->close();
        return true;
    }
    // Ctrl+Tab is Ctrl+F6 as well; the MDI area's own Ctrl+Tab would only ever go back and forth
    // between the two windows used last.
    const bool ctrl = modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
    if (ctrl && (key->key() == Qt::Key_F6 || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
        ActivateNextWindow(!(modifiers & Qt::ShiftModifier) && key->key() != Qt::Key_Backtab);
        return true;
    }
    return false;
}

void CMainFrame::ToggleMenuBarKeyboard()
{
    // The menu bar takes and gives back the keyboard when it sees Alt pressed and released on its
    // own in this window; F10 plays that to it. The event of a modifier key reports the state
    // after it: Alt down for the press, up for the release.
    QMenuBar* bar = menuBar();
    if (!bar->isVisible() || bar->actions().isEmpty())
        return;
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(this, &release);
}

bool CMainFrame::SwallowDisabledShortcut(QObject* receiver, QKeyEvent* key)
{
    // A menu key whose command is disabled is used up, as an accelerator is: it never reaches
    // the key handling of the view that has the focus (Shift+Delete is Cut, not Delete).
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || widget->window() != this)
        return false;
    const unsigned id = CommandOfKey(key->keyCombination());
    if (id == 0)
        return false;
    const bool enabled = IsCommandEnabled(id);
    QAction* action = GetAction(id);
    // The actions are refreshed once the events waiting have been handled; a key that came
    // before that (typed quickly after a selection change) finds its action still disabled,
    // and is carried out here by the state of now.
    if (enabled && !(action && !action->isEnabled()))
        return false;
    // A widget that claims the key ahead of the menus keeps it (the hex editor's Ctrl+A, C, V).
    QKeyEvent probe(QEvent::ShortcutOverride, key->key(), key->modifiers(), key->nativeScanCode(),
                    key->nativeVirtualKey(), key->nativeModifiers(), key->text(), key->isAutoRepeat(),
                    static_cast<quint16>(key->count()));
    probe.ignore();
    QCoreApplication::sendEvent(widget, &probe);
    if (probe.isAccepted())
        return false;
    key->accept();
    if (enabled)
        RouteCommand(id);
    return true;
}

void CMainFrame::SaveLayout() const
{
    std::unique_ptr<QSettings> profile = CPLOVEXApp::OpenProfile();
    profile->beginGroup(QStringLiteral("Layout"));
    profile->setValue(QStringLiteral("Geometry"), saveGeometry());
    profile->setValue(QStringLiteral("State"), saveState());
    const CChildFrame* frame = GetActiveChildFrame();
    const int treeWidth = frame && frame->GetTreeWidth() > 0 ? frame->GetTreeWidth() : CChildFrame::InitialTreeWidth();
    profile->setValue(QStringLiteral("TreeWidth"), treeWidth);
    profile->endGroup();
    profile->sync();
}

void CMainFrame::RestoreLayout()
{
    std::unique_ptr<QSettings> profile = CPLOVEXApp::OpenProfile();
    profile->beginGroup(QStringLiteral("Layout"));
    // What cannot be read leaves the first-run layout.
    if (profile->contains(QStringLiteral("Geometry")))
        (void)restoreGeometry(profile->value(QStringLiteral("Geometry")).toByteArray());
    if (profile->contains(QStringLiteral("State")))
        (void)restoreState(profile->value(QStringLiteral("State")).toByteArray());
    if (profile->contains(QStringLiteral("TreeWidth")))
        CChildFrame::SetInitialTreeWidth(profile->value(QStringLiteral("TreeWidth")).toInt());
    profile->endGroup();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    CDocManagerEx* manager = m_app ? m_app->GetDocManager() : nullptr;
    if (manager && !manager->SaveAllModified()) {
        event->ignore();
        return;
    }
    SaveLayout();
    if (manager)
        manager->CloseAllDocuments();
    event->accept();
}
