#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

// One HTTP request made with libcurl on the calling thread: one easy handle per request, TLS
// peers verified, the proxy taken from the environment (http_proxy, https_proxy, no_proxy).
struct CHttpRequest {
    enum class Method { Get, Head, Post };

    QString url;
    Method method = Method::Get;
    QString userAgent;
    // Extra request header lines ("Name: value").
    QList<QByteArray> headers;
    // The body of a POST.
    QByteArray body;

    // Follow redirects (up to maxRedirects), or stop at the first reply and report its
    // Location in CHttpResponse::redirectUrl.
    bool followRedirects = true;
    int maxRedirects = 20;

    // Time-outs; 0 switches one off. The stall time-out ends a transfer that has received
    // nothing for that many seconds (waiting for the reply included).
    int connectTimeoutMs = 60000;
    int stallTimeoutSec = 60;
    int totalTimeoutMs = 0;

    // At most this many body bytes are kept (0: no limit). A longer body fails the request
    // with bodyTooLarge set, unless truncateBody is set: then the first maxBodyBytes are kept,
    // the rest is not read, and the request counts as completed.
    qint64 maxBodyBytes = 0;
    bool truncateBody = false;

    // Polled while the request runs; returning true aborts it (cancelled is then set).
    std::function<bool()> isCancelled;
};

struct CHttpResponse {
    // The exchange completed: a reply (of any status) was received in full. False for
    // every failure to connect, resolve, verify, read or wait.
    bool completed = false;
    int curlCode = 0;
    QString errorText;
    bool cancelled = false;
    bool timedOut = false;
    bool bodyTooLarge = false;
    bool bodyTruncated = false;

    long status = 0; // HTTP status of the last reply (0 when none)
    // Header lines of the last reply, names as sent.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The URL of the last request made (after redirects).
    QString effectiveUrl;
    // The target of a redirect that was not followed (empty otherwise).
    QString redirectUrl;

    // The first header of that name (case-insensitive), or an empty array.
    QByteArray Header(const QByteArray& name) const;
};

namespace HttpClient {

// Performs the request. Never throws for network failures; they are reported in the response.
CHttpResponse Perform(const CHttpRequest& request);

} // namespace HttpClient
