#pragma once
// The properties panels of the object types, shown beside the hex editor on "Binary Data": the
// one list of them. A type's description names its panel; a panel of another type is a row here.
#include <cstdint>
#include <memory>

class CObjectIndex;
class CPLOVEXDoc;
class QWidget;

// What the binary data view asks of a panel.
class IPropertiesPanel {
public:
    virtual ~IPropertiesPanel() = default;
    virtual QWidget* GetPanelWidget() = 0;
    // Shows the document's properties and follows its changes (nullptr: none).
    virtual void BindDocument(CPLOVEXDoc* document, std::shared_ptr<const CObjectIndex> index) = 0;
};

// The panel of an object type, owned by parent, or nullptr when the type has none.
IPropertiesPanel* CreatePropertiesPanel(uint8_t type, QWidget* parent);
