#pragma once

#include "exchange/Favorites.h"

#include <QString>
#include <functional>

class CFolder;
struct CSyncDialogValues;

// Bits of the synchronization flags (and of the stored value "Sync"/"Ops").
namespace SyncOps {
constexpr int CopyBookmarksToFavorites = 0x01;
constexpr int CopyFavoritesToBookmarks = 0x02;
constexpr int DeleteFavoritesNotBookmarks = 0x04;
constexpr int DeleteBookmarksNotFavorites = 0x08;
constexpr int ExcludeSubfolders = 0x10;
constexpr int All = 0x1F;
} // namespace SyncOps

// One synchronization run between a bookmark folder and a favorites directory.
class CFavoritesSynchronizer {
public:
    // path = the favorites folder, folder = the root folder given; modified flag clear.
    // markModified (may be empty) is called once at the end of a run that changed bookmarks.
    CFavoritesSynchronizer(CFolder* rootFolder, std::function<void()> markModified = {},
                           AddImportedBookmarkFn addImported = {});

    // Takes the favorites folder ("/" appended when missing) and the bookmark folder of the
    // dialog, then synchronizes with the flags of its five check boxes.
    void TakeDialog(const CSyncDialogValues& dialog);

    // In this order: bit 0 export (no delete, no error list); bit 1 import; bit 3 delete
    // bookmarks without favorites; bit 2 delete favorites without bookmarks. Subfolders are
    // included unless bit 4 is set.
    void Synchronize(int flags);

    // Shortcut files and directories are found without regard to letter case, as the import
    // pairs them; the URL in the file is compared exactly.
    void DeleteBookmarksNotInFavorites(CFolder* folder, const QString& path,
                                       bool includeSubfolders);
    void DeleteFavoritesNotInBookmarks(CFolder* folder, const QString& path,
                                       bool includeSubfolders);
    // Deletes the entries of path matching the pattern ("*" for all): directories (when
    // recurse) are emptied and removed, everything else is deleted as a file. Links are
    // removed as links.
    static void DeleteDirectoryContents(const QString& path, const QString& pattern, bool recurse);

    QString Path;
    CFolder* Folder = nullptr;
    bool Modified = false;

private:
    CFavoritesExchange m_exchange;
    std::function<void()> m_markModified;
};
