/*
 * Runs one duplicate URL check and keeps its groups current while the tree changes. The factories
 * build a source index (from given bookmarks, a folder, or a temporary bookmark carrying one URL)
 * and hand it to the checker, and the constructors connect to the events of every folder under the
 * first root. Fill walks the checker's groups and counts rows per watched folder. OnChanged
 * re-indexes a changed bookmark and refills, while OnRemoved drops rows and whole groups without a
 * full walk. Both report to the window through Refilled and RowsRemoved.
 */
#include "store/DuplicateCheck.h"

#include "store/Bookmark.h"
#include "store/Folder.h"

#include <algorithm>

CDuplicateCheck::CDuplicateCheck(CFolder* firstRoot) : m_checker(firstRoot) {
    WatchTree(firstRoot);
}

CDuplicateCheck::CDuplicateCheck(CFolder* firstRoot, std::unique_ptr<CBookmarkUrls> source,
                                 std::unique_ptr<CBookmark> temporary)
    : m_checker(firstRoot), m_source(std::move(source)), m_temporary(std::move(temporary)) {
    // The checker gets a raw pointer; m_source owns the index for the lifetime of this object.
    m_checker.SetSourceIndex(m_source.get());
    WatchTree(firstRoot);
    // Bookmarks of the source that lie outside the tree (a selection in the Search Results
    // folder shows bookmarks of the tree, but be safe) are watched in their own folders.
    for (auto it = m_source->begin(); it != m_source->end(); ++it)
        for (CBookmark* bookmark : it.value())
            if (bookmark->Parent)
                Watch(bookmark->Parent);
}

std::unique_ptr<CDuplicateCheck>
CDuplicateCheck::ForBookmarks(CFolder* firstRoot, const std::vector<CBookmark*>& bookmarks) {
    // An empty selection gives no check at all, so callers must handle a null result.
    if (bookmarks.empty())
        return nullptr;
    auto source = std::make_unique<CBookmarkUrls>();
    for (CBookmark* bookmark : bookmarks)
        source->IndexBookmark(bookmark);
    // The constructor taking a source is private, so std::make_unique cannot reach it; the static
    // member calls new itself.
    return std::unique_ptr<CDuplicateCheck>(new CDuplicateCheck(firstRoot, std::move(source)));
}

std::unique_ptr<CDuplicateCheck> CDuplicateCheck::ForFolder(CFolder* firstRoot, CFolder* folder,
                                                            bool subfolders) {
    if (!folder)
        return nullptr;
    auto source = std::make_unique<CBookmarkUrls>();
    source->IndexFolder(folder, subfolders);
    return std::unique_ptr<CDuplicateCheck>(new CDuplicateCheck(firstRoot, std::move(source)));
}

std::unique_ptr<CDuplicateCheck> CDuplicateCheck::ForUrl(CFolder* firstRoot, const QString& url) {
    // The temporary bookmark has no Parent, so Fill lists it in its group but gives it no watch or
    // row count; m_temporary keeps it alive as long as the source index names it.
    auto temporary = std::make_unique<CBookmark>(url);
    auto source = std::make_unique<CBookmarkUrls>();
    source->IndexBookmark(temporary.get());
    return std::unique_ptr<CDuplicateCheck>(
        new CDuplicateCheck(firstRoot, std::move(source), std::move(temporary)));
}

CDuplicateCheck::~CDuplicateCheck() {
    // The connections go first, so that no event reaches a half-destroyed check.
    m_watches.clear();
}

void CDuplicateCheck::WatchTree(CFolder* folder) {
    if (!folder)
        return;
    // A folder is connected before its subfolders; Watch ignores a folder already in the map.
    Watch(folder);
    for (CFolder* sub : folder->Folders)
        WatchTree(sub);
}

void CDuplicateCheck::Watch(CFolder* folder) {
    // A folder can be reached twice (by the tree walk, through a source bookmark, or again by
    // Fill); keeping a single CWatch per folder stops each event from being handled twice.
    if (m_watches.count(folder))
        return;
    // The scoped connections disconnect when the CWatch is erased or the map is cleared.
    CWatch& w = m_watches[folder];
    w.Changed = folder->BookmarkChanged.connect(
        [this](CFolder* f, CBookmarkEventArgs& args) { OnChanged(f, args.Bookmark); });
    w.Removed = folder->BookmarkRemoved.connect(
        [this](CFolder* f, CBookmarkEventArgs& args) { OnRemoved(f, args.Bookmark); });
    // Once the folder is destroyed its entry goes, so the map never keeps a dead folder's pointer.
    w.Destroyed =
        folder->FolderDestroyed.connect([this](CFolder* f, CEventArgs&) { m_watches.erase(f); });
}

void CDuplicateCheck::Fill() {
    // Every Rows count restarts at zero and is recounted below; a folder left at zero makes
    // OnChanged ignore its changes.
    m_groups.clear();
    for (auto& [folder, watch] : m_watches)
        watch.Rows = 0;
    m_checker.StartWalk();
    while (const CBookmarkUrls::Array* group = m_checker.NextGroup()) {
        if (group->isEmpty())
            continue;
        CGroup g;
        g.Url = group->first()->Url();
        g.IsFile = g.Url.startsWith(QLatin1String("file://"), Qt::CaseInsensitive);
        g.Bookmarks.assign(group->begin(), group->end());
        for (CBookmark* bookmark : g.Bookmarks) {
            if (!bookmark->Parent)
                continue;
            Watch(bookmark->Parent);
            // Example: a group with two bookmarks in folder A and one in folder B adds 2 to A's
            // Rows and 1 to B's.
            ++m_watches[bookmark->Parent].Rows;
        }
        m_groups.push_back(std::move(g));
    }
}

int CDuplicateCheck::GroupOf(const CBookmark* bookmark) const {
    // Linear search over every group's list; a bookmark is expected in one group at most, and the
    // first match wins.
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        const auto& list = m_groups[i].Bookmarks;
        if (std::find(list.begin(), list.end(), bookmark) != list.end())
            return int(i);
    }
    return -1;
}

bool CDuplicateCheck::MoveToTrash(CBookmark* bookmark, CFolder* trash) {
    CFolder* folder = bookmark ? bookmark->Parent : nullptr;
    // A bookmark in Deleted Bookmarks is deleted already: "moving" it there again would take
    // it out of the trash, which destroys what leaves it.
    if (!folder || (trash && folder->IsWithin(trash)))
        return false;
    // FindBookmark gives a negative index when the folder does not list the bookmark, and nothing
    // is moved then.
    const qsizetype at = folder->FindBookmark(bookmark);
    return at >= 0 && folder->RemoveBookmarks(at, 1, trash);
}

void CDuplicateCheck::Unindex(CBookmark* bookmark) {
    CBookmarkUrls* source = m_checker.SourceIndex();
    CBookmarkUrls* lookup = m_checker.LookupIndex();
    // Source and lookup can be the same index; the second call is skipped then, so a bookmark is
    // not unindexed twice.
    if (source)
        source->UnindexBookmark(bookmark);
    if (lookup && lookup != source)
        lookup->UnindexBookmark(bookmark);
}

void CDuplicateCheck::Reindex(CBookmark* bookmark) {
    // Unindexing first removes any entry under the old URL, so the bookmark is indexed only once
    // and under its current URL.
    Unindex(bookmark);
    CBookmarkUrls* source = m_checker.SourceIndex();
    CBookmarkUrls* lookup = m_checker.LookupIndex();
    if (source)
        source->IndexBookmark(bookmark);
    if (lookup && lookup != source)
        lookup->IndexBookmark(bookmark);
}

void CDuplicateCheck::OnChanged(CFolder* folder, CBookmark* bookmark) {
    auto it = m_watches.find(folder);
    // Changes in folders with no rows are ignored, because no group member lives there.
    if (!bookmark || it == m_watches.end() || it->second.Rows == 0)
        return;
    Reindex(bookmark);
    // A full refill is needed because a changed URL can move the bookmark into another group or
    // out of all groups.
    Fill();
    if (Refilled)
        Refilled();
}

bool CDuplicateCheck::DropRow(CBookmark* bookmark, int group) {
    if (group < 0)
        return false;
    auto& list = m_groups[std::size_t(group)].Bookmarks;
    const auto at = std::find(list.begin(), list.end(), bookmark);
    if (at == list.end())
        return false;
    list.erase(at);
    // The row count of the bookmark's folder goes down by one but never below zero.
    if (bookmark->Parent) {
        auto w = m_watches.find(bookmark->Parent);
        if (w != m_watches.end() && w->second.Rows > 0)
            --w->second.Rows;
    }
    // Leaving the indexes keeps a later Fill or Lookup from finding the dropped bookmark again.
    Unindex(bookmark);
    return true;
}

void CDuplicateCheck::OnRemoved(CFolder*, CBookmark* bookmark) {
    if (!bookmark)
        return;
    const int group = GroupOf(bookmark);
    if (group < 0) {
        // No row: the bookmark only leaves the indexes, so that they never keep a bookmark that
        // is gone.
        Unindex(bookmark);
        return;
    }
    std::vector<CBookmark*> removed{bookmark};
    // DropRow has already unindexed the bookmark, so the lookup below counts only the bookmarks
    // that remain under its URL.
    DropRow(bookmark, group);
    const CBookmarkUrls* lookup = m_checker.LookupIndex();
    const CBookmarkUrls::Array* rest = lookup ? lookup->Lookup(bookmark->Url()) : nullptr;
    const qsizetype restCount = rest ? rest->size() : 0;
    // Example: in a group of two, removing one leaves restCount 1, so the survivor loses its row
    // as well; in a group of three, restCount is 2 and the group stays.
    CBookmark* last = restCount == 1 ? rest->first() : nullptr;
    if (last && DropRow(last, group))
        removed.push_back(last);
    CGroup& g = m_groups[std::size_t(group)];
    // A group goes when at most one bookmark with its URL remains indexed, or when it has no rows
    // left.
    const bool groupGone = restCount <= 1 || g.Bookmarks.empty();
    if (groupGone) {
        // A copy is taken because DropRow erases from g.Bookmarks during the loop.
        const std::vector<CBookmark*> others = g.Bookmarks;
        for (CBookmark* other : others)
            if (DropRow(other, group))
                removed.push_back(other);
        // Erasing shifts every later group down by one, so group indexes the window keeps past
        // this one change.
        m_groups.erase(m_groups.begin() + group);
    }
    if (RowsRemoved)
        RowsRemoved(removed, groupGone);
}
