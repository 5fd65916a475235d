#pragma once
#include <QGroupBox>
#include <functional>
#include <memory>
#include <vector>

#include "document/CPLOVEXDoc.h"

class CObjectIndex;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// "Small Scenery Properties": the fixed data of a small scenery object by its fields, beside the
// hex editor. Each change the user makes is one step of the document's history, named for the
// field ("Set Price", "Set Rotatable"); every change of the document (the hex editor, Undo) is
// shown here at once. Below the fields, the object's first four images (its view directions) as
// placed, their primary remap colours tinted by the ramp the maker picks.
class CSmallSceneryPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit CSmallSceneryPanel(QWidget* parent = nullptr);

    // Shows document's properties and follows its changes; nullptr shows nothing. The index, when
    // there is one, offers its scenery groups as primary groups.
    void Bind(CPLOVEXDoc* document, std::shared_ptr<const CObjectIndex> index);

    QSpinBox* GetPrice() const { return m_price; }
    QSpinBox* GetRemovalPrice() const { return m_removalPrice; }
    QSpinBox* GetHeight() const { return m_height; }
    QComboBox* GetCursor() const { return m_cursor; }
    QComboBox* GetShape() const { return m_shape; }
    QCheckBox* GetDiagonal() const { return m_diagonal; }
    // The check box of a flag bit, or nullptr for the bits the shape and frame offsets stand for.
    QCheckBox* GetFlag(unsigned bit) const;
    QSpinBox* GetAnimationDelay() const { return m_animationDelay; }
    QSpinBox* GetAnimationMask() const { return m_animationMask; }
    QSpinBox* GetFrames() const { return m_frames; }
    QLineEdit* GetFrameOffsets() const { return m_frameOffsets; }
    QComboBox* GetGroup() const { return m_group; }
    QComboBox* GetRemapColour() const { return m_remap; }
    // The preview of view direction 0 to 3 (an empty pixmap for a missing image).
    QLabel* GetPreview(int direction) const { return m_previews[static_cast<size_t>(direction)]; }

private:
    QSpinBox* AddNumber(const QString& label, int lowest, int highest, const char* step,
                        std::function<void(tag_SMALLSCENERY&, int)> set);
    void Load();
    void LoadPreviews();
    // Makes one step of the history from the shown properties changed by change.
    void Change(const char* name, const std::function<void(tag_SMALLSCENERY&)>& change);
    void ChangeGroup();
    void ChangeFrameOffsets();
    void OnDocumentChange(const DocumentChange& change);

    CPLOVEXDoc* m_document = nullptr;
    CChangeSubscription m_subscription;
    bool m_loading = false;
    QWidget* m_fields = nullptr;
    QSpinBox* m_price = nullptr;
    QSpinBox* m_removalPrice = nullptr;
    QSpinBox* m_height = nullptr;
    QComboBox* m_cursor = nullptr;
    QComboBox* m_shape = nullptr;
    QCheckBox* m_diagonal = nullptr;
    std::vector<std::pair<unsigned, QCheckBox*>> m_flags;
    QSpinBox* m_animationDelay = nullptr;
    QSpinBox* m_animationMask = nullptr;
    QSpinBox* m_frames = nullptr;
    QLineEdit* m_frameOffsets = nullptr;
    QComboBox* m_group = nullptr;
    QComboBox* m_remap = nullptr;
    std::vector<QLabel*> m_previews;
};
