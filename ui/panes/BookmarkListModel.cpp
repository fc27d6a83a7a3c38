#include "ui/panes/BookmarkListModel.h"

#include "store/RodoRuveDoc.h"
#include "store/RodoRuveFolder.h"
#include "store/RodoRuveItem.h"
#include "ui/panes/FolderTreeModel.h"
#include "ui/panes/PaneIcons.h"

#include <QSet>

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kColumns = BookmarkColumn::Count;

const char* const kTitles[kColumns] = {"Name",   "URL",   "Comment", "Visits",     "Last Visit",
                                       "Rating", "Added", "H",       "M",          "Folder",
                                       "Tags",   "Notes", "Keyword", "Description"};

// Shown in the Last Visit column of a bookmark never opened.
QString UnvisitedText() {
    return QStringLiteral("Unvisited");
}

bool IsLineBreakOrTab(QChar c) {
    return c == u'\t' || c == u'\n' || c == u'\r';
}

} // namespace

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
    m_columnAscending.fill(true);
}

CBookmarkListModel::~CBookmarkListModel() = default;

void CBookmarkListModel::SetDocument(CRodoRuveDoc* doc) {
    m_update.disconnect();
    if (doc)
        m_update = doc->UpdateAllViews.connect([this](int hint) { OnUpdateAllViews(hint); });
}

void CBookmarkListModel::SetFolder(CRodoRuveFolder* folder) {
    beginResetModel();
    Disconnect();
    m_folder = folder;
    if (folder && folder->SortColumn >= 0 && folder->SortColumn < kColumns)
        m_columnAscending[std::size_t(folder->SortColumn)] = folder->SortAscending;
    // An implicitly shared copy: nothing per bookmark until one of the two lists changes.
    m_rows = folder ? folder->Bookmarks : QList<CRodoRuveItem*>();
    m_hint = 0;
    Connect();
    endResetModel();
}

bool CBookmarkListModel::ShowsSearchResults() const {
    return dynamic_cast<const CSearchResultsFolder*>(m_folder) != nullptr;
}

void CBookmarkListModel::Connect() {
    if (!m_folder)
        return;
    m_changed = m_folder->BookmarkChanged.connect(
        [this](CRodoRuveFolder*, CBookmarkEventArgs& args) { OnBookmarkChanged(args.Bookmark); });
    m_removed = m_folder->BookmarkRemoved.connect(
        [this](CRodoRuveFolder*, CBookmarkEventArgs& args) { OnBookmarkRemoved(args.Bookmark); });
    m_destroyed = m_folder->FolderDestroyed.connect(
        [this](CRodoRuveFolder*, CQzEventArgs&) { OnFolderDestroyed(); });
    LinkResultSources();
}

void CBookmarkListModel::Disconnect() {
    m_resultSet.clear();
    m_resultSetValid = false;
    m_changed.disconnect();
    m_removed.disconnect();
    m_destroyed.disconnect();
    m_sources.clear();
}

void CBookmarkListModel::LinkResultSources() {
    if (!ShowsSearchResults())
        return;
    const CRodoRuveFolder* last = nullptr;
    for (const CRodoRuveItem* bookmark : std::as_const(m_rows)) {
        CRodoRuveFolder* source = bookmark->Parent;
        if (!source || source == last)
            continue;
        last = source;
        if (m_sources.contains(source))
            continue;
        auto links = std::make_shared<SourceLinks>();
        // Connected after the results folder's own connection: by the time this runs, the
        // results folder has dropped the result.
        links->removed =
            source->BookmarkRemoved.connect([this](CRodoRuveFolder*, CBookmarkEventArgs& args) {
                OnSourceBookmarkRemoved(args.Bookmark);
            });
        links->destroyed = source->FolderDestroyed.connect(
            [this](CRodoRuveFolder* gone, CQzEventArgs&) { m_sources.remove(gone); });
        m_sources.insert(source, links);
    }
}

CRodoRuveItem* CBookmarkListModel::BookmarkAt(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

int CBookmarkListModel::RowOf(const CRodoRuveItem* bookmark) const {
    return bookmark ? FindRow(bookmark) : -1;
}

int CBookmarkListModel::FindRow(const CRodoRuveItem* bookmark) const {
    // Outward from the row found last: removals and changes of neighbouring bookmarks (a
    // selection, a range the store walks from its end) are found in a step or two.
    const int n = int(m_rows.size());
    if (n == 0)
        return -1;
    const int start = std::clamp(m_hint, 0, n - 1);
    for (int d = 0; start - d >= 0 || start + d < n; ++d) {
        if (start + d < n && m_rows.at(start + d) == bookmark)
            return m_hint = start + d;
        if (d > 0 && start - d >= 0 && m_rows.at(start - d) == bookmark)
            return m_hint = start - d;
    }
    return -1;
}

void CBookmarkListModel::RemoveRow(int row) {
    m_removing = true;
    beginRemoveRows({}, row, row);
    if (m_resultSetValid)
        m_resultSet.remove(m_rows.at(row));
    m_rows.removeAt(row);
    endRemoveRows();
    m_removing = false;
}

void CBookmarkListModel::OnBookmarkChanged(CRodoRuveItem* bookmark) {
    const int row = RowOf(bookmark);
    if (row >= 0)
        Q_EMIT dataChanged(index(row, 0), index(row, kColumns - 1));
}

void CBookmarkListModel::OnBookmarkRemoved(CRodoRuveItem* bookmark) {
    const int row = RowOf(bookmark);
    if (row >= 0)
        RemoveRow(row);
}

void CBookmarkListModel::OnSourceBookmarkRemoved(CRodoRuveItem* bookmark) {
    // A bookmark that leaves its real folder leaves the results too (before or after this
    // runs, as the connections happen to be ordered). Which bookmarks are results is looked up
    // in a set made at the first such event, so that a folder emptied of many bookmarks that
    // are no results costs no search of the list each.
    if (!m_resultSetValid) {
        m_resultSet = QSet<const CRodoRuveItem*>(m_rows.cbegin(), m_rows.cend());
        m_resultSetValid = true;
    }
    if (m_resultSet.contains(bookmark))
        OnBookmarkRemoved(bookmark);
}

void CBookmarkListModel::OnFolderDestroyed() {
    SetFolder(nullptr);
}

void CBookmarkListModel::OnUpdateAllViews(int hint) {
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
    if (!m_folder) {
        if (!m_rows.isEmpty())
            SetFolder(nullptr);
        return;
    }
    const QList<CRodoRuveItem*>& now = m_folder->Bookmarks;
    // Compared element by element: QList's own == hands the null data of two empty lists to
    // memcmp.
    if (now.size() == m_rows.size() && std::equal(now.begin(), now.end(), m_rows.begin()))
        return;
    const qsizetype old = m_rows.size();
    if (now.size() > old && std::equal(m_rows.begin(), m_rows.end(), now.begin())) {
        beginInsertRows({}, int(old), int(now.size() - 1));
        m_rows = now;
        m_resultSetValid = false;
        endInsertRows();
    } else if (now.size() == old) {
        Reorder(now);
    } else {
        beginResetModel();
        Disconnect();
        m_rows = now;
        m_hint = 0;
        Connect();
        endResetModel();
        return;
    }
    LinkResultSources();
}

void CBookmarkListModel::Reorder(const QList<CRodoRuveItem*>& rows) {
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Where each bookmark with a persistent index went: one pass over the new order.
    QHash<const CRodoRuveItem*, int> wanted;
    wanted.reserve(before.size());
    for (const QModelIndex& i : before)
        if (const CRodoRuveItem* b = BookmarkAt(i.row()))
            wanted.insert(b, -1);
    for (int row = 0; row < rows.size() && !wanted.isEmpty(); ++row) {
        auto it = wanted.find(rows.at(row));
        if (it != wanted.end())
            it.value() = row;
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before) {
        const int row = wanted.value(BookmarkAt(i.row()), -1);
        after.append(row >= 0 ? index(row, i.column()) : QModelIndex());
    }
    m_rows = rows;
    m_hint = 0;
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool CBookmarkListModel::IsSorted(const CRodoRuveFolder* folder) {
    if (!folder)
        return true;
    const BookmarkCompareFunc compare =
        CRodoRuveItem::CompareFunc(folder->SortColumn, folder->SortAscending);
    if (!compare)
        return true;
    const QList<CRodoRuveItem*>& b = folder->Bookmarks;
    for (qsizetype i = 1; i < b.size(); ++i)
        if (compare(b.at(i - 1), b.at(i)) > 0)
            return false;
    return true;
}

std::size_t CBookmarkListModel::Fingerprint(const QList<CRodoRuveItem*>& bookmarks) {
    // Order-sensitive (FNV-1a over the pointers): another order or other bookmarks change it.
    std::size_t h = 14695981039346656037ULL ^ std::size_t(bookmarks.size());
    for (const CRodoRuveItem* b : bookmarks)
        h = (h ^ reinterpret_cast<std::uintptr_t>(b)) * 1099511628211ULL;
    return h;
}

bool CBookmarkListModel::KnownSorted(const CRodoRuveFolder* folder) const {
    const auto it = m_sorted.constFind(folder);
    if (it == m_sorted.cend())
        return false;
    const SortMemo& memo = **it;
    return memo.column == folder->SortColumn && memo.ascending == folder->SortAscending &&
           memo.fingerprint == Fingerprint(folder->Bookmarks);
}

void CBookmarkListModel::RememberSorted(CRodoRuveFolder* folder) {
    auto memo = std::make_shared<SortMemo>();
    memo->column = folder->SortColumn;
    memo->ascending = folder->SortAscending;
    memo->fingerprint = Fingerprint(folder->Bookmarks);
    // A changed bookmark may belong elsewhere now; a destroyed folder is forgotten.
    memo->changed = folder->BookmarkChanged.connect(
        [this](CRodoRuveFolder* f, CBookmarkEventArgs&) { m_sorted.remove(f); });
    memo->destroyed = folder->FolderDestroyed.connect(
        [this](CRodoRuveFolder* f, CQzEventArgs&) { m_sorted.remove(f); });
    m_sorted.insert(folder, std::move(memo));
}

void CBookmarkListModel::SortIfNeeded(CRodoRuveFolder* folder) {
    if (!folder || KnownSorted(folder))
        return;
    if (!IsSorted(folder))
        folder->SortBookmarks();
    RememberSorted(folder);
}

void CBookmarkListModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= kColumns)
        return;
    const bool ascending = order == Qt::AscendingOrder;
    m_columnAscending[std::size_t(column)] = ascending;
    if (!m_folder)
        return;
    Refresh(); // rows the store added without an event are sorted with the others
    m_folder->SortColumn = column;
    m_folder->SortAscending = ascending;
    m_folder->SortBookmarks();
    RememberSorted(m_folder);
    if (m_folder->Bookmarks.size() == m_rows.size())
        Reorder(m_folder->Bookmarks);
    else
        Refresh();
}

int CBookmarkListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CBookmarkListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QString CBookmarkListModel::ColumnTitle(int column) {
    return column >= 0 && column < kColumns ? QString::fromLatin1(kTitles[column]) : QString();
}

QString CBookmarkListModel::CellText(const CRodoRuveItem* b, int column) const {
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

QVariant CBookmarkListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.parent().isValid())
        return {};
    const CRodoRuveItem* b = BookmarkAt(index.row());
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
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren |
           Qt::ItemIsDragEnabled;
}
