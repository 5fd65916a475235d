#pragma once
#include <variant>

class CCmdUI;
class CDatHeader;
class CPLOVEXDoc;
class CRctImage;
class IViewHost;
class QKeyEvent;
class QWidget;

// The document element a tree item stands for, as the right-pane editor shown for it receives it:
// a package entry, a sprite, or nothing (a group item). A null pointer is an element that another
// window on the document has deleted.
using ViewElement = std::variant<std::monostate, CDatHeader*, CRctImage*>;

// Mixed into every view widget (class CLeftView : public QTreeWidget, public CView). The child
// frame attaches the document, the host and the per-window tag before the initial update.
// Commands are routed to the active view first: OnCommand returns true when the view carried the
// command out, OnUpdateCommand calls cmd.Enable when the view decides the command's state.
class CView {
public:
    virtual ~CView() = default;

    virtual QWidget* GetWidget() = 0;

    CPLOVEXDoc* GetDocument() const { return m_document; }
    void SetDocument(CPLOVEXDoc* document) { m_document = document; }
    IViewHost* GetHost() const { return m_host; }
    void SetHost(IViewHost* host) { m_host = host; }
    int GetTag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    virtual void OnInitialUpdate() {}
    // The tree has just shown this view for its selected item.
    virtual void OnShowElement(const ViewElement& /*element*/) {}
    // A key pressed in the tree while this view shows the selected element; true when the view
    // carried it out (the sprite view's zoom keys), and the tree then does nothing with it.
    virtual bool OnTreeKey(QKeyEvent* /*event*/) { return false; }
    virtual bool OnCommand(unsigned /*id*/) { return false; }
    virtual void OnUpdateCommand(CCmdUI& /*cmd*/) {}

private:
    CPLOVEXDoc* m_document = nullptr;
    IViewHost* m_host = nullptr;
    int m_tag = 0;
};

// The CView of a widget or of its nearest ancestor that is one, or nullptr.
CView* FindView(QWidget* widget);
