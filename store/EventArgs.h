#pragma once

class CRodoRuveItem;

// The empty base of all event arguments.
class CQzEventArgs {
public:
    virtual ~CQzEventArgs() = default;
};

// The bookmark an event of a folder concerns.
class CBookmarkEventArgs : public CQzEventArgs {
public:
    explicit CBookmarkEventArgs(CRodoRuveItem* bookmark = nullptr) : Bookmark(bookmark) {}

    CRodoRuveItem* Bookmark = nullptr;
};
