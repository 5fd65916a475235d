/*
 * Maps an object type code to a newly made properties panel through a table of creator functions,
 * so callers handle each panel only as an IPropertiesPanel.
 */
#include "hexedit/PropertyPanels.h"

#include "document/ObjectTypes.h"
#include "hexedit/CGroupPropertiesPanel.h"
#include "hexedit/CSmallSceneryPanel.h"

namespace {

// Joins a panel widget to the interface by inheritance, so the panel classes need not know
// IPropertiesPanel; Panel only has to offer a parent constructor and a matching Bind.
template <class Panel>
class CPanelOf : public Panel, public IPropertiesPanel {
public:
    explicit CPanelOf(QWidget* parent) : Panel(parent) {}
    QWidget* GetPanelWidget() override { return this; }
    void BindDocument(CPLOVEXDoc* document, std::shared_ptr<const CObjectIndex> index) override
    {
        Panel::Bind(document, std::move(index));
    }
};

struct PanelRow {
    ObjectType type;
    IPropertiesPanel* (*create)(QWidget* parent);
};

template <class Panel>
IPropertiesPanel* Make(QWidget* parent)
{
    return new CPanelOf<Panel>(parent);
}

const PanelRow kPanels[] = {
    {ObjectType::SmallScenery, &Make<CSmallSceneryPanel>},
    {ObjectType::SceneryGroup, &Make<CGroupPropertiesPanel>},
};

} // namespace

IPropertiesPanel* CreatePropertiesPanel(uint8_t type, QWidget* parent)
{
    // An empty panel name in the type's description wins over a row in kPanels.
    if (!*DescribeObjectType(type).propertiesPanel)
        return nullptr;
    for (const PanelRow& row : kPanels)
        if (TypeCode(row.type) == type)
            return row.create(parent);
    return nullptr;
}
