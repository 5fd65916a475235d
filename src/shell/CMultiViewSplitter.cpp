/*
 * Keeps one row of panes, shows one registered view per pane, and lets keys or the mouse move the
 * first bar. CreateStatic has to run first, because the view calls look their pane up in m_panes.
 * Switching views hides the old one, then shows the new one: the child id moves from one to the
 * other, and LayoutPane sizes only the widget that carries it. While the bar is tracked, the
 * splitter grabs keyboard and mouse and filters the whole application's events, and EndTracking
 * undoes all of that.
 */
#include "shell/CMultiViewSplitter.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "uibase/CView.h"

namespace {

const char* const kChildIdProperty = "corvaneChildId";

// Keyboard steps of the tracked bar: a key press moves it by this much, with Ctrl by one pixel.
constexpr int kTrackStepPx = 8;

} // namespace

CMultiViewSplitter::CMultiViewSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent)
{
    setChildrenCollapsible(true);
}

CMultiViewSplitter::~CMultiViewSplitter() = default;

bool CMultiViewSplitter::CreateStatic(int rows, int cols)
{
    if (rows != 1 || cols < 1 || !m_panes.empty())
        return false;
    for (int col = 0; col < cols; ++col) {
        auto* pane = new QWidget(this);
        // The filter lets eventFilter see the pane's Resize events; without it the shown view
        // would keep its old size when the bar moves.
        pane->installEventFilter(this);
        addWidget(pane);
        // The first column has stretch 0, so it keeps its width when the splitter grows and the
        // others share the gain.
        setStretchFactor(col, col == 0 ? 0 : 1);
        m_panes.push_back(pane);
    }
    return true;
}

QWidget* CMultiViewSplitter::GetPane(int row, int col) const
{
    if (row != 0 || col < 0 || col >= GetColumnCount())
        return nullptr;
    return m_panes[static_cast<size_t>(col)];
}

int CMultiViewSplitter::GetChildId(const QWidget* view)
{
    return view ? view->property(kChildIdProperty).toInt() : 0;
}

void CMultiViewSplitter::SetChildId(QWidget* view, int id) { view->setProperty(kChildIdProperty, id); }

uint32_t CMultiViewSplitter::PaneKey(int row, int col)
{
    // The column goes in the high 16 bits and the row in the low 16, so row 0, column 2 gives
    // 0x00020000.
    return (static_cast<uint32_t>(col) & 0xFFFFu) << 16 | (static_cast<uint32_t>(row) & 0xFFFFu);
}

void CMultiViewSplitter::DecodePaneKey(uint32_t key, int& row, int& col)
{
    // The signed 16-bit casts restore negative values: -1 is stored as 0xFFFF and comes back as
    // -1.
    row = static_cast<int16_t>(key & 0xFFFFu);
    col = static_cast<int16_t>(key >> 16);
}

bool CMultiViewSplitter::CreateView(int row, int col, QWidget* view, QSize initialSize, const CCreateContext& context)
{
    QWidget* pane = GetPane(row, col);
    CView* cview = dynamic_cast<CView*>(view);
    // Nothing has been changed at this point, so on false the view still has its former parent.
    if (!pane || !cview)
        return false;
    view->setParent(pane);
    view->resize(initialSize);
    cview->SetDocument(context.document);
    cview->SetHost(context.host);
    // The id must be set before LayoutPane, which skips a view without it. Column 1 gets 0xE901.
    // The layout then replaces initialSize with the pane's own size.
    SetChildId(view, IdFromRowCol(row, col));
    view->show();
    LayoutPane(pane);
    return true;
}

int CMultiViewSplitter::AddView(int row, int col, const ViewClass& viewClass, const CCreateContext& context, int tag)
{
    QWidget* pane = GetPane(row, col);
    if (!pane)
        return -1;
    // The id is remembered so that a failed creation can bring the old view back.
    const int previous = HidePaneView(row, col);

    QWidget* view = viewClass ? viewClass(pane) : nullptr;
    CView* cview = dynamic_cast<CView*>(view);
    if (!cview) {
        // This also disposes of a widget that was created but is no CView; deleting nullptr does
        // nothing.
        delete view;
        if (previous != -1)
            ShowViewInPane(row, col, previous);
        return -1;
    }
    view->setParent(pane);
    view->resize(10, 10);
    cview->SetDocument(context.document);
    cview->SetHost(context.host);
    cview->SetTag(tag);

    const int id = m_nNextViewId;
    // Both maps must be filled before ShowViewInPane, which finds the view through GetView and
    // would otherwise leave it hidden and without a child id.
    m_mapViewPane[id] = PaneKey(row, col);
    m_mapViews[id] = view;
    ShowViewInPane(row, col, id);
    repaint();
    // The counter advances only on success, so a failed creation uses up no id.
    ++m_nNextViewId;
    return id;
}

bool CMultiViewSplitter::ShowView(int id)
{
    if (!GetView(id))
        return false;
    int row = 0;
    int col = 0;
    GetViewPane(id, row, col);
    // This also works when the view is already the shown one: it loses its child id here and gets
    // it back in the next call.
    HidePaneView(row, col);
    ShowViewInPane(row, col, id);
    RecalcLayout();
    return true;
}

QWidget* CMultiViewSplitter::GetView(int id) const
{
    const auto found = m_mapViews.find(id);
    return found == m_mapViews.end() ? nullptr : found->second;
}

QWidget* CMultiViewSplitter::GetPaneView(int row, int col, int& outId) const
{
    const auto shown = m_mapPaneView.find(PaneKey(row, col));
    if (shown == m_mapPaneView.end())
        return nullptr;
    QWidget* view = GetView(shown->second);
    if (view)
        outId = shown->second;
    return view;
}

int CMultiViewSplitter::HidePaneView(int row, int col)
{
    int id = -1;
    QWidget* view = GetPaneView(row, col, id);
    if (!view)
        return -1;
    // With id 0 the view drops out of LayoutPane. The pane's entry in m_mapPaneView stays, so
    // GetPaneView finds this id until another view takes its place.
    SetChildId(view, 0);
    view->hide();
    return id;
}

// Does not hide the view shown before; callers run HidePaneView first, or two views would carry
// the same child id.
void CMultiViewSplitter::ShowViewInPane(int row, int col, int id)
{
    m_mapPaneView[PaneKey(row, col)] = id;
    QWidget* view = GetView(id);
    if (!view)
        return;
    SetChildId(view, IdFromRowCol(row, col));
    // The layout comes before show, so the view appears at its final size.
    LayoutPane(GetPane(row, col));
    view->show();
}

void CMultiViewSplitter::GetViewPane(int id, int& outRow, int& outCol) const
{
    const auto found = m_mapViewPane.find(id);
    if (found != m_mapViewPane.end())
        DecodePaneKey(found->second, outRow, outCol);
}

void CMultiViewSplitter::SetColumnInfo(int col, int idealWidth, int minWidth)
{
    QWidget* pane = GetPane(0, col);
    if (!pane)
        return;
    pane->setMinimumWidth(minWidth);
    // Only a column without a minimum width may be collapsed to nothing by dragging the bar.
    setCollapsible(col, minWidth == 0);
    m_idealWidths[col] = idealWidth;
    // Before the splitter is visible the wish just waits in m_idealWidths, and resizeEvent applies
    // it.
    if (width() > 0 && isVisible())
        ApplyIdealWidths();
}

// Gives the columns with an ideal width that width and the rest of the room to the others.
void CMultiViewSplitter::ApplyIdealWidths()
{
    if (m_idealWidths.empty() || GetColumnCount() < 2)
        return;
    QList<int> widths(GetColumnCount(), 0);
    // Handles take part of the width: at width 1000 with three columns and 4-pixel handles, 992
    // remain. An ideal width of 200 for column 0 leaves 792, so the other two get 396 each.
    int room = width() - handleWidth() * (GetColumnCount() - 1);
    int flexible = 0;
    for (int col = 0; col < GetColumnCount(); ++col) {
        const auto ideal = m_idealWidths.find(col);
        if (ideal != m_idealWidths.end()) {
            // Columns are served from left to right; one that wants more than is left gets the
            // rest, and later ones get 0.
            widths[col] = qMin(ideal->second, qMax(0, room));
            room -= widths[col];
        } else {
            ++flexible;
        }
    }
    for (int col = 0; col < GetColumnCount(); ++col)
        if (!m_idealWidths.count(col))
            widths[col] = qMax(0, room / qMax(1, flexible));
    // Each wish is applied once, so later resizes do not override where the user has put the bar.
    m_idealWidths.clear();
    setSizes(widths);
}

void CMultiViewSplitter::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    if (width() > 0)
        ApplyIdealWidths();
}

void CMultiViewSplitter::RecalcLayout()
{
    for (QWidget* pane : m_panes)
        LayoutPane(pane);
}

void CMultiViewSplitter::LayoutPane(QWidget* pane)
{
    if (!pane)
        return;
    // During tracking, eventFilter also passes in widgets that are not panes. The search then
    // yields the column count, one past the last pane, and its id matches no view shown in a pane.
    const int col = static_cast<int>(std::find(m_panes.begin(), m_panes.end(), pane) - m_panes.begin());
    const int paneId = IdFromRowCol(0, col);
    for (QObject* child : pane->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() && GetChildId(widget) == paneId)
            widget->setGeometry(pane->rect());
    }
}

bool CMultiViewSplitter::eventFilter(QObject* watched, QEvent* event)
{
    // While the bar is tracked it holds the keyboard and the mouse; a menu or dialog that opens
    // (by a shortcut, or from elsewhere) would get neither, so the tracking ends first.
    if (m_tracking && event->type() == QEvent::Show)
        if (auto* shown = qobject_cast<QWidget*>(watched); shown && shown->isWindow() && shown != window())
            EndTracking(false);
    if (event->type() == QEvent::Resize)
        if (auto* pane = qobject_cast<QWidget*>(watched))
            LayoutPane(pane);
    return QSplitter::eventFilter(watched, event);
}

void CMultiViewSplitter::DoKeyboardSplit()
{
    if (GetColumnCount() < 2 || m_tracking)
        return;
    m_tracking = true;
    m_sizesBeforeTracking = sizes();
    QWidget* focus = QApplication::focusWidget();
    // A focus widget outside the splitter is not remembered, and EndTracking then leaves the focus
    // alone. The QPointer turns null if the view is destroyed meanwhile.
    m_focusBeforeTracking = focus && isAncestorOf(focus) ? focus : nullptr;
    // Menus and dialogs are not children of the panes, so only a filter on the application sees
    // them being shown.
    qApp->installEventFilter(this);
    setFocus(Qt::OtherFocusReason);
    grabKeyboard();
    grabMouse(QCursor(Qt::SplitHCursor));
    // The pointer starts on the middle of the bar, so the first mouse move does not make it jump:
    // with a first pane of 200 and a handle of 4 it is put at x 202, which mouseMoveEvent turns
    // back into 200.
    QCursor::setPos(mapToGlobal(QPoint(sizes().constFirst() + handleWidth() / 2, height() / 2)));
}

// Moves the bar after the first pane to barX, keeping the other columns' widths.
void CMultiViewSplitter::MoveBar(int barX)
{
    QList<int> widths = sizes();
    if (widths.size() < 2)
        return;
    const int total = widths[0] + widths[1];
    // The bar stays within the first two columns: if they total 600, a barX of 700 asks for 600
    // and 0.
    widths[0] = qBound(0, barX, total);
    widths[1] = total - widths[0];
    setSizes(widths);
    RecalcLayout();
}

void CMultiViewSplitter::EndTracking(bool accept)
{
    // hideEvent calls this whether or not the bar is tracked, so it must do nothing when idle.
    if (!m_tracking)
        return;
    // Cleared first, so that events caused by the steps below cannot end the tracking a second
    // time.
    m_tracking = false;
    qApp->removeEventFilter(this);
    releaseKeyboard();
    releaseMouse();
    if (!accept) {
        setSizes(m_sizesBeforeTracking);
        RecalcLayout();
    }
    // The view that had the keyboard before gets it back.
    if (QWidget* focus = m_focusBeforeTracking.data(); focus && focus->isVisible())
        focus->setFocus(Qt::OtherFocusReason);
    m_focusBeforeTracking = nullptr;
}

void CMultiViewSplitter::hideEvent(QHideEvent* event)
{
    // A bar that cannot be seen must not keep the keyboard and the mouse.
    EndTracking(false);
    QSplitter::hideEvent(event);
}

void CMultiViewSplitter::keyPressEvent(QKeyEvent* event)
{
    if (!m_tracking) {
        QSplitter::keyPressEvent(event);
        return;
    }
    const int step = event->modifiers() & Qt::ControlModifier ? 1 : kTrackStepPx;
    switch (event->key()) {
    case Qt::Key_Left:
        MoveBar(sizes().constFirst() - step);
        break;
    case Qt::Key_Right:
        MoveBar(sizes().constFirst() + step);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EndTracking(true);
        break;
    case Qt::Key_Escape:
        EndTracking(false);
        break;
    default:
        break;
    }
    // Every key is used up while tracking, even one without a meaning here, so none reaches a
    // parent widget.
    event->accept();
}

void CMultiViewSplitter::mousePressEvent(QMouseEvent* event)
{
    if (!m_tracking) {
        QSplitter::mousePressEvent(event);
        return;
    }
    // A button other than the left one restores the old sizes.
    EndTracking(event->button() == Qt::LeftButton);
    event->accept();
}

void CMultiViewSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_tracking) {
        QSplitter::mouseMoveEvent(event);
        return;
    }
    MoveBar(event->position().toPoint().x() - handleWidth() / 2);
    event->accept();
}
