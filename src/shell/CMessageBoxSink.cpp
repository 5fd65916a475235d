#include "shell/CMessageBoxSink.h"

#include <QApplication>
#include <QMessageBox>

namespace {

const QString kCaption = QStringLiteral("PLOVEX");

QWidget* BoxParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

} // namespace

void CMessageBoxSink::ShowMessage(const std::string& text, MessageKind kind)
{
    const QMessageBox::Icon icon = kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox box(icon, kCaption, QString::fromStdString(text), QMessageBox::Ok, BoxParent());
    box.exec();
}

bool CMessageBoxSink::AskYesNo(const std::string& text)
{
    QMessageBox box(QMessageBox::Question, kCaption, QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, BoxParent());
    return box.exec() == QMessageBox::Yes;
}
