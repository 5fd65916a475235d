#pragma once
#include <QWidget>

#include "shell/CView.h"

// Placeholder until the real view lands.
class CViewBin : public QWidget, public CView {
    Q_OBJECT
public:
    explicit CViewBin(QWidget* parent = nullptr);
    QWidget* GetWidget() override { return this; }
};
