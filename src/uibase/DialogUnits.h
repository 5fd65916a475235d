#pragma once
#include <QRect>
#include <QtMath>

// Dialog layouts are given in dialog units of "MS Sans Serif" 8: one unit is 1.5 px across and
// 1.625 px down, rounded to the nearest pixel.
inline int DluToPxX(int dlu) { return qRound(dlu * 1.5); }
inline int DluToPxY(int dlu) { return qRound(dlu * 1.625); }

// Both edges are rounded, not the size, so that neighbouring rows keep their spacing exactly.
inline QRect DluRect(int x, int y, int width, int height)
{
    const int left = DluToPxX(x);
    const int top = DluToPxY(y);
    return QRect(left, top, DluToPxX(x + width) - left, DluToPxY(y + height) - top);
}
