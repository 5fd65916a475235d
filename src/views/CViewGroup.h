#pragma once
#include <QWidget>

#include "document/CPLOVEXDoc.h"
#include "uibase/CView.h"

class CSpriteGridModel;
class CMemberTableModel;
class CTabPreview;
class QListView;
class QStackedWidget;
class QTableView;

// Right-pane page of the group items: for "Images" every sprite as a thumbnail (index, size and
// offsets under it, transparent pixels on a checker) with the group's tab as the game draws it
// beside them; for "Package DATs" the members as a table. Thumbnails are made only for the items
// in view, so that a group of many thousands of sprites scrolls as smoothly as a small one. The
// page follows every change of the document.
class CViewGroup : public QWidget, public CView {
    Q_OBJECT
public:
    explicit CViewGroup(QWidget* parent = nullptr);
    ~CViewGroup() override;

    QWidget* GetWidget() override { return this; }
    void OnInitialUpdate() override;
    // Which group the page shows.
    void ShowGroup(ItemKind kind);
    ItemKind GetShownGroup() const { return m_shown; }

    QListView* GetSpriteGrid() const { return m_grid; }
    QTableView* GetMemberTable() const { return m_table; }
    CTabPreview* GetTabPreview() const { return m_preview; }
    // The thumbnails made so far (those scrolled into view), for the checks of laziness.
    int GetThumbnailsMade() const;

private:
    void OnDocumentChange(const DocumentChange& change);

    QStackedWidget* m_stack = nullptr;
    QWidget* m_imagesPage = nullptr;
    QListView* m_grid = nullptr;
    QTableView* m_table = nullptr;
    CTabPreview* m_preview = nullptr;
    CSpriteGridModel* m_spriteModel = nullptr;
    CMemberTableModel* m_memberModel = nullptr;
    CChangeSubscription m_subscription;
    ItemKind m_shown = ItemKind::Sprite;
};

// The group's tab: sprites 0 (tab) and 1 (pressed), each in the 31 x 27 frame the game cuts it
// to, at its offsets, at one and two times the size.
class CTabPreview : public QWidget {
    Q_OBJECT
public:
    explicit CTabPreview(QWidget* parent = nullptr);
    void SetDocument(const CPLOVEXDoc* document) { m_document = document; update(); }
    QSize sizeHint() const override;
    static constexpr int kTabWidth = 31, kTabHeight = 27;
    // The tab as drawn at scale (1 or 2): sprite index 0 or 1 in its frame.
    QImage TabImage(size_t sprite, int scale) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const CPLOVEXDoc* m_document = nullptr;
};
