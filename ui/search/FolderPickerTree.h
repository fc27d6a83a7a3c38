#pragma once

#include <QHash>
#include <QTreeWidget>

class CFolder;

// A tree of the document's folders for the dialogs that choose a folder (the folder picker, the
// add-bookmark dialog). Each item shows a folder's name, carries the folder and is found again
// through the folder map; the control does not own the folders. Children are ordered by name
// (the control's own sort, letter case ignored) or, with sort by name off, by CustomPosition.
class CFolderPickerTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit CFolderPickerTree(QWidget* parent = nullptr);

    // On at construction.
    void SetSortByName(bool on) { m_sortByName = on; }
    bool SortByName() const { return m_sortByName; }

    // Appends an item for the folder as the last child of parent (nullptr: the top level),
    // inserts its subfolders below it (the whole subtree), sorts parent's children, expands
    // the new item as the folder's Expanded flag says and returns it. Inserting the document's
    // root folder at the top level fills the whole tree.
    QTreeWidgetItem* InsertFolder(CFolder* folder, QTreeWidgetItem* parent);
    // The item of a shown folder, or nullptr.
    QTreeWidgetItem* ItemOf(const CFolder* folder) const;
    // The folder of an item, or nullptr.
    static CFolder* FolderOf(const QTreeWidgetItem* item);
    // Deletes all items and empties the folder map.
    void Clear();

    CFolder* SelectedFolder() const;
    // Selects the item, making it visible; false when it could not be selected.
    bool SelectItem(QTreeWidgetItem* item);

    // The item after this one in tree order (first child, else next sibling, else the next
    // sibling of the nearest ancestor that has one), collapsed items included; nullptr at the
    // end.
    static QTreeWidgetItem* NextInTreeOrder(const QTreeWidgetItem* item);
    // The first item after from, in tree order up to the end, whose text contains text
    // (letter case ignored); when none, the first such item of the whole tree from the top
    // (which may be from itself). nullptr when no item matches; from may be nullptr.
    QTreeWidgetItem* SearchFrom(const QTreeWidgetItem* from, const QString& text) const;

private:
    QTreeWidgetItem* AddItem(CFolder* folder, QTreeWidgetItem* parent);
    void SortChildren(QTreeWidgetItem* parent);
    void ApplyExpanded(QTreeWidgetItem* item);

    bool m_sortByName = true;
    QHash<const CFolder*, QTreeWidgetItem*> m_items;
};
