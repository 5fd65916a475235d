#include "shell/CMenuBarStyle.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QWidget>

// A copy of the application's own style underneath, so that the menu bar looks like the rest.
CMenuBarStyle::CMenuBarStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

int CMenuBarStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const
{
    if (hint == SH_MenuBar_AltKeyNavigation)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void CMenuBarStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    // The menu bar has the focus only in its keyboard mode; a title under the mouse pointer
    // stays as the style draws it.
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element == CE_MenuBarItem && item && (item->state & State_Selected) && !(item->state & State_Sunken)
        && widget && widget->hasFocus()) {
        QStyleOptionMenuItem highlighted(*item);
        highlighted.state |= State_Sunken;
        QProxyStyle::drawControl(element, &highlighted, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}
