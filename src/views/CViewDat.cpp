/*
 * Shows the decoded header of a package entry as rows of labels and values. OnShowElement stores
 * the entry pointer, Refresh looks it up in the document and has DetailsOf build the text pairs,
 * and ShowDetails rebuilds the grid from them. The panel does not own the entry, so Refresh must
 * confirm that it is still listed before reading it. GetDetailsText reads the labels themselves
 * and so reports what the grid holds.
 */
#include "views/CViewDat.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>

#include "checks/ObjectIndex.h"
#include "container/CDatHeader.h"
#include "container/ObjectType.h"
#include "document/CPLOVEXDoc.h"
#include "document/ObjectTypes.h"
#include "framework/GameText.h"
#include "uibase/QtPaths.h"
#include "uibase/IViewHost.h"

namespace {

constexpr int kMarginPx = 15;

QString Hex(uint32_t value, int digits)
{
    // The prefix is joined after upper-casing, so its x stays small: Hex(0xAB, 8) gives
    // 0x000000AB.
    return QStringLiteral("0x") + QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

QString TypeText(uint8_t type)
{
    // An empty name in the description marks a type without a known name; the number is shown in
    // both cases.
    if (const ObjectTypeInfo& info = DescribeObjectType(type); *info.name)
        return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(info.name)).arg(type);
    return QStringLiteral("Unknown (%1)").arg(type);
}

QString SourceText(uint8_t flagsByte0)
{
    // Bits outside kSourceNibble are ignored, so they cannot turn a custom object into a stock
    // one.
    const uint8_t source = flagsByte0 & kSourceNibble;
    if (source == 0)
        return QStringLiteral("Custom");
    return QStringLiteral("Stock (%1)").arg(Hex(source, 2));
}

QString NameText(const std::string& name)
{
    QString text = QString::fromStdString(DecodeGameText(0, name));
    // Padding is cut after decoding, so "ABC   " shows as "ABC" and a name of spaces alone becomes
    // empty.
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

QString PathText(const std::string& path) { return FromStdPath(path); }

} // namespace

// The grid takes m_details as its parent, so m_details has to stay declared before m_grid in the
// class.
CViewDat::CViewDat(QWidget* parent)
    : CFormView(QSize(186, 94), parent),
      m_caption(new QLabel(QStringLiteral("Embedded DAT Header"), GetForm())),
      m_details(new QWidget(GetForm())),
      m_grid(new QGridLayout(m_details))
{
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_caption->setGeometry(DluRect(15, 15, 145, 25));
    m_details->setObjectName(QStringLiteral("memberDetails"));
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(DluToPxX(6));
    m_grid->setVerticalSpacing(DluToPxY(2));
    // Only the corner matters here; ShowDetails sets the size from the rows it creates.
    m_details->move(DluRect(15, 40, 0, 0).topLeft());
    m_details->hide();
}

// Gives a single row for an entry whose file was not read. Otherwise there are six rows, plus
// "Found in" when the index knows the object and "English name" when that name is not empty.
QList<QPair<QString, QString>> CViewDat::DetailsOf(const CDatHeader& entry, const CObjectIndex* index)
{
    // An entry whose file was not read has no header to show.
    if (entry.IsMissing())
        return {{QStringLiteral("File"),
                 QStringLiteral("%1: %2").arg(QString::fromLatin1(ItemFileStateName(entry.GetFileState())),
                                              PathText(entry.GetPath()))}};
    const tag_DATHEADER& header = entry.GetHeader();
    QList<QPair<QString, QString>> lines = {
        {QStringLiteral("Type"), TypeText(header.GetType())},
        {QStringLiteral("Source"), SourceText(header.FlagsByte0())},
        {QStringLiteral("Name"), NameText(entry.GetName())},
        {QStringLiteral("Flags"), Hex(header.flags, 8)},
        {QStringLiteral("Checksum"), Hex(header.checksum, 8)},
        {QStringLiteral("File"), entry.HasPath() ? PathText(entry.GetPath()) : QStringLiteral("no file")},
    };
    if (const tag_INSTALLEDOBJECT* installed = index ? index->FindMember(header) : nullptr) {
        const std::string englishName = index->GetEnglishName(*installed);
        if (!englishName.empty())
            lines.append({QStringLiteral("English name"), QString::fromStdString(englishName)});
        lines.append({QStringLiteral("Found in"), PathText(installed->path)});
    }
    return lines;
}

void CViewDat::OnShowElement(const ViewElement& element)
{
    // An element of another kind and a null entry pointer both end as a null m_current, which
    // makes Refresh empty the panel.
    CDatHeader* const* entry = std::get_if<CDatHeader*>(&element);
    m_current = entry ? *entry : nullptr;
    Refresh();
}

// Compares addresses only and never reads through entry, so it may be called with a pointer to a
// deleted entry.
bool CViewDat::IsLive(const CDatHeader* entry) const
{
    const CPLOVEXDoc* document = GetDocument();
    if (!entry || !document)
        return false;
    for (const auto& candidate : document->GetPackageList())
        if (candidate.get() == entry)
            return true;
    return false;
}

void CViewDat::Refresh()
{
    // An entry that another window on the document has deleted is not read.
    if (!IsLive(m_current)) {
        m_current = nullptr;
        ShowDetails({});
        return;
    }
    // The local shared pointer keeps the index alive while DetailsOf works with the raw pointer.
    const std::shared_ptr<const CObjectIndex> index = GetHost() ? GetHost()->GetObjectIndex() : nullptr;
    ShowDetails(DetailsOf(*m_current, index.get()));
}

void CViewDat::ShowDetails(const QList<QPair<QString, QString>>& lines)
{
    // Hidden while the labels are made, so that showing it shows them all.
    m_details->hide();
    // A layout item does not own its widget, so both are deleted, the widget first because it is
    // reached through the item.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int row = 0; row < lines.size(); ++row) {
        auto* label = new QLabel(lines[row].first + QStringLiteral(":"), m_details);
        auto* value = new QLabel(lines[row].second, m_details);
        // Names and paths come from files; as plain text, something like <b> in them is shown
        // literally.
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
        m_grid->addWidget(value, row, 1, Qt::AlignLeft | Qt::AlignTop);
    }
    m_grid->setColumnStretch(1, 1);
    m_details->setVisible(!lines.isEmpty());
    m_details->resize(m_details->sizeHint());
    EnsureFormCovers(lines.isEmpty() ? QRect() : m_details->geometry(), kMarginPx);
}

QString CViewDat::GetDetailsText() const
{
    QStringList lines;
    // The row count of a grid layout does not shrink when items are taken out. After eight rows
    // are replaced by one, seven empty positions remain and are skipped below.
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        QLayoutItem* label = m_grid->itemAtPosition(row, 0);
        QLayoutItem* value = m_grid->itemAtPosition(row, 1);
        if (!label || !value)
            continue;
        // The casts rely on ShowDetails putting nothing but QLabel widgets into the grid.
        lines << static_cast<QLabel*>(label->widget())->text() + QStringLiteral(" ")
                     + static_cast<QLabel*>(value->widget())->text();
    }
    return lines.join(u'\n');
}
