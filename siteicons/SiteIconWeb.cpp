/*
 * Finds and downloads the icon of a web page. FetchForPage reads the start of the page and passes
 * the final address after redirects, with the HTML, to IconAddresses. IconAddresses ranks the
 * head's icon links and appends the site's "/favicon.ico". FetchFirst then tries those addresses
 * in order until the decoder accepts one.
 */
#include "siteicons/SiteIconWeb.h"

#include "webcheck/HttpClient.h"
#include "webcheck/WebPageFetcher.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

// Only http and https addresses with a host are ever requested or returned.
bool IsWeb(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// The value of the first attribute whose name matches regardless of case, in double or single
// quotes or unquoted. Entities are left undecoded, and a missing attribute gives an empty string.
QString Attribute(const QString& tag, const QString& name) {
    static const QRegularExpression attribute(QStringLiteral(
        R"re(([A-Za-z_:][-A-Za-z0-9_:.]*)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))re"));
    for (auto it = attribute.globalMatch(tag); it.hasNext();) {
        const auto match = it.next();
        if (match.captured(1).compare(name, Qt::CaseInsensitive) == 0) {
            // Exactly one of the three value groups takes part in a match; checking capturedStart
            // lets an empty quoted value ("") come back as an empty string.
            for (int i = 2; i <= 4; ++i)
                if (match.capturedStart(i) >= 0)
                    return match.captured(i);
        }
    }
    return {};
}

// How far the link's sizes are from the best (0: 32 pixels exactly).
int SizePenalty(const QString& sizes) {
    static const QRegularExpression size(QStringLiteral(R"((\d+)[xX](\d+))"));
    // Only the width of each "WxH" is used. Widths of 32 and above cost their excess, and smaller
    // ones cost 1000 plus the shortfall. For "16x16 48x48", 16 costs 1016 and 48 costs 16, giving
    // 16. No size, or "any", costs 500, which places it after sizes up to 532 but before any size
    // under 32.
    int best = 500; // unknown
    for (auto it = size.globalMatch(sizes); it.hasNext();) {
        const int side = it.next().captured(1).toInt();
        const int penalty = side >= 32 ? side - 32 : 1000 + 32 - side;
        best = std::min(best, penalty);
    }
    return best;
}

} // namespace

namespace SiteIconWeb {

QStringList IconAddresses(const QString& pageHtml, const QString& pageUrl) {
    const QUrl page(pageUrl.trimmed());
    if (!IsWeb(page))
        return {};
    struct Candidate {
        int rank = 0;
        int penalty = 0;
        int order = 0;
        QString url;
    };
    QList<Candidate> candidates;
    static const QRegularExpression link(QStringLiteral(R"(<link\b[^>]*>)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Only the head holds links; a page's body may quote markup.
    const qsizetype bodyAt = pageHtml.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    // Without a "<body" the whole page is searched.
    const QString head = bodyAt >= 0 ? pageHtml.left(bodyAt) : pageHtml;
    int order = 0;
    for (auto it = link.globalMatch(head); it.hasNext();) {
        const QString tag = it.next().captured(0);
        const QStringList rel = Attribute(tag, QStringLiteral("rel"))
                                    .toLower()
                                    .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        int rank = -1;
        if (rel.contains(QLatin1String("icon")))
            rank = 0;
        else if (rel.contains(QLatin1String("apple-touch-icon")) ||
                 rel.contains(QLatin1String("apple-touch-icon-precomposed")))
            rank = 1;
        if (rank < 0)
            continue;
        const QString href =
            CWebPageFetcher::ReplaceEntities(
                CWebPageFetcher::DecodeReferences(Attribute(tag, QStringLiteral("href"))))
                .trimmed();
        const QString type = Attribute(tag, QStringLiteral("type")).toLower();
        // SVG icons are dropped by their declared type here and by their path's extension below.
        if (href.isEmpty() || type.contains(QLatin1String("svg")))
            continue;
        // A page's user name and password never go to the icon's server.
        QUrl url = page.resolved(QUrl(href));
        url.setUserInfo(QString());
        url.setFragment(QString());
        if (!IsWeb(url) || url.path().endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) ||
            url.path().endsWith(QLatin1String(".svgz"), Qt::CaseInsensitive))
            continue;
        candidates.append({rank, SizePenalty(Attribute(tag, QStringLiteral("sizes"))), order++,
                           url.toString(QUrl::FullyEncoded)});
    }
    // The sort is stable, so links with the same rank and penalty keep their order in the page;
    // rank decides first, so any "icon" link comes before every apple-touch one.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         if (a.rank != b.rank)
                             return a.rank < b.rank;
                         return a.penalty < b.penalty;
                     });
    QStringList out;
    // A repeated address keeps only its best-ranked place.
    for (const Candidate& c : candidates)
        if (!out.contains(c.url))
            out.append(c.url);
    // The fallback sits at the root of the page's own scheme, host and port, without query or
    // credentials, and is added last unless a link already named it.
    QUrl root = page;
    root.setPath(QStringLiteral("/favicon.ico"));
    root.setQuery(QString());
    root.setFragment(QString());
    root.setUserInfo(QString());
    const QString fallback = root.toString(QUrl::FullyEncoded);
    if (!out.contains(fallback))
        out.append(fallback);
    return out;
}

std::optional<SIconImages> FetchFirst(const QStringList& addresses, const IIconDecoder& decoder,
                                      const SFetchOptions& options) {
    int tries = 0;
    for (const QString& address : addresses) {
        // Each address counts as a try whether or not it succeeds, so at most MaxTries requests
        // are made; cancellation is checked before each one.
        if (tries++ >= MaxTries || (options.isCancelled && options.isCancelled()))
            break;
        CHttpRequest request;
        request.url = address;
        request.userAgent = options.userAgent.isEmpty() ? WebUserAgent() : options.userAgent;
        request.maxRedirects = 5;
        request.connectTimeoutMs = options.connectTimeoutMs;
        request.stallTimeoutSec = options.stallTimeoutSec;
        request.totalTimeoutMs = options.totalTimeoutMs;
        request.maxBodyBytes = IconBytes::MaxBytes;
        request.isCancelled = options.isCancelled;
        const CHttpResponse response = HttpClient::Perform(request);
        // An unfinished request, an error status or an empty body moves on to the next address, as
        // does a body the decoder rejects.
        if (!response.completed || response.status >= 400 || response.body.isEmpty())
            continue;
        if (auto images = decoder.Decode(response.body))
            return images;
    }
    return std::nullopt;
}

std::optional<SIconImages> FetchForPage(const QString& pageUrl, const IIconDecoder& decoder,
                                        const SFetchOptions& options) {
    if (!IsWeb(QUrl(pageUrl.trimmed())))
        return std::nullopt;
    CHttpRequest request;
    request.url = pageUrl.trimmed();
    request.userAgent = options.userAgent.isEmpty() ? WebUserAgent() : options.userAgent;
    request.maxRedirects = 10;
    request.connectTimeoutMs = options.connectTimeoutMs;
    request.stallTimeoutSec = options.stallTimeoutSec;
    request.totalTimeoutMs = options.totalTimeoutMs;
    request.maxBodyBytes = MaxPageBytes;
    request.truncateBody = true;
    request.isCancelled = options.isCancelled;
    const CHttpResponse response = HttpClient::Perform(request);
    QString html;
    QString base = pageUrl.trimmed();
    // A page that answers with an error status leaves the HTML empty, so only the original
    // address's "/favicon.ico" is tried. The effective URL after redirects becomes the base, so
    // relative links and the fallback follow the page's final host.
    if (response.completed && response.status < 400) {
        html = QString::fromUtf8(response.body);
        if (!response.effectiveUrl.isEmpty())
            base = response.effectiveUrl;
    } else if (!response.completed) {
        return std::nullopt; // the site cannot be reached: no second try for its favicon
    }
    return FetchFirst(IconAddresses(html, base), decoder, options);
}

} // namespace SiteIconWeb
