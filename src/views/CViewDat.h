#pragma once
#include <QList>
#include <QPair>
#include <QString>

#include "uibase/CFormView.h"
#include "uibase/CView.h"

class CDatHeader;
class CObjectIndex;
class QGridLayout;
class QLabel;

// Right-pane panel for a package DAT: the caption "Embedded DAT Header" and, below it, the
// member's header decoded, its file, and what the index of installed objects knows of it.
class CViewDat : public CFormView, public CView {
    Q_OBJECT
public:
    explicit CViewDat(QWidget* parent = nullptr);

    QWidget* GetWidget() override { return this; }
    // Shows the details of a package entry, nothing for any other element.
    void OnShowElement(const ViewElement& element) override;
    // Reads the shown entry's details again (its file, the index); shows nothing once the
    // document no longer holds the entry.
    void Refresh();

    CDatHeader* GetCurrentEntry() const { return m_current; }
    QLabel* GetCaption() const { return m_caption; }
    // The details shown, one "Label: value" line each; empty while nothing is shown.
    QString GetDetailsText() const;

    // The label and value of each line of entry's details; index may be nullptr.
    static QList<QPair<QString, QString>> DetailsOf(const CDatHeader& entry, const CObjectIndex* index);

private:
    void ShowDetails(const QList<QPair<QString, QString>>& lines);
    bool IsLive(const CDatHeader* entry) const;

    QLabel* m_caption;
    QWidget* m_details;
    QGridLayout* m_grid;
    CDatHeader* m_current = nullptr;
};
