#include "store/SearchResultsFolder.h"

#include "common/StringTable.h"

#include <algorithm>

namespace {
constexpr int kSearchResultsName = 159;
}

CSearchResultsFolder::CSearchResultsFolder(const QString& name)
    : CRodoRuveFolder(name.isEmpty() ? StringTable::Text(kSearchResultsName) : name) {
    Capabilities = FolderCaps::SearchResults;
}

CSearchResultsFolder::~CSearchResultsFolder() {
    // The results are references: the base destructor must not destroy them.
    ClearResults();
}

bool CSearchResultsFolder::RemoveContents(CRodoRuveFolder* /*target*/) {
    return false;
}

bool CSearchResultsFolder::Delete(CRodoRuveFolder* /*target*/) {
    return false;
}

qsizetype CSearchResultsFolder::AddBookmark(CRodoRuveItem* bookmark) {
    if (!bookmark)
        return -1;
    Bookmarks.append(bookmark);
    ResultConnections pair;
    if (CRodoRuveFolder* source = bookmark->Parent) {
        pair.changed = source->BookmarkChanged.connect(
            [this](CRodoRuveFolder* folder, CBookmarkEventArgs& args) {
                OnSourceBookmarkChanged(folder, args);
            });
        pair.removed = source->BookmarkRemoved.connect(
            [this](CRodoRuveFolder* folder, CBookmarkEventArgs& args) {
                OnSourceBookmarkRemoved(folder, args);
            });
    }
    m_connections.insert(bookmark, pair);
    return Bookmarks.size() - 1;
}

bool CSearchResultsFolder::RemoveBookmarks(qsizetype first, qsizetype count,
                                           CRodoRuveFolder* target) {
    const qsizetype n = Bookmarks.size();
    if (count <= 0 || n == 0)
        return true;
    if (first < 0 || first >= n)
        return false;
    count = std::min(count, n - first);
    // Each removal from the real folder drops the result, so the position stays at first.
    for (qsizetype done = 0; done < count && first < Bookmarks.size(); ++done) {
        CRodoRuveItem* bookmark = Bookmarks.at(first);
        CBookmarkEventArgs args(bookmark);
        RaiseBookmarkRemoved(args);
        CRodoRuveFolder* source = bookmark->Parent;
        const qsizetype at = source ? source->FindBookmark(bookmark) : -1;
        if (at >= 0)
            source->RemoveBookmarks(at, 1, target);
        // A result whose real folder did not drop it (it was not found there) is dropped here.
        if (first < Bookmarks.size() && Bookmarks.at(first) == bookmark)
            DropResult(first);
    }
    return true;
}

void CSearchResultsFolder::OnSourceBookmarkChanged(CRodoRuveFolder* /*source*/,
                                                   CBookmarkEventArgs& args) {
    RaiseBookmarkChanged(args);
}

void CSearchResultsFolder::OnSourceBookmarkRemoved(CRodoRuveFolder* /*source*/,
                                                   CBookmarkEventArgs& args) {
    for (qsizetype i = Bookmarks.size() - 1; i >= 0; --i) {
        if (Bookmarks.at(i) == args.Bookmark) {
            DropResult(i);
            return;
        }
    }
}

void CSearchResultsFolder::ClearResults() {
    for (ResultConnections& pair : m_connections) {
        pair.changed.disconnect();
        pair.removed.disconnect();
    }
    m_connections.clear();
    Bookmarks.clear();
}

void CSearchResultsFolder::DropResult(qsizetype index) {
    // Results of the same bookmark hold equal pairs (the same real folder): any one goes.
    auto it = m_connections.find(Bookmarks.at(index));
    if (it != m_connections.end()) {
        it->changed.disconnect();
        it->removed.disconnect();
        m_connections.erase(it);
    }
    Bookmarks.removeAt(index);
}
