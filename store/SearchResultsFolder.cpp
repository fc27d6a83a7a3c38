/*
 * Shows references to bookmarks found by a search while they stay in their real folders. Link
 * counts results per real folder and connects to that folder's change and removal signals only for
 * its first result. DropResult and Unlink undo one count each, using the folder m_sourceOf
 * recorded at link time, and disconnect when a folder has no results left.
 */
#include "store/SearchResultsFolder.h"

#include "common/StringTable.h"

#include <algorithm>

namespace {
constexpr int kSearchResultsName = 159;
}

CSearchResultsFolder::CSearchResultsFolder(const QString& name)
    : CFolder(name.isEmpty() ? StringTable::Text(kSearchResultsName) : name) {
    Capabilities = FolderCaps::SearchResults;
}

CSearchResultsFolder::~CSearchResultsFolder() {
    // The results are references: the base destructor must not destroy them.
    ClearResults();
}

bool CSearchResultsFolder::RemoveContents(CFolder* /*target*/) {
    return false;
}

bool CSearchResultsFolder::Delete(CFolder* /*target*/) {
    return false;
}

qsizetype CSearchResultsFolder::AddBookmark(CBookmark* bookmark) {
    if (!bookmark)
        return -1;
    AppendBookmark(bookmark);
    Link(bookmark);
    return Bookmarks.size() - 1;
}

void CSearchResultsFolder::AddResults(const QList<CBookmark*>& bookmarks) {
    QList<CBookmark*> results;
    results.reserve(bookmarks.size());
    for (CBookmark* b : bookmarks)
        if (b)
            results.append(b);
    if (results.isEmpty())
        return;
    // Example: 3 results shown and 2 new ones give the range 3 to 4, both ends included.
    CRangeEventArgs range(Bookmarks.size(), Bookmarks.size() + results.size() - 1);
    BeforeBookmarksInserted(this, range);
    Bookmarks.append(results);
    for (CBookmark* b : std::as_const(results))
        Link(b);
    AfterBookmarksInserted(this, range);
}

void CSearchResultsFolder::Link(CBookmark* bookmark) {
    // A bookmark with no Parent is shown but not followed and gets no m_sourceOf entry.
    if (CFolder* source = bookmark->Parent) {
        SourceLink& link = m_sources[source];
        // The count is tested before the increment, so only a folder's first result connects; the
        // lambdas capture this, so ClearResults must disconnect before the folder is destroyed.
        if (link.results++ == 0) {
            link.changed =
                source->BookmarkChanged.connect([this](CFolder* folder, CBookmarkEventArgs& args) {
                    OnSourceBookmarkChanged(folder, args);
                });
            link.removed =
                source->BookmarkRemoved.connect([this](CFolder* folder, CBookmarkEventArgs& args) {
                    OnSourceBookmarkRemoved(folder, args);
                });
        }
        m_sourceOf.insert(bookmark, source);
    }
}

bool CSearchResultsFolder::RemoveBookmarks(qsizetype first, qsizetype count, CFolder* target) {
    const qsizetype n = Bookmarks.size();
    if (count <= 0 || n == 0)
        return true;
    if (first < 0 || first >= n)
        return false;
    // Example: 5 results, first 3, count 10 gives count 2.
    count = std::min(count, n - first);
    // Each removal from the real folder drops the result, so the position stays at first.
    for (qsizetype done = 0; done < count && first < Bookmarks.size(); ++done) {
        CBookmark* bookmark = Bookmarks.at(first);
        CBookmarkEventArgs args(bookmark);
        RaiseBookmarkRemoved(args);
        CFolder* source = bookmark->Parent;
        const qsizetype at = source ? source->FindBookmark(bookmark) : -1;
        if (at >= 0)
            source->RemoveBookmarks(at, 1, target);
        // A result whose real folder did not drop it (it was not found there) is dropped here.
        if (first < Bookmarks.size() && Bookmarks.at(first) == bookmark)
            DropResult(first);
    }
    return true;
}

void CSearchResultsFolder::OnSourceBookmarkChanged(CFolder* source, CBookmarkEventArgs& args) {
    // As often as results share the real folder, as if each result had its own connection.
    const int times = m_sources.value(source).results;
    for (int i = 0; i < times; ++i)
        RaiseBookmarkChanged(args);
}

void CSearchResultsFolder::OnSourceBookmarkRemoved(CFolder* /*source*/, CBookmarkEventArgs& args) {
    // Only the last matching occurrence is dropped, undoing one of the counts Link made.
    for (qsizetype i = Bookmarks.size() - 1; i >= 0; --i) {
        if (Bookmarks.at(i) == args.Bookmark) {
            DropResult(i);
            return;
        }
    }
}

void CSearchResultsFolder::SortByText(int column, bool ascending) {
    m_textRanks.Sort(Bookmarks, column, ascending);
}

void CSearchResultsFolder::ClearResults() {
    for (SourceLink& link : m_sources) {
        link.changed.disconnect();
        link.removed.disconnect();
    }
    m_sources.clear();
    m_sourceOf.clear();
    RemoveAllBookmarks();
}

void CSearchResultsFolder::Unlink(CFolder* source) {
    auto it = m_sources.find(source);
    if (it == m_sources.end())
        return;
    // At zero no result from this folder remains, so both connections go with its entry.
    if (--it->results <= 0) {
        it->changed.disconnect();
        it->removed.disconnect();
        m_sources.erase(it);
    }
}

void CSearchResultsFolder::DropResult(qsizetype index) {
    // Results of the same bookmark came from the same real folder: any entry goes.
    auto it = m_sourceOf.find(Bookmarks.at(index));
    if (it != m_sourceOf.end()) {
        CFolder* source = it.value();
        m_sourceOf.erase(it);
        Unlink(source);
    }
    RemoveBookmarkAt(index);
}
