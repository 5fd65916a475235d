/*
 * Shows two fields of the document's fixed data, a priority byte and a 32-bit word of costume
 * bits, as a spin box and a column of check boxes. Load copies the bytes into the controls, at
 * binding and again whenever the document reports a change to them. An edit goes the other way:
 * the handler copies the whole block, alters its own field and hands the copy to the document as a
 * command. The m_loading flag keeps the first direction from setting off the second.
 */
#include "hexedit/CGroupPropertiesPanel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <iterator>

#include "document/EditCommands.h"
#include "document/ObjectTypes.h"

namespace {

// Assembles the word from its lowest byte up. It does not check the size, so callers first make
// sure that four bytes exist at the offset.
uint32_t CostumeWord(const std::vector<uint8_t>& bytes)
{
    uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i)
        word |= static_cast<uint32_t>(bytes[kGroupCostumesOffset + i]) << (8 * i);
    return word;
}

} // namespace

CGroupPropertiesPanel::CGroupPropertiesPanel(QWidget* parent) : QGroupBox(QStringLiteral("Group Properties"), parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_priority = new QSpinBox(this);
    m_priority->setRange(0, 255);
    // A typed number is one step when it is complete (Enter or leaving the field); the arrows
    // make a step each.
    m_priority->setKeyboardTracking(false);
    m_priority->setToolTip(QStringLiteral("The order of the group's tab among the others (byte 0x108)"));
    auto* priorityLabel = new QLabel(QStringLiteral("&Priority:"), this);
    priorityLabel->setBuddy(m_priority);
    form->addRow(priorityLabel, m_priority);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Entertainer costumes:"), this));
    // Two columns, read down the first and then the second; Tab goes through them in that order.
    auto* grid = new QGridLayout;
    // Rounded up, so an odd count leaves the second column one shorter: five boxes make three
    // rows, and index 3 lands in row 0 of column 1.
    const int rows = static_cast<int>((std::size(kGroupCostumes) + 1) / 2);
    int index = 0;
    for (const CostumeBit& costume : kGroupCostumes) {
        auto* check = new QCheckBox(QString::fromLatin1(costume.name), this);
        check->setToolTip(QStringLiteral("Bit %1 of the word at 0x10A").arg(costume.bit));
        const int bit = costume.bit;
        connect(check, &QCheckBox::toggled, this, [this, bit](bool on) { OnCostume(bit, on); });
        grid->addWidget(check, index % rows, index / rows);
        m_costumes.push_back(check);
        ++index;
    }
    layout->addLayout(grid);
    layout->addStretch(1);
    connect(m_priority, &QSpinBox::valueChanged, this, &CGroupPropertiesPanel::OnPriority);
    // With no document bound yet, this leaves the controls disabled and cleared.
    Load();
}

void CGroupPropertiesPanel::Bind(CPLOVEXDoc* document, std::shared_ptr<const CObjectIndex>)
{
    m_document = document;
    m_subscription.Attach(document, [this](const DocumentChange& change) {
        if (change.what == DocumentChange::What::FixedDataChanged || change.what == DocumentChange::What::Reloaded)
            Load();
    });
    Load();
}

std::vector<uint8_t> CGroupPropertiesPanel::Bytes() const
{
    const uint8_t* fixed = m_document ? m_document->GetFixedData() : nullptr;
    return fixed ? std::vector<uint8_t>(fixed, fixed + m_document->GetFixedDataLength()) : std::vector<uint8_t>{};
}

void CGroupPropertiesPanel::Load()
{
    // Setting a value or a check mark emits the same signals as a user's edit. Without the flag,
    // filling the controls would write half-loaded states back to the document.
    m_loading = true;
    const std::vector<uint8_t> bytes = Bytes();
    // The two fields are tested separately, so data that ends between them still lets the priority
    // be edited.
    const bool priority = bytes.size() > kGroupPriorityOffset;
    const bool costumes = bytes.size() >= kGroupCostumesOffset + 4;
    m_priority->setEnabled(priority);
    m_priority->setValue(priority ? bytes[kGroupPriorityOffset] : 0);
    const uint32_t word = costumes ? CostumeWord(bytes) : 0;
    // Box i belongs to entry i of kGroupCostumes because the constructor appends them in that
    // order.
    for (size_t i = 0; i < m_costumes.size(); ++i) {
        m_costumes[i]->setEnabled(costumes);
        m_costumes[i]->setChecked((word >> kGroupCostumes[i].bit) & 1U);
    }
    m_loading = false;
}

void CGroupPropertiesPanel::Change(const std::vector<uint8_t>& bytes)
{
    // A step of its own; the hex editor and this panel hear of it as of any other change.
    if (m_document)
        m_document->Perform(std::make_unique<CSetFixedDataCommand>(bytes, 0));
}

void CGroupPropertiesPanel::OnPriority(int value)
{
    std::vector<uint8_t> bytes = Bytes();
    // An unchanged value stops here, so it does not make an empty step.
    if (m_loading || bytes.size() <= kGroupPriorityOffset || bytes[kGroupPriorityOffset] == static_cast<uint8_t>(value))
        return;
    bytes[kGroupPriorityOffset] = static_cast<uint8_t>(value);
    Change(bytes);
}

void CGroupPropertiesPanel::OnCostume(int bit, bool on)
{
    std::vector<uint8_t> bytes = Bytes();
    if (m_loading || bytes.size() < kGroupCostumesOffset + 4)
        return;
    uint32_t word = CostumeWord(bytes);
    // Only the one bit changes, and bits without a check box are kept: clearing bit 3 of 0x8009
    // gives 0x8001.
    word = on ? (word | (1U << bit)) : (word & ~(1U << bit));
    for (size_t i = 0; i < 4; ++i)
        bytes[kGroupCostumesOffset + i] = static_cast<uint8_t>(word >> (8 * i));
    Change(bytes);
}
