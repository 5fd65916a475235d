#include "uibase/DialogParent.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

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
    }
    return box.exec();
}
