#pragma once
#include <QRect>
#include <QScrollArea>
#include <QSize>

#include "uibase/DialogUnits.h"

// A fixed form laid out in dialog units of "MS Sans Serif" 8, scrolled when the pane is smaller
// than the form. Subclasses place their controls on GetForm() at DluRect positions.
class CFormView : public QScrollArea {
    Q_OBJECT
public:
    // formDlu: the form's size in dialog units.
    CFormView(QSize formDlu, QWidget* parent);

    QWidget* GetForm() const { return m_form; }

protected:
    // Grows the form (never below its own size) so that a control reaching beyond it can be
    // scrolled into view.
    void EnsureFormCovers(const QRect& controlRect, int marginPx);

private:
    QWidget* m_form;
    QSize m_formPx;
};
