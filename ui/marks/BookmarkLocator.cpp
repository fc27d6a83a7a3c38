#include "ui/marks/BookmarkLocator.h"

#include "store/RodoRuveItem.h"
#include "ui/panes/LeftView.h"
#include "ui/panes/RodoRuveView.h"

bool LocateBookmark(CLeftView& tree, CRodoRuveView& list, const CRodoRuveItem* bookmark) {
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
