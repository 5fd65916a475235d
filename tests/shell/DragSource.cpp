// A drag source for the tests on a real X display: a small window at the top left of the screen
// that, when a mouse button is pressed on it, drags the files named on its command line to
// wherever the pointer is released. It says "ready" once it is shown, and exits with 0 when the
// files were taken (as a copy), 1 when the drag was refused.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class CDragSourceWindow final : public QWidget {
public:
    explicit CDragSourceWindow(QList<QUrl> urls) : m_urls(std::move(urls)) {}

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(m_urls);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        QCoreApplication::exit(action == Qt::CopyAction ? 0 : 1);
    }

private:
    QList<QUrl> m_urls;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (const QString& path : QCoreApplication::arguments().mid(1))
        urls << QUrl::fromLocalFile(path);
    CDragSourceWindow window(urls);
    window.setWindowTitle(QStringLiteral("corvane-drag-source"));
    window.setGeometry(0, 0, 120, 120);
    window.show();
    QTimer::singleShot(0, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    // A test that never drags does not leave the window behind.
    QTimer::singleShot(60000, [] { QCoreApplication::exit(2); });
    return app.exec();
}
