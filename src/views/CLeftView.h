#pragma once
#include <QWidget>

#include "shell/CView.h"

// Placeholder until the real view lands.
class CLeftView : public QWidget, public CView {
    Q_OBJECT
public:
    explicit CLeftView(QWidget* parent = nullptr);
    QWidget* GetWidget() override { return this; }
};
