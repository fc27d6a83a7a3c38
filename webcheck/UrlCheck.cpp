/*
 * Checks links for the dead link check. CheckUrl makes one GET that ends at the first body byte
 * and reports whether a reply, a status and a Location came back. FileUrlPath turns a file URL
 * into a local path for a test on disk. ScoreAfterCheck folds a status into a failure score,
 * weighted by how long ago the score last changed.
 */
#include "webcheck/UrlCheck.h"

#include "common/ObxUri.h"
#include "webcheck/HttpClient.h"
#include "webcheck/WebPageFetcher.h"

#include <QRegularExpression>
#include <QUrl>

#include <cmath>
#include <limits>

CUrlCheckResult CheckUrl(const QString& url, const CUrlCheckOptions& options,
                         const std::function<bool()>& isCancelled) {
    CUrlCheckResult result;
    Obx::Uri uri;
    if (!uri.Parse(Obx::String(url)) || !uri.HasValidScheme())
        return result; // nothing to request: the URL does not open

    const QString scheme = uri.Scheme().ToQString().toLower();
    const bool http = scheme == QLatin1String("http") || scheme == QLatin1String("https");

    CHttpRequest request;
    request.url = uri.RequestText().ToQString();
    request.method = CHttpRequest::Method::Get;
    request.userAgent = options.userAgent.isEmpty() ? WebUserAgent() : options.userAgent;
    // Always from the server, never from a cache on the way.
    request.headers = {"Cache-Control: no-cache", "Pragma: no-cache"};
    request.followRedirects = false;
    request.connectTimeoutMs = options.connectTimeoutMs;
    request.stallTimeoutSec = options.stallTimeoutSec;
    request.totalTimeoutMs = options.totalTimeoutMs;
    // The body is not wanted: the transfer ends with its first byte.
    request.maxBodyBytes = 1;
    request.truncateBody = true;
    request.isCancelled = isCancelled;

    const CHttpResponse response = HttpClient::Perform(request);
    if (http) {
        // The reply's status line and headers arrived, whatever became of the body.
        result.statusRead = response.status > 0;
        result.opened = result.statusRead;
        if (result.statusRead)
            result.status = static_cast<int>(response.status);
    } else {
        // Other schemes have no status line, so only a completed transfer counts as opened.
        result.opened = response.completed;
    }
    if (result.opened) {
        const QString location = QString::fromUtf8(response.Header("Location")).trimmed();
        if (!location.isEmpty())
            result.location = Obx::Uri::Resolve(uri, Obx::String(location)).Text().ToQString();
    }
    return result;
}

bool IsFileUrl(const QString& url) {
    return url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

QString FileUrlPath(const QString& url) {
    if (!IsFileUrl(url))
        return {};
    QString rest = url.mid(5);
    if (rest.startsWith(QLatin1String("//"))) {
        const qsizetype slash = rest.indexOf(QLatin1Char('/'), 2);
        const QString host = rest.mid(2, slash < 0 ? -1 : slash - 2);
        if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
            return {}; // another machine's file: not reachable as a local path
        rest = slash < 0 ? QString() : rest.mid(slash);
    }
    // Neither query nor fragment belongs to the path.
    const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (end >= 0)
        rest.truncate(end);
    // Decoding comes after the query cut, so an escaped "%3F" stays in the path as "?".
    const QString path = QUrl::fromPercentEncoding(rest.toUtf8());
    if (!path.startsWith(QLatin1Char('/')))
        return {};
    return path;
}

int ScoreAfterCheck(int oldScore, int status, const COleDateTime& checkDate,
                    const COleDateTime& now) {
    if ((status >= 100 && status <= 299) || status == 302)
        return 0;

    double weight = 10;
    switch (status) {
    case 301:
    case 404:
        weight = 15;
        break;
    case 307:
    case 401:
    case 403:
        weight = 0;
        break;
    case 410:
        weight = 25;
        break;
    default:
        break;
    }

    double factor = 2; // a date never set lies decades back
    if (checkDate.IsValid() && now.IsValid()) {
        // Spans count whole seconds.
        const double seconds = std::round(now.DaysSince(checkDate) * 86400.0);
        const double minutes = seconds / 60.0;
        const double hours = seconds / 3600.0;
        // A check date later than now gives a negative span and so factor 0; 3600.4 seconds round
        // to 3600, exactly an hour, which also gives 0.
        if (minutes <= 60)
            factor = 0;
        else if (minutes <= 120)
            factor = 0.5;
        else if (hours >= 24)
            factor = 2;
        else
            factor = 1;
    }

    // E.g. old score 20, status 404, last change 90 minutes ago: 15 × 0.5 + 20 = 27.5, truncated
    // to 27. With old score -5 the sum -2.5 becomes -2.
    const double score = std::trunc(weight * factor + oldScore);
    // A double holds any such sum exactly, so clamping before the cast keeps a sum like INT_MAX
    // plus 30 from overflowing the conversion.
    if (score >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (score <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(score);
}

int ScoreAfterCheck(int oldScore, int status, const COleDateTime& checkDate) {
    return ScoreAfterCheck(oldScore, status, checkDate, COleDateTime::GetCurrentTime());
}
