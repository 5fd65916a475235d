#include "views/CViewImg.h"

CViewImg::CViewImg(QWidget* parent) : QWidget(parent) {}
