/*
 * A QTreeView over CFolderTreeModel that turns the selected folder into the document's current
 * folder and a FolderSelected signal. It restores selection and expansion after each model reset,
 * and stores expansion changes in each folder's Expanded field. m_removing counts row removals in
 * progress, and announcements made during them are deferred. m_rebuilding is set while a reset is
 * applied, and it keeps that work from marking the document modified. Drag and drop, including the
 * extra painting, are handed to an IPaneDragDrop handler when one is set.
 */
#include "ui/panes/LeftView.h"

#include "app/OptionsSheet.h"
#include "store/RodoRuveDoc.h"
#include "ui/panes/FolderTreeModel.h"
#include "ui/panes/PaneDragDrop.h"
#include "ui/panes/PaneIcons.h"
#include "ui/panes/PaneZoom.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace {

// Draws the selected ordinary folder open.
class CFolderItemDelegate : public QStyledItemDelegate {
public:
    CFolderItemDelegate(const CFolderTreeModel* model, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model) {}

protected:
    // Search Results and the trash keep the model's own icons when selected.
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
    // Walks up through the ancestors. For example, a grandchild of row 3 counts as removed when
    // rows 2 to 4 of its grandparent go.
    for (; index.isValid(); index = index.parent())
        if (index.parent() == parent && index.row() >= start && index.row() <= end)
            return true;
    return false;
}

} // namespace

CLeftView::CLeftView(QWidget* parent) : QTreeView(parent), m_model(new CFolderTreeModel(this)) {
    qRegisterMetaType<CRodoRuveFolder*>(); // FolderSelected may be queued or spied on
    setModel(m_model);
    setItemDelegate(new CFolderItemDelegate(m_model, this));
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // With no edit triggers, the model's editable flag takes effect only when editing is started
    // from code.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setIndentation(16);
    setAccessibleName(QStringLiteral("Folders"));
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            &CLeftView::OnModelAboutToBeReset);
    connect(m_model, &QAbstractItemModel::modelReset, this, &CLeftView::OnModelReset);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &CLeftView::OnRowsRemoved);
    connect(m_model, &CFolderTreeModel::CurrentFolderChanged, this,
            [this](CRodoRuveFolder* folder) {
                // The view follows the document's current folder, except while rows are being
                // removed.
                if (folder && m_removing == 0)
                    SelectFolder(folder);
            });
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { OnExpandedChanged(index, true); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { OnExpandedChanged(index, false); });
}

CLeftView::~CLeftView() = default;

// Clearing m_announced makes the first selection in the new document emit FolderSelected even if
// it is the same pointer.
void CLeftView::SetDocument(CRodoRuveDoc* doc) {
    m_announced = nullptr;
    m_model->SetDocument(doc);
}

CRodoRuveDoc* CLeftView::Document() const {
    return m_model->Document();
}

CRodoRuveFolder* CLeftView::SelectedFolder() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : m_model->FolderFor(rows.first());
}

bool CLeftView::SelectFolder(CRodoRuveFolder* folder) {
    const QModelIndex index = m_model->IndexFor(folder);
    if (!index.isValid())
        return false;
    // setCurrentIndex runs only when the folder differs, so reselecting the shown folder does not
    // set the selection again.
    if (SelectedFolder() != folder)
        setCurrentIndex(index);
    scrollTo(index);
    return true;
}

void CLeftView::SetAutoSortByName(bool on) {
    m_model->SetAutoSortByName(on);
}

void CLeftView::ApplyZoom(int percent) {
    m_zoom = ApplyPaneZoom(this, percent);
}

void CLeftView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTreeView::selectionChanged(selected, deselected);
    if (m_removing > 0) {
        // The tree picks another folder while one leaves it, inside the store's operation:
        // the choice is taken up once that operation is over.
        if (!m_announcePending) {
            // The flag lets only one deferred announcement be queued; OnModelAboutToBeReset clears
            // it, so a reset in between cancels it.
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
    Announce();
}

// Search Results is announced but never becomes the document's current folder. The document is
// marked modified only outside a rebuild, and only when there are no options or ReselectFolder is
// on. FolderSelected fires once for each change of folder.
void CLeftView::Announce() {
    CRodoRuveFolder* folder = SelectedFolder();
    if (!folder)
        return;
    if (CRodoRuveDoc* doc = Document();
        doc && folder != &doc->SearchResults() && doc->CurrentFolder() != folder) {
        doc->SetCurrentFolder(folder);
        const COptionsSheet* options = doc->Services().Options;
        if (m_rebuilding == 0 && (!options || options->ReselectFolder))
            doc->SetModifiedFlag(); // the current folder is kept in the file
    }
    if (folder != m_announced) {
        m_announced = folder;
        Q_EMIT FolderSelected(folder);
    }
}

void CLeftView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    // The matching decrement is in OnRowsRemoved. The folders are released before QTreeView moves
    // the selection, so neither the view nor the document keeps pointing at a leaving folder.
    ++m_removing;
    // Forget the folders that leave before anything could take their place.
    if (IsWithinRemoved(m_model->IndexFor(m_announced), parent, start, end)) {
        m_announced = nullptr;
        Q_EMIT FolderSelected(nullptr);
    }
    CRodoRuveDoc* doc = Document();
    if (doc && IsWithinRemoved(m_model->IndexFor(doc->CurrentFolder()), parent, start, end))
        doc->SetCurrentFolder(nullptr);
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

void CLeftView::OnRowsRemoved() {
    // The counter never goes below zero.
    m_removing = std::max(0, m_removing - 1);
}

void CLeftView::OnModelAboutToBeReset() {
    // The folder shown last is selected again after a rebuild; a folder picked only while
    // folders were leaving is not.
    m_noted = m_announced;
    m_announcePending = false;
    m_removing = 0;
}

void CLeftView::OnModelReset() {
    // The folder to select comes from the folder noted before the reset, then the document's
    // current folder, then the first root. Scrolling to row 0 first and then to the target brings
    // the target into view from the top. If nothing can be selected, listeners are told no folder
    // is shown.
    ++m_rebuilding;
    ApplyExpandedState(QModelIndex());
    if (!m_model->IndexFor(m_announced).isValid())
        m_announced = nullptr;
    CRodoRuveDoc* doc = Document();
    CRodoRuveFolder* target = m_noted;
    if (!m_model->IndexFor(target).isValid() && doc)
        target = doc->CurrentFolder();
    if (!m_model->IndexFor(target).isValid() && doc)
        target = doc->FirstRoot();
    m_noted = nullptr;
    if (target && SelectFolder(target)) {
        if (m_model->rowCount() > 0)
            scrollTo(m_model->index(0, 0));
        scrollTo(m_model->IndexFor(target));
    } else if (m_announced) {
        m_announced = nullptr;
        Q_EMIT FolderSelected(nullptr);
    }
    --m_rebuilding;
}

void CLeftView::ApplyExpandedState(const QModelIndex& parent) {
    const int rows = m_model->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = m_model->index(row, 0, parent);
        CRodoRuveFolder* folder = m_model->FolderFor(index);
        // Top-level folders are forced open. Only folders with subfolders are expanded or recursed
        // into, and m_rebuilding stops the resulting signals from marking the document modified.
        if (!parent.isValid())
            folder->Expanded = true; // the top level is always open
        if (m_model->rowCount(index) == 0)
            continue;
        setExpanded(index, folder->Expanded);
        ApplyExpandedState(index);
    }
}

void CLeftView::OnExpandedChanged(const QModelIndex& index, bool expanded) {
    CRodoRuveFolder* folder = m_model->FolderFor(index);
    if (!folder)
        return;
    // Collapsing a top-level item is undone at once, so Expanded stays true there.
    if (!expanded && !index.parent().isValid()) {
        expand(index); // top-level items stay open
        return;
    }
    if (folder->Expanded == expanded)
        return;
    folder->Expanded = expanded;
    if (m_rebuilding == 0)
        if (CRodoRuveDoc* doc = Document())
            doc->SetModifiedFlag();
}

// --- drag and drop: the handler decides ---

void CLeftView::SetDragDrop(IPaneDragDrop* handler) {
    m_dragDrop = handler;
    setDragEnabled(handler != nullptr);
    setAcceptDrops(handler != nullptr);
    // The view's own drop indicator stays off; the handler paints its marks over the viewport in
    // paintEvent.
    setDropIndicatorShown(false);
}

void CLeftView::startDrag(Qt::DropActions supportedActions) {
    // Without a handler, startDrag does nothing.
    if (m_dragDrop)
        m_dragDrop->StartDrag(supportedActions);
}

void CLeftView::dragEnterEvent(QDragEnterEvent* event) {
    if (m_dragDrop)
        m_dragDrop->DragEnter(event);
    else
        QTreeView::dragEnterEvent(event);
}

void CLeftView::dragMoveEvent(QDragMoveEvent* event) {
    if (m_dragDrop)
        m_dragDrop->DragMove(event);
    else
        QTreeView::dragMoveEvent(event);
}

void CLeftView::dragLeaveEvent(QDragLeaveEvent* event) {
    if (m_dragDrop)
        m_dragDrop->DragLeave(event);
    else
        QTreeView::dragLeaveEvent(event);
}

void CLeftView::dropEvent(QDropEvent* event) {
    if (m_dragDrop)
        m_dragDrop->Drop(event);
    else
        QTreeView::dropEvent(event);
}

void CLeftView::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    // The handler paints after the tree, so its marks sit on top of the items.
    if (m_dragDrop) {
        QPainter painter(viewport());
        m_dragDrop->PaintOver(painter);
    }
}
