#include "views/CViewImg.h"

#include "document/CPLOVEXDoc.h"
#include "views/CRctStatic.h"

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
