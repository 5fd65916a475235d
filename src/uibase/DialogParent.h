#pragma once

class QMessageBox;
class QWidget;

// The window a message box or file prompt belongs to: the modal dialog that is open, else the
// program's main window while it is shown, else the active window, else none.
QWidget* DialogParent();

// Shows box as a dialog of DialogParent(): placed over the centre of that window, taking its
// icon, and modal to it rather than to the whole program. The button the user chose.
int ExecMessageBox(QMessageBox& box);
