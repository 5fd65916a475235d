#pragma once
#include <QMdiSubWindow>
#include <QPointer>
#include <map>
#include <vector>

#include "document/CPLOVEXDoc.h"
#include "uibase/IViewHost.h"

class CCmdUI;
class CDocTemplate;
class CDocument;
class CLeftView;
class CMainFrame;
class CMultiViewSplitter;
class CObjectIndex;
class CObjectIndexLoader;
struct EditorSettings;
class CPLOVEXDoc;
class CView;
struct CCreateContext;

// What a document window reads of the application: its settings (the folder of the last file)
// and the index of installed objects. Either may be missing; the loader may go before the window.
struct ChildFrameServices {
    const EditorSettings* settings = nullptr;
    CObjectIndexLoader* indexLoader = nullptr;
};

// A document window: the contents tree on the left and, on the right, one of the editors (or the
// empty page of a group item), which are all created with the window and switched by role.
class CChildFrame : public QMdiSubWindow, public IViewHost {
    Q_OBJECT
public:
    // mainFrame and docTemplate may be nullptr for a frame that lives on its own.
    CChildFrame(CMainFrame* mainFrame, CDocTemplate* docTemplate, CDocument* document,
                ChildFrameServices services = {});
    ~CChildFrame() override;

    // Creates the splitter, the tree and the right-pane editors; false when the splitter
    // cannot be created.
    bool OnCreateClient(const CCreateContext& context);
    // The initial update of every view, the tree first; then the tree selects its first item.
    void InitialUpdate();

    void ShowRightView(RightViewKind kind) override;
    CView* GetCurrentView() const override;
    void SetStatusText(const QString& text) override;
    QString GetLastDir() const override;
    std::shared_ptr<const CObjectIndex> GetObjectIndex() const override;

    CDocument* GetDocument() const { return m_document; }
    CPLOVEXDoc* GetTemplateDocument() const;
    CDocTemplate* GetDocTemplate() const { return m_docTemplate; }
    CMultiViewSplitter* GetSplitter() const { return m_wndSplitter; }
    CLeftView* GetLeftView() const { return m_leftView; }
    // The id AddView returned for the role; -1 when that view could not be created.
    int GetViewId(RightViewKind kind) const;
    int GetCurrentViewId() const { return m_currentViewId; }
    // The tree, then the right-pane editors in creation order.
    std::vector<CView*> GetViews() const;

    // The view that last had the focus in this window (the tree at first). A view that has been
    // hidden since gives way to the tree.
    CView* GetActiveView() const;
    void SetActiveView(CView* view, bool giveFocus = true);

    // 0 while the document has one window; 1, 2, ... when it has several (the title gets ":n").
    void SetWindowNumber(int number);
    int GetWindowNumber() const { return m_windowNumber; }
    // The title is the document's title, ":n" when numbered, and the "[*]" place of the modified
    // mark, which follows the document's modified flag.
    void UpdateFrameTitle();
    // The title as it reads without the modified mark.
    QString GetTitleText() const;

    bool OnCommand(unsigned id);
    void OnUpdateCommand(CCmdUI& cmd);

protected:
    void closeEvent(QCloseEvent* event) override;

    // Edit > Find Member Files: each member without a file gets the installed file with its header.
    void OnFindMemberFiles();

private:
    void OnFocusChanged(QWidget* now);
    // The package header view shows its entry anew, here with the tree's status text.
    void RefreshPackageDetails(bool withStatus);
    void ActivateNextPane(bool forward);
    bool IsShownView(const CView* view) const;

    CMainFrame* m_mainFrame;
    CDocTemplate* m_docTemplate;
    CDocument* m_document;
    CMultiViewSplitter* m_wndSplitter = nullptr;
    CLeftView* m_leftView = nullptr;
    std::map<RightViewKind, int> m_viewIds;
    int m_currentViewId = -1;
    CView* m_activeView = nullptr;
    int m_windowNumber = 0;
    int m_modifiedObserver = 0;
    const EditorSettings* m_settings = nullptr;
    QPointer<CObjectIndexLoader> m_indexLoader;
    CChangeSubscription m_historyObserver;
    QMetaObject::Connection m_focusConnection;
};
