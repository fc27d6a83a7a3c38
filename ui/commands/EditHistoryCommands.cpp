/*
 * Registers Undo and Redo with the window's action collection. Their update functions enable the
 * actions from the document's history and also rename them after the edit they would undo or redo,
 * so the menu text changes whenever commands are updated. Step performs the move and reports a
 * refused one in the status bar.
 */
#include "ui/commands/EditHistoryCommands.h"

#include "common/CommandIds.h"
#include "store/BookmarkDocument.h"
#include "ui/WindowContext.h"
#include "ui/commands/ActionCollection.h"

#include <QAction>
#include <QWidget>

using Cmd::Redo;
using Cmd::Undo;

CEditHistoryCommands::CEditHistoryCommands(CWindowContext& frame)
    : QObject(frame.Widget()), m_window(frame) {
    setObjectName(QStringLiteral("editHistoryCommands"));
    CActionCollection& a = frame.Actions();
    a.SetHandler(
        Undo, [this] { Step(true); },
        [this] {
            const CUndoStack& history = m_window.Document().History();
            if (QAction* action = m_window.Actions().Action(Undo))
                action->setText(history.CanUndo() ? tr("&Undo %1").arg(history.UndoName())
                                                  : tr("&Undo"));
            return CCommandState{history.CanUndo(), false};
        });
    a.SetHandler(
        Redo, [this] { Step(false); },
        [this] {
            const CUndoStack& history = m_window.Document().History();
            if (QAction* action = m_window.Actions().Action(Redo))
                action->setText(history.CanRedo() ? tr("&Redo %1").arg(history.RedoName())
                                                  : tr("&Redo"));
            return CCommandState{history.CanRedo(), false};
        });
    // The menus and tool buttons follow every change of the history at once.
    m_changed = frame.Document().History().Changed.connect([this] { m_window.UpdateCommands(); });
}

void CEditHistoryCommands::Step(bool undo) {
    CBookmarkDocument& doc = m_window.Document();
    // The name is read before the step, because the step moves the history and the name read
    // afterwards would belong to another edit.
    const QString name = undo ? doc.History().UndoName() : doc.History().RedoName();
    const CUndoStack::Step step = undo ? doc.Undo() : doc.Redo();
    if (step == CUndoStack::Step::Refused) {
        m_window.Window().ShowStatus(tr("Cannot %1 \"%2\": its bookmarks have changed since.")
                                         .arg(undo ? tr("undo") : tr("redo"), name));
    }
    // The title and command states are refreshed whatever the result, refused steps included.
    m_window.UpdateTitle();
    m_window.UpdateCommands();
}
