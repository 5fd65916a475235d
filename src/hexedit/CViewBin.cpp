#include "hexedit/CViewBin.h"

#include <QFrame>
#include <algorithm>

#include "document/CPLOVEXDoc.h"
#include "framework/Messages.h"
#include "hexedit/CHexEditBase.h"
#include "uibase/DialogUnits.h"

CViewBin::CViewBin(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setBackgroundRole(QPalette::Window);
    setWidgetResizable(false);

    // The form keeps its size; a smaller pane scrolls it.
    m_form = new QWidget;
    m_form->setFixedSize(DluToPxX(kFormWidthDlu), DluToPxY(kFormHeightDlu));
    m_form->setBackgroundRole(QPalette::Window);
    m_form->setAutoFillBackground(true);
    setWidget(m_form);

    m_wndHexEdit = CHexEditBase::Create(m_form);
    if (!m_wndHexEdit)
        return;
    LayOutForm();
    // A plain one-pixel border around the client area.
    m_wndHexEdit->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_wndHexEdit->setLineWidth(1);
    setFocusProxy(m_wndHexEdit);
    connect(m_wndHexEdit, &CHexEditBase::ParentNotify, this, [this](unsigned code) {
        if (code == CHexEditBase::kNotifyChange)
            OnChangeHexEdit();
    });
}

void CViewBin::OnInitialUpdate()
{
    if (!m_wndHexEdit) {
        ShowError("The hex editor cannot show the binary data: no fixed-pitch font is available.");
        return;
    }
    CPLOVEXDoc* document = GetDocument();
    m_wndHexEdit->SetAddressSize(8, false);
    m_wndHexEdit->SetShowAddress(true, false);
    m_wndHexEdit->SetShowAscii(false, false);
    m_wndHexEdit->SetBytesPerRow(16, false, true);
    if (document)
        m_wndHexEdit->SetDataPtr(document->GetFixedData(), document->GetFixedDataLength(), true);
    else
        m_wndHexEdit->SetDataPtr(nullptr, 0, true);
}

void CViewBin::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    LayOutForm();
}

void CViewBin::LayOutForm()
{
    if (!m_wndHexEdit)
        return;
    const QSize form(DluToPxX(kFormWidthDlu), DluToPxY(kFormHeightDlu));
    const QSize margin(DluToPxX(kCrampedMarginDlu), DluToPxY(kCrampedMarginDlu));
    // The room without scroll bars: a form that fits needs none.
    const QSize room = maximumViewportSize();
    QRect edit = DluRect(kEditLeftDlu, kEditTopDlu, kEditWidthDlu, kEditHeightDlu);
    QSize formSize = form;
    if (room.width() < form.width()) {
        edit.moveLeft(margin.width());
        edit.setWidth(std::max(kMinEditPx.width(), room.width() - 2 * margin.width()));
        formSize.setWidth(edit.right() + 1 + margin.width());
    }
    if (room.height() < form.height()) {
        edit.moveTop(margin.height());
        edit.setHeight(std::max(kMinEditPx.height(), room.height() - 2 * margin.height()));
        formSize.setHeight(edit.bottom() + 1 + margin.height());
    }
    m_wndHexEdit->setGeometry(edit);
    if (m_form->size() != formSize)
        m_form->setFixedSize(formSize);
}

void CViewBin::OnChangeHexEdit()
{
    if (CPLOVEXDoc* document = GetDocument())
        document->SetModifiedFlag(true);
}
