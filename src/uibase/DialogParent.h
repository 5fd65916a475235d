#pragma once

class QWidget;

// The window a message box or file prompt belongs to: the modal dialog that is open, else the
// active window, else none.
QWidget* DialogParent();
