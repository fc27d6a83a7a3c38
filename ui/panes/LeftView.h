#pragma once

#include <QTreeView>

class CFolderTreeModel;
class CRodoRuveDoc;
class IPaneDragDrop;
class CRodoRuveFolder;

// The folder tree pane. Selecting a folder makes it the document's current folder (the Search
// Results folder is shown but never made current) and announces it with FolderSelected. After
// the tree is rebuilt it selects the folder selected before, else the document's current
// folder, else the first root folder. Expanding and collapsing is stored in the folders'
// Expanded (marking the document modified); the top-level items cannot be collapsed.
class CLeftView : public QTreeView {
    Q_OBJECT
public:
    explicit CLeftView(QWidget* parent = nullptr);
    ~CLeftView() override;

    void SetDocument(CRodoRuveDoc* doc);
    // Dragging out of and dropping on the pane go to the handler (none: no drag and drop).
    void SetDragDrop(IPaneDragDrop* handler);
    CRodoRuveDoc* Document() const;
    CFolderTreeModel* FolderModel() const { return m_model; }

    CRodoRuveFolder* SelectedFolder() const;
    // Selects a shown folder and scrolls to it; false when the folder is not in the tree.
    bool SelectFolder(CRodoRuveFolder* folder);
    // FolderAutoSortByName.
    void SetAutoSortByName(bool on);
    // The text scale in percent (FolderPaneZoom, 100 to 300).
    void ApplyZoom(int percent);
    int Zoom() const { return m_zoom; }

Q_SIGNALS:
    // A folder was selected (none: the selected folder went away and nothing took its place).
    void FolderSelected(CRodoRuveFolder* folder);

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

private:
    void OnModelAboutToBeReset();
    void OnModelReset();
    void OnRowsRemoved();
    void OnExpandedChanged(const QModelIndex& index, bool expanded);
    void ApplyExpandedState(const QModelIndex& parent);
    void Announce();

    CFolderTreeModel* m_model;
    IPaneDragDrop* m_dragDrop = nullptr;
    int m_zoom = 100;
    int m_rebuilding = 0;
    int m_removing = 0;
    bool m_announcePending = false;
    CRodoRuveFolder* m_noted = nullptr;     // selected before a rebuild
    CRodoRuveFolder* m_announced = nullptr; // the folder FolderSelected named last
};
