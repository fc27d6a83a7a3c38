/*
 * Finds browser bookmark files below the home folder, tells their kind from their first bytes, and
 * reads a JSON bookmark file or an SQLite places store into a tree of SBrowserStoreEntry without
 * touching the document. AddEntries then walks that tree into a CFolder through
 * CImportExportBookmarks, merging folders of equal name, while files of any other kind go to the
 * Netscape importer. ImportFile chooses between the two paths, and ImportIntoNewFolder wraps it in
 * a freshly named, dated folder that is deleted again when the import fails. A shared atomic flag,
 * polled between nodes, queries and stages, lets a reading be cancelled.
 */
#include "exchange/BrowserStores.h"

#include "common/RegularFile.h"
#include "exchange/ImportExportBookmarks.h"
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "store/TagManager.h"

#include <QCollatorSortKey>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <map>
#include <memory>
#include <optional>

namespace BrowserStores {

namespace {

// Microseconds between 1601-01-01 and 1970-01-01 (Chromium's dates count from 1601).
constexpr qint64 kWebKitEpochOffsetSeconds = 11644473600LL;

QString TooDeep() {
    return QStringLiteral("the folders are nested too deeply");
}

QString CancelledText() {
    return QStringLiteral("the reading was cancelled");
}

// A null flag means no cancelling; the flag is read on its own, with no other data tied to it, so
// a relaxed load is used.
bool IsCancelled(CancelFlag cancel) {
    return cancel && cancel->load(std::memory_order_relaxed);
}

// ImportFile shows no message for a read marked Cancelled.
SBrowserStoreRead CancelledRead() {
    SBrowserStoreRead read;
    read.Cancelled = true;
    read.Error = CancelledText();
    return read;
}

// --- Chromium ---

qint64 ChromiumSeconds(const QJsonValue& value) {
    bool ok = false;
    // Dates are decimal strings of microseconds since 1601: "13300000000000000" gives 13300000000
    // − 11644473600 = 1655526400 seconds since 1970. A non-number, zero, a negative value or a
    // time before 1970 gives 0.
    const qint64 micro = value.toString().toLongLong(&ok);
    if (!ok || micro <= 0)
        return 0;
    const qint64 seconds = micro / 1000000 - kWebKitEpochOffsetSeconds;
    return seconds > 0 ? seconds : 0;
}

bool ReadChromiumNode(const QJsonObject& node, SBrowserStoreEntry& out, int depth, QString& error,
                      CancelFlag cancel) {
    // Cancelling and depth are checked at every node, so a deep or huge tree stops early; depth is
    // 0 at a root.
    if (IsCancelled(cancel)) {
        error = CancelledText();
        return false;
    }
    if (depth > MaxDepth) {
        error = TooDeep();
        return false;
    }
    const QString type = node.value(QLatin1String("type")).toString();
    out.Name = node.value(QLatin1String("name")).toString();
    out.DateAdded = ChromiumSeconds(node.value(QLatin1String("date_added")));
    if (type == QLatin1String("url")) {
        out.IsFolder = false;
        out.Url = node.value(QLatin1String("url")).toString();
        out.LastVisit = ChromiumSeconds(node.value(QLatin1String("date_last_used")));
        return true;
    }
    // Any type other than "url" or "folder" fails the whole read rather than being skipped.
    if (type != QLatin1String("folder")) {
        error = QStringLiteral("an entry of unknown type \"%1\"").arg(type);
        return false;
    }
    out.IsFolder = true;
    const QJsonValue children = node.value(QLatin1String("children"));
    // A folder without a children key is an empty folder, since toArray of an undefined value is
    // empty.
    if (!children.isUndefined() && !children.isArray()) {
        error = QStringLiteral("a folder whose children are not a list");
        return false;
    }
    for (const QJsonValue& child : children.toArray()) {
        if (!child.isObject()) {
            error = QStringLiteral("an entry that is not an object");
            return false;
        }
        SBrowserStoreEntry entry;
        if (!ReadChromiumNode(child.toObject(), entry, depth + 1, error, cancel))
            return false;
        out.Children.append(std::move(entry));
    }
    return true;
}

// --- Firefox ---

struct SqliteCloser {
    // These deleters let Database and Statement close the handle and finalize the statement on
    // every return path.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementCloser {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using Database = std::unique_ptr<sqlite3, SqliteCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

QString ColumnText(sqlite3_stmt* st, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    // A NULL column gives a null text; the byte count is passed so the conversion does not rely on
    // a terminating zero.
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(st, column)) : QString();
}

QString SqliteError(sqlite3* db, int code) {
    // Lock and damage codes get their own wording; any other code takes the handle's last message,
    // or the library's text for the code when there is no handle.
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return QStringLiteral("the store is locked");
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
        return QStringLiteral("the store is damaged or is not a database");
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

// Runs the query and calls row() for every row; false (with the message) on any error.
template <class Row> bool Query(sqlite3* db, const char* sql, Row row, QString& error) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Statement st(raw);
    if (rc != SQLITE_OK) {
        error = SqliteError(db, rc);
        return false;
    }
    // Any step result other than a row or the end fails, including SQLITE_INTERRUPT when the
    // progress handler stops a cancelled query.
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
        row(st.get());
    if (rc != SQLITE_DONE) {
        error = SqliteError(db, rc);
        return false;
    }
    return true;
}

qint64 PrTimeSeconds(sqlite3_stmt* st, int column) {
    if (sqlite3_column_type(st, column) == SQLITE_NULL)
        return 0;
    // Times are microseconds since 1970: 1700000000123456 gives 1700000000 seconds; NULL or a
    // value not above zero gives 0.
    const qint64 micro = sqlite3_column_int64(st, column);
    return micro > 0 ? micro / 1000000 : 0;
}

// One row of moz_bookmarks: Type 1 is a bookmark whose Fk is the id of its place row, Type 2 a
// folder, and BuildFirefoxTree skips every other type.
struct PlacesRow {
    qint64 Id = 0;
    int Type = 0;
    qint64 Fk = 0;
    qint64 Parent = 0;
    QString Title;
    qint64 DateAdded = 0;
    QString Guid;
};

struct PlaceInfo {
    QString Url;
    qint64 LastVisit = 0;
};

// Reading works on a copy in the temporary folder, so the browser's own file is only read and
// never opened by the database library; owner-only permissions keep the copy private.
bool CopyStore(const QString& path, const QString& folder, QString& copy, QString& error) {
    copy = folder + QStringLiteral("/places.sqlite");
    if (!RegularFile::Copy(path, copy, error)) {
        error = QStringLiteral("the store cannot be read: %1").arg(error);
        return false;
    }
    // The log holds the changes the browser has not yet written into the database; without it
    // a running browser's recent bookmarks would be missing. The shared-memory index is not
    // copied: it is rebuilt from the log.
    const QString wal = path + QStringLiteral("-wal");
    // A log that does not exist is no error; only one that exists but cannot be copied is.
    if (QFileInfo::exists(wal) && !RegularFile::Copy(wal, copy + QStringLiteral("-wal"), error)) {
        error = QStringLiteral("the store's log cannot be read: %1").arg(error);
        return false;
    }
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    if (QFileInfo::exists(copy + QStringLiteral("-wal")))
        QFile::setPermissions(copy + QStringLiteral("-wal"), QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

void BuildFirefoxTree(qint64 parent, const QHash<qint64, QList<PlacesRow>>& children,
                      const QHash<qint64, PlaceInfo>& places,
                      const QHash<qint64, QStringList>& tags,
                      const QHash<qint64, QString>& keywords, SBrowserStoreEntry& out, int depth,
                      QString& error) {
    if (depth > MaxDepth) {
        error = TooDeep();
        return;
    }
    // children holds each parent's rows in the query's order by position, so the tree keeps the
    // browser's order.
    for (const PlacesRow& row : children.value(parent)) {
        // A failure deep in an earlier sibling's subtree leaves error set, and the loop stops at
        // the next row instead of building on.
        if (!error.isEmpty())
            return;
        SBrowserStoreEntry entry;
        entry.Name = row.Title;
        entry.DateAdded = row.DateAdded;
        if (row.Type == 2) {
            entry.IsFolder = true;
            BuildFirefoxTree(row.Id, children, places, tags, keywords, entry, depth + 1, error);
        } else if (row.Type == 1) {
            // A bookmark whose place row is missing gets an empty URL, no last visit, no tags and
            // no keyword, since value() returns defaults.
            const PlaceInfo place = places.value(row.Fk);
            entry.Url = place.Url;
            entry.LastVisit = place.LastVisit;
            entry.Tags = tags.value(row.Fk);
            entry.Keyword = keywords.value(row.Fk);
        } else {
            continue; // separators
        }
        out.Children.append(std::move(entry));
    }
}

// The subfolders of one folder by name, equal as FindSubfolder compares them (the first of
// equal names wins), so that a store with thousands of folders side by side is merged in
// n log n rather than n squared collations.
class CSubfolderIndex {
public:
    // Keys are collation sort keys of the names; the multimap keeps equal keys in insertion order,
    // so lower_bound in Get finds the first such subfolder of the folder's list.
    explicit CSubfolderIndex(CFolder* folder) : m_folder(folder) {
        for (CFolder* sub : folder->Folders)
            m_byName.emplace(CBookmark::TextSortKey(sub->Name), sub);
    }

    // The subfolder of that name, made at the end when there is none.
    CFolder* Get(const QString& name) {
        QCollatorSortKey key = CBookmark::TextSortKey(name);
        if (const auto it = m_byName.lower_bound(key);
            it != m_byName.end() && it->first.compare(key) == 0)
            return it->second;
        // A new subfolder is put into the index as well, so a second folder of the same name later
        // in the same list merges into it instead of making another.
        auto* sub = new CFolder(name);
        m_folder->AddFolder(sub);
        m_byName.emplace(std::move(key), sub);
        return sub;
    }

private:
    struct Less {
        bool operator()(const QCollatorSortKey& a, const QCollatorSortKey& b) const {
            return a.compare(b) < 0;
        }
    };
    CFolder* m_folder;
    std::multimap<QCollatorSortKey, CFolder*, Less> m_byName;
};

// report is held by reference and must outlive the counter; it is called at 500, 1000 and every
// further 500 bookmarks added, never for folders.
struct AddProgress {
    const std::function<void(int)>& report;
    int count = 0;
    void Added() {
        if (++count % 500 == 0 && report)
            report(count);
    }
};

void AddChildren(CImportExportBookmarks& io, CFolder* folder,
                 const QList<SBrowserStoreEntry>& entries, AddProgress& progress) {
    // The index is built only when the list holds a folder, so a list of bookmarks alone never
    // pays for collating the existing subfolders.
    std::optional<CSubfolderIndex> subfolders;
    for (const SBrowserStoreEntry& e : entries) {
        // Browser query URLs are skipped before anything is added, and a bookmark the importer
        // refuses with null is not counted.
        if (!e.IsFolder && CImportExportBookmarks::IsBrowserQuery(e.Url))
            continue;
        if (e.IsFolder) {
            if (!subfolders)
                subfolders.emplace(folder);
            AddChildren(io, subfolders->Get(e.Name), e.Children, progress);
            continue;
        }
        CBookmark* b = io.AddImportedBookmark(
            folder, e.Name, e.Url, CImportExportBookmarks::DateFromUnixSeconds(e.DateAdded),
            CImportExportBookmarks::DateFromUnixSeconds(e.LastVisit));
        if (!b)
            continue;
        progress.Added();
        // An empty keyword leaves the bookmark's keyword as it is; the tags are handed to
        // MergeTags.
        if (!e.Keyword.isEmpty())
            b->Keyword = e.Keyword;
        io.MergeTags(b, e.Tags);
    }
}

void FindFiles(const QString& folder, const QString& name, int levelsLeft, QStringList& out) {
    QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& info : entries) {
        // Linked folders are not followed, so a link cannot lead the search out of the given
        // folder or back into it.
        if (info.isSymLink() && info.isDir())
            continue;
        if (info.isDir()) {
            // levelsLeft counts the folder levels still to enter: with 1, files in the given
            // folder and in its direct subfolders are found, deeper ones are not.
            if (levelsLeft > 0)
                FindFiles(info.filePath(), name, levelsLeft - 1, out);
        } else if (info.fileName() == name) {
            out << info.filePath();
        }
    }
}

} // namespace

Kind KindOfFile(const QString& path) {
    QFile file;
    // A file that fails Open counts as Netscape.
    if (!RegularFile::Open(file, path))
        return Kind::Netscape;
    const QByteArray head = file.read(64);
    // The literal holds the 16 header bytes of an SQLite database, its closing zero included.
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return Kind::FirefoxPlaces;
    QByteArray text = head;
    // A leading UTF-8 byte order mark and white space are passed over before looking for the
    // opening brace of a JSON object.
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.mid(3);
    if (text.trimmed().startsWith('{'))
        return Kind::ChromiumJson;
    return Kind::Netscape;
}

QStringList FindBookmarkFiles(const QString& folder, const QString& name, int deepestLevel) {
    QStringList out;
    if (QFileInfo(folder).isDir())
        FindFiles(folder, name, deepestLevel, out);
    return out;
}

QStringList FindBrowserBookmarkFiles(const QString& homeFolder, const QString& configFolder) {
    QStringList out;
    const QStringList firefoxFolders = {
        homeFolder + QStringLiteral("/.mozilla/firefox"),
        homeFolder + QStringLiteral("/snap/firefox/common/.mozilla/firefox"),
        homeFolder + QStringLiteral("/.var/app/org.mozilla.firefox/.mozilla/firefox"),
    };
    for (const QString& folder : firefoxFolders) {
        // Exported HTML files are searched two levels deep, the store one level deep, that is in
        // each profile folder.
        out << FindBookmarkFiles(folder, QStringLiteral("bookmarks.html"), 2);
        out << FindBookmarkFiles(folder, QStringLiteral("places.sqlite"), 1);
    }
    const QStringList chromiumFolders = {
        QStringLiteral("google-chrome"),
        QStringLiteral("chromium"),
        QStringLiteral("BraveSoftware/Brave-Browser"),
        QStringLiteral("microsoft-edge"),
        QStringLiteral("vivaldi"),
    };
    // Each browser's config folder is searched one level deep, so the Bookmarks file of each
    // profile folder is found.
    for (const QString& sub : chromiumFolders)
        out << FindBookmarkFiles(configFolder + QLatin1Char('/') + sub, QStringLiteral("Bookmarks"),
                                 1);
    return out;
}

QStringList FindBrowserBookmarkFiles() {
    const QString home = QDir::homePath();
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Without XDG_CONFIG_HOME the usual .config folder below the home folder is used.
    if (config.isEmpty())
        config = home + QStringLiteral("/.config");
    return FindBrowserBookmarkFiles(home, config);
}

SBrowserStoreRead ReadChromiumBookmarks(QByteArray json, CancelFlag cancel) {
    SBrowserStoreRead result;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // The parsed tree holds its own copy: the text is no longer needed.
    json = QByteArray();
    // Parsing cannot be interrupted, so the flag is checked once it has ended.
    if (IsCancelled(cancel))
        return CancelledRead();
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        result.Error = QStringLiteral("the file is damaged or is not a bookmark file");
        return result;
    }
    const QJsonValue roots = doc.object().value(QLatin1String("roots"));
    if (!roots.isObject()) {
        result.Error = QStringLiteral("the file is not a Chromium bookmark file");
        return result;
    }
    const struct {
        const char* key;
        const char* name;
    } kRoots[] = {
        {"bookmark_bar", "Bookmarks bar"},
        {"other", "Other bookmarks"},
        {"synced", "Mobile bookmarks"},
    };
    // Roots are read in this fixed order; a missing root is skipped, so a file with none still
    // reads as Ok with no roots.
    for (const auto& r : kRoots) {
        const QJsonValue node = roots.toObject().value(QLatin1String(r.key));
        if (node.isUndefined())
            continue;
        if (!node.isObject()) {
            result.Error = QStringLiteral("the file is damaged");
            return result;
        }
        SBrowserStoreEntry entry;
        QString error;
        if (!ReadChromiumNode(node.toObject(), entry, 0, error, cancel) || !entry.IsFolder) {
            // A failure caused by cancelling is reported as cancelled, not as a damaged file.
            if (IsCancelled(cancel))
                return CancelledRead();
            result.Error = QStringLiteral("the file is damaged: ") +
                           (error.isEmpty() ? QStringLiteral("a root is not a folder") : error);
            return result;
        }
        // A root without a name of its own takes the listed name.
        if (entry.Name.isEmpty())
            entry.Name = QString::fromLatin1(r.name);
        result.Roots.append(std::move(entry));
    }
    result.Ok = true;
    return result;
}

SBrowserStoreRead ReadChromiumBookmarksFile(const QString& path, CancelFlag cancel) {
    QByteArray data;
    SBrowserStoreRead result;
    // The file is read whole up to RegularFile::MaxReadSize; a pipe, a device or a larger file
    // fails with Read's reason.
    if (!RegularFile::Read(path, data, &result.Error))
        return result;
    return ReadChromiumBookmarks(std::move(data), cancel);
}

SBrowserStoreRead ReadFirefoxPlaces(const QString& path, CancelFlag cancel) {
    SBrowserStoreRead result;
    // temp is declared before db, so db is closed before the temporary folder and the copy in it
    // are removed on return.
    QTemporaryDir temp;
    QString copy;
    if (!temp.isValid()) {
        result.Error = QStringLiteral("no temporary folder for a copy of the store");
        return result;
    }
    if (!CopyStore(path, temp.path(), copy, result.Error))
        return result;
    if (IsCancelled(cancel))
        return CancelledRead();

    sqlite3* raw = nullptr;
    const QByteArray name = QFile::encodeName(copy);
    int rc = sqlite3_open_v2(name.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    Database db(raw);
    if (rc != SQLITE_OK) {
        result.Error = SqliteError(raw, rc);
        return result;
    }
    // A busy timeout of 0 makes a locked copy fail at once with "the store is locked" instead of
    // waiting. The progress handler runs every 10000 virtual machine steps, and returning 1
    // interrupts the running query; const_cast is needed because the flag is passed on as a plain
    // pointer, which the handler only reads.
    sqlite3_busy_timeout(db.get(), 0);
    // A long query stops when the reading is cancelled (it then fails with SQLITE_INTERRUPT).
    if (cancel)
        sqlite3_progress_handler(
            db.get(), 10000,
            [](void* flag) { return IsCancelled(static_cast<CancelFlag>(flag)) ? 1 : 0; },
            const_cast<std::atomic<bool>*>(cancel));
    QString& error = result.Error;

    // The bookmark tables must be there; anything else is not a Firefox store.
    int tables = 0;
    bool hasKeywords = false;
    if (!Query(
            db.get(),
            "SELECT name FROM sqlite_master WHERE type='table' AND name IN "
            "('moz_bookmarks','moz_places','moz_keywords')",
            [&](sqlite3_stmt* st) {
                const QString table = ColumnText(st, 0);
                if (table == QLatin1String("moz_keywords"))
                    hasKeywords = true;
                else
                    ++tables;
            },
            error))
        return result;
    // Both moz_bookmarks and moz_places must exist; moz_keywords only turns keyword reading on.
    if (tables != 2) {
        error = QStringLiteral("the file is not a Firefox bookmark store");
        return result;
    }

    QHash<qint64, PlaceInfo> places;
    // Only places referred to by bookmark rows of type 1 are loaded.
    if (!Query(
            db.get(),
            "SELECT p.id, p.url, p.last_visit_date FROM moz_places p "
            "WHERE p.id IN (SELECT fk FROM moz_bookmarks WHERE type = 1)",
            [&](sqlite3_stmt* st) {
                places.insert(sqlite3_column_int64(st, 0),
                              PlaceInfo{ColumnText(st, 1), PrTimeSeconds(st, 2)});
            },
            error))
        return result;

    QHash<qint64, QList<PlacesRow>> children;
    QHash<QString, qint64> rootIds;
    if (!Query(
            db.get(),
            "SELECT id, type, fk, parent, title, dateAdded, guid FROM moz_bookmarks "
            "ORDER BY parent, position, id",
            [&](sqlite3_stmt* st) {
                PlacesRow row;
                row.Id = sqlite3_column_int64(st, 0);
                row.Type = sqlite3_column_int(st, 1);
                row.Fk = sqlite3_column_int64(st, 2);
                row.Parent = sqlite3_column_int64(st, 3);
                row.Title = ColumnText(st, 4);
                row.DateAdded = PrTimeSeconds(st, 5);
                row.Guid = ColumnText(st, 6);
                // rootIds maps each row's guid to its id; the fixed root guids below and the tags
                // root are looked up in it.
                rootIds.insert(row.Guid, row.Id);
                children[row.Parent].append(row);
            },
            error))
        return result;

    // Tags: the folders below the tags root are the tag names; their entries point at the
    // places they tag.
    QHash<qint64, QStringList> tags;
    // Without a tags root the id -1 is used, whose children list is empty, so no tags are read.
    const qint64 tagsRoot = rootIds.value(QStringLiteral("tags________"), -1);
    for (const PlacesRow& tag : children.value(tagsRoot)) {
        if (tag.Type != 2 || tag.Title.isEmpty())
            continue;
        // The contains check keeps a tag from being listed twice for one place.
        for (const PlacesRow& tagged : children.value(tag.Id))
            if (tagged.Type == 1 && !tags.value(tagged.Fk).contains(tag.Title))
                tags[tagged.Fk].append(tag.Title);
    }
    QHash<qint64, QString> keywords;
    // A place with several keywords keeps the last one returned, since insert replaces.
    if (hasKeywords && !Query(
                           db.get(), "SELECT place_id, keyword FROM moz_keywords",
                           [&](sqlite3_stmt* st) {
                               keywords.insert(sqlite3_column_int64(st, 0), ColumnText(st, 1));
                           },
                           error))
        return result;

    const struct {
        const char* guid;
        const char* name;
    } kRoots[] = {
        {"menu________", "Bookmarks Menu"},
        {"toolbar_____", "Bookmarks Toolbar"},
        {"unfiled_____", "Other Bookmarks"},
        {"mobile______", "Mobile Bookmarks"},
    };
    // Roots go into the result in the listed order; the tags root is not among them, so tag
    // folders never appear as bookmark folders.
    for (const auto& r : kRoots) {
        const auto it = rootIds.constFind(QString::fromLatin1(r.guid));
        if (it == rootIds.constEnd())
            continue;
        SBrowserStoreEntry root;
        root.IsFolder = true;
        root.Name = QString::fromLatin1(r.name);
        BuildFirefoxTree(*it, children, places, tags, keywords, root, 0, error);
        if (!error.isEmpty())
            return result;
        result.Roots.append(std::move(root));
    }
    if (result.Roots.isEmpty()) {
        error = QStringLiteral("the file is not a Firefox bookmark store");
        return result;
    }
    // A cancel that comes after the last query still makes the whole read count as cancelled.
    if (IsCancelled(cancel))
        return CancelledRead();
    result.Ok = true;
    return result;
}

SBrowserStoreRead ReadStore(const QString& path, Kind kind, CancelFlag cancel) {
    // Every kind other than FirefoxPlaces is read as a JSON bookmark file.
    SBrowserStoreRead read = kind == Kind::FirefoxPlaces ? ReadFirefoxPlaces(path, cancel)
                                                         : ReadChromiumBookmarksFile(path, cancel);
    // A failed read while the flag is set becomes the cancelled read, whatever message the failure
    // itself carried.
    if (!read.Ok && IsCancelled(cancel))
        return CancelledRead();
    return read;
}

int AddEntries(CImportExportBookmarks& io, CFolder* folder, const QList<SBrowserStoreEntry>& roots,
               CTagManager* tags, const std::function<void(int)>& progress) {
    if (!folder)
        return 0;
    // Root folders without children are left out so that no empty folder is made for them; each
    // remaining root merges into a subfolder of the same name.
    QList<SBrowserStoreEntry> shown;
    for (const SBrowserStoreEntry& root : roots)
        if (!root.IsFolder || !root.Children.isEmpty())
            shown.append(root);
    CTagManager* const before = io.TagManager();
    // The given tag manager is used only for this import, and the previous one is put back
    // afterwards.
    if (tags)
        io.SetTagManager(tags);
    AddProgress added{progress};
    AddChildren(io, folder, shown, added);
    io.SetTagManager(before);
    return added.count;
}

bool ImportFile(CImportExportBookmarks& io, CFolder* folder, const QString& path, CTagManager* tags,
                QString* error, const StoreReader& reader,
                const std::function<void(int)>& progress) {
    // Only a regular file is taken for a store (a device or a pipe is no Netscape file either).
    QFile probe;
    QString refused;
    // The probe refuses pipes, devices and oversize files before KindOfFile, which would otherwise
    // treat a file it cannot open as Netscape.
    if (!RegularFile::Open(probe, path, &refused)) {
        if (error)
            *error = refused;
        return false;
    }
    probe.close();
    const Kind kind = KindOfFile(path);
    if (kind == Kind::Netscape) {
        CTagManager* const before = io.TagManager();
        if (tags)
            io.SetTagManager(tags);
        const bool read = io.ImportNetscapeFile(folder, path);
        io.SetTagManager(before);
        if (read)
            return true;
        // A file that is read but holds no bookmarks is passed over without a reason, as the
        // file list offers any file; one that cannot be read says why.
        if (error && io.LastError() != CImportExportBookmarks::NotNetscapeText())
            *error = io.LastError();
        return false;
    }
    // A reader given by the caller replaces ReadStore; a cancelled read leaves the error empty.
    const SBrowserStoreRead read = reader ? reader(path, kind) : ReadStore(path, kind);
    if (!read.Ok) {
        if (error)
            *error = read.Cancelled ? QString() : read.Error;
        return false;
    }
    AddEntries(io, folder, read.Roots, tags, progress);
    return true;
}

namespace {

// The browsers whose profiles FindBrowserBookmarkFiles searches, by a folder of their path.
struct SBrowserFolder {
    const char* folder;
    const char* name;
};
// Paths are matched by substring in this order, and the first match names the browser.
constexpr SBrowserFolder kBrowserFolders[] = {
    {"/.mozilla/firefox/", "Firefox"},
    {"/snap/firefox/", "Firefox"},
    {"/org.mozilla.firefox/", "Firefox"},
    {"/google-chrome/", "Google Chrome"},
    {"/chromium/", "Chromium"},
    {"/BraveSoftware/Brave-Browser/", "Brave"},
    {"/microsoft-edge/", "Microsoft Edge"},
    {"/vivaldi/", "Vivaldi"},
};

} // namespace

QString BrowserOf(const QString& path) {
    // Only the three known bookmark file names can name a browser; any other file gives an empty
    // name.
    const QString file = QFileInfo(path).fileName();
    if (file != QLatin1String("Bookmarks") && file != QLatin1String("places.sqlite") &&
        file != QLatin1String("bookmarks.html"))
        return QString();
    for (const SBrowserFolder& b : kBrowserFolders)
        if (path.contains(QLatin1String(b.folder)))
            return QString::fromLatin1(b.name);
    return QString();
}

QString SourceName(const QString& path) {
    const QString browser = BrowserOf(path);
    const QFileInfo info(path);
    if (browser.isEmpty())
        return info.fileName();
    // Firefox's profile folders are "<random>.<profile name>" in its "firefox" folder;
    // Chromium's are the name itself. A file beside the profiles names no profile.
    QString profile = info.dir().dirName();
    if (browser == QLatin1String("Firefox")) {
        // above is the folder two levels up from the file. For
        // ".../firefox/ab12.work/places.sqlite" the profile folder "ab12.work" lies in "firefox"
        // and gives "work", the part after the first dot; a file directly inside "firefox" names
        // no profile.
        const QString above = QFileInfo(QFileInfo(info.path()).path()).fileName();
        const bool inProfile = above == QLatin1String("firefox");
        if (!inProfile)
            profile.clear();
        else if (profile.contains(QLatin1Char('.')))
            profile = profile.section(QLatin1Char('.'), 1);
    }
    return profile.isEmpty() ? browser : QStringLiteral("%1 (%2)").arg(browser, profile);
}

QStringList BrowserNames(const QStringList& paths) {
    QStringList names;
    for (const QString& path : paths) {
        const QString name = BrowserOf(path);
        // Each name is kept once, in the order of the first path that gave it.
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

QString ImportFolderName(const QString& path, const QDate& day) {
    // The day follows the source name in ISO form, year-month-day.
    return SourceName(path) + QLatin1Char(' ') + day.toString(Qt::ISODate);
}

CFolder* ImportIntoNewFolder(CImportExportBookmarks& io, CFolder* parent, const QString& path,
                             CTagManager* tags, const QDate& day, QString* error,
                             const StoreReader& reader, const std::function<void(int)>& progress) {
    if (!parent)
        return nullptr;
    // The read of a store is whole before the document sees it; a Netscape file that is not
    // one is found out before anything is read.
    const QString base = ImportFolderName(path, day);
    QString name = base;
    // A taken name gets a counter: base, then "base (2)", "base (3)" and so on until FindSubfolder
    // finds none.
    for (int n = 2; parent->FindSubfolder(name); ++n)
        name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    auto* folder = new CFolder(name);
    parent->AddFolder(folder);
    const bool skip = io.SkipBrowserQueries();
    // Browser queries are always skipped for this import; the importer's own setting is put back
    // afterwards.
    io.SetSkipBrowserQueries(true);
    const bool read = ImportFile(io, folder, path, tags, error, reader, progress);
    io.SetSkipBrowserQueries(skip);
    if (!read) {
        // The new folder is deleted again, so a failed import leaves no folder behind and returns
        // null.
        folder->Delete(nullptr);
        return nullptr;
    }
    return folder;
}

} // namespace BrowserStores
