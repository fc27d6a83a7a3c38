#pragma once

#include <QObject>
#include <boost/signals2/connection.hpp>

class CWindowContext;

// Edit > Undo and Redo over the document's history: each action names the edit it undoes or
// redoes ("Undo Move 3 bookmarks to Travel"). An edit the document can no longer undo (its
// bookmarks went another way) is refused and the history dropped; the status bar says so.
class CEditHistoryCommands final : public QObject {
    Q_OBJECT
public:
    explicit CEditHistoryCommands(CWindowContext& frame);

private:
    void Step(bool undo);

    CWindowContext& m_window;
    boost::signals2::scoped_connection m_changed;
};
