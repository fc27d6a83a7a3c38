/*
 * Presents the document's folders as a single-selection tree and keeps three things in step: the
 * tree's selection, the document's current folder, and the folder last named by FolderSelected. A
 * selection change goes through selectionChanged into Announce, which sets the current folder,
 * records the history and emits the signal. While rows are being removed (m_removing above zero),
 * that announcement waits for a zero-delay timer so it runs after the store's operation. Model
 * resets and row insertions replay each folder's Expanded onto the view under m_rebuilding, so the
 * replay neither collapses other branches nor marks the document changed. Drag, drop and the drop
 * overlay go to an optional IPaneDragDrop handler.
 */
#include "ui/panes/FolderTree.h"

#include "app/OptionsSheet.h"
#include "store/BookmarkDocument.h"
#include "ui/panes/BookmarkListDelegate.h"
#include "ui/panes/FolderTreeModel.h"
#include "ui/panes/PaneDragDrop.h"
#include "ui/panes/PaneIcons.h"
#include "ui/panes/PaneZoom.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace {

// Draws the selected ordinary folder open.
class CFolderItemDelegate : public QStyledItemDelegate {
public:
    // The model is kept so each cell can ask whether its item is the Search Results folder or the
    // trash.
    CFolderItemDelegate(const CFolderTreeModel* model, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model) {}

    // The option is filled by the overridden initStyleOption, so it carries the open-folder icon,
    // and is drawn through the shared DrawItemCell rather than the base painter.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        DrawItemCell(painter, opt);
    }

protected:
    // Only a selected item changes: unless it is the Search Results folder or the trash, the
    // model's icon is replaced by the open-folder icon.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if ((option->state & QStyle::State_Selected) && !m_model->IsSearchResults(index) &&
            !m_model->IsTrash(index))
            option->icon = PaneIcons::OpenFolder();
    }

private:
    const CFolderTreeModel* m_model;
};

// Whether index lies in rows start..end of parent or below them.
bool IsWithinRemoved(QModelIndex index, const QModelIndex& parent, int start, int end) {
    // Walks from index up through its ancestors, so an index below a removed row also counts. For
    // example, with rows 2 to 3 of P removed and index at P/3/0, the first test fails because its
    // parent is P/3, and the next test, on P/3, hits. An invalid index gives false.
    for (; index.isValid(); index = index.parent())
        if (index.parent() == parent && index.row() >= start && index.row() <= end)
            return true;
    return false;
}

} // namespace

CFolderTree::CFolderTree(QWidget* parent) : QTreeView(parent), m_model(new CFolderTreeModel(this)) {
    qRegisterMetaType<CFolder*>(); // FolderSelected may be queued or spied on
    setModel(m_model);
    // The delegate is created after the model exists because it keeps that model pointer.
    setItemDelegate(new CFolderItemDelegate(m_model, this));
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // m_singleExpand is still false here, so this gives click-on-selected and edit-key editing.
    UpdateEditTriggers();
    setUniformRowHeights(true);
    setIndentation(16);
    setAccessibleName(QStringLiteral("Folders"));
    // The reset and row signals drive the rebuild bookkeeping: modelAboutToBeReset notes the
    // folder to reselect, modelReset reselects it, rowsInserted applies Expanded to new rows, and
    // rowsRemoved ends the count that rowsAboutToBeRemoved started.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            &CFolderTree::OnModelAboutToBeReset);
    connect(m_model, &QAbstractItemModel::modelReset, this, &CFolderTree::OnModelReset);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &CFolderTree::OnRowsRemoved);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &CFolderTree::OnRowsInserted);
    // When the document is emptied, no folder in the history can be returned to, so the history is
    // dropped.
    connect(m_model, &CFolderTreeModel::DocumentEmptied, this, [this] { m_history.Clear(); });
    // If the renamed folder is the selected one, it is scrolled back into view before the rename
    // is passed on to listeners.
    connect(m_model, &CFolderTreeModel::FolderRenamed, this, [this](CFolder* folder) {
        if (CFolder* selected = SelectedFolder(); selected == folder)
            scrollTo(currentIndex());
        Q_EMIT FolderRenamed(folder);
    });
    // The tree follows a new current folder named by the document. This is skipped during a
    // removal, when the selection is settled by the deferred Announce, and a null folder leaves
    // the selection unchanged.
    connect(m_model, &CFolderTreeModel::CurrentFolderChanged, this, [this](CFolder* folder) {
        if (folder && m_removing == 0)
            SelectFolder(folder);
    });
    // Expanding and collapsing, by the user or by code, both go to OnExpandedChanged, which stores
    // the state in the folder.
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { OnExpandedChanged(index, true); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { OnExpandedChanged(index, false); });
}

CFolderTree::~CFolderTree() = default;

void CFolderTree::SetDocument(CBookmarkDocument* doc) {
    // Clearing m_announced means the first folder selected in the new document is always emitted,
    // even when its pointer equals the old one.
    m_announced = nullptr;
    m_model->SetDocument(doc);
}

CBookmarkDocument* CFolderTree::Document() const {
    return m_model->Document();
}

CFolder* CFolderTree::SelectedFolder() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    // With single selection of whole rows, the first selected row is the only one. An empty
    // selection gives null.
    return rows.isEmpty() ? nullptr : m_model->FolderFor(rows.first());
}

bool CFolderTree::SelectFolder(CFolder* folder) {
    const QModelIndex index = m_model->IndexFor(folder);
    if (!index.isValid())
        return false;
    // When the folder is already selected, no selection change is made, so Announce does not run
    // again. The scroll happens in both cases.
    if (SelectedFolder() != folder)
        setCurrentIndex(index);
    scrollTo(index);
    return true;
}

void CFolderTree::SetAutoSortByName(bool on) {
    m_model->SetAutoSortByName(on);
}

void CFolderTree::ApplyZoom(int percent) {
    // ApplyPaneZoom returns the zoom it applied, and Zoom() reports that value.
    m_zoom = ApplyPaneZoom(this, percent);
}

void CFolderTree::selectionChanged(const QItemSelection& selected,
                                   const QItemSelection& deselected) {
    QTreeView::selectionChanged(selected, deselected);
    if (m_removing > 0) {
        // The tree picks another folder while one leaves it, inside the store's operation:
        // the choice is taken up once that operation is over.
        if (!m_announcePending) {
            // This flag merges several selection changes within one removal into a single queued
            // Announce. OnModelAboutToBeReset clears the flag, so a reset that comes in between
            // makes the queued call return without doing anything.
            m_announcePending = true;
            QTimer::singleShot(0, this, [this] {
                if (!m_announcePending)
                    return;
                m_announcePending = false;
                Announce();
            });
        }
        return;
    }
    // With single expand, the new current branch opens and every other branch closes. This is
    // skipped while rebuilding, so restoring the saved Expanded states cannot collapse them.
    if (m_singleExpand && m_rebuilding == 0 && currentIndex().isValid()) {
        expand(currentIndex());
        CollapseOthers(currentIndex());
    }
    Announce();
}

void CFolderTree::Announce() {
    CFolder* folder = SelectedFolder();
    if (!folder)
        return;
    // The Search Results folder is never made current. The view is marked changed only outside
    // rebuilds, and only when ReselectFolder is on or there are no options.
    if (CBookmarkDocument* doc = Document();
        doc && folder != &doc->SearchResults() && doc->CurrentFolder() != folder) {
        doc->SetCurrentFolder(folder);
        const COptionsSheet* options = doc->Services().Options;
        if (m_rebuilding == 0 && (!options || options->ReselectFolder))
            doc->MarkViewChanged(); // the current folder is kept in the file
    }
    // m_recording is false only while SelectFromHistory is moving, so the history's own steps are
    // not visited twice.
    if (m_recording)
        m_history.Visit(folder);
    // The signal is emitted only when the folder differs from the last one named, so reselecting
    // the same folder after a reset stays silent.
    if (folder != m_announced) {
        m_announced = folder;
        Q_EMIT FolderSelected(folder);
    }
}

void CFolderTree::SetSingleExpand(bool on) {
    m_singleExpand = on;
    UpdateEditTriggers();
    // Turning single expand on closes every branch off the current path at once. Turning it off
    // leaves the branches as they are.
    if (on && currentIndex().isValid())
        CollapseOthers(currentIndex());
}

void CFolderTree::UpdateEditTriggers() {
    // In place by a click on the selected item or the edit key, unless one branch at a time is
    // open: then only the Rename command edits.
    setEditTriggers(m_singleExpand
                        ? QAbstractItemView::NoEditTriggers
                        : QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
}

CFolder* CFolderTree::CommandFolder() const {
    // The menu folder counts only while it is still in the tree. If its command removed it, the
    // selected folder is used instead.
    if (m_menuFolder && m_model->IndexFor(m_menuFolder).isValid())
        return m_menuFolder;
    return SelectedFolder();
}

bool CFolderTree::Rename() {
    CFolder* folder = CommandFolder();
    const QModelIndex index = m_model->IndexFor(folder);
    if (!folder || !index.isValid() || !folder->HasCapability(FolderCaps::Rename))
        return false;
    if (folder != SelectedFolder())
        SelectFolder(folder);
    scrollTo(index);
    // AllEditTriggers opens the editor even when single expand has turned off the view's edit
    // triggers. The return value reports whether an editor actually opened.
    edit(index, QAbstractItemView::AllEditTriggers, nullptr);
    return state() == QAbstractItemView::EditingState;
}

void CFolderTree::ExpandBranch(CFolder* folder, bool expand) {
    const QModelIndex index = m_model->IndexFor(folder);
    if (!index.isValid())
        return;
    SetBranchExpanded(index, expand);
    scrollTo(index);
}

void CFolderTree::SetBranchExpanded(const QModelIndex& index, bool expand) {
    // Children are handled before the item itself. An item without rows returns before expand or
    // collapse because it has no branch. For example, when collapsing root R with child A and
    // grandchild B, B is skipped, A collapses, and R stays open because it is top level.
    const int rows = m_model->rowCount(index);
    for (int row = 0; row < rows; ++row)
        SetBranchExpanded(m_model->index(row, 0, index), expand);
    if (rows == 0)
        return;
    if (expand)
        this->expand(index);
    else if (index.parent().isValid()) // top-level items stay open
        collapse(index);
}

void CFolderTree::CollapseOthers(const QModelIndex& index) {
    // path holds index and every ancestor up to the top level.
    QList<QModelIndex> path;
    for (QModelIndex i = index; i.isValid(); i = i.parent())
        path.append(i);
    // While this counter is raised, OnExpandedChanged does not start another CollapseOthers in
    // response to the collapses made here.
    ++m_collapsingOthers;
    CollapseOthersBelow(QModelIndex(), path);
    --m_collapsingOthers;
}

void CFolderTree::CollapseOthersBelow(const QModelIndex& parent, const QList<QModelIndex>& path) {
    const int rows = m_model->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = m_model->index(row, 0, parent);
        // Only open items are visited. A top-level item is never collapsed but is searched
        // further. An open item off the path closes as a whole, and an item on the path stays open
        // while its children are checked.
        if (!isExpanded(child))
            continue;
        if (parent.isValid() && !path.contains(child))
            collapse(child); // what lies below closes with it
        else
            CollapseOthersBelow(child, path);
    }
}

bool CFolderTree::GoBack() {
    if (!m_history.CanGoBack())
        return false;
    return SelectFromHistory(m_history.Back());
}

bool CFolderTree::GoForward() {
    if (!m_history.CanGoForward())
        return false;
    return SelectFromHistory(m_history.Forward());
}

bool CFolderTree::SelectFromHistory(CFolder* folder) {
    // Recording is off only around SelectFolder, in which Announce runs directly unless a removal
    // defers it.
    m_recording = false;
    const bool shown = SelectFolder(folder);
    m_recording = true;
    return shown;
}

void CFolderTree::keyPressEvent(QKeyEvent* event) {
    if (state() != QAbstractItemView::EditingState) {
        const QModelIndex index = currentIndex();
        // Left on a folder without subfolders moves to its parent, but never from a top-level
        // item. Otherwise the base handles the key.
        if (event->key() == Qt::Key_Left && event->modifiers() == Qt::NoModifier &&
            index.isValid() && m_model->rowCount(index) == 0 && index.parent().isValid()) {
            setCurrentIndex(index.parent()); // a folder without subfolders: up to its parent
            return;
        }
        // Shift+Delete is handed to listeners of ShiftDeletePressed instead of to the base view.
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ShiftModifier) {
            Q_EMIT ShiftDeletePressed();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

bool CFolderTree::focusNextPrevChild(bool next) {
    // Tab is taken only when something listens to TabPressed. Shift+Tab, and Tab while editing,
    // follow the normal focus chain.
    if (next && state() != QAbstractItemView::EditingState &&
        isSignalConnected(QMetaMethod::fromSignal(&CFolderTree::TabPressed))) {
        Q_EMIT TabPressed();
        return true;
    }
    return QTreeView::focusNextPrevChild(next);
}

void CFolderTree::contextMenuEvent(QContextMenuEvent* event) {
    QModelIndex index;
    QPoint at = event->pos();
    // A menu opened from the keyboard appears at the left middle of the current row. A click uses
    // the row under the pointer, and a click on empty space finds no folder and opens no menu.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        index = currentIndex();
        const QRect rect = visualRect(index);
        at = QPoint(rect.left(), rect.center().y());
    } else {
        index = indexAt(event->pos());
    }
    CFolder* folder = m_model->FolderFor(index);
    if (!folder)
        return;
    Q_EMIT ContextMenuRequested(folder, viewport()->mapToGlobal(at));
}

void CFolderTree::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    // The count is raised before the base handling and is lowered in OnRowsRemoved. While it is
    // above zero, selection changes are deferred.
    ++m_removing;
    // Forget the folders that leave before anything could take their place.
    if (IsWithinRemoved(m_model->IndexFor(m_announced), parent, start, end)) {
        m_announced = nullptr;
        Q_EMIT FolderSelected(nullptr);
    }
    CBookmarkDocument* doc = Document();
    // The document's current folder is cleared as well when it lies inside the removed rows.
    if (doc && IsWithinRemoved(m_model->IndexFor(doc->CurrentFolder()), parent, start, end))
        doc->SetCurrentFolder(nullptr);
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

void CFolderTree::OnRowsRemoved() {
    // The count is clamped at zero because a reset zeroes it in OnModelAboutToBeReset, so a later
    // rowsRemoved may have no raise to match.
    m_removing = std::max(0, m_removing - 1);
}

void CFolderTree::OnRowsInserted(const QModelIndex& parent, int first, int last) {
    // Raised so that replaying Expanded neither collapses other branches nor marks the view
    // changed.
    ++m_rebuilding;
    if (CFolder* folder = m_model->FolderFor(parent))
        setExpanded(parent, folder->Expanded || !parent.parent().isValid());
    // New rows without children are skipped. The others take their Expanded, and so does
    // everything below them.
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_model->index(row, 0, parent);
        if (m_model->rowCount(index) == 0)
            continue;
        setExpanded(index, m_model->FolderFor(index)->Expanded);
        ApplyExpandedState(index);
    }
    --m_rebuilding;
}

void CFolderTree::OnModelAboutToBeReset() {
    // The folder shown last is selected again after a rebuild; a folder picked only while
    // folders were leaving is not. An emptied document (another file is opening) keeps none:
    // Deleted Bookmarks and Search Results belong to every document, and the next one
    // names its own current folder.
    const CBookmarkDocument* doc = Document();
    // A document without a first root counts as emptied, so nothing is noted. Otherwise the last
    // announced folder is kept. A pending deferred announcement and the removal count are dropped
    // because the reset ends that removal.
    m_noted = doc && !doc->FirstRoot() ? nullptr : m_announced;
    m_announcePending = false;
    m_removing = 0;
}

void CFolderTree::OnModelReset() {
    ++m_rebuilding;
    ApplyExpandedState(QModelIndex());
    // m_announced is dropped if its folder did not survive the rebuild.
    if (!m_model->IndexFor(m_announced).isValid())
        m_announced = nullptr;
    CBookmarkDocument* doc = Document();
    // The fallbacks run in order: the noted folder, then the document's current folder, then the
    // first root. For example, if the noted folder is gone and the current folder is still shown,
    // the current folder is selected.
    CFolder* target = m_noted;
    if (!m_model->IndexFor(target).isValid() && doc)
        target = doc->CurrentFolder();
    if (!m_model->IndexFor(target).isValid() && doc)
        target = doc->FirstRoot();
    m_noted = nullptr;
    if (target && SelectFolder(target)) {
        // Scrolling to the first row and then to the target leaves the view at the top whenever
        // the target fits on the first screen.
        if (m_model->rowCount() > 0)
            scrollTo(m_model->index(0, 0));
        scrollTo(m_model->IndexFor(target));
    } else if (m_announced) {
        m_announced = nullptr;
        Q_EMIT FolderSelected(nullptr);
    }
    --m_rebuilding;
}

void CFolderTree::ApplyExpandedState(const QModelIndex& parent) {
    const int rows = m_model->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = m_model->index(row, 0, parent);
        CFolder* folder = m_model->FolderFor(index);
        // A top-level folder is forced open in its stored state as well as in the view.
        if (!parent.isValid())
            folder->Expanded = true; // the top level is always open
        // Leaves are skipped because they have no branch. Every folder with children is set and
        // then searched in turn.
        if (m_model->rowCount(index) == 0)
            continue;
        setExpanded(index, folder->Expanded);
        ApplyExpandedState(index);
    }
}

void CFolderTree::OnExpandedChanged(const QModelIndex& index, bool expanded) {
    CFolder* folder = m_model->FolderFor(index);
    if (!folder)
        return;
    // Collapsing a top-level item is undone at once. That expand comes back here with expanded set
    // to true.
    if (!expanded && !index.parent().isValid()) {
        expand(index); // top-level items stay open
        return;
    }
    // Only a user's expansion closes the other branches. Rebuilds and CollapseOthers' own work are
    // excluded.
    if (expanded && m_singleExpand && m_collapsingOthers == 0 && m_rebuilding == 0)
        CollapseOthers(index);
    if (folder->Expanded == expanded)
        return;
    folder->Expanded = expanded;
    // The document is marked changed only when the stored state really changed and no rebuild is
    // replaying it.
    if (m_rebuilding == 0)
        if (CBookmarkDocument* doc = Document())
            doc->MarkViewChanged();
}

// --- drag and drop: the handler decides ---

void CFolderTree::SetDragDrop(IPaneDragDrop* handler) {
    m_dragDrop = handler;
    // A null handler turns dragging and dropping off. The built-in drop indicator is never shown,
    // and the handler draws its own feedback in PaintOver.
    setDragEnabled(handler != nullptr);
    setAcceptDrops(handler != nullptr);
    setDropIndicatorShown(false);
}

void CFolderTree::startDrag(Qt::DropActions supportedActions) {
    // Without a handler nothing starts, because the base drag is not called.
    if (m_dragDrop)
        m_dragDrop->StartDrag(supportedActions);
}

void CFolderTree::dragEnterEvent(QDragEnterEvent* event) {
    // Each drag event goes either to the handler or, without one, to the base view, never to both.
    // The same rule holds for the move, leave and drop events below.
    if (m_dragDrop)
        m_dragDrop->DragEnter(event);
    else
        QTreeView::dragEnterEvent(event);
}

void CFolderTree::dragMoveEvent(QDragMoveEvent* event) {
    if (m_dragDrop)
        m_dragDrop->DragMove(event);
    else
        QTreeView::dragMoveEvent(event);
}

void CFolderTree::dragLeaveEvent(QDragLeaveEvent* event) {
    if (m_dragDrop)
        m_dragDrop->DragLeave(event);
    else
        QTreeView::dragLeaveEvent(event);
}

void CFolderTree::dropEvent(QDropEvent* event) {
    if (m_dragDrop)
        m_dragDrop->Drop(event);
    else
        QTreeView::dropEvent(event);
}

void CFolderTree::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    if (m_dragDrop) {
        // The handler paints on the viewport after the tree's contents, so its marks appear on
        // top.
        QPainter painter(viewport());
        m_dragDrop->PaintOver(painter);
    }
}
