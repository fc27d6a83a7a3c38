/*
 * Presents one folder's bookmarks as a table model and keeps the rows in step with the folder's
 * store notices. SetFolder and ShowSortedFolder reset the model around Disconnect and TakeFolder,
 * which copies the folder's list into m_rows and connects the notice handlers. Each Before handler
 * sets m_following only when m_rows still matches the folder and the range is one Qt accepts. The
 * matching After handler then applies the same change to m_rows, or falls back to ResetRows.
 * Reorder carries persistent indexes along with their bookmarks, FindRow searches outward from
 * m_hint, and m_sorted remembers folders found sorted by a fingerprint of their order, so
 * SortIfNeeded can skip comparing.
 */
#include "ui/panes/BookmarkListModel.h"

#include "common/StringTable.h"
#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/EditCommands.h"
#include "store/Folder.h"
#include "store/HighlightManager.h"
#include "ui/panes/FolderTreeModel.h"
#include "ui/panes/PaneIcons.h"
#include "ui/panes/SiteIcons.h"

#include <QSet>

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kUnvisitedText = 133;

constexpr int kColumns = BookmarkColumn::Count;

// Indexed by BookmarkColumn ids through ColumnTitle, so the order of the titles must match that
// enumeration.
const char* const kTitles[kColumns] = {"Name",   "URL",   "Comment", "Visits",     "Last Visit",
                                       "Rating", "Added", "H",       "M",          "Folder",
                                       "Tags",   "Notes", "Keyword", "Description"};

// Shown in the Last Visit column of a bookmark never opened.
QString UnvisitedText() {
    return StringTable::Text(kUnvisitedText);
}

bool IsLineBreakOrTab(QChar c) {
    return c == u'\t' || c == u'\n' || c == u'\r';
}

} // namespace

// Example: "a\r\n  b c" becomes "a b c": the carriage return starts a run and the inner loop skips
// the line feed and both spaces. Spaces before a break are copied as they are, so "a \nb" gives "a
// b". The output is never longer than the input.
QString NotesOnOneLine(const QString& notes) {
    QString out;
    out.reserve(notes.size());
    const qsizetype n = notes.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = notes.at(i);
        if (!IsLineBreakOrTab(c)) {
            out += c;
            ++i;
            continue;
        }
        out += u' ';
        while (i < n && notes.at(i).isSpace())
            ++i;
    }
    return out;
}

CBookmarkListModel::CBookmarkListModel(QObject* parent) : QAbstractTableModel(parent) {
    // Every column starts ascending until a folder's stored direction or a header click changes
    // it.
    m_columnAscending.fill(true);
}

CBookmarkListModel::~CBookmarkListModel() = default;

void CBookmarkListModel::SetDocument(CBookmarkDocument* doc) {
    // Old document connections are dropped first, so switching documents leaves no handler on the
    // previous one; a null document leaves the model unconnected.
    m_update.disconnect();
    m_highlightChanged.disconnect();
    m_highlightRemoved.disconnect();
    m_doc = doc;
    if (!doc)
        return;
    m_update = doc->ContentsChanged.connect([this](int hint) { OnUpdateAllViews(hint); });
    // A highlight change affects only fonts and colours, so every cell is repainted for those
    // roles instead of resetting the model.
    const auto repaint = [this](CHighlightManager*, CHighlightEventArgs&) {
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, kColumns - 1),
                               {Qt::FontRole, Qt::ForegroundRole, Qt::BackgroundRole});
    };
    m_highlightChanged = doc->Highlights().HighlightChanged.connect(repaint);
    m_highlightRemoved = doc->Highlights().HighlightRemoved.connect(repaint);
}

void CBookmarkListModel::SetFolder(CFolder* folder) {
    beginResetModel();
    // Disconnecting before TakeFolder keeps notices from the old folder away from the rows of the
    // new one.
    Disconnect();
    TakeFolder(folder);
    endResetModel();
}

void CBookmarkListModel::ShowSortedFolder(CFolder* folder) {
    beginResetModel();
    Disconnect();
    // Sorting happens while the links are dropped, so the reorder notice from SortBookmarks
    // reaches no handler here, and the single reset shows the final order.
    SortIfNeeded(folder);
    TakeFolder(folder);
    endResetModel();
}

void CBookmarkListModel::TakeFolder(CFolder* folder) {
    m_folder = folder;
    // A stored sort column outside the table leaves the remembered header directions unchanged.
    if (folder && folder->SortColumn >= 0 && folder->SortColumn < kColumns)
        m_columnAscending[std::size_t(folder->SortColumn)] = folder->SortAscending;
    // An implicitly shared copy: nothing per bookmark until one of the two lists changes.
    m_rows = folder ? folder->Bookmarks : QList<CBookmark*>();
    // m_hint indexed the previous rows, so searches restart at row 0.
    m_hint = 0;
    Connect();
}

bool CBookmarkListModel::ShowsSearchResults() const {
    return dynamic_cast<const CSearchResultsFolder*>(m_folder) != nullptr;
}

void CBookmarkListModel::Connect() {
    if (!m_folder)
        return;
    CFolder& f = *m_folder;
    // Nine links follow, one per folder notice.
    m_links.reserve(10);
    m_links.emplace_back(f.BookmarkChanged.connect(
        [this](CFolder*, CBookmarkEventArgs& args) { OnBookmarkChanged(args.Bookmark); }));
    m_links.emplace_back(
        f.FolderDestroyed.connect([this](CFolder*, CEventArgs&) { OnFolderDestroyed(); }));
    m_links.emplace_back(f.BeforeBookmarksInserted.connect(
        [this](CFolder*, CRangeEventArgs& r) { OnBeforeInserted(r); }));
    m_links.emplace_back(f.AfterBookmarksInserted.connect(
        [this](CFolder*, CRangeEventArgs& r) { OnAfterInserted(r); }));
    m_links.emplace_back(f.BeforeBookmarksRemoved.connect(
        [this](CFolder*, CRangeEventArgs& r) { OnBeforeRemoved(r); }));
    m_links.emplace_back(f.AfterBookmarksRemoved.connect(
        [this](CFolder*, CRangeEventArgs& r) { OnAfterRemoved(r); }));
    m_links.emplace_back(
        f.BeforeBookmarksMoved.connect([this](CFolder*, CMoveEventArgs& m) { OnBeforeMoved(m); }));
    m_links.emplace_back(
        f.AfterBookmarksMoved.connect([this](CFolder*, CMoveEventArgs& m) { OnAfterMoved(m); }));
    m_links.emplace_back(
        f.AfterBookmarksReordered.connect([this](CFolder*, CEventArgs&) { OnAfterReordered(); }));
}

void CBookmarkListModel::Disconnect() {
    // The scoped connections disconnect as they are destroyed; m_following is cleared so no
    // half-followed change carries over to the next folder.
    m_links.clear();
    m_following = false;
}

void CBookmarkListModel::OnBeforeInserted(const CRangeEventArgs& range) {
    // Followed only when the row count still matches the folder, First is at most the row count
    // (equal means an append) and Last is not before First. Example: 5 rows, range 5..6 begins
    // inserting rows 5 and 6.
    m_following = m_rows.size() == m_folder->Bookmarks.size() && range.First >= 0 &&
                  range.First <= m_rows.size() && range.Last >= range.First;
    if (m_following)
        beginInsertRows({}, int(range.First), int(range.Last));
}

void CBookmarkListModel::OnAfterInserted(const CRangeEventArgs& range) {
    if (!m_following) {
        ResetRows();
        return;
    }
    m_following = false;
    const QList<CBookmark*>& now = m_folder->Bookmarks;
    const qsizetype count = range.Last - range.First + 1;
    // The folder must have grown by exactly the announced count. Example: 4 rows, range 1..2,
    // folder of 6: folder items 1 and 2 are inserted as rows 1 and 2; a range starting at 4 would
    // be appended in one step.
    if (now.size() == m_rows.size() + count && range.Last < now.size()) {
        if (range.First == m_rows.size())
            m_rows.append(now.mid(range.First, count));
        else
            for (qsizetype i = 0; i < count; ++i)
                m_rows.insert(range.First + i, now.at(range.First + i));
        endInsertRows();
        return;
    }
    // The insertion begun by the Before notice has to be closed before the reset can start.
    endInsertRows(); // the notice did not describe the change: take the list over anew
    ResetRows();
}

void CBookmarkListModel::OnBeforeRemoved(const CRangeEventArgs& range) {
    // Unlike an insertion, Last must name an existing row.
    m_following = m_rows.size() == m_folder->Bookmarks.size() && range.First >= 0 &&
                  range.Last < m_rows.size() && range.Last >= range.First;
    if (!m_following)
        return;
    // m_removing lets IsRemoving report the removal to views until endRemoveRows has returned.
    m_removing = true;
    beginRemoveRows({}, int(range.First), int(range.Last));
}

void CBookmarkListModel::OnAfterRemoved(const CRangeEventArgs& range) {
    if (!m_following) {
        ResetRows();
        return;
    }
    m_following = false;
    m_rows.remove(range.First, range.Last - range.First + 1);
    // The next FindRow starts where the removed run was, where its neighbours now sit.
    m_hint = int(range.First);
    endRemoveRows();
    m_removing = false;
    // A size that still differs means the notice described only part of the change, so the list is
    // taken over anew.
    if (m_rows.size() != m_folder->Bookmarks.size())
        ResetRows();
}

void CBookmarkListModel::OnBeforeMoved(const CMoveEventArgs& move) {
    const qsizetype n = m_rows.size();
    // Destination is a row position before the move, as beginMoveRows expects. A destination
    // inside the run or right after it is no move, and Qt refuses it, so such a notice is not
    // followed.
    m_following = n == m_folder->Bookmarks.size() && move.First >= 0 && move.Last < n &&
                  move.Last >= move.First && move.Destination >= 0 && move.Destination <= n &&
                  (move.Destination < move.First || move.Destination > move.Last + 1);
    if (m_following)
        beginMoveRows({}, int(move.First), int(move.Last), {}, int(move.Destination));
}

void CBookmarkListModel::OnAfterMoved(const CMoveEventArgs& move) {
    if (!m_following) {
        ResetRows();
        return;
    }
    m_following = false;
    const qsizetype count = move.Last - move.First + 1;
    const QList<CBookmark*> run = m_rows.mid(move.First, count);
    m_rows.remove(move.First, count);
    // A destination after the run still counts the run, so it shifts down by the run's length.
    // Example: A B C D E, run 1..2, destination 4: removing B C leaves A D E, to is 2, result A D
    // B C E.
    const qsizetype to =
        move.Destination > move.First ? move.Destination - count : move.Destination;
    for (qsizetype i = 0; i < count; ++i)
        m_rows.insert(to + i, run.at(i));
    endMoveRows();
    // The whole folder is compared afterwards; any difference means the notice did not match the
    // change.
    if (!std::equal(m_rows.begin(), m_rows.end(), m_folder->Bookmarks.begin(),
                    m_folder->Bookmarks.end()))
        ResetRows();
}

void CBookmarkListModel::OnAfterReordered() {
    // A reorder keeps the same bookmarks, so a size difference means more changed and the list is
    // reset.
    if (m_folder->Bookmarks.size() != m_rows.size()) {
        ResetRows();
        return;
    }
    Reorder(m_folder->Bookmarks);
}

void CBookmarkListModel::ResetRows() {
    beginResetModel();
    m_rows = m_folder ? m_folder->Bookmarks : QList<CBookmark*>();
    m_hint = 0;
    // Cleared so IsRemoving reports false after any reset.
    m_removing = false;
    endResetModel();
}

CBookmark* CBookmarkListModel::BookmarkAt(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

int CBookmarkListModel::RowOf(const CBookmark* bookmark) const {
    return bookmark ? FindRow(bookmark) : -1;
}

int CBookmarkListModel::FindRow(const CBookmark* bookmark) const {
    // Outward from the row found last: removals and changes of neighbouring bookmarks (a
    // selection, a range the store walks from its end) are found in a step or two.
    const int n = int(m_rows.size());
    if (n == 0)
        return -1;
    // m_hint can point past the end after removals, so it is clamped. Example: 10 rows, hint 4:
    // rows 4, 5, 3, 6, 2 and so on are tried, each once (d > 0 keeps row 4 from being tried
    // twice), and the row found becomes the new hint.
    const int start = std::clamp(m_hint, 0, n - 1);
    for (int d = 0; start - d >= 0 || start + d < n; ++d) {
        if (start + d < n && m_rows.at(start + d) == bookmark)
            return m_hint = start + d;
        if (d > 0 && start - d >= 0 && m_rows.at(start - d) == bookmark)
            return m_hint = start - d;
    }
    return -1;
}

void CBookmarkListModel::OnBookmarkChanged(CBookmark* bookmark) {
    // The document is marked changed and the notice signal is emitted even when the bookmark has
    // no row here.
    if (m_doc)
        m_doc->MarkChanged(bookmark);
    const int row = RowOf(bookmark);
    if (row >= 0)
        Q_EMIT dataChanged(index(row, 0), index(row, kColumns - 1));
    Q_EMIT BookmarkChangedNotice(bookmark);
}

void CBookmarkListModel::OnFolderDestroyed() {
    SetFolder(nullptr);
}

void CBookmarkListModel::OnUpdateAllViews(int hint) {
    // Sort memos are dropped only on the rebuild and emptied hints; other hints keep them.
    if (hint == CFolderTreeModel::HintRebuild || hint == CFolderTreeModel::HintEmptied)
        m_sorted.clear();
    switch (hint) {
    case CFolderTreeModel::HintEmptied:
        SetFolder(nullptr);
        break;
    case CFolderTreeModel::HintFolderChanged:
    case CFolderTreeModel::HintTrashEmptied:
        Refresh();
        break;
    default:
        break;
    }
}

void CBookmarkListModel::Refresh() {
    // With no folder, a reset happens only if rows remain.
    if (!m_folder) {
        if (!m_rows.isEmpty())
            SetFolder(nullptr);
        return;
    }
    const QList<CBookmark*>& now = m_folder->Bookmarks;
    // Compared element by element: QList's own == hands the null data of two empty lists to
    // memcmp.
    if (now.size() == m_rows.size() && std::equal(now.begin(), now.end(), m_rows.begin()))
        return;
    const qsizetype old = m_rows.size();
    // An append keeps every existing row in place and announces only the new tail. Example: rows A
    // B, folder A B C D: rows 2 and 3 are inserted.
    if (now.size() > old && std::equal(m_rows.begin(), m_rows.end(), now.begin())) {
        beginInsertRows({}, int(old), int(now.size() - 1));
        m_rows = now;
        endInsertRows();
    } else if (now.size() == old) {
        // Same size but another order, possibly with other bookmarks, goes through Reorder, where
        // a persistent index whose bookmark is gone becomes invalid.
        Reorder(now);
    } else {
        ResetRows();
    }
}

void CBookmarkListModel::Reorder(const QList<CBookmark*>& rows) {
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are read before m_rows changes, because BookmarkAt must still return each
    // index's old bookmark.
    const QModelIndexList before = persistentIndexList();
    // Where each bookmark with a persistent index went: one pass over the new order.
    QHash<const CBookmark*, int> wanted;
    wanted.reserve(before.size());
    for (const QModelIndex& i : before)
        if (const CBookmark* b = BookmarkAt(i.row()))
            wanted.insert(b, -1);
    qsizetype unplaced = wanted.size();
    // The scan stops once every bookmark is placed; a bookmark listed twice keeps its first row.
    for (int row = 0; row < rows.size() && unplaced > 0; ++row) {
        auto it = wanted.find(rows.at(row));
        if (it != wanted.end() && it.value() < 0) {
            it.value() = row;
            --unplaced;
        }
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before) {
        // Example: a persistent index on row 0 holding B, new order C B A: the index moves to row
        // 1, same column.
        const int row = wanted.value(BookmarkAt(i.row()), -1);
        after.append(row >= 0 ? index(row, i.column()) : QModelIndex());
    }
    m_rows = rows;
    // The old hint row no longer names the same bookmark.
    m_hint = 0;
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool CBookmarkListModel::IsSorted(const CFolder* folder) {
    if (!folder)
        return true;
    // A sort column without a comparison function counts as sorted, and so does a folder with
    // fewer than two bookmarks.
    const BookmarkCompareFunc compare =
        CBookmark::CompareFunc(folder->SortColumn, folder->SortAscending);
    if (!compare)
        return true;
    const QList<CBookmark*>& b = folder->Bookmarks;
    for (qsizetype i = 1; i < b.size(); ++i)
        if (compare(b.at(i - 1), b.at(i)) > 0)
            return false;
    return true;
}

std::size_t CBookmarkListModel::Fingerprint(const QList<CBookmark*>& bookmarks) {
    // Order-sensitive (FNV-1a over the pointers): another order or other bookmarks change it.
    std::size_t h = 14695981039346656037ULL ^ std::size_t(bookmarks.size());
    for (const CBookmark* b : bookmarks)
        h = (h ^ reinterpret_cast<std::uintptr_t>(b)) * 1099511628211ULL;
    return h;
}

bool CBookmarkListModel::KnownSorted(const CFolder* folder) const {
    const auto it = m_sorted.constFind(folder);
    if (it == m_sorted.cend())
        return false;
    // A memo counts only while the column, the direction and the exact bookmark order match what
    // was stored.
    const SortMemo& memo = **it;
    return memo.column == folder->SortColumn && memo.ascending == folder->SortAscending &&
           memo.fingerprint == Fingerprint(folder->Bookmarks);
}

void CBookmarkListModel::RememberSorted(CFolder* folder) {
    // The connections live in the memo, so removing or replacing the folder's entry in m_sorted
    // disconnects them.
    auto memo = std::make_shared<SortMemo>();
    memo->column = folder->SortColumn;
    memo->ascending = folder->SortAscending;
    memo->fingerprint = Fingerprint(folder->Bookmarks);
    // A changed bookmark may belong elsewhere now; a destroyed folder is forgotten.
    memo->changed = folder->BookmarkChanged.connect(
        [this](CFolder* f, CBookmarkEventArgs&) { m_sorted.remove(f); });
    memo->destroyed =
        folder->FolderDestroyed.connect([this](CFolder* f, CEventArgs&) { m_sorted.remove(f); });
    m_sorted.insert(folder, std::move(memo));
}

void CBookmarkListModel::SortIfNeeded(CFolder* folder) {
    // Otherwise the bookmarks are compared once, sorted only if out of order, and remembered
    // either way.
    if (!folder || KnownSorted(folder))
        return;
    if (!IsSorted(folder))
        folder->SortBookmarks();
    RememberSorted(folder);
}

void CBookmarkListModel::sort(int column, Qt::SortOrder order) {
    // A valid column records the clicked direction even with no folder shown, so headerData offers
    // it next time.
    if (column < 0 || column >= kColumns)
        return;
    const bool ascending = order == Qt::AscendingOrder;
    m_columnAscending[std::size_t(column)] = ascending;
    if (!m_folder)
        return;
    Refresh(); // rows the store added without an event are sorted with the others
    m_folder->SortColumn = column;
    m_folder->SortAscending = ascending;
    m_folder->SortBookmarks(); // the rows follow its reorder notice
    // Remembered right after sorting, so a later ShowSortedFolder of this folder skips the
    // comparison.
    RememberSorted(m_folder);
    if (m_folder->Bookmarks.size() != m_rows.size())
        Refresh();
}

int CBookmarkListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CBookmarkListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QString CBookmarkListModel::ColumnTitle(int column) {
    // An empty title for a column outside the table, instead of reading past kTitles.
    return column >= 0 && column < kColumns ? QString::fromLatin1(kTitles[column]) : QString();
}

QString CBookmarkListModel::CellText(const CBookmark* b, int column) const {
    switch (column) {
    case BookmarkColumn::Name:
        return b->Name;
    case BookmarkColumn::Url:
        return b->Url();
    case BookmarkColumn::Comment:
        return b->FirstCommentLine();
    case BookmarkColumn::Visits:
        return QString::number(b->Visits);
    case BookmarkColumn::LastVisit:
        // Dates use the model's locale in short format; an unset date shows the UnvisitedText
        // string.
        return b->LastVisit.IsSet()
                   ? m_locale.toString(b->LastVisit.ToQDateTime(), QLocale::ShortFormat)
                   : UnvisitedText();
    case BookmarkColumn::Rating:
        return QString::number(b->Rating);
    case BookmarkColumn::Added:
        return b->DateAdded.IsSet()
                   ? m_locale.toString(b->DateAdded.ToQDateTime(), QLocale::ShortFormat)
                   : QString();
    case BookmarkColumn::Folder:
        return b->FolderPath();
    case BookmarkColumn::Tags:
        return b->TagsText();
    case BookmarkColumn::Notes:
        return NotesOnOneLine(b->Notes);
    case BookmarkColumn::Keyword:
        return b->Keyword;
    case BookmarkColumn::Description:
        return b->Description;
    default: // H and M are sort keys only
        return {};
    }
}

void CBookmarkListModel::SetSiteIcons(CSiteIcons* icons) {
    // The previous source's connection is broken first, so only the current source repaints the
    // column.
    disconnect(m_siteIconsChanged);
    m_siteIcons = icons;
    if (icons)
        m_siteIconsChanged = connect(icons, &CSiteIcons::IconsChanged, this, [this] {
            if (!m_rows.isEmpty())
                Q_EMIT dataChanged(index(0, BookmarkColumn::Name),
                                   index(int(m_rows.size()) - 1, BookmarkColumn::Name),
                                   {Qt::DecorationRole});
        });
    // Switching the source, or removing it, changes every icon, so the Name cells repaint at once.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, BookmarkColumn::Name),
                           index(int(m_rows.size()) - 1, BookmarkColumn::Name),
                           {Qt::DecorationRole});
}

QVariant CBookmarkListModel::data(const QModelIndex& index, int role) const {
    // Child indexes are rejected, matching the flat table of rowCount.
    if (!index.isValid() || index.parent().isValid())
        return {};
    const CBookmark* b = BookmarkAt(index.row());
    if (!b)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return CellText(b, column);
    case Qt::EditRole:
        return column == BookmarkColumn::Name ? QVariant(b->Name) : QVariant();
    case Qt::DecorationRole:
        if (column != BookmarkColumn::Name)
            return {};
        // Without site icons, a file URL in any letter case gets the file icon and every other URL
        // the web page icon.
        if (m_siteIcons)
            return m_siteIcons->IconFor(b->Url());
        return b->Url().startsWith(QLatin1String("file://"), Qt::CaseInsensitive)
                   ? PaneIcons::File()
                   : PaneIcons::WebPage();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(
            (column == BookmarkColumn::Visits || column == BookmarkColumn::Rating ? Qt::AlignRight
                                                                                  : Qt::AlignLeft) |
            Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant CBookmarkListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return ColumnTitle(section);
    case Qt::InitialSortOrderRole:
        // Tells the view which direction a first click on this header sorts in.
        return m_columnAscending[std::size_t(section)] ? Qt::AscendingOrder : Qt::DescendingOrder;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::Alignment((section == BookmarkColumn::Visits || section == BookmarkColumn::Rating
                               ? Qt::AlignRight
                               : Qt::AlignLeft) |
                          Qt::AlignVCenter));
    default:
        return {};
    }
}

Qt::ItemFlags CBookmarkListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled;
    // Only Name cells can be editable, and only in a folder whose capabilities allow editing
    // bookmarks; with no folder nothing is editable.
    if (index.column() == BookmarkColumn::Name && m_folder &&
        m_folder->HasCapability(FolderCaps::EditBookmarks))
        f |= Qt::ItemIsEditable;
    return f;
}

bool CBookmarkListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // flags is checked again, so setData refuses any cell the view would not let the user edit.
    if (role != Qt::EditRole || index.column() != BookmarkColumn::Name ||
        !(flags(index) & Qt::ItemIsEditable))
        return false;
    CBookmark* b = BookmarkAt(index.row());
    if (!b)
        return false;
    const QString name = value.toString().trimmed();
    // A bookmark keeps a name: an empty one (an editor left open on a row that changed under
    // it, a slip of the keys) is not stored.
    if (name.isEmpty())
        return false;
    // Without a document the name is set directly, with no history entry.
    if (!m_doc) {
        b->SetName(name);
        return true;
    }
    // One edit of the history; the real folder's notice updates the row (a search result's is
    // passed on by the Search Results folder).
    auto edit = std::make_unique<CEditBookmarksCommand>(EditNames::Rename());
    edit->Record(b, BookmarkField::Name, name);
    m_doc->Execute(std::move(edit));
    return true;
}
