#pragma once

class CFolderTree;
class CBookmark;
class CBookmarkList;

// "&Locate bookmark": shows a bookmark in the main window. Its folder is selected and scrolled
// into view in the folder tree (which makes it the current folder and shows it in the list),
// and the bookmark is selected, focused and scrolled into view in the list. False when the
// bookmark is in no folder the tree shows.
bool LocateBookmark(CFolderTree& tree, CBookmarkList& list, const CBookmark* bookmark);
