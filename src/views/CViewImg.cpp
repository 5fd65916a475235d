/*
 * Shows a sprite inside a scrolling form, zooms it and offers to save it as a picture. Selection
 * arrives in OnShowElement and leads to SetImage or ClearImage. Keys and wheel lead to ZoomAround,
 * which changes the scale through SetZoomStep and then corrects the scroll position. The sprite
 * belongs to the document, so the destructor looks it up there before touching it.
 */
#include "views/CViewImg.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <iterator>

#include "document/CPLOVEXDoc.h"
#include "uibase/CCmdUI.h"
#include "uibase/CommandIds.h"
#include "uibase/IViewHost.h"
#include "views/CRctStatic.h"
#include "views/SpritePicture.h"

namespace {
constexpr int kMarginPx = 15;
}

CViewImg::CViewImg(QWidget* parent)
    : CFormView(QSize(186, 95), parent), m_sprite(new CRctStatic(GetForm()))
{
    m_sprite->setObjectName(QStringLiteral("spriteControl"));
    m_sprite->setGeometry(DluRect(10, 10, 15, 13));
}

CViewImg::~CViewImg()
{
    if (CRctImage* sprite = LiveCurrentImage())
        sprite->ReleaseDisplayBitmap();
    m_sprite->SetBitmap(nullptr);
}

void CViewImg::SetImage(CRctImage* sprite)
{
    m_sprite->SetBitmap(nullptr);
    if (!sprite)
        return;
    // Reset while the control is empty, so the form is not fitted to a picture at this point; the
    // FitForm call at the end does that for the new one.
    SetZoomStep(0, false);
    m_sprite->SetBitmap(sprite->GetDisplayBitmap());
    m_current = sprite;
    FitForm();
}

void CViewImg::FitForm()
{
    // An emptied control keeps its last size, which should not enlarge the form.
    if (m_sprite->HasBitmap())
        EnsureFormCovers(m_sprite->geometry(), kMarginPx);
}

int CViewImg::GetZoom() const { return kZoomSteps[m_zoomStep]; }

void CViewImg::ZoomIn() { ZoomAround(1, viewport()->rect().center()); }
void CViewImg::ZoomOut() { ZoomAround(-1, viewport()->rect().center()); }

void CViewImg::ZoomAround(int steps, const QPoint& anchor)
{
    // Without a picture there is nothing to zoom.
    if (!m_sprite->HasBitmap())
        return;
    // The place of the picture under the anchor, in picture pixels, before and after.
    const QPointF scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // This needs the old zoom, so it comes before SetZoomStep. Example for x: control at 15, no
    // scrolling, anchor at 115 and zoom 2 give picture position 50. At zoom 3 that point lies at
    // 15 + 150 = 165 on the form, so the bar is set to 165 - 115 = 50.
    const QPointF onPicture = (QPointF(anchor) + scrolled - QPointF(m_sprite->pos())) / GetZoom();
    SetZoomStep(m_zoomStep + steps, true);
    const QPointF onForm = QPointF(m_sprite->pos()) + onPicture * GetZoom();
    // Set only after the form has been fitted, because a scroll bar clamps the value to its
    // current range.
    horizontalScrollBar()->setValue(qRound(onForm.x() - anchor.x()));
    verticalScrollBar()->setValue(qRound(onForm.y() - anchor.y()));
}

void CViewImg::SetZoomStep(int step, bool tell)
{
    // Stepping past either end stays on the end step, and the status text is still written.
    m_zoomStep = std::clamp(step, 0, static_cast<int>(std::size(kZoomSteps)) - 1);
    m_sprite->SetZoom(GetZoom());
    FitForm();
    if (tell && GetHost())
        GetHost()->SetStatusText(QStringLiteral("Zoom %1\u00D7").arg(GetZoom()));
}

bool CViewImg::IsZoomKey(const QKeyEvent* event)
{
    // Shift may be needed to type the plus sign, and the keypad keys count as well.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    // Any further modifier, such as Alt, makes it a different key combination.
    if (modifiers != Qt::ControlModifier)
        return false;
    const int key = event->key();
    return key == Qt::Key_Plus || key == Qt::Key_Equal || key == Qt::Key_Minus;
}

// Returns true for a zoom key even when no picture is shown, so the key is used up without effect.
bool CViewImg::OnTreeKey(QKeyEvent* event)
{
    if (!IsZoomKey(event))
        return false;
    if (event->key() == Qt::Key_Minus)
        ZoomOut();
    else
        ZoomIn();
    return true;
}

void CViewImg::keyPressEvent(QKeyEvent* event)
{
    if (OnTreeKey(event))
        event->accept();
    else
        CFormView::keyPressEvent(event);
}

void CViewImg::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        // Plain scrolling discards a partly turned zoom notch.
        m_wheelAngle = 0;
        CFormView::wheelEvent(event);
        return;
    }
    constexpr int kNotch = 120;
    const int delta = event->angleDelta().y();
    // A change of direction starts from zero. Three turns of 50 reach 150, zoom one step and leave
    // 30; a following turn of -50 then counts as -50, not -20.
    if ((delta > 0) != (m_wheelAngle > 0))
        m_wheelAngle = 0;
    m_wheelAngle += delta;
    // The point under the pointer stays where it is.
    const QPoint anchor = viewport()->mapFromGlobal(event->globalPosition().toPoint());
    while (m_wheelAngle >= kNotch) {
        m_wheelAngle -= kNotch;
        ZoomAround(1, anchor);
    }
    while (m_wheelAngle <= -kNotch) {
        m_wheelAngle += kNotch;
        ZoomAround(-1, anchor);
    }
    event->accept();
}

void CViewImg::OnShowElement(const ViewElement& element)
{
    CRctImage* const* sprite = std::get_if<CRctImage*>(&element);
    if (sprite && *sprite)
        SetImage(*sprite);
    else
        ClearImage();
}

void CViewImg::ClearImage()
{
    m_sprite->SetBitmap(nullptr);
    m_current = nullptr;
}

bool CViewImg::OnCommand(unsigned id)
{
    if (id != ID_EDIT_SAVE_PICTURE)
        return false;
    // The command counts as handled even if there is nothing to save.
    OnSavePictureAs();
    return true;
}

void CViewImg::OnUpdateCommand(CCmdUI& cmd)
{
    if (cmd.GetId() == ID_EDIT_SAVE_PICTURE)
        cmd.Enable(SavableSprite(GetDocument(), m_current) != nullptr);
}

void CViewImg::OnSavePictureAs()
{
    // Checked again here because OnCommand calls this without looking at the enabled state.
    if (const CRctImage* sprite = SavableSprite(GetDocument(), m_current))
        SaveSpritePictureAs(*sprite, GetHost());
}

std::unique_ptr<QMenu> CViewImg::CreateContextMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    QAction* save = menu->addAction(QStringLiteral("Save Picture As..."));
    save->setData(static_cast<uint>(ID_EDIT_SAVE_PICTURE));
    save->setEnabled(SavableSprite(GetDocument(), m_current) != nullptr);
    connect(save, &QAction::triggered, this, &CViewImg::OnSavePictureAs);
    return menu;
}

void CViewImg::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu is also a child of this view; exec returns only once it has closed, and the unique
    // pointer then deletes it.
    const std::unique_ptr<QMenu> menu = CreateContextMenu();
    menu->exec(event->globalPos());
    event->accept();
}

// Searches by address without reading the sprite, so a stale m_current is harmless here. Without a
// document the result is null.
CRctImage* CViewImg::LiveCurrentImage() const
{
    const CPLOVEXDoc* document = GetDocument();
    if (!m_current || !document)
        return nullptr;
    for (const auto& sprite : document->GetImageList())
        if (sprite.get() == m_current)
            return m_current;
    return nullptr;
}
