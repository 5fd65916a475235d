#include "views/CViewDat.h"

#include <QLabel>

CViewDat::CViewDat(QWidget* parent) : CFormView(QSize(186, 94), parent)
{
    auto* caption = new QLabel(QStringLiteral("Embedded DAT Header"), GetForm());
    caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    caption->setGeometry(DluRect(15, 15, 145, 25));
}
