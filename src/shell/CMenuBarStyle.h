#pragma once
#include <QProxyStyle>

// The main window's menu bar takes the keyboard as on Windows: Alt pressed and released on its
// own highlights the first menu, the arrows move between the menus, Down and Enter open one, and
// Escape gives the keyboard back to the widget that had it. Alt held for a letter or a click does
// not. The menu highlighted while the menu bar holds the keyboard is drawn as an open one is;
// every other look and behaviour is the application style's.
class CMenuBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    CMenuBarStyle();

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};
