/*
 * Builds a fixed-size box whose children are placed by hand in dialog units rather than by a
 * layout, so a longer text must still fit its rectangle.
 */
#include "shell/CAboutDlg.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "uibase/DialogUnits.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Corvane"));
    setFixedSize(DluToPxX(235), DluToPxY(55));

    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/corvane/icons/corvane-32.png")).pixmap(32, 32));
    icon->setGeometry(DluRect(11, 14, 21, 20));

    auto* version = new QLabel(QStringLiteral("Corvane Version 1.1"), this);
    version->setObjectName(QStringLiteral("IDC_VERSION"));
    version->setGeometry(DluRect(40, 14, 119, 20));

    // The dialog is the parent of the button and the labels and deletes them.
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("IDOK"));
    ok->setGeometry(DluRect(178, 7, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
