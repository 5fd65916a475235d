#include "views/CViewGroup.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QCache>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

#include "checks/ObjectIndex.h"
#include "container/ObjectType.h"
#include "framework/GameText.h"
#include "framework/Paths.h"
#include "sprites/CRctImage.h"
#include "uibase/IViewHost.h"
#include "uibase/QtPaths.h"
#include "views/CRctStatic.h"

namespace {

constexpr int kThumbSize = 64;
constexpr int kCellWidth = 96, kCellHeight = 112;
constexpr int kCheckerSquare = 4;

// The sprite's picture with its transparent pixels see-through; null when it has none to show.
QImage SpritePicture(const CRctImage& sprite)
{
    if (!sprite.CanMakeDisplayImage())
        return {};
    const std::unique_ptr<DisplayImage> display = sprite.MakeDisplayImage();
    QImage picture = CRctStatic::ToQImage(display.get());
    if (picture.isNull())
        return {};
    QList<QRgb> colours = picture.colorTable();
    if (!colours.isEmpty())
        colours[0] = qRgba(0, 0, 0, 0);
    picture.setColorTable(colours);
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void PaintChecker(QPainter& painter, const QRect& rect)
{
    painter.fillRect(rect, QColor(255, 255, 255));
    for (int y = rect.top(); y <= rect.bottom(); y += kCheckerSquare)
        for (int x = rect.left() + ((y - rect.top()) / kCheckerSquare % 2) * kCheckerSquare; x <= rect.right();
             x += 2 * kCheckerSquare)
            painter.fillRect(QRect(x, y, kCheckerSquare, kCheckerSquare).intersected(rect), QColor(204, 204, 204));
}

} // namespace

// Every sprite of the document, one row each; its thumbnail is made when the view first asks for
// it, and kept (a few thousand at most) until the sprite changes.
class CSpriteGridModel final : public QAbstractListModel {
public:
    explicit CSpriteGridModel(QObject* parent) : QAbstractListModel(parent), m_thumbnails(4096) {}
    void SetDocument(const CPLOVEXDoc* document)
    {
        beginResetModel();
        m_document = document;
        m_thumbnails.clear();
        endResetModel();
    }
    void Reset() { SetDocument(m_document); }
    void Forget(ItemId id) { m_thumbnails.remove(static_cast<quint32>(id)); }
    int ThumbnailsMade() const { return m_made; }

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() || !m_document ? 0 : static_cast<int>(m_document->GetImageList().size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!m_document || !index.isValid() || index.row() >= rowCount({}))
            return {};
        const CRctImage& sprite = *m_document->GetImageList()[static_cast<size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return QStringLiteral("%1: %2 x %3\n(%4, %5)")
                .arg(index.row())
                .arg(sprite.width)
                .arg(sprite.height)
                .arg(sprite.xOffset)
                .arg(sprite.yOffset);
        case Qt::ToolTipRole:
            return FromStdPath(sprite.GetName());
        case Qt::DecorationRole:
            return Thumbnail(sprite);
        default:
            return {};
        }
    }

private:
    QPixmap Thumbnail(const CRctImage& sprite) const
    {
        const auto key = static_cast<quint32>(sprite.GetItemId());
        if (const QPixmap* kept = m_thumbnails.object(key))
            return *kept;
        QPixmap thumbnail(kThumbSize, kThumbSize);
        {
            QPainter painter(&thumbnail);
            PaintChecker(painter, thumbnail.rect());
            const QImage picture = SpritePicture(sprite);
            if (!picture.isNull()) {
                // Small sprites are shown at their own size, large ones scaled down to fit.
                const QSize size = picture.width() <= kThumbSize && picture.height() <= kThumbSize
                                       ? picture.size()
                                       : picture.size().scaled(kThumbSize, kThumbSize, Qt::KeepAspectRatio);
                const QRect place(QPoint((kThumbSize - size.width()) / 2, (kThumbSize - size.height()) / 2), size);
                painter.drawImage(place, picture);
            }
        }
        ++m_made;
        m_thumbnails.insert(key, new QPixmap(thumbnail));
        return thumbnail;
    }

    const CPLOVEXDoc* m_document = nullptr;
    mutable QCache<quint32, QPixmap> m_thumbnails;
    mutable int m_made = 0;
};

// The members, one row each, with what the installed objects say of them.
class CMemberTableModel final : public QAbstractTableModel {
public:
    enum Column { Name, Type, Source, Checksum, File, EnglishName, Installed, ColumnCount };
    explicit CMemberTableModel(QObject* parent) : QAbstractTableModel(parent) {}
    void SetDocument(const CPLOVEXDoc* document, const IViewHost* host)
    {
        beginResetModel();
        m_document = document;
        m_host = host;
        endResetModel();
    }
    void Reset() { SetDocument(m_document, m_host); }

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() || !m_document ? 0 : static_cast<int>(m_document->GetPackageList().size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : ColumnCount; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char* const titles[] = {"Name", "Type", "Source", "Checksum", "File", "English Name", "Installed"};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
            return QAbstractTableModel::headerData(section, orientation, role);
        return QString::fromLatin1(titles[section]);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !m_document || !index.isValid() || index.row() >= rowCount({}))
            return {};
        const CDatHeader& entry = *m_document->GetPackageList()[static_cast<size_t>(index.row())];
        const tag_DATHEADER& header = entry.GetHeader();
        const std::shared_ptr<const CObjectIndex> objects = m_host ? m_host->GetObjectIndex() : nullptr;
        const tag_INSTALLEDOBJECT* installed = objects ? objects->FindMember(header) : nullptr;
        switch (index.column()) {
        case Name:
            return QString::fromStdString(DecodeGameText(0, entry.GetName())).trimmed();
        case Type: {
            const uint8_t type = header.GetType();
            return type < kNamedObjectTypes ? QString::fromLatin1(kObjectTypeNames[type]) : QString::number(type);
        }
        case Source:
            return header.IsStock() ? QStringLiteral("Official") : QStringLiteral("Custom");
        case Checksum:
            return QStringLiteral("%1").arg(header.checksum, 8, 16, QChar(u'0')).toUpper();
        case File:
            return entry.HasPath() ? FromStdPath(entry.GetPath()) : QStringLiteral("(none)");
        case EnglishName:
            return installed ? QString::fromStdString(objects->GetEnglishName(*installed)) : QString();
        case Installed:
            if (!objects)
                return QStringLiteral("not known yet");
            return installed ? QStringLiteral("yes") : QStringLiteral("no");
        default:
            return {};
        }
    }

private:
    const CPLOVEXDoc* m_document = nullptr;
    const IViewHost* m_host = nullptr;
};

CViewGroup::CViewGroup(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("groupPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    m_imagesPage = new QWidget(m_stack);
    auto* images = new QVBoxLayout(m_imagesPage);
    images->setContentsMargins(4, 4, 4, 4);
    auto* tabRow = new QHBoxLayout;
    tabRow->addWidget(new QLabel(QStringLiteral("Tab (sprites 0 and 1), as the game draws it:"), m_imagesPage));
    m_preview = new CTabPreview(m_imagesPage);
    tabRow->addWidget(m_preview);
    tabRow->addStretch(1);
    images->addLayout(tabRow);
    m_grid = new QListView(m_imagesPage);
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setMovement(QListView::Static);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setUniformItemSizes(true);
    m_grid->setLayoutMode(QListView::Batched);
    m_grid->setBatchSize(500);
    m_grid->setIconSize(QSize(kThumbSize, kThumbSize));
    m_grid->setGridSize(QSize(kCellWidth, kCellHeight));
    m_grid->setWordWrap(true);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_spriteModel = new CSpriteGridModel(this);
    m_grid->setModel(m_spriteModel);
    images->addWidget(m_grid, 1);
    // Enter or a double-click on a sprite or member opens it in the tree and its editor.
    auto open = [this](ItemKind kind, const QModelIndex& index) {
        const CPLOVEXDoc* document = GetDocument();
        if (!document || !GetHost() || !index.isValid() || static_cast<size_t>(index.row()) >= document->GetItemCount(kind))
            return;
        GetHost()->SelectElement(kind, document->GetItemId(kind, static_cast<size_t>(index.row())));
    };
    connect(m_grid, &QAbstractItemView::activated, this, [open](const QModelIndex& index) { open(ItemKind::Sprite, index); });
    m_stack->addWidget(m_imagesPage);

    m_table = new QTableView(m_stack);
    m_memberModel = new CMemberTableModel(this);
    m_table->setModel(m_memberModel);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_stack->addWidget(m_table);
    connect(m_table, &QAbstractItemView::activated, this, [open](const QModelIndex& index) { open(ItemKind::Package, index); });
    setFocusProxy(m_grid);
}

CViewGroup::~CViewGroup() = default;

void CViewGroup::OnInitialUpdate()
{
    m_spriteModel->SetDocument(GetDocument());
    m_memberModel->SetDocument(GetDocument(), GetHost());
    m_preview->SetDocument(GetDocument());
    m_subscription.Attach(GetDocument(), [this](const DocumentChange& change) { OnDocumentChange(change); });
}

void CViewGroup::ShowGroup(ItemKind kind)
{
    m_shown = kind;
    QWidget* page = kind == ItemKind::Sprite ? m_imagesPage : static_cast<QWidget*>(m_table);
    m_stack->setCurrentWidget(page);
    setFocusProxy(kind == ItemKind::Sprite ? static_cast<QWidget*>(m_grid) : m_table);
    // The installed objects may have been indexed since the table was last shown.
    if (kind == ItemKind::Package)
        m_memberModel->Reset();
}

int CViewGroup::GetThumbnailsMade() const { return m_spriteModel->ThumbnailsMade(); }

void CViewGroup::OnDocumentChange(const DocumentChange& change)
{
    using What = DocumentChange::What;
    switch (change.what) {
    case What::ItemInserted:
    case What::ItemRemoved:
    case What::ItemMoved:
    case What::ItemChanged:
    case What::Reloaded:
        if (change.what == What::ItemChanged && change.kind == ItemKind::Sprite)
            m_spriteModel->Forget(change.id);
        if (change.kind == ItemKind::Sprite || change.what == What::Reloaded) {
            m_spriteModel->Reset();
            m_preview->update();
        }
        if (change.kind == ItemKind::Package || change.what == What::Reloaded)
            m_memberModel->Reset();
        break;
    default:
        break;
    }
}

CTabPreview::CTabPreview(QWidget* parent) : QWidget(parent) { setMinimumSize(sizeHint()); }

QSize CTabPreview::sizeHint() const
{
    // Both tabs at 1x, then both at 2x, 4 pixels apart.
    return {2 * kTabWidth + 2 * 2 * kTabWidth + 4 * 4, 2 * kTabHeight};
}

QImage CTabPreview::TabImage(size_t sprite, int scale) const
{
    QImage tab(kTabWidth, kTabHeight, QImage::Format_ARGB32_Premultiplied);
    // The frame the game fills before it draws the tab.
    tab.fill(QColor(0x8F, 0x8F, 0x8F));
    if (m_document && sprite < m_document->GetImageList().size()) {
        const CRctImage& image = *m_document->GetImageList()[sprite];
        const QImage picture = SpritePicture(image);
        QPainter painter(&tab);
        if (!picture.isNull())
            painter.drawImage(QPoint(image.xOffset, image.yOffset), picture);
    }
    return scale == 1 ? tab : tab.scaled(kTabWidth * scale, kTabHeight * scale);
}

void CTabPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    int x = 0;
    for (int scale : {1, 2})
        for (size_t sprite : {size_t{0}, size_t{1}}) {
            const QImage tab = TabImage(sprite, scale);
            painter.drawImage(QPoint(x, (height() - tab.height()) / 2), tab);
            x += tab.width() + 4;
        }
}
