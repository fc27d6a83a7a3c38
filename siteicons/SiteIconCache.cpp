/*
 * Keeps decoded site icons in an SQLite file, one row per page key, beside an in-memory index
 * guarded by m_mutex. In that index, m_pages lists the stored keys and m_sitePage maps each site
 * to its most recently used page and that use's tick. m_uses holds use ticks not yet written,
 * m_total tracks the rows' byte counts, and m_clock is a logical recency clock that continues from
 * the largest stored tick. Methods ending in Locked expect the mutex to be held already. Open
 * builds the index, Put and Lookup keep it current, EvictLocked deletes least recently used rows
 * above m_limit, and Refresh reloads when another connection has written.
 */
#include "siteicons/SiteIconCache.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStringList>
#include <QUrl>

#include <sqlite3.h>

#include <memory>

namespace {

// Finalizes statements on every return path.
struct StatementCloser {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

// Returns null on any preparation error, including a column or table the database lacks;
// OpenLocked relies on this to test the table's shape.
Statement Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        return Statement();
    return Statement(raw);
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is destroyed when this returns.
void BindText(sqlite3_stmt* st, int column, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(st, column, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Also copied, so the caller's array may go away once it is bound.
void BindBlob(sqlite3_stmt* st, int column, const QByteArray& bytes) {
    sqlite3_bind_blob(st, column, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

// Text columns are read through here too: page and host come back as raw UTF-8 bytes.
QByteArray ColumnBlob(sqlite3_stmt* st, int column) {
    const void* data = sqlite3_column_blob(st, column);
    const int size = sqlite3_column_bytes(st, column);
    return data && size > 0 ? QByteArray(static_cast<const char*>(data), size) : QByteArray();
}

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Gives the first column of the first row, or 0 when preparing fails or there is no row, so
// callers cannot tell 0 from failure.
qint64 Single(sqlite3* db, const char* sql) {
    Statement st = Prepare(db, sql);
    if (st && sqlite3_step(st.get()) == SQLITE_ROW)
        return sqlite3_column_int64(st.get(), 0);
    return 0;
}

// The column "host" holds the page's site (CSiteIconCache::SiteOf); caches of user_version 0
// held the host alone there.
const char* const kSchema = "CREATE TABLE IF NOT EXISTS site_icons ("
                            " page TEXT PRIMARY KEY,"
                            " host TEXT NOT NULL,"
                            " png16 BLOB,"
                            " png32 BLOB,"
                            " source INTEGER NOT NULL,"
                            " stored INTEGER NOT NULL,"
                            " used INTEGER NOT NULL,"
                            " bytes INTEGER NOT NULL);"
                            "CREATE INDEX IF NOT EXISTS site_icons_host ON site_icons(host, used);"
                            "CREATE INDEX IF NOT EXISTS site_icons_used ON site_icons(used);";

} // namespace

CSiteIconCache::CSiteIconCache() = default;

// Through Close, pending uses are written before the connection is closed.
CSiteIconCache::~CSiteIconCache() {
    Close();
}

// XDG_CACHE_HOME is used only when it is set and absolute; otherwise ~/.cache is used, as the XDG
// base-directory rules say.
QString CSiteIconCache::DefaultPath() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/Ombrix/Tessel/site-icons.sqlite");
}

// Reopening closes any earlier connection first. When opening fails on an existing file, the file
// and its -wal, -shm and -journal companions are deleted and one more attempt is made. When no
// file exists, the first failure stands, for example a folder that cannot be made. After a failure
// m_db is left null.
bool CSiteIconCache::Open(const QString& path, QString* error) {
    QMutexLocker lock(&m_mutex);
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    if (OpenLocked(path, error))
        return true;
    // Damaged or foreign: start again with an empty cache.
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    if (!QFileInfo(path).isFile())
        return false;
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral("-journal"));
    if (OpenLocked(path, error))
        return true;
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    return false;
}

// Any failing step returns false with m_db possibly still open; Open closes it.
bool CSiteIconCache::OpenLocked(const QString& path, QString* error) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot make the folder %1").arg(info.absolutePath());
        return false;
    }
    const QByteArray name = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(
        name.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    // On failure sqlite3_open_v2 may still set m_db, and its message is then more precise than the
    // code's generic text.
    if (rc != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
        return false;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // Waits up to 2 seconds for another process's lock before a statement fails as busy.
    sqlite3_busy_timeout(m_db, 2000);
    // WAL lets other processes read while one writes. In WAL mode, NORMAL syncs less often and on
    // power loss risks only the last commits, not the file.
    if (!Exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;") ||
        !Exec(m_db, kSchema)) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    // A table of the same name but another shape is no cache of ours.
    if (!Prepare(m_db, "SELECT page, host, png16, png32, source, stored, used, bytes "
                       "FROM site_icons LIMIT 1")) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    // The order matters: the upgrade rewrites host before the index groups pages by it, and
    // eviction needs the m_total that the index computes.
    UpgradeSitesLocked();
    LoadIndexLocked();
    EvictLocked();
    return true;
}

void CSiteIconCache::UpgradeSitesLocked() {
    constexpr qint64 kSitesVersion = 1;
    if (Single(m_db, "PRAGMA user_version") >= kSitesVersion)
        return;
    QStringList pages;
    if (Statement st = Prepare(m_db, "SELECT page FROM site_icons")) {
        while (sqlite3_step(st.get()) == SQLITE_ROW)
            pages << QString::fromUtf8(ColumnBlob(st.get(), 0));
    }
    Statement set = Prepare(m_db, "UPDATE site_icons SET host = ?1 WHERE page = ?2");
    if (!set || !Exec(m_db, "BEGIN IMMEDIATE"))
        return; // busy in another process: brought over at a later open
    for (const QString& page : pages) {
        sqlite3_reset(set.get());
        BindText(set.get(), 1, SiteOf(page));
        BindText(set.get(), 2, page);
        // A failed row undoes every change and leaves the version at 0 for the next open.
        if (sqlite3_step(set.get()) != SQLITE_DONE) {
            Exec(m_db, "ROLLBACK");
            return;
        }
    }
    set.reset();
    // If the commit fails, the rollback keeps version 0 and the upgrade is tried again at the next
    // open.
    if (!Exec(m_db, "PRAGMA user_version = 1; COMMIT"))
        Exec(m_db, "ROLLBACK");
}

void CSiteIconCache::LoadIndexLocked() {
    // data_version is kept so that Refresh can tell when another connection has committed.
    m_dataVersion = Single(m_db, "PRAGMA data_version");
    m_total = Single(m_db, "SELECT COALESCE(SUM(bytes), 0) FROM site_icons");
    m_clock = Single(m_db, "SELECT COALESCE(MAX(used), 0) FROM site_icons");
    m_pages.clear();
    m_sitePage.clear();
    m_uses.clear();
    if (Statement st = Prepare(m_db, "SELECT page, host, used FROM site_icons")) {
        while (sqlite3_step(st.get()) == SQLITE_ROW) {
            const QString page = QString::fromUtf8(ColumnBlob(st.get(), 0));
            const QString site = QString::fromUtf8(ColumnBlob(st.get(), 1));
            const qint64 used = sqlite3_column_int64(st.get(), 2);
            m_pages.insert(page);
            auto at = m_sitePage.find(site);
            if (at == m_sitePage.end() || at->second < used)
                m_sitePage.insert(site, {page, used});
        }
    }
}

// Returns true only when the file has changed since the index was read, which takes another
// connection: this connection's own writes leave data_version as it was.
bool CSiteIconCache::Refresh() {
    QMutexLocker lock(&m_mutex);
    if (!m_db || Single(m_db, "PRAGMA data_version") == m_dataVersion)
        return false;
    // Our uses first, so that the index read back orders them as this process saw them.
    FlushUsesLocked();
    LoadIndexLocked();
    return true;
}

bool CSiteIconCache::IsOpen() const {
    QMutexLocker lock(&m_mutex);
    return m_db != nullptr;
}

// Pending uses are written before the connection goes; m_limit stays for a later Open.
void CSiteIconCache::Close() {
    QMutexLocker lock(&m_mutex);
    FlushUsesLocked();
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_total = 0;
    m_pages.clear();
    m_sitePage.clear();
}

// Writes every pending tick in one transaction. The outcome of single rows is not checked, and
// m_uses is emptied in every case, even when the statement could not be prepared.
void CSiteIconCache::FlushUsesLocked() {
    if (!m_db || m_uses.isEmpty())
        return;
    Statement touch = Prepare(m_db, "UPDATE site_icons SET used = ?1 WHERE page = ?2");
    if (touch) {
        Exec(m_db, "BEGIN");
        for (auto it = m_uses.cbegin(); it != m_uses.cend(); ++it) {
            sqlite3_reset(touch.get());
            sqlite3_bind_int64(touch.get(), 1, it.value());
            BindText(touch.get(), 2, it.key());
            sqlite3_step(touch.get());
        }
        Exec(m_db, "COMMIT");
    }
    m_uses.clear();
}

// Never below 64 KiB, so SetLimit(1000) stores 65536. Rows over the new limit are evicted at once.
void CSiteIconCache::SetLimit(qint64 bytes) {
    QMutexLocker lock(&m_mutex);
    m_limit = qMax<qint64>(bytes, 64 * 1024);
    EvictLocked();
}

qint64 CSiteIconCache::Limit() const {
    QMutexLocker lock(&m_mutex);
    return m_limit;
}

QString CSiteIconCache::KeyOf(const QString& pageUrl) {
    QString key = pageUrl.trimmed();
    const qsizetype hash = key.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        key.truncate(hash);
    return key;
}

QString CSiteIconCache::HostOf(const QString& pageUrl) {
    return QUrl(pageUrl.trimmed()).host().toLower();
}

QString CSiteIconCache::SiteOf(const QString& pageUrl) {
    const QUrl url(pageUrl.trimmed());
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return QString();
    const QString scheme = url.scheme().toLower();
    const int port = url.port();
    const bool ownPort = port < 0 || (scheme == u"http" && port == 80) ||
                         (scheme == u"https" && port == 443) || (scheme == u"ftp" && port == 21);
    QString site = scheme + QStringLiteral("://") + host;
    if (!ownPort)
        site += QLatin1Char(':') + QString::number(port);
    return site;
}

// Stores or replaces the page's row as the most recent use, which also makes it the site's page.
// bytes counts both PNGs plus the key's length in characters, for example 600 + 1400 + 22 = 2022.
// The old row's bytes are read first, so m_total moves by the difference.
bool CSiteIconCache::Put(const QString& pageUrl, const SIconImages& images, ESiteIconSource source,
                         qint64 storedAt) {
    const QString key = KeyOf(pageUrl);
    if (key.isEmpty() || images.IsEmpty())
        return false;
    // A negative storedAt means now, in seconds since the epoch.
    if (storedAt < 0)
        storedAt = QDateTime::currentSecsSinceEpoch();
    const qint64 bytes = images.Png16.size() + images.Png32.size() + key.size();
    QMutexLocker lock(&m_mutex);
    if (!m_db)
        return false;
    qint64 old = 0;
    {
        Statement st = Prepare(m_db, "SELECT bytes FROM site_icons WHERE page = ?1");
        if (!st)
            return false;
        BindText(st.get(), 1, key);
        if (sqlite3_step(st.get()) == SQLITE_ROW)
            old = sqlite3_column_int64(st.get(), 0);
    }
    Statement st = Prepare(m_db, "INSERT OR REPLACE INTO site_icons "
                                 "(page, host, png16, png32, source, stored, used, bytes) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    if (!st)
        return false;
    BindText(st.get(), 1, key);
    BindText(st.get(), 2, SiteOf(key));
    BindBlob(st.get(), 3, images.Png16);
    BindBlob(st.get(), 4, images.Png32);
    sqlite3_bind_int(st.get(), 5, int(source));
    sqlite3_bind_int64(st.get(), 6, storedAt);
    // A fresh tick, newer than any earlier use.
    ++m_clock;
    sqlite3_bind_int64(st.get(), 7, m_clock);
    sqlite3_bind_int64(st.get(), 8, bytes);
    const qint64 use = m_clock;
    if (sqlite3_step(st.get()) != SQLITE_DONE)
        return false;
    // Otherwise an older pending tick for this key would overwrite the new used value at the next
    // flush.
    m_uses.remove(key);
    m_pages.insert(key);
    m_sitePage.insert(SiteOf(key), {key, use});
    m_total += bytes - old;
    EvictLocked();
    return true;
}

std::optional<SCachedIcon> CSiteIconCache::Lookup(const QString& pageUrl) {
    const QString key = KeyOf(pageUrl);
    if (key.isEmpty())
        return std::nullopt;
    QMutexLocker lock(&m_mutex);
    if (!m_db)
        return std::nullopt;
    if (m_pages.contains(key))
        return ReadLocked(key, false);
    const auto site = m_sitePage.constFind(SiteOf(key));
    if (site == m_sitePage.cend() || site.key().isEmpty())
        return std::nullopt;
    return ReadLocked(site->first, true);
}

// Reading counts as a use: a fresh tick is queued in m_uses, and the page becomes its site's page
// under the row's host column, which holds the site since the upgrade. Once 256 uses are queued,
// they are written out.
std::optional<SCachedIcon> CSiteIconCache::ReadLocked(const QString& page, bool bySite) {
    Statement st =
        Prepare(m_db, "SELECT png16, png32, source, stored, host FROM site_icons WHERE page = ?1");
    if (!st)
        return std::nullopt;
    BindText(st.get(), 1, page);
    if (sqlite3_step(st.get()) != SQLITE_ROW)
        return std::nullopt;
    SCachedIcon icon;
    icon.Images.Png16 = ColumnBlob(st.get(), 0);
    icon.Images.Png32 = ColumnBlob(st.get(), 1);
    icon.Source = ESiteIconSource(sqlite3_column_int(st.get(), 2));
    icon.Stored = sqlite3_column_int64(st.get(), 3);
    icon.BySite = bySite;
    // A use: written with the next batch.
    m_uses.insert(page, ++m_clock);
    m_sitePage.insert(QString::fromUtf8(ColumnBlob(st.get(), 4)), {page, m_clock});
    if (m_uses.size() >= 256)
        FlushUsesLocked();
    return icon;
}

// Only the page's own row counts, never its site's; the result is true when that row was stored at
// or after notBefore. Keys missing from m_pages skip the query.
bool CSiteIconCache::HasOwnIcon(const QString& pageUrl, qint64 notBefore) {
    const QString key = KeyOf(pageUrl);
    QMutexLocker lock(&m_mutex);
    if (!m_db || key.isEmpty() || !m_pages.contains(key))
        return false;
    Statement st = Prepare(m_db, "SELECT 1 FROM site_icons WHERE page = ?1 AND stored >= ?2");
    if (!st)
        return false;
    BindText(st.get(), 1, key);
    sqlite3_bind_int64(st.get(), 2, notBefore);
    return sqlite3_step(st.get()) == SQLITE_ROW;
}

// Deletes every row, while m_clock keeps counting from where it was.
void CSiteIconCache::Clear() {
    QMutexLocker lock(&m_mutex);
    if (!m_db)
        return;
    Exec(m_db, "DELETE FROM site_icons");
    m_total = 0;
    m_pages.clear();
    m_sitePage.clear();
    m_uses.clear();
}

// Counts in the file, so rows written by other connections count too, unlike TotalBytes, which
// gives the index's total.
int CSiteIconCache::Count() const {
    QMutexLocker lock(&m_mutex);
    return m_db ? int(Single(m_db, "SELECT COUNT(*) FROM site_icons")) : 0;
}

qint64 CSiteIconCache::TotalBytes() const {
    QMutexLocker lock(&m_mutex);
    return m_total;
}

// Removes the least recently used rows first, so pending ticks are flushed to let ORDER BY used
// see them. Rows are chosen until the projected total fits: with limit 100, total 130 and oldest
// rows of 20 and 15 bytes, both go, leaving 95.
void CSiteIconCache::EvictLocked() {
    if (!m_db || m_total <= m_limit)
        return;
    FlushUsesLocked();
    // Remove the icons used longest ago until the rest fits.
    Statement st = Prepare(m_db, "SELECT page, bytes FROM site_icons ORDER BY used ASC");
    if (!st)
        return;
    Statement del = Prepare(m_db, "DELETE FROM site_icons WHERE page = ?1");
    if (!del)
        return;
    QList<QByteArray> doomed;
    qint64 total = m_total;
    while (total > m_limit && sqlite3_step(st.get()) == SQLITE_ROW) {
        doomed.append(ColumnBlob(st.get(), 0));
        total -= sqlite3_column_int64(st.get(), 1);
    }
    // The ordered scan is finalized first, so no deletion runs while it is still reading the same
    // table.
    st.reset();
    Exec(m_db, "BEGIN");
    for (const QByteArray& page : doomed) {
        sqlite3_reset(del.get());
        sqlite3_bind_text(del.get(), 1, page.constData(), int(page.size()), SQLITE_TRANSIENT);
        sqlite3_step(del.get());
    }
    Exec(m_db, "COMMIT");
    // Recounted from the file instead of subtracted, so rows of other connections and deletions
    // that did not happen are reflected.
    m_total = Single(m_db, "SELECT COALESCE(SUM(bytes), 0) FROM site_icons");
    for (const QByteArray& page : doomed) {
        const QString key = QString::fromUtf8(page);
        m_pages.remove(key);
        const QString site = SiteOf(key);
        // When a site's chosen page was deleted, the site falls to its remaining page with the
        // highest used tick, or leaves the index when none is left.
        if (m_sitePage.value(site).first == key) {
            // The site's page used last among those left, if any.
            m_sitePage.remove(site);
            Statement next = Prepare(
                m_db,
                "SELECT page, used FROM site_icons WHERE host = ?1 ORDER BY used DESC LIMIT 1");
            if (next) {
                BindText(next.get(), 1, site);
                if (sqlite3_step(next.get()) == SQLITE_ROW)
                    m_sitePage.insert(site, {QString::fromUtf8(ColumnBlob(next.get(), 0)),
                                             sqlite3_column_int64(next.get(), 1)});
            }
        }
    }
}
