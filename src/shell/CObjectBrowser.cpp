/*
 * Shows the objects of an index in a dock: a text and a type filter over a table, with the preview
 * and the path of the current row below. The table's rows are pointers into the index, so the
 * model and each worker thread hold a shared pointer that keeps it alive. English names and
 * previews are read on two low priority threads, at most one of each at a time, which post their
 * results back as queued calls; widgets, model and preview cache are touched on the GUI thread
 * only. A changed current row or a model reset leads to ShowCurrent, which takes the preview from
 * the cache or has it read.
 */
#include "shell/CObjectBrowser.h"

#include <QAbstractTableModel>
#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTableView>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <vector>

#include "checks/ObjectIndex.h"
#include "checks/ObjectPreview.h"
#include "container/ObjectType.h"
#include "uibase/QtPaths.h"
#include "views/CRctStatic.h"

namespace {

// The preview's room: smaller images are drawn larger by whole factors, larger ones smaller.
constexpr int kPreviewBox = 128;
constexpr int kCheckerSquare = 8;
constexpr int kCachedPreviews = 256;

// What tells one state of an object's file from another.
QString PreviewKey(const tag_INSTALLEDOBJECT& object)
{
    // The time and the size are part of the key, so a file that was changed on disk misses its old
    // cache entry and is read again.
    const QString path = FromStdPath(object.path);
    const QFileInfo file(path);
    return QStringLiteral("%1\n%2\n%3").arg(path).arg(file.lastModified().toMSecsSinceEpoch()).arg(file.size());
}

// The preview as a picture with transparent pixels see-through; null when there is none. Runs on a
// worker thread.
QImage PreviewImage(const tag_OBJECTPREVIEW& preview)
{
    if (preview.sprite) {
        QImage picture = CRctStatic::ToQImage(preview.sprite.get());
        if (picture.isNull())
            return {};
        QList<QRgb> colours = picture.colorTable();
        // Colour 0 becomes fully transparent here, and the conversion to a format with alpha below
        // carries that into the pixels.
        if (!colours.isEmpty())
            colours[0] = qRgba(0, 0, 0, 0);
        picture.setColorTable(colours);
        return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (preview.picture.empty())
        return {};
    QByteArray bytes(reinterpret_cast<const char*>(preview.picture.data()),
                     static_cast<qsizetype>(preview.picture.size()));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    // The size is asked for before anything is decoded, so a picture that is too large is turned
    // away without its pixels being allocated. One whose size the reader cannot tell has no
    // preview either.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > CRctImage::kMaxShownSize ||
        size.height() > CRctImage::kMaxShownSize)
        return {};
    if (preview.clipWidth > 0 && preview.clipHeight > 0) {
        // The clip is cut to the picture: one at x 100 and 64 wide in a picture 120 wide leaves
        // the last 20 columns. A clip wholly outside is ignored and the whole picture is read.
        const QRect clip = QRect(preview.clipX, preview.clipY, preview.clipWidth, preview.clipHeight)
                               .intersected(QRect(QPoint(), size));
        if (!clip.isEmpty())
            reader.setClipRect(clip);
    }
    const QImage image = reader.read();
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// The index's objects that pass the filter, one row each.
class CObjectListModel final : public QAbstractTableModel {
public:
    // The order must match the titles in headerData; ColumnCount stays last, since it serves as
    // the number of columns.
    enum Column { Name, Type, EnglishName, Id, ColumnCount };
    explicit CObjectListModel(QObject* parent) : QAbstractTableModel(parent) {}

    void SetIndex(std::shared_ptr<const CObjectIndex> index)
    {
        // The rows still point into the previous index, so Filter has to rebuild them right away,
        // with the text and type already in force.
        m_index = std::move(index);
        Filter(m_text, m_typeCode);
    }
    // text: part of the name, English name or id, ignoring case; typeCode -1 for every type.
    void Filter(const QString& text, int typeCode)
    {
        beginResetModel();
        m_text = text;
        m_typeCode = typeCode;
        m_rows.clear();
        if (m_index)
            for (const tag_INSTALLEDOBJECT& object : m_index->GetObjects()) {
                // An object without a header has no type code, so it is listed only under "All
                // types".
                if (typeCode >= 0 && (!object.hasHeader || object.header.GetType() != typeCode))
                    continue;
                if (!text.isEmpty() && !Matches(object, text))
                    continue;
                m_rows.push_back(&object);
            }
        endResetModel();
    }
    int RowOf(const tag_INSTALLEDOBJECT* object) const
    {
        // Compares addresses, so it finds only an object of the index the rows were built from.
        const auto found = std::find(m_rows.begin(), m_rows.end(), object);
        return found == m_rows.end() ? -1 : static_cast<int>(found - m_rows.begin());
    }
    // The English names of the .DATs have been read.
    void NamesRead()
    {
        // Repaints the one column without filtering again, so the rows stay as they are. An empty
        // list has no last row to name in the signal.
        if (!m_rows.empty())
            emit dataChanged(index(0, EnglishName), index(static_cast<int>(m_rows.size()) - 1, EnglishName));
    }
    const tag_INSTALLEDOBJECT* ObjectAt(int row) const
    {
        // An invalid QModelIndex has row -1 and gives nullptr here, so callers may pass the row of
        // a current index without testing it first.
        return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[static_cast<size_t>(row)] : nullptr;
    }

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : ColumnCount; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char* const titles[] = {"Name", "Type", "English Name", "Id"};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
            return QAbstractTableModel::headerData(section, orientation, role);
        return QString::fromLatin1(titles[section]);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const tag_INSTALLEDOBJECT* object = ObjectAt(index.row());
        if (!object)
            return {};
        if (role == Qt::ToolTipRole)
            return FromStdPath(object->path);
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case Name:
            return object->hasHeader ? QString::fromLatin1(object->Name().c_str()).trimmed() : QString();
        case Type: {
            const int type = object->hasHeader ? object->header.GetType() : -1;
            // Codes beyond the table of names fall back to the index's own type string, as do
            // objects without a header.
            if (type >= 0 && type < kNamedObjectTypes)
                return QString::fromLatin1(kObjectTypeNames[type]);
            return QString::fromStdString(object->objectType);
        }
        case EnglishName:
            return QString::fromStdString(KnownEnglishName(*object));
        case Id:
            return QString::fromStdString(object->id);
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
    }
    QStringList mimeTypes() const override { return {QStringLiteral("text/uri-list")}; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        QList<QUrl> urls;
        // A selected row arrives as one index per column, so two rows come as eight indexes; the
        // rows already seen keep it to one URL each.
        std::vector<int> seen;
        for (const QModelIndex& index : indexes) {
            const tag_INSTALLEDOBJECT* object = ObjectAt(index.row());
            if (!object || std::find(seen.begin(), seen.end(), index.row()) != seen.end())
                continue;
            seen.push_back(index.row());
            urls << QUrl::fromLocalFile(FromStdPath(object->path));
        }
        auto* data = new QMimeData;
        data->setUrls(urls);
        return data;
    }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    bool Matches(const tag_INSTALLEDOBJECT& object, const QString& text) const
    {
        const auto has = [&text](const std::string& field) {
            return QString::fromStdString(field).contains(text, Qt::CaseInsensitive);
        };
        // An English name that has not been read yet cannot match, which is why the browser
        // filters again once the names are in.
        return (object.hasHeader && has(object.Name())) || has(object.id) || has(KnownEnglishName(object));
    }
    // Only what has been read: a .DAT's name is read on a worker thread, never here.
    std::string KnownEnglishName(const tag_INSTALLEDOBJECT& object) const
    {
        // Stays empty while the name is unknown. Rows exist only when there is an index, so
        // m_index is not null here.
        std::string name;
        (void)m_index->FindEnglishName(object, name);
        return name;
    }

    std::shared_ptr<const CObjectIndex> m_index;
    std::vector<const tag_INSTALLEDOBJECT*> m_rows;
    QString m_text;
    int m_typeCode = -1;
};

CObjectBrowser::CObjectBrowser(QWidget* parent) : QDockWidget(QStringLiteral("Objects"), parent)
{
    // QMainWindow saves and restores the place of a dock by its object name.
    setObjectName(QStringLiteral("ObjectsPane"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    m_search = new QLineEdit(body);
    m_search->setPlaceholderText(QStringLiteral("Search name, English name or id"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);
    m_type = new QComboBox(body);
    // The item data is the type code handed to Filter, with -1 for no restriction.
    m_type->addItem(QStringLiteral("All types"), -1);
    for (int type = 0; type < kNamedObjectTypes; ++type)
        m_type->addItem(QString::fromLatin1(kObjectTypeNames[type]), type);
    layout->addWidget(m_type);
    m_list = new QTableView(body);
    m_model = new CObjectListModel(this);
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setDragEnabled(true);
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->installEventFilter(this);
    layout->addWidget(m_list, 1);
    m_preview = new QLabel(body);
    m_preview->setObjectName(QStringLiteral("ObjectPreview"));
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameShape(QFrame::StyledPanel);
    // Leaves room for the largest preview, so the layout does not jump from one row to the next: a
    // frame 1 wide gives 128 + 2 + 4 = 134.
    m_preview->setMinimumHeight(kPreviewBox + 2 * m_preview->frameWidth() + 4);
    layout->addWidget(m_preview);
    // Each image is inserted at the default cost of 1, so this is a number of images, not of
    // bytes.
    m_previews.setMaxCost(kCachedPreviews);
    m_path = new QLabel(body);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_path->setWordWrap(true);
    layout->addWidget(m_path);
    setWidget(body);

    // Connected after everything is built: adding the first type already changes the combo box's
    // current index, and ApplyFilter needs the model and the list.
    connect(m_search, &QLineEdit::textChanged, this, &CObjectBrowser::ApplyFilter);
    connect(m_type, &QComboBox::currentIndexChanged, this, &CObjectBrowser::ApplyFilter);
    connect(m_list, &QAbstractItemView::doubleClicked, this, &CObjectBrowser::AddSelected);
    // A reset drops the current row without currentRowChanged being emitted, so the preview and
    // the path are cleared through this connection.
    connect(m_model, &QAbstractItemModel::modelReset, this, &CObjectBrowser::ShowCurrent);
    // setModel gives the view a new selection model, so this has to come after it.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &CObjectBrowser::ShowCurrent);
    // Down from the search field goes into the list.
    m_search->installEventFilter(this);
}

CObjectBrowser::~CObjectBrowser()
{
    // The flag is set before waiting, so the names thread stops after the object it is on. A
    // preview reading has no such flag and is waited for to its end.
    if (m_namesCancel)
        m_namesCancel->store(true);
    Finish(m_namesThread);
    Finish(m_previewThread);
}

void CObjectBrowser::Finish(QThread*& thread)
{
    if (!thread)
        return;
    // The reading posts its result as its last act, so the wait is short when called from
    // OnPreviewRead or OnNamesRead. The null pointer left behind tells ShowCurrent and ReadNames
    // that a new reading may start.
    thread->wait();
    delete thread;
    thread = nullptr;
}

void CObjectBrowser::SetIndex(std::shared_ptr<const CObjectIndex> index)
{
    m_index = index;
    m_model->SetIndex(std::move(index));
    // A hidden pane leaves the reading to showEvent. A reading of the previous index still under
    // way is not stopped; OnNamesRead starts the next one after it.
    if (isVisible())
        ReadNames();
}

void CObjectBrowser::ApplyFilter()
{
    // The row the user is on stays current where the new filter keeps it.
    const tag_INSTALLEDOBJECT* current = m_model->ObjectAt(m_list->currentIndex().row());
    // The filter resets the model, which loses the current row and the selection; the object's
    // address outlives that because the index stays the same.
    m_model->Filter(m_search->text(), m_type->currentData().toInt());
    const int row = current ? m_model->RowOf(current) : -1;
    // This also brings the preview and path back through currentRowChanged. Other rows that were
    // selected do not come back.
    if (row >= 0)
        m_list->selectionModel()->setCurrentIndex(m_model->index(row, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CObjectBrowser::ShowCurrent()
{
    const tag_INSTALLEDOBJECT* object = m_model->ObjectAt(m_list->currentIndex().row());
    m_path->setText(object ? FromStdPath(object->path) : QString());
    if (!object) {
        m_preview->clear();
        m_preview->setToolTip(QString());
        return;
    }
    const QString key = PreviewKey(*object);
    // A null image is cached as well, so a file without a preview is not read again until it
    // changes.
    if (const QImage* known = m_previews.object(key)) {
        ShowPreview(*known);
        return;
    }
    // Blank while it is read; when another is being read, this one follows it.
    m_preview->clear();
    m_preview->setToolTip(QString());
    // Rows passed over during a reading are skipped: moving from row 1 to row 10 while row 1 is
    // being read reads row 1 and then row 10.
    if (!m_previewThread)
        ReadPreview(object, key);
}

void CObjectBrowser::ReadPreview(const tag_INSTALLEDOBJECT* object, const QString& key)
{
    m_readingKey = key;
    // The object is a pointer into the index, so the thread needs its own share of it in case
    // SetIndex replaces it meanwhile.
    const std::shared_ptr<const CObjectIndex> index = m_index;
    QPointer<CObjectBrowser> self(this);
    m_previewThread = QThread::create([self, index, object, key] {
        const QImage image = PreviewImage(ReadObjectPreview(*index, *object));
        // Queued to the browser's thread, since the cache and the label must not be touched from
        // the worker.
        QMetaObject::invokeMethod(
            self,
            [self, key, image] {
                if (self)
                    self->OnPreviewRead(key, image);
            },
            Qt::QueuedConnection);
    });
    m_previewThread->start(QThread::LowPriority);
}

void CObjectBrowser::OnPreviewRead(const QString& key, const QImage& image)
{
    // This must come before ShowCurrent, which starts the next reading only when no thread is
    // left.
    Finish(m_previewThread);
    // The cache owns the copy. ShowCurrent then shows it if its row is still the current one, or
    // else turns to the row that is.
    m_previews.insert(key, new QImage(image));
    ShowCurrent();
}

void CObjectBrowser::ShowPreview(const QImage& image)
{
    if (image.isNull()) {
        m_preview->setPixmap(QPixmap());
        m_preview->setText(QStringLiteral("No preview"));
        m_preview->setToolTip(QString());
        return;
    }
    QImage shown;
    if (image.width() <= kPreviewBox && image.height() <= kPreviewBox) {
        // Whole factors without smoothing keep pixels sharp: 48 x 20 allows 2 across and 6 down,
        // so it is drawn at 96 x 40. Larger images go the other way, 256 x 64 becoming 128 x 32.
        const int factor = std::max(1, std::min(kPreviewBox / image.width(), kPreviewBox / image.height()));
        shown = image.scaled(image.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } else {
        shown = image.scaled(kPreviewBox, kPreviewBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // On the checker that shows where the image is see-through.
    QPixmap canvas(shown.size());
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    for (int y = 0; y < shown.height(); y += kCheckerSquare)
        for (int x = (y / kCheckerSquare % 2) * kCheckerSquare; x < shown.width(); x += 2 * kCheckerSquare)
            painter.fillRect(x, y, kCheckerSquare, kCheckerSquare, QColor(204, 204, 204));
    painter.drawImage(0, 0, shown);
    // The painter has to let go of the pixmap before the label takes it.
    painter.end();
    m_preview->setPixmap(canvas);
    // The size given is that of the image itself, not the scaled one on show.
    m_preview->setToolTip(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height()));
}

void CObjectBrowser::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    // Names are first read when the pane is shown, so a pane that stays hidden costs no file
    // reading.
    ReadNames();
}

void CObjectBrowser::ReadNames()
{
    if (m_namesThread || !m_index || m_namesRead == m_index.get())
        return;
    const std::shared_ptr<const CObjectIndex> index = m_index;
    // Each reading gets a flag of its own, shared with its thread.
    m_namesCancel = std::make_shared<std::atomic<bool>>(false);
    const std::shared_ptr<std::atomic<bool>> cancel = m_namesCancel;
    QPointer<CObjectBrowser> self(this);
    m_namesThread = QThread::create([self, index, cancel] {
        for (const tag_INSTALLEDOBJECT& object : index->GetObjects()) {
            if (cancel->load(std::memory_order_relaxed))
                return;
            // The result is dropped: the call is made for what the index keeps of it, which
            // KnownEnglishName looks up afterwards.
            if (object.kind == InstalledFileKind::Dat)
                (void)index->GetDetails(object);
        }
        QMetaObject::invokeMethod(
            self,
            [self, index] {
                if (self)
                    self->OnNamesRead(index.get());
            },
            Qt::QueuedConnection);
    });
    m_namesThread->start(QThread::LowPriority);
}

void CObjectBrowser::OnNamesRead(const CObjectIndex* index)
{
    // ReadNames does nothing while a thread is set, so the finished one is removed first.
    Finish(m_namesThread);
    // The posted call still holds the index it read, so a newer one cannot have the same address.
    if (index != m_index.get()) {
        // A newer index came meanwhile.
        if (isVisible())
            ReadNames();
        return;
    }
    m_namesRead = index;
    m_model->NamesRead();
    // The rows were filtered while names were missing, so objects that match by English name alone
    // are added now.
    if (!m_search->text().isEmpty())
        ApplyFilter();
}

QStringList CObjectBrowser::SelectedPaths() const
{
    QStringList paths;
    QModelIndexList rows = m_list->selectionModel()->selectedRows();
    // The row the keyboard is on, when nothing is selected.
    if (rows.isEmpty() && m_list->currentIndex().isValid())
        rows << m_list->currentIndex();
    // The selection model lists rows in the order of selection; the paths are to follow the order
    // of the table.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& row : rows)
        if (const tag_INSTALLEDOBJECT* object = m_model->ObjectAt(row.row()))
            paths << FromStdPath(object->path);
    return paths;
}

void CObjectBrowser::AddSelected()
{
    const QStringList paths = SelectedPaths();
    // The callback may be unset, in which case a double click or Return does nothing.
    if (!paths.isEmpty() && m_onAdd)
        m_onAdd(paths);
}

bool CObjectBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_list && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            AddSelected();
            return true;
        }
        // With an empty list the key goes on to the search field and the focus stays there.
        if (watched == m_search && key->key() == Qt::Key_Down && m_model->rowCount({}) > 0) {
            m_list->setFocus();
            if (!m_list->currentIndex().isValid())
                m_list->selectionModel()->setCurrentIndex(m_model->index(0, 0),
                                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}
