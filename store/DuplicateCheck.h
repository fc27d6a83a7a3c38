#pragma once

#include "store/BookmarkUrls.h"

#include <boost/signals2/connection.hpp>

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CFolder;
class CBookmark;

// One duplicate URL check as its window shows it: the checker with the source index made for
// it, the groups found, and the folder events that keep the groups up to date while the window
// is open. The window shows Groups() and is told of changes through the two callbacks.
//
// Every folder of the tree the check looked at is watched for removals, so that a bookmark
// that leaves its folder also leaves both indexes and no group can ever name a bookmark that
// is gone. Changes of a bookmark are followed only in the folders that have a row.
class CDuplicateCheck {
public:
    struct CGroup {
        QString Url; // the URL of the group's first bookmark
        bool IsFile; // the URL begins with "file://" (any letter case)
        std::vector<CBookmark*> Bookmarks;
    };

    // The whole tree under the first root folder (the Deleted Bookmarks and Search Results
    // folders are not part of it).
    explicit CDuplicateCheck(CFolder* firstRoot);
    // The URLs of the given bookmarks only; none without bookmarks.
    static std::unique_ptr<CDuplicateCheck> ForBookmarks(CFolder* firstRoot,
                                                         const std::vector<CBookmark*>& bookmarks);
    // The URLs of a folder's bookmarks, with its subfolders or without; none without folder.
    static std::unique_ptr<CDuplicateCheck> ForFolder(CFolder* firstRoot, CFolder* folder,
                                                      bool subfolders);
    // One URL that is not bookmarked yet (the add-bookmark dialog's question): a temporary
    // bookmark carries it, and only the bookmarks of the tree are listed.
    static std::unique_ptr<CDuplicateCheck> ForUrl(CFolder* firstRoot, const QString& url);

    ~CDuplicateCheck();
    CDuplicateCheck(const CDuplicateCheck&) = delete;
    CDuplicateCheck& operator=(const CDuplicateCheck&) = delete;

    // Finds the groups anew (the walk starts at the beginning of the source index).
    void Fill();
    const std::vector<CGroup>& Groups() const { return m_groups; }
    // The group that lists the bookmark, -1 when it has no row.
    int GroupOf(const CBookmark* bookmark) const;

    // "&Delete": moves the bookmark to the target folder (the Deleted Bookmarks folder); its
    // removal event then takes its row away. False when it is in no folder.
    static bool MoveToTrash(CBookmark* bookmark, CFolder* trash);

    // A bookmark with a row changed: the groups were found anew.
    std::function<void()> Refilled;
    // Rows went: the bookmarks given lost their rows; groupGone when their group went too.
    std::function<void(const std::vector<CBookmark*>& bookmarks, bool groupGone)> RowsRemoved;

    CDuplicateURLChecker& Checker() { return m_checker; }

private:
    CDuplicateCheck(CFolder* firstRoot, std::unique_ptr<CBookmarkUrls> source,
                    std::unique_ptr<CBookmark> temporary = {});

    struct CWatch {
        boost::signals2::scoped_connection Changed;
        boost::signals2::scoped_connection Removed;
        boost::signals2::scoped_connection Destroyed;
        int Rows = 0;
    };
    void WatchTree(CFolder* folder);
    void Watch(CFolder* folder);
    void OnChanged(CFolder* folder, CBookmark* bookmark);
    void OnRemoved(CFolder* folder, CBookmark* bookmark);
    void Unindex(CBookmark* bookmark);
    void Reindex(CBookmark* bookmark);
    // Takes the bookmark's row out of its group; true when it had one.
    bool DropRow(CBookmark* bookmark, int group);

    CDuplicateURLChecker m_checker;
    std::unique_ptr<CBookmarkUrls> m_source;
    std::unique_ptr<CBookmark> m_temporary;
    std::vector<CGroup> m_groups;
    std::map<CFolder*, CWatch> m_watches;
};
