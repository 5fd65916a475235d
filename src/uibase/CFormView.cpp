/*
 * A scroll area around a form of fixed size that keeps keyboard focus inside the form. A
 * focusChanged connection records the last focused control, which is used again when the view
 * itself receives focus. Tab order is worked out afresh from Qt's focus chain at each use, so
 * hidden or disabled controls drop out at once.
 */
#include "uibase/CFormView.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFont>
#include <QWidget>
#include <algorithm>

CFormView::CFormView(QSize formDlu, QWidget* parent)
    : QScrollArea(parent),
      m_form(new QWidget),
      m_formPx(DluToPxX(formDlu.width()), DluToPxY(formDlu.height()))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The layout in dialog units is made for an 8-point dialog font.
    QFont formFont = m_form->font();
    formFont.setPointSize(8);
    m_form->setFont(formFont);
    m_form->setFixedSize(m_formPx);
    setWidget(m_form);
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Focus moving elsewhere, or to nothing, leaves the remembered control in place.
        if (now && m_form->isAncestorOf(now))
            m_lastFocus = now;
    });
}

CFormView::~CFormView()
{
    // The controls go after this part, moving the focus on their way.
    disconnect(m_focusConnection);
}

QWidget* CFormView::GetFocusControl() const
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && m_form->isAncestorOf(focus))
        return focus;
    return m_lastFocus;
}

QList<QWidget*> CFormView::TabStops() const
{
    QList<QWidget*> stops;
    // The focus chain is a ring through the whole window, so the walk ends on returning to the
    // form, and widgets outside it are filtered out.
    for (QWidget* w = m_form->nextInFocusChain(); w && w != m_form; w = w->nextInFocusChain())
        if (m_form->isAncestorOf(w) && w->isVisibleTo(m_form) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            stops << w;
    return stops;
}

void CFormView::FocusControl(QWidget* control, Qt::FocusReason reason)
{
    control->setFocus(reason);
    ensureWidgetVisible(control);
}

void CFormView::focusInEvent(QFocusEvent* event)
{
    QScrollArea::focusInEvent(event);
    QWidget* control = m_lastFocus;
    const QList<QWidget*> stops = TabStops();
    // A remembered control that has since been hidden or disabled gives way to the first stop.
    if (!control || !stops.contains(control))
        control = stops.isEmpty() ? nullptr : stops.constFirst();
    if (control)
        FocusControl(control, event->reason());
}

bool CFormView::focusNextPrevChild(bool next)
{
    const QList<QWidget*> stops = TabStops();
    if (stops.isEmpty())
        return QScrollArea::focusNextPrevChild(next);
    const qsizetype count = stops.size();
    qsizetype at = stops.indexOf(QApplication::focusWidget());
    // Chosen so that the step below lands on the first stop going forward and on the last going
    // back.
    if (at < 0)
        at = next ? count - 1 : 0;
    // Adding count - 1 steps back without going negative: with 4 stops, 0 goes to 3.
    const qsizetype to = (at + (next ? 1 : count - 1)) % count;
    FocusControl(stops.at(to), next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void CFormView::EnsureFormCovers(const QRect& controlRect, int marginPx)
{
    // QRect::right() is the last column inside, hence the + 1: x 10, width 90 and margin 8 need
    // 108 pixels. The minimum is the original form size, so a later call with a smaller rectangle
    // can shrink the form again.
    const QSize wanted(std::max(m_formPx.width(), controlRect.right() + 1 + marginPx),
                       std::max(m_formPx.height(), controlRect.bottom() + 1 + marginPx));
    if (m_form->size() != wanted)
        m_form->setFixedSize(wanted);
}
