#pragma once

#include "ui/exchange/StoreReadProgress.h"

#include <QSet>
#include <QString>

#include <memory>

class CSiteIconCache;

// The icons of a browser profile, taken when its bookmark store is imported.
namespace SiteIconImport {

// Every bookmark address of what was read, without fragments (the cache's keys).
QSet<QString> PagesOf(const QList<SBrowserStoreEntry>& entries);

// Reads the store as BrowserStores::ReadStore does; when that succeeds, the icon database the
// browser keeps beside it (BrowserIconStores::IconStoreBeside) gives the icons of the pages read
// to the cache, on the same worker and under the same Cancel. No cache: the store alone.
CStoreReadProgress::ReadFunction StoreReaderWithIcons(std::shared_ptr<CSiteIconCache> cache);

} // namespace SiteIconImport
