#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class CImportExportBookmarks;
class CFolder;
class CTagManager;

// One entry of a browser's own bookmark store, read completely before anything reaches the
// document, so that a damaged store imports nothing.
struct SBrowserStoreEntry {
    bool IsFolder = false;
    QString Name;
    QString Url;
    qint64 DateAdded = 0; // seconds since 1970-01-01 00:00 UTC; 0 for none
    qint64 LastVisit = 0; // the same; 0 for none
    QString Keyword;
    QStringList Tags;
    QList<SBrowserStoreEntry> Children; // folders only, in the browser's order
};

// The outcome of reading a store: the top-level folders of the browser (bookmarks bar, other
// bookmarks, ...) or a message saying why nothing can be imported.
struct SBrowserStoreRead {
    bool Ok = false;
    bool Cancelled = false; // the reader was asked to stop; Error says so
    QString Error;
    QList<SBrowserStoreEntry> Roots;
};

// The bookmark files of the browsers on this machine, and the readers of the browsers' own
// stores: Chromium-family "Bookmarks" JSON files and Firefox "places.sqlite" databases. Both
// are read without ever writing to the browser's files: the database is copied with its
// write-ahead log into a private temporary folder and read there, so a running browser neither
// blocks the read nor sees it.
namespace BrowserStores {

enum class Kind { Netscape, ChromiumJson, FirefoxPlaces };

// Deeper nesting is refused as a damaged store.
constexpr int MaxDepth = 256;

// What a file holds, by its first bytes: an SQLite database, a JSON object, else a Netscape
// bookmark file (whose reader decides for itself).
Kind KindOfFile(const QString& path);

// Every file below `folder` whose name is exactly `name`, down to `deepestLevel` levels of
// subfolders (0 is the folder itself), in the order the file system lists them, subfolders
// examined as they are met. Symbolic links to folders are not followed.
QStringList FindBookmarkFiles(const QString& folder, const QString& name, int deepestLevel);

// The bookmark files of the browsers found for this user: Firefox profiles' "bookmarks.html"
// and "places.sqlite" (also of the snap and flatpak packages), then the "Bookmarks" files of
// the profiles of Chrome, Chromium, Brave, Edge and Vivaldi below the configuration folder.
QStringList FindBrowserBookmarkFiles(const QString& homeFolder, const QString& configFolder);
// The same for the user running the program ($HOME, $XDG_CONFIG_HOME).
QStringList FindBrowserBookmarkFiles();

// The readers below run on any thread; each stops soon after *cancel becomes true (nullptr: never)
// and then answers Cancelled.
using CancelFlag = const std::atomic<bool>*;

// Chromium's "Bookmarks" JSON: the roots "bookmark_bar", "other" and "synced" with their
// children; dates are microseconds since 1601-01-01 UTC, written as decimal texts. The text is
// let go as soon as it is parsed.
SBrowserStoreRead ReadChromiumBookmarks(QByteArray json, CancelFlag cancel = nullptr);
SBrowserStoreRead ReadChromiumBookmarksFile(const QString& path, CancelFlag cancel = nullptr);

// Firefox's "places.sqlite": the roots "menu", "toolbar", "unfiled" and "mobile" of
// moz_bookmarks with the addresses of moz_places; the folders below the "tags" root give each
// address its tags; keywords from moz_keywords where the table exists. The file and its
// "-wal" are copied to a temporary folder first.
SBrowserStoreRead ReadFirefoxPlaces(const QString& path, CancelFlag cancel = nullptr);

// Reads the store of the given kind (not Netscape).
SBrowserStoreRead ReadStore(const QString& path, Kind kind, CancelFlag cancel = nullptr);

// How ImportFile reads a store: ReadStore itself, or a caller's way of running it (on a worker
// thread while the window shows progress).
using StoreReader = std::function<SBrowserStoreRead(const QString& path, Kind kind)>;

// The browser whose profile holds the file ("Firefox", "Chromium", "Google Chrome", "Brave",
// "Microsoft Edge", "Vivaldi"), by the folders FindBrowserBookmarkFiles searches; empty for
// any other file.
QString BrowserOf(const QString& path);
// The browsers of the files, each once, in the files' order.
QStringList BrowserNames(const QStringList& paths);
// What an import from the file is named after: the browser and its profile ("Firefox
// (default-release)", "Chromium (Default)"), else the file's name.
QString SourceName(const QString& path);
// The name of the folder an import lands in: SourceName and the day, "Firefox
// (default-release) 2026-12-13".
QString ImportFolderName(const QString& path, const QDate& day);
// Imports the file (ImportFile) into a new folder appended to `parent`, named
// ImportFolderName (with " (2)", " (3)"... when the parent holds that name already); the
// browsers' own queries (Firefox's "place:" entries) are left out. The new folder, or null
// when the file could not be read (no folder is left then; the reason in *error).
CFolder* ImportIntoNewFolder(CImportExportBookmarks& io, CFolder* parent, const QString& path,
                             CTagManager* tags, const QDate& day, QString* error,
                             const StoreReader& reader = {},
                             const std::function<void(int)>& progress = {});

// Adds what was read below `folder`: each browser root becomes the subfolder of its name
// (an existing one, names without regard to case, is reused; empty roots are left out), every
// bookmark goes through the importers' merge rule (AddImportedBookmark), then takes its
// keyword and, when a tag manager is given (or the reader has one), its tags. Firefox's
// "place:" queries are left out. Returns the number of bookmarks added or updated. progress,
// when given, is called with that number every few hundred bookmarks.
int AddEntries(CImportExportBookmarks& io, CFolder* folder, const QList<SBrowserStoreEntry>& roots,
               CTagManager* tags, const std::function<void(int)>& progress = {});

// Imports one file of any kind into the folder. True when the file was read; false when it
// could not be (a Netscape file without its first line; a store that is locked, damaged or
// not a bookmark store, with the reason in *error; a store whose reading was cancelled, with
// *error empty). A store is read through reader (ReadStore when none is given).
bool ImportFile(CImportExportBookmarks& io, CFolder* folder, const QString& path, CTagManager* tags,
                QString* error, const StoreReader& reader = {},
                const std::function<void(int)>& progress = {});

} // namespace BrowserStores
