/*
 * Wraps the bookmark-store reader so that a successful read also imports the icons the browser
 * keeps beside the store. The read entries' addresses are gathered under the cache's keys and
 * passed to BrowserIconStores::ImportBeside under the same cancel flag. The read result is
 * returned unchanged either way.
 */
#include "ui/siteicons/SiteIconImport.h"

#include "iconimage/QtIconDecoder.h"
#include "siteicons/BrowserIconStores.h"
#include "siteicons/SiteIconCache.h"

namespace SiteIconImport {

namespace {

// Folders are walked recursively and entries with empty addresses are skipped; the set keeps one
// key for addresses that differ only in what KeyOf drops.
void Collect(const QList<SBrowserStoreEntry>& entries, QSet<QString>& pages) {
    for (const SBrowserStoreEntry& entry : entries) {
        if (entry.IsFolder)
            Collect(entry.Children, pages);
        else if (!entry.Url.isEmpty())
            pages.insert(CSiteIconCache::KeyOf(entry.Url));
    }
}

} // namespace

QSet<QString> PagesOf(const QList<SBrowserStoreEntry>& entries) {
    QSet<QString> pages;
    Collect(entries, pages);
    return pages;
}

CStoreReadProgress::ReadFunction StoreReaderWithIcons(std::shared_ptr<CSiteIconCache> cache) {
    return
        [cache](const QString& path, BrowserStores::Kind kind, BrowserStores::CancelFlag cancel) {
            SBrowserStoreRead read = BrowserStores::ReadStore(path, kind, cancel);
            if (read.Ok && cache) {
                const QSet<QString> pages = PagesOf(read.Roots);
                if (!pages.isEmpty()) {
                    const CQtIconDecoder decoder;
                    // An icon database that cannot be read leaves the bookmarks' import as it is.
                    BrowserIconStores::ImportBeside(path, pages, decoder, *cache, cancel);
                }
            }
            return read;
        };
}

} // namespace SiteIconImport
