#include "ui/marks/BookmarkLocator.h"

#include "store/Bookmark.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/FolderTree.h"

bool LocateBookmark(CFolderTree& tree, CBookmarkList& list, const CBookmark* bookmark) {
    if (!bookmark || !bookmark->Parent || !tree.SelectFolder(bookmark->Parent))
        return false;
    // Selecting the folder shows it in the list; make sure even when it was selected already
    // but another folder (the search results) is shown.
    if (list.Folder() != bookmark->Parent)
        list.ShowFolder(bookmark->Parent);
    if (!list.SelectBookmark(bookmark))
        return false;
    list.setFocus(Qt::OtherFocusReason);
    return true;
}
