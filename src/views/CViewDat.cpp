#include "views/CViewDat.h"

CViewDat::CViewDat(QWidget* parent) : QWidget(parent) {}
