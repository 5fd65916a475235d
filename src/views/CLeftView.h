#pragma once
#include <QPersistentModelIndex>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <memory>
#include <optional>

#include "document/CPLOVEXDoc.h"
#include "uibase/CView.h"

class CCmdUI;
class CDatHeader;
class CRctImage;
class QLabel;
class QMenu;
class QMimeData;

// Left pane of a document window: the template's contents as a tree of four groups. It is built
// from the document and afterwards follows the document's changes as they are reported, whoever
// made them. Its own edits (Delete, in-tree moves, files dropped from outside) are commands of
// the document's history; it never changes a list itself. A child item holds its element's id.
class CLeftView : public QTreeWidget, public CView {
    Q_OBJECT
public:
    // Image indexes of the tree's image strip.
    // MissingItem is not of the strip: it marks a sprite or package DAT whose file is missing.
    enum TreeImage { ClosedFolder, OpenFolder, CyanDiamond, MagentaDiamond, Hierarchy, OrangeDiamond, MissingItem };
    // Kinds of a file dragged in from outside.
    // DropFiles: several files, each going where its kind goes.
    enum DropKind { DropNone = 0, DropObjectFile = 1, DropBitmap = 2, DropFiles = 3 };

    explicit CLeftView(QWidget* parent = nullptr);
    ~CLeftView() override;

    QWidget* GetWidget() override { return this; }
    void OnInitialUpdate() override;
    bool OnCommand(unsigned id) override;
    void OnUpdateCommand(CCmdUI& cmd) override;

    QTreeWidgetItem* GetBinaryDataItem() const { return m_hBinaryData; }
    QTreeWidgetItem* GetStringBlocksItem() const { return m_hStringBlocks; }
    // nullptr unless the document is a scenery group.
    QTreeWidgetItem* GetPackageDatsItem() const { return m_hPackageDats; }
    // The "Images" group. Its children are made when it is first expanded or asked for (here, or
    // for a sprite's item), so that opening a group of thousands of sprites makes none of them.
    QTreeWidgetItem* GetImagesItem() const
    {
        MakePendingSprites();
        return m_hImages;
    }
    // The element a child of "Package DATs" or "Images" stands for; nullptr for other items.
    CDatHeader* PackageOf(const QTreeWidgetItem* item) const;
    CRctImage* SpriteOf(const QTreeWidgetItem* item) const;
    // The item of the element with id, or nullptr.
    QTreeWidgetItem* ItemOf(ItemKind kind, ItemId id) const;
    QTreeWidgetItem* GetSelectedItem() const;
    int GetItemHeight() const { return m_itemHeight; }

    // Selection: switches the right pane and the status text.
    void OnSelChanged(QTreeWidgetItem* item);
    // Selects the first root, as a window does when it opens, so that the keyboard can move
    // through the tree at once.
    void SelectFirstItem() { SelectItem(topLevelItem(0)); }
    // Selects the item of the element with id (expanding its group), as a click would.
    void SelectElement(ItemKind kind, ItemId id)
    {
        if (QTreeWidgetItem* item = ItemOf(kind, id))
            SelectItem(item);
    }
    // Shows the selected package DAT again, after its entry changed (its file was found).
    void RefreshSelectedPackage();
    // Keeps the tree in step with one change of the document.
    void OnDocumentChange(const DocumentChange& change);
    // The status text the last selection showed; empty before the first one.
    const QString& GetSelectionStatus() const { return m_selectionStatus; }
    // Delete removes the selected package entry or sprite; with nothing selected no key does
    // anything.
    void OnKeyDown(QKeyEvent* event);

    // In-tree drag, in viewport (client) coordinates.
    void OnBeginDrag(QTreeWidgetItem* item, const QPoint& point);
    void OnMouseMove(const QPoint& point);
    void OnLButtonUp(const QPoint& point);
    bool IsDragging() const { return m_dragging; }

    // Files dragged in from outside; each returns whether the drag is accepted, and a refusal
    // says why in the status bar.
    bool OnDragEnter(const QMimeData* data);
    bool OnDragOver(const QPoint& point);
    void OnDragLeave();
    void OnDrop();
    int GetDropKind() const { return m_dropKind; }
    const QString& GetDroppedFilePath() const { return m_droppedFilePath; }
    const QStringList& GetDroppedFilePaths() const { return m_droppedFilePaths; }
    QTreeWidgetItem* GetDropTarget() const;

    // Where a move or drop in progress would land: the item its hit test uses is highlighted, and
    // an insertion line runs along the top or the bottom of lineItem, at the place the element
    // would take in the tree. Both are nullptr while nothing would happen.
    struct TargetMark {
        QTreeWidgetItem* highlighted = nullptr;
        QTreeWidgetItem* lineItem = nullptr;
        bool lineBelow = false;
    };
    TargetMark GetTargetMark() const;

    void OnUpdateFileExport(CCmdUI& cmd) const;
    void OnFileExport();
    // The selected sprite when "Save Picture As..." can save it, else nullptr.
    CRctImage* SelectedSavableSprite() const;

    // Locate: the selected sprite or package DAT, one missing its file, is pointed at a file the
    // user picks.
    bool CanLocateSelected() const;
    void OnLocate();
    // The context menu of the selected item: the adds of its group (both on the other roots), and
    // on a sprite or member Delete, Move Up, Move Down, Locate... when its file is missing and Save
    // Picture As... for a sprite, each enabled as the Edit menu's. nullptr for an item that is not
    // the selected one.
    std::unique_ptr<QMenu> CreateItemMenu(QTreeWidgetItem* item);

    // Adds the files as one step of the history: pictures to "Images", object files to "Package
    // DATs" (where the type has members), in the order of their names, at the place a drop on
    // target gives in the target's group and at the end of the other group. A list of many shows
    // its progress (and Cancel adds nothing). Files of neither kind and files that do not read are
    // left out; the status bar says what was added and what was left out and why. One file that
    // does not read shows its messages, as a drop of it does. Returns how many were added.
    int AddFiles(const QStringList& paths, QTreeWidgetItem* target);
    // Add Pictures... and Add Members...: a prompt for several files, added at the end of their
    // group. The Insert key asks for the kind of the selected group or item.
    void OnAddFiles(ItemKind kind);
    bool CanAdd(ItemKind kind) const;
    // Move Up (step -1) and Move Down (+1) of the selected sprite or member.
    bool CanMoveSelected(int step) const;
    void MoveSelected(int step);
    // A list this long shows a progress bar while it is read.
    static constexpr int kProgressFileCount = 20;

    // The image of the strip at index (16 x 13 pixels).
    static QIcon TreeIcon(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // An item whose text the pane cuts off shows it whole as its tooltip.
    bool viewportEvent(QEvent* event) override;

private:
    enum class Placement { First, Last, Before };

    QTreeWidgetItem* AddRoot(const QString& text, int image);
    QTreeWidgetItem* MakeChild(const QString& text, int image, ItemId id) const;
    QTreeWidgetItem* MakeItemChild(ItemKind kind, size_t position) const;
    // Builds the whole tree from the document; the sprites' items wait (MakePendingSprites).
    void Rebuild();
    // Makes the items of the sprites that Rebuild() left for later, all at once.
    void MakePendingSprites() const;
    QTreeWidgetItem* GroupOf(ItemKind kind) const;
    // The position of a child of "Package DATs" or "Images" in its list, or -1.
    int PositionOf(const QTreeWidgetItem* item) const;
    void OnItemRemoved(ItemKind kind, size_t position);
    // The text and image of a child of "Package DATs" or "Images", from its element.
    void RefreshChild(QTreeWidgetItem* item) const;
    bool IsPackageChild(const QTreeWidgetItem* item) const;
    bool IsImageChild(const QTreeWidgetItem* item) const;
    // The item at point and whether point lies in the client area below the last item.
    QTreeWidgetItem* HitTest(const QPoint& point, bool* belowLast) const;
    // Sets the status text and remembers it as the selection's.
    void ShowStatus(const QString& text);
    // Selects item (expanding its group) and runs OnSelChanged once.
    void SelectItem(QTreeWidgetItem* item);
    // Applies command to the document and selects the element with id afterwards.
    void PerformAndSelect(std::unique_ptr<CEditCommand> command, ItemKind kind, ItemId id);
    // Deletes item without the selection changes this causes reaching OnSelChanged.
    void DeleteItemQuietly(QTreeWidgetItem* item);
    void DeleteSelected(QTreeWidgetItem* item);
    // Where the drag item would go for a release at the last pointer position, and the item the
    // hit test found there (nullptr below the last item); nothing when the move would not happen.
    std::optional<Placement> MovePlacement(QTreeWidgetItem* dragItem, QTreeWidgetItem** target) const;
    void MoveDraggedItem();
    // Whether the pointer at point (viewport coordinates) is over a contents tree, this one or
    // another window's.
    bool IsOverContentsTree(const QPoint& point) const;
    void ShowMoveMark();
    void SetTargetMark(QTreeWidgetItem* highlighted, QTreeWidgetItem* lineItem, bool lineBelow);
    void ClearTargetMark() { SetTargetMark(nullptr, nullptr, false); }
    // The column is as wide as its widest item (at least the viewport), so that long names scroll
    // sideways rather than being cut short.
    void ScheduleColumnFit();
    void FitColumnToContents();
    void EndDragImage();
    // Where an element dropped on target goes in its list.
    size_t DropPosition(QTreeWidgetItem* target) const;
    // The status bar's text for a file dragged over a place that does not take it.
    QString DropPlaceRefusal() const;
    // Shows why the file being dragged in is refused, or with an empty text, the selection's
    // status again.
    void ShowDropStatus(const QString& text);
    void DropPackage(QTreeWidgetItem* target);
    void DropSprite(QTreeWidgetItem* target);

    QTreeWidgetItem* m_hBinaryData = nullptr;
    QTreeWidgetItem* m_hStringBlocks = nullptr;
    QTreeWidgetItem* m_hPackageDats = nullptr;
    QTreeWidgetItem* m_hImages = nullptr;
    mutable bool m_spritesPending = false; // the children of m_hImages are still to be made
    int m_itemHeight = 0;

    // The sprite shown by the last selection; its display bitmap is released when the selection
    // moves on (if the document still holds it).
    ItemId m_shownSprite = kNoItem;
    CChangeSubscription m_subscription;
    bool m_quietSelection = false;
    QString m_selectionStatus;

    QPersistentModelIndex m_pressIndex;
    QPoint m_pressPoint;
    QPersistentModelIndex m_dragItem;
    std::unique_ptr<QLabel> m_dragImage;
    bool m_dragging = false;
    QPoint m_lastPoint;

    int m_dropKind = DropNone;
    QString m_droppedFilePath;
    QStringList m_droppedFilePaths;
    QPersistentModelIndex m_dropTarget;
    QString m_dropStatus;

    QPersistentModelIndex m_markHighlighted;
    QPersistentModelIndex m_markLineItem;
    bool m_markLineBelow = false;
    bool m_columnFitPending = false;
};
