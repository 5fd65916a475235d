/*
 * Shows chosen fields of an object's fixed data as ordinary controls and turns each change in them
 * into a complete new byte block. ShowBytes stores the block and has Load fill the controls; a
 * control's signal then copies that block, alters one field and passes the copy to Edit. The
 * stored block is not altered by an edit, so the next edit starts from it until ShowBytes brings
 * another. The m_loading flag separates the two directions.
 */
#include "hexedit/CPropertiesPanel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <iterator>


std::unique_ptr<CPropertiesPanel> CPropertiesPanel::Create(PropertiesPanel kind, QWidget* parent)
{
    switch (kind) {
    case PropertiesPanel::Group:
        return std::make_unique<CGroupPropertiesPanel>(parent);
    case PropertiesPanel::None:
        break;
    }
    // Outside the switch, so a value matching no case also ends here.
    return nullptr;
}

// The bytes must be stored before Load, which reads them through Bytes(). Setting a spin box or
// check box emits the same signals as a user's change, so without m_loading each load would send
// edits back.
void CPropertiesPanel::ShowBytes(const std::vector<uint8_t>& bytes)
{
    m_bytes = bytes;
    m_loading = true;
    Load();
    m_loading = false;
}

namespace {

// Reads the word low byte first: bytes 01 02 00 00 give 0x0201. There is no length check here, so
// callers first make sure that four bytes exist from the offset on.
uint32_t CostumeWord(const std::vector<uint8_t>& bytes)
{
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= static_cast<uint32_t>(bytes[kGroupCostumesOffset + static_cast<size_t>(i)]) << (8 * i);
    return word;
}

} // namespace

CGroupPropertiesPanel::CGroupPropertiesPanel(QWidget* parent) : CPropertiesPanel(parent)
{
    auto* box = new QGroupBox(QStringLiteral("Group Properties"), this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
    auto* layout = new QVBoxLayout(box);
    auto* form = new QFormLayout;
    m_priority = new QSpinBox(box);
    m_priority->setRange(0, 255);
    // A typed number is one step when it is complete (Enter or leaving the field); the arrows
    // make a step each.
    m_priority->setKeyboardTracking(false);
    m_priority->setToolTip(QStringLiteral("The order of the group's tab among the others (byte 0x108)"));
    auto* priorityLabel = new QLabel(QStringLiteral("&Priority:"), box);
    priorityLabel->setBuddy(m_priority);
    form->addRow(priorityLabel, m_priority);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Entertainer costumes:"), box));
    // Two columns, read down the first and then the second; Tab goes through them in that order.
    auto* grid = new QGridLayout;
    // Rounded up so that an odd count puts the extra box in the first column: 5 costumes give 3
    // rows, with indexes 0 to 2 in column 0 and 3 to 4 in column 1.
    const int rows = static_cast<int>((std::size(kGroupCostumes) + 1) / 2);
    int index = 0;
    for (const CostumeBit& costume : kGroupCostumes) {
        auto* check = new QCheckBox(QString::fromLatin1(costume.name), box);
        check->setToolTip(QStringLiteral("Bit %1 of the word at 0x10A").arg(costume.bit));
        const int bit = costume.bit;
        connect(check, &QCheckBox::toggled, this, [this, bit](bool on) { OnCostume(bit, on); });
        grid->addWidget(check, index % rows, index / rows);
        // Kept in the order of kGroupCostumes, because Load pairs the two by index.
        m_costumes.push_back(check);
        ++index;
    }
    layout->addLayout(grid);
    layout->addStretch(1);
    connect(m_priority, &QSpinBox::valueChanged, this, &CGroupPropertiesPanel::OnPriority);
}

void CGroupPropertiesPanel::Load()
{
    const std::vector<uint8_t>& bytes = Bytes();
    // The fields are tested separately, so a block that ends between them still offers the
    // priority.
    const bool priority = bytes.size() > kGroupPriorityOffset;
    const bool costumes = bytes.size() >= kGroupCostumesOffset + 4;
    m_priority->setEnabled(priority);
    m_priority->setValue(priority ? bytes[kGroupPriorityOffset] : 0);
    const uint32_t word = costumes ? CostumeWord(bytes) : 0;
    for (size_t i = 0; i < m_costumes.size(); ++i) {
        m_costumes[i]->setEnabled(costumes);
        m_costumes[i]->setChecked((word >> kGroupCostumes[i].bit) & 1U);
    }
}

void CGroupPropertiesPanel::OnPriority(int value)
{
    if (m_loading || Bytes().size() <= kGroupPriorityOffset)
        return;
    std::vector<uint8_t> bytes = Bytes();
    // Entering the value already stored makes no edit.
    if (bytes[kGroupPriorityOffset] == static_cast<uint8_t>(value))
        return;
    bytes[kGroupPriorityOffset] = static_cast<uint8_t>(value);
    Edit(std::move(bytes));
}

void CGroupPropertiesPanel::OnCostume(int bit, bool on)
{
    if (m_loading || Bytes().size() < kGroupCostumesOffset + 4)
        return;
    std::vector<uint8_t> bytes = Bytes();
    uint32_t word = CostumeWord(bytes);
    // Bits without a check box survive, since one bit changes at a time: 0x5 with bit 1 switched
    // on becomes 0x7.
    word = on ? (word | (1U << bit)) : (word & ~(1U << bit));
    for (int i = 0; i < 4; ++i)
        bytes[kGroupCostumesOffset + static_cast<size_t>(i)] = static_cast<uint8_t>(word >> (8 * i));
    Edit(std::move(bytes));
}
