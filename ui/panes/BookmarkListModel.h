#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QSet>
#include <boost/signals2/connection.hpp>

#include <array>
#include <memory>

class CRodoRuveDoc;
class CRodoRuveFolder;
class CRodoRuveItem;

// The bookmarks of one folder as a table of the fourteen list columns (ids of BookmarkColumn).
// Row i is the bookmark at position i of the folder's Bookmarks as last taken over; texts are
// made on demand for the cells a view asks for, so a folder of any size is shown at once.
//
// The model follows the shown folder: BookmarkChanged updates the bookmark's row,
// BookmarkRemoved removes it (both mark the document modified), FolderDestroyed empties the
// list; a changed or removed highlight style repaints the rows. For the Search Results folder,
// whose entries are references, it also follows the real folders of the results, which drop
// results without an event of the results folder. Bookmarks added or reordered without an
// event appear with Refresh(); the document's hints 4 and 5 refresh, hint 3 empties.
class CBookmarkListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CBookmarkListModel(QObject* parent = nullptr);
    ~CBookmarkListModel() override;

    // The document whose hints the list follows (none: no hints).
    void SetDocument(CRodoRuveDoc* doc);
    CRodoRuveDoc* Document() const { return m_doc; }
    // Shows the folder's bookmarks in their present order (none: an empty list).
    void SetFolder(CRodoRuveFolder* folder);
    CRodoRuveFolder* Folder() const { return m_folder; }
    bool ShowsSearchResults() const;
    // The bookmark of a row (none outside the list) and the row of a bookmark (-1 if absent).
    CRodoRuveItem* BookmarkAt(int row) const;
    int RowOf(const CRodoRuveItem* bookmark) const;
    // Takes over the folder's bookmarks again: appended ones become new rows, a new order is a
    // layout change that keeps the selection, anything else resets the list.
    void Refresh();

    // Sorts the folder by its own SortColumn and SortAscending unless its bookmarks are in that
    // order already. A folder this model sorted or found sorted, unchanged since (same
    // bookmarks in the same order, no BookmarkChanged, no rebuild of the document), is taken as
    // sorted without comparing its bookmarks again.
    void SortIfNeeded(CRodoRuveFolder* folder);
    static bool IsSorted(const CRodoRuveFolder* folder);
    // True between the start and the end of a row removal.
    bool IsRemoving() const { return m_removing; }
    // Column titles and the text of a cell.
    static QString ColumnTitle(int column);
    QString CellText(const CRodoRuveItem* bookmark, int column) const;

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

private:
    void Connect();
    void Disconnect();
    void LinkResultSources();
    void OnBookmarkChanged(CRodoRuveItem* bookmark);
    void OnBookmarkRemoved(CRodoRuveItem* bookmark);
    void OnSourceBookmarkRemoved(CRodoRuveItem* bookmark);
    void OnFolderDestroyed();
    void OnUpdateAllViews(int hint);
    void RemoveRow(int row);
    int FindRow(const CRodoRuveItem* bookmark) const;
    // Replaces the rows by a new order of the same length, moving persistent indexes along.
    void Reorder(const QList<CRodoRuveItem*>& rows);
    // The folders known to be in their stored order.
    void RememberSorted(CRodoRuveFolder* folder);
    bool KnownSorted(const CRodoRuveFolder* folder) const;
    static std::size_t Fingerprint(const QList<CRodoRuveItem*>& bookmarks);

    CRodoRuveFolder* m_folder = nullptr;
    QList<CRodoRuveItem*> m_rows;
    mutable int m_hint = 0; // where the last bookmark was found: searches start there
    QLocale m_locale;
    // The direction each column sorts in when its header is clicked first.
    std::array<bool, 14> m_columnAscending;
    boost::signals2::scoped_connection m_changed;
    boost::signals2::scoped_connection m_removed;
    boost::signals2::scoped_connection m_destroyed;
    boost::signals2::scoped_connection m_update;
    // The highlight styles: a changed or removed style repaints every row.
    boost::signals2::scoped_connection m_highlightChanged;
    boost::signals2::scoped_connection m_highlightRemoved;
    CRodoRuveDoc* m_doc = nullptr;
    // The real folders of the shown search results.
    struct SourceLinks {
        boost::signals2::scoped_connection removed;
        boost::signals2::scoped_connection destroyed;
    };
    QHash<CRodoRuveFolder*, std::shared_ptr<SourceLinks>> m_sources;
    struct SortMemo {
        int column = 0;
        bool ascending = true;
        std::size_t fingerprint = 0;
        boost::signals2::scoped_connection changed;
        boost::signals2::scoped_connection destroyed;
    };
    QHash<const CRodoRuveFolder*, std::shared_ptr<SortMemo>> m_sorted;
    bool m_removing = false;
    // The shown results, made when a real folder first reports a removal.
    QSet<const CRodoRuveItem*> m_resultSet;
    bool m_resultSetValid = false;
};

// The notes on one line: every run of white space that begins with a tab, line feed or
// carriage return becomes one space.
QString NotesOnOneLine(const QString& notes);
