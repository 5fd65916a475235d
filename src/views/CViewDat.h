#pragma once
#include <QWidget>

#include "shell/CView.h"

// Placeholder until the real view lands.
class CViewDat : public QWidget, public CView {
    Q_OBJECT
public:
    explicit CViewDat(QWidget* parent = nullptr);
    QWidget* GetWidget() override { return this; }
};
