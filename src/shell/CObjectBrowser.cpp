#include "shell/CObjectBrowser.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "checks/ObjectIndex.h"
#include "container/ObjectType.h"
#include "uibase/QtPaths.h"

// The index's objects that pass the filter, one row each.
class CObjectListModel final : public QAbstractTableModel {
public:
    enum Column { Name, Type, EnglishName, Id, ColumnCount };
    explicit CObjectListModel(QObject* parent) : QAbstractTableModel(parent) {}

    void SetIndex(std::shared_ptr<const CObjectIndex> index)
    {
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
                if (typeCode >= 0 && (!object.hasHeader || object.header.GetType() != typeCode))
                    continue;
                if (!text.isEmpty() && !Matches(object, text))
                    continue;
                m_rows.push_back(&object);
            }
        endResetModel();
    }
    const tag_INSTALLEDOBJECT* ObjectAt(int row) const
    {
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
            if (type >= 0 && type < kNamedObjectTypes)
                return QString::fromLatin1(kObjectTypeNames[type]);
            return QString::fromStdString(object->objectType);
        }
        case EnglishName:
            return QString::fromStdString(m_index->GetEnglishName(*object));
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
        return (object.hasHeader && has(object.Name())) || has(object.id) || has(m_index->GetEnglishName(object));
    }

    std::shared_ptr<const CObjectIndex> m_index;
    std::vector<const tag_INSTALLEDOBJECT*> m_rows;
    QString m_text;
    int m_typeCode = -1;
};

CObjectBrowser::CObjectBrowser(QWidget* parent) : QDockWidget(QStringLiteral("Objects"), parent)
{
    setObjectName(QStringLiteral("ObjectsPane"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    m_search = new QLineEdit(body);
    m_search->setPlaceholderText(QStringLiteral("Search name, English name or id"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);
    m_type = new QComboBox(body);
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
    m_path = new QLabel(body);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_path->setWordWrap(true);
    layout->addWidget(m_path);
    setWidget(body);

    connect(m_search, &QLineEdit::textChanged, this, &CObjectBrowser::ApplyFilter);
    connect(m_type, &QComboBox::currentIndexChanged, this, &CObjectBrowser::ApplyFilter);
    connect(m_list, &QAbstractItemView::doubleClicked, this, &CObjectBrowser::AddSelected);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_path->clear(); });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        const tag_INSTALLEDOBJECT* object = m_model->ObjectAt(current.row());
        m_path->setText(object ? FromStdPath(object->path) : QString());
    });
    // Down from the search field goes into the list.
    m_search->installEventFilter(this);
}

CObjectBrowser::~CObjectBrowser() = default;

void CObjectBrowser::SetIndex(std::shared_ptr<const CObjectIndex> index) { m_model->SetIndex(std::move(index)); }

void CObjectBrowser::ApplyFilter() { m_model->Filter(m_search->text(), m_type->currentData().toInt()); }

QStringList CObjectBrowser::SelectedPaths() const
{
    QStringList paths;
    QModelIndexList rows = m_list->selectionModel()->selectedRows();
    // The row the keyboard is on, when nothing is selected.
    if (rows.isEmpty() && m_list->currentIndex().isValid())
        rows << m_list->currentIndex();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& row : rows)
        if (const tag_INSTALLEDOBJECT* object = m_model->ObjectAt(row.row()))
            paths << FromStdPath(object->path);
    return paths;
}

void CObjectBrowser::AddSelected()
{
    const QStringList paths = SelectedPaths();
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
