/*
 * Each call builds its box on the stack and runs it through ExecMessageBox, whose result AskYesNo
 * compares with the Yes button.
 */
#include "shell/CMessageBoxSink.h"

#include <QMessageBox>

#include "uibase/DialogParent.h"

namespace {

const QString kCaption = QStringLiteral("PLOVEX");

} // namespace

void CMessageBoxSink::ShowMessage(const std::string& text, MessageKind kind)
{
    const QMessageBox::Icon icon = kind == MessageKind::Error     ? QMessageBox::Critical
                                   : kind == MessageKind::Warning ? QMessageBox::Warning
                                                                  : QMessageBox::NoIcon;
    QMessageBox box(icon, kCaption, QString::fromStdString(text), QMessageBox::Ok);
    ExecMessageBox(box);
}

bool CMessageBoxSink::AskYesNo(const std::string& text)
{
    QMessageBox box(QMessageBox::Question, kCaption, QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No);
    // Yes alone gives true; closing the box with Escape counts as No.
    return ExecMessageBox(box) == QMessageBox::Yes;
}
