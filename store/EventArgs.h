#pragma once

#include <QtGlobal>

class CBookmark;

// The empty base of all event arguments.
class CEventArgs {
public:
    virtual ~CEventArgs() = default;
};

// The bookmark an event of a folder concerns.
class CBookmarkEventArgs : public CEventArgs {
public:
    explicit CBookmarkEventArgs(CBookmark* bookmark = nullptr) : Bookmark(bookmark) {}

    CBookmark* Bookmark = nullptr;
};

// A run of positions First..Last (both included) in one of a folder's lists, Bookmarks or
// Folders. Before an insertion they are the positions the new entries will take; before and
// after a removal the positions the entries had.
class CRangeEventArgs : public CEventArgs {
public:
    CRangeEventArgs(qsizetype first, qsizetype last) : First(first), Last(last) {}

    qsizetype First = 0;
    qsizetype Last = -1;
};

// A run First..Last of a list that moves within the same list: it goes before the entry that
// stood at Destination before the move (Destination = the list's size: to the end).
class CMoveEventArgs : public CRangeEventArgs {
public:
    CMoveEventArgs(qsizetype first, qsizetype last, qsizetype destination)
        : CRangeEventArgs(first, last), Destination(destination) {}

    qsizetype Destination = 0;
};
