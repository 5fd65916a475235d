#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// What the maker gives an OpenRCT2 object package.
struct ParkObjDialogValues {
    QString id;
    QStringList authors;
    QString version;
    bool originalId = false;
    // What the object is called in the dialog's texts: "group", or "object" for small scenery.
    QString noun = QStringLiteral("group");
};

// "Export for OpenRCT2": the object's id, its authors (one per line) and its version, and
// whether it carries the identity of the object's .DAT. OK is enabled while the id is not blank and
// the version is one that OpenRCT2 reads unchanged; while it is not, a line under it says the form.
class CDlgParkObj : public QDialog {
    Q_OBJECT
public:
    explicit CDlgParkObj(const ParkObjDialogValues& values, QWidget* parent = nullptr);

    // The values as typed: id and version trimmed, blank author lines dropped.
    ParkObjDialogValues GetValues() const;

    QLineEdit* GetIdEdit() const { return m_id; }
    QPlainTextEdit* GetAuthorsEdit() const { return m_authors; }
    QLineEdit* GetVersionEdit() const { return m_version; }
    QLabel* GetVersionHint() const { return m_versionHint; }
    QCheckBox* GetOriginalIdCheck() const { return m_originalId; }
    QPushButton* GetOkButton() const;

private:
    void UpdateOk();

    QLineEdit* m_id = nullptr;
    QPlainTextEdit* m_authors = nullptr;
    QLineEdit* m_version = nullptr;
    QLabel* m_versionHint = nullptr;
    QCheckBox* m_originalId = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QString m_noun;
};
