#pragma once
#include <QDockWidget>
#include <QPointer>
#include <vector>

#include "checks/Lint.h"
#include "shell/CChildFrame.h"

class CMainFrame;
class QTreeWidget;
class QTreeWidgetItem;

// The "Problems" dock under the document area: the findings of the checks on the active
// document, one row each with an icon by level, refreshed after each change. Double-clicking a
// row selects its item in the document window's contents tree.
class CProblemsPane : public QDockWidget {
    Q_OBJECT
public:
    explicit CProblemsPane(CMainFrame* mainFrame);

    // Runs the checks again on the next turn of the event loop (several requests make one run),
    // while the pane is shown; a hidden pane is checked when it is shown.
    void ScheduleRefresh();
    // Runs the checks on the active document now.
    void Refresh();
    // The index of installed objects changed: on the next turn of the event loop, only the checks
    // that use it run again, while the pane is shown and its findings are of the active document
    // (else all of them run).
    void ScheduleIndexRefresh();

    const std::vector<tag_FINDING>& GetFindings() const { return m_findings; }
    QTreeWidget* GetList() const { return m_list; }
    // The window whose document the findings are of; nullptr when there is none.
    CChildFrame* GetCheckedFrame() const { return m_frame; }
    // Selects the item of finding row in the tree of the checked window.
    void SelectFindingItem(int row);

    static QIcon LevelIcon(FindingLevel level);

private:
    void RefreshIndexFindings();
    void ShowFindings();
    void OnItemActivated(QTreeWidgetItem* item);

    CMainFrame* m_mainFrame;
    QTreeWidget* m_list;
    QPointer<CChildFrame> m_frame;
    std::vector<tag_FINDING> m_findings;
    bool m_refreshPending = false;
    bool m_indexRefreshPending = false;
};
