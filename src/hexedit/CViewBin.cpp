/*
 * Hosts a hex edit control on a fixed-size form inside a scroll area and ties it to the document.
 * The constructor builds the form and control, OnInitialUpdate then configures the control and
 * gives it the data, and later change notices set the document's modified flag.
 */
#include "hexedit/CViewBin.h"

#include <QFrame>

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

    // Creation can fail and leave the pointer null. The constructor then stops early, and
    // OnInitialUpdate reports the error.
    m_wndHexEdit = CHexEditBase::Create(m_form);
    if (!m_wndHexEdit)
        return;
    m_wndHexEdit->setGeometry(DluRect(kEditLeftDlu, kEditTopDlu, kEditWidthDlu, kEditHeightDlu));
    // A plain one-pixel border around the client area.
    m_wndHexEdit->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_wndHexEdit->setLineWidth(1);
    setFocusProxy(m_wndHexEdit);
    // Passing this as the context ends the connection when the view is destroyed, so the lambda
    // cannot run on a dead object.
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
    // Without a document the control gets a null pointer with length 0.
    if (document)
        m_wndHexEdit->SetDataPtr(document->GetFixedData(), document->GetFixedDataLength(), true);
    else
        m_wndHexEdit->SetDataPtr(nullptr, 0, true);
}

void CViewBin::OnChangeHexEdit()
{
    if (CPLOVEXDoc* document = GetDocument())
        document->SetModifiedFlag(true);
}
