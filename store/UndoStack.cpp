/*
 * Holds owned commands in a deque, with m_index counting the applied ones and m_clean marking the
 * saved position; each method that changes them raises Changed afterwards. Undo and Redo check a
 * command's state and CanStep before running it, and any refusal empties the whole stack.
 */
#include "store/UndoStack.h"

#include "store/BookmarkDocument.h"
#include "store/EditRefused.h"

void CUndoStack::PushApplied(std::unique_ptr<CEditCommand> command) {
    if (!command || !command->Changes())
        return;
    // The edits undone before this one can no longer be redone.
    while (m_commands.size() > m_index)
        m_commands.pop_back();
    // The saved state lay among the dropped redo entries, so it can no longer be reached.
    if (m_clean > qsizetype(m_index))
        m_clean = -1;
    m_commands.push_back(std::move(command));
    ++m_index;
    while (m_commands.size() > std::size_t(m_limit)) {
        m_commands.pop_front();
        --m_index;
        // Dropping the oldest shifts the clean index down; a clean index of 0 becomes -1 because
        // that state left the stack.
        m_clean = m_clean > 0 ? m_clean - 1 : -1;
    }
    Changed();
}

QString CUndoStack::UndoName() const {
    return CanUndo() ? m_commands[m_index - 1]->Name() : QString();
}

QString CUndoStack::RedoName() const {
    return CanRedo() ? m_commands[m_index]->Name() : QString();
}

CUndoStack::Step CUndoStack::Undo(CBookmarkDocument& doc) {
    if (!CanUndo())
        return Step::Nothing;
    CEditCommand& command = *m_commands[m_index - 1];
    // Only an applied command can be reverted; Redo needs the reverse.
    if (!command.IsApplied() || !command.CanStep(CLiveObjects(doc))) {
        Clear();
        return Step::Refused;
    }
    try {
        command.Revert(doc);
    } catch (const CEditRefused&) {
        Clear();
        return Step::Refused;
    }
    --m_index;
    Changed();
    return Step::Done;
}

CUndoStack::Step CUndoStack::Redo(CBookmarkDocument& doc) {
    if (!CanRedo())
        return Step::Nothing;
    CEditCommand& command = *m_commands[m_index];
    if (command.IsApplied() || !command.CanStep(CLiveObjects(doc))) {
        Clear();
        return Step::Refused;
    }
    try {
        command.Apply(doc);
    } catch (const CEditRefused&) {
        Clear();
        return Step::Refused;
    }
    ++m_index;
    Changed();
    return Step::Done;
}

void CUndoStack::Clear() {
    // Newest first: a later edit may hold what an earlier one refers to.
    while (!m_commands.empty())
        m_commands.pop_back();
    m_index = 0;
    // With index and clean both 0, the document counts as clean after Clear.
    m_clean = 0;
    Changed();
}
