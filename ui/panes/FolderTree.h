#pragma once

#include "store/FolderHistory.h"

#include <QTreeView>

class CFolderTreeModel;
class CBookmarkDocument;
class IPaneDragDrop;
class CFolder;

// The folder tree pane. Selecting a folder makes it the document's current folder (the Search
// Results folder is shown but never made current) and announces it with FolderSelected. After
// the tree is rebuilt it selects the folder selected before, else the document's current
// folder, else the first root folder. Expanding and collapsing is stored in the folders'
// Expanded (marking the document modified); the top-level items cannot be collapsed.
//
// The pane keeps the back and forward history of the folders it showed (CFolderHistory): every
// selection is visited unless the history itself made it. With FolderSingleExpand on, one
// branch is open at a time and names are edited in place only through Rename. The pane's
// commands live in CFolderTreeCommands; the view asks for its context menu with
// ContextMenuRequested.
class CFolderTree : public QTreeView {
    Q_OBJECT
public:
    explicit CFolderTree(QWidget* parent = nullptr);
    ~CFolderTree() override;

    void SetDocument(CBookmarkDocument* doc);
    // Dragging out of and dropping on the pane go to the handler (none: no drag and drop).
    void SetDragDrop(IPaneDragDrop* handler);
    CBookmarkDocument* Document() const;
    CFolderTreeModel* FolderModel() const { return m_model; }

    CFolder* SelectedFolder() const;
    // Selects a shown folder and scrolls to it; false when the folder is not in the tree.
    bool SelectFolder(CFolder* folder);
    // FolderAutoSortByName.
    void SetAutoSortByName(bool on);
    // The text scale in percent (FolderPaneZoom, 100 to 300).
    void ApplyZoom(int percent);
    int Zoom() const { return m_zoom; }
    // FolderSingleExpand: one branch open at a time; names edited in place only through Rename.
    void SetSingleExpand(bool on);
    bool SingleExpand() const { return m_singleExpand; }

    // The folder the pane's commands apply to: the folder of the context menu while its command
    // runs, else the selected folder.
    CFolder* CommandFolder() const;
    void SetMenuFolder(CFolder* folder) { m_menuFolder = folder; }
    // Starts editing the name of the command folder; false when it may not be renamed.
    bool Rename();
    // Expands or collapses the folder's item and every item below it (a top-level item stays
    // open) and scrolls it into view.
    void ExpandBranch(CFolder* folder, bool expand);

    CFolderHistory& History() { return m_history; }
    // Selects the history's previous or next folder without recording it; false when there is
    // none to go to or it is not shown.
    bool GoBack();
    bool GoForward();

Q_SIGNALS:
    // A folder was selected (none: the selected folder went away and nothing took its place).
    void FolderSelected(CFolder* folder);
    // The context menu of a folder is wanted at a place on the screen.
    void ContextMenuRequested(CFolder* folder, const QPoint& globalPos);
    // Shift+Delete: delete the selected folder without the Deleted Bookmarks folder.
    void ShiftDeletePressed();
    // A folder's name was edited in place.
    void FolderRenamed(CFolder* folder);
    // Tab outside editing: the focus goes on to the find bar or the next pane.
    void TabPressed();

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void OnModelAboutToBeReset();
    void OnModelReset();
    void OnRowsRemoved();
    // New rows (and a parent that got its first children) show their folders' Expanded.
    void OnRowsInserted(const QModelIndex& parent, int first, int last);
    void OnExpandedChanged(const QModelIndex& index, bool expanded);
    void ApplyExpandedState(const QModelIndex& parent);
    void Announce();
    void SetBranchExpanded(const QModelIndex& index, bool expand);
    // Collapses every open item that is not on the way to index (single expand).
    void CollapseOthers(const QModelIndex& index);
    void CollapseOthersBelow(const QModelIndex& parent, const QList<QModelIndex>& path);
    bool SelectFromHistory(CFolder* folder);
    void UpdateEditTriggers();

    CFolderTreeModel* m_model;
    IPaneDragDrop* m_dragDrop = nullptr;
    int m_zoom = 100;
    int m_rebuilding = 0;
    int m_removing = 0;
    bool m_announcePending = false;
    CFolder* m_noted = nullptr;      // selected before a rebuild
    CFolder* m_announced = nullptr;  // the folder FolderSelected named last
    CFolder* m_menuFolder = nullptr; // the context menu's folder while its command runs
    CFolderHistory m_history;
    bool m_recording = true; // selections are visited in the history
    bool m_singleExpand = false;
    int m_collapsingOthers = 0;
};
