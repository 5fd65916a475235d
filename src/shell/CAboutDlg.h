#pragma once
#include <QDialog>

// "About Corvane": the program icon, the version line, the copyright and licence lines and an OK
// button.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
