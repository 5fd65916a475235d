#include "views/CRctStatic.h"

#include <QPainter>
#include <cstring>

#include "sprites/CRctImage.h"

CRctStatic::CRctStatic(QWidget* parent) : QWidget(parent) {}

QImage CRctStatic::ToQImage(const DisplayImage* image)
{
    if (!image || !image->palette || image->width <= 0 || image->height <= 0
        || image->stride < image->width)
        return {};
    const size_t needed = static_cast<size_t>(image->stride) * static_cast<size_t>(image->height);
    if (image->pixels.size() < needed)
        return {};

    QImage picture(image->width, image->height, QImage::Format_Indexed8);
    if (picture.isNull())
        return {};
    QList<QRgb> colours;
    colours.reserve(256);
    for (uint32_t rgb : *image->palette)
        colours.append(0xFF000000u | (rgb & 0x00FFFFFFu));
    picture.setColorTable(colours);
    // The display image is stored bottom row first.
    for (int row = 0; row < image->height; ++row) {
        const size_t stored = static_cast<size_t>(image->height - 1 - row) * image->stride;
        std::memcpy(picture.scanLine(row), image->pixels.data() + stored, image->width);
    }
    return picture;
}

void CRctStatic::SetBitmap(const DisplayImage* image)
{
    m_image = ToQImage(image);
    if (!m_image.isNull())
        resize(m_image.size());
    update();
}

void CRctStatic::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_image);
}
