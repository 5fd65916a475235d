/*
 * Runs a hex edit control over m_bytes, a private copy of the document's fixed data, and keeps
 * copy and document in step in both directions. An edit changes m_bytes in place, and
 * OnChangeHexEdit hands the whole buffer to the document as one command. A change from elsewhere,
 * such as an undo, arrives through OnDocumentChange and is copied back by LoadBytes.
 * OnInitialUpdate has to run first, since it attaches the subscription and binds the buffer.
 */
#include "hexedit/CViewBin.h"

#include <QEvent>
#include <QFrame>
#include <algorithm>
#include <memory>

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
    m_wndHexEdit->installEventFilter(this);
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
    m_wndHexEdit->SetAddressSize(8, false);
    m_wndHexEdit->SetShowAddress(true, false);
    m_wndHexEdit->SetShowAscii(false, false);
    m_wndHexEdit->SetBytesPerRow(16, false, true);
    m_subscription.Attach(GetDocument(), [this](const DocumentChange& change) { OnDocumentChange(change); });
    LoadBytes(true);
}

void CViewBin::LoadBytes(bool rebind)
{
    const CPLOVEXDoc* document = GetDocument();
    const uint8_t* fixed = document ? document->GetFixedData() : nullptr;
    const size_t length = fixed ? document->GetFixedDataLength() : 0;
    // A new length can move the vector's storage, so the control must be given pointer and count
    // again; with the same length the storage stays put and a repaint is enough.
    rebind = rebind || length != m_bytes.size();
    m_bytes.assign(fixed, fixed + length);
    if (rebind)
        m_wndHexEdit->SetDataPtr(m_bytes.empty() ? nullptr : m_bytes.data(), static_cast<uint32_t>(m_bytes.size()),
                                 true);
    else
        m_wndHexEdit->viewport()->update();
}

void CViewBin::OnDocumentChange(const DocumentChange& change)
{
    using What = DocumentChange::What;
    if (m_applying || !m_wndHexEdit || (change.what != What::FixedDataChanged && change.what != What::Reloaded))
        return;
    m_typingSession = 0;
    LoadBytes(change.what == What::Reloaded);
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
        // QRect::right() is left + width - 1, hence the + 1. With a room of 300 and a margin of 8,
        // the control spans 8 to 291 and the form becomes 300 wide, so it fits without scrolling;
        // a room of 90 gives a control of 100 and a form of 116, which scrolls.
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
    CPLOVEXDoc* document = GetDocument();
    if (!document)
        return;
    TypingSession session = 0;
    if (m_wndHexEdit->WasLastChangeTyped()) {
        // The clock restarts at each digit, so the limit is on the gap, not on the whole run:
        // digits at 0, 900 and 1800 ms share a session, and one at 2900 ms gets a new one.
        if (m_typingSession == 0 || !m_sinceTyped.isValid() || m_sinceTyped.elapsed() > kTypingPauseMs)
            m_typingSession = NewTypingSession();
        m_sinceTyped.start();
        session = m_typingSession;
    } else {
        m_typingSession = 0;
    }
    // The control already shows these bytes. Without the flag, the change reported back to
    // OnDocumentChange would zero m_typingSession, and the next digit could not join this step.
    m_applying = true;
    document->Perform(std::make_unique<CSetFixedDataCommand>(m_bytes, session));
    m_applying = false;
}

bool CViewBin::eventFilter(QObject* watched, QEvent* event)
{
    // Digits typed after the focus came back start a step of their own.
    if (watched == m_wndHexEdit && event->type() == QEvent::FocusOut)
        m_typingSession = 0;
    return QScrollArea::eventFilter(watched, event);
}
