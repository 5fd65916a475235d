#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/CEditCommand.h"

// The steps of one document's edits: those before the index can be undone, those from it on
// redone. The clean index is the step count at which the document is as last saved; it is gone
// when that state can no longer be reached. There is no limit on the number of steps: commands
// keep only what they change, and a removed element's own memory rather than a copy.
class CEditHistory {
public:
    // Applies command to document and keeps it as the newest step, dropping the steps that were
    // undone. It merges into the newest step when that allows it, unless the newest step is the
    // saved state (so that undoing still reaches it) or steps were undone or redone since.
    // A command that changed nothing is dropped.
    void Push(std::unique_ptr<CEditCommand> command, CPLOVEXDoc& document);
    // False when there is nothing to undo / redo.
    [[nodiscard]] bool Undo(CPLOVEXDoc& document);
    [[nodiscard]] bool Redo(CPLOVEXDoc& document);

    bool CanUndo() const { return m_index > 0; }
    bool CanRedo() const { return m_index < m_steps.size(); }
    // The names of the steps Undo and Redo would take, or "".
    std::string GetUndoName() const;
    std::string GetRedoName() const;
    size_t GetIndex() const { return m_index; }
    size_t GetCount() const { return m_steps.size(); }

    bool IsClean() const { return m_cleanIndex == m_index; }
    std::optional<size_t> GetCleanIndex() const { return m_cleanIndex; }
    // The current state is the saved one.
    void SetClean();
    // The saved state cannot be reached by undo and redo (the document changed outside the history).
    void ForgetClean() { m_cleanIndex.reset(); }
    // The next Push starts a step of its own.
    void CloseMerge() { m_mergeOpen = false; }
    // No steps; the current state is clean.
    void Clear();

private:
    std::vector<std::unique_ptr<CEditCommand>> m_steps;
    size_t m_index = 0;
    std::optional<size_t> m_cleanIndex = 0;
    bool m_mergeOpen = false;
};
