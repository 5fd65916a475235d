#pragma once

class CPLOVEXDoc;
class CCmdUI;
class IViewHost;
class QWidget;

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
    virtual bool OnCommand(unsigned /*id*/) { return false; }
    virtual void OnUpdateCommand(CCmdUI& /*cmd*/) {}

private:
    CPLOVEXDoc* m_document = nullptr;
    IViewHost* m_host = nullptr;
    int m_tag = 0;
};

// The CView of a widget or of its nearest ancestor that is one, or nullptr.
CView* FindView(QWidget* widget);
