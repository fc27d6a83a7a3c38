/*
 * Carries out the Internet Shortcut commands: import from a favorites folder, export to one, and
 * two-way sync. CExchangeArgs::Parse splits the words into the bookmark file, option values,
 * switches and the other positional words. Prepare loads the file and resolves the folder path,
 * claiming the file first when the command may write it back. A MergeCounter wraps
 * AddImportedBookmark so that import and sync can report how many bookmarks were added and how
 * many updated. Import and sync write the file back only after printing their counts, and export
 * only reads it.
 */
#include "cli/FavoritesCommand.h"

#include "cli/FolderPath.h"
#include "common/StringTable.h"
#include "exchange/Favorites.h"
#include "exchange/ImportExportBookmarks.h"
#include "exchange/Sync.h"
#include "store/Bookmark.h"
#include "store/Folder.h"

#include <QFileInfo>
#include <QTextStream>

// The first word that does not begin with "--" becomes File and later ones go to Positional. A
// value option takes the next word even when it begins with "--". An unknown option, a value
// option at the end, or no file at all fails with a message in error.
bool CExchangeArgs::Parse(const QStringList& args, const QStringList& valueOptions,
                          const QStringList& switchOptions, QString& error) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& word = args[i];
        if (word.startsWith(QStringLiteral("--"))) {
            if (valueOptions.contains(word)) {
                if (i + 1 >= args.size()) {
                    error = QStringLiteral("%1 needs a value").arg(word);
                    return false;
                }
                Values.insert(word, args[++i]);
            } else if (switchOptions.contains(word)) {
                Switches.append(word);
            } else {
                error = QStringLiteral("unknown option %1").arg(word);
                return false;
            }
        } else if (File.isEmpty()) {
            File = word;
        } else {
            Positional.append(word);
        }
    }
    if (File.isEmpty()) {
        error = QStringLiteral("no bookmark file given");
        return false;
    }
    return true;
}

namespace {

// Loads the file and finds the folder; prints the reason and returns false otherwise.
// A command that may write the file back claims it first (write).
bool Prepare(const CCliIo& io, const QString& file, const QString& folderPath, CCliDocument& doc,
             CFolder*& folder, bool write) {
    // A writing command claims the file as it opens it; export only opens it.
    if (!(write ? io.OpenForWriting(file, CliOpen::Existing, doc)
                : io.Open(file, CliOpen::Existing, doc)))
        return false;
    // A folder path that names no folder fails with a message; callers map every failure here to
    // the usage exit code.
    folder = ResolveFolderPath(doc.Root(), folderPath);
    if (!folder) {
        io.Fail(QStringLiteral("no folder %1 in %2").arg(folderPath, file));
        return false;
    }
    return true;
}

// Counts what the merge rule did: a bookmark that was there before is updated, one that was
// not is added.
struct MergeCounter {
    int added = 0;
    int updated = 0;
    // Counts by comparing the folder's direct bookmark count before and after the merge: if the
    // count grew, a bookmark was added, otherwise an existing one was updated.
    AddImportedBookmarkFn Fn() {
        return [this](CFolder* folder, const QString& name, const QString& url,
                      const std::optional<COleDateTime>& dateAdded,
                      const std::optional<COleDateTime>& lastVisit) {
            const qsizetype before = folder->Bookmarks.size();
            CImportExportBookmarks merge;
            CBookmark* b = merge.AddImportedBookmark(folder, name, url, dateAdded, lastVisit);
            if (folder->Bookmarks.size() > before)
                ++added;
            else
                ++updated;
            return b;
        };
    }
};

// Counts the bookmarks of the folder through CFolder::CountBookmarks; used wherever subfolders
// take part.
int CountBookmarks(const CFolder* folder) {
    return folder->CountBookmarks();
}

} // namespace

int RunFavoritesImport(const QStringList& args, const CCliIo& io) {
    CExchangeArgs a;
    QString error;
    // Needs --favorites and no words beyond the file; the parse error, if any, is appended in
    // parentheses to the usage line.
    if (!a.Parse(args, {"--favorites", "--into"}, {"--no-subfolders", "--no-comments"}, error) ||
        !a.Has("--favorites") || !a.Positional.isEmpty()) {
        *io.Err
            << "usage: import FILE --favorites DIR [--into FOLDERPATH] [--no-subfolders] [--force]"
            << (error.isEmpty() ? QString() : QStringLiteral(" (") + error + ")") << Qt::endl;
        return ExchangeExit::Usage;
    }
    CCliDocument model;
    CFolder* folder = nullptr;
    if (!Prepare(io, a.File, a.Value("--into"), model, folder, true))
        return ExchangeExit::Usage;
    MergeCounter counter;
    CFavoritesExchange exchange(counter.Fn());
    // Counting the folders before and after gives the number of folders that the import created.
    const int foldersBefore = folder->CountFolders();
    // Imports subfolders unless --no-subfolders is given.
    if (!exchange.ImportFavorites(folder, CFavoritesExchange::WithSeparator(a.Value("--favorites")),
                                  !a.Has("--no-subfolders"))) {
        *io.Err << "Cannot list the favorites folder " << a.Value("--favorites") << Qt::endl;
        return ExchangeExit::Failed;
    }
    *io.Out << "added "
            << StringTable::Count(counter.added, QStringLiteral("bookmark"),
                                  QStringLiteral("bookmarks"))
            << ", updated " << counter.updated << ", new folders "
            << (folder->CountFolders() - foldersBefore) << Qt::endl;
    // The exit code depends on writing the file back, which happens after the counts are printed.
    return io.WriteBack(a.File) ? ExchangeExit::Ok : ExchangeExit::Failed;
}

int RunFavoritesExport(const QStringList& args, const CCliIo& io) {
    CExchangeArgs a;
    QString error;
    if (!a.Parse(args, {"--favorites", "--from"},
                 {"--delete-first", "--no-subfolders", "--no-comments"}, error) ||
        !a.Has("--favorites") || !a.Positional.isEmpty()) {
        *io.Err << "usage: export FILE --favorites DIR [--delete-first] [--from FOLDERPATH] "
                   "[--no-subfolders]"
                << (error.isEmpty() ? QString() : QStringLiteral(" (") + error + ")") << Qt::endl;
        return ExchangeExit::Usage;
    }
    CCliDocument model;
    CFolder* folder = nullptr;
    // Opened for reading only, so export does not claim or change the bookmark file.
    if (!Prepare(io, a.File, a.Value("--from"), model, folder, false))
        return ExchangeExit::Usage;
    const bool subfolders = !a.Has("--no-subfolders");
    CImportExportErrors errors;
    CFavoritesExchange().ExportFavorites(folder,
                                         CFavoritesExchange::WithSeparator(a.Value("--favorites")),
                                         subfolders, a.Has("--delete-first"), &errors);
    // The written count is the bookmarks exported minus the failures: with subfolders, every
    // bookmark under the folder, otherwise only its direct ones. For example, 10 bookmarks and 2
    // failures print "written 8 shortcut files, failed 2".
    const int total = subfolders ? CountBookmarks(folder) : int(folder->Bookmarks.size());
    *io.Out << "written " << (total - errors.GetCount()) << " shortcut files, failed "
            << errors.GetCount() << Qt::endl;
    for (const CImportExportError& e : errors.Errors())
        *io.Err << "could not export: " << e.Bookmark->FolderPath() << " | " << e.Bookmark->Name
                << Qt::endl;
    // Any failed shortcut gives the failure exit code after each one is listed on stderr.
    return errors.IsEmpty() ? ExchangeExit::Ok : ExchangeExit::Failed;
}

int RunSync(const QStringList& args, const CCliIo& io) {
    CExchangeArgs a;
    QString error;
    bool opsOk = false;
    // opsOk is set only when the parse succeeded and --ops is present. Base 0 accepts "0x1F" and
    // decimal, and reads a leading 0 as octal.
    if (a.Parse(args, {"--ops", "--from"}, {}, error) && a.Has("--ops"))
        a.Value("--ops").toInt(&opsOk, 0);
    const int ops = a.Value("--ops").toInt(nullptr, 0);
    // N must lie from 0 to SyncOps::All and exactly one DIR must follow the file; for example, 5
    // is 1 + 4, copy to the shortcuts and delete shortcuts.
    if (!opsOk || ops < 0 || ops > SyncOps::All || a.Positional.size() != 1) {
        *io.Err << "usage: sync FILE DIR --ops N [--from FOLDERPATH] [--force]   (N: 1 copy to "
                   "favorites, "
                   "2 copy to bookmarks, 4 delete favorites, 8 delete bookmarks, 16 no "
                   "subfolders)"
                << (error.isEmpty() ? QString() : QStringLiteral(" (") + error + ")") << Qt::endl;
        return ExchangeExit::Usage;
    }
    const QString dir = a.Positional[0];
    // The directory is checked before the bookmark file is opened or claimed.
    if (!QFileInfo(dir).isDir()) {
        *io.Err << "The path you have specified is invalid or does not exist." << Qt::endl;
        return ExchangeExit::Usage;
    }
    CCliDocument model;
    CFolder* folder = nullptr;
    if (!Prepare(io, a.File, a.Value("--from"), model, folder, true))
        return ExchangeExit::Usage;
    MergeCounter counter;
    // The before and after totals include subfolders, so they cover everything the sync can change
    // under the folder.
    const int before = CountBookmarks(folder);
    CFavoritesSynchronizer sync(model.Root(), {}, counter.Fn());
    sync.Path = CFavoritesExchange::WithSeparator(dir);
    sync.Folder = folder;
    sync.Synchronize(ops);
    *io.Out << "bookmarks added " << counter.added << ", updated " << counter.updated << ", before "
            << before << ", after " << CountBookmarks(folder) << Qt::endl;
    // When the sync changed nothing, the file is not written back and the command succeeds.
    if (!sync.Modified) {
        *io.Out << "bookmark file unchanged" << Qt::endl;
        return ExchangeExit::Ok;
    }
    return io.WriteBack(a.File) ? ExchangeExit::Ok : ExchangeExit::Failed;
}
