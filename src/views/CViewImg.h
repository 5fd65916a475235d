#pragma once
#include <memory>

#include "uibase/CFormView.h"
#include "uibase/CView.h"

class QMenu;

class CRctImage;
class CRctStatic;
class QKeyEvent;
class QWheelEvent;

// Right-pane view of a sprite: shows it 10 x 10 dialog units from the corner, unscaled until the
// user zooms it (Ctrl+wheel, Ctrl++ and Ctrl+-) through the steps of kZoomSteps. Each view keeps
// its own zoom; a new sprite is shown at 1x again.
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
    // The zoom keys.
    bool OnTreeKey(QKeyEvent* event) override;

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

    static constexpr int kZoomSteps[] = {1, 2, 3, 4, 8};
    int GetZoom() const;
    // One step up or down, stopping at the ends, keeping the point at the view's centre in place;
    // the status bar tells the zoom reached. Nothing happens while no picture is shown.
    void ZoomIn();
    void ZoomOut();
    // Whether the key is one of the zoom keys (Ctrl++, Ctrl+= and Ctrl+-, keypad too).
    static bool IsZoomKey(const QKeyEvent* event);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The current sprite, if the document still holds it.
    CRctImage* LiveCurrentImage() const;

    void SetZoomStep(int step, bool tell);
    // steps up (or down, when negative) with the point at anchor (viewport coordinates) kept in
    // place, as far as the scroll range allows.
    void ZoomAround(int steps, const QPoint& anchor);
    // Keeps the form large enough to scroll the whole picture into view.
    void FitForm();

    CRctStatic* m_sprite;
    CRctImage* m_current = nullptr;
    int m_zoomStep = 0;
    // Wheel turns smaller than one notch add up until they make one.
    int m_wheelAngle = 0;
};
