#pragma once
#include <memory>
#include <string>
#include <vector>

class CPLOVEXDoc;

// One user edit of a document, able to make itself and to take itself back. Apply and Revert
// alternate, Apply first, each on the document state the other left. The name is what the Edit
// menu shows after "Undo " or "Redo " ("Delete Sprite").
class CEditCommand {
public:
    explicit CEditCommand(std::string name) : m_name(std::move(name)) {}
    virtual ~CEditCommand() = default;
    CEditCommand(const CEditCommand&) = delete;
    CEditCommand& operator=(const CEditCommand&) = delete;

    virtual void Apply(CPLOVEXDoc& document) = 0;
    virtual void Revert(CPLOVEXDoc& document) = 0;
    // Takes next, already applied after this one, into this step; true when it did, and next is
    // then dropped. Typing into one field merges this way.
    [[nodiscard]] virtual bool MergeWith(const CEditCommand& next);
    // Whether applying changed nothing, so that the history need not keep the step.
    [[nodiscard]] virtual bool IsEmpty() const { return false; }

    const std::string& GetName() const { return m_name; }

private:
    std::string m_name;
};

// Several commands as one step, applied in order and reverted in reverse ("Find Member Files").
class CCompositeCommand : public CEditCommand {
public:
    explicit CCompositeCommand(std::string name) : CEditCommand(std::move(name)) {}
    void Add(std::unique_ptr<CEditCommand> command) { m_steps.push_back(std::move(command)); }
    void Apply(CPLOVEXDoc& document) override;
    void Revert(CPLOVEXDoc& document) override;
    bool IsEmpty() const override { return m_steps.empty(); }
    size_t GetStepCount() const { return m_steps.size(); }

private:
    std::vector<std::unique_ptr<CEditCommand>> m_steps;
};
