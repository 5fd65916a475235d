#pragma once
#include "uibase/CFormView.h"
#include "uibase/CView.h"

// Right-pane page of the group items "Package DATs" and "Images": an empty form, so that the
// editor of the item selected before does not stay in view as if it belonged to the group.
class CViewGroup : public CFormView, public CView {
    Q_OBJECT
public:
    explicit CViewGroup(QWidget* parent = nullptr);

    QWidget* GetWidget() override { return this; }
};
