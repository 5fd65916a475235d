/*
 * Lets the user edit the values of an export and hands them back as a new ParkObjDialogValues. The
 * constructor fills the fields from the values passed in, and from then on each change of id or
 * version runs UpdateOk, which decides whether OK can be pressed. GetValues reads the widgets
 * afresh on each call, so nothing is written back to the caller's own values.
 */
#include "shell/CDlgParkObj.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "export/ParkObjExport.h"

CDlgParkObj::CDlgParkObj(const ParkObjDialogValues& values, QWidget* parent) : QDialog(parent), m_noun(values.noun)
{
    setWindowTitle(QStringLiteral("Export for OpenRCT2"));

    m_id = new QLineEdit(values.id, this);
    m_id->setObjectName(QStringLiteral("IdEdit"));
    m_id->setMinimumWidth(m_id->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
    m_authors = new QPlainTextEdit(values.authors.join(QLatin1Char('\n')), this);
    m_authors->setObjectName(QStringLiteral("AuthorsEdit"));
    // Tab moves on to the version field instead of being typed into the author list.
    m_authors->setTabChangesFocus(true);
    m_authors->setFixedHeight(m_authors->fontMetrics().lineSpacing() * 3 + 12);
    m_version = new QLineEdit(values.version, this);
    m_version->setObjectName(QStringLiteral("VersionEdit"));
    m_versionHint =
        new QLabel(QStringLiteral("The version must be %1.").arg(QString::fromUtf8(kParkObjVersionForm)), this);
    m_versionHint->setObjectName(QStringLiteral("VersionHint"));
    m_versionHint->setWordWrap(true);
    m_originalId =
        new QCheckBox(QStringLiteral("&Replace the %1's .DAT in existing parks (originalId)").arg(values.noun), this);
    m_originalId->setObjectName(QStringLiteral("OriginalIdCheck"));
    m_originalId->setChecked(values.originalId);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Id:"), m_id);
    form->addRow(QStringLiteral("&Authors (one per line):"), m_authors);
    form->addRow(QStringLiteral("&Version:"), m_version);
    form->addRow(QString(), m_versionHint);
    form->addRow(m_originalId);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_id, &QLineEdit::textChanged, this, &CDlgParkObj::UpdateOk);
    connect(m_version, &QLineEdit::textChanged, this, &CDlgParkObj::UpdateOk);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_buttons);
    // Ties the dialog's size to the layout's hint, so that it follows when UpdateOk shows or hides
    // the version hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The fields were filled before their signals were connected, so the first check has to be
    // made by hand, after the buttons exist.
    UpdateOk();
}

QPushButton* CDlgParkObj::GetOkButton() const { return m_buttons->button(QDialogButtonBox::Ok); }

void CDlgParkObj::UpdateOk()
{
    // OpenRCT2 reads other versions as some other version, or crashes on them.
    const bool versionOk = IsParkObjVersion(m_version->text().trimmed().toStdString());
    m_versionHint->setVisible(!versionOk);
    // Tests the trimmed id, the same text GetValues returns, so an id of blanks counts as empty.
    GetOkButton()->setEnabled(!m_id->text().trimmed().isEmpty() && versionOk);
}

ParkObjDialogValues CDlgParkObj::GetValues() const
{
    ParkObjDialogValues values;
    values.id = m_id->text().trimmed();
    values.version = m_version->text().trimmed();
    // Text of "A", an empty line and " B " gives the two authors "A" and "B".
    for (const QString& line : m_authors->toPlainText().split(QLatin1Char('\n'))) {
        const QString author = line.trimmed();
        if (!author.isEmpty())
            values.authors << author;
    }
    values.originalId = m_originalId->isChecked();
    // Not editable here; passed through so that the result is complete.
    values.noun = m_noun;
    return values;
}
