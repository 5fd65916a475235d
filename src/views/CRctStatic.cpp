/*
 * Turns a palette-indexed display image into a QImage and paints it enlarged over a checker
 * pattern. SetBitmap converts the image once, and painting works from that copy alone. SetBitmap
 * and SetZoom both resize the widget through FitToBitmap before asking for a repaint.
 */
#include "views/CRctStatic.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "sprites/CRctImage.h"

CRctStatic::CRctStatic(QWidget* parent) : QWidget(parent) {}

QImage CRctStatic::ToQImage(const DisplayImage* image)
{
    if (!image || !image->palette || image->width <= 0 || image->height <= 0
        || image->stride < image->width)
        return {};
    // Both factors are widened first, so the product is not computed in int.
    const size_t needed = static_cast<size_t>(image->stride) * static_cast<size_t>(image->height);
    if (image->pixels.size() < needed)
        return {};

    QImage picture(image->width, image->height, QImage::Format_Indexed8);
    if (picture.isNull())
        return {};
    QList<QRgb> colours;
    colours.reserve(256);
    // The top byte of a palette entry is replaced by full opacity: 0x00123456 becomes 0xFF123456.
    for (uint32_t rgb : *image->palette)
        colours.append(0xFF000000u | (rgb & 0x00FFFFFFu));
    picture.setColorTable(colours);
    // The display image is stored bottom row first.
    for (int row = 0; row < image->height; ++row) {
        // With height 3 and stride 8, row 0 is read from byte 16 and row 2 from byte 0. Only width
        // bytes are copied, because the stride of either side may include padding.
        const size_t stored = static_cast<size_t>(image->height - 1 - row) * image->stride;
        std::memcpy(picture.scanLine(row), image->pixels.data() + stored, image->width);
    }
    return picture;
}

void CRctStatic::SetBitmap(const DisplayImage* image)
{
    m_image = ToQImage(image);
    // Dropped here so that the next paint derives it from the new picture.
    m_seeThrough = QImage();
    FitToBitmap();
    update();
}

void CRctStatic::SetZoom(int factor)
{
    factor = std::max(1, factor);
    if (factor == m_zoom)
        return;
    m_zoom = factor;
    FitToBitmap();
    update();
}

void CRctStatic::FitToBitmap()
{
    if (!m_image.isNull())
        resize(m_image.size() * m_zoom);
}

void CRctStatic::paintEvent(QPaintEvent* event)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    const QRect picture(QPoint(0, 0), m_image.size() * m_zoom);
    const QRect dirty = event->rect() & picture;
    const QColor light(0xFF, 0xFF, 0xFF);
    const QColor dark(0xCC, 0xCC, 0xCC);
    // Squares are counted from the control's corner, not from the dirty area, so partial repaints
    // join up. A dirty area starting at x = 20 begins with column 2, at x = 16.
    const int firstColumn = dirty.left() / kCheckerSquarePx;
    const int firstRow = dirty.top() / kCheckerSquarePx;
    for (int row = firstRow; row * kCheckerSquarePx <= dirty.bottom(); ++row)
        for (int column = firstColumn; column * kCheckerSquarePx <= dirty.right(); ++column)
            painter.fillRect(QRect(column * kCheckerSquarePx, row * kCheckerSquarePx, kCheckerSquarePx,
                                   kCheckerSquarePx) & dirty,
                             (row + column) % 2 ? dark : light);
    if (m_seeThrough.isNull()) {
        m_seeThrough = m_image;
        QList<QRgb> colours = m_seeThrough.colorTable();
        // Only the copy's colour table changes; m_image keeps its opaque entry 0 for callers of
        // GetBitmap.
        if (!colours.isEmpty())
            colours[0] = qRgba(0, 0, 0, 0);
        m_seeThrough.setColorTable(colours);
    }
    // Without smooth transformation each pixel becomes a square block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setClipRect(dirty);
    painter.drawImage(picture, m_seeThrough);
}
