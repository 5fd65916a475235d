#include "shell/CMessageBoxSink.h"

#include <QApplication>
#include <QMessageBox>

#include "shell/CMainFrame.h"
#include "shell/CPLOVEXApp.h"

namespace {

const QString kCaption = QStringLiteral("PLOVEX");

} // namespace

QWidget* MessageBoxOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    const CPLOVEXApp* app = CPLOVEXApp::Instance();
    if (CMainFrame* mainFrame = app ? app->GetMainFrame() : nullptr; mainFrame && mainFrame->isVisible())
        return mainFrame;
    return QApplication::activeWindow();
}

int ExecMessageBox(QMessageBox& box)
{
    if (QWidget* owner = MessageBoxOwner()) {
        // A parent makes the box a dialog of that window: placed over its centre and taking its
        // icon. Modal to the window rather than to the whole program.
        box.setParent(owner, box.windowFlags() | Qt::Dialog);
        box.setWindowModality(Qt::WindowModal);
    }
    return box.exec();
}

void CMessageBoxSink::ShowMessage(const std::string& text, MessageKind kind)
{
    const QMessageBox::Icon icon = kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox box(icon, kCaption, QString::fromStdString(text), QMessageBox::Ok);
    ExecMessageBox(box);
}

bool CMessageBoxSink::AskYesNo(const std::string& text)
{
    QMessageBox box(QMessageBox::Question, kCaption, QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No);
    return ExecMessageBox(box) == QMessageBox::Yes;
}
