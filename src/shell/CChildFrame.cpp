#include "shell/CChildFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QTimer>

#include "checks/MemberFiles.h"
#include "document/CPLOVEXDoc.h"
#include "framework/CDocument.h"
#include "framework/Messages.h"
#include "shell/CCreateContext.h"
#include "shell/CDocTemplate.h"
#include "shell/CMainFrame.h"
#include "shell/CMultiViewSplitter.h"
#include "shell/CObjectIndexLoader.h"
#include "shell/EditorSettings.h"
#include "shell/CommandTable.h"
#include "shell/RightViews.h"
#include "uibase/CCmdUI.h"
#include "uibase/CView.h"
#include "uibase/CommandIds.h"
#include "uibase/QtPaths.h"
#include "views/CLeftView.h"
#include "views/CViewDat.h"

namespace {

constexpr int kTreeWidthPx = 180;

// Gives the focus to the view, or to its first child that takes it when the view itself does not.
void FocusView(QWidget* view)
{
    // A view that takes the focus itself is the simple case; the search below serves views that
    // are mere containers of controls.
    if (view->focusPolicy() != Qt::NoFocus) {
        view->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The focus chain is a ring through the whole window, so the walk ends when it is back at the
    // view, and widgets outside the view are skipped. isVisibleTo asks whether the widget would
    // show if the view did, so the search also works before the window is on screen.
    for (QWidget* w = view->nextInFocusChain(); w && w != view; w = w->nextInFocusChain()) {
        if (view->isAncestorOf(w) && w->isVisibleTo(view) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // With no child to take it, the request goes to the view itself, which at least leaves the
    // choice to Qt.
    view->setFocus(Qt::OtherFocusReason);
}

} // namespace

CChildFrame::CChildFrame(CMainFrame* mainFrame, CDocTemplate* docTemplate, CDocument* document,
                         ChildFrameServices services)
    : m_mainFrame(mainFrame), m_docTemplate(docTemplate), m_document(document), m_settings(services.settings),
      m_indexLoader(services.indexLoader)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The window's own menu gives up the keys of the program's commands (its Close would take
    // Ctrl+W from File > Close, and two owners of a key leave it doing nothing).
    if (QMenu* menu = systemMenu())
        for (QAction* action : menu->actions()) {
            QList<QKeySequence> keys = action->shortcuts();
            keys.removeIf([](const QKeySequence& key) { return key.count() == 1 && CommandOfKey(key[0]) != 0; });
            action->setShortcuts(keys);
        }
    m_focusConnection =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
    // What the package header view tells of a member grows once the index is built.
    if (m_indexLoader)
        connect(m_indexLoader, &CObjectIndexLoader::Finished, this,
                [this] { RefreshPackageDetails(false); });
    if (m_document)
        m_modifiedObserver = m_document->AddModifiedObserver([this](bool modified) {
            setWindowModified(modified);
            if (m_mainFrame)
                m_mainFrame->UpdateFrameTitle();
        });
    // Undo and Redo name the step they would take, whatever made it.
    if (m_mainFrame)
        m_historyObserver.Attach(GetTemplateDocument(), [this](const DocumentChange& change) {
            if (change.what == DocumentChange::What::HistoryChanged)
                m_mainFrame->ScheduleUpdate();
        });
}

CChildFrame::~CChildFrame()
{
    // The document is used here, so it must outlive its frames.
    if (m_document)
        m_document->RemoveModifiedObserver(m_modifiedObserver);
    // The base class destroys the views, which moves the focus: this part is gone by then.
    disconnect(m_focusConnection);
}

bool CChildFrame::OnCreateClient(const CCreateContext& context)
{
    m_wndSplitter = new CMultiViewSplitter(this);
    if (!m_wndSplitter->CreateStatic(1, 2)) {
        // The null pointer marks a frame without panes, which the other methods test before they
        // use the splitter.
        delete m_wndSplitter;
        m_wndSplitter = nullptr;
        return false;
    }
    setWidget(m_wndSplitter);

    // The tree counts as active from the start, so GetActiveView has an answer before the focus
    // has ever moved.
    m_leftView = new CLeftView(m_wndSplitter->GetPane(0, 0));
    m_wndSplitter->CreateView(0, 0, m_leftView, QSize(100, 100), context);
    m_activeView = m_leftView;

    // The editors all share pane (0, 1), where one is shown at a time. The id AddView returns is
    // stored by role, because callers name a role and the splitter knows only ids.
    for (const RightViewEntry& entry : RightViews())
        m_viewIds[entry.kind] = m_wndSplitter->AddView(0, 1, entry.create, context, entry.tag);

    m_wndSplitter->SetColumnInfo(0, kTreeWidthPx, 0);
    return true;
}

void CChildFrame::InitialUpdate()
{
    for (CView* view : GetViews())
        view->OnInitialUpdate();
    if (m_leftView)
        m_leftView->SelectFirstItem();
}

void CChildFrame::ShowRightView(RightViewKind kind)
{
    // A role without a view gives -1, which is stored too; GetCurrentView then returns nullptr
    // instead of the editor shown before.
    const int id = GetViewId(kind);
    if (m_wndSplitter)
        m_wndSplitter->ShowView(id);
    m_currentViewId = id;
}

CView* CChildFrame::GetCurrentView() const
{
    if (m_currentViewId == -1 || !m_wndSplitter)
        return nullptr;
    return dynamic_cast<CView*>(m_wndSplitter->GetView(m_currentViewId));
}

void CChildFrame::SetStatusText(const QString& text)
{
    if (m_mainFrame)
        m_mainFrame->SetStatusText(text);
}

QString CChildFrame::GetLastDir() const
{
    return m_settings ? m_settings->lastDir : QString();
}

std::shared_ptr<const CObjectIndex> CChildFrame::GetObjectIndex() const
{
    return m_indexLoader ? m_indexLoader->GetIndex() : nullptr;
}

void CChildFrame::RefreshPackageDetails(bool withStatus)
{
    // The tree is refreshed only on request, because doing so also sets the status text; the
    // package header view is refreshed either way.
    if (withStatus && m_leftView)
        m_leftView->RefreshSelectedPackage();
    if (auto* view = m_wndSplitter ? dynamic_cast<CViewDat*>(m_wndSplitter->GetView(GetViewId(RightViewKind::PackageHeader)))
                                   : nullptr)
        view->Refresh();
}

void CChildFrame::OnFindMemberFiles()
{
    CPLOVEXDoc* document = GetTemplateDocument();
    if (!document)
        return;
    // The shared pointer keeps the index alive for the whole search, even if the loader should
    // drop its own.
    const std::shared_ptr<const CObjectIndex> index = GetObjectIndex();
    if (!index) {
        ShowMessage("The installed objects are still being indexed. Try again when the status bar tells how many "
                    "were found.");
        return;
    }
    const tag_MEMBERFILES result = FindMemberFiles(*document, *index);
    // Every window on the document shows the files found; this one names the selected one's.
    const std::vector<CChildFrame*> frames = m_docTemplate ? m_docTemplate->GetFrames(m_document)
                                                           : std::vector<CChildFrame*>{this};
    for (CChildFrame* frame : frames)
        if (frame != this)
            frame->RefreshPackageDetails(false);
    // This frame comes last and with the status text, after the others were refreshed silently;
    // the message box opens once the windows are up to date.
    RefreshPackageDetails(true);
    ShowMessage(MemberFilesMessage(result));
}

CPLOVEXDoc* CChildFrame::GetTemplateDocument() const { return dynamic_cast<CPLOVEXDoc*>(m_document); }

int CChildFrame::GetViewId(RightViewKind kind) const
{
    // A role that was never added reads as -1, the same value as a view that failed.
    const auto found = m_viewIds.find(kind);
    return found == m_viewIds.end() ? -1 : found->second;
}

std::vector<CView*> CChildFrame::GetViews() const
{
    std::vector<CView*> views;
    // The tree goes in first, which InitialUpdate relies on for its order. Editors that could not
    // be created are left out, so callers get no null entries.
    if (m_leftView)
        views.push_back(m_leftView);
    if (!m_wndSplitter)
        return views;
    for (const RightViewEntry& entry : RightViews())
        if (auto* view = dynamic_cast<CView*>(m_wndSplitter->GetView(GetViewId(entry.kind))))
            views.push_back(view);
    return views;
}

bool CChildFrame::IsShownView(const CView* view) const
{
    if (!view)
        return false;
    // The pointer is only compared until it turns up in the list, so a view the frame does not
    // hold is never dereferenced. isHidden looks at the widget's own state and not at its parents,
    // so the shown editor of a minimised window still counts as shown.
    for (CView* candidate : GetViews())
        if (candidate == view)
            return !candidate->GetWidget()->isHidden();
    return false;
}

CView* CChildFrame::GetActiveView() const
{
    // m_activeView may name an editor that was switched away since; the tree stands in for it
    // without the record being changed.
    if (IsShownView(m_activeView))
        return m_activeView;
    return m_leftView;
}

void CChildFrame::SetActiveView(CView* view, bool giveFocus)
{
    // The view is recorded before the focus moves, so it is active even when no widget takes the
    // focus. When one does, OnFocusChanged runs and works out the view again from that widget.
    m_activeView = view;
    if (giveFocus && view)
        FocusView(view->GetWidget());
}

void CChildFrame::OnFocusChanged(QWidget* now)
{
    // The focus widget is null when the application loses the focus. Ignoring that, and widgets of
    // other windows, keeps the last view so that it is still active on return.
    if (!now || !isAncestorOf(now))
        return;
    if (CView* view = FindView(now); view && IsShownView(view))
        m_activeView = view;
}

void CChildFrame::ActivateNextPane(bool forward)
{
    // With one tree and one shown editor, next and previous both lead to the other pane.
    Q_UNUSED(forward);
    // The tree is the target unless it is active itself: from an editor the move goes to the tree,
    // from the tree to whichever editor the right pane shows. If the pane has none, nothing
    // changes.
    CView* other = m_leftView;
    if (GetActiveView() == m_leftView && m_wndSplitter) {
        int shownId = -1;
        other = dynamic_cast<CView*>(m_wndSplitter->GetPaneView(0, 1, shownId));
    }
    if (other)
        SetActiveView(other);
}

void CChildFrame::SetWindowNumber(int number)
{
    m_windowNumber = number;
    UpdateFrameTitle();
}

QString CChildFrame::GetTitleText() const
{
    QString title = m_document ? FromStdPath(m_document->GetTitle()) : QString();
    // A document titled "park.dat" in window 2 reads "park.dat:2"; number 0 adds nothing.
    if (m_windowNumber > 0)
        title += QStringLiteral(":%1").arg(m_windowNumber);
    return title;
}

void CChildFrame::UpdateFrameTitle()
{
    // A "[*]" of the title itself is doubled so that it reads as written.
    QString title = GetTitleText();
    // Qt reads a pair of "[*]" as literal text and a single one as the mark. A title "a[*]" thus
    // becomes "a[*][*]", and the "[*]" appended below stays the odd one out, where the mark
    // appears.
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(title + QStringLiteral("[*]"));
    // The flag is set after the title because Qt needs the place for the mark in the title when a
    // window is modified.
    setWindowModified(m_document && m_document->IsModified());
}

bool CChildFrame::OnCommand(unsigned id)
{
    // True means the id belongs to this window, even when there was nothing to do, as with a split
    // without a splitter; false leaves it unhandled.
    switch (id) {
    case ID_WINDOW_SPLIT:
        if (m_wndSplitter)
            m_wndSplitter->DoKeyboardSplit();
        return true;
    case ID_NEXT_PANE:
        ActivateNextPane(true);
        return true;
    case ID_PREV_PANE:
        ActivateNextPane(false);
        return true;
    case ID_EDIT_FIND_MEMBER_FILES:
        OnFindMemberFiles();
        return true;
    default:
        return false;
    }
}

void CChildFrame::OnUpdateCommand(CCmdUI& cmd)
{
    switch (cmd.GetId()) {
    case ID_WINDOW_SPLIT:
    case ID_NEXT_PANE:
    case ID_PREV_PANE:
        // A minimised window shows no splitter bar to move and no pane to type into.
        cmd.Enable(m_wndSplitter != nullptr && !isMinimized());
        break;
    case ID_EDIT_FIND_MEMBER_FILES: {
        // For a group with a member that has no file, such as one opened from an object file.
        const CPLOVEXDoc* document = GetTemplateDocument();
        bool pathless = false;
        if (document && DescribeObjectType(document->GetType()).hasMembers)
            for (const auto& entry : document->GetPackageList())
                pathless = pathless || !entry->HasPath();
        cmd.Enable(pathless);
        break;
    }
    default:
        break;
    }
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    // The window is closed through its template, outside this handler, so that the views are
    // destroyed before their document and the question to save can be asked first.
    event->ignore();
    if (!m_docTemplate)
        return;
    // A zero timer fires once control is back in the event loop. With this as its context, the
    // call is dropped if the frame is destroyed before then.
    QTimer::singleShot(0, this, [this] { m_docTemplate->CloseFrame(this); });
}
