/*
 * Climbs from the widget itself through its parents until a dynamic_cast succeeds.
 */
#include "uibase/CView.h"

#include <QWidget>

CView* FindView(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* view = dynamic_cast<CView*>(w))
            return view;
    return nullptr;
}
