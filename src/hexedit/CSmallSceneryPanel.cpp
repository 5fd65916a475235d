/*
 * Edits the properties of one small scenery document and previews its first four sprites. Bind
 * attaches a document; Load copies its properties into the controls with m_loading set, so that
 * signals raised by filling them change nothing. A user's action takes a fresh copy of the
 * properties, alters it and performs a CSetSmallSceneryCommand on the document, which always
 * carries both the properties and the group header. Change notices from the document lead back to
 * Load, or to LoadPreviews alone when just its items changed.
 */
#include "hexedit/CSmallSceneryPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "checks/ObjectIndex.h"
#include "document/SmallScenery.h"
#include "framework/Messages.h"
#include "sprites/GamePalette.h"

namespace {

using namespace small_scenery;

// The bits the shape and the frame offsets stand for; every other bit has a check box.
bool HasCheckBox(unsigned bit)
{
    // These five bits are written through the shape controls and the frame offsets field instead,
    // so the flag grid leaves them out.
    return bit != kFullTileBit && bit != kDiagonalBit && bit != kFrameOffsetsBit && bit != kHalfTileBit &&
           bit != kThreeQuartersBit;
}

// The shapes in the order the list shows them, as object.json writes them without "+D".
const char* const kShapes[] = {"1/4", "2/4", "3/4", "4/4"};
// Runs parallel to kShapes: the list row picks the label here and the text there, so both need the
// same order and length.
const char* const kShapeLabels[] = {"1/4 tile", "2/4 tile", "3/4 tile", "Full tile"};

// The game palette's colour ramps: 16 runs of 12 shades from index 10.
constexpr int kFirstRamp = 10;
// Ramp r covers indexes 10 + 12r to 21 + 12r: ramp 0 is 10 to 21, ramp 3 is 46 to 57 and the last,
// ramp 15, is 190 to 201.
constexpr int kRampShades = 12;
constexpr int kRamps = 16;
// Palette indices of the primary remap, which the game replaces by the chosen colour's shades.
constexpr int kPrimaryRemap = 243;

// The preview: one tile seen from above, and where a sprite's offsets count from.
constexpr int kPreviewWidth = 96;
constexpr int kPreviewHeight = 120;
constexpr QPoint kTileCentre{48, 96};

// The index is not checked; callers keep it within 0 to 255.
QColor GameColour(int index)
{
    const ::PaletteColour& colour = kGamePalette[static_cast<size_t>(index)];
    return QColor(colour.red, colour.green, colour.blue);
}

// The ramp whose middle shade is the reddest, as OpenRCT2 previews in bordeaux red.
int ReddestRamp()
{
    // Starting from the lowest int lets a ramp win even when all scores are negative, and the
    // strict comparison below keeps the first of equal ramps.
    int best = 0;
    int bestScore = std::numeric_limits<int>::min();
    for (int ramp = 0; ramp < kRamps; ++ramp) {
        const QColor colour = GameColour(kFirstRamp + ramp * kRampShades + kRampShades / 2);
        // Red counts double against green and blue, so brightness alone earns nothing: (200, 200,
        // 200) scores 0, while (200, 40, 40) scores 320.
        const int score = 2 * colour.red() - colour.green() - colour.blue();
        if (score > bestScore) {
            bestScore = score;
            best = ramp;
        }
    }
    return best;
}

QString SignedRange(int lowest, int highest) { return QStringLiteral("%1 to %2").arg(lowest).arg(highest); }

} // namespace

// Builds the controls and connects them. The spin boxes report changes made by code too and depend
// on m_loading, while the signals activated and clicked come from the user alone. No document is
// needed yet.
CSmallSceneryPanel::CSmallSceneryPanel(QWidget* parent)
    : QGroupBox(QString::fromLatin1(DescribeObjectType(TypeCode(ObjectType::SmallScenery)).propertiesPanel), parent)
{
    setObjectName(QStringLiteral("smallSceneryPanel"));
    auto* layout = new QVBoxLayout(this);
    // AddNumber appends its rows to this widget's form layout, so both must exist before the first
    // call, and the order of the calls is the order of the rows.
    m_fields = new QWidget(this);
    auto* form = new QFormLayout(m_fields);
    form->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_fields);

    // Each range equals that of the stored integer type, so the casts in these setters lose
    // nothing.
    m_price = AddNumber(QStringLiteral("&Price (pounds):"), -32768, 32767, "Set Price",
                        [](tag_SMALLSCENERY& p, int v) { p.price = static_cast<int16_t>(v); });
    m_removalPrice = AddNumber(QStringLiteral("&Removal price:"), -32768, 32767, "Set Removal Price",
                               [](tag_SMALLSCENERY& p, int v) { p.removalPrice = static_cast<int16_t>(v); });
    m_removalPrice->setToolTip(QStringLiteral("Negative: a refund when the object is removed"));
    m_height = AddNumber(QStringLiteral("&Height:"), 0, 255, "Set Height",
                         [](tag_SMALLSCENERY& p, int v) { p.height = static_cast<uint8_t>(v); });

    m_cursor = new QComboBox(m_fields);
    m_cursor->setObjectName(QStringLiteral("cursor"));
    for (const char* name : SmallSceneryCursorNames())
        m_cursor->addItem(QString::fromLatin1(name));
    form->addRow(QStringLiteral("&Cursor:"), m_cursor);
    // The row number itself is stored as the cursor value, so the order of SmallSceneryCursorNames
    // is part of the data's meaning.
    connect(m_cursor, &QComboBox::activated, this, [this](int index) {
        Change("Set Cursor", [index](tag_SMALLSCENERY& p) { p.cursor = static_cast<uint8_t>(index); });
    });

    auto* shapeRow = new QWidget(m_fields);
    auto* shapeLayout = new QHBoxLayout(shapeRow);
    shapeLayout->setContentsMargins(0, 0, 0, 0);
    m_shape = new QComboBox(shapeRow);
    m_shape->setObjectName(QStringLiteral("shape"));
    for (const char* label : kShapeLabels)
        m_shape->addItem(QString::fromLatin1(label));
    m_diagonal = new QCheckBox(QStringLiteral("&Diagonal"), shapeRow);
    shapeLayout->addWidget(m_shape);
    shapeLayout->addWidget(m_diagonal);
    form->addRow(QStringLiteral("&Shape:"), shapeRow);
    // Either shape control writes the whole shape, combining both: row 1 with the box ticked gives
    // "2/4+D". The lower limit of 0 covers a list with no current row, whose index is -1.
    auto setShape = [this] {
        const std::string shape =
            std::string(kShapes[std::max(0, m_shape->currentIndex())]) + (m_diagonal->isChecked() ? "+D" : "");
        Change("Set Shape", [shape](tag_SMALLSCENERY& p) { (void)ParseSmallSceneryShape(shape, p.flags); });
    };
    connect(m_shape, &QComboBox::activated, this, setShape);
    // Uses clicked rather than toggled, because Load's setChecked emits toggled as well.
    connect(m_diagonal, &QCheckBox::clicked, this, setShape);

    m_animationDelay = AddNumber(QStringLiteral("Animation de&lay:"), 0, 65535, "Set Animation Delay",
                                 [](tag_SMALLSCENERY& p, int v) { p.animationDelay = static_cast<uint16_t>(v); });
    m_animationMask = AddNumber(QStringLiteral("Animation &mask:"), 0, 65535, "Set Animation Mask",
                                [](tag_SMALLSCENERY& p, int v) { p.animationMask = static_cast<uint16_t>(v); });
    m_frames = AddNumber(QStringLiteral("&Frames:"), 0, 65535, "Set Frames",
                         [](tag_SMALLSCENERY& p, int v) { p.frames = static_cast<uint16_t>(v); });

    m_frameOffsets = new QLineEdit(m_fields);
    m_frameOffsets->setObjectName(QStringLiteral("frameOffsets"));
    m_frameOffsets->setPlaceholderText(QStringLiteral("none (0,1,2,... sets flag 15)"));
    form->addRow(QStringLiteral("Frame &offsets:"), m_frameOffsets);
    connect(m_frameOffsets, &QLineEdit::editingFinished, this, [this] { ChangeFrameOffsets(); });

    m_group = new QComboBox(m_fields);
    m_group->setObjectName(QStringLiteral("primaryGroup"));
    // Editable so that a group which is not in the list can be shown and typed. It must come
    // before the connection to lineEdit(), which exists only for an editable box; NoInsert keeps
    // typed names from becoming list entries.
    m_group->setEditable(true);
    m_group->setInsertPolicy(QComboBox::NoInsert);
    m_group->setToolTip(QStringLiteral("The scenery group whose tab lists the object: an installed group, or its "
                                       "name typed as up to 8 characters"));
    form->addRow(QStringLiteral("Primary &group:"), m_group);
    // Picking an entry and finishing a typed name arrive as different signals, and both end in
    // ChangeGroup.
    connect(m_group, &QComboBox::activated, this, [this](int) { ChangeGroup(); });
    connect(m_group->lineEdit(), &QLineEdit::editingFinished, this, [this] { ChangeGroup(); });

    auto* flags = new QGridLayout;
    // Counts the boxes made rather than the flags visited, so skipped flags leave no holes: cell 5
    // lands in row 2, column 1.
    int cell = 0;
    for (const tag_SCENERYFLAG& flag : SmallSceneryFlags()) {
        if (!HasCheckBox(flag.bit))
            continue;
        auto* box = new QCheckBox(QString::fromLatin1(flag.label), this);
        box->setToolTip(*flag.jsonName
                            ? QStringLiteral("Flag %1: %2").arg(flag.bit).arg(QString::fromLatin1(flag.jsonName))
                            : QStringLiteral("Flag %1").arg(flag.bit));
        flags->addWidget(box, cell / 2, cell % 2);
        ++cell;
        // Load and GetFlag find the box through this pair, as its place in the list says nothing
        // about its bit.
        m_flags.emplace_back(flag.bit, box);
        // The handler outlives this loop, so it captures its own copies of the bit and of the step
        // name.
        const unsigned bit = flag.bit;
        const std::string name = std::string("Change ") + flag.label;
        connect(box, &QCheckBox::clicked, this, [this, bit, name](bool on) {
            Change(name.c_str(), [bit, on](tag_SMALLSCENERY& p) { p.SetFlag(bit, on); });
        });
    }
    layout->addLayout(flags);

    auto* previewRow = new QHBoxLayout;
    // The position in m_previews is also the sprite index LoadPreviews draws there, so the labels
    // are added in direction order.
    for (int direction = 0; direction < 4; ++direction) {
        auto* preview = new QLabel(this);
        preview->setFixedSize(kPreviewWidth, kPreviewHeight);
        preview->setFrameStyle(QFrame::Box | QFrame::Plain);
        // A single arg call fills both places, since it replaces each occurrence of the marker.
        preview->setToolTip(QStringLiteral("Image %1: view direction %1").arg(direction));
        previewRow->addWidget(preview);
        m_previews.push_back(preview);
    }
    layout->addLayout(previewRow);
    auto* remapRow = new QFormLayout;
    m_remap = new QComboBox(this);
    m_remap->setObjectName(QStringLiteral("remapColour"));
    for (int ramp = 0; ramp < kRamps; ++ramp) {
        const int first = kFirstRamp + ramp * kRampShades;
        QPixmap swatch(16, 16);
        swatch.fill(GameColour(first + kRampShades / 2));
        m_remap->addItem(QIcon(swatch), QStringLiteral("Shades %1-%2").arg(first).arg(first + kRampShades - 1));
    }
    // The first item added and this call both change the current index, so the connection is made
    // afterwards to keep previews from being drawn during construction. The choice affects the
    // previews alone and is not written to the document.
    m_remap->setCurrentIndex(ReddestRamp());
    remapRow->addRow(QStringLiteral("Primary &colour:"), m_remap);
    layout->addLayout(remapRow);
    connect(m_remap, &QComboBox::currentIndexChanged, this, [this] { LoadPreviews(); });
    layout->addStretch(1);
    // Stays disabled until Load finds a bound document.
    setEnabled(false);
}

// Adds one labelled spin box whose new value goes through set into a copy of the properties; step
// becomes the name of the command.
QSpinBox* CSmallSceneryPanel::AddNumber(const QString& label, int lowest, int highest, const char* step,
                                        std::function<void(tag_SMALLSCENERY&, int)> set)
{
    auto* box = new QSpinBox(m_fields);
    box->setRange(lowest, highest);
    // A value is taken when it is entered or stepped, not at every digit typed.
    box->setKeyboardTracking(false);
    box->setToolTip(SignedRange(lowest, highest));
    static_cast<QFormLayout*>(m_fields->layout())->addRow(label, box);
    // The handler needs the text long after this call, so it keeps a string instead of the
    // caller's pointer.
    const std::string name = step;
    // Load's setValue emits this signal too; the m_loading test in Change is what stops it there.
    // Capturing set by reference in the inner function works because Change calls that function
    // before it returns.
    connect(box, &QSpinBox::valueChanged, this, [this, name, set](int value) {
        Change(name.c_str(), [&set, value](tag_SMALLSCENERY& p) { set(p, value); });
    });
    return box;
}

// Gives nullptr for a bit that has no check box, such as those of the shape.
QCheckBox* CSmallSceneryPanel::GetFlag(unsigned bit) const
{
    for (const auto& [flagBit, box] : m_flags)
        if (flagBit == bit)
            return box;
    return nullptr;
}

// Switches the panel to another document, or to none. The group names are refilled before Load,
// which then puts the document's own group into the edit field.
void CSmallSceneryPanel::Bind(CPLOVEXDoc* document, std::shared_ptr<const CObjectIndex> index)
{
    // A document of another type counts as no document, so the rest of the class can test the
    // pointer alone before reading small scenery properties.
    m_document = document && document->GetType() == ObjectType::SmallScenery ? document : nullptr;
    m_subscription.Attach(m_document, [this](const DocumentChange& change) { OnDocumentChange(change); });
    m_loading = true;
    m_group->clear();
    // Without an index the list is empty, but a group can still be typed.
    if (index) {
        QStringList names;
        for (const tag_INSTALLEDOBJECT& object : index->GetObjects())
            if (object.header.GetType() == ObjectType::SceneryGroup)
                names << QString::fromLatin1(SceneryGroupName(object.header).c_str());
        // Several installed objects may give the same name, which is listed once.
        names.removeDuplicates();
        names.sort();
        m_group->addItems(names);
    }
    // Released before Load, which sets and clears the flag itself.
    m_loading = false;
    Load();
}

void CSmallSceneryPanel::OnDocumentChange(const DocumentChange& change)
{
    using What = DocumentChange::What;
    // The fixed data feeds the controls, so a change there reloads them all. Item changes can
    // alter the sprites but not the controls, so redrawing the pictures is enough and leaves text
    // being typed untouched.
    if (change.what == What::FixedDataChanged || change.what == What::Reloaded)
        Load();
    else if (change.what == What::ItemInserted || change.what == What::ItemRemoved || change.what == What::ItemMoved ||
             change.what == What::ItemChanged)
        LoadPreviews();
}

void CSmallSceneryPanel::Load()
{
    setEnabled(m_document && m_document->GetType() == ObjectType::SmallScenery);
    if (!isEnabled()) {
        // With no document the previews are still redrawn, which clears the former sprites and
        // leaves the bare tile.
        LoadPreviews();
        return;
    }
    // Held until the last control is set. Otherwise the first differing spin box would perform a
    // command while the others still showed old values.
    m_loading = true;
    const tag_SMALLSCENERY p = m_document->GetSmallScenery();
    m_price->setValue(p.price);
    m_removalPrice->setValue(p.removalPrice);
    m_height->setValue(p.height);
    if (p.cursor < m_cursor->count())
        m_cursor->setCurrentIndex(p.cursor);
    else
        m_cursor->setEditText(QString::number(p.cursor));
    const std::string shape = SmallSceneryShape(p.flags);
    // The first three characters drop a "+D" ending: "3/4+D" is looked up as "3/4" and selects row
    // 2. The diagonal part is read from its flag below.
    m_shape->setCurrentIndex(
        static_cast<int>(std::find(std::begin(kShapes), std::end(kShapes), shape.substr(0, 3)) - std::begin(kShapes)));
    m_diagonal->setChecked(p.HasFlag(kDiagonalBit));
    for (const auto& [bit, box] : m_flags)
        box->setChecked(p.HasFlag(bit));
    m_animationDelay->setValue(p.animationDelay);
    m_animationMask->setValue(p.animationMask);
    m_frames->setValue(p.frames);
    // Offsets are listed only when their flag is set; otherwise the field is empty and shows its
    // placeholder. The commas match the form the user types.
    QStringList offsets;
    if (p.HasFlag(kFrameOffsetsBit))
        for (const uint8_t offset : p.frameOffsets)
            offsets << QString::number(offset);
    m_frameOffsets->setText(offsets.join(QLatin1Char(',')));
    m_group->setEditText(QString::fromLatin1(SceneryGroupName(m_document->GetSceneryGroupHeader()).c_str()));
    m_loading = false;
    LoadPreviews();
}

// The common path for changes to a single property. The name labels the command, and change
// receives a copy to alter, so the document itself is changed only through Perform.
void CSmallSceneryPanel::Change(const char* name, const std::function<void(tag_SMALLSCENERY&)>& change)
{
    if (m_loading || !m_document)
        return;
    // Taken from the document rather than from the controls, so properties the panel does not show
    // keep their values. The group header is likewise passed on as it stands.
    tag_SMALLSCENERY properties = m_document->GetSmallScenery();
    change(properties);
    m_document->Perform(
        std::make_unique<CSetSmallSceneryCommand>(name, std::move(properties), m_document->GetSceneryGroupHeader()));
}

// Has its own path beside Change because the text may be refused, and then no command must be
// performed.
void CSmallSceneryPanel::ChangeFrameOffsets()
{
    if (m_loading || !m_document)
        return;
    tag_SMALLSCENERY properties = m_document->GetSmallScenery();
    std::string error;
    // Spaces are removed first, so "0, 1, 2" is read as "0,1,2".
    if (!SetSmallSceneryProperty(properties, "frame-offsets",
                                 m_frameOffsets->text().remove(QLatin1Char(' ')).toStdString(), error)) {
        ShowError("The frame offsets are not changed: " + error);
        // Puts the stored offsets back in place of the refused text.
        Load();
        return;
    }
    m_document->Perform(std::make_unique<CSetSmallSceneryCommand>("Set Frame Offsets", std::move(properties),
                                                                  m_document->GetSceneryGroupHeader()));
}

void CSmallSceneryPanel::ChangeGroup()
{
    if (m_loading || !m_document)
        return;
    // For a picked entry this is the entry's text, so picking and typing are handled alike from
    // here on.
    const QString typed = m_group->currentText().trimmed();
    tag_DATHEADER group;
    if (typed.isEmpty()) {
        // An empty field is a valid entry and stores a default header instead of being refused as
        // a name.
        group = tag_DATHEADER();
    } else if (!SceneryGroupHeaderFromName(typed.toStdString(), group)) {
        ShowError("The primary group is not changed: a group's name is 1 to 8 ASCII characters: " +
                  typed.toStdString());
        Load();
        return;
    }
    // The reverse of Change: the properties go through as they are and the header is the new part.
    m_document->Perform(
        std::make_unique<CSetSmallSceneryCommand>("Set Primary Group", m_document->GetSmallScenery(), group));
}

// Redraws all four pictures from the document's current sprites and the chosen remap colour. It
// changes no data, so it can run at any time after construction, with or without a document.
void CSmallSceneryPanel::LoadPreviews()
{
    QList<QRgb> colours;
    for (int i = 0; i < 256; ++i)
        colours << GameColour(i).rgb();
    // Index 0 becomes transparent so that the tile shows through a sprite's empty pixels.
    colours[0] = qRgba(0, 0, 0, 0);
    // Replaces table entries 243 to 254 by the chosen ramp: row 2 starts at 10 + 24 = 34, so 243
    // takes shade 34 and 254 takes shade 45. The pixels keep their indexes, so a new colour needs
    // a new table and no change to the sprite.
    const int first = kFirstRamp + std::max(0, m_remap->currentIndex()) * kRampShades;
    for (int shade = 0; shade < kRampShades; ++shade)
        colours[kPrimaryRemap + shade] = GameColour(first + shade).rgb();

    for (int direction = 0; direction < 4; ++direction) {
        QPixmap canvas(kPreviewWidth, kPreviewHeight);
        canvas.fill(palette().color(QPalette::Base));
        QPainter painter(&canvas);
        // The tile the object stands on.
        const QPoint tile[] = {kTileCentre + QPoint(-32, 0), kTileCentre + QPoint(0, -16), kTileCentre + QPoint(32, 0),
                               kTileCentre + QPoint(0, 16)};
        // The four points form a diamond 64 pixels wide and 32 high, from x 16 to 80 and y 80 to
        // 112. It is drawn first so that the sprite covers it.
        painter.setPen(QColor(128, 160, 128));
        painter.setBrush(QColor(200, 224, 200));
        painter.drawPolygon(tile, 4);
        CRctImage* sprite = m_document ? m_document->GetSprite(static_cast<size_t>(direction)) : nullptr;
        const DisplayImage* image = sprite ? sprite->GetDisplayBitmap() : nullptr;
        // A missing sprite, a missing bitmap or an empty one leaves just the tile in the picture.
        if (image && image->width > 0 && image->height > 0) {
            QImage indexed(image->width, image->height, QImage::Format_Indexed8);
            indexed.setColorTable(colours);
            // Bottom-up rows.
            for (int y = 0; y < image->height; ++y) {
                // The last stored row is the top one: with height 10, y = 0 reads row 9. Rows lie
                // stride bytes apart, which may exceed the width; with stride 8 that row starts at
                // byte 72.
                const uint8_t* row = image->pixels.data() + static_cast<size_t>(image->height - 1 - y) * image->stride;
                // Copies width bytes and leaves out any padding; scanLine is asked for each row
                // because QImage pads its own rows too.
                std::copy(row, row + image->width, indexed.scanLine(y));
            }
            // The offsets place the image's top left corner relative to the tile centre: (-10,
            // -20) puts it at (38, 76).
            painter.drawImage(kTileCentre + QPoint(sprite->xOffset, sprite->yOffset), indexed);
        }
        // Painting must be finished before the label takes its copy of the canvas.
        painter.end();
        m_previews[static_cast<size_t>(direction)]->setPixmap(canvas);
    }
}
