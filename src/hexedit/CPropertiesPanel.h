#pragma once
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "document/ObjectTypes.h"

class QCheckBox;
class QSpinBox;

// Named fields of an object's fixed data, shown beside the hex editor. The panel shows the bytes
// it is given and, for each change the user makes in it, hands the whole block with that change
// to onEdit (one step of the history each); it never keeps bytes of its own.
class CPropertiesPanel : public QWidget {
    Q_OBJECT
public:
    using EditHandler = std::function<void(std::vector<uint8_t>)>;

    // The panel of the kind, or nullptr for PropertiesPanel::None.
    static std::unique_ptr<CPropertiesPanel> Create(PropertiesPanel kind, QWidget* parent);

    explicit CPropertiesPanel(QWidget* parent) : QWidget(parent) {}
    void SetEditHandler(EditHandler handler) { m_onEdit = std::move(handler); }
    // Shows the fields as bytes hold them; a block too short for a field disables it.
    void ShowBytes(const std::vector<uint8_t>& bytes);

protected:
    virtual void Load() = 0;
    void Edit(std::vector<uint8_t> bytes) const
    {
        if (m_onEdit)
            m_onEdit(std::move(bytes));
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    bool m_loading = false;

private:
    std::vector<uint8_t> m_bytes;
    EditHandler m_onEdit;
};

// "Group Properties": the priority (tab order) and the entertainer costumes of a scenery group.
class CGroupPropertiesPanel final : public CPropertiesPanel {
    Q_OBJECT
public:
    explicit CGroupPropertiesPanel(QWidget* parent);
    QSpinBox* GetPriority() const { return m_priority; }
    QCheckBox* GetCostume(int index) const { return m_costumes.at(static_cast<size_t>(index)); }

protected:
    void Load() override;

private:
    void OnPriority(int value);
    void OnCostume(int bit, bool on);
    QSpinBox* m_priority = nullptr;
    std::vector<QCheckBox*> m_costumes;
};
