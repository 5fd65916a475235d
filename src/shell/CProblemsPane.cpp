#include "shell/CProblemsPane.h"

#include <algorithm>
#include <new>
#include <system_error>

#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

#include "document/CPLOVEXDoc.h"
#include "shell/CChildFrame.h"
#include "shell/CMainFrame.h"
#include "shell/ProblemChecks.h"
#include "views/CLeftView.h"

namespace {

// Finds the tree item a finding is about. For members and sprites the finding's index picks the
// entry; when the index is out of range, or no child shows that entry, the group itself is the
// answer. With two members, an index of -1 or 2 therefore gives the group.
QTreeWidgetItem* TreeItemOf(CLeftView& tree, const CPLOVEXDoc& doc, const tag_FINDING& finding)
{
    switch (finding.item) {
    // A finding about the object as a whole has no item of its own; the caller then just moves to
    // the tree.
    case FindingItem::Object:
        return nullptr;
    case FindingItem::FixedData:
        return tree.GetBinaryDataItem();
    case FindingItem::Strings:
        return tree.GetStringBlocksItem();
    case FindingItem::Members: {
        QTreeWidgetItem* group = tree.GetPackageDatsItem();
        const PackageList& members = doc.GetPackageList();
        if (!group || finding.index < 0 || finding.index >= static_cast<int>(members.size()))
            return group;
        // Compares the objects, not the positions, so the match holds even if the tree shows its
        // children in another order than the list.
        for (int i = 0; i < group->childCount(); ++i)
            if (tree.PackageOf(group->child(i)) == members[static_cast<size_t>(finding.index)].get())
                return group->child(i);
        return group;
    }
    case FindingItem::Sprites: {
        QTreeWidgetItem* group = tree.GetImagesItem();
        const ImageList& sprites = doc.GetImageList();
        if (!group || finding.index < 0 || finding.index >= static_cast<int>(sprites.size()))
            return group;
        // Sprites are matched by object too, for the same reason as the members.
        for (int i = 0; i < group->childCount(); ++i)
            if (tree.SpriteOf(group->child(i)) == sprites[static_cast<size_t>(finding.index)].get())
                return group->child(i);
        return group;
    }
    }
    return nullptr;
}

} // namespace

CProblemsPane::CProblemsPane(CMainFrame* mainFrame)
    : QDockWidget(QStringLiteral("Problems"), mainFrame), m_mainFrame(mainFrame), m_list(new QTreeWidget(this))
{
    // QMainWindow recognises a dock by its object name when it saves and restores the window
    // layout, so changing the name loses the stored place.
    setObjectName(QStringLiteral("ProblemsPane"));
    setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    // DockWidgetFloatable is left out, so the pane can be moved between the allowed areas but not
    // pulled off as a separate window.
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    m_list->setObjectName(QStringLiteral("ProblemsList"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Problem"), QStringLiteral("Rule")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Otherwise the last column would take the spare width. The messages get it instead, and the
    // rule column is as wide as its text.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    setWidget(m_list);
    // Double-click, and Enter for those who use the keyboard.
    connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { OnItemActivated(item); });
    // Qt also sends this when a tabbed dock comes to the front, so the findings are renewed each
    // time the pane comes into sight.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible)
            ScheduleRefresh();
    });
}

QIcon CProblemsPane::LevelIcon(FindingLevel level)
{
    QStyle* style = QApplication::style();
    switch (level) {
    case FindingLevel::Error:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case FindingLevel::Warning:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case FindingLevel::Note:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    }
    return {};
}

CProblemsPane::~CProblemsPane()
{
    // The findings it posts are dropped with the pane.
    if (m_worker.joinable())
        m_worker.join();
}

void CProblemsPane::ScheduleRefresh()
{
    // A hidden pane checks nothing: showing it runs the checks.
    if (m_refreshPending || isHidden())
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        if (!isHidden())
            StartRun(RunKind::Whole);
    });
}

void CProblemsPane::RefreshInBackground()
{
    m_refreshPending = false;
    StartRun(RunKind::Whole);
}

void CProblemsPane::Refresh()
{
    m_refreshPending = false;
    // A run on its way is of an earlier state.
    ++m_run;
    m_queued = RunKind::None;
    CChildFrame* frame = m_mainFrame ? m_mainFrame->GetActiveChildFrame() : nullptr;
    CPLOVEXDoc* doc = frame ? frame->GetTemplateDocument() : nullptr;
    TakeFindings(doc ? frame : nullptr, doc ? LintForEditor(*doc) : std::vector<tag_FINDING>());
}

void CProblemsPane::ScheduleIndexRefresh()
{
    if (m_indexRefreshPending || m_refreshPending || isHidden())
        return;
    m_indexRefreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_indexRefreshPending = false;
        // A whole run waiting, or the pane hidden meanwhile: nothing to do here.
        if (!m_refreshPending && !isHidden())
            StartRun(RunKind::IndexChecks);
    });
}

void CProblemsPane::StartRun(RunKind kind)
{
    if (m_worker.joinable() && m_postFailed)
        m_worker.join(); // its findings never arrive: there was no memory to post them
    if (m_worker.joinable()) {
        // The run on its way checks a state that is no longer the newest: its findings are
        // dropped, and this run starts when it is back. Dropped findings of a whole run leave
        // nothing that the index checks alone could be merged into.
        ++m_run;
        m_queued = std::max({m_queued, kind, m_runKind == RunKind::Whole ? RunKind::Whole : RunKind::None});
        return;
    }
    m_queued = RunKind::None;
    CChildFrame* frame = m_mainFrame ? m_mainFrame->GetActiveChildFrame() : nullptr;
    CPLOVEXDoc* doc = frame ? frame->GetTemplateDocument() : nullptr;
    if (kind == RunKind::IndexChecks) {
        // Every change of the document or of the active window runs all the checks, so the
        // findings are of the document as it is when they are of the active window.
        const bool whole = std::any_of(m_findings.begin(), m_findings.end(),
                                       [](const tag_FINDING& finding) { return finding.rule == "lint-failed"; });
        if (!doc || frame != m_frame || whole)
            kind = RunKind::Whole;
    }
    ++m_run;
    if (!doc) {
        TakeFindings(nullptr, {});
        return;
    }
    std::unique_ptr<CPLOVEXDoc> copy;
    tag_EDITORCHECKS checks;
    try {
        copy = doc->CopyForChecks();
        checks = EditorChecks(*doc, std::string(), kind == RunKind::IndexChecks);
    } catch (const std::bad_alloc&) {
        TakeFindings(frame,
                     {tag_FINDING{"lint-failed", FindingLevel::Error,
                                  "the checks could not be completed (out of memory)", FindingItem::Object, -1}});
        return;
    }
    m_runKind = kind;
    m_runFrame = frame;
    m_postFailed = false;
    const quint64 run = m_run;
    try {
        m_worker = std::thread([this, run, copy = std::move(copy), checks = std::move(checks)]() mutable {
            std::vector<tag_FINDING> findings = LintDocument(*copy, checks.options);
            copy.reset();
            try {
                QMetaObject::invokeMethod(
                    this,
                    [this, run, findings = std::move(findings)]() mutable { OnRunDone(run, std::move(findings)); },
                    Qt::QueuedConnection);
            } catch (...) {
                m_postFailed = true;
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: the checks run here.
        Refresh();
    }
}

void CProblemsPane::OnRunDone(quint64 run, std::vector<tag_FINDING> findings)
{
    if (m_worker.joinable())
        m_worker.join();
    // The findings of a window closed meanwhile are of no document.
    if (run == m_run && m_runFrame)
        TakeFindings(m_runFrame, m_runKind == RunKind::IndexChecks ? MergeIndexFindings(m_findings, std::move(findings))
                                                                   : std::move(findings));
    m_runKind = RunKind::None;
    if (const RunKind queued = m_queued; queued != RunKind::None) {
        m_queued = RunKind::None;
        if (!isHidden())
            StartRun(queued);
    }
}

void CProblemsPane::TakeFindings(CChildFrame* frame, std::vector<tag_FINDING> findings)
{
    // Most edits change no finding: the list of thousands of rows is then left as it is.
    const auto same = [](const tag_FINDING& a, const tag_FINDING& b) {
        return a.level == b.level && a.item == b.item && a.index == b.index && a.rule == b.rule &&
               a.message == b.message;
    };
    const bool unchanged =
        frame == m_frame && std::equal(findings.begin(), findings.end(), m_findings.begin(), m_findings.end(), same);
    m_frame = frame;
    m_findings = std::move(findings);
    if (!unchanged)
        ShowFindings();
}

void CProblemsPane::ShowFindings()
{
    m_list->clear();
    // A document may have thousands of findings: the style's icons are looked up once, and the
    // list hears of one insertion.
    const QIcon errorIcon = LevelIcon(FindingLevel::Error);
    const QIcon warningIcon = LevelIcon(FindingLevel::Warning);
    const QIcon noteIcon = LevelIcon(FindingLevel::Note);
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(m_findings.size()));
    for (size_t i = 0; i < m_findings.size(); ++i) {
        const tag_FINDING& finding = m_findings[i];
        auto* item = new QTreeWidgetItem;
        item->setIcon(0, finding.level == FindingLevel::Error     ? errorIcon
                         : finding.level == FindingLevel::Warning ? warningIcon
                                                                  : noteIcon);
        item->setText(0, QString::fromStdString(finding.message));
        item->setToolTip(0, QStringLiteral("%1: %2").arg(QString::fromLatin1(LevelName(finding.level)),
                                                           QString::fromStdString(finding.message)));
        item->setText(1, QString::fromStdString(finding.rule));
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        items.append(item);
    }
    m_list->addTopLevelItems(items);
    emit FindingsShown();
}

void CProblemsPane::OnItemActivated(QTreeWidgetItem* item)
{
    if (item)
        SelectFindingItem(item->data(0, Qt::UserRole).toInt());
}

void CProblemsPane::SelectFindingItem(int row)
{
    // m_frame is a QPointer and becomes null when the checked window is destroyed, though its rows
    // may still be listed.
    if (row < 0 || row >= static_cast<int>(m_findings.size()) || !m_frame)
        return;
    CChildFrame* frame = m_frame;
    CPLOVEXDoc* doc = frame->GetTemplateDocument();
    CLeftView* tree = frame->GetLeftView();
    if (!doc || !tree)
        return;
    // The user may have changed windows since the checks ran, so the checked window is brought
    // forward first.
    if (m_mainFrame && m_mainFrame->GetActiveChildFrame() != frame)
        m_mainFrame->ActivateFrame(frame);
    QTreeWidgetItem* item = TreeItemOf(*tree, *doc, m_findings[static_cast<size_t>(row)]);
    // Done before the test for an item, so that the tree becomes the active view even for a
    // finding without one.
    frame->SetActiveView(tree);
    if (!item)
        return;
    // The group may be collapsed, which would hide the selected child.
    if (item->parent())
        item->parent()->setExpanded(true);
    tree->setCurrentItem(item);
    tree->scrollToItem(item);
}
