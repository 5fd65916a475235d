#pragma once
#include <memory>

#include "uibase/CFormView.h"
#include "uibase/CView.h"

class QMenu;

class CRctImage;
class CRctStatic;

// Right-pane view of a sprite: shows it unscaled 10 x 10 dialog units from the corner.
class CViewImg : public CFormView, public CView {
    Q_OBJECT
public:
    explicit CViewImg(QWidget* parent = nullptr);
    // Releases the shown sprite's display bitmap, unless another window deleted the sprite.
    ~CViewImg() override;

    QWidget* GetWidget() override { return this; }
    bool OnCommand(unsigned id) override;
    void OnUpdateCommand(CCmdUI& cmd) override;
    // Shows the sprite, or nothing for any other element.
    void OnShowElement(const ViewElement& element) override;

    // Builds a fresh display bitmap of sprite and shows it; nullptr only empties the control and
    // keeps the current sprite.
    void SetImage(CRctImage* sprite);
    // Shows nothing and forgets the current sprite.
    void ClearImage();

    CRctImage* GetCurrentImage() const { return m_current; }
    CRctStatic* GetSpriteControl() const { return m_sprite; }

    // "Save Picture As..." for the current sprite, enabled while it can be saved.
    std::unique_ptr<QMenu> CreateContextMenu();
    void OnSavePictureAs();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The current sprite, if the document still holds it.
    CRctImage* LiveCurrentImage() const;

    CRctStatic* m_sprite;
    CRctImage* m_current = nullptr;
};
