/*
 * A static flag turns calls after the first into no-ops.
 */
#include "resources/CorvaneResources.h"

#include <QtGlobal>

void InitCorvaneResources()
{
    static bool registered = false;
    if (registered)
        return;
    Q_INIT_RESOURCE(resources);
    registered = true;
}
