#include "views/CViewImg.h"

#include <QContextMenuEvent>
#include <QMenu>

#include "document/CPLOVEXDoc.h"
#include "uibase/CCmdUI.h"
#include "uibase/CommandIds.h"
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
    m_sprite->SetBitmap(sprite->GetDisplayBitmap());
    m_current = sprite;
    if (m_sprite->HasBitmap())
        EnsureFormCovers(m_sprite->geometry(), kMarginPx);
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
    const std::unique_ptr<QMenu> menu = CreateContextMenu();
    menu->exec(event->globalPos());
    event->accept();
}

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
