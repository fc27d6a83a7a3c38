/*
 * Runs one synchronization between a bookmark folder tree and a favorites directory tree.
 * Synchronize reads the flag bits and runs, in a fixed order, export and import through
 * CFavoritesExchange and then the two deletion passes. DeleteBookmarksNotInFavorites walks the
 * bookmark tree and looks each entry up on disk. DeleteFavoritesNotInBookmarks walks the directory
 * and looks each entry up in the folder. Both passes name entries through MakeFavoriteName.
 * Modified is set by an import or a bookmark deletion and is never cleared here, so it also
 * carries over into later runs.
 */
#include "exchange/Sync.h"

#include "exchange/InternetShortcut.h"
#include "exchange/SyncDialog.h"
#include "store/Bookmark.h"
#include "store/Folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// Four characters long; IsShortcutName and the left(size - 4) cut in DeleteFavoritesNotInBookmarks
// rely on that length.
const QString kShortcutExtension = QStringLiteral(".url");

// Example: "News.url" qualifies with base name "News"; ".URL" alone also qualifies, with an empty
// base name.
bool IsShortcutName(const QString& fileName) {
    return fileName.size() >= 4 && fileName.endsWith(kShortcutExtension, Qt::CaseInsensitive);
}

// The entry of a directory named so: the exact name, or else one that differs only in letter
// case (the favorites file system of the original platform finds names without regard to case;
// the import pairs directories with folders the same way). Empty when there is none.
QString FindEntry(const QString& dirPath, const QString& name, bool wantDir) {
    // dirPath must already end in "/", because the name is appended directly; the exact name is
    // tried first so that the directory is listed only on a miss.
    const QFileInfo exact(dirPath + name);
    if (wantDir ? exact.isDir() : exact.isFile())
        return exact.filePath();
    const QDir dir(dirPath);
    // The fallback lists only the wanted kind, hidden and system entries included, in name order;
    // when several case variants exist, the first in that order wins.
    const QFileInfoList entries = dir.entryInfoList(
        (wantDir ? QDir::Dirs : QDir::Files) | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDir::Name);
    for (const QFileInfo& entry : entries)
        if (entry.fileName().compare(name, Qt::CaseInsensitive) == 0)
            return entry.filePath();
    return QString();
}

} // namespace

// Path starts as the default favorites folder; the add-bookmark function goes to the exchange
// object that performs imports.
CFavoritesSynchronizer::CFavoritesSynchronizer(CFolder* rootFolder,
                                               std::function<void()> markModified,
                                               AddImportedBookmarkFn addImported)
    : Path(CFavoritesExchange::FavoritesFolder()), Folder(rootFolder),
      m_exchange(std::move(addImported)), m_markModified(std::move(markModified)) {}

void CFavoritesSynchronizer::TakeDialog(const CSyncDialogValues& dialog) {
    Path = CFavoritesExchange::WithSeparator(dialog.FavoritesFolder);
    Folder = dialog.BookmarkFolder;
    Synchronize(dialog.Flags());
}

// With no folder, nothing runs and markModified is not called.
void CFavoritesSynchronizer::Synchronize(int flags) {
    if (!Folder)
        return;
    const bool includeSubfolders = (flags & SyncOps::ExcludeSubfolders) == 0;
    // Export changes only files, so it leaves Modified alone.
    if (flags & SyncOps::CopyBookmarksToFavorites)
        m_exchange.ExportFavorites(Folder, Path, includeSubfolders, false, nullptr);
    if (flags & SyncOps::CopyFavoritesToBookmarks) {
        m_exchange.ImportFavorites(Folder, Path, includeSubfolders);
        // Modified is set after any import, whether or not a bookmark was actually added.
        Modified = true;
    }
    // Bookmark deletion runs after import, so bookmarks just imported from favorites find their
    // files and stay.
    if (flags & SyncOps::DeleteBookmarksNotFavorites)
        DeleteBookmarksNotInFavorites(Folder, Path, includeSubfolders);
    if (flags & SyncOps::DeleteFavoritesNotBookmarks)
        DeleteFavoritesNotInBookmarks(Folder, Path, includeSubfolders);
    if (Modified && m_markModified)
        m_markModified();
}

void CFavoritesSynchronizer::DeleteBookmarksNotInFavorites(CFolder* folder, const QString& path,
                                                           bool includeSubfolders) {
    const QString dirPath = CFavoritesExchange::WithSeparator(path);
    // The loop runs backwards so that removing index i leaves indices 0..i-1, which are still to
    // be visited, unshifted.
    for (qsizetype i = folder->Bookmarks.size() - 1; i >= 0; --i) {
        CBookmark* bookmark = folder->Bookmarks[i];
        const QString file = FindEntry(
            dirPath, CFavoritesExchange::MakeFavoriteName(bookmark->Name) + kShortcutExtension,
            false);
        bool goes = true;
        if (!file.isEmpty()) {
            QString url;
            InternetShortcut::ReadShortcutUrl(file, url);
            // A bookmark stays only when its shortcut file exists and holds exactly the same URL.
            goes = url != bookmark->Url();
        }
        if (goes) {
            folder->RemoveBookmarks(i, 1, nullptr);
            Modified = true;
        }
    }
    if (!includeSubfolders)
        return;
    // Backwards for the same reason as the bookmark loop: Delete removes the subfolder from this
    // list.
    for (qsizetype i = folder->Folders.size() - 1; i >= 0; --i) {
        CFolder* sub = folder->Folders[i];
        const QString found =
            FindEntry(dirPath, CFavoritesExchange::MakeFavoriteName(sub->Name), true);
        const QString subPath = found + QChar('/');
        // A subfolder with no matching directory is deleted with all its contents; Modified
        // follows Delete's result.
        if (found.isEmpty()) {
            if (sub->Delete(nullptr))
                Modified = true;
        } else {
            // Deeper levels always include their subfolders.
            DeleteBookmarksNotInFavorites(sub, subPath, true);
        }
    }
}

void CFavoritesSynchronizer::DeleteFavoritesNotInBookmarks(CFolder* folder, const QString& path,
                                                           bool includeSubfolders) {
    const QString dirPath = CFavoritesExchange::WithSeparator(path);
    QDir dir(dirPath);
    // A missing directory means nothing to delete.
    if (!dir.exists())
        return;
    // The listing is taken once, before any removal, so deletions inside the loop do not disturb
    // the iteration.
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    // The bookmark name set is built only when the first shortcut file appears.
    bool namesBuilt = false;
    QSet<QString> names;
    for (const QFileInfo& entry : entries) {
        const QString fileName = entry.fileName();
        if (entry.isDir()) {
            if (!includeSubfolders)
                continue;
            CFolder* match = nullptr;
            // Directory names are paired with subfolders without regard to case; the first
            // matching subfolder wins.
            for (CFolder* sub : folder->Folders) {
                if (CFavoritesExchange::MakeFavoriteName(sub->Name).compare(
                        fileName, Qt::CaseInsensitive) == 0) {
                    match = sub;
                    break;
                }
            }
            // A link to a directory is never followed: it is removed as a link, even when its name
            // matches a subfolder.
            if (match && !entry.isSymLink()) {
                DeleteFavoritesNotInBookmarks(match, dirPath + fileName + QChar('/'), true);
            } else if (entry.isSymLink()) {
                QFile::remove(entry.filePath());
            } else {
                // An unmatched real directory is emptied first, because rmdir removes only empty
                // directories.
                DeleteDirectoryContents(dirPath + fileName, QStringLiteral("*"), true);
                dir.rmdir(fileName);
            }
            continue;
        }
        // Files without the ".url" ending are left alone.
        if (!IsShortcutName(fileName))
            continue;
        if (!namesBuilt) {
            for (const CBookmark* bookmark : folder->Bookmarks)
                names.insert(CFavoritesExchange::MakeFavoriteName(bookmark->Name));
            namesBuilt = true;
        }
        // This lookup is exact, unlike FindEntry: for a bookmark "News", "News.url" stays but
        // "news.url" is removed.
        if (!names.contains(fileName.left(fileName.size() - 4)))
            QFile::remove(entry.filePath());
    }
}

// The pattern filters only this level; deeper levels always use "*".
void CFavoritesSynchronizer::DeleteDirectoryContents(const QString& path, const QString& pattern,
                                                     bool recurse) {
    const QString dirPath = CFavoritesExchange::WithSeparator(path);
    QDir dir(dirPath);
    if (!dir.exists())
        return;
    const QFileInfoList entries = dir.entryInfoList(
        {pattern}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // With recurse false, real directories are kept; links of every kind, and all other
        // entries, are removed with QFile::remove.
        if (entry.isDir() && !entry.isSymLink()) {
            if (!recurse)
                continue;
            DeleteDirectoryContents(entry.filePath(), QStringLiteral("*"), true);
            // Any entry that could not be removed leaves the directory non-empty, so rmdir fails
            // and the directory remains.
            dir.rmdir(entry.fileName());
        } else {
            QFile::remove(entry.filePath());
        }
    }
}
