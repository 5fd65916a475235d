#pragma once
#include <QScrollArea>

#include "uibase/CView.h"

class CHexEditBase;

// The right-pane editor of "Binary Data": a form holding one hex edit control bound to the
// document's fixed data block. The control writes straight into the block; the view marks the
// document modified on every change the control reports.
class CViewBin : public QScrollArea, public CView {
    Q_OBJECT
public:
    // Form and control place, in dialog units. In a pane narrower or lower than the form the
    // control moves to kCrampedMarginDlu from the edge and takes the room there is, down to
    // kMinEditPx, so that it stays in view (large fonts, a scaled screen, a small window).
    static constexpr int kFormWidthDlu = 376, kFormHeightDlu = 226;
    static constexpr int kEditLeftDlu = 25, kEditTopDlu = 65, kEditWidthDlu = 335, kEditHeightDlu = 150;
    static constexpr int kCrampedMarginDlu = 4;
    static constexpr QSize kMinEditPx{100, 60};

    explicit CViewBin(QWidget* parent = nullptr);

    QWidget* GetWidget() override { return this; }
    // Binds the control to the document's fixed data (once; the block stays put while the
    // document's windows exist).
    void OnInitialUpdate() override;

    // nullptr when the control could not get a fixed-pitch font; the pane is then empty.
    CHexEditBase* GetHexEdit() const { return m_wndHexEdit; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnChangeHexEdit();
    // Places the control and sizes the form for the pane's room.
    void LayOutForm();

    QWidget* m_form = nullptr;
    CHexEditBase* m_wndHexEdit = nullptr;
};
