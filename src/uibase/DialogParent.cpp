#include "uibase/DialogParent.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

namespace {

// Keeps a message box over the centre of its window while it is being shown. The toolkit places
// a box for a window frame that it guesses (ten pixels beside, forty above when no other window
// has a frame, as on a display without a window manager) and before the box has worked out its
// size; the box's own area is centred on its window's instead, inside the screen.
class CKeepCentred final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QWidget*>(watched);
        if (!box)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            m_showing = true;
            QTimer::singleShot(0, this, [this] { m_showing = false; });
            Centre(box);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (m_showing)
                Centre(box);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Centre(QWidget* box)
    {
        const QWidget* owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
        if (m_centring || !owner || !owner->isVisible())
            return;
        QRect place(QPoint(0, 0), box->size());
        place.moveCenter(owner->geometry().center());
        if (const QScreen* screen = owner->screen()) {
            const QRect room = screen->availableGeometry();
            place.moveLeft(qMax(room.left(), qMin(place.left(), room.right() + 1 - place.width())));
            place.moveTop(qMax(room.top(), qMin(place.top(), room.bottom() + 1 - place.height())));
        }
        if (place == box->geometry())
            return;
        m_centring = true;
        box->setGeometry(place);
        m_centring = false;
    }

    bool m_showing = false;
    bool m_centring = false;
};

} // namespace

QWidget* DialogParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    // The program has one main window; the document windows live inside it.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(window) && window->isVisible())
            return window;
    return QApplication::activeWindow();
}

int ExecMessageBox(QMessageBox& box)
{
    if (QWidget* owner = DialogParent()) {
        box.setParent(owner, box.windowFlags() | Qt::Dialog);
        box.setWindowModality(Qt::WindowModal);
        box.installEventFilter(new CKeepCentred(&box));
    }
    return box.exec();
}
