/*
 * Implements a folder node that owns its bookmarks and subfolders and keeps each child's Parent
 * pointing at it. Adding a bookmark indexes its URL in the index of the top folder, or in the
 * document index when the top folder has none. Removing one raises BookmarkRemoved first, then
 * unindexes it and either moves it to a target folder or deletes it. Delete empties the folder
 * recursively, takes it out of its parent's list and deletes the object itself. Bookmark sorting
 * uses collation keys for text columns, std::qsort from 200 bookmarks on, and a stable bubble sort
 * below that. The trash variant always deletes instead of moving.
 */
#include "store/RodoRuveFolder.h"

#include "common/Prompter.h"
#include "common/StringTable.h"
#include "store/BookmarkUrls.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

constexpr int kMsgFoldersAutoSorted = 348;
constexpr int kTrashName = 160;
// From this many bookmarks on the quick sort is used; below it the stable bubble sort.
constexpr qsizetype kQuickSortThreshold = 200;

// Stable bubble sort: each pass runs from the last pair towards the front and swaps neighbours
// only when the comparison is positive; the front boundary advances by one per pass; the sort
// ends after a pass that swapped nothing.
template <typename T, typename Compare> void BubbleSort(std::vector<T>& items, Compare compare) {
    // Example [3, 1, 2] ascending: pass 1 swaps 3 and 1, giving [1, 3, 2]; pass 2 swaps 3 and 2,
    // giving [1, 2, 3]. Because i stops at front - 1 >= 0, the unsigned index never wraps. With 0
    // or 1 items no pass runs.
    const std::size_t n = items.size();
    bool swapped = true;
    for (std::size_t front = 1; front < n && swapped; ++front) {
        swapped = false;
        for (std::size_t i = n - 1; i >= front; --i) {
            if (compare(items[i - 1], items[i]) > 0) {
                std::swap(items[i - 1], items[i]);
                swapped = true;
            }
        }
    }
}

// std::qsort's comparator takes no context, so the bookmark comparison is passed through this
// per-thread variable. Callers save and restore it around each sort.
thread_local BookmarkCompareFunc t_qsortCompare = nullptr;

int QsortCompare(const void* a, const void* b) {
    return t_qsortCompare(*static_cast<CRodoRuveItem* const*>(a),
                          *static_cast<CRodoRuveItem* const*>(b));
}

// Text columns sort by collation keys made once per bookmark: the keys order exactly as the
// column's comparison does, so the result is the same, without collating every pair anew.
struct KeyedEntry {
    CRodoRuveItem* item;
    const QCollatorSortKey* key;
};

thread_local bool t_keyedAscending = true;

// Descending order swaps the operands; the result is reduced to -1, 0 or 1.
int KeyedCompare(const KeyedEntry& a, const KeyedEntry& b) {
    const int r = t_keyedAscending ? a.key->compare(*b.key) : b.key->compare(*a.key);
    return (r > 0) - (r < 0);
}

int KeyedQsortCompare(const void* a, const void* b) {
    return KeyedCompare(*static_cast<const KeyedEntry*>(a), *static_cast<const KeyedEntry*>(b));
}

void SortByTextKeys(QList<CRodoRuveItem*>& bookmarks, int column, bool ascending) {
    const std::size_t n = std::size_t(bookmarks.size());
    std::vector<QCollatorSortKey> keys;
    keys.reserve(n);
    for (const CRodoRuveItem* item : std::as_const(bookmarks))
        keys.push_back(CRodoRuveItem::TextSortKey(item->ColumnText(column)));
    // Each entry points into keys, so keys must not be resized until the results are copied back.
    std::vector<KeyedEntry> entries(n);
    for (std::size_t i = 0; i < n; ++i)
        entries[i] = {bookmarks[qsizetype(i)], &keys[i]};
    const bool saved = t_keyedAscending;
    t_keyedAscending = ascending;
    // std::qsort is not guaranteed stable, so from kQuickSortThreshold bookmarks on equal texts
    // may change order; below it the order of equal texts is kept.
    if (qsizetype(n) >= kQuickSortThreshold)
        std::qsort(entries.data(), n, sizeof(KeyedEntry), &KeyedQsortCompare);
    else
        BubbleSort(entries, &KeyedCompare);
    // The previous direction is restored so that an outer keyed sort on this thread keeps its own.
    t_keyedAscending = saved;
    for (std::size_t i = 0; i < n; ++i)
        bookmarks[qsizetype(i)] = entries[i].item;
}

} // namespace

CRodoRuveFolder::CRodoRuveFolder(const QString& name) : Name(name) {}

CRodoRuveFolder::~CRodoRuveFolder() {
    // Normally Delete has emptied the folder by now. Whatever is left goes the same way, so
    // that listeners and the URL index see every bookmark leave and keep no dangling reference.
    CRodoRuveFolder::RemoveContents(nullptr);
    for (CRodoRuveFolder* folder : std::as_const(Folders))
        delete folder; // only folders that refused to be deleted are left
    Folders.clear();
    if (!Bookmarks.isEmpty()) {
        CBookmarkUrls* index = UrlIndex();
        for (CRodoRuveItem* bookmark : std::as_const(Bookmarks)) {
            if (index)
                index->UnindexBookmark(bookmark);
            delete bookmark;
        }
        Bookmarks.clear();
    }
    // FolderDestroyed is raised last, once every child has gone.
    CQzEventArgs args;
    RaiseFolderDestroyed(args);
}

// Bookmarks go first, then the subfolders one by one through Delete. Each subfolder's
// Delete(target) moves its own bookmarks into the same target, so a moved tree arrives flattened
// and the subfolders are deleted. The first failure stops the work and leaves the remaining
// contents in place.
bool CRodoRuveFolder::RemoveContents(CRodoRuveFolder* target) {
    if (!RemoveBookmarks(0, Bookmarks.size(), target))
        return false;
    while (!Folders.isEmpty()) {
        CRodoRuveFolder* folder = Folders.first();
        folder->Parent = this; // Delete takes it out of this list through its Parent.
        const qsizetype before = Folders.size();
        if (!folder->Delete(target))
            return false;
        if (Folders.size() == before) // never loop on a folder that did not leave the list
            Folders.removeOne(folder);
    }
    return true;
}

// Only Parent is set; bookmarks already inside the added folder are not indexed by this call.
// Returns the new position, or -1 for null.
qsizetype CRodoRuveFolder::AddFolder(CRodoRuveFolder* folder) {
    if (!folder)
        return -1;
    folder->Parent = this;
    Folders.append(folder);
    return Folders.size() - 1;
}

// On success this object is deleted, so the caller's pointer must not be used afterwards. A folder
// missing from its parent's list is still deleted.
bool CRodoRuveFolder::Delete(CRodoRuveFolder* target) {
    if (!RemoveContents(target))
        return false;
    if (Parent) {
        const qsizetype at = Parent->Folders.lastIndexOf(this);
        if (at >= 0)
            Parent->Folders.removeAt(at);
    }
    delete this;
    return true;
}

// The bookmark is indexed before it is appended. The index comes from the top folder, so a folder
// outside the tree uses its own index or the document's.
qsizetype CRodoRuveFolder::AddBookmark(CRodoRuveItem* bookmark) {
    if (!bookmark)
        return -1;
    bookmark->Parent = this;
    if (CBookmarkUrls* index = UrlIndex())
        index->IndexBookmark(bookmark);
    Bookmarks.append(bookmark);
    return Bookmarks.size() - 1;
}

// The removal event runs while the bookmark is still in the folder. nullptr means a listener
// already took it out of the list.
CRodoRuveItem* CRodoRuveFolder::DetachBookmark(qsizetype at, CBookmarkUrls* index) {
    CRodoRuveItem* bookmark = Bookmarks.at(at);
    CBookmarkEventArgs args(bookmark);
    RaiseBookmarkRemoved(args);
    // A listener may have changed the list; find the bookmark again if so.
    if (at >= Bookmarks.size() || Bookmarks.at(at) != bookmark) {
        at = FindBookmark(bookmark);
        if (at < 0)
            return nullptr;
    }
    if (index)
        index->UnindexBookmark(bookmark);
    Bookmarks.removeAt(at);
    return bookmark;
}

// Works from the last position back to first, so positions not yet visited stay valid. Example:
// first 2, count 10, 5 bookmarks: count becomes 3 and positions 4, 3 and 2 go. An empty range
// returns true; a first outside the list returns false.
bool CRodoRuveFolder::RemoveBookmarks(qsizetype first, qsizetype count, CRodoRuveFolder* target) {
    const qsizetype n = Bookmarks.size();
    if (count <= 0 || n == 0)
        return true;
    if (first < 0 || first >= n)
        return false;
    count = std::min(count, n - first);
    CBookmarkUrls* index = UrlIndex();
    for (qsizetype i = first + count - 1; i >= first; --i) {
        // Listeners may have shortened the list; positions now past its end are skipped.
        if (i >= Bookmarks.size())
            continue;
        CRodoRuveItem* bookmark = DetachBookmark(i, index);
        if (!bookmark)
            continue;
        if (target)
            target->AddBookmark(bookmark);
        else
            delete bookmark;
    }
    // Releases the capacity freed by the removals.
    Bookmarks.squeeze();
    return true;
}

void CRodoRuveFolder::RaiseBookmarkChanged(CBookmarkEventArgs& args) {
    BookmarkChanged(this, args);
}

void CRodoRuveFolder::RaiseBookmarkRemoved(CBookmarkEventArgs& args) {
    BookmarkRemoved(this, args);
}

void CRodoRuveFolder::RaiseBookmarkVisited(CBookmarkEventArgs& args) {
    BookmarkVisited(this, args);
}

void CRodoRuveFolder::RaiseFolderDestroyed(CQzEventArgs& args) {
    FolderDestroyed(this, args);
}

// The pointer overloads wrap the bookmark in event arguments and forward to the overloads above.
void CRodoRuveFolder::RaiseBookmarkChanged(CRodoRuveItem* bookmark) {
    CBookmarkEventArgs args(bookmark);
    RaiseBookmarkChanged(args);
}

void CRodoRuveFolder::RaiseBookmarkRemoved(CRodoRuveItem* bookmark) {
    CBookmarkEventArgs args(bookmark);
    RaiseBookmarkRemoved(args);
}

void CRodoRuveFolder::RaiseBookmarkVisited(CRodoRuveItem* bookmark) {
    CBookmarkEventArgs args(bookmark);
    RaiseBookmarkVisited(args);
}

// Returns the first subfolder whose name compares equal under CompareText.
CRodoRuveFolder* CRodoRuveFolder::FindSubfolder(const QString& name) const {
    for (CRodoRuveFolder* folder : Folders)
        if (CRodoRuveItem::CompareText(folder->Name, name) == 0)
            return folder;
    return nullptr;
}

// Example: root "Root", then "A", then "B", with separator "/": from B this gives "Root/A/B", or
// "/A/B" without the root. The root's name is never prefixed with the separator.
QString CRodoRuveFolder::Path(const QString& separator, bool includeRoot) const {
    QStringList parts;
    for (const CRodoRuveFolder* folder = this; folder; folder = folder->Parent) {
        if (folder->Parent)
            parts.prepend(separator + folder->Name);
        else if (includeRoot)
            parts.prepend(folder->Name);
    }
    return parts.join(QString());
}

// Counts every folder below this one, not this folder itself.
int CRodoRuveFolder::CountFolders() const {
    int count = 0;
    for (const CRodoRuveFolder* folder : Folders)
        count += 1 + folder->CountFolders();
    return count;
}

int CRodoRuveFolder::CountBookmarks() const {
    int count = int(Bookmarks.size());
    for (const CRodoRuveFolder* folder : Folders)
        count += folder->CountBookmarks();
    return count;
}

// Text columns that IdentifyCompareFunc recognises sort by keys; other comparisons go to qsort or
// the bubble sort by count. After a CustomOrder sort the values are renumbered to match positions,
// e.g. 3 bookmarks descending get 2, 1, 0.
void CRodoRuveFolder::SortBookmarks(BookmarkCompareFunc compare) {
    if (!compare)
        return;
    const qsizetype n = Bookmarks.size();
    int column = -1;
    bool ascending = true;
    const bool known = CRodoRuveItem::IdentifyCompareFunc(compare, column, ascending);
    if (n >= 2 && known && CRodoRuveItem::IsTextColumn(column)) {
        SortByTextKeys(Bookmarks, column, ascending);
    } else if (n >= kQuickSortThreshold) {
        BookmarkCompareFunc saved = t_qsortCompare;
        t_qsortCompare = compare;
        std::qsort(Bookmarks.data(), std::size_t(n), sizeof(CRodoRuveItem*), &QsortCompare);
        t_qsortCompare = saved;
    } else if (n >= 2) {
        // The bubble sort works on a std::vector, so the pointers are copied out and back.
        std::vector<CRodoRuveItem*> items(Bookmarks.begin(), Bookmarks.end());
        BubbleSort(items, compare);
        std::copy(items.begin(), items.end(), Bookmarks.begin());
    }
    if (known && column == BookmarkColumn::CustomOrder) {
        for (qsizetype i = 0; i < n; ++i)
            Bookmarks[i]->CustomOrder = qint32(ascending ? i : n - 1 - i);
    }
}

void CRodoRuveFolder::SortBookmarks() {
    SortBookmarks(CRodoRuveItem::CompareFunc(SortColumn, SortAscending));
}

// Only records the column and direction on this folder and every folder below it; nothing is
// re-sorted until SortBookmarks runs.
void CRodoRuveFolder::ApplySort(int column, bool ascending) {
    SortColumn = column;
    SortAscending = ascending;
    for (CRodoRuveFolder* folder : std::as_const(Folders))
        folder->ApplySort(column, ascending);
}

// Searches from the end; returns -1 when the bookmark is not in this folder.
qsizetype CRodoRuveFolder::FindBookmark(const CRodoRuveItem* bookmark) const {
    for (qsizetype i = Bookmarks.size() - 1; i >= 0; --i)
        if (Bookmarks.at(i) == bookmark)
            return i;
    return -1;
}

// Makes each subfolder's CustomPosition equal to its index in Folders.
void CRodoRuveFolder::RenumberPositions() {
    for (qsizetype i = 0; i < Folders.size(); ++i)
        Folders[i]->CustomPosition = qint32(i);
}

// Works on a copy, and the stable sorts keep list order for equal names or positions.
QList<CRodoRuveFolder*> CRodoRuveFolder::SubfoldersInDisplayOrder(bool sortByName) const {
    QList<CRodoRuveFolder*> folders = Folders;
    if (sortByName)
        std::stable_sort(folders.begin(), folders.end(),
                         [](const CRodoRuveFolder* a, const CRodoRuveFolder* b) {
                             return CRodoRuveItem::CompareText(a->Name, b->Name) < 0;
                         });
    else
        std::stable_sort(folders.begin(), folders.end(),
                         [](const CRodoRuveFolder* a, const CRodoRuveFolder* b) {
                             return a->CustomPosition < b->CustomPosition;
                         });
    return folders;
}

// While folders are sorted by name automatically, the user is warned and nothing changes.
// Otherwise Folders is reordered by name and positions are renumbered to match.
bool CRodoRuveFolder::SortSubfoldersByName(bool autoSortByName, IPrompter* prompter) {
    if (autoSortByName) {
        if (prompter)
            prompter->Ask(kMsgFoldersAutoSorted, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    Folders = SubfoldersInDisplayOrder(true);
    RenumberPositions();
    return true;
}

CRodoRuveFolder* CRodoRuveFolder::TopFolder() {
    CRodoRuveFolder* folder = this;
    while (folder->Parent)
        folder = folder->Parent;
    return folder;
}

const CRodoRuveFolder* CRodoRuveFolder::TopFolder() const {
    const CRodoRuveFolder* folder = this;
    while (folder->Parent)
        folder = folder->Parent;
    return folder;
}

bool CRodoRuveFolder::IsWithin(const CRodoRuveFolder* folder) const {
    for (const CRodoRuveFolder* f = this; f; f = f->Parent)
        if (f == folder)
            return true;
    return false;
}

// The top folder's own index wins; the document-wide index is the fallback.
CBookmarkUrls* CRodoRuveFolder::UrlIndex() const {
    const CRodoRuveFolder* top = TopFolder();
    return top->m_urlIndex ? top->m_urlIndex : CBookmarkUrls::DocumentIndex();
}

// CTrashFolder

CTrashFolder::CTrashFolder(const QString& name)
    : CRodoRuveFolder(name.isEmpty() ? StringTable::Text(kTrashName) : name) {
    // An empty name takes the trash name from the string table.
    Capabilities = FolderCaps::Trash;
}

// The target is ignored, so the contents of a deleted trash folder are always deleted, never
// moved.
bool CTrashFolder::Delete(CRodoRuveFolder* /*target*/) {
    return CRodoRuveFolder::Delete(nullptr);
}

bool CTrashFolder::RemoveBookmarks(qsizetype first, qsizetype count, CRodoRuveFolder* /*target*/) {
    // Bookmarks removed from the trash are always deleted, even when a target folder is passed.
    return CRodoRuveFolder::RemoveBookmarks(first, count, nullptr);
}
