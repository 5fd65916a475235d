#pragma once
#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QSize>

#include "uibase/DialogUnits.h"

// A fixed form laid out in dialog units of "MS Sans Serif" 8, scrolled when the pane is smaller
// than the form. Subclasses place their controls on GetForm() at DluRect positions.
// Focus given to the view goes on to the control that last had it (the first tab stop at first),
// and Tab goes round the form's tab stops without leaving the form.
class CFormView : public QScrollArea {
    Q_OBJECT
public:
    // formDlu: the form's size in dialog units.
    CFormView(QSize formDlu, QWidget* parent);
    ~CFormView() override;

    QWidget* GetForm() const { return m_form; }
    // The control of the form that has the focus, or else the one that had it last (also while
    // the menu bar holds the keyboard); nullptr when none has had it.
    QWidget* GetFocusControl() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    // Grows the form (never below its own size) so that a control reaching beyond it can be
    // scrolled into view.
    void EnsureFormCovers(const QRect& controlRect, int marginPx);

private:
    // The form's controls that Tab stops at, in focus-chain order.
    QList<QWidget*> TabStops() const;
    void FocusControl(QWidget* control, Qt::FocusReason reason);

    QWidget* m_form;
    QPointer<QWidget> m_lastFocus;
    QMetaObject::Connection m_focusConnection;
    QSize m_formPx;
};
