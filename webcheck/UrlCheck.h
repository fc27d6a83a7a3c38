#pragma once

#include "common/DateTime.h"

#include <QString>

#include <functional>

// How the dead link check reaches the web. The defaults leave the waiting to the HTTP
// library's own limits (a minute to connect, a minute without a byte); tests shorten them.
struct CUrlCheckOptions {
    QString userAgent; // empty: WebUserAgent()
    int connectTimeoutMs = 60000;
    int stallTimeoutSec = 60;
    int totalTimeoutMs = 0; // 0: none
};

// What one request of the dead link check found out.
struct CUrlCheckResult {
    bool statusRead = false; // an HTTP status code came back
    bool opened = false;     // the URL opened (a reply came back)
    int status = 0;          // the HTTP status code, 0 when none was read
    QString location;        // the Location header made absolute; empty without one
};

// Requests the URL once without following redirects and without reading the body. Network
// failures are reported in the result, never raised. isCancelled (optional) is polled during
// the request and abandons it. A URL that opens with a protocol other than HTTP(S) (FTP)
// has no status.
CUrlCheckResult CheckUrl(const QString& url, const CUrlCheckOptions& options = {},
                         const std::function<bool()>& isCancelled = {});

// True for "file:" URLs (any letter case).
bool IsFileUrl(const QString& url);
// The local path a file URL names: "file:///p", "file://localhost/p" and "file:/p" give "/p",
// percent escapes decoded. Empty when the URL names another host or no absolute path.
QString FileUrlPath(const QString& url);

// The failure score after a check: 0 for a good status (100 to 299) or 302; otherwise the old
// score plus the status's weight (15 for 301 and 404, 0 for 307, 401 and 403, 25 for 410, 10
// for any other, 0 included) times a time factor from the span since the last change of the
// score (checkDate): 0 up to an hour, 0.5 up to two hours, 2 from a day on (and for a date
// never set), 1 in between. The sum is truncated toward zero and kept within 32 bits.
int ScoreAfterCheck(int oldScore, int status, const COleDateTime& checkDate,
                    const COleDateTime& now);
int ScoreAfterCheck(int oldScore, int status, const COleDateTime& checkDate);
