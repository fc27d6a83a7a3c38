/*
 * Performs one HTTP request synchronously with a libcurl easy handle. Perform initialises libcurl
 * once per process, sets options from CHttpRequest, and passes one Transfer record to three
 * callbacks: OnBody stores body bytes up to the limit, OnHeader keeps the headers of the latest
 * reply, and OnProgress polls the cancel function. After the transfer it copies status, URLs and
 * the outcome into CHttpResponse, and a failed transfer leaves no body.
 */
#include "webcheck/HttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

void GlobalInit() {
    static std::once_flag once;
    // call_once makes sure curl_global_init runs exactly once even when several threads start
    // requests together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Shared by all callbacks through their user pointer; stoppedAtLimit tells a deliberate truncation
// apart from a real write error.
struct Transfer {
    const CHttpRequest* request = nullptr;
    CHttpResponse* response = nullptr;
    bool stoppedAtLimit = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const qint64 bytes = static_cast<qint64>(size * count);
    const qint64 limit = t->request->maxBodyBytes;
    QByteArray& body = t->response->body;
    // With limit 1000, 900 bytes stored and a 300-byte chunk, 1200 exceeds 1000: truncation
    // appends 100 bytes and stops; otherwise nothing is appended and bodyTooLarge is set.
    if (limit > 0 && body.size() + bytes > limit) {
        if (t->request->truncateBody) {
            body.append(data, limit - body.size());
            t->response->bodyTruncated = true;
            t->stoppedAtLimit = true;
        } else {
            t->response->bodyTooLarge = true;
        }
        return 0; // ends the transfer (CURLE_WRITE_ERROR)
    }
    body.append(data, bytes);
    return size * count;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new reply (after a redirect or an interim 100): forget the previous headers.
        t->response->headers.clear();
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        // Lines without a colon, or starting with one, are dropped; "Content-Type: text/html"
        // becomes the pair ("Content-Type", "text/html").
        t->response->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->request->isCancelled && t->request->isCancelled()) {
        t->response->cancelled = true;
        // A non-zero return makes libcurl abort the transfer.
        return 1;
    }
    return 0;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

QByteArray CHttpResponse::Header(const QByteArray& name) const {
    // Linear search; the first matching header wins when a name repeats.
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

namespace HttpClient {

CHttpResponse Perform(const CHttpRequest& request) {
    GlobalInit();
    CHttpResponse response;
    // The deleter cleans up the handle on every return path.
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        response.curlCode = CURLE_FAILED_INIT;
        response.errorText = QStringLiteral("libcurl could not be initialised");
        return response;
    }
    CURL* h = easy.get();
    Transfer transfer{&request, &response};
    // libcurl writes its detailed error text here; it must stay alive until curl_easy_perform
    // returns.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    const QByteArray url = request.url.toUtf8();
    const QByteArray agent = request.userAgent.toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps libcurl from using signals, which requests running on several threads need.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    if (!agent.isEmpty())
        curl_easy_setopt(h, CURLOPT_USERAGENT, agent.constData());
    // Web protocols only, for the request and for every redirect.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp,ftps");
    // The proxy comes from the environment; the loopback interface is never reached through
    // it (CURLOPT_NOPROXY replaces no_proxy, so that variable is carried over).
    QByteArray noProxy = qgetenv("no_proxy");
    if (noProxy.isEmpty())
        noProxy = qgetenv("NO_PROXY");
    if (noProxy.trimmed() != "*")
        noProxy = (noProxy.isEmpty() ? QByteArray() : noProxy + ',') + "localhost,127.0.0.1,::1";
    curl_easy_setopt(h, CURLOPT_NOPROXY, noProxy.constData());
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // An empty string lets libcurl offer and decode every content encoding it supports.
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
    if (request.connectTimeoutMs > 0)
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
    if (request.totalTimeoutMs > 0)
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeoutMs));
    if (request.stallTimeoutSec > 0) {
        // Fewer than 1 byte per second for stallTimeoutSec seconds aborts the transfer.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stallTimeoutSec));
    }

    switch (request.method) {
    case CHttpRequest::Method::Get:
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        break;
    case CHttpRequest::Method::Head:
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
        break;
    case CHttpRequest::Method::Post:
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.constData());
        break;
    }

    curl_slist* list = nullptr;
    for (const QByteArray& line : request.headers)
        if (curl_slist* longer = curl_slist_append(list, line.constData()))
            list = longer;
    std::unique_ptr<curl_slist, ListDeleter> headerList(list);
    if (headerList)
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());

    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    if (request.isCancelled) {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
        // The progress callback is only called with NOPROGRESS off, and only installed when there
        // is a cancel function to poll.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }

    const CURLcode code = curl_easy_perform(h);
    response.curlCode = static_cast<int>(code);
    // Stays 0 when no reply arrived.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    if (char* effective = nullptr;
        curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        response.effectiveUrl = QString::fromUtf8(effective);
    // libcurl reports the Location target only while redirects are not followed.
    if (char* redirect = nullptr;
        !request.followRedirects &&
        curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
        response.redirectUrl = QString::fromUtf8(redirect);

    // A truncation stop ends with CURLE_WRITE_ERROR but still counts as a complete exchange.
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.stoppedAtLimit)) {
        response.completed = true;
    } else {
        response.timedOut = code == CURLE_OPERATION_TIMEDOUT;
        response.errorText =
            QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
        // Partial data of a failed transfer never reaches the caller.
        response.body.clear();
    }
    return response;
}

} // namespace HttpClient
