#include "views/CViewSbk.h"

CViewSbk::CViewSbk(QWidget* parent) : QWidget(parent) {}
