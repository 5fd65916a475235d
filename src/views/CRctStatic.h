#pragma once
#include <QImage>
#include <QWidget>

struct DisplayImage;

// The sprite view's picture control: paints the bitmap it holds from its top-left corner and takes
// that bitmap's size, times the zoom factor. Each pixel is a square block (no smoothing), and
// transparent pixels show a checker pattern at every zoom. The
// control keeps its own copy of the pixels, so a display image that the sprite releases later
// (another window, a new selection) never leaves it painting freed memory.
class CRctStatic : public QWidget {
    Q_OBJECT
public:
    explicit CRctStatic(QWidget* parent = nullptr);

    // nullptr holds nothing. An image whose sizes do not fit its pixel buffer is held as nothing.
    void SetBitmap(const DisplayImage* image);
    bool HasBitmap() const { return !m_image.isNull(); }
    // The held picture, top row first, with the game palette as its colour table.
    const QImage& GetBitmap() const { return m_image; }

    // factor >= 1; the control takes the bitmap's size times factor.
    void SetZoom(int factor);
    int GetZoom() const { return m_zoom; }
    // Side of one square of the checker pattern, in screen pixels.
    static constexpr int kCheckerSquarePx = 8;

    // Top row first; null when image is nullptr, empty or inconsistent.
    static QImage ToQImage(const DisplayImage* image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void FitToBitmap();

    QImage m_image;
    // m_image with palette index 0 see-through, made when first painted.
    QImage m_seeThrough;
    int m_zoom = 1;
};
