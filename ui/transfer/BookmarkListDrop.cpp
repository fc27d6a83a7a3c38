/*
 * Drags selected bookmarks out of the list pane and handles data dropped onto it. StartDrag wraps
 * the whole drag in one document edit and sets m_internal, so the DragMove and Drop calls that
 * arrive for this same list while the drag runs know the data came from here. DragEnter decodes
 * the dropped data once into m_data and works out m_allowed; DragMove and Drop reuse both. Drop
 * reorders for an internal move and pastes at the row under the cursor otherwise. When the drag
 * returns a move, StartDrag destroys the originals and lets the pasted copies claim the carried
 * ids.
 */
#include "ui/transfer/BookmarkListDrop.h"

#include "app/OptionsSheet.h"
#include "common/Prompter.h"
#include "store/BookmarkDocument.h"
#include "store/EditCommands.h"
#include "ui/WindowContext.h"
#include "ui/commands/ActionCollection.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/BookmarkListModel.h"
#include "ui/transfer/MimeTransfer.h"
#include "ui/transfer/PaneTransfer.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QTimer>

CBookmarkListDrop::CBookmarkListDrop(CPaneTransfer& transfer, CWindowContext& frame)
    : m_transfer(transfer), m_window(frame) {}

void CBookmarkListDrop::StartDrag(Qt::DropActions) {
    CBookmarkList& list = m_transfer.List();
    const CFolder* folder = list.Folder();
    const CTransferData data = m_transfer.FillDataSource();
    // No drag at all when no folder is shown, the selection fills no data, or the folder does not
    // allow copying out.
    if (!folder || data.IsEmpty() || !folder->HasCapability(FolderCaps::CopyOut))
        return;
    // The dragged bookmarks themselves: a drop in this list may change the selection.
    const QList<CBookmark*> dragged = m_transfer.Selection();
    // Set before RunDrag: by default RunDrag blocks in QDrag::exec, and drag events for this list
    // arrive meanwhile and read this flag.
    m_internal = true;
    m_transfer.SetDraggedBookmarks(dragged);
    // The copies where they are dropped and the originals' end are one edit of the history.
    CBookmarkDocument& doc = m_transfer.Document();
    doc.BeginEdit(QStringLiteral("Drag %1").arg(EditNames::Bookmarks(int(dragged.size()))));
    // Clears ids left from an earlier paste, so the claim after this drag can only apply to what
    // this drag pasted.
    m_transfer.ForgetCarriedIds();
    const Qt::DropAction result = RunDrag(&list, MimeTransfer::ToMime(data),
                                          Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    m_transfer.SetDraggedBookmarks({});
    m_internal = false;
    // The drop mark is cleared here too, since a cancelled drag may never reach DragLeave or Drop.
    m_dropRow = QPersistentModelIndex();
    // The copies live on in the target; the originals go.
    if (result == Qt::MoveAction && list.Folder() == folder) {
        m_transfer.DestroyBookmarks(dragged);
        // Called only after the originals are gone, which is the condition for the pasted copies
        // to take their ids.
        m_transfer.ClaimCarriedIds();
    }
    // Closes the edit on every path, including a cancelled drag that changed nothing.
    doc.EndEdit();
}

void CBookmarkListDrop::DragEnter(QDragEnterEvent* event) {
    m_data = MimeTransfer::FromMime(event->mimeData());
    // CanPaste's result for the shown folder is intersected with what the source offers; for
    // example, a source offering only copy makes a move impossible here.
    m_allowed = Qt::DropActions(
                    int(CBookmarkTransfer::CanPaste(m_data, m_transfer.List().Folder(), false))) &
                event->possibleActions();
    // Recorded at enter because the button is already released by the time Drop runs.
    m_rightButton = (event->buttons() & Qt::RightButton) != 0;
    if (m_allowed == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void CBookmarkListDrop::DragMove(QDragMoveEvent* event) {
    CBookmarkList& list = m_transfer.List();
    Qt::DropAction effect = Qt::IgnoreAction;
    if (m_internal) {
        const QModelIndex row = list.indexAt(event->position().toPoint());
        // The mark is stored as the column-0 index of the row, which PaintOver widens to the full
        // width. A persistent index stays valid while rows move.
        m_dropRow = row.isValid() ? list.model()->index(row.row(), 0) : QModelIndex();
        if (row.isValid())
            list.scrollTo(row);
        list.viewport()->update();
        // An internal drag offers only move, and that move means reorder.
        if (m_allowed & Qt::MoveAction)
            effect = Qt::MoveAction;
    } else {
        effect = DropEffects::Choose(m_allowed, event->modifiers());
    }
    if (effect == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(effect);
    event->accept();
}

void CBookmarkListDrop::DragLeave(QDragLeaveEvent* event) {
    m_dropRow = QPersistentModelIndex();
    m_transfer.List().viewport()->update();
    event->accept();
}

void CBookmarkListDrop::SelectRows(int first, int count) {
    CBookmarkList& list = m_transfer.List();
    QAbstractItemModel* model = list.model();
    // A start outside the rows or a count of zero or less selects nothing.
    if (first < 0 || first >= model->rowCount() || count <= 0)
        return;
    // The end is clamped to the model. For example, first 8, count 5 and 10 rows give last 9.
    const int last = std::min(first + count, model->rowCount()) - 1;
    const QItemSelection rows(model->index(first, 0), model->index(last, 0));
    // Moves the current index without touching the selection, then the next call replaces the
    // selection with the whole range.
    list.selectionModel()->setCurrentIndex(model->index(first, 0), QItemSelectionModel::NoUpdate);
    list.selectionModel()->select(rows,
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list.scrollTo(model->index(first, 0));
    list.setFocus(Qt::OtherFocusReason);
}

void CBookmarkListDrop::Reorder(qsizetype position) {
    CBookmarkList& list = m_transfer.List();
    CFolder* folder = list.Folder();
    const int rows = list.model()->rowCount();
    // Any out-of-range position, such as -1 from a drop below the last row, means the end of the
    // list.
    if (position < 0 || position > rows)
        position = rows;
    // Counts the selected rows above the target, because destroying them shifts the target up.
    // Position 5 with rows 1, 2 and 7 selected pastes at 3.
    qsizetype above = 0;
    const QModelIndexList selected = list.selectionModel()->selectedRows();
    for (const QModelIndex& index : selected)
        if (index.row() < position)
            ++above;
    // The move, the copies and the new custom order are one edit of the history.
    CBookmarkDocument& doc = m_transfer.Document();
    doc.BeginEdit(EditNames::MoveTo(int(selected.size()), folder->Name));
    // The selection is destroyed first, then m_data (the same bookmarks, decoded at DragEnter) is
    // pasted back at the adjusted position.
    const int moved = m_transfer.DestroySelection();
    const CTransferResult result = m_transfer.PasteInto(m_data, position - above);
    if (result.Added)
        SelectRows(int(result.FirstIndex), moved);
    // The list order becomes the custom order, in the direction the folder sorts it.
    const qsizetype count = folder->Bookmarks.size();
    auto order = std::make_unique<CEditBookmarksCommand>(QString());
    for (qsizetype i = 0; i < count; ++i)
        order->Record(folder->Bookmarks[i], BookmarkField::CustomOrder,
                      qint32(folder->SortAscending ? i : count - 1 - i));
    // Executed inside the open edit, so one undo reverts the move, the copies and the new order
    // together.
    doc.Execute(std::move(order));
    doc.EndEdit();
    list.viewport()->update();
}

void CBookmarkListDrop::Drop(QDropEvent* event) {
    CBookmarkList& list = m_transfer.List();
    CFolder* folder = list.Folder();
    // The mark is cleared before any early return, so no path leaves it painted.
    m_dropRow = QPersistentModelIndex();
    list.viewport()->update();
    Qt::DropAction effect = Qt::IgnoreAction;
    if (m_internal)
        effect = (m_allowed & Qt::MoveAction) ? Qt::MoveAction : Qt::IgnoreAction;
    else
        effect = DropEffects::Choose(m_allowed, event->modifiers());
    // A drag with the right button, or a drop with Alt held (the desktop's "ask" key: on X11
    // the right button opens context menus on press, so few programs drag with it), asks.
    const bool ask = m_rightButton || event->modifiers().testFlag(Qt::AltModifier);
    if (ask && effect != Qt::IgnoreAction)
        effect = AskEffect(&list, list.viewport()->mapToGlobal(event->position().toPoint()),
                           m_allowed, effect);
    // Also refuses an effect that the chooser returned but that m_allowed does not contain.
    if (!folder || effect == Qt::IgnoreAction || !(m_allowed & effect)) {
        event->ignore();
        return;
    }
    const QModelIndex under = list.indexAt(event->position().toPoint());
    // -1 when the drop is not over any row.
    const qsizetype position = under.isValid() ? under.row() : -1;
    // An internal drop without asking cannot reorder a list sorted by another column. It only
    // offers to switch to custom order.
    if (m_internal && !ask && folder->SortColumn != BookmarkColumn::CustomOrder) {
        IPrompter* prompter = m_window.Services().Prompter;
        if (prompter && prompter->Ask(SwitchToCustomOrderQuestion, PromptButtons::YesNo,
                                      PromptIcon::Question) == PromptAnswer::Yes)
            list.sortByColumn(BookmarkColumn::CustomOrder, Qt::AscendingOrder);
        // Nothing is dropped either way.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        return;
    }
    // The reorder destroys and re-pastes by itself. Reporting IgnoreAction keeps StartDrag from
    // destroying the originals a second time.
    if (m_internal && effect == Qt::MoveAction) {
        Reorder(position);
        // Moved here already: the source must not delete anything.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        return;
    }
    // External drops, and internal copies or links, paste the decoded data at the row under the
    // cursor.
    const CTransferResult result = m_transfer.PasteInto(m_data, position);
    if (!result.Added) {
        // Text went to the add-URLs flow (or nothing was read).
        if (result.Kind == TransferKind::Text) {
            event->setDropAction(effect);
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    const COptionsSheet* options = m_window.Services().Options;
    // Only entries made from non-bookmark data open their properties. A missing options sheet
    // counts as the option being on.
    if (result.Kind != TransferKind::Bookmarks && (!options || options->EditOnDrop)) {
        SelectRows(int(result.FirstIndex), 1);
        // Deferred with a zero-delay single shot, so the command runs once control is back in the
        // event loop after the drop. With the window's widget as context, the call is dropped if
        // that widget is gone.
        QTimer::singleShot(0, m_window.Widget(), [frame = &m_window] {
            frame->Actions().Execute(BookmarkPropertiesCommand);
        });
    }
    event->setDropAction(effect);
    event->accept();
}

void CBookmarkListDrop::PaintOver(QPainter& painter) {
    if (!m_dropRow.isValid())
        return;
    CBookmarkList& list = m_transfer.List();
    // Widened from the row's first cell to the whole viewport width.
    QRect rect = list.visualRect(m_dropRow);
    rect.setLeft(0);
    rect.setRight(list.viewport()->width() - 1);
    painter.save();
    painter.setPen(QPen(list.palette().color(QPalette::Highlight), 2));
    // Inset by one pixel so the 2-pixel pen stays inside the row.
    painter.drawRect(rect.adjusted(1, 1, -1, -1));
    painter.restore();
}
