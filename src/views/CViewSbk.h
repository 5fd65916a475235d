#pragma once
#include <QWidget>

#include "shell/CView.h"

// Placeholder until the real view lands.
class CViewSbk : public QWidget, public CView {
    Q_OBJECT
public:
    explicit CViewSbk(QWidget* parent = nullptr);
    QWidget* GetWidget() override { return this; }
};
