#pragma once

#include "ui/panes/ListColumnLayout.h"

#include <QList>
#include <QPointer>
#include <QTableView>

#include <array>

class CBookmarkListDelegate;
class CBookmarkListHeader;
class CBookmarkListModel;
class CFolderTree;
class COptionsSheet;
class CBookmarkDocument;
class IPaneDragDrop;
class CFolder;
class CBookmark;
class ISettingsStore;

// The bookmark list pane: the bookmarks of one folder in the fourteen columns, arranged by one
// of two column layouts ("ColLayout0" for ordinary folders, "ColLayout1" for the Search Results
// folder), sorted by a click on a column header (a second click reverses; each column keeps its
// direction; the folder keeps its sort column and direction), with extended selection, in-place
// renaming of the Name, type-ahead on the sort column, info tips and the info bar text (the
// InfoBarTxt template expanded for the first selected bookmark).
//
// A table view: rows have one height and nothing is laid out per row, so that showing,
// sorting and scrolling a folder of any size costs the same as a small one.
class CBookmarkList : public QTableView {
    Q_OBJECT
public:
    enum LayoutKind { OrdinaryLayout = 0, SearchResultsLayout = 1 };

    explicit CBookmarkList(QWidget* parent = nullptr);
    ~CBookmarkList() override;

    // Follows the document's hints and takes its InfoBarTxt setting; a shown folder of
    // another document is no longer shown.
    void SetDocument(CBookmarkDocument* doc);
    CBookmarkDocument* Document() const;
    // Dragging out of and dropping on the pane go to the handler (none: no drag and drop).
    void SetDragDrop(IPaneDragDrop* handler);
    CBookmarkListModel* ListModel() const { return m_model; }
    CBookmarkListHeader* HeaderCtrl() const { return m_header; }
    // The column header.
    QHeaderView* header() const;

    // The settings the column layouts are read from (now) and written to (SaveLayouts).
    void SetSettingsStore(ISettingsStore* store);
    // Captures the active layout and writes both.
    void SaveLayouts();
    // The pane's settings: text scale, grid lines, info bar template, info tips and their time,
    // renaming by a click, the activation of search results, confirmation of deletes.
    void ApplyOptions(const COptionsSheet& options);

    // Shows a folder (none: an empty list).
    void ShowFolder(CFolder* folder);
    CFolder* Folder() const;
    bool ShowsSearchResults() const;
    // The selected bookmarks in list order.
    QList<CBookmark*> SelectedBookmarks() const;
    CBookmark* FirstSelectedBookmark() const;
    int FirstSelectedRow() const;
    int SelectedCount() const;
    // Selects the bookmark's row alone, makes it current and scrolls to it.
    bool SelectBookmark(const CBookmark* bookmark);
    // Selects one row alone, makes it current and scrolls to it.
    void SelectRow(int row);
    void InvertSelection();

    // Column layouts.
    CListColumnLayout& Layout(LayoutKind kind) { return m_layouts[std::size_t(kind)]; }
    CListColumnLayout& ActiveLayout() { return m_layouts[std::size_t(m_active)]; }
    LayoutKind ActiveLayoutKind() const { return m_active; }
    // Shows the active layout (after a column was shown or hidden).
    void ApplyLayout();
    void CaptureLayout();
    bool IsColumnShown(int column);
    void SetColumnShown(int column, bool shown);

    // Sorting: the header's current sort column and direction.
    int SortColumn() const { return m_sortColumn; }
    bool SortAscending() const;
    // Sets the column's direction and the header arrow, stores both in the folder, sorts the
    // folder's bookmarks and keeps the first selected bookmark in view.
    void SetSort(int column, bool ascending);
    // Flips the column's remembered direction when it is the current sort column; returns it.
    bool ToggleSortDirection(int column);
    // A click on a column header: ToggleSortDirection, then SetSort.
    void SortByHeader(int column);
    // Sorts again by the current column and direction and takes over the folder's bookmarks
    // anew; the first selected bookmark stays selected.
    void RefreshList();

    // Removes the selected bookmarks: asks message 204 first with ask, moves them to target
    // (none: destroys them). The row at the first removed position, or the last row, is
    // selected afterwards.
    void DeleteSelection(bool ask, CFolder* target);
    // Edits the Name of the focused row (F2); false when the folder does not allow it.
    bool StartRename();
    bool IsRenaming() const;

    // The info tip of a row: message 258 for its bookmark, after the full label and a line
    // feed when the label is cut off.
    QString InfoTipText(int row) const;
    // The row type-ahead finds for a character, or -1.
    int TypeAheadRow(QChar c) const;

    // The InfoBarTxt template (the settings' default until set).
    void SetInfoBarTemplate(const QString& pattern);
    QString InfoBarText() const;

    // The text scale in percent (BookmarkPaneZoom, 100 to 300).
    void ApplyZoom(int percent);
    int Zoom() const { return m_zoom; }
    // GridLines: lines between rows and columns.
    void SetGridLines(bool on);
    bool GridLines() const;
    bool ClickRenames() const { return m_clickRenames; }
    void SetClickRenames(bool on);
    void SetInfoTips(bool on, int displayMs) {
        m_infoTips = on;
        m_infoTipMs = displayMs;
    }
    // The panes Tab (the tree) and Shift+Tab (the find bar while it is shown, else the tree)
    // move the focus to.
    void SetPaneNeighbours(QWidget* tree, QWidget* findBar);
    bool AskDelete() const { return m_askDelete; }
    void SetAskDelete(bool on) { m_askDelete = on; }

Q_SIGNALS:
    void BookmarkSelectionChanged();
    // The info bar text changed (selection, or a change of the first selected bookmark).
    void InfoBarTextChanged(const QString& text);
    // A row was activated (double-click, Enter).
    void BookmarksActivated();
    // The context menu of the pane (at a global position) or of the header (with the section
    // under the pointer, -1 for none).
    void ContextMenuWanted(const QPoint& globalPos);
    void HeaderMenuWanted(const QPoint& globalPos, int section);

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
    void keyboardSearch(const QString& search) override;
    bool viewportEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool focusNextPrevChild(bool next) override;
    // Rows are chosen whole: Home and End go to the first and the last row, as in any list
    // (a table's own Home and End only move between the columns of the row).
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void ChooseLayout(LayoutKind kind);
    void UpdateRowHeight();
    void SetSortArrow(int column, bool ascending);
    void RefreshInfoBar();
    // The info bar refreshed and BookmarkSelectionChanged emitted, or held while a folder is
    // being shown.
    void AnnounceSelection();
    void OnDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    CBookmarkListModel* m_model;
    CBookmarkListHeader* m_header;
    IPaneDragDrop* m_dragDrop = nullptr;
    CBookmarkListDelegate* m_delegate;
    std::array<CListColumnLayout, 2> m_layouts;
    LayoutKind m_active = OrdinaryLayout;
    ISettingsStore* m_store = nullptr;
    QPointer<QWidget> m_tree;
    QPointer<QWidget> m_findBar;
    int m_sortColumn = 0;
    QString m_infoTemplate;
    QString m_infoText;
    int m_zoom = 100;
    int m_infoTipMs = 10000;
    bool m_infoTips = true;
    bool m_clickRenames = true;
    bool m_askDelete = true;
    bool m_selectionNoticePending = false;
    // While a folder is being shown, selection changes are announced once at its end.
    bool m_showingFolder = false;
    bool m_selectionHeld = false;
};

// Shows the folder selected in the tree in the list.
void LinkPanes(CFolderTree& tree, CBookmarkList& list);
