#pragma once
#include <QDialog>
#include <QList>

class QPushButton;
class QRadioButton;

// The new-template dialog "Select New DAT Type": one radio button per object type, of which only
// "Scenery Group" can be chosen. The chosen radio index is the object type code.
class CDlgDatType : public QDialog {
    Q_OBJECT
public:
    static constexpr int kFirstRadioId = 1023;

    explicit CDlgDatType(QWidget* parent = nullptr);

    // Shows the dialog modally: the chosen radio index, or -1 for Cancel or no choice.
    int DoModal();
    int GetRadio() const { return m_nRadio; }

    // 0 to 7, in the order shown.
    QRadioButton* GetRadioButton(int index) const;
    QPushButton* GetOkButton() const { return m_okButton; }
    QPushButton* GetCancelButton() const { return m_cancelButton; }

    void OnOK();
    void OnCancel();
    // Escape and the window's close button count as Cancel.
    void reject() override;

private:
    void DoDataExchange();

    int m_nRadio = -1;
    QList<QRadioButton*> m_radios;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
