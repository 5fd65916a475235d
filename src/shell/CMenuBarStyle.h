#pragma once
#include <QProxyStyle>

// The main window's menu bar takes the keyboard as on Windows, whatever the application style:
// Alt pressed and released on its own highlights the first menu, the arrows move between the
// menus, Down and Enter open one, and Escape gives the keyboard back to the widget that had it.
// The highlighted title is drawn as that of an open menu, which is the only one some styles
// (Fusion) mark. Every other look and behaviour is the application style's.
class CMenuBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    CMenuBarStyle();

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};
