/*
 * Reads a browser's favicon database without touching the original: OpenCopy copies it and its
 * -wal log into a QTemporaryDir, and ReadStore runs a page query over the copy, then an optional
 * site-root query. The take lambda keeps one icon per page key and replaces it only when Better
 * prefers the new width. Cancellation is a shared atomic flag that is checked before each row and,
 * through an SQLite progress handler, inside long statements. ImportBeside chains IconStoreBeside,
 * ReadIconStore, the decoder and CSiteIconCache::Put, and counts the icons the cache accepted.
 */
#include "siteicons/BrowserIconStores.h"

#include "common/RegularFile.h"
#include "siteicons/SiteIconCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QUrl>

#include <sqlite3.h>

#include <memory>

namespace {

// Deleters, so that every early return closes the connection or finalizes the statement.
struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementCloser {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using Database = std::unique_ptr<sqlite3, SqliteCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

// A null flag means the caller cannot cancel, and the read goes on to its end.
bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel && cancel->load();
}

// The length comes from SQLite, so the whole UTF-8 value is converted without looking for a
// terminator; NULL gives an empty string.
QString ColumnText(sqlite3_stmt* st, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(st, column)) : QString();
}

// NULL and zero-length blobs both give an empty array, which take later ignores.
QByteArray ColumnBlob(sqlite3_stmt* st, int column) {
    const void* data = sqlite3_column_blob(st, column);
    const int size = sqlite3_column_bytes(st, column);
    return data && size > 0 ? QByteArray(static_cast<const char*>(data), size) : QByteArray();
}

// Busy or locked and damaged or not-a-database get fixed wording for the log; other codes use the
// connection's message, or the generic text for the code when there is no handle.
QString SqliteError(sqlite3* db, int code) {
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return QStringLiteral("the icon store is locked");
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
        return QStringLiteral("the icon store is damaged or is not a database");
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

// Copies the database and its log into the folder and opens the copy.
Database OpenCopy(const QString& path, const QString& folder, QString& error) {
    // The copy always has the fixed name icons.sqlite, so the log copy below must be named
    // icons.sqlite-wal for SQLite to find it beside the database.
    const QString copy = folder + QStringLiteral("/icons.sqlite");
    // Copy writes its own reason into error, which is then wrapped with the name of the file that
    // failed.
    if (!RegularFile::Copy(path, copy, error)) {
        error = QStringLiteral("the icon store cannot be read: %1").arg(error);
        return Database();
    }
    const QString wal = path + QStringLiteral("-wal");
    // A missing -wal is no error: then only the main file is read.
    if (QFileInfo::exists(wal) && !RegularFile::Copy(wal, copy + QStringLiteral("-wal"), error)) {
        error = QStringLiteral("the icon store's log cannot be read: %1").arg(error);
        return Database();
    }
    // The copy holds page URLs, so only the owner may read it.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3* raw = nullptr;
    const QByteArray name = QFile::encodeName(copy);
    // Opened read-write because SQLite must create its shared-memory file beside a copied -wal
    // log; only the copy is ever written.
    const int rc = sqlite3_open_v2(name.constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Wrapped before the check, because on failure sqlite3_open_v2 may still return a handle; that
    // handle must be closed, and SqliteError uses its message.
    Database db(raw);
    if (rc != SQLITE_OK) {
        error = SqliteError(raw, rc);
        return Database();
    }
    // With a timeout of 0, a lock fails at once with SQLITE_BUSY instead of waiting.
    sqlite3_busy_timeout(db.get(), 0);
    return db;
}

// Better: the smallest of at least 32 pixels, else the largest.
bool Better(int width, int than) {
    // A width of 0 or less held so far loses to anything. Examples: than 64, width 48 gives true
    // (both at least 32, the smaller wins); than 64, width 16 gives false; than 16, width 24 gives
    // true (below 32 the larger wins); than 16, width 64 gives true.
    if (than <= 0)
        return true;
    if (width >= 32 && than >= 32)
        return width < than;
    return width > than;
}

// Runs one statement and hands each result row to row. Both queries take ?1 as the byte limit, so
// it is bound every time. A set cancel flag, an interrupt from the progress handler or any step
// error ends with false and error set, even though earlier rows already went into the result.
template <class Row>
bool Query(sqlite3* db, const char* sql, Row row, QString& error, const std::atomic<bool>* cancel) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Statement st(raw);
    if (rc != SQLITE_OK) {
        error = SqliteError(db, rc);
        return false;
    }
    sqlite3_bind_int64(st.get(), 1, IconBytes::MaxBytes);
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        if (Cancelled(cancel)) {
            error = QStringLiteral("cancelled");
            return false;
        }
        row(st.get());
    }
    // SQLITE_INTERRUPT from the progress handler arrives here and is reported with SQLite's own
    // message.
    if (rc != SQLITE_DONE) {
        error = SqliteError(db, rc);
        return false;
    }
    return true;
}

// pagesSql must yield the page URL, width and bytes. rootsSql, when not null, yields the icon URL,
// width and bytes of site-root icons. Ok is set only when every query ran to its end; on failure
// Icons is emptied, so no partial list is returned.
SStoreIconRead ReadStore(const QString& path, const QSet<QString>& pages,
                         const std::atomic<bool>* cancel, const char* pagesSql,
                         const char* rootsSql) {
    SStoreIconRead result;
    // temp is declared before db, so the copy's connection is closed before the folder and its
    // files are removed at return.
    QTemporaryDir temp;
    if (!temp.isValid()) {
        result.Error = QStringLiteral("no temporary folder");
        return result;
    }
    Database db = OpenCopy(path, temp.path(), result.Error);
    if (!db)
        return result;
    // Every 1000 virtual-machine steps SQLite asks the flag, and a nonzero answer interrupts the
    // running statement. A null cancel reaches the handler as null and never interrupts.
    sqlite3_progress_handler(
        db.get(), 1000,
        [](void* flag) { return Cancelled(static_cast<const std::atomic<bool>*>(flag)) ? 1 : 0; },
        const_cast<std::atomic<bool>*>(cancel));
    QHash<QString, qsizetype> chosen; // page -> index in Icons
    // Empty pages or bytes are dropped. The first icon of a page is appended; a later one replaces
    // the width and bytes only when Better prefers it, so the page keeps its place. Keys from both
    // queries share this map, so a root key competes with a page row that has the same URL.
    const auto take = [&](const QString& page, int width, QByteArray bytes) {
        if (page.isEmpty() || bytes.isEmpty())
            return;
        const auto at = chosen.constFind(page);
        if (at == chosen.cend()) {
            chosen.insert(page, result.Icons.size());
            result.Icons.append({page, width, std::move(bytes)});
        } else if (Better(width, result.Icons[*at].Width)) {
            result.Icons[*at].Width = width;
            result.Icons[*at].Bytes = std::move(bytes);
        }
    };
    const bool pagesOk = Query(
        db.get(), pagesSql,
        [&](sqlite3_stmt* st) {
            const QString page = ColumnText(st, 0);
            if (pages.isEmpty() || pages.contains(page))
                take(page, sqlite3_column_int(st, 1), ColumnBlob(st, 2));
        },
        result.Error, cancel);
    if (!pagesOk) {
        result.Icons.clear();
        return result;
    }
    if (rootsSql) {
        // Root icons are kept only for the hosts of the wanted pages, compared in lowercase as
        // HostOf gives them.
        QSet<QString> hosts;
        for (const QString& page : pages)
            hosts.insert(CSiteIconCache::HostOf(page));
        const bool rootsOk = Query(
            db.get(), rootsSql,
            [&](sqlite3_stmt* st) {
                const QUrl icon(ColumnText(st, 0));
                const QString host = icon.host().toLower();
                if (host.isEmpty() || (!pages.isEmpty() && !hosts.contains(host)))
                    return;
                take(icon.scheme() + QStringLiteral("://") + host + QStringLiteral("/"),
                     sqlite3_column_int(st, 1), ColumnBlob(st, 2));
            },
            result.Error, cancel);
        if (!rootsOk) {
            result.Icons.clear();
            return result;
        }
    }
    result.Ok = true;
    return result;
}

} // namespace

namespace BrowserIconStores {

// Only the exact names places.sqlite and Bookmarks are recognised, and the sibling must exist as a
// regular file; otherwise the result is empty.
QString IconStoreBeside(const QString& bookmarkStore) {
    const QFileInfo info(bookmarkStore);
    QString name;
    if (info.fileName() == QLatin1String("places.sqlite"))
        name = QStringLiteral("favicons.sqlite");
    else if (info.fileName() == QLatin1String("Bookmarks"))
        name = QStringLiteral("Favicons");
    if (name.isEmpty())
        return {};
    const QString path = info.dir().filePath(name);
    return QFileInfo(path).isFile() ? path : QString();
}

SStoreIconRead ReadFirefoxFavicons(const QString& path, const QSet<QString>& pages,
                                   const std::atomic<bool>* cancel) {
    // moz_icons_to_pages links pages to icons; icons of a site's root have no page of their own.
    return ReadStore(path, pages, cancel,
                     "SELECT p.page_url, i.width, i.data FROM moz_pages_w_icons p "
                     "JOIN moz_icons_to_pages ip ON ip.page_id = p.id "
                     "JOIN moz_icons i ON i.id = ip.icon_id "
                     "WHERE i.data IS NOT NULL AND length(i.data) <= ?1",
                     "SELECT icon_url, width, data FROM moz_icons "
                     "WHERE root = 1 AND data IS NOT NULL AND length(data) <= ?1");
}

SStoreIconRead ReadChromiumFavicons(const QString& path, const QSet<QString>& pages,
                                    const std::atomic<bool>* cancel) {
    return ReadStore(path, pages, cancel,
                     "SELECT m.page_url, b.width, b.image_data FROM icon_mapping m "
                     "JOIN favicon_bitmaps b ON b.icon_id = m.icon_id "
                     "WHERE b.image_data IS NOT NULL AND length(b.image_data) <= ?1",
                     nullptr);
}

// Any name other than favicons.sqlite, Favicons included, is read as Chromium.
SStoreIconRead ReadIconStore(const QString& path, const QSet<QString>& pages,
                             const std::atomic<bool>* cancel) {
    if (QFileInfo(path).fileName() == QLatin1String("favicons.sqlite"))
        return ReadFirefoxFavicons(path, pages, cancel);
    return ReadChromiumFavicons(path, pages, cancel);
}

// Returns 0 both when no store lies beside the bookmarks and when the read fails; only the second
// case sets error. Icons the decoder refuses or the cache rejects are skipped without counting.
// Cancelling during decoding stops the loop and returns the count stored so far.
int ImportBeside(const QString& bookmarkStore, const QSet<QString>& pages,
                 const IIconDecoder& decoder, CSiteIconCache& cache,
                 const std::atomic<bool>* cancel, QString* error) {
    const QString store = IconStoreBeside(bookmarkStore);
    if (store.isEmpty())
        return 0;
    const SStoreIconRead read = ReadIconStore(store, pages, cancel);
    if (!read.Ok) {
        if (error)
            *error = read.Error;
        return 0;
    }
    int stored = 0;
    for (const SStoreIcon& icon : read.Icons) {
        if (Cancelled(cancel))
            break;
        if (const auto images = decoder.Decode(icon.Bytes))
            stored += cache.Put(icon.PageUrl, *images, ESiteIconSource::BrowserStore) ? 1 : 0;
    }
    return stored;
}

} // namespace BrowserIconStores
