#pragma once
#include "uibase/CFormView.h"
#include "uibase/CView.h"

// Right-pane panel for a package DAT; it only names what is selected (the entry's path goes to
// the status bar).
class CViewDat : public CFormView, public CView {
    Q_OBJECT
public:
    explicit CViewDat(QWidget* parent = nullptr);

    QWidget* GetWidget() override { return this; }
};
