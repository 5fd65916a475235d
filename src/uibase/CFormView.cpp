#include "uibase/CFormView.h"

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
}

void CFormView::EnsureFormCovers(const QRect& controlRect, int marginPx)
{
    const QSize wanted(std::max(m_formPx.width(), controlRect.right() + 1 + marginPx),
                       std::max(m_formPx.height(), controlRect.bottom() + 1 + marginPx));
    if (m_form->size() != wanted)
        m_form->setFixedSize(wanted);
}
