/*
 * Builds a fixed-size dialog from child widgets placed by hand in dialog units; the dialog is
 * their parent and deletes them, and the OK button closes it with the accepted result.
 */
#include "shell/CAboutDlg.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "uibase/DialogUnits.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Corvane"));
    // The width leaves a right margin of 7 units: the button ends at 178 + 50 = 228, as do the two
    // lower text lines at 40 + 188.
    setFixedSize(DluToPxX(235), DluToPxY(55));

    auto* icon = new QLabel(this);
    // The image is compiled into the program, so InitCorvaneResources must have run before this.
    icon->setPixmap(QIcon(QStringLiteral(":/corvane/icons/corvane-32.png")).pixmap(32, 32));
    icon->setGeometry(DluRect(11, 14, 21, 20));

    auto* version = new QLabel(QStringLiteral("Corvane Version 1.1"), this);
    version->setObjectName(QStringLiteral("IDC_VERSION"));
    version->setGeometry(DluRect(40, 10, 132, 10));

    // The licence the program is shipped under, as the LICENSE file at the top of the sources and
    // the package's copyright file state it.
    auto* copyright = new QLabel(QStringLiteral("Copyright \u00A9 2026 The Corvane developers"), this);
    copyright->setObjectName(QStringLiteral("IDC_COPYRIGHT"));
    copyright->setGeometry(DluRect(40, 24, 188, 10));

    auto* licence = new QLabel(QStringLiteral("Released under the MIT licence"), this);
    licence->setObjectName(QStringLiteral("IDC_LICENCE"));
    licence->setGeometry(DluRect(40, 36, 188, 10));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("IDOK"));
    ok->setGeometry(DluRect(178, 7, 50, 14));
    // Enter then presses OK.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
