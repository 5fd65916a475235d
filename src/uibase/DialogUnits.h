#pragma once
#include <QRect>
#include <QtMath>

// Dialog layouts are given in dialog units of "MS Sans Serif" 8: 1.5 px across, 1.625 px down.
inline int DluToPxX(int dlu) { return qRound(dlu * 1.5); }
inline int DluToPxY(int dlu) { return qRound(dlu * 1.625); }

inline QRect DluRect(int x, int y, int width, int height)
{
    const int left = DluToPxX(x);
    const int top = DluToPxY(y);
    return QRect(left, top, DluToPxX(x + width) - left, DluToPxY(y + height) - top);
}
