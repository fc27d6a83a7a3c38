#pragma once

#include "store/EditCommands.h"

#include <QString>
#include <boost/signals2/signal.hpp>

#include <deque>
#include <memory>

class CBookmarkDocument;

// The edits that can be undone and redone, newest last, at most Limit of them (the oldest goes
// first). A new edit drops those undone before it. The clean index is where the document
// equals its file; the document is modified wherever else the index stands.
class CUndoStack {
public:
    static constexpr int DefaultLimit = 100;
    enum class Step { Done, Nothing, Refused };

    explicit CUndoStack(int limit = DefaultLimit) : m_limit(limit < 1 ? 1 : limit) {}
    CUndoStack(const CUndoStack&) = delete;
    CUndoStack& operator=(const CUndoStack&) = delete;

    // Keeps an applied command (one that changes nothing is dropped).
    void PushApplied(std::unique_ptr<CEditCommand> command);
    bool CanUndo() const { return m_index > 0; }
    bool CanRedo() const { return m_index < m_commands.size(); }
    // The name of the edit Undo or Redo would revert or apply again; empty for none.
    QString UndoName() const;
    QString RedoName() const;
    // Reverts the last edit or applies the next one again. An edit that would touch a bookmark
    // or folder the document no longer holds where it left it is refused: nothing changes and
    // the whole history is dropped (the document went its own way since).
    Step Undo(CBookmarkDocument& doc);
    Step Redo(CBookmarkDocument& doc);

    bool IsClean() const { return m_clean == qsizetype(m_index); }
    void SetClean() { m_clean = qsizetype(m_index); }
    void Clear();
    int Count() const { return int(m_commands.size()); }
    int Index() const { return int(m_index); }
    int Limit() const { return m_limit; }

    // After every change of the stack (push, undo, redo, clean, clear).
    boost::signals2::signal<void()> Changed;

private:
    std::deque<std::unique_ptr<CEditCommand>> m_commands;
    std::size_t m_index = 0;
    // Where the document equals its file; -1 when that state has left the stack.
    qsizetype m_clean = 0;
    int m_limit;
};
