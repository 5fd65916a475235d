#pragma once
#include <QWidget>

#include "shell/CView.h"

// Placeholder until the real view lands.
class CViewImg : public QWidget, public CView {
    Q_OBJECT
public:
    explicit CViewImg(QWidget* parent = nullptr);
    QWidget* GetWidget() override { return this; }
};
