#pragma once

#include <QList>
#include <QTreeView>

class CBookmarkListDelegate;
class CBookmarkListModel;
class CLeftView;
class CRodoRuveDoc;
class IPaneDragDrop;
class CRodoRuveFolder;
class CRodoRuveItem;

// The bookmark list pane: the bookmarks of one folder in the fourteen columns, sortable by a
// click on a column header (the folder keeps its sort column and direction), with extended
// selection. Showing a folder sorts it by its stored sort when it is not in that order yet and
// selects the first row. The info bar text is the InfoBarTxt template expanded for the first
// selected bookmark.
class CRodoRuveView : public QTreeView {
    Q_OBJECT
public:
    explicit CRodoRuveView(QWidget* parent = nullptr);
    ~CRodoRuveView() override;

    // Follows the document's hints and takes its InfoBarTxt setting; a shown folder of
    // another document is no longer shown.
    void SetDocument(CRodoRuveDoc* doc);
    // Dragging out of and dropping on the pane go to the handler (none: no drag and drop).
    void SetDragDrop(IPaneDragDrop* handler);
    CBookmarkListModel* ListModel() const { return m_model; }

    // Shows a folder (none: an empty list).
    void ShowFolder(CRodoRuveFolder* folder);
    CRodoRuveFolder* Folder() const;
    // The selected bookmarks in list order.
    QList<CRodoRuveItem*> SelectedBookmarks() const;
    CRodoRuveItem* FirstSelectedBookmark() const;
    // Selects the bookmark's row alone, makes it current and scrolls to it.
    bool SelectBookmark(const CRodoRuveItem* bookmark);

    // The InfoBarTxt template (the settings' default until set).
    void SetInfoBarTemplate(const QString& pattern);
    QString InfoBarText() const;

    // The text scale in percent (BookmarkPaneZoom, 100 to 300).
    void ApplyZoom(int percent);
    int Zoom() const { return m_zoom; }
    // GridLines: lines between rows and columns.
    void SetGridLines(bool on);
    bool GridLines() const;

Q_SIGNALS:
    void BookmarkSelectionChanged();
    // The info bar text changed (selection, or a change of the first selected bookmark).
    void InfoBarTextChanged(const QString& text);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void ApplyDefaultColumns(bool searchResults);
    int FirstSelectedRow() const;
    void RefreshInfoBar();
    void OnDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    CBookmarkListModel* m_model;
    IPaneDragDrop* m_dragDrop = nullptr;
    CBookmarkListDelegate* m_delegate;
    QString m_infoTemplate;
    QString m_infoText;
    int m_zoom = 100;
    bool m_selectionNoticePending = false;
    int m_columnsFor = -1; // the default columns applied: 0 ordinary folders, 1 search results
};

// Shows the folder selected in the tree in the list.
void LinkPanes(CLeftView& tree, CRodoRuveView& list);
