/*
 * Runs a modal dialog and turns the checked radio button into an object type code. The constructor
 * builds the buttons from ObjectTypeTable. DoModal then blocks in exec until OnOK copies the
 * choice into m_nRadio or OnCancel sets it to -1, and returns that field either way.
 */
#include "shell/CDlgDatType.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "container/ObjectType.h"
#include "document/ObjectTypes.h"
#include "uibase/DialogUnits.h"

namespace {

// Layout in dialog units: the radio group on the left, the buttons at the top right.
constexpr int kRadioTop = 21;
constexpr int kRadioStep = 18;

} // namespace

CDlgDatType::CDlgDatType(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select New DAT Type"));
    setFixedSize(DluToPxX(167), DluToPxY(175));

    auto* group = new QGroupBox(QStringLiteral("What Are You Making?"), this);
    group->setGeometry(DluRect(7, 7, 98, 161));
    auto* buttons = new QButtonGroup(this);
    buttons->setExclusive(true);
    // One radio button per named type code; only the types that can be saved can be chosen.
    for (const ObjectTypeInfo& type : ObjectTypeTable()) {
        const int i = type.code;
        auto* radio = new QRadioButton(QString::fromLatin1(type.name), this);
        radio->setObjectName(QStringLiteral("IDC_RADIO%1").arg(kFirstRadioId + i));
        // The type code sets the row: code 3 goes to 21 + 3 * 18 = 75 dialog units from the top.
        radio->setGeometry(DluRect(15, kRadioTop + i * kRadioStep, 86, 10));
        radio->setEnabled(type.offeredForNew);
        buttons->addButton(radio, i);
        // DoDataExchange reports a position in this list, not the button's id, so the table must
        // list its codes as 0, 1, 2 and so on for the two to agree.
        m_radios << radio;
    }

    m_okButton = new QPushButton(QStringLiteral("Make It!"), this);
    m_okButton->setObjectName(QStringLiteral("IDOK"));
    m_okButton->setGeometry(DluRect(110, 7, 50, 14));
    m_okButton->setDefault(true);
    m_okButton->setAutoDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("IDCANCEL"));
    m_cancelButton->setGeometry(DluRect(110, 24, 50, 14));
    m_cancelButton->setAutoDefault(false);

    connect(m_okButton, &QPushButton::clicked, this, &CDlgDatType::OnOK);
    connect(m_cancelButton, &QPushButton::clicked, this, &CDlgDatType::OnCancel);
}

QRadioButton* CDlgDatType::GetRadioButton(int index) const
{
    return index >= 0 && index < m_radios.size() ? m_radios.at(index) : nullptr;
}

void CDlgDatType::DoDataExchange()
{
    m_nRadio = -1;
    for (int i = 0; i < m_radios.size(); ++i)
        if (m_radios.at(i)->isChecked())
            m_nRadio = i;
}

int CDlgDatType::DoModal()
{
    // Drops the result of an earlier run of the same dialog.
    m_nRadio = -1;
    exec();
    return m_nRadio;
}

void CDlgDatType::OnOK()
{
    DoDataExchange();
    QDialog::accept();
}

void CDlgDatType::OnCancel()
{
    m_nRadio = -1;
    // The qualified call is needed: plain reject() would come back here through the override and
    // recurse without end.
    QDialog::reject();
}

void CDlgDatType::reject() { OnCancel(); }
