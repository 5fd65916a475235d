#pragma once
#include <QGroupBox>
#include <memory>
#include <vector>

#include "document/CPLOVEXDoc.h"

class CObjectIndex;
class QCheckBox;
class QSpinBox;

// "Group Properties": a scenery group's priority (the tab's place) and the costumes its
// entertainers may wear, beside the hex editor. Each change the user makes is one step of the
// document's history ("Edit Fixed Data"); every change of the fixed data (the hex editor, Undo) is
// shown here at once.
class CGroupPropertiesPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit CGroupPropertiesPanel(QWidget* parent = nullptr);

    // Shows document's fields and follows its changes; nullptr shows nothing.
    void Bind(CPLOVEXDoc* document, std::shared_ptr<const CObjectIndex> index);

    QSpinBox* GetPriority() const { return m_priority; }
    // The box of costume index (the order of kGroupCostumes).
    QCheckBox* GetCostume(int index) const { return m_costumes.at(static_cast<size_t>(index)); }

private:
    void Load();
    void Change(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> Bytes() const;
    void OnPriority(int value);
    void OnCostume(int bit, bool on);

    CPLOVEXDoc* m_document = nullptr;
    CChangeSubscription m_subscription;
    bool m_loading = false;
    QSpinBox* m_priority = nullptr;
    std::vector<QCheckBox*> m_costumes;
};
