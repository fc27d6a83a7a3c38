#pragma once

#include "siteicons/SiteIcon.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>

#include <optional>

struct sqlite3;

// One icon of the cache with its source and the time it was stored.
struct SCachedIcon {
    SIconImages Images;
    ESiteIconSource Source = ESiteIconSource::Web;
    qint64 Stored = 0;   // seconds since 1970-01-01 UTC
    bool BySite = false; // found through the page's site, not the page itself
};

// The site icons of bookmarks, kept outside the bookmark file in an SQLite database in the
// user's cache folder. The pages it holds are also known in memory (a few tens of bytes each),
// so a lookup asks the database at most once and only for an icon it has. Each icon is stored under
// its page's address (without the fragment); a page without an icon of its own takes the icon used
// last of another page of its site: the same scheme, host and port. The database stays within a
// size bound: storing an icon that goes beyond it removes the icons used longest ago. All members
// may be called from any thread.
class CSiteIconCache {
public:
    static constexpr qint64 DefaultLimitBytes = qint64(32) << 20;

    CSiteIconCache();
    ~CSiteIconCache();
    CSiteIconCache(const CSiteIconCache&) = delete;
    CSiteIconCache& operator=(const CSiteIconCache&) = delete;

    // "$XDG_CACHE_HOME/Ombrix/Tessel/site-icons.sqlite" ("~/.cache" without the variable).
    static QString DefaultPath();

    // Opens (creating it and its folder, readable by the user only) the database. A file that
    // is no cache of ours or is damaged is replaced by an empty cache: it holds nothing that
    // cannot be had again. False with the reason when it cannot be opened at all.
    bool Open(const QString& path, QString* error = nullptr);
    bool IsOpen() const;
    void Close();

    // The bound on the icons' bytes (at least 64 KiB); lowering it evicts at once.
    void SetLimit(qint64 bytes);
    qint64 Limit() const;

    // Stores the icon of the page, replacing an older one, then evicts down to the bound.
    bool Put(const QString& pageUrl, const SIconImages& images, ESiteIconSource source,
             qint64 storedAt = -1);
    // The page's icon, else its site's; counts as a use for the eviction order.
    std::optional<SCachedIcon> Lookup(const QString& pageUrl);
    // Whether the page itself (not its site) has an icon stored since `notBefore` (seconds).
    bool HasOwnIcon(const QString& pageUrl, qint64 notBefore = 0);
    // Removes every icon.
    void Clear();
    // Another process (a tesselbox starting to hand pages over, tesselcli) may store icons in the
    // same file: reads the index of what the file holds again when it changed since this cache
    // last looked. True when it did.
    bool Refresh();

    int Count() const;
    qint64 TotalBytes() const;

    // The key of a page: the address without its fragment, white space trimmed.
    static QString KeyOf(const QString& pageUrl);
    // The host of a page in lower case; empty for an address without one.
    static QString HostOf(const QString& pageUrl);
    // The site of a page, whose pages share an icon: scheme, host and port in lower case
    // ("https://example.com:8443"; a scheme's own port left out); empty without a host.
    static QString SiteOf(const QString& pageUrl);

private:
    bool OpenLocked(const QString& path, QString* error);
    void EvictLocked();
    // Reads what the database holds into the memory index.
    void LoadIndexLocked();
    // Writes the uses noted since the last flush (one transaction).
    void FlushUsesLocked();
    std::optional<SCachedIcon> ReadLocked(const QString& page, bool bySite);
    // A cache written before sites had ports keeps each row's host where its site belongs: the
    // rows get their sites once (user_version 1); a cache busy in another process is left for a
    // later open, its old rows then falling back to no icon.
    void UpgradeSitesLocked();

    mutable QMutex m_mutex;
    sqlite3* m_db = nullptr;
    qint64 m_limit = DefaultLimitBytes;
    qint64 m_total = 0;
    qint64 m_clock = 0;       // the last use given out
    qint64 m_dataVersion = 0; // SQLite's data_version when the index was read
    // What the database holds, in memory, so that a page without an icon costs no query: every
    // page stored, and per site the page used last. Uses are written in batches.
    QSet<QString> m_pages;
    QHash<QString, QPair<QString, qint64>> m_sitePage; // site -> page, use
    QHash<QString, qint64> m_uses;                     // page -> use not yet written
};
