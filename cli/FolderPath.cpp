/*
 * Walks the slash-separated path down from the root, one subfolder lookup per name, and returns
 * the folder reached or null.
 */
#include "cli/FolderPath.h"

#include "store/Bookmark.h"
#include "store/Folder.h"

CFolder* ResolveFolderPath(CFolder* root, const QString& path) {
    if (!root)
        return nullptr;
    const QStringList names = path.split(u'/', Qt::SkipEmptyParts);
    CFolder* folder = root;
    for (qsizetype i = 0; i < names.size(); ++i) {
        CFolder* next = folder->FindSubfolder(names[i]);
        // With root "Bookmarks" and path "Bookmarks/a", step 0 finds no subfolder "Bookmarks",
        // stays at the root and step 1 finds "a".
        if (!next && i == 0 && CBookmark::CompareText(names[i], root->Name) == 0)
            continue;
        if (!next)
            return nullptr;
        folder = next;
    }
    return folder;
}
