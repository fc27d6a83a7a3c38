#pragma once

#include "store/Bookmark.h"
#include "store/Folder.h"

#include <QStringList>

// The URLs of every bookmark in the folder and its subfolders, depth first.
inline QStringList AllUrls(const CFolder* folder) {
    QStringList out;
    for (const CBookmark* b : folder->Bookmarks)
        out << b->Url();
    for (const CFolder* sub : folder->Folders)
        out << AllUrls(sub);
    return out;
}
