/*
 * Push applies a command and appends it, while Undo and Redo move an index over the list and
 * revert or apply the one step they cross. All calls need the same document, since each step
 * builds on the state its neighbour left.
 */
#include "document/CEditHistory.h"

void CEditHistory::Push(std::unique_ptr<CEditCommand> command, CPLOVEXDoc& document)
{
    if (!command)
        return;
    // Applied before the empty test, which judges the result; an empty command returns here with
    // the undone steps still redoable.
    command->Apply(document);
    if (command->IsEmpty())
        return;
    // Steps undone before are gone for good; a saved state among them can no longer be reached.
    if (m_index < m_steps.size()) {
        m_steps.erase(m_steps.begin() + static_cast<std::ptrdiff_t>(m_index), m_steps.end());
        // With the index at 2, a clean index of 4 is lost but one of 2 stays reachable.
        if (m_cleanIndex && *m_cleanIndex > m_index)
            m_cleanIndex.reset();
        m_mergeOpen = false;
    }
    // The command has already been applied, so a merge only drops it and leaves the index alone.
    if (m_mergeOpen && m_index > 0 && m_cleanIndex != m_index && m_steps[m_index - 1]->MergeWith(*command))
        return;
    m_steps.push_back(std::move(command));
    m_index = m_steps.size();
    m_mergeOpen = true;
}

bool CEditHistory::Undo(CPLOVEXDoc& document)
{
    if (!CanUndo())
        return false;
    m_mergeOpen = false;
    // Lowered first, as the newest applied step sits just below the index.
    --m_index;
    m_steps[m_index]->Revert(document);
    return true;
}

bool CEditHistory::Redo(CPLOVEXDoc& document)
{
    if (!CanRedo())
        return false;
    m_mergeOpen = false;
    m_steps[m_index]->Apply(document);
    ++m_index;
    return true;
}

std::string CEditHistory::GetUndoName() const { return CanUndo() ? m_steps[m_index - 1]->GetName() : std::string(); }

std::string CEditHistory::GetRedoName() const { return CanRedo() ? m_steps[m_index]->GetName() : std::string(); }

void CEditHistory::SetClean()
{
    m_cleanIndex = m_index;
    m_mergeOpen = false;
}

void CEditHistory::Clear()
{
    m_steps.clear();
    m_index = 0;
    m_cleanIndex = 0;
    m_mergeOpen = false;
}
