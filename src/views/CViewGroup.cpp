/*
 * Sets up an empty form with a fixed object name.
 */
#include "views/CViewGroup.h"

CViewGroup::CViewGroup(QWidget* parent) : CFormView(QSize(186, 95), parent)
{
    setObjectName(QStringLiteral("groupPage"));
}
