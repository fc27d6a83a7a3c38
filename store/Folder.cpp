/*
 * Keeps a folder's bookmarks and subfolders in two lists and changes them only between a Before
 * and an After event naming the affected positions, so listeners can follow each insertion,
 * removal, move and reorder. Bookmarks entering or leaving are also added to or dropped from the
 * URL index of the folder's top folder, or the document-wide one. Deleting a folder empties it
 * first: its bookmarks go to a target or are destroyed, its subfolders are deleted the same way,
 * and the trash always destroys. Take and Insert move runs or subtrees out and back in without
 * destroying them.
 */
#include "store/Folder.h"

#include "common/Prompter.h"
#include "common/StringTable.h"
#include "store/BookmarkUrls.h"
#include "store/ItemIds.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Message id passed to the prompter when SortSubfoldersByName refuses; kTrashName is the string id
// of the trash folder's default name.
constexpr int kMsgFoldersAutoSorted = 348;
constexpr int kTrashName = 160;
// From this many bookmarks on the quick sort is used; below it the stable bubble sort.
constexpr qsizetype kQuickSortThreshold = 200;

// Stable bubble sort: each pass runs from the last pair towards the front and swaps neighbours
// only when the comparison is positive; the front boundary advances by one per pass; the sort
// ends after a pass that swapped nothing.
template <typename T, typename Compare> void BubbleSort(std::vector<T>& items, Compare compare) {
    const std::size_t n = items.size();
    bool swapped = true;
    for (std::size_t front = 1; front < n && swapped; ++front) {
        swapped = false;
        // i is unsigned, so the loop depends on front being at least 1: at i == front - 1 the
        // condition fails before i could wrap below zero. For [3,1,2] ascending, pass one leaves
        // (1,2) alone and swaps (3,1) to give [1,3,2]; pass two swaps to [1,2,3]; then front
        // reaches n and the sort ends.
        for (std::size_t i = n - 1; i >= front; --i) {
            if (compare(items[i - 1], items[i]) > 0) {
                std::swap(items[i - 1], items[i]);
                swapped = true;
            }
        }
    }
}

// std::qsort takes a plain function pointer with no context, so the comparison to use is passed
// through this per-thread variable, saved and restored around each sort.
thread_local BookmarkCompareFunc t_qsortCompare = nullptr;

int QsortCompare(const void* a, const void* b) {
    // The array holds CBookmark pointers, so each element address points to a pointer.
    return t_qsortCompare(*static_cast<CBookmark* const*>(a), *static_cast<CBookmark* const*>(b));
}

// Text columns sort by collation keys made once per bookmark: the keys order exactly as the
// column's comparison does, so the result is the same, without collating every pair anew.
struct KeyedEntry {
    CBookmark* item;
    const QCollatorSortKey* key;
};

thread_local bool t_keyedAscending = true;

// Reduces the key comparison to -1, 0 or 1; descending order swaps the operands instead of
// negating, so keys a < b give -1 ascending and 1 descending.
int KeyedCompare(const KeyedEntry& a, const KeyedEntry& b) {
    const int r = t_keyedAscending ? a.key->compare(*b.key) : b.key->compare(*a.key);
    return (r > 0) - (r < 0);
}

int KeyedQsortCompare(const void* a, const void* b) {
    return KeyedCompare(*static_cast<const KeyedEntry*>(a), *static_cast<const KeyedEntry*>(b));
}

// Makes one key per bookmark from its column text, pairs each bookmark with its key, sorts the
// pairs, and writes the bookmarks back in the new order; the list keeps its size.
void SortByTextKeys(QList<CBookmark*>& bookmarks, int column, bool ascending) {
    const std::size_t n = std::size_t(bookmarks.size());
    std::vector<QCollatorSortKey> keys;
    keys.reserve(n);
    for (const CBookmark* item : std::as_const(bookmarks))
        keys.push_back(CBookmark::TextSortKey(item->ColumnText(column)));
    std::vector<KeyedEntry> entries(n);
    for (std::size_t i = 0; i < n; ++i)
        entries[i] = {bookmarks[qsizetype(i)], &keys[i]};
    // Saved and restored so that a sort nested inside another on this thread leaves the outer
    // direction intact.
    const bool saved = t_keyedAscending;
    t_keyedAscending = ascending;
    if (qsizetype(n) >= kQuickSortThreshold)
        std::qsort(entries.data(), n, sizeof(KeyedEntry), &KeyedQsortCompare);
    else
        BubbleSort(entries, &KeyedCompare);
    t_keyedAscending = saved;
    for (std::size_t i = 0; i < n; ++i)
        bookmarks[qsizetype(i)] = entries[i].item;
}

} // namespace

CFolder::CFolder(const QString& name) : Uid(ItemIds::NewId()), Name(name) {}

CFolder::~CFolder() {
    // Normally Delete has emptied the folder by now. Whatever is left goes the same way, so
    // that listeners and the URL index see every bookmark leave and keep no dangling reference.
    CFolder::RemoveContents(nullptr);
    if (!Folders.isEmpty()) {
        // Only folders that refused to be deleted are left.
        const QList<CFolder*> left = Folders;
        // One range, 0..size-1, for the whole list, announced before the folders are deleted so
        // listeners drop them while they still exist.
        CRangeEventArgs range(0, Folders.size() - 1);
        BeforeFoldersRemoved(this, range);
        Folders.clear();
        AfterFoldersRemoved(this, range);
        for (CFolder* folder : left)
            delete folder;
    }
    if (!Bookmarks.isEmpty()) {
        const QList<CBookmark*> left = Bookmarks;
        RemoveAllBookmarks();
        // Looked up once; each remaining bookmark leaves the index before it is deleted.
        CBookmarkUrls* index = UrlIndex();
        for (CBookmark* bookmark : left) {
            if (index)
                index->UnindexBookmark(bookmark);
            delete bookmark;
        }
    }
    // Raised last, once both lists are empty.
    CEventArgs args;
    RaiseFolderDestroyed(args);
}

// Bookmarks are handled first, all at once, then subfolders one at a time from the front, each
// deleted with the same target. So a subfolder's bookmarks also end up in target or destroyed,
// while the subfolders themselves are destroyed. The first part that refuses stops this with false
// and leaves the rest in place.
bool CFolder::RemoveContents(CFolder* target) {
    if (!RemoveBookmarks(0, Bookmarks.size(), target))
        return false;
    while (!Folders.isEmpty()) {
        CFolder* folder = Folders.first();
        folder->Parent = this; // Delete takes it out of this list through its Parent.
        const qsizetype before = Folders.size();
        if (!folder->Delete(target))
            return false;
        if (Folders.size() == before) { // never loop on a folder that did not leave the list
            const qsizetype at = Folders.indexOf(folder);
            if (at >= 0)
                RemoveFolderAt(at);
        }
    }
    return true;
}

// Appends the folder and makes this its parent; returns the new position, or -1 for null. Unlike
// InsertFolder, it does not add the subtree's bookmarks to the URL index.
qsizetype CFolder::AddFolder(CFolder* folder) {
    if (!folder)
        return -1;
    folder->Parent = this;
    const qsizetype at = Folders.size();
    CRangeEventArgs range(at, at);
    BeforeFoldersInserted(this, range);
    Folders.append(folder);
    AfterFoldersInserted(this, range);
    return at;
}

// On success the folder is destroyed, and the caller must not touch it afterwards. It is taken out
// of the parent's list first, found with lastIndexOf; a folder the parent does not list is simply
// destroyed.
bool CFolder::Delete(CFolder* target) {
    if (!RemoveContents(target))
        return false;
    if (Parent) {
        const qsizetype at = Parent->Folders.lastIndexOf(this);
        if (at >= 0)
            Parent->RemoveFolderAt(at);
    }
    delete this;
    return true;
}

// Indexes before appending, so the bookmark is already in the URL index when the insertion events
// fire; returns its position, or -1 for null.
qsizetype CFolder::AddBookmark(CBookmark* bookmark) {
    if (!bookmark)
        return -1;
    bookmark->Parent = this;
    if (CBookmarkUrls* index = UrlIndex())
        index->IndexBookmark(bookmark);
    AppendBookmark(bookmark);
    return Bookmarks.size() - 1;
}

void CFolder::AppendBookmark(CBookmark* bookmark) {
    const qsizetype at = Bookmarks.size();
    CRangeEventArgs range(at, at);
    BeforeBookmarksInserted(this, range);
    Bookmarks.append(bookmark);
    AfterBookmarksInserted(this, range);
}

void CFolder::RemoveBookmarkAt(qsizetype at) {
    CRangeEventArgs range(at, at);
    BeforeBookmarksRemoved(this, range);
    Bookmarks.removeAt(at);
    AfterBookmarksRemoved(this, range);
}

void CFolder::RemoveAllBookmarks() {
    if (Bookmarks.isEmpty())
        return;
    CRangeEventArgs range(0, Bookmarks.size() - 1);
    BeforeBookmarksRemoved(this, range);
    Bookmarks.clear();
    AfterBookmarksRemoved(this, range);
}

void CFolder::RemoveFolderAt(qsizetype at) {
    CRangeEventArgs range(at, at);
    BeforeFoldersRemoved(this, range);
    Folders.removeAt(at);
    AfterFoldersRemoved(this, range);
}

// Takes the non-null entries as one run at the end with a single pair of events: three bookmarks
// and a null adopted by a folder of five give range 5..7. The URL index is not updated here.
void CFolder::AdoptBookmarks(const QList<CBookmark*>& bookmarks) {
    QList<CBookmark*> adopted;
    for (CBookmark* b : bookmarks)
        if (b)
            adopted.append(b);
    if (adopted.isEmpty())
        return;
    CRangeEventArgs range(Bookmarks.size(), Bookmarks.size() + adopted.size() - 1);
    BeforeBookmarksInserted(this, range);
    for (CBookmark* b : std::as_const(adopted))
        b->Parent = this;
    Bookmarks.append(adopted);
    AfterBookmarksInserted(this, range);
}

void CFolder::AdoptFolders(const QList<CFolder*>& folders) {
    QList<CFolder*> adopted;
    for (CFolder* f : folders)
        if (f)
            adopted.append(f);
    if (adopted.isEmpty())
        return;
    CRangeEventArgs range(Folders.size(), Folders.size() + adopted.size() - 1);
    BeforeFoldersInserted(this, range);
    for (CFolder* f : std::as_const(adopted))
        f->Parent = this;
    Folders.append(adopted);
    AfterFoldersInserted(this, range);
}

// Example with five bookmarks, first 1, count 2, destination 4: cutting the run out leaves three,
// to = 4 - 2 = 2, and the result is 0,3,1,2,4, with the run now before the bookmark that stood at
// 4. Bad ranges return false.
bool CFolder::MoveBookmarks(qsizetype first, qsizetype count, qsizetype destination) {
    const qsizetype n = Bookmarks.size();
    if (count <= 0)
        return true;
    if (first < 0 || first + count > n || destination < 0 || destination > n)
        return false;
    if (destination >= first && destination <= first + count)
        return true; // onto itself
    CMoveEventArgs args(first, first + count - 1, destination);
    BeforeBookmarksMoved(this, args);
    const QList<CBookmark*> run = Bookmarks.mid(first, count);
    Bookmarks.remove(first, count);
    const qsizetype to = destination > first ? destination - count : destination;
    for (qsizetype i = 0; i < count; ++i)
        Bookmarks.insert(to + i, run.at(i));
    AfterBookmarksMoved(this, args);
    return true;
}

// BookmarkRemoved is raised while the bookmark is still listed; the range events come later, from
// RemoveBookmarkAt. Returns null when a listener has already taken it out, so the caller neither
// moves nor deletes it.
CBookmark* CFolder::DetachBookmark(qsizetype at, CBookmarkUrls* index) {
    CBookmark* bookmark = Bookmarks.at(at);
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
    RemoveBookmarkAt(at);
    return bookmark;
}

// Works from the last position down, so earlier positions stay valid as each bookmark leaves;
// count is cut at the end, so first 3 and count 10 over five bookmarks handle 4 then 3. Each goes
// to target through AddBookmark, where it is appended and indexed, or is deleted. A first outside
// the list returns false.
bool CFolder::RemoveBookmarks(qsizetype first, qsizetype count, CFolder* target) {
    const qsizetype n = Bookmarks.size();
    if (count <= 0 || n == 0)
        return true;
    if (first < 0 || first >= n)
        return false;
    count = std::min(count, n - first);
    CBookmarkUrls* index = UrlIndex();
    for (qsizetype i = first + count - 1; i >= first; --i) {
        // A listener may have shortened the list during an earlier detach.
        if (i >= Bookmarks.size())
            continue;
        CBookmark* bookmark = DetachBookmark(i, index);
        if (!bookmark)
            continue;
        if (target)
            target->AddBookmark(bookmark);
        else
            delete bookmark;
    }
    Bookmarks.squeeze();
    return true;
}

void CFolder::RaiseBookmarkChanged(CBookmarkEventArgs& args) {
    BookmarkChanged(this, args);
}

void CFolder::RaiseBookmarkRemoved(CBookmarkEventArgs& args) {
    BookmarkRemoved(this, args);
}

void CFolder::RaiseBookmarkVisited(CBookmarkEventArgs& args) {
    BookmarkVisited(this, args);
}

void CFolder::RaiseFolderDestroyed(CEventArgs& args) {
    FolderDestroyed(this, args);
}

void CFolder::RaiseBookmarkChanged(CBookmark* bookmark) {
    CBookmarkEventArgs args(bookmark);
    RaiseBookmarkChanged(args);
}

void CFolder::RaiseBookmarkRemoved(CBookmark* bookmark) {
    CBookmarkEventArgs args(bookmark);
    RaiseBookmarkRemoved(args);
}

void CFolder::RaiseBookmarkVisited(CBookmark* bookmark) {
    CBookmarkEventArgs args(bookmark);
    RaiseBookmarkVisited(args);
}

void CFolder::RaiseFolderChanged() {
    CEventArgs args;
    FolderChanged(this, args);
}

// Returns the first subfolder whose name compares equal under CBookmark::CompareText, or null if
// none does.
CFolder* CFolder::FindSubfolder(const QString& name) const {
    for (CFolder* folder : Folders)
        if (CBookmark::CompareText(folder->Name, name) == 0)
            return folder;
    return nullptr;
}

// With root Bookmarks, then Travel, then Rome and separator /, Rome gives Bookmarks/Travel/Rome
// with the root and /Travel/Rome without it; a root on its own gives its name or an empty string.
QString CFolder::Path(const QString& separator, bool includeRoot) const {
    QStringList parts;
    for (const CFolder* folder = this; folder; folder = folder->Parent) {
        if (folder->Parent)
            parts.prepend(separator + folder->Name);
        else if (includeRoot)
            parts.prepend(folder->Name);
    }
    return parts.join(QString());
}

// Counts every folder below this one, but not this folder itself.
int CFolder::CountFolders() const {
    int count = 0;
    for (const CFolder* folder : Folders)
        count += 1 + folder->CountFolders();
    return count;
}

int CFolder::CountBookmarks() const {
    int count = int(Bookmarks.size());
    for (const CFolder* folder : Folders)
        count += folder->CountBookmarks();
    return count;
}

// The reorder events fire even when nothing moves, as with fewer than two bookmarks. A recognised
// text column sorts by collation keys at any size; otherwise 200 or more bookmarks use std::qsort
// and fewer use the bubble sort.
void CFolder::SortBookmarks(BookmarkCompareFunc compare) {
    if (!compare)
        return;
    const qsizetype n = Bookmarks.size();
    CEventArgs args;
    BeforeBookmarksReordered(this, args);
    int column = -1;
    bool ascending = true;
    const bool known = CBookmark::IdentifyCompareFunc(compare, column, ascending);
    if (n >= 2 && known && CBookmark::IsTextColumn(column)) {
        SortByText(column, ascending);
    } else if (n >= kQuickSortThreshold) {
        BookmarkCompareFunc saved = t_qsortCompare;
        t_qsortCompare = compare;
        std::qsort(Bookmarks.data(), std::size_t(n), sizeof(CBookmark*), &QsortCompare);
        t_qsortCompare = saved;
    } else if (n >= 2) {
        std::vector<CBookmark*> items(Bookmarks.begin(), Bookmarks.end());
        BubbleSort(items, compare);
        std::copy(items.begin(), items.end(), Bookmarks.begin());
    }
    // Sorting by custom order renumbers the bookmarks to their new positions: three bookmarks
    // ascending get 0,1,2 and descending get 2,1,0, so a later sort by this column finds the same
    // order.
    if (known && column == BookmarkColumn::CustomOrder) {
        for (qsizetype i = 0; i < n; ++i)
            Bookmarks[i]->CustomOrder = qint32(ascending ? i : n - 1 - i);
    }
    AfterBookmarksReordered(this, args);
}

void CFolder::SortByText(int column, bool ascending) {
    SortByTextKeys(Bookmarks, column, ascending);
}

void CFolder::SortBookmarks() {
    SortBookmarks(CBookmark::CompareFunc(SortColumn, SortAscending));
}

// Only stores the column and direction in this folder and in every folder below it; nothing is
// sorted here.
void CFolder::ApplySort(int column, bool ascending) {
    SortColumn = column;
    SortAscending = ascending;
    for (CFolder* folder : std::as_const(Folders))
        folder->ApplySort(column, ascending);
}

// Searches from the end, so a pointer listed twice gives its last position; -1 when it is absent.
qsizetype CFolder::FindBookmark(const CBookmark* bookmark) const {
    for (qsizetype i = Bookmarks.size() - 1; i >= 0; --i)
        if (Bookmarks.at(i) == bookmark)
            return i;
    return -1;
}

// Numbers the subfolders 0, 1, 2 and on in list order. The overload first rearranges the list into
// display order, by name or by current CustomPosition, and then numbers it.
void CFolder::RenumberPositions() {
    CEventArgs args;
    BeforeFoldersReordered(this, args);
    for (qsizetype i = 0; i < Folders.size(); ++i)
        Folders[i]->CustomPosition = qint32(i);
    AfterFoldersReordered(this, args);
}

void CFolder::RenumberPositions(bool sortByName) {
    CEventArgs args;
    BeforeFoldersReordered(this, args);
    Folders = SubfoldersInDisplayOrder(sortByName);
    for (qsizetype i = 0; i < Folders.size(); ++i)
        Folders[i]->CustomPosition = qint32(i);
    AfterFoldersReordered(this, args);
}

// AddFolder appends the folder with its own insert events. The list is then replaced by the
// display order with the folder placed after the given one, or first when that is null or absent
// (indexOf gives -1, plus 1 gives 0), and renumbered. Returns that position.
qsizetype CFolder::AddFolderAfter(CFolder* folder, const CFolder* after) {
    if (!folder)
        return -1;
    QList<CFolder*> order = SubfoldersInDisplayOrder(false);
    const qsizetype at = after ? order.indexOf(after) + 1 : 0;
    order.insert(at, folder);
    AddFolder(folder);
    CEventArgs args;
    BeforeFoldersReordered(this, args);
    Folders = order;
    for (qsizetype i = 0; i < Folders.size(); ++i)
        Folders[i]->CustomPosition = qint32(i);
    AfterFoldersReordered(this, args);
    return at;
}

// stable_sort keeps list order between folders with equal names or equal CustomPosition.
QList<CFolder*> CFolder::SubfoldersInDisplayOrder(bool sortByName) const {
    QList<CFolder*> folders = Folders;
    if (sortByName)
        std::stable_sort(folders.begin(), folders.end(), [](const CFolder* a, const CFolder* b) {
            return CBookmark::CompareText(a->Name, b->Name) < 0;
        });
    else
        std::stable_sort(folders.begin(), folders.end(), [](const CFolder* a, const CFolder* b) {
            return a->CustomPosition < b->CustomPosition;
        });
    return folders;
}

// When automatic sorting by name is on, it only warns (if a prompter is given) and returns false;
// otherwise it orders the subfolders by name, renumbers them and returns true.
bool CFolder::SortSubfoldersByName(bool autoSortByName, IPrompter* prompter) {
    if (autoSortByName) {
        if (prompter)
            prompter->Ask(kMsgFoldersAutoSorted, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    RenumberPositions(true);
    return true;
}

CFolder* CFolder::TopFolder() {
    CFolder* folder = this;
    while (folder->Parent)
        folder = folder->Parent;
    return folder;
}

const CFolder* CFolder::TopFolder() const {
    const CFolder* folder = this;
    while (folder->Parent)
        folder = folder->Parent;
    return folder;
}

bool CFolder::IsWithin(const CFolder* folder) const {
    for (const CFolder* f = this; f; f = f->Parent)
        if (f == folder)
            return true;
    return false;
}

// Only the top folder's own index is consulted. Without it, the document-wide index is used, which
// may be null, as the callers' checks allow.
CBookmarkUrls* CFolder::UrlIndex() const {
    const CFolder* top = TopFolder();
    return top->m_urlIndex ? top->m_urlIndex : CBookmarkUrls::DocumentIndex();
}

// CTrashFolder

CTrashFolder::CTrashFolder(const QString& name)
    : CFolder(name.isEmpty() ? StringTable::Text(kTrashName) : name) {
    Capabilities = FolderCaps::Trash;
}

// The trash ignores the target, so its bookmarks are always destroyed.
bool CTrashFolder::Delete(CFolder* /*target*/) {
    return CFolder::Delete(nullptr);
}

bool CTrashFolder::RemoveBookmarks(qsizetype first, qsizetype count, CFolder* /*target*/) {
    return CFolder::RemoveBookmarks(first, count, nullptr);
}

// Detaching and attaching

namespace {

// Raises BookmarkRemoved on each bookmark's own folder, across the whole subtree, before the
// bookmark leaves the index; the lists themselves are left as they are.
void UnindexTree(CFolder* folder, CBookmarkUrls* index) {
    for (CBookmark* b : std::as_const(folder->Bookmarks)) {
        CBookmarkEventArgs args(b);
        folder->RaiseBookmarkRemoved(args);
        if (index)
            index->UnindexBookmark(b);
    }
    for (CFolder* sub : std::as_const(folder->Folders))
        UnindexTree(sub, index);
}

void IndexTree(CFolder* folder, CBookmarkUrls* index) {
    if (!index)
        return;
    for (CBookmark* b : std::as_const(folder->Bookmarks))
        index->IndexBookmark(b);
    for (CFolder* sub : std::as_const(folder->Folders))
        IndexTree(sub, index);
}

// Raises FolderDestroyed deepest first, yet the folders stay alive, because TakeFolder returns
// them to its caller.
void RaiseLeft(CFolder* folder) {
    for (CFolder* sub : std::as_const(folder->Folders))
        RaiseLeft(sub);
    CEventArgs args;
    folder->RaiseFolderDestroyed(args);
}

} // namespace

// The caller receives the run with Parent cleared and owns it until it is inserted again. Each
// bookmark first gets BookmarkRemoved, then leaves the index, then the run is removed under one
// range: four bookmarks with first 2 and count 5 give range 2..3. Bad input returns an empty list
// and raises no events.
QList<CBookmark*> CFolder::TakeBookmarks(qsizetype first, qsizetype count) {
    const qsizetype n = Bookmarks.size();
    if (first < 0 || count <= 0 || first >= n)
        return {};
    count = std::min(count, n - first);
    const QList<CBookmark*> run = Bookmarks.mid(first, count);
    for (CBookmark* b : run) {
        CBookmarkEventArgs args(b);
        RaiseBookmarkRemoved(args);
    }
    CBookmarkUrls* index = UrlIndex();
    if (index)
        for (CBookmark* b : run)
            index->UnindexBookmark(b);
    CRangeEventArgs range(first, first + count - 1);
    BeforeBookmarksRemoved(this, range);
    Bookmarks.remove(first, count);
    AfterBookmarksRemoved(this, range);
    for (CBookmark* b : run)
        b->Parent = nullptr;
    return run;
}

// The position is clamped, so -1 inserts at the front and anything past the end appends. Parents
// and the index are set before the events, and the run goes in as one block.
void CFolder::InsertBookmarks(qsizetype at, const QList<CBookmark*>& bookmarks) {
    if (bookmarks.isEmpty())
        return;
    at = std::clamp<qsizetype>(at, 0, Bookmarks.size());
    CBookmarkUrls* index = UrlIndex();
    for (CBookmark* b : bookmarks) {
        b->Parent = this;
        if (index)
            index->IndexBookmark(b);
    }
    CRangeEventArgs range(at, at + bookmarks.size() - 1);
    BeforeBookmarksInserted(this, range);
    Bookmarks.insert(at, bookmarks.size(), nullptr);
    std::copy(bookmarks.begin(), bookmarks.end(), Bookmarks.begin() + at);
    AfterBookmarksInserted(this, range);
}

// An out-of-range position returns null. The subtree leaves the URL index before it leaves the
// list, and its Parent is cleared before FolderDestroyed reaches it.
CFolder* CFolder::TakeFolder(qsizetype at) {
    if (at < 0 || at >= Folders.size())
        return nullptr;
    CFolder* folder = Folders.at(at);
    UnindexTree(folder, UrlIndex());
    RemoveFolderAt(at);
    folder->Parent = nullptr;
    RaiseLeft(folder);
    return folder;
}

// Clamped like InsertBookmarks; the subtree's bookmarks join the index of this folder's tree
// before the insert events fire.
void CFolder::InsertFolder(qsizetype at, CFolder* folder) {
    if (!folder)
        return;
    at = std::clamp<qsizetype>(at, 0, Folders.size());
    folder->Parent = this;
    IndexTree(folder, UrlIndex());
    CRangeEventArgs range(at, at);
    BeforeFoldersInserted(this, range);
    Folders.insert(at, folder);
    AfterFoldersInserted(this, range);
}

// Accepts only a permutation of the current list: the same size and the same pointers once both
// copies are sorted. An unchanged order returns true without events.
bool CFolder::SetBookmarkOrder(const QList<CBookmark*>& order) {
    if (order.size() != Bookmarks.size())
        return false;
    QList<CBookmark*> a = order;
    QList<CBookmark*> b = Bookmarks;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b)
        return false;
    if (order == Bookmarks)
        return true;
    CEventArgs args;
    BeforeBookmarksReordered(this, args);
    Bookmarks = order;
    AfterBookmarksReordered(this, args);
    return true;
}

// These setters raise FolderChanged only when the new value differs from the old one.
void CFolder::SetName(const QString& name) {
    if (name == Name)
        return;
    Name = name;
    RaiseFolderChanged();
}

void CFolder::SetComment(const QString& comment) {
    if (comment == Comment)
        return;
    Comment = comment;
    RaiseFolderChanged();
}

void CFolder::SetHighlight(qint32 highlight) {
    if (highlight == Highlight)
        return;
    Highlight = highlight;
    RaiseFolderChanged();
}

namespace FolderDepth {

// Counts levels including the folder itself, walking with an explicit stack: a folder without
// subfolders gives 1, and one whose child has a child gives 3.
int Below(const CFolder& folder) {
    int deepest = 0;
    std::vector<std::pair<const CFolder*, int>> pending{{&folder, 1}};
    while (!pending.empty()) {
        const auto [f, level] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, level);
        for (const CFolder* sub : f->Folders)
            pending.emplace_back(sub, level + 1);
    }
    return deepest;
}

// A root folder is level 1, and its subfolders are level 2.
int LevelOf(const CFolder& folder) {
    int level = 1;
    for (const CFolder* p = folder.Parent; p; p = p->Parent)
        ++level;
    return level;
}

} // namespace FolderDepth
