#include "views/CLeftView.h"

CLeftView::CLeftView(QWidget* parent) : QWidget(parent) {}
