#pragma once
#include <QDockWidget>
#include <QPointer>
#include <atomic>
#include <thread>
#include <vector>

#include "checks/Lint.h"
#include "shell/CChildFrame.h"

class CMainFrame;
class QTreeWidget;
class QTreeWidgetItem;

// The "Problems" dock under the document area: the findings of the checks on the active
// document, one row each with an icon by level, refreshed after each change. Double-clicking a
// row selects its item in the document window's contents tree.
//
// The checks run on a thread of their own, on a copy of the document taken when they start, so
// that the document goes on changing meanwhile; their findings are shown when they come back,
// unless something asked for the checks again in the meantime (the document or the active window
// changed, the index was rebuilt): then they are dropped, and a run of the newer state follows.
class CProblemsPane : public QDockWidget {
    Q_OBJECT
public:
    explicit CProblemsPane(CMainFrame* mainFrame);
    ~CProblemsPane() override;

    // Runs the checks again on the next turn of the event loop (several requests make one run),
    // while the pane is shown; a hidden pane is checked when it is shown.
    void ScheduleRefresh();
    // Starts the checks of the active document now, on their thread.
    void RefreshInBackground();
    // Runs the checks on the active document now, on this thread, and shows their findings.
    void Refresh();
    // The index of installed objects changed: on the next turn of the event loop, only the checks
    // that use it run again, while the pane is shown and its findings are of the active document
    // (else all of them run).
    void ScheduleIndexRefresh();
    // Whether checks started on their thread have not yet come back.
    bool IsChecking() const { return m_worker.joinable(); }

    const std::vector<tag_FINDING>& GetFindings() const { return m_findings; }
    QTreeWidget* GetList() const { return m_list; }
    // The window whose document the findings are of; nullptr when there is none.
    CChildFrame* GetCheckedFrame() const { return m_frame; }
    // Selects the item of finding row in the tree of the checked window.
    void SelectFindingItem(int row);

    static QIcon LevelIcon(FindingLevel level);

signals:
    // The list shows other findings than before.
    void FindingsShown();

private:
    // In the order in which a later request takes in an earlier one.
    enum class RunKind { None, IndexChecks, Whole };

    void StartRun(RunKind kind);
    void OnRunDone(quint64 run, std::vector<tag_FINDING> findings);
    // Shows findings of frame's document; a list that would not change is left alone.
    void TakeFindings(CChildFrame* frame, std::vector<tag_FINDING> findings);
    void ShowFindings();
    void OnItemActivated(QTreeWidgetItem* item);

    CMainFrame* m_mainFrame;
    QTreeWidget* m_list;
    QPointer<CChildFrame> m_frame;
    std::vector<tag_FINDING> m_findings;
    bool m_refreshPending = false;
    bool m_indexRefreshPending = false;

    std::thread m_worker;
    std::atomic<bool> m_postFailed{false}; // the worker ended without posting its findings
    quint64 m_run = 0;                     // the newest run; the findings of an older one are dropped
    RunKind m_runKind = RunKind::None;     // of the run on its way
    QPointer<CChildFrame> m_runFrame;      // whose document it checks
    RunKind m_queued = RunKind::None;      // asked for while a run was on its way
};
