#pragma once

#include "siteicons/SiteIcon.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Site icons from the web, asked for by the user or taken while a page is fetched anyway.
namespace SiteIconWeb {

// The icon addresses a page names, best first: its <link rel="icon"> variants ("icon",
// "shortcut icon", "apple-touch-icon"; SVG ones left out, as they are not rendered) by how
// near their "sizes" come to 32 pixels from above, then the site's "/favicon.ico". Relative
// addresses are resolved against the page's address; only http and https addresses are kept.
QStringList IconAddresses(const QString& pageHtml, const QString& pageUrl);

// The page's head is read at most this far when looking for icon links.
inline constexpr qint64 MaxPageBytes = 512 * 1024;
// At most this many icon addresses are tried for one page.
inline constexpr int MaxTries = 4;

struct SFetchOptions {
    QString userAgent; // empty: WebUserAgent()
    int connectTimeoutMs = 15000;
    int stallTimeoutSec = 15;
    int totalTimeoutMs = 30000;
    std::function<bool()> isCancelled;
};

// Fetches the icons at the addresses in order (each at most IconBytes::MaxBytes, redirects
// followed) until one decodes.
std::optional<SIconImages> FetchFirst(const QStringList& addresses, const IIconDecoder& decoder,
                                      const SFetchOptions& options);

// Downloads the page's head (at most MaxPageBytes), then its icon as FetchFirst does. Only http
// and https pages are contacted.
std::optional<SIconImages> FetchForPage(const QString& pageUrl, const IIconDecoder& decoder,
                                        const SFetchOptions& options);

} // namespace SiteIconWeb
