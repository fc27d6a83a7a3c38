/*
 * Drags the selected folder out of the folder tree and handles data dropped onto it. PlaceAt turns
 * a point into a CPlace: a target folder, an index among its subfolders and a mark. DragMove
 * stores that place for PaintOver and the hover timer, while Drop computes it again from the drop
 * point. Allowed combines the place with CanPaste and refuses the dragged folder's own subtree,
 * using m_dragged, which is set only while StartDrag's drag runs. Drop picks the effect, may ask
 * through the menu and a move confirmation, then pastes. StartDrag removes the original after a
 * move and lets the copy claim its ids.
 */
#include "ui/transfer/FolderTreeDrop.h"

#include "app/OptionsSheet.h"
#include "common/Prompter.h"
#include "store/BookmarkDocument.h"
#include "store/EditCommands.h"
#include "ui/WindowContext.h"
#include "ui/panes/FolderTree.h"
#include "ui/panes/FolderTreeModel.h"
#include "ui/panes/ShownText.h"
#include "ui/transfer/MimeTransfer.h"
#include "ui/transfer/PaneTransfer.h"

#include <QDragEnterEvent>
#include <QPainter>

CFolderTreeDrop::CFolderTreeDrop(CPaneTransfer& transfer, CWindowContext& frame)
    : m_transfer(transfer), m_window(frame) {
    // A single-shot timer, restarted whenever the hovered item changes, so a folder expands only
    // after the full interval over that one item.
    m_hover.setSingleShot(true);
    m_hover.setInterval(HoverExpandMs);
    connect(&m_hover, &QTimer::timeout, this, &CFolderTreeDrop::OnHoverTimeout);
}

CFolderTreeDrop::CPlace CFolderTreeDrop::PlaceAt(QPoint pos, bool folderData) const {
    CFolderTree& tree = m_transfer.Tree();
    CFolderTreeModel* model = tree.FolderModel();
    CPlace place;
    const QModelIndex index = tree.indexAt(pos);
    CFolder* folder = model->FolderFor(index);
    // Not over a folder: the empty place, for which Allowed returns IgnoreAction.
    if (!folder)
        return place;
    place.Item = index;
    place.Target = folder;
    place.Where = Mark::Into;
    const QModelIndex parent = index.parent();
    // Before and after apply only to folder data, with name sorting off and an item that has a
    // parent. A 30-pixel row gives a third of 10: the top 10 pixels mean before, the bottom 10
    // mean after, and the rest means into.
    if (folderData && !model->AutoSortByName() && parent.isValid()) {
        const QRect rect = tree.visualRect(index);
        const int third = rect.height() / 3;
        if (pos.y() < rect.top() + third) {
            place.Target = model->FolderFor(parent);
            place.Position = index.row();
            place.Where = Mark::Before;
        } else if (pos.y() >= rect.top() + rect.height() - third && !tree.isExpanded(index)) {
            place.Target = model->FolderFor(parent);
            place.Position = index.row() + 1;
            place.Where = Mark::After;
        }
    }
    return place;
}

Qt::DropActions CFolderTreeDrop::Allowed(const CPlace& place) const {
    if (!place.Target)
        return Qt::IgnoreAction;
    // Nothing into the dragged folder's own subtree (the folder itself included).
    if (m_dragged && CPaneTransfer::IsOwnSubtree(
                         m_dragged, m_transfer.Tree().FolderModel()->FolderFor(place.Item)))
        return Qt::IgnoreAction;
    return Qt::DropActions(int(CBookmarkTransfer::CanPaste(m_data, place.Target, true)));
}

void CFolderTreeDrop::ClearPlace() {
    m_place = CPlace();
    m_hover.stop();
    m_hoverItem = QPersistentModelIndex();
    m_transfer.Tree().viewport()->update();
}

void CFolderTreeDrop::OnHoverTimeout() {
    if (m_hoverItem.isValid() && m_hoverItem == m_place.Item)
        m_transfer.Tree().expand(m_hoverItem);
}

void CFolderTreeDrop::StartDrag(Qt::DropActions) {
    CFolderTree& tree = m_transfer.Tree();
    CFolder* folder = tree.SelectedFolder();
    if (!folder || !folder->HasCapability(FolderCaps::CopyOut))
        return;
    Qt::DropActions allowed = Qt::CopyAction;
    // Move only for a folder that may be moved or deleted and has a parent; a folder without a
    // parent can only be copied.
    if (folder->HasCapability(FolderCaps::MoveDelete) && folder->Parent)
        allowed |= Qt::MoveAction;
    m_dragged = folder;
    // The copy where it is dropped and the original's end are one edit of the history.
    CBookmarkDocument& doc = m_transfer.Document();
    const QString name = QStringLiteral("Drag folder %1").arg(folder->Name);
    doc.BeginEdit(name);
    m_transfer.ForgetCarriedIds();
    const Qt::DropAction result =
        RunDrag(&tree, MimeTransfer::ToMime(CPaneTransfer::FolderData(*folder)), allowed);
    // Cleared once the drag ends, so later drops from elsewhere are not treated as this folder.
    m_dragged = nullptr;
    // The target holds the copy; the original goes, and the copy takes its ids.
    if (result == Qt::MoveAction && tree.FolderModel()->IndexFor(folder).isValid()) {
        doc.Execute(CPlaceFoldersCommand::Move(name, folder, nullptr));
        m_transfer.ClaimCarriedIds();
    }
    doc.EndEdit();
}

void CFolderTreeDrop::DragEnter(QDragEnterEvent* event) {
    m_data = MimeTransfer::FromMime(event->mimeData());
    m_rightButton = (event->buttons() & Qt::RightButton) != 0;
    // Entry is accepted for any readable kind; whether the place accepts it is decided per
    // position in DragMove.
    if (CBookmarkTransfer::FirstKind(m_data, true) == TransferKind::None) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void CFolderTreeDrop::DragMove(QDragMoveEvent* event) {
    CFolderTree& tree = m_transfer.Tree();
    const QPoint pos = event->position().toPoint();
    const bool folderData = CBookmarkTransfer::FirstKind(m_data, true) == TransferKind::Folder;
    const CPlace place = PlaceAt(pos, folderData);
    if (place.Item.isValid()) {
        // The neighbour comes into view: the one above at the top, else the one below.
        const QModelIndex index = place.Item;
        // Auto-scroll: when the hovered item is the one at the top of the viewport, the item above
        // comes into view, otherwise the item below.
        const QModelIndex neighbour =
            tree.indexAt(QPoint(1, 1)) == index ? tree.indexAbove(index) : tree.indexBelow(index);
        if (neighbour.isValid())
            tree.scrollTo(neighbour);
        // Restarted only when the item changes; moving within one item keeps the timer running.
        if (m_hoverItem != place.Item) {
            m_hoverItem = place.Item;
            m_hover.start();
        }
    }
    m_place = place;
    tree.viewport()->update();
    const Qt::DropActions allowed = Allowed(place) & event->possibleActions();
    const Qt::DropAction effect = DropEffects::Choose(allowed, event->modifiers());
    if (effect == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(effect);
    event->accept();
}

void CFolderTreeDrop::DragLeave(QDragLeaveEvent* event) {
    ClearPlace();
    event->accept();
}

void CFolderTreeDrop::Drop(QDropEvent* event) {
    CFolderTree& tree = m_transfer.Tree();
    // The kind is read before ClearPlace, and the place is computed from the drop point rather
    // than taken from m_place.
    const TransferKind kind = CBookmarkTransfer::FirstKind(m_data, true);
    const CPlace place = PlaceAt(event->position().toPoint(), kind == TransferKind::Folder);
    ClearPlace();
    const Qt::DropActions allowed = Allowed(place) & event->possibleActions();
    Qt::DropAction effect = DropEffects::Choose(allowed, event->modifiers());
    // A drag with the right button, or a drop with Alt held (the desktop's "ask" key: on X11
    // the right button opens context menus on press, so few programs drag with it), asks.
    const bool ask = m_rightButton || event->modifiers().testFlag(Qt::AltModifier);
    if (ask && effect != Qt::IgnoreAction)
        effect = AskEffect(&tree, tree.viewport()->mapToGlobal(event->position().toPoint()),
                           allowed, effect);
    // Also refuses an effect that the chooser returned but that is outside the allowed set.
    if (effect == Qt::IgnoreAction || !(allowed & effect)) {
        event->ignore();
        return;
    }
    if (effect == Qt::MoveAction) {
        const COptionsSheet* options = m_window.Services().Options;
        IPrompter* prompter = m_window.Services().Prompter;
        // Whether a move is confirmed depends on the kind and its option; without an options
        // sheet, both kinds ask.
        const bool asks = (kind == TransferKind::Folder && (!options || options->AskMoveFolder)) ||
                          (kind == TransferKind::Bookmarks && (!options || options->AskMoveBM));
        // Without a prompter, a move that needs confirmation is refused.
        if (asks && (!prompter || AskMove(*prompter, kind, place.Target) != PromptAnswer::Yes)) {
            event->ignore();
            return;
        }
    }
    // A folder dropped into its own parent as last child stays where it is.
    if (m_dragged && place.Where == Mark::Into && place.Target == m_dragged->Parent) {
        event->ignore();
        return;
    }
    // A failed paste is ignored, so the source keeps its originals.
    if (!m_transfer.PasteIntoFolder(place.Target, m_data, place.Position)) {
        event->ignore();
        return;
    }
    event->setDropAction(effect);
    event->accept();
}

PromptAnswer CFolderTreeDrop::AskMove(IPrompter& prompter, TransferKind kind,
                                      const CFolder* target) const {
    // The question names what moves and where; what came from another window is named by
    // its kind alone.
    const QString into = target ? ShownText(target->Name, 200) : QString();
    if (kind == TransferKind::Folder) {
        // A folder dragged from this tree is named; a folder from elsewhere is not.
        if (m_dragged)
            return prompter.Ask(MoveFolderQuestion, {ShownText(m_dragged->Name, 200), into},
                                PromptButtons::YesNo, PromptIcon::Question);
        return prompter.AskText(tr("Move the dropped folder into \u201C%1\u201D?").arg(into),
                                PromptButtons::YesNo, PromptIcon::Question);
    }
    // Bookmarks dragged from the list through the same transfer object are named by the first one
    // and their count.
    const QList<CBookmark*>& dragged = m_transfer.DraggedBookmarks();
    if (!dragged.isEmpty())
        return prompter.Ask(
            MoveBookmarksQuestion,
            {ShownText(dragged.first()->Name, 200), QString::number(dragged.size()), into},
            PromptButtons::YesNo, PromptIcon::Question);
    return prompter.AskText(tr("Move the dropped bookmarks to \u201C%1\u201D?").arg(into),
                            PromptButtons::YesNo, PromptIcon::Question);
}

void CFolderTreeDrop::PaintOver(QPainter& painter) {
    if (!m_place.Item.isValid() || m_place.Where == Mark::None)
        return;
    CFolderTree& tree = m_transfer.Tree();
    const QRect rect = tree.visualRect(m_place.Item);
    painter.save();
    painter.setPen(QPen(tree.palette().color(QPalette::Highlight), 2));
    switch (m_place.Where) {
    case Mark::Before:
        // Before and after draw a line along the item's top or bottom edge, from its left to the
        // viewport's width.
        painter.drawLine(rect.left(), rect.top(), tree.viewport()->width(), rect.top());
        break;
    case Mark::After:
        painter.drawLine(rect.left(), rect.bottom(), tree.viewport()->width(), rect.bottom());
        break;
    case Mark::Into:
        // Shrunk by one pixel so the frame's right and bottom edges lie on the item's last pixels.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        break;
    case Mark::None:
        break;
    }
    painter.restore();
}
