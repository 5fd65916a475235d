#pragma once
#include <QString>
#include <memory>

#include "document/DocumentChange.h"
#include "framework/ItemId.h"
#include "uibase/RightViewKind.h"

class CObjectIndex;
class CView;

// What a view needs of the document window it lives in. CChildFrame implements it; view tests
// give a fake.
class IViewHost {
public:
    virtual ~IViewHost() = default;

    // Shows the right-pane editor of that role and makes it the current view.
    virtual void ShowRightView(RightViewKind kind) = 0;
    // The view last shown through ShowRightView, or nullptr until then.
    virtual CView* GetCurrentView() const = 0;
    // Text of the main window's status bar message pane, repainted at once.
    virtual void SetStatusText(const QString& text) = 0;
    // The application's last folder (initial folder of file prompts).
    virtual QString GetLastDir() const = 0;
    // Selects the element with id in the contents tree, as a click on its item would (the
    // overview's Enter and double-click); nothing when there is no such element.
    virtual void SelectElement(ItemKind /*kind*/, ItemId /*id*/) {}
    // The index of the objects the player has installed, once it has been built; nullptr before.
    virtual std::shared_ptr<const CObjectIndex> GetObjectIndex() const { return nullptr; }
};
