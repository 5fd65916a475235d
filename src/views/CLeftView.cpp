/*
 * Shows the document's package and sprite lists as a tree and turns selections, keys, menus, moves
 * and dropped files into actions on the document. An edit goes round in a loop: a method here
 * builds a command, the document performs it, and the change it announces comes back to
 * OnDocumentChange, which updates the items. A new selection runs through OnSelChanged, which has
 * the host show the fitting right-pane editor and hands it the element. Children stand in the
 * list's order and carry the element's id, so PositionOf can check a position before anything uses
 * it. The sprites' items are made late, by MakePendingSprites.
 */
#include "views/CLeftView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressDialog>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <optional>
#include <vector>

#include "container/ObjectFileReader.h"
#include "document/CPLOVEXDoc.h"
#include "document/DroppedFiles.h"
#include "document/EditCommands.h"
#include "framework/GameText.h"
#include "framework/Messages.h"
#include "framework/Paths.h"
#include "sprites/ImageFormats.h"
#include "uibase/CCmdUI.h"
#include "uibase/CommandIds.h"
#include "uibase/FilePrompt.h"
#include "uibase/IViewHost.h"
#include "uibase/QtPaths.h"
#include "views/CViewGroup.h"
#include "views/CViewImg.h"
#include "views/SpritePicture.h"

// Resources of a static library have to be pulled in by name, from the global namespace.
static void InitViewResources() { Q_INIT_RESOURCE(views); }

namespace {

constexpr int kImageWidth = 16;
constexpr int kImageHeight = 13;
// The strip holds this many pictures side by side, numbered from 0 to 5 from the left.
// LoadTreeImages adds the drawn missing-item picture after them as number 6, so a picture added to
// the strip shifts that number.
constexpr int kImageCount = 6;
// Compared with whole ARGB pixels, alpha included, so it matches fully opaque pixels of exactly
// this grey; a shade one step off stays visible.
constexpr QRgb kTransparentColour = 0xFFC4C4C4; // 196, 196, 196
// The drag image is moved this far left of and above the pointer, so that the pointer rests on its
// icon and not on its corner.
constexpr int kDragHotSpot = 8;
// Added to the pointer's height before a move looks for its target: a pointer at y = 40 finds the
// row at y = 50. The mark and the release both look through MovePlacement, so a changed value
// holds for both.
constexpr int kMoveHitOffset = 10;

// Stands in the status bar while the selection has nothing of its own to say, as on a group item.
const QString kReady = QStringLiteral("Ready");
// Said of an item whose element can no longer be found in the document.
const QString kNoFile = QStringLiteral("No File");

// A missing item: a grey diamond, as the items' own but without their colour, crossed in red.
QImage MissingItemImage()
{
    // Same size as a picture of the strip, so the icon lines up with the others. The diamond's
    // lowest corner at y = 12 is the last of the 13 rows.
    QImage image(kImageWidth, kImageHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QPoint diamond[] = {{7, 0}, {13, 6}, {7, 12}, {1, 6}};
    painter.setPen(QColor(96, 96, 96));
    painter.setBrush(QColor(208, 208, 208));
    painter.drawPolygon(diamond, 4);
    painter.setPen(QPen(QColor(200, 0, 0), 2));
    painter.drawLine(4, 3, 10, 9);
    painter.drawLine(10, 3, 4, 9);
    return image;
}

// Cuts the strip into icons and gives seven in a fixed order, because the item image constants are
// used as positions in this vector. TreeIcon calls it once and keeps the result.
std::vector<QIcon> LoadTreeImages()
{
    // Has to come before the first ":/views" path is opened; until the library's resources are
    // registered that path leads to nothing.
    InitViewResources();
    QImage strip(QStringLiteral(":/views/images/TreeImages.xpm"));
    // The loop below reads a row as 32-bit QRgb values and writes transparent ones, which needs
    // exactly one such value per pixel and an alpha channel, whatever format the strip was loaded
    // in.
    strip = strip.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < strip.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(strip.scanLine(y));
        for (int x = 0; x < strip.width(); ++x)
            if (row[x] == kTransparentColour)
                row[x] = qRgba(0, 0, 0, 0);
    }
    std::vector<QIcon> icons;
    auto add = [&icons](const QImage& picture) {
        // One image serves both states: a selected item keeps its colours.
        const QPixmap image = QPixmap::fromImage(picture);
        QIcon icon;
        icon.addPixmap(image, QIcon::Normal);
        icon.addPixmap(image, QIcon::Selected);
        icons.push_back(icon);
    };
    for (int i = 0; i < kImageCount; ++i)
        add(strip.copy(i * kImageWidth, 0, kImageWidth, kImageHeight));
    add(MissingItemImage());
    return icons;
}

// Object names are read with the game's single-byte page, as the game shows text. An entry that
// is missing its file has no name of its own: its file's name stands in.
QString PackageText(const CDatHeader& entry)
{
    if (entry.IsMissing())
        return FromStdPath(entry.GetFileName());
    return QString::fromStdString(DecodeGameText(0, entry.GetName()));
}
QString SpriteText(const CRctImage& sprite) { return FromStdPath(sprite.GetName()); }
int PackageImage(const CDatHeader& entry)
{
    return entry.IsMissing() ? CLeftView::MissingItem : CLeftView::MagentaDiamond;
}
int SpriteImage(const CRctImage& sprite)
{
    return sprite.IsMissing() ? CLeftView::MissingItem : CLeftView::OrangeDiamond;
}

// What the status bar says of an item: its file, whether that is missing, or that it has none.
QString FileStatus(ItemFileState state, const std::string& path)
{
    // Both texts go in through one arg() call, which fills the two places in a single pass. With
    // two chained calls a path that itself contains "%2" would be taken for a place to fill.
    if (state != ItemFileState::Read)
        return QStringLiteral("%1: %2").arg(QString::fromLatin1(ItemFileStateName(state)), FromStdPath(path));
    return path.empty() ? QStringLiteral("No File") : FromStdPath(path);
}

// Keeps the messages of a file that does not read, so that one of many becomes a line of the
// status bar rather than a message box each; the sink before it is back when it goes.
class CCollectingSink final : public IMessageSink {
public:
    // The sink in use is remembered before this one replaces it. It is not owned and has to
    // outlive this object, and sinks set one inside another must go in reverse order, or the wrong
    // one is put back.
    CCollectingSink() : m_previous(&GetMessageSink()) { SetMessageSink(this); }
    ~CCollectingSink() override { SetMessageSink(m_previous); }
    // A copy would put the previous sink back when it goes, while the first object still expects
    // to receive the messages.
    CCollectingSink(const CCollectingSink&) = delete;
    CCollectingSink& operator=(const CCollectingSink&) = delete;
    void ShowMessage(const std::string& text, MessageKind kind) override
    {
        // Warnings are dropped here, so they neither interrupt the adding of many files nor stand
        // as the reason why one was left out.
        if (kind != MessageKind::Warning)
            m_texts.push_back(text);
    }
    // Nobody is asked while files are read in bulk; a question gets the answer no.
    bool AskYesNo(const std::string&) override { return false; }
    // The first message since the last call, or fallback.
    QString Take(const QString& fallback)
    {
        // The first message is copied before the list is cleared. Clearing the rest matters as
        // much: a later message about this file would otherwise be given as the reason for the
        // next one.
        const QString first = m_texts.empty() ? fallback : QString::fromStdString(m_texts.front());
        m_texts.clear();
        return first;
    }

private:
    IMessageSink* m_previous;
    std::vector<std::string> m_texts;
};

// File names in the order a person reads them: runs of digits by their value ("p2" before
// "p10"), the rest ignoring case; names that differ only so fall back to their plain order.
int CompareFileNames(const QString& a, const QString& b)
{
    // Two positions are needed, since runs of digits may differ in length and still be equal.
    // "tab2" and "tab10" agree up to the digits, then a run of one digit meets one of two, and
    // "tab2" comes first.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            // One past the last digit of each run, which is where the comparison goes on if the
            // runs turn out equal.
            qsizetype endA = i, endB = j;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            // Leading zeros do not count; the longer run of significant digits is the larger.
            qsizetype startA = i, startB = j;
            // The last digit is kept even when it is a zero, so "000" shrinks to "0" and not to an
            // empty run. "007" and "7" both come down to "7".
            while (startA + 1 < endA && a[startA] == u'0')
                ++startA;
            while (startB + 1 < endB && b[startB] == u'0')
                ++startB;
            // Lengths are compared instead of converted numbers, so a run of any length, such as a
            // long time stamp in a file name, cannot overflow an integer.
            if (endA - startA != endB - startB)
                return endA - startA < endB - startB ? -1 : 1;
            // The runs have the same number of digits here, so comparing them character by
            // character gives the order of their values.
            const int digits = QStringView(a).mid(startA, endA - startA).compare(QStringView(b).mid(startB, endB - startB));
            if (digits != 0)
                return digits;
            // Both runs are stepped over whole, leading zeros included, although they may end at
            // different places in the two names.
            i = endA;
            j = endB;
            continue;
        }
        const QChar x = a[i].toCaseFolded(), y = b[j].toCaseFolded();
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // One name is the beginning of the other, so the one that has ended comes first: "tab" before
    // "tab1".
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Reached when the names differ at most in case or leading zeros. The plain comparison gives 0
    // for identical names alone, so "p07" and "p7" still have a fixed order.
    return a.compare(b);
}

// "1 sprite", "3 members".
QString Count(qsizetype count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(count == 1 ? one : many));
}

// The filters of the pictures a sprite is made from, all of them first.
QStringList PictureFilters()
{
    QStringList patterns;
    for (const ImageFormat* format : ImageFormats())
        patterns << QStringLiteral("*") + QString::fromLatin1(format->extension);
    QStringList filters{QStringLiteral("Pictures (%1)").arg(patterns.join(u' '))};
    for (const ImageFormat* format : ImageFormats())
        filters << QString::fromLatin1(format->filter);
    return filters;
}

} // namespace

// Sets up the widget and its signals and leaves the tree empty. The document and the host are
// attached after construction, so the items wait for OnInitialUpdate.
CLeftView::CLeftView(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    // GetSelectedItem takes the first selected item for the whole selection and relies on this
    // mode.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(kImageWidth, kImageHeight));
    // Every row is one line of text beside a tree image. Saying so spares the view from measuring
    // the rows above an item to place it, which a group of thousands of sprites would make slow
    // for every selection and scroll.
    setUniformRowHeights(true);
    // The item view's own drag and drop stays off (its drop mode would turn the drop site off
    // again): moves and file drops are handled here.
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);

    // While m_quietSelection is set the tree may change its selection without the editor or the
    // status bar hearing of it. Code that sets the flag has to call OnSelChanged itself, as
    // SelectItem does, when the new selection is to be shown.
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_quietSelection)
            OnSelChanged(GetSelectedItem());
    });

    // Long names scroll sideways instead of being cut short with an ellipsis.
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A stretched last section would be tied to the width of the viewport and leave nothing to
    // scroll to. The section is fixed instead, and FitColumnToContents alone sets its width.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    // Opening "Images" is what makes the sprites' items, so they exist by the time the group's
    // rows are to be shown.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (item == m_hImages)
            MakePendingSprites();
    });
    // Each of these signals can change which row is the widest. They ask for a fit and do not
    // measure themselves, so a burst of them costs one measurement.
    connect(this, &QTreeWidget::itemExpanded, this, &CLeftView::ScheduleColumnFit);
    connect(this, &QTreeWidget::itemCollapsed, this, &CLeftView::ScheduleColumnFit);
    connect(model(), &QAbstractItemModel::rowsInserted, this, &CLeftView::ScheduleColumnFit);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, &CLeftView::ScheduleColumnFit);
    connect(model(), &QAbstractItemModel::dataChanged, this, &CLeftView::ScheduleColumnFit);
    connect(model(), &QAbstractItemModel::modelReset, this, &CLeftView::ScheduleColumnFit);
    // A group that closes over the selection takes the selection itself, so that no hidden item
    // stays selected (and Delete cannot remove what the user does not see).
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* group) {
        // The tree has two levels, so looking at the direct parent is enough to know whether the
        // selected item is being hidden.
        const QTreeWidgetItem* selected = GetSelectedItem();
        if (selected && selected->parent() == group)
            SelectItem(group);
    });
}

CLeftView::~CLeftView()
{
    // The items go with the tree; their removal must not reach the document or the host.
    disconnect(this, &QTreeWidget::itemSelectionChanged, this, nullptr);
    disconnect(this, &QTreeWidget::itemCollapsed, this, nullptr);
    disconnect(this, &QTreeWidget::itemExpanded, this, nullptr);
    // Cuts the links from the model to this object whatever they were made for, those of the base
    // classes included, which is acceptable only because the tree is about to go.
    disconnect(model(), nullptr, this, nullptr);
    m_quietSelection = true;
    // A drag may still be under way; the mouse must not stay grabbed by a viewport that is being
    // destroyed.
    if (viewport()->mouseGrabber() == viewport())
        viewport()->releaseMouse();
    EndDragImage();
}

// The icons are made at the first call and shared by the contents trees of all windows. They are
// pixmaps, so that call needs a running QApplication. An index outside the vector gives an empty
// icon.
QIcon CLeftView::TreeIcon(int index)
{
    static const std::vector<QIcon> icons = LoadTreeImages();
    if (index < 0 || index >= static_cast<int>(icons.size()))
        return {};
    return icons[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------------------------------------
// Building

void CLeftView::OnInitialUpdate()
{
    setRootIsDecorated(true);
    setItemsExpandable(true);
    // The selection stays visible while the tree has no focus.
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(colours);
    // Later changes of the document come in through this callback, those that the tree itself
    // asked for through Perform as well as those made elsewhere.
    m_subscription.Attach(GetDocument(), [this](const DocumentChange& change) { OnDocumentChange(change); });
    Rebuild();
}

// Throws the items away and makes them anew, after which nothing is selected and every item
// pointer held from before is invalid. The groups' pointers are set here; the selection handler is
// kept out, so the right pane is not told.
void CLeftView::Rebuild()
{
    CPLOVEXDoc* document = GetDocument();
    m_quietSelection = true;
    clear();
    // Forgotten so that the next selection does not look for a sprite shown before the rebuild.
    m_shownSprite = kNoItem;
    // Stays nullptr when the object type has no such group. The other methods test this pointer to
    // learn whether the document can take members.
    m_hPackageDats = nullptr;
    m_hBinaryData = AddRoot(QStringLiteral("Binary Data"), CyanDiamond);
    m_hStringBlocks = AddRoot(QStringLiteral("String Block Names"), Hierarchy);
    // Without a document the description of "no type" is used, so type can be a reference in
    // either case.
    const ObjectTypeInfo& type = DescribeObjectType(document ? document->GetType() : ObjectTypeInfo::CodeOfNoType);
    if (document && type.ShowsRoot(TreeRoot::PackageDats)) {
        m_hPackageDats = AddRoot(QStringLiteral("Package DATs"), MagentaDiamond);
        QList<QTreeWidgetItem*> children;
        children.reserve(static_cast<qsizetype>(document->GetPackageList().size()));
        for (size_t i = 0; i < document->GetPackageList().size(); ++i)
            children.append(MakeItemChild(ItemKind::Package, i));
        // Added in one go, so the view handles one insertion however long the list is.
        m_hPackageDats->addChildren(children);
    }
    m_hImages = AddRoot(QStringLiteral("Images"), OrangeDiamond);
    m_spritesPending = document != nullptr;
    // The group has no children yet and would show no expand button, and without that button the
    // user could not open it, which is what makes the items.
    if (document && !document->GetImageList().empty())
        m_hImages->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    m_quietSelection = false;

    // Rows are uniform, so the height of the first one stands for them all. The drop code halves
    // it to find the gap between two rows.
    m_itemHeight = rowHeight(indexFromItem(m_hBinaryData));
    // A view that has not been laid out may give no height. The row is then estimated from the
    // taller of text and icon: a font 16 px high gives 18.
    if (m_itemHeight <= 0)
        m_itemHeight = std::max(fontMetrics().height(), kImageHeight) + 2;
}

// Makes the sprites' items that Rebuild left out, at most once per rebuild. It changes the tree
// although it is const, so that const lookups can call for the items too.
void CLeftView::MakePendingSprites() const
{
    if (!m_spritesPending || !m_hImages)
        return;
    // Cleared before the items are added, so a second call, even one that comes from within this
    // one, adds nothing twice.
    m_spritesPending = false;
    const CPLOVEXDoc* document = GetDocument();
    // From here on the button depends on real children, so a document without sprites shows none.
    m_hImages->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    if (!document)
        return;
    // All at once: the view hears of one insertion, not of one per sprite.
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(document->GetImageList().size()));
    for (size_t i = 0; i < document->GetImageList().size(); ++i)
        children.append(MakeItemChild(ItemKind::Sprite, i));
    m_hImages->addChildren(children);
}

QTreeWidgetItem* CLeftView::AddRoot(const QString& text, int image)
{
    // Made with the tree as its parent, the item is appended at once, so the order of the calls in
    // Rebuild is the order of the groups. A group carries no id.
    auto* item = new QTreeWidgetItem(this);
    item->setText(0, text);
    item->setIcon(0, TreeIcon(image));
    return item;
}

// The new item belongs to no tree yet; the caller has to hand it to a group, which then owns it.
QTreeWidgetItem* CLeftView::MakeChild(const QString& text, int image, ItemId id) const
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setIcon(0, TreeIcon(image));
    // PositionOf reads the id back as the same quint32 and compares it with the list, so both
    // places have to use the same role and type.
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<quint32>(id)));
    return item;
}

QTreeWidgetItem* CLeftView::MakeItemChild(ItemKind kind, size_t position) const
{
    // The document must be there and position must be inside the list, as neither is checked. For
    // a change this means that the list already holds the new element when the tree hears of it.
    const CPLOVEXDoc* document = GetDocument();
    const ItemId id = document->GetItemId(kind, position);
    if (kind == ItemKind::Package) {
        const CDatHeader& entry = *document->GetPackage(position);
        return MakeChild(PackageText(entry), PackageImage(entry), id);
    }
    const CRctImage& sprite = *document->GetSprite(position);
    return MakeChild(SpriteText(sprite), SpriteImage(sprite), id);
}

void CLeftView::RefreshChild(QTreeWidgetItem* item) const
{
    // The element is found through the id stored in the item. That id has to be brought up to date
    // first, as OnDocumentChange does; with an old one both lookups give nullptr and the item
    // keeps its former text and icon.
    if (const CDatHeader* entry = PackageOf(item)) {
        item->setText(0, PackageText(*entry));
        item->setIcon(0, TreeIcon(PackageImage(*entry)));
    } else if (const CRctImage* sprite = SpriteOf(item)) {
        item->setText(0, SpriteText(*sprite));
        item->setIcon(0, TreeIcon(SpriteImage(*sprite)));
    }
}

bool CLeftView::IsPackageChild(const QTreeWidgetItem* item) const
{
    // The group has to be tested for nullptr: a group item's own parent is nullptr too, so without
    // the test "Images" would count as a package wherever there are no package DATs.
    return item && m_hPackageDats && item->parent() == m_hPackageDats;
}

bool CLeftView::IsImageChild(const QTreeWidgetItem* item) const
{
    return item && m_hImages && item->parent() == m_hImages;
}

QTreeWidgetItem* CLeftView::GroupOf(ItemKind kind) const
{
    // Gives nullptr for packages while the object type has no such group, so callers test the
    // result before using it.
    return kind == ItemKind::Package ? m_hPackageDats : GetImagesItem();
}

// Gives -1 for nullptr, for a group item, and for a child whose id does not match the list at that
// place. Commands can therefore pass in whatever is selected, and DropPosition counts on the -1 of
// a group item.
int CLeftView::PositionOf(const QTreeWidgetItem* item) const
{
    if (!IsPackageChild(item) && !IsImageChild(item))
        return -1;
    // The tree's children are the list's elements in the same order; the id confirms it.
    const int position = item->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(item));
    const ItemKind kind = IsPackageChild(item) ? ItemKind::Package : ItemKind::Sprite;
    const CPLOVEXDoc* document = GetDocument();
    const auto id = static_cast<ItemId>(item->data(0, Qt::UserRole).value<quint32>());
    if (!document || position < 0 || document->GetItemId(kind, static_cast<size_t>(position)) != id)
        return -1;
    return position;
}

CDatHeader* CLeftView::PackageOf(const QTreeWidgetItem* item) const
{
    const int position = IsPackageChild(item) ? PositionOf(item) : -1;
    return position < 0 ? nullptr : GetDocument()->GetPackageList()[static_cast<size_t>(position)].get();
}

CRctImage* CLeftView::SpriteOf(const QTreeWidgetItem* item) const
{
    const int position = IsImageChild(item) ? PositionOf(item) : -1;
    return position < 0 ? nullptr : GetDocument()->GetSprite(static_cast<size_t>(position));
}

// Goes from an id to the item by way of the list's position, which is valid because children and
// list share one order. Gives nullptr when the list no longer holds the id.
QTreeWidgetItem* CLeftView::ItemOf(ItemKind kind, ItemId id) const
{
    QTreeWidgetItem* group = GroupOf(kind);
    const CPLOVEXDoc* document = GetDocument();
    const std::ptrdiff_t position = document && group ? document->FindItem(kind, id) : -1;
    return position < 0 ? nullptr : group->child(static_cast<int>(position));
}

QTreeWidgetItem* CLeftView::GetSelectedItem() const
{
    const QList<QTreeWidgetItem*> items = selectedItems();
    return items.isEmpty() ? nullptr : items.constFirst();
}

// ---------------------------------------------------------------------------------------------
// Selection

void CLeftView::OnSelChanged(QTreeWidgetItem* item)
{
    // The steps have an order: the status goes back to "Ready", the sprite shown before gives up
    // its display bitmap, then the editor is chosen, shown and given the element. A call without
    // an item still does the first two, so clearing the selection also releases the bitmap.
    IViewHost* host = GetHost();
    CPLOVEXDoc* document = GetDocument();
    ShowStatus(kReady);
    // A sprite deleted since it was shown is no longer in the list and is not touched.
    const std::ptrdiff_t shown = document ? document->FindItem(ItemKind::Sprite, m_shownSprite) : -1;
    if (shown >= 0)
        document->GetSprite(static_cast<size_t>(shown))->ReleaseDisplayBitmap();
    // What was shown is remembered by id and not by pointer, because the sprite may be deleted
    // before the next selection; an id can be looked up without touching it.
    m_shownSprite = kNoItem;
    if (!item || !host || !document)
        return;

    RightViewKind kind;
    ViewElement element;
    // Stays unset for the group items, which leaves the "Ready" from above in the status bar.
    std::optional<QString> elementText;
    if (item == m_hBinaryData) {
        kind = RightViewKind::BinaryData;
    } else if (item == m_hStringBlocks) {
        kind = RightViewKind::StringBlocks;
    } else if (IsPackageChild(item)) {
        kind = RightViewKind::PackageHeader;
        CDatHeader* entry = PackageOf(item);
        // Even a null pointer makes the variant hold a CDatHeader*, which tells the editor that
        // its package is gone. Nothing assigned at all means a group item.
        element = entry;
        elementText = entry ? FileStatus(entry->GetFileState(), entry->GetPath()) : kNoFile;
    } else if (IsImageChild(item)) {
        kind = RightViewKind::Sprite;
        CRctImage* sprite = SpriteOf(item);
        m_shownSprite = sprite ? sprite->GetItemId() : kNoItem;
        element = sprite;
        elementText = sprite ? FileStatus(sprite->GetFileState(), sprite->GetBitmapPath()) : kNoFile;
    } else if (item == m_hImages || (m_hPackageDats && item == m_hPackageDats)) {
        kind = RightViewKind::Group;
    } else {
        return;
    }
    // Has to come before GetCurrentView, which until then still gives the editor of the former
    // selection.
    host->ShowRightView(kind);
    // The two groups share one page, so it is told which list to present. For the other editors
    // the cast gives nullptr and this step falls away.
    if (auto* group = dynamic_cast<CViewGroup*>(host->GetCurrentView()))
        group->ShowGroup(item == m_hImages ? ItemKind::Sprite : ItemKind::Package);
    // The status bar names the element only when its editor could be shown.
    if (CView* view = host->GetCurrentView()) {
        view->OnShowElement(element);
        if (elementText)
            ShowStatus(*elementText);
    }
}

// Runs the selection handling again for a selected package, so that the editor and the status bar
// read the entry afresh; with anything else selected it does nothing.
void CLeftView::RefreshSelectedPackage()
{
    QTreeWidgetItem* item = GetSelectedItem();
    if (IsPackageChild(item))
        OnSelChanged(item);
}

void CLeftView::ShowStatus(const QString& text)
{
    // Kept besides being shown, so that ShowDropStatus can put it back when a drag has written
    // over it.
    m_selectionStatus = text;
    if (IViewHost* host = GetHost())
        host->SetStatusText(text);
}

void CLeftView::SelectItem(QTreeWidgetItem* item)
{
    // Expanding, setting the current item and selecting can each send a selection signal; they are
    // silenced and OnSelChanged is called once at the end. The flag is a plain bool and not a
    // counter, so calling this inside another quiet stretch would end that stretch early.
    m_quietSelection = true;
    if (item && item->parent())
        item->parent()->setExpanded(true);
    setCurrentItem(item);
    if (item)
        item->setSelected(true);
    m_quietSelection = false;
    if (item)
        scrollToItem(item);
    // Called even when the item was selected already. The tree sends no signal then, yet callers
    // such as the move need the editor and the status bar shown anew.
    OnSelChanged(item);
}

void CLeftView::DeleteItemQuietly(QTreeWidgetItem* item)
{
    // Deleting an item takes it out of the tree, and the view may then select a neighbour by
    // itself. That choice is kept quiet; OnItemRemoved makes its own.
    m_quietSelection = true;
    delete item;
    m_quietSelection = false;
}

// ---------------------------------------------------------------------------------------------
// Delete key

void CLeftView::keyPressEvent(QKeyEvent* event)
{
    // The tree has no Copy of its own, but Qt's item view would put the item's text on the
    // clipboard when the Copy command is disabled and the key reaches it.
    if (event->matches(QKeySequence::Copy)) {
        event->accept();
        return;
    }
    // Keys the editor shown for the selected sprite takes (its zoom keys) work from here too.
    CView* shown = GetHost() ? GetHost()->GetCurrentView() : nullptr;
    // Asked only while a sprite is selected: with another item selected the current view is a
    // different editor, and its keys belong to the tree.
    if (shown && IsImageChild(GetSelectedItem()) && shown->OnTreeKey(event)) {
        event->accept();
        return;
    }
    OnKeyDown(event);
}

void CLeftView::OnKeyDown(QKeyEvent* event)
{
    QTreeWidgetItem* item = GetSelectedItem();
    // With nothing selected the key is taken and has no effect, so it does not travel on to a
    // parent widget.
    if (!item) {
        event->accept();
        return;
    }
    // The item is gone once DeleteSelected has done its work and must not be used after it. The
    // Insert branch below cannot follow for the same key, so just the event goes on to the base
    // class.
    if (event->key() == Qt::Key_Delete && (IsPackageChild(item) || IsImageChild(item)))
        DeleteSelected(item);
    // Insert together with Shift or Ctrl is left to the base class, since other meanings are
    // commonly bound to those.
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        if (item == m_hImages || IsImageChild(item)) {
            OnAddFiles(ItemKind::Sprite);
            event->accept();
            return;
        }
        if (m_hPackageDats && (item == m_hPackageDats || IsPackageChild(item))) {
            OnAddFiles(ItemKind::Package);
            event->accept();
            return;
        }
    }
    QTreeWidget::keyPressEvent(event);
}

void CLeftView::DeleteSelected(QTreeWidgetItem* item)
{
    CPLOVEXDoc* document = GetDocument();
    const int position = PositionOf(item);
    if (!document || position < 0)
        return;
    // Read before Perform, because the item is deleted while the command runs.
    const ItemKind kind = IsPackageChild(item) ? ItemKind::Package : ItemKind::Sprite;
    // The tree hears of the removal and moves the selection on.
    document->Perform(std::make_unique<CRemoveItemCommand>(*document, kind, static_cast<size_t>(position)));
}

void CLeftView::PerformAndSelect(std::unique_ptr<CEditCommand> command, ItemKind kind, ItemId id)
{
    // Takes an id and not an item: the items may be made or moved while the command runs, and the
    // lookup afterwards finds the right one. If the element is not in the list then, the selection
    // stays as it is. The document must not be nullptr.
    CPLOVEXDoc* document = GetDocument();
    document->Perform(std::move(command));
    if (QTreeWidgetItem* item = ItemOf(kind, id))
        SelectItem(item);
}

// ---------------------------------------------------------------------------------------------
// Changes of the document

void CLeftView::OnDocumentChange(const DocumentChange& change)
{
    using What = DocumentChange::What;
    // While the sprites' items are unmade no child stands at change.position, so nothing here may
    // index into the group; just its expand button follows the list. A reload is let through,
    // because Rebuild starts from nothing anyway.
    if (m_spritesPending && change.kind == ItemKind::Sprite && change.what != What::Reloaded) {
        // The items, when they are made, are made of the list as it is then.
        if (change.what == What::ItemInserted || change.what == What::ItemRemoved)
            m_hImages->setChildIndicatorPolicy(GetDocument()->GetImageList().empty()
                                                   ? QTreeWidgetItem::DontShowIndicatorWhenChildless
                                                   : QTreeWidgetItem::ShowIndicator);
        return;
    }
    QTreeWidgetItem* group = GroupOf(change.kind);
    switch (change.what) {
    case What::ItemInserted:
        if (group)
            group->insertChild(static_cast<int>(change.position), MakeItemChild(change.kind, change.position));
        break;
    case What::ItemRemoved:
        OnItemRemoved(change.kind, change.position);
        break;
    case What::ItemMoved:
        if (QTreeWidgetItem* moved = group ? group->child(static_cast<int>(change.position)) : nullptr) {
            // Asked before the item is taken out, since it loses its selection on leaving the
            // tree.
            const bool selected = moved == GetSelectedItem();
            m_quietSelection = true;
            // The target place is counted without the moved element, so the item is taken out
            // first. Moving B from 1 to 3 in A B C D leaves A C D, and inserting at 3 gives A C D
            // B.
            group->takeChild(static_cast<int>(change.position));
            group->insertChild(static_cast<int>(change.to), moved);
            m_quietSelection = false;
            if (selected)
                SelectItem(moved);
        }
        break;
    case What::ItemChanged:
        if (QTreeWidgetItem* changed = group ? group->child(static_cast<int>(change.position)) : nullptr) {
            // The element at this place may have been replaced by one with another id. The item
            // has to carry the new id before RefreshChild looks its element up by it.
            changed->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<quint32>(change.id)));
            RefreshChild(changed);
            // The editor and the status bar show the element anew.
            if (changed == GetSelectedItem())
                OnSelChanged(changed);
        }
        break;
    case What::Reloaded:
        // Everything is made anew here, so nothing that follows may rely on an earlier item.
        Rebuild();
        break;
    default:
        break;
    }
}

void CLeftView::OnItemRemoved(ItemKind kind, size_t position)
{
    QTreeWidgetItem* group = GroupOf(kind);
    QTreeWidgetItem* item = group ? group->child(static_cast<int>(position)) : nullptr;
    if (!item)
        return;
    // The selection is elsewhere and stays there, so the item goes without the editor being
    // disturbed.
    if (item != GetSelectedItem()) {
        DeleteItemQuietly(item);
        return;
    }
    // The shown editor lets go of the element before its item goes.
    if (IViewHost* host = GetHost())
        if (CView* view = host->GetCurrentView())
            view->OnShowElement(ViewElement{});
    m_shownSprite = kNoItem;
    // The selection moves to the next sibling, else the previous one, else the group.
    const int row = static_cast<int>(position);
    // Chosen before the item is deleted, while the rows still count as before. Of four rows,
    // deleting row 1 selects the old row 2 and deleting row 3 selects row 2; deleting the only row
    // selects the group.
    QTreeWidgetItem* next = group->child(row + 1);
    if (!next)
        next = row > 0 ? group->child(row - 1) : group;
    DeleteItemQuietly(item);
    SelectItem(next);
}

// ---------------------------------------------------------------------------------------------
// In-tree moves

void CLeftView::mousePressEvent(QMouseEvent* event)
{
    if (m_dragging) {
        // The release of the last drag never arrived (the pointer was taken away): drop it.
        if (viewport()->mouseGrabber() == viewport())
            viewport()->releaseMouse();
        m_dragging = false;
        m_dragItem = QPersistentModelIndex();
        EndDragImage();
        ClearTargetMark();
    }
    m_pressIndex = QPersistentModelIndex();
    if (event->button() == Qt::LeftButton) {
        m_pressPoint = event->position().toPoint();
        // Kept as a persistent index: if rows come or go before the pointer moves, it follows its
        // item or becomes invalid, and an invalid one starts no drag.
        m_pressIndex = indexAt(m_pressPoint);
    }
    QTreeWidget::mousePressEvent(event);
}

QItemSelectionModel::SelectionFlags CLeftView::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // Once an item is selected the tree always has one: neither a click beside the items nor a
    // Ctrl+click on the selected one takes it away, so Delete and the arrow keys keep working.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    const QItemSelectionModel::SelectionFlags command = QTreeWidget::selectionCommand(index, event);
    if (command.testFlag(QItemSelectionModel::Deselect) || command.testFlag(QItemSelectionModel::Toggle))
        return QItemSelectionModel::NoUpdate;
    return command;
}

void CLeftView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_dragging) {
        OnMouseMove(point);
        return;
    }
    if ((event->buttons() & Qt::LeftButton) && m_pressIndex.isValid()) {
        // A held button over an item begins a drag (of children only); it never drags the
        // selection along.
        if ((point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            QTreeWidgetItem* item = itemFromIndex(m_pressIndex);
            // Cleared so that a drag is tried once per press. If the item was a group, OnBeginDrag
            // refuses it, and further moves with the button held end at the test below.
            m_pressIndex = QPersistentModelIndex();
            OnBeginDrag(item, m_pressPoint);
            if (m_dragging)
                OnMouseMove(point);
        }
        return;
    }
    // The button is held but no item is waiting to be dragged. The base class is not told, because
    // it would select the rows that the pointer passes over.
    if (event->buttons() & Qt::LeftButton)
        return;
    QTreeWidget::mouseMoveEvent(event);
}

void CLeftView::mouseReleaseEvent(QMouseEvent* event)
{
    // Forgotten on any release, so that a later move cannot start a drag from an old press.
    m_pressIndex = QPersistentModelIndex();
    if (m_dragging && event->button() == Qt::LeftButton) {
        OnLButtonUp(event->position().toPoint());
        // The view's own release would select the row under the pointer and so undo the
        // selection of the item just moved.
        setState(QAbstractItemView::NoState);
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

void CLeftView::OnBeginDrag(QTreeWidgetItem* item, const QPoint& point)
{
    if (!IsPackageChild(item) && !IsImageChild(item))
        return;
    // The item may be removed during the drag. The index then turns invalid, and the mark and the
    // move find no item instead of a deleted one.
    m_dragItem = QPersistentModelIndex(indexFromItem(item));
    m_lastPoint = point;

    // The drag image: the item's icon and text, following the pointer over the whole screen.
    const QString text = item->text(0);
    const int height = std::max(m_itemHeight, kImageHeight);
    // Icon, a gap of 4, the text and 2 more for the frame: a text 50 px wide gives a picture 72 px
    // wide.
    const int width = kImageWidth + 4 + fontMetrics().horizontalAdvance(text) + 2;
    QPixmap picture(width, height);
    picture.fill(palette().color(QPalette::Base));
    {
        // The braces end the painter before the label takes the picture, since a pixmap should not
        // be shared while it is still being painted on.
        QPainter painter(&picture);
        item->icon(0).paint(&painter, QRect(0, (height - kImageHeight) / 2, kImageWidth, kImageHeight));
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QRect(kImageWidth + 4, 0, width - kImageWidth - 4, height),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    }
    // The label has no parent, so it is a window of its own that can leave this one, and
    // m_dragImage is what owns it. It lets input through, or it would catch the mouse that it
    // follows.
    m_dragImage = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint
                                                        | Qt::WindowTransparentForInput);
    m_dragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dragImage->setAttribute(Qt::WA_ShowWithoutActivating);
    m_dragImage->setPixmap(picture);
    m_dragImage->setWindowOpacity(0.7);
    m_dragImage->resize(picture.size());
    m_dragImage->move(viewport()->mapToGlobal(point) - QPoint(kDragHotSpot, kDragHotSpot));
    m_dragImage->show();

    m_dragging = true;
    // With the mouse grabbed, moves and the release reach the viewport even when the pointer is
    // outside it. The release, the next press or the destructor has to give it back.
    viewport()->grabMouse();
}

bool CLeftView::IsOverContentsTree(const QPoint& point) const
{
    const QPoint global = viewport()->mapToGlobal(point);
    QWidget* top = QApplication::topLevelAt(global);
    // The drag image floats under the pointer, above the window that the pointer is over.
    if (top && top == m_dragImage.get())
        top = window();
    if (!top)
        return false;
    QWidget* under = top->childAt(top->mapFromGlobal(global));
    if (!under && top->rect().contains(top->mapFromGlobal(global)))
        under = top;
    // The widget found is the deepest one, usually the viewport of the tree, so its parents are
    // searched for the tree itself.
    for (QWidget* w = under; w; w = w->parentWidget())
        if (qobject_cast<CLeftView*>(w))
            return true;
    return false;
}

void CLeftView::OnMouseMove(const QPoint& point)
{
    if (!m_dragging)
        return;
    // MovePlacement reads this point and not the pointer. The release does not set it, so the item
    // lands where the last mark was drawn.
    m_lastPoint = point;
    if (m_dragImage)
        m_dragImage->move(viewport()->mapToGlobal(point) - QPoint(kDragHotSpot, kDragHotSpot));
    // The place the item would take, as the release would find it.
    if (IsOverContentsTree(point))
        ShowMoveMark();
    else
        ClearTargetMark();
}

void CLeftView::OnLButtonUp(const QPoint& point)
{
    if (!m_dragging)
        return;
    if (viewport()->mouseGrabber() == viewport())
        viewport()->releaseMouse();
    m_dragging = false;
    // The drag image is gone before IsOverContentsTree looks for the window under the pointer.
    EndDragImage();
    ClearTargetMark();
    if (IsOverContentsTree(point))
        MoveDraggedItem();
    // Cleared last, as MoveDraggedItem still needs it.
    m_dragItem = QPersistentModelIndex();
}

void CLeftView::EndDragImage()
{
    if (m_dragImage) {
        m_dragImage->hide();
        m_dragImage.reset();
    }
}

QTreeWidgetItem* CLeftView::HitTest(const QPoint& point, bool* belowLast) const
{
    QTreeWidgetItem* item = itemAt(point);
    *belowLast = false;
    // A point outside the viewport and one on blank space both give nullptr; belowLast tells the
    // caller whether it was blank space under the rows.
    if (item || !viewport()->rect().contains(point))
        return item;
    QTreeWidgetItem* last = topLevelItemCount() > 0 ? topLevelItem(topLevelItemCount() - 1) : nullptr;
    // Goes down through the last open group to its last child, which is the lowest row on display.
    // A closed group counts as a row itself.
    while (last && last->isExpanded() && last->childCount() > 0)
        last = last->child(last->childCount() - 1);
    *belowLast = !last || point.y() > visualItemRect(last).bottom();
    return nullptr;
}

std::optional<CLeftView::Placement> CLeftView::MovePlacement(QTreeWidgetItem* dragItem, QTreeWidgetItem** target) const
{
    // Says where a move would put the item, or nothing when the place means no move. It is asked
    // for both the mark and the release, so what was drawn is what happens.
    bool belowLast = false;
    *target = HitTest(m_lastPoint + QPoint(0, kMoveHitOffset), &belowLast);
    QTreeWidgetItem* hit = *target;
    // A drag whose item has gone, or a place over the item itself, moves nothing.
    if (!dragItem || hit == dragItem)
        return std::nullopt;
    QTreeWidgetItem* group = dragItem->parent();
    const bool otherGroupChild = hit && hit->parent() != group && (IsPackageChild(hit) || IsImageChild(hit));
    if (hit == group)
        return Placement::First;
    // "Images" is the row right after the last package, so a package held over it means the end of
    // its own group and not a change of group.
    if (group == m_hPackageDats && hit == m_hImages)
        return Placement::Last;
    if (hit && hit->parent() == group)
        return Placement::Before;
    // An item cannot change groups. Over the other group's children the move stays in its own: the
    // first row there stands for the front, the lower ones for the end.
    if (otherGroupChild)
        return hit->parent()->indexOfChild(hit) == 0 ? Placement::First : Placement::Last;
    if (!hit && belowLast)
        return Placement::Last;
    return std::nullopt;
}

void CLeftView::ShowMoveMark()
{
    QTreeWidgetItem* dragItem = itemFromIndex(m_dragItem);
    QTreeWidgetItem* target = nullptr;
    const std::optional<Placement> placement = MovePlacement(dragItem, &target);
    if (!placement) {
        ClearTargetMark();
        return;
    }
    // A placement is given only when the dragged item was found, so it can be used here without a
    // test.
    QTreeWidgetItem* group = dragItem->parent();
    // The line shows the gap the item would go into: under the group's own row for First, under
    // its last child for Last, above the row found for Before. The highlighted row is the one the
    // pointer chose and may be none.
    switch (*placement) {
    case Placement::First:
        SetTargetMark(target, group, true);
        break;
    case Placement::Last:
        SetTargetMark(target, group->child(group->childCount() - 1), true);
        break;
    case Placement::Before:
        SetTargetMark(target, target, false);
        break;
    }
}

void CLeftView::MoveDraggedItem()
{
    CPLOVEXDoc* document = GetDocument();
    QTreeWidgetItem* dragItem = itemFromIndex(m_dragItem);
    const int from = PositionOf(dragItem);
    if (!document || from < 0)
        return;
    QTreeWidgetItem* target = nullptr;
    const std::optional<Placement> found = MovePlacement(dragItem, &target);
    if (!found)
        return;
    const ItemKind kind = IsPackageChild(dragItem) ? ItemKind::Package : ItemKind::Sprite;
    const int last = static_cast<int>(document->GetItemCount(kind)) - 1;
    // The place counted once the element has left its own.
    int to = last;
    if (*found == Placement::First) {
        to = 0;
    } else if (*found == Placement::Before) {
        const int before = PositionOf(target);
        // Taking the element out moves the rows after it up by one. From 1 to before row 4 gives
        // 3, while from 4 to before row 1 stays 1. If the target cannot be found in the list, the
        // element goes to the end.
        if (before >= 0)
            to = before > from ? before - 1 : before;
    }
    const ItemId id = document->GetItemId(kind, static_cast<size_t>(from));
    // Dropping row 1 before row 2 comes out as 1 again. The item is just selected, so no command
    // that changes nothing is performed.
    if (to == from) {
        SelectItem(dragItem);
        return;
    }
    PerformAndSelect(std::make_unique<CMoveItemCommand>(*document, kind, static_cast<size_t>(from), static_cast<size_t>(to)),
                     kind, id);
}

// ---------------------------------------------------------------------------------------------
// Files dropped from outside

bool CLeftView::OnDragEnter(const QMimeData* data)
{
    // What an earlier drag left is cleared first. A refusal leaves m_dropKind at DropNone, and by
    // that OnDragOver knows to refuse wherever the pointer goes.
    m_droppedFilePath.clear();
    m_droppedFilePaths.clear();
    m_dropKind = DropNone;
    m_dropTarget = QPersistentModelIndex();
    m_dropStatus.clear();
    const QList<QUrl> urls = data && data->hasUrls() ? data->urls() : QList<QUrl>{};
    if (urls.isEmpty()) {
        ShowDropStatus(QStringLiteral("Only files can be dropped here"));
        return false;
    }
    if (urls.size() != 1) {
        // Each file goes where its kind goes; which of them are taken is told once they land.
        QStringList paths;
        // Folders and addresses that are not local files are left out here; the drag is refused
        // only when nothing remains.
        for (const QUrl& url : urls)
            if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
                paths << url.toLocalFile();
        if (paths.isEmpty()) {
            ShowDropStatus(QStringLiteral("Cannot drop %1 files: none of them is a file").arg(urls.size()));
            return false;
        }
        m_droppedFilePaths = paths;
        m_dropKind = DropFiles;
        return true;
    }
    const QString path = urls.constFirst().isLocalFile() ? urls.constFirst().toLocalFile() : QString();
    // Something that is not a local file has no path to take a name from, so its whole address is
    // named in the refusal.
    const QString name = path.isEmpty() ? urls.constFirst().toDisplayString() : QFileInfo(path).fileName();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        ShowDropStatus(QStringLiteral("Cannot drop %1: it is not a file").arg(name));
        return false;
    }
    std::string refusal;
    const int kind = ClassifyDroppedFile(ToStdPath(path), &refusal);
    if (kind != DropObjectFile && kind != DropBitmap) {
        ShowDropStatus(QStringLiteral("Cannot drop %1: %2").arg(name, QString::fromStdString(refusal)));
        return false;
    }
    m_droppedFilePath = path;
    m_dropKind = kind;
    return true;
}

QString CLeftView::DropPlaceRefusal() const
{
    const QString name = QFileInfo(m_droppedFilePath).fileName();
    if (m_dropKind == DropObjectFile && !m_hPackageDats)
        return QStringLiteral("Cannot drop %1: only a scenery group has package DATs").arg(name);
    if (m_dropKind == DropObjectFile)
        return QStringLiteral("Cannot drop %1 here: an object file goes on \"Package DATs\" or one of its members")
            .arg(name);
    return QStringLiteral("Cannot drop %1 here: a picture goes on \"Images\" or one of its sprites").arg(name);
}

void CLeftView::ShowDropStatus(const QString& text)
{
    // Said once per change, so that moving over the tree does not repaint the status bar for
    // every pixel; an accepted place gives the status bar back to the selection.
    if (text == m_dropStatus)
        return;
    m_dropStatus = text;
    // An empty text stands for "nothing refused" and gives back what the selection last said, or
    // "Ready" if it has said nothing yet.
    if (IViewHost* host = GetHost())
        host->SetStatusText(!text.isEmpty() ? text : m_selectionStatus.isEmpty() ? kReady : m_selectionStatus);
}

bool CLeftView::OnDragOver(const QPoint& point)
{
    // Nothing is marked where the drop would be refused.
    ClearTargetMark();
    // Looks half a row higher, so that the line falls on the gap nearest to the pointer. With rows
    // 18 px high and one from 36 to 53, y = 40 looks at 31 and finds the row above, y = 50 looks
    // at 41 and finds this one; the drop goes after the row found.
    QTreeWidgetItem* item = itemAt(point - QPoint(0, m_itemHeight / 2));
    if (m_dropKind == DropNone) {
        if (item)
            m_dropTarget = QPersistentModelIndex();
        return false;
    }
    if (m_dropKind == DropFiles) {
        // Anywhere: the item under the pointer places the files of its group.
        ShowDropStatus(QString());
        m_dropTarget = QPersistentModelIndex(item ? indexFromItem(item) : QModelIndex());
        // A line is drawn just for an item that gives files a place. Over "Binary Data", "String
        // Block Names" or blank space the drop is still taken, and AddFiles puts the files at the
        // end of their groups.
        SetTargetMark(item, (item && (item->parent() || item == m_hImages || item == m_hPackageDats)) ? item : nullptr, true);
        return true;
    }
    QTreeWidgetItem* group = m_dropKind == DropObjectFile ? m_hPackageDats : m_hImages;
    // The group is nullptr for an object file when the document has no package DATs, so such a
    // file is refused at any place.
    if (!item || !group || (item != group && item->parent() != group)) {
        ShowDropStatus(DropPlaceRefusal());
        return false;
    }
    ShowDropStatus(QString());
    m_dropTarget = QPersistentModelIndex(indexFromItem(item));
    // A drop lands right after the item (first in the group, on the group item).
    SetTargetMark(item, item, true);
    return true;
}

void CLeftView::OnDragLeave()
{
    // A refusal stays in the status bar: the user who let go of a refused file reads why there.
    m_dropKind = DropNone;
    m_dropTarget = QPersistentModelIndex();
    ClearTargetMark();
}

QTreeWidgetItem* CLeftView::GetDropTarget() const
{
    // An item removed during the drag leaves an invalid index, and the drop then has no target.
    return m_dropTarget.isValid() ? itemFromIndex(m_dropTarget) : nullptr;
}

void CLeftView::OnDrop()
{
    ClearTargetMark();
    QTreeWidgetItem* target = GetDropTarget();
    if (m_dropKind == DropFiles) {
        // Taken out of the members before AddFiles runs, because its progress dialog lets events
        // through and another drag would write to the same members.
        const QStringList paths = m_droppedFilePaths;
        m_dropTarget = QPersistentModelIndex();
        m_droppedFilePaths.clear();
        if (GetDocument())
            AddFiles(paths, target);
        return;
    }
    if (target && GetDocument()) {
        if (m_hPackageDats && (target == m_hPackageDats || target->parent() == m_hPackageDats))
            DropPackage(target);
        else if (target == m_hImages || target->parent() == m_hImages)
            DropSprite(target);
    }
    m_dropTarget = QPersistentModelIndex();
}

size_t CLeftView::DropPosition(QTreeWidgetItem* target) const
{
    // A dropped element lands first in the group when dropped on the group item, otherwise
    // right after the target.
    const int after = PositionOf(target);
    // Dropped on row 2, the element goes to 3. PositionOf gives -1 for the group item, which
    // becomes 0.
    return after < 0 ? 0 : static_cast<size_t>(after) + 1;
}

void CLeftView::DropPackage(QTreeWidgetItem* target)
{
    CPLOVEXDoc* document = GetDocument();
    std::unique_ptr<CDatHeader> entry = ReadPackageObject(ToStdPath(m_droppedFilePath));
    if (!entry) {
        ShowMessage("ERROR: Invalid DAT file!");
        return;
    }
    entry->SetIndex(static_cast<int32_t>(document->GetPackageList().size()));
    // Read now, because the entry is handed over to the command in the next statement and its
    // pointer is empty from then on.
    const ItemId id = entry->GetItemId();
    PerformAndSelect(std::make_unique<CInsertItemCommand>(ItemKind::Package, DropPosition(target), OwnedItem(std::move(entry))),
                     ItemKind::Package, id);
}

void CLeftView::DropSprite(QTreeWidgetItem* target)
{
    CPLOVEXDoc* document = GetDocument();
    auto sprite = std::make_unique<CRctImage>(static_cast<int32_t>(document->GetImageList().size()));
    // The sprite is loaded before any command exists, so a picture that does not read leaves the
    // document and its undo steps untouched.
    if (!sprite->LoadBitmapFile(ToStdPath(m_droppedFilePath))) {
        sprite.reset();
        ShowMessage(InvalidImageMessage(ToStdPath(m_droppedFilePath)));
        return;
    }
    const ItemId id = sprite->GetItemId();
    PerformAndSelect(std::make_unique<CInsertItemCommand>(ItemKind::Sprite, DropPosition(target), OwnedItem(std::move(sprite))),
                     ItemKind::Sprite, id);
}

void CLeftView::dragEnterEvent(QDragEnterEvent* event)
{
    if (OnDragEnter(event->mimeData())) {
        // The source is told that its files are copied. With a move it might delete them after the
        // drop.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CLeftView::dragMoveEvent(QDragMoveEvent* event)
{
    if (OnDragOver(event->position().toPoint())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CLeftView::dragLeaveEvent(QDragLeaveEvent* event)
{
    OnDragLeave();
    event->accept();
}

void CLeftView::dropEvent(QDropEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The place comes from the last OnDragOver, so the file lands where the line was drawn; the
    // position in this event is not looked at.
    OnDrop();
}

// ---------------------------------------------------------------------------------------------
// Adding many files

int CLeftView::AddFiles(const QStringList& paths, QTreeWidgetItem* target)
{
    // Works in stages: sort the files, read them all into elements, then insert those that were
    // read in a single step. The document is not touched before the last stage, so cancelling
    // halfway leaves nothing to undo. Gives the number of elements added.
    CPLOVEXDoc* document = GetDocument();
    if (!document || paths.isEmpty())
        return 0;
    // By name, as a file manager lists them: "tab2" before "tab10".
    QStringList ordered = paths;
    // The sort is stable, so files of the same name from different folders keep the order in which
    // they were given.
    std::stable_sort(ordered.begin(), ordered.end(), [](const QString& a, const QString& b) {
        return CompareFileNames(QFileInfo(a).fileName(), QFileInfo(b).fileName()) < 0;
    });

    // One file reports its trouble in a message box, as a drop of one does. With several, the
    // messages are collected and go into the summary instead.
    const bool single = ordered.size() == 1;
    std::optional<CCollectingSink> collected;
    if (!single)
        collected.emplace();
    std::unique_ptr<QProgressDialog> progress;
    if (ordered.size() >= kProgressFileCount) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("Adding %1...").arg(Count(ordered.size(), "file", "files")),
                                                     QStringLiteral("Cancel"), 0, static_cast<int>(ordered.size()), window());
        progress->setWindowTitle(QStringLiteral("Add Files"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        // Without these two settings the dialog would reset and close itself on reaching its last
        // value; it is taken down by hand below.
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        progress->setValue(0);
    }

    std::vector<OwnedItem> sprites;
    std::vector<OwnedItem> members;
    QStringList refused;
    bool saidSo = false; // a single file that did not read has shown its messages
    const bool hasMembers = m_hPackageDats != nullptr;
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        if (progress) {
            progress->setValue(static_cast<int>(i));
            // Setting the value lets events through, which is how a click on Cancel gets noticed.
            // What was read so far is dropped along with the vectors.
            if (progress->wasCanceled()) {
                if (IViewHost* host = GetHost())
                    host->SetStatusText(QStringLiteral("Nothing added: cancelled"));
                return 0;
            }
        }
        const QString& path = ordered[i];
        const QString name = QFileInfo(path).fileName();
        std::string refusal;
        const int kind = ClassifyDroppedFile(ToStdPath(path), &refusal);
        if (kind == DropObjectFile && !hasMembers) {
            refused << QStringLiteral("%1 (only a scenery group has members)").arg(name);
        } else if (kind == DropObjectFile) {
            std::unique_ptr<CDatHeader> entry = ReadPackageObject(ToStdPath(path));
            if (!entry) {
                if (single)
                    ShowMessage("ERROR: Invalid DAT file!");
                // Once the user has read the reason in a message box, the summary at the end is
                // left out.
                saidSo = single;
                refused << QStringLiteral("%1 (%2)").arg(name, collected ? collected->Take(QStringLiteral("ERROR: Invalid DAT file!")) : QString());
                continue;
            }
            // Counts those already read but not yet in the list: with 3 members in the document
            // and 2 read, this one gets 5.
            entry->SetIndex(static_cast<int32_t>(document->GetPackageList().size() + members.size()));
            members.emplace_back(std::move(entry));
        } else if (kind == DropBitmap) {
            auto sprite = std::make_unique<CRctImage>(static_cast<int32_t>(document->GetImageList().size() + sprites.size()));
            if (!sprite->LoadBitmapFile(ToStdPath(path))) {
                if (single)
                    ShowMessage(InvalidImageMessage(ToStdPath(path)));
                saidSo = single;
                refused << QStringLiteral("%1 (%2)").arg(name, collected ? collected->Take(QString::fromStdString(InvalidImageMessage(ToStdPath(path))))
                                                                          : QString());
                continue;
            }
            sprites.emplace_back(std::move(sprite));
        } else {
            refused << QStringLiteral("%1 (%2)").arg(name, QString::fromStdString(refusal));
        }
    }
    if (progress)
        progress->setValue(static_cast<int>(ordered.size()));
    // The dialog is closed and the previous sink is back before the command runs, so messages from
    // there on reach the user in the usual way.
    progress.reset();
    collected.reset();

    // Each group's files go in together, at the drop's place in the target's group.
    auto placeOf = [this, target](ItemKind kind) -> size_t {
        // The target places only files of its own group. When pictures and object files land
        // together on a sprite, the pictures follow that sprite and the members go to the end of
        // theirs.
        QTreeWidgetItem* group = GroupOf(kind);
        if (target && group && (target == group || target->parent() == group))
            return DropPosition(target);
        return GetDocument()->GetItemCount(kind);
    };
    // The items are moved out of the vectors below but the vectors keep their sizes, which the
    // summary relies on.
    const size_t added = sprites.size() + members.size();
    ItemKind lastKind = ItemKind::Sprite;
    ItemId lastId = kNoItem;
    std::unique_ptr<CEditCommand> step;
    auto composite = std::make_unique<CCompositeCommand>(sprites.empty() ? "Add Members"
                                                         : members.empty() ? "Add Sprites"
                                                                           : "Add Files");
    // Packages go first and sprites second, so the element selected at the end is the last sprite,
    // or the last member when there are no sprites.
    for (ItemKind kind : {ItemKind::Package, ItemKind::Sprite}) {
        std::vector<OwnedItem>& items = kind == ItemKind::Package ? members : sprites;
        // Goes up by one per file, so they stay in sorted order: three files dropped after row 2
        // take 3, 4 and 5.
        size_t position = placeOf(kind);
        for (OwnedItem& item : items) {
            lastKind = kind;
            // Read before the item is moved into its command.
            lastId = item.GetId();
            auto insert = std::make_unique<CInsertItemCommand>(kind, position++, std::move(item));
            // A single element goes in as a plain insertion; several are gathered, so that one
            // undo takes them all back.
            if (added == 1)
                step = std::move(insert);
            else
                composite->Add(std::move(insert));
        }
    }
    if (added > 1)
        step = std::move(composite);
    if (step)
        PerformAndSelect(std::move(step), lastKind, lastId);

    // What happened, in one line.
    if (saidSo)
        return 0;
    // Written after the command, because selecting the new element has just put its own file name
    // in the status bar.
    QString text;
    if (added > 0) {
        QStringList parts;
        if (!sprites.empty())
            parts << Count(static_cast<qsizetype>(sprites.size()), "sprite", "sprites");
        if (!members.empty())
            parts << Count(static_cast<qsizetype>(members.size()), "member", "members");
        text = QStringLiteral("Added %1").arg(parts.join(QStringLiteral(" and ")));
    } else {
        text = QStringLiteral("Nothing added");
    }
    if (!refused.isEmpty())
        text += QStringLiteral("; left out %1: %2").arg(Count(refused.size(), "file", "files"), refused.join(QStringLiteral(", ")));
    if (IViewHost* host = GetHost())
        host->SetStatusText(text);
    // Remembered as the selection's status, so the summary comes back after a drag has shown a
    // refusal.
    m_selectionStatus = text;
    return static_cast<int>(added);
}

bool CLeftView::CanAdd(ItemKind kind) const
{
    // Without making the sprites' items: the menus ask this at every update.
    return GetDocument() && (kind == ItemKind::Package ? m_hPackageDats : m_hImages) != nullptr;
}

void CLeftView::OnAddFiles(ItemKind kind)
{
    // The Insert key comes here without asking for the command's state first, so it is checked
    // again.
    if (!CanAdd(kind))
        return;
    FilePromptRequest request;
    request.open = true;
    if (kind == ItemKind::Sprite) {
        request.title = QStringLiteral("Add Pictures");
        request.filters = PictureFilters();
    } else {
        request.title = QStringLiteral("Add Members");
        request.filters = QStringList{QStringLiteral("DAT Files (*.dat)")};
    }
    request.filters << QStringLiteral("All Files (*)");
    request.initialFolder = GetHost() ? GetHost()->GetLastDir() : QString();
    request.confirmOverwrite = false;
    QStringList chosen;
    if (!GetFilePrompt().PromptFiles(request, chosen) || chosen.isEmpty())
        return;
    // At the end of the group, whatever is selected.
    AddFiles(chosen, nullptr);
}

bool CLeftView::CanMoveSelected(int step) const
{
    const QTreeWidgetItem* item = GetSelectedItem();
    const int position = PositionOf(item);
    if (position < 0)
        return false;
    // A child at position 2 of three cannot go down, as 3 is past the end, and one at 0 cannot go
    // up. A position that was found also means that the item has a parent to ask.
    const int to = position + step;
    return to >= 0 && to < item->parent()->childCount();
}

void CLeftView::MoveSelected(int step)
{
    CPLOVEXDoc* document = GetDocument();
    QTreeWidgetItem* item = GetSelectedItem();
    if (!document || !CanMoveSelected(step))
        return;
    const auto from = static_cast<size_t>(PositionOf(item));
    const ItemKind kind = IsPackageChild(item) ? ItemKind::Package : ItemKind::Sprite;
    const ItemId id = document->GetItemId(kind, from);
    // The new place is counted without the moved element, which for a neighbour is simply one up
    // or down: B moved from 1 to 2 in A B C gives A C B.
    PerformAndSelect(std::make_unique<CMoveItemCommand>(*document, kind, from, static_cast<size_t>(static_cast<int>(from) + step)),
                     kind, id);
}

// ---------------------------------------------------------------------------------------------
// Export

void CLeftView::OnUpdateFileExport(CCmdUI& cmd) const
{
    const CPLOVEXDoc* document = GetDocument();
    cmd.Enable(document && DescribeObjectType(document->GetType()).hasMembers && document->IsComplete());
}

void CLeftView::OnFileExport()
{
    CPLOVEXDoc* document = GetDocument();
    if (!document)
        return;
    std::string refusal;
    // The document gives its reason for refusing, which is shown before the user is asked for a
    // file name.
    if (!document->CheckExportAllowed(refusal)) {
        ShowMessage(refusal);
        return;
    }
    FilePromptRequest request;
    request.open = false;
    request.title = QStringLiteral("Save As");
    request.filters = QStringList{QStringLiteral("Zip Files (*.zip)")};
    request.defaultSuffix = QStringLiteral("zip");
    request.fileName = QString::fromLatin1(document->GetTrimmedName().c_str());
    request.initialFolder = GetHost() ? GetHost()->GetLastDir() : QString();
    request.confirmOverwrite = true;
    QString chosen;
    if (!GetFilePrompt().Prompt(request, chosen))
        return;
    const std::string archive = UpperCaseFileName(ToStdPath(chosen));
    if (!document->ExportZip(archive))
        return;
    // The object file and one file per package DAT.
    const size_t files = 1 + document->GetPackageList().size();
    // The path is filled in last, so a "%1" inside a folder name is not mistaken for a place still
    // to be filled.
    if (IViewHost* host = GetHost())
        host->SetStatusText(QStringLiteral("Exported %1 %2 to %3")
                                .arg(files)
                                .arg(files == 1 ? QStringLiteral("file") : QStringLiteral("files"))
                                .arg(QDir::toNativeSeparators(FromStdPath(archive))));
}

CRctImage* CLeftView::SelectedSavableSprite() const
{
    return SavableSprite(GetDocument(), SpriteOf(GetSelectedItem()));
}

void CLeftView::OnUpdateCommand(CCmdUI& cmd)
{
    // Commands not named here are left untouched, so the state does not count as handled and the
    // routing can ask elsewhere.
    if (cmd.GetId() == ID_FILE_EXPORT)
        OnUpdateFileExport(cmd);
    else if (cmd.GetId() == ID_EDIT_SAVE_PICTURE)
        cmd.Enable(SelectedSavableSprite() != nullptr);
    else if (cmd.GetId() == ID_EDIT_LOCATE)
        cmd.Enable(CanLocateSelected());
    else if (cmd.GetId() == ID_EDIT_ADD_PICTURES)
        cmd.Enable(CanAdd(ItemKind::Sprite));
    else if (cmd.GetId() == ID_EDIT_ADD_MEMBERS)
        cmd.Enable(CanAdd(ItemKind::Package));
    else if (cmd.GetId() == ID_EDIT_DELETE)
        cmd.Enable(PositionOf(GetSelectedItem()) >= 0);
    else if (cmd.GetId() == ID_EDIT_MOVE_UP)
        cmd.Enable(CanMoveSelected(-1));
    else if (cmd.GetId() == ID_EDIT_MOVE_DOWN)
        cmd.Enable(CanMoveSelected(+1));
}

bool CLeftView::OnCommand(unsigned id)
{
    // A command the tree knows counts as carried out even when the selection gives it nothing to
    // work on; otherwise it would be passed on to another handler.
    if (id == ID_EDIT_LOCATE) {
        if (CanLocateSelected())
            OnLocate();
        return true;
    }
    if (id == ID_EDIT_SAVE_PICTURE) {
        if (const CRctImage* sprite = SelectedSavableSprite())
            SaveSpritePictureAs(*sprite, GetHost());
        return true;
    }
    switch (id) {
    case ID_EDIT_ADD_PICTURES:
        OnAddFiles(ItemKind::Sprite);
        return true;
    case ID_EDIT_ADD_MEMBERS:
        OnAddFiles(ItemKind::Package);
        return true;
    case ID_EDIT_DELETE:
        if (QTreeWidgetItem* item = GetSelectedItem(); PositionOf(item) >= 0)
            DeleteSelected(item);
        return true;
    case ID_EDIT_MOVE_UP:
        MoveSelected(-1);
        return true;
    case ID_EDIT_MOVE_DOWN:
        MoveSelected(+1);
        return true;
    default:
        break;
    }
    if (id != ID_FILE_EXPORT)
        return false;
    // The state is worked out anew instead of trusting what the menu showed last, as the document
    // may have changed since.
    CCmdUI state(id);
    OnUpdateFileExport(state);
    if (state.IsEnabled())
        OnFileExport();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Locate

bool CLeftView::CanLocateSelected() const
{
    // Gives true just for a selected package or sprite whose file is missing. Since that was
    // checked, OnLocate can take the selection for a sprite whenever it is not a package.
    const CPLOVEXDoc* document = GetDocument();
    const QTreeWidgetItem* item = GetSelectedItem();
    if (!document)
        return false;
    if (const CDatHeader* entry = PackageOf(item))
        return entry->IsMissing();
    if (const CRctImage* sprite = SpriteOf(item))
        return sprite->IsMissing();
    return false;
}

void CLeftView::OnLocate()
{
    CPLOVEXDoc* document = GetDocument();
    QTreeWidgetItem* item = GetSelectedItem();
    if (!document || !CanLocateSelected())
        return;
    CDatHeader* entry = PackageOf(item);
    CRctImage* sprite = SpriteOf(item);
    // One of the two pointers is set here, because CanLocateSelected has just found an element for
    // the selected item.
    const std::string old = entry ? entry->GetPath() : sprite->GetBitmapPath();

    FilePromptRequest request;
    request.open = true;
    request.title = QStringLiteral("Locate %1").arg(FromStdPath(FileNameOf(old)));
    if (entry) {
        request.filters << QStringLiteral("DAT Files (*.dat)");
    } else {
        request.filters << PictureFilters();
    }
    request.filters << QStringLiteral("All Files (*)");
    request.fileName = FromStdPath(FileNameOf(old));
    // Where the file was is the likeliest place to look from, while that folder is there.
    const QString folder = FromStdPath(FolderOf(old));
    request.initialFolder = QDir(folder).exists() ? folder : (GetHost() ? GetHost()->GetLastDir() : QString());
    request.confirmOverwrite = false;
    QString chosen;
    if (!GetFilePrompt().Prompt(request, chosen) || chosen.isEmpty())
        return;

    // The document's step; the tree hears of the changed item and shows it anew.
    const std::string path = ToStdPath(chosen);
    const auto position = static_cast<size_t>(PositionOf(item));
    if (entry)
        (void)document->LocatePackage(position, path);
    else
        (void)document->LocateSprite(position, path);
}

std::unique_ptr<QMenu> CLeftView::CreateItemMenu(QTreeWidgetItem* item)
{
    // The commands work on the selection and not on the item passed in, so a menu for another item
    // would act on the wrong element.
    if (!item || item != GetSelectedItem())
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    // The items of the Edit menu that act on the tree, each as the menu would carry it out.
    auto add = [this, &menu](unsigned id, const QString& text) {
        QAction* action = menu->addAction(text);
        action->setData(id);
        // The same update and command methods serve the Edit menu, so an entry is enabled here
        // exactly when the tree would enable it there.
        CCmdUI state(id);
        OnUpdateCommand(state);
        action->setEnabled(state.IsEnabled());
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    const bool inImages = item == m_hImages || IsImageChild(item);
    const bool inMembers = m_hPackageDats && (item == m_hPackageDats || IsPackageChild(item));
    // Inside a group just that group's own entry is offered. On "Binary Data" or "String Block
    // Names" both appear, the one for members only when the document has that group.
    if (inImages || !inMembers)
        add(ID_EDIT_ADD_PICTURES, QStringLiteral("Add &Pictures...\tIns"));
    if (m_hPackageDats && (inMembers || !inImages))
        add(ID_EDIT_ADD_MEMBERS, QStringLiteral("Add M&embers...\tIns"));
    if (IsImageChild(item) || IsPackageChild(item)) {
        menu->addSeparator();
        add(ID_EDIT_DELETE, QStringLiteral("&Delete\tDel"));
        add(ID_EDIT_MOVE_UP, QStringLiteral("Move &Up\tAlt+Up"));
        add(ID_EDIT_MOVE_DOWN, QStringLiteral("Move Do&wn\tAlt+Down"));
        if (CanLocateSelected()) {
            menu->addSeparator();
            add(ID_EDIT_LOCATE, QStringLiteral("&Locate..."));
        }
        if (IsImageChild(item)) {
            menu->addSeparator();
            add(ID_EDIT_SAVE_PICTURE, QStringLiteral("&Save Picture As..."));
        }
    }
    return menu;
}

void CLeftView::contextMenuEvent(QContextMenuEvent* event)
{
    // By the mouse the item under it is selected first; by the keyboard the selected one is meant.
    QTreeWidgetItem* item = GetSelectedItem();
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        // Blank space gives no item, hence no menu, and the event is passed on.
        item = itemAt(event->pos());
        if (item && item != GetSelectedItem())
            SelectItem(item);
    } else if (item) {
        // A menu opened from the keyboard appears at the selected row, wherever the pointer
        // happens to be.
        at = viewport()->mapToGlobal(visualItemRect(item).center());
    }
    const std::unique_ptr<QMenu> menu = CreateItemMenu(item);
    if (!menu) {
        event->ignore();
        return;
    }
    menu->exec(at);
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// The mark of a move or drop in progress

CLeftView::TargetMark CLeftView::GetTargetMark() const
{
    TargetMark mark;
    mark.highlighted = m_markHighlighted.isValid() ? itemFromIndex(m_markHighlighted) : nullptr;
    mark.lineItem = m_markLineItem.isValid() ? itemFromIndex(m_markLineItem) : nullptr;
    // Without a line item the side means nothing and is given as false.
    mark.lineBelow = mark.lineItem && m_markLineBelow;
    return mark;
}

void CLeftView::SetTargetMark(QTreeWidgetItem* highlighted, QTreeWidgetItem* lineItem, bool lineBelow)
{
    const QPersistentModelIndex newHighlighted(highlighted ? indexFromItem(highlighted) : QModelIndex());
    const QPersistentModelIndex newLineItem(lineItem ? indexFromItem(lineItem) : QModelIndex());
    // Asked for at every move of the pointer, so the tree is repainted only when the mark really
    // changes.
    if (newHighlighted == m_markHighlighted && newLineItem == m_markLineItem && lineBelow == m_markLineBelow)
        return;
    m_markHighlighted = newHighlighted;
    m_markLineItem = newLineItem;
    m_markLineBelow = lineBelow;
    viewport()->update();
}

void CLeftView::paintEvent(QPaintEvent* event)
{
    // The rows are painted first, so the mark lies on top of them.
    QTreeWidget::paintEvent(event);
    const TargetMark mark = GetTargetMark();
    if (!mark.highlighted && !mark.lineItem)
        return;
    QPainter painter(viewport());
    const QColor accent = palette().color(QPalette::Active, QPalette::Highlight);
    if (mark.highlighted) {
        const QRect rect = visualItemRect(mark.highlighted);
        // The rectangle is empty when the row is not shown, for instance inside a closed group.
        if (rect.isValid()) {
            QColor fill = accent;
            // Thin enough for the row's text and icon to be read through it.
            fill.setAlpha(48);
            painter.fillRect(rect, fill);
            painter.setPen(QPen(accent, 1));
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
    }
    if (mark.lineItem) {
        const QRect rect = visualItemRect(mark.lineItem);
        if (rect.isValid()) {
            // In the text colour, so that it shows against a selected row as well: two pixels on
            // the edge between two rows, with a bar across at its start.
            const QColor ink = palette().color(QPalette::Active, QPalette::Text);
            // The line below one row and the line above the next are the same two pixels. With
            // rows from 36 to 53 and from 54 on, the first gives 53 and the second 54 - 1 = 53.
            const int y = mark.lineBelow ? rect.bottom() : rect.top() - 1;
            const int left = rect.left();
            // At least as wide as an icon, even when the row begins beyond the right edge of a
            // narrow or scrolled pane.
            const int right = std::max(left + kImageWidth, viewport()->width() - 2);
            painter.fillRect(QRect(left, y, right - left, 2), ink);
            // Reaches three pixels above and three below the line: for y = 53 it covers 50 to 57.
            painter.fillRect(QRect(left, y - 3, 2, 8), ink);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// One column, as wide as the widest item

void CLeftView::ScheduleColumnFit()
{
    if (m_columnFitPending)
        return;
    m_columnFitPending = true;
    // Queued, so the rows are measured after the change that is still being announced has
    // finished. Further requests until then are dropped by the flag above.
    QMetaObject::invokeMethod(this, [this] { FitColumnToContents(); }, Qt::QueuedConnection);
}

void CLeftView::FitColumnToContents()
{
    m_columnFitPending = false;
    // Never narrower than the pane: a widest row of 240 in a pane of 200 gives 240 and a scroll
    // bar, one of 120 gives 200.
    const int wanted = std::max(sizeHintForColumn(0), viewport()->width());
    if (header()->sectionSize(0) != wanted)
        header()->resizeSection(0, wanted);
}

void CLeftView::resizeEvent(QResizeEvent* event)
{
    // Comes first, so that the viewport has its new width when the column is fitted to it.
    QTreeWidget::resizeEvent(event);
    FitColumnToContents();
}

bool CLeftView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeWidget::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QRect row = visualRect(index);
    // The row reaches across the whole column; the item itself ends where its text does.
    const int right = row.left() + sizeHintForIndex(index).width();
    // The tip appears only for a row that is cut off on either side. A row starting at 36 whose
    // item is 200 wide ends at 236, which a pane of 220 cuts; a negative start means it is
    // scrolled off to the left.
    if (index.isValid() && (row.left() < 0 || right > viewport()->width()))
        QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), viewport(), row);
    else
        QToolTip::hideText();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Lines between items and expand buttons, drawn the same on every style

void CLeftView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    const int indent = indentation();
    if (indent <= 0 || !index.isValid())
        return;
    painter->save();
    QPen dotted(palette().color(QPalette::Dark), 0);
    dotted.setDashPattern({1.0, 1.0});
    painter->setPen(dotted);

    const int midY = rect.top() + rect.height() / 2;
    // The row's own column is the last one of the rectangle, with one more to its left per level.
    // For a rectangle from 0 to 39 and an indent of 20 it starts at 20 and its line runs at 30.
    const int columnLeft = rect.right() + 1 - indent;
    const int midX = columnLeft + indent / 2;
    const bool hasNext = index.sibling(index.row() + 1, 0).isValid();
    const bool firstRoot = !index.parent().isValid() && index.row() == 0;
    // The line starts at the middle for the very first row, which has nothing above it, and ends
    // at the middle for the last of its siblings.
    painter->drawLine(midX, firstRoot ? midY : rect.top(), midX, hasNext ? rect.bottom() : midY);
    painter->drawLine(midX, midY, columnLeft + indent - 2, midY);
    // Goes one column left per ancestor. A line passes through where that ancestor has a later
    // sibling, so a closed branch leaves its column blank.
    int x = midX - indent;
    for (QModelIndex ancestor = index.parent(); ancestor.isValid() && x >= rect.left();
         ancestor = ancestor.parent(), x -= indent)
        if (ancestor.sibling(ancestor.row() + 1, 0).isValid())
            painter->drawLine(x, rect.top(), x, rect.bottom());

    // The model answers by the item's indicator policy, so "Images" has its button even before the
    // sprites' items are made.
    if (model()->hasChildren(index)) {
        const QRect box(midX - 4, midY - 4, 8, 8);
        painter->setPen(QPen(palette().color(QPalette::Dark), 0));
        painter->setBrush(palette().color(QPalette::Base));
        painter->drawRect(box);
        painter->setPen(QPen(palette().color(QPalette::Text), 0));
        painter->drawLine(midX - 2, midY, midX + 2, midY);
        // The upright stroke turns the minus into a plus, which marks a closed group.
        if (!isExpanded(index))
            painter->drawLine(midX, midY - 2, midX, midY + 2);
    }
    painter->restore();
}
