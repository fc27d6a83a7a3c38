#pragma once

#include "siteicons/SiteIcon.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>

class CSiteIconCache;

// One page's icon as a browser stored it (undecoded bytes as the browser keeps them).
struct SStoreIcon {
    QString PageUrl;
    int Width = 0;
    QByteArray Bytes;
};

struct SStoreIconRead {
    bool Ok = false;
    QString Error;
    QList<SStoreIcon> Icons;
};

// The icon databases the browsers keep beside their bookmark stores: Firefox's
// "favicons.sqlite" beside "places.sqlite", the Chromium family's "Favicons" beside
// "Bookmarks". Like the bookmark stores they are copied (with their "-wal" log) into a private
// temporary folder and read there, never touched where the browser keeps them.
namespace BrowserIconStores {

// The icon database beside a bookmark store ("places.sqlite" or "Bookmarks"); empty for any
// other file or when the browser keeps none.
QString IconStoreBeside(const QString& bookmarkStore);

// Reads the icons of the pages in `pages` (all pages when empty), one per page: the stored size
// nearest above 32 pixels, else the largest; icons over IconBytes::MaxBytes are left out.
// Firefox's icons of a site's root ("/favicon.ico") are given as the site's home page
// ("https://host/"), so that they serve every page of the host.
SStoreIconRead ReadFirefoxFavicons(const QString& path, const QSet<QString>& pages,
                                   const std::atomic<bool>* cancel = nullptr);
SStoreIconRead ReadChromiumFavicons(const QString& path, const QSet<QString>& pages,
                                    const std::atomic<bool>* cancel = nullptr);
// Either, by the file's name ("favicons.sqlite": Firefox, else Chromium).
SStoreIconRead ReadIconStore(const QString& path, const QSet<QString>& pages,
                             const std::atomic<bool>* cancel = nullptr);

// Reads the icon database beside the bookmark store, decodes each icon and stores it in the
// cache as coming from the browser's store. The number of icons stored; 0 without a database.
int ImportBeside(const QString& bookmarkStore, const QSet<QString>& pages,
                 const IIconDecoder& decoder, CSiteIconCache& cache,
                 const std::atomic<bool>* cancel = nullptr, QString* error = nullptr);

} // namespace BrowserIconStores
