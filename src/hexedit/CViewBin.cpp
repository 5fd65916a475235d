#include "hexedit/CViewBin.h"

CViewBin::CViewBin(QWidget* parent) : QWidget(parent) {}
