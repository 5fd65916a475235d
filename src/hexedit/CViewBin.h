#pragma once
#include <QElapsedTimer>
#include <QScrollArea>
#include <cstdint>
#include <vector>

#include "document/CPLOVEXDoc.h"
#include "uibase/CView.h"

class CHexEditBase;

// The right-pane editor of "Binary Data": a form holding one hex edit control over a copy of the
// document's fixed data block. Each change the control reports goes into the document as a step
// of its edit history ("Edit Fixed Data"; digits typed one after another merge, a paste is a step
// of its own), and the copy follows every change of the block, such as an undo.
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
    // Binds the control to the copy of the document's fixed data.
    void OnInitialUpdate() override;

    // A pause this long between two digits starts a new step.
    static constexpr int kTypingPauseMs = 1000;

    // nullptr when the control could not get a fixed-pitch font; the pane is then empty.
    CHexEditBase* GetHexEdit() const { return m_wndHexEdit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnChangeHexEdit();
    void OnDocumentChange(const DocumentChange& change);
    // Copies the document's fixed data into the control's buffer.
    void LoadBytes(bool rebind);
    // Places the control and sizes the form for the pane's room.
    void LayOutForm();

    QWidget* m_form = nullptr;
    CHexEditBase* m_wndHexEdit = nullptr;
    std::vector<uint8_t> m_bytes;
    CChangeSubscription m_subscription;
    bool m_applying = false;
    TypingSession m_typingSession = 0;
    QElapsedTimer m_sinceTyped;
};
