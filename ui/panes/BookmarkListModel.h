#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QSet>
#include <boost/signals2/connection.hpp>

#include <array>
#include <memory>
#include <vector>

class CMoveEventArgs;
class CRangeEventArgs;
class CBookmarkDocument;
class CFolder;
class CBookmark;
class CSiteIcons;

// The bookmarks of one folder as a table of the fourteen list columns (ids of BookmarkColumn).
// Row i is the bookmark at position i of the folder's Bookmarks as last taken over; texts are
// made on demand for the cells a view asks for, so a folder of any size is shown at once.
//
// The model follows the shown folder: its notices of bookmarks inserted, removed, moved and
// reordered become row insertions, removals, moves and layout changes (persistent indexes, the
// selection, stay with their bookmarks); BookmarkChanged updates the bookmark's row (and marks the
// document modified); FolderDestroyed empties the list; a changed or removed highlight style
// repaints the rows. Bookmarks put into the list without a notice appear with Refresh(); the
// document's hints 4 and 5 refresh, hint 3 empties.
class CBookmarkListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CBookmarkListModel(QObject* parent = nullptr);
    ~CBookmarkListModel() override;

    // The site icons of the Name column (none: the globe and the document icon only); new icons
    // repaint the column.
    void SetSiteIcons(CSiteIcons* icons);
    CSiteIcons* SiteIcons() const { return m_siteIcons; }
    // The document whose hints the list follows (none: no hints).
    void SetDocument(CBookmarkDocument* doc);
    CBookmarkDocument* Document() const { return m_doc; }
    // Shows the folder's bookmarks in their present order (none: an empty list).
    void SetFolder(CFolder* folder);
    // Sorts the folder as SortIfNeeded does, then shows it, with one reset of the rows: a folder
    // shown already (Search Results after a new search) is not reordered row by row first.
    void ShowSortedFolder(CFolder* folder);
    CFolder* Folder() const { return m_folder; }
    bool ShowsSearchResults() const;
    // The bookmark of a row (none outside the list) and the row of a bookmark (-1 if absent).
    CBookmark* BookmarkAt(int row) const;
    int RowOf(const CBookmark* bookmark) const;
    // Takes over the folder's bookmarks again: appended ones become new rows, a new order is a
    // layout change that keeps the selection, anything else resets the list.
    void Refresh();

    // Sorts the folder by its own SortColumn and SortAscending unless its bookmarks are in that
    // order already. A folder this model sorted or found sorted, unchanged since (same
    // bookmarks in the same order, no BookmarkChanged, no rebuild of the document), is taken as
    // sorted without comparing its bookmarks again.
    void SortIfNeeded(CFolder* folder);
    static bool IsSorted(const CFolder* folder);
    // True between the start and the end of a row removal.
    bool IsRemoving() const { return m_removing; }
    // Column titles and the text of a cell.
    static QString ColumnTitle(int column);
    QString CellText(const CBookmark* bookmark, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // The Name cell is editable in a folder that allows editing its bookmarks; a confirmed
    // text is trimmed, becomes the Name and BookmarkChanged is raised on the folder.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Sets the folder's SortColumn and SortAscending and sorts its bookmarks with the column's
    // comparison; the rows follow as a layout change, persistent indexes (the selection) stay
    // with their bookmarks.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

Q_SIGNALS:
    // The shown folder raised BookmarkChanged for one of its bookmarks (for views that show
    // one bookmark's fields, such as the bookmark bar).
    void BookmarkChangedNotice(CBookmark* bookmark);

private:
    void Connect();
    void Disconnect();
    // Follows the folder (connected, rows taken); inside a reset.
    void TakeFolder(CFolder* folder);
    void OnBookmarkChanged(CBookmark* bookmark);
    void OnFolderDestroyed();
    void OnUpdateAllViews(int hint);
    // The store's list notices. Rows follow them while the rows matched the folder before the
    // change; otherwise the list is taken over anew afterwards.
    void OnBeforeInserted(const CRangeEventArgs& range);
    void OnAfterInserted(const CRangeEventArgs& range);
    void OnBeforeRemoved(const CRangeEventArgs& range);
    void OnAfterRemoved(const CRangeEventArgs& range);
    void OnBeforeMoved(const CMoveEventArgs& move);
    void OnAfterMoved(const CMoveEventArgs& move);
    void OnAfterReordered();
    // Takes the folder's list over as it is now (a reset).
    void ResetRows();
    int FindRow(const CBookmark* bookmark) const;
    // Replaces the rows by a new order of the same length, moving persistent indexes along.
    void Reorder(const QList<CBookmark*>& rows);
    // The folders known to be in their stored order.
    void RememberSorted(CFolder* folder);
    bool KnownSorted(const CFolder* folder) const;
    static std::size_t Fingerprint(const QList<CBookmark*>& bookmarks);

    CFolder* m_folder = nullptr;
    QList<CBookmark*> m_rows;
    mutable int m_hint = 0; // where the last bookmark was found: searches start there
    QLocale m_locale;
    // The direction each column sorts in when its header is clicked first.
    std::array<bool, 14> m_columnAscending;
    std::vector<boost::signals2::scoped_connection> m_links; // to the shown folder
    boost::signals2::scoped_connection m_update;
    // Set by a Before notice when the rows matched the folder and the change is being followed.
    bool m_following = false;
    // The highlight styles: a changed or removed style repaints every row.
    boost::signals2::scoped_connection m_highlightChanged;
    boost::signals2::scoped_connection m_highlightRemoved;
    CBookmarkDocument* m_doc = nullptr;
    CSiteIcons* m_siteIcons = nullptr;
    QMetaObject::Connection m_siteIconsChanged;
    struct SortMemo {
        int column = 0;
        bool ascending = true;
        std::size_t fingerprint = 0;
        boost::signals2::scoped_connection changed;
        boost::signals2::scoped_connection destroyed;
    };
    QHash<const CFolder*, std::shared_ptr<SortMemo>> m_sorted;
    bool m_removing = false;
};

// The notes on one line: every run of white space that begins with a tab, line feed or
// carriage return becomes one space.
QString NotesOnOneLine(const QString& notes);
