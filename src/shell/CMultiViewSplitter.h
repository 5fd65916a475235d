#pragma once
#include <QPointer>
#include <QSplitter>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "shell/CCreateContext.h"

// A static splitter of one row whose panes each hold a stack of views, switched by view id.
// Views are child widgets of their pane and are destroyed with the splitter; the maps only refer
// to them. The view shown in a pane carries the pane's child id (IdFromRowCol), every hidden view
// carries 0, and only the view carrying the pane's id is laid out to fill the pane.
class CMultiViewSplitter : public QSplitter {
    Q_OBJECT
public:
    // Creates a view widget with the given parent, or returns nullptr when it cannot.
    using ViewClass = std::function<QWidget*(QWidget* parent)>;

    static constexpr int kPaneFirstId = 0xE900;

    explicit CMultiViewSplitter(QWidget* parent = nullptr);
    ~CMultiViewSplitter() override;

    // Lays out rows by cols panes. Only one row is supported; false for anything else or when the
    // splitter already has its panes.
    bool CreateStatic(int rows, int cols);
    int GetRowCount() const { return m_panes.empty() ? 0 : 1; }
    int GetColumnCount() const { return static_cast<int>(m_panes.size()); }

    // Places a view directly in a pane, outside the maps, and gives it the pane's id. The view
    // must be a CView; it is attached to the context's document and host.
    bool CreateView(int row, int col, QWidget* view, QSize initialSize, const CCreateContext& context);

    // Registers a new view of viewClass in the pane and shows it; -1 when it cannot be created,
    // in which case the view shown before is shown again.
    int AddView(int row, int col, const ViewClass& viewClass, const CCreateContext& context, int tag);
    // True when a view with that id exists and is now shown in its pane.
    bool ShowView(int id);
    QWidget* GetView(int id) const;
    // The registered view shown in the pane, or nullptr; outId is set only when one is found.
    QWidget* GetPaneView(int row, int col, int& outId) const;
    // Hides the pane's shown view; its id, or -1 when the pane shows no registered view.
    int HidePaneView(int row, int col);
    void ShowViewInPane(int row, int col, int id);
    // Leaves the outputs untouched for an id that is not registered.
    void GetViewPane(int id, int& outRow, int& outCol) const;

    // The container widget of a pane, or nullptr outside the grid.
    QWidget* GetPane(int row, int col) const;
    void SetColumnInfo(int col, int idealWidth, int minWidth);
    // Sizes the shown view of every pane to its pane.
    void RecalcLayout();

    // Keyboard tracking of the splitter bar: Left and Right move it (Ctrl for single pixels),
    // Return or a left click accepts, Escape or a right click puts it back. A window that opens
    // meanwhile (a menu, a dialog) puts it back too. The focus then returns where it was.
    void DoKeyboardSplit();
    bool IsTracking() const { return m_tracking; }

    static int IdFromRowCol(int row, int col) { return kPaneFirstId + row * 16 + col; }
    // The child id a view carries; 0 for none.
    static int GetChildId(const QWidget* view);
    static uint32_t PaneKey(int row, int col);
    static void DecodePaneKey(uint32_t key, int& row, int& col);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static void SetChildId(QWidget* view, int id);
    void LayoutPane(QWidget* pane);
    void ApplyIdealWidths();
    void MoveBar(int barX);
    void EndTracking(bool accept);

    std::map<int, uint32_t> m_mapViewPane;
    std::map<uint32_t, int> m_mapPaneView;
    std::map<int, QWidget*> m_mapViews;
    int m_nNextViewId = 1;

    std::vector<QWidget*> m_panes;
    std::map<int, int> m_idealWidths;   // column -> width wanted once the splitter has a size
    bool m_tracking = false;
    QList<int> m_sizesBeforeTracking;
    QPointer<QWidget> m_focusBeforeTracking;
};
