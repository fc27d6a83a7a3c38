/*
 * A single-column tree of folders for picking one. AddItem builds an item for each folder
 * recursively and stores the folder pointer both in the item's UserRole data and in m_items, so
 * FolderOf and ItemOf map both ways. Each level is sorted by name or by custom position once its
 * children are in place. InsertFolder then applies each folder's Expanded flag, and SearchFrom
 * walks the items in pre-order with wrap-around.
 */
#include "ui/search/FolderPickerTree.h"

#include "store/Folder.h"
#include "ui/panes/PaneIcons.h"

#include <QHeaderView>

#include <algorithm>

namespace {

// Image 0 for a folder, image 2 while it is selected.
QIcon FolderItemIcon() {
    // Built once on first use. Each size has the closed-folder pixmap for the normal state and the
    // open-folder one for the selected state.
    static const QIcon icon = [] {
        QIcon both;
        for (int size : {16, 24, 32}) {
            both.addPixmap(PaneIcons::Folder().pixmap(size), QIcon::Normal);
            both.addPixmap(PaneIcons::OpenFolder().pixmap(size), QIcon::Selected);
        }
        return both;
    }();
    return icon;
}

} // namespace

CFolderPickerTree::CFolderPickerTree(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("folderTree"));
    setAccessibleName(tr("Folders"));
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
    header()->setStretchLastSection(true);
}

QTreeWidgetItem* CFolderPickerTree::AddItem(CFolder* folder, QTreeWidgetItem* parent) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, folder->Name);
    item->setIcon(0, FolderItemIcon());
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(folder)));
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    // Children are added before the sort, so each level is sorted only once it is complete.
    m_items.insert(folder, item);
    for (CFolder* sub : folder->Folders)
        AddItem(sub, item);
    // Top-level items are not sorted here; InsertFolder sorts the level it adds to.
    SortChildren(item);
    return item;
}

QTreeWidgetItem* CFolderPickerTree::InsertFolder(CFolder* folder, QTreeWidgetItem* parent) {
    if (!folder)
        return nullptr;
    QTreeWidgetItem* item = AddItem(folder, parent);
    SortChildren(parent);
    // Expanding needs the items in the tree: from the new item down.
    ApplyExpanded(item);
    return item;
}

void CFolderPickerTree::ApplyExpanded(QTreeWidgetItem* item) {
    const CFolder* folder = FolderOf(item);
    // An item without a folder is shown collapsed.
    item->setExpanded(folder && folder->Expanded);
    for (int i = 0; i < item->childCount(); ++i)
        ApplyExpanded(item->child(i));
}

void CFolderPickerTree::SortChildren(QTreeWidgetItem* parent) {
    const int count = parent ? parent->childCount() : topLevelItemCount();
    // With fewer than two children there is nothing to reorder.
    if (count < 2)
        return;
    // Takes the items out, sorts them and adds them back; top-level items are taken one by one
    // from index 0.
    QList<QTreeWidgetItem*> children = parent ? parent->takeChildren() : [this] {
        QList<QTreeWidgetItem*> top;
        while (topLevelItemCount() > 0)
            top.append(takeTopLevelItem(0));
        return top;
    }();
    if (m_sortByName) {
        // Stable sorts keep items with equal keys in their folder order. Names compare
        // case-insensitively, so "abc" and "ABC" tie.
        std::stable_sort(children.begin(), children.end(),
                         [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
                             return a->text(0).compare(b->text(0), Qt::CaseInsensitive) < 0;
                         });
    } else {
        std::stable_sort(children.begin(), children.end(),
                         [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
                             // Every item comes from AddItem, so FolderOf returns its folder here.
                             return FolderOf(a)->CustomPosition < FolderOf(b)->CustomPosition;
                         });
    }
    if (parent)
        parent->addChildren(children);
    else
        addTopLevelItems(children);
}

QTreeWidgetItem* CFolderPickerTree::ItemOf(const CFolder* folder) const {
    // Returns nullptr for a folder not in the tree, including after Clear.
    return m_items.value(folder, nullptr);
}

CFolder* CFolderPickerTree::FolderOf(const QTreeWidgetItem* item) {
    return item ? static_cast<CFolder*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

void CFolderPickerTree::Clear() {
    clear();
    // Both are cleared together so ItemOf never returns a deleted item.
    m_items.clear();
}

CFolder* CFolderPickerTree::SelectedFolder() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : FolderOf(selected.first());
}

bool CFolderPickerTree::SelectItem(QTreeWidgetItem* item) {
    if (!item || item->treeWidget() != this)
        return false;
    setCurrentItem(item);
    item->setSelected(true);
    scrollToItem(item);
    // Reports success only when the item ended up both current and selected. Null items and items
    // of another tree are refused.
    return currentItem() == item && item->isSelected();
}

// Pre-order: the first child, else the next sibling of the item or of its nearest ancestor that
// has one. With top-level A (children A1, A2) and B, the order is A, A1, A2, B, then nullptr.
QTreeWidgetItem* CFolderPickerTree::NextInTreeOrder(const QTreeWidgetItem* item) {
    if (!item)
        return nullptr;
    if (item->childCount() > 0)
        return item->child(0);
    for (const QTreeWidgetItem* at = item; at; at = at->parent()) {
        QTreeWidgetItem* parent = at->parent();
        const QTreeWidget* tree = at->treeWidget();
        if (parent) {
            const int index = parent->indexOfChild(const_cast<QTreeWidgetItem*>(at));
            if (index + 1 < parent->childCount())
                return parent->child(index + 1);
        } else if (tree) {
            const int index = tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(at));
            if (index + 1 < tree->topLevelItemCount())
                return tree->topLevelItem(index + 1);
        }
    }
    return nullptr;
}

QTreeWidgetItem* CFolderPickerTree::SearchFrom(const QTreeWidgetItem* from,
                                               const QString& text) const {
    const auto matches = [&text](const QTreeWidgetItem* item) {
        return item->text(0).contains(text, Qt::CaseInsensitive);
    };
    // First pass: every item after from, to the end. A null from skips this pass.
    for (QTreeWidgetItem* item = NextInTreeOrder(from); item; item = NextInTreeOrder(item)) {
        if (matches(item))
            return item;
    }
    // Second pass restarts at the top and runs to the end, so it can return from itself when
    // nothing else matches. Matching is a case-insensitive substring test.
    for (QTreeWidgetItem* item = topLevelItem(0); item; item = NextInTreeOrder(item)) {
        if (matches(item))
            return item;
    }
    return nullptr;
}
