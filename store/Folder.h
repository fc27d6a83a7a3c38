#pragma once

#include "store/Bookmark.h"
#include "store/EventArgs.h"

#include <QList>
#include <QString>
#include <boost/signals2/signal.hpp>

class CBookmarkUrls;
class IPrompter;

// Bits of a folder's Capabilities.
namespace FolderCaps {
constexpr quint32 CopyOut = 0x01;    // the folder may be copied or dragged, its bookmarks copied
constexpr quint32 MoveDelete = 0x02; // moving or deleting the folder itself
constexpr quint32 Rename = 0x04;     // renaming the folder
constexpr quint32 AddInto = 0x08;    // new subfolders and bookmarks, paste, drop
constexpr quint32 Regular = 0x10;    // every folder but the search results folder
constexpr quint32 DeleteBookmarks = 0x20; // deleting its bookmarks
constexpr quint32 EditBookmarks = 0x40;   // properties, rename, tags, rating, highlight

constexpr quint32 Folder = 0x7F;
constexpr quint32 Root = 0x7D;
constexpr quint32 Trash = 0x71;
constexpr quint32 SearchResults = 0x61;
} // namespace FolderCaps

// How deep folders may be nested. Every way into a document (import, the browser sync, a merge,
// paste and drop, tesselcli create) accepts at most MaxIn levels, the top folder being level 1;
// the bookmark file's reader reads at most MaxWritten, so no file is written deeper than that.
namespace FolderDepth {
constexpr int MaxIn = 256;
constexpr int MaxWritten = 512;
// The levels of the folder and everything below it (1 for a folder without subfolders).
int Below(const CFolder& folder);
// The folder's level: 1 for a folder without a parent.
int LevelOf(const CFolder& folder);
} // namespace FolderDepth

// A folder of the bookmark tree. It owns its subfolders and bookmarks and announces changes to
// its bookmarks through four signals.
//
// Every change of its two lists is announced as well, each with a signal before and one after
// the change, raised on the folder whose list changes (the positions are those of that list):
// entries inserted, entries removed, a run of bookmarks moved, and a new order of the whole list
// (a sort; for Folders also new CustomPosition numbers, which order the tree). Every operation
// below that changes Bookmarks or Folders raises them; code outside the folder changes the
// lists only through these operations. FolderChanged follows a change of the folder's own
// fields (Name, Comment, Highlight) by whoever made it.
class CFolder {
public:
    using BookmarkSignal = boost::signals2::signal<void(CFolder*, CBookmarkEventArgs&)>;
    using FolderSignal = boost::signals2::signal<void(CFolder*, CEventArgs&)>;
    using RangeSignal = boost::signals2::signal<void(CFolder*, CRangeEventArgs&)>;
    using MoveSignal = boost::signals2::signal<void(CFolder*, CMoveEventArgs&)>;

    explicit CFolder(const QString& name = QString());
    // Empties the folder as RemoveContents without target would (normally Delete has done so
    // already), then raises FolderDestroyed.
    virtual ~CFolder();

    CFolder(const CFolder&) = delete;
    CFolder& operator=(const CFolder&) = delete;

    // Virtual operations, in this order (the file format's Serialize belongs right after the
    // destructor).
    virtual bool RemoveContents(CFolder* target);
    virtual qsizetype AddFolder(CFolder* folder);
    // Empties the folder with RemoveContents(target), takes it out of its parent and destroys
    // it. After a successful call the object is gone.
    virtual bool Delete(CFolder* target);
    virtual qsizetype AddBookmark(CBookmark* bookmark);
    virtual bool RemoveBookmarks(qsizetype first, qsizetype count, CFolder* target);
    virtual void RaiseBookmarkChanged(CBookmarkEventArgs& args);
    virtual void RaiseBookmarkRemoved(CBookmarkEventArgs& args);
    virtual void RaiseBookmarkVisited(CBookmarkEventArgs& args);
    virtual void RaiseFolderDestroyed(CEventArgs& args);

    // Conveniences over the Raise operations.
    void RaiseBookmarkChanged(CBookmark* bookmark);
    void RaiseBookmarkRemoved(CBookmark* bookmark);
    void RaiseBookmarkVisited(CBookmark* bookmark);
    // After Name, Comment or Highlight of this folder changed.
    void RaiseFolderChanged();

    // Appends entries read or built elsewhere (a file, a paste) with one insertion notice: sets
    // their Parent, leaves the URL index alone (the reader indexes them).
    void AdoptBookmarks(const QList<CBookmark*>& bookmarks);
    void AdoptFolders(const QList<CFolder*>& folders);
    // Moves count bookmarks from first on so that they stand before the bookmark that is at
    // destination now (destination = size: to the end). False for a range outside the list;
    // a move onto itself succeeds and changes nothing.
    bool MoveBookmarks(qsizetype first, qsizetype count, qsizetype destination);

    // Detaching and attaching without destroying (the edits that can be undone use these; a
    // detached bookmark or folder belongs to whoever took it). TakeBookmarks raises
    // BookmarkRemoved for each bookmark of the run, takes them out of the URL index and removes
    // them with one notice; InsertBookmarks puts them at a place (clamped to the list), indexes
    // them and sets their Parent. TakeFolder does the same for a subfolder and every bookmark
    // below it, and raises FolderDestroyed on it and on each folder below it (they leave the
    // document: whoever follows them lets them go); InsertFolder puts a folder back.
    QList<CBookmark*> TakeBookmarks(qsizetype first, qsizetype count);
    void InsertBookmarks(qsizetype at, const QList<CBookmark*>& bookmarks);
    CFolder* TakeFolder(qsizetype at);
    void InsertFolder(qsizetype at, CFolder* folder);
    // Puts Bookmarks into the given order, which must hold the same bookmarks (false, nothing
    // changed, otherwise), with the reorder notices.
    bool SetBookmarkOrder(const QList<CBookmark*>& order);

    // The folder fields an edit changes: each stores its value and raises FolderChanged when
    // it differs.
    void SetName(const QString& name);
    void SetComment(const QString& comment);
    void SetHighlight(qint32 highlight);
    quint64 Serial() const { return m_serial; }

    // The first direct subfolder named so, without regard to case.
    CFolder* FindSubfolder(const QString& name) const;
    // Names from the top down to this folder joined by the separator; the top folder (the one
    // without parent) contributes its name only with includeRoot. Without it the result starts
    // with the separator (empty for the top folder itself).
    QString Path(const QString& separator, bool includeRoot) const;
    // Folders below this one at all depths.
    int CountFolders() const;
    // Bookmarks of this folder and all folders below.
    int CountBookmarks() const;
    // Sorts Bookmarks with a comparison of CBookmark::CompareFunc (or any other).
    void SortBookmarks(BookmarkCompareFunc compare);
    // Sorts Bookmarks by the folder's own SortColumn and SortAscending.
    void SortBookmarks();
    // Sets SortColumn and SortAscending here and at every depth below.
    void ApplySort(int column, bool ascending);
    // Position of a bookmark in Bookmarks searched from the end; -1 when absent.
    qsizetype FindBookmark(const CBookmark* bookmark) const;
    bool HasCapability(quint32 bits) const { return (Capabilities & bits) == bits; }

    // Folder positions. Gives every subfolder CustomPosition = its index in Folders.
    void RenumberPositions();
    // Puts Folders into the order the tree shows them (by name, or by CustomPosition) and then
    // numbers them, so that the shown order becomes the custom order.
    void RenumberPositions(bool sortByName);
    // Adds a folder (AddFolder) to stand right after the subfolder after in the custom order
    // (none: first), then numbers the positions in that order. Returns its index in Folders.
    qsizetype AddFolderAfter(CFolder* folder, const CFolder* after);
    // Subfolders in the order the folder tree shows them: by name, or by CustomPosition.
    QList<CFolder*> SubfoldersInDisplayOrder(bool sortByName) const;
    // "Sort subfolders by name": with automatic sorting by name on, shows message 348 through
    // the prompter and returns false; otherwise sorts Folders by name and renumbers them.
    bool SortSubfoldersByName(bool autoSortByName, IPrompter* prompter);

    // The URL index the bookmarks of this tree are kept in: the one set on the top folder, or
    // else the index of the open document (CBookmarkUrls::DocumentIndex()).
    CBookmarkUrls* UrlIndex() const;
    void SetUrlIndex(CBookmarkUrls* index) { m_urlIndex = index; }
    CFolder* TopFolder();
    const CFolder* TopFolder() const;
    // True when this folder is the given one or lies below it.
    bool IsWithin(const CFolder* folder) const;

    BookmarkSignal BookmarkChanged;
    BookmarkSignal BookmarkRemoved;
    BookmarkSignal BookmarkVisited;
    FolderSignal FolderDestroyed;
    // Changes of the two lists, before and after (see the class comment).
    RangeSignal BeforeBookmarksInserted;
    RangeSignal AfterBookmarksInserted;
    RangeSignal BeforeBookmarksRemoved;
    RangeSignal AfterBookmarksRemoved;
    MoveSignal BeforeBookmarksMoved;
    MoveSignal AfterBookmarksMoved;
    FolderSignal BeforeBookmarksReordered;
    FolderSignal AfterBookmarksReordered;
    RangeSignal BeforeFoldersInserted;
    RangeSignal AfterFoldersInserted;
    RangeSignal BeforeFoldersRemoved;
    RangeSignal AfterFoldersRemoved;
    FolderSignal BeforeFoldersReordered;
    FolderSignal AfterFoldersReordered;
    FolderSignal FolderChanged;
    CFolder* Parent = nullptr;
    // The folder's identity across saves, moves and machines (store/ItemIds.h).
    quint64 Uid;
    quint32 Capabilities = FolderCaps::Folder;
    QString Name;
    QList<CFolder*> Folders;
    QList<CBookmark*> Bookmarks;
    bool Expanded = true;
    qint32 Highlight = 0;
    qint32 CustomPosition = 0;
    qint32 SortColumn = 0;
    bool SortAscending = true;
    QString Comment;

protected:
    // Sorts Bookmarks by a text column with collation keys (SortBookmarks calls it).
    virtual void SortByText(int column, bool ascending);
    // Takes the bookmark at position at out of Bookmarks (after BookmarkRemoved and leaving the URL
    // index) and returns it.
    CBookmark* DetachBookmark(qsizetype at, CBookmarkUrls* index);
    // The list changes with their notices, for this class and the special folders.
    void AppendBookmark(CBookmark* bookmark);
    void RemoveBookmarkAt(qsizetype at);
    void RemoveAllBookmarks();
    void RemoveFolderAt(qsizetype at);

private:
    CBookmarkUrls* m_urlIndex = nullptr;
    quint64 m_serial = CBookmark::NextSerial();
};

// The "Deleted Bookmarks" folder. Whatever leaves it through RemoveBookmarks is destroyed.
class CTrashFolder : public CFolder {
public:
    explicit CTrashFolder(const QString& name = QString());

    // Empties itself without target (everything destroyed), then goes.
    bool Delete(CFolder* target) override;
    // Ignores target: the removed bookmarks are destroyed.
    bool RemoveBookmarks(qsizetype first, qsizetype count, CFolder* target) override;
};
