#pragma once

#include "webcheck/MakerHosts.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The user agent of every request that the page fetcher and the dead link check make:
// "Mozilla/5.0 (compatible; Tessel Bookmark Manager; " + the maker's home page + ")".
QString WebUserAgent(const CMakerHosts& hosts);
QString WebUserAgent(); // with the addresses in effect (CurrentMakerHosts)

// How a fetch reaches the web. The defaults wait about as long as a browser does.
struct CWebFetchOptions {
    QString userAgent; // empty: WebUserAgent()
    int connectTimeoutMs = 60000;
    int stallTimeoutSec = 60; // no byte for this long ends the download
    int totalTimeoutMs = 0;   // 0: none
    // A page larger than this is not read into memory and the fetch fails.
    qint64 maxPageBytes = 64 * 1024 * 1024;
    // Polled during the download; returning true abandons it (the fetch fails).
    std::function<bool()> isCancelled;
};

// Downloads one web page and takes its title and its description meta tag from it. The
// character set comes from the page's own first 1024 bytes; the reply headers are not
// consulted.
class CWebPageFetcher {
public:
    explicit CWebPageFetcher(CWebFetchOptions options = {});
    virtual ~CWebPageFetcher();
    CWebPageFetcher(const CWebPageFetcher&) = delete;
    CWebPageFetcher& operator=(const CWebPageFetcher&) = delete;

    const QString& Url() const { return m_url; }
    void SetUrl(const QString& url) { m_url = url; }
    const QString& Title() const { return m_title; }
    const QString& Description() const { return m_description; }
    // Why the last Fetch or ReadPage failed ("Could not resolve host: example.invalid", "the
    // server answered 404"); empty after a success.
    const QString& ErrorText() const { return m_error; }

    // Downloads the page (following redirects) and reads it (ReadPage). True when the page
    // was downloaded, its character set is known and its bytes were converted; title and
    // description are then set, each possibly empty. False otherwise (an empty URL, any
    // download failure, an HTTP error status of 400 or above, an unknown character set);
    // title and description are then empty. Runs on the calling thread.
    bool Fetch();

    // The steps after the download, for a page body as received. Same result as Fetch.
    bool ReadPage(QByteArray body);

    // --- The steps, each on its own ---

    // The character set name a buffer declares in its first 1024 bytes ("charset=..."), or
    // by its doctype: "utf-8" for an HTML5 doctype, "us-ascii" otherwise.
    static QString DetectCharset(const QByteArray& buffer);
    // The text between "<title>" and "</title>" (case-insensitive); empty when missing.
    static QString RawTitle(const QString& page);
    // The content of <meta name="description" content="...">, written exactly so apart from
    // letter case; empty when missing.
    static QString RawDescription(const QString& page);
    // The first decoding pass: numeric character references and the short table of names.
    static QString DecodeReferences(const QString& text);
    // The second pass: literal replacements of a few named references.
    static QString ReplaceEntities(const QString& text);
    // Removes white space at the end, then at the start.
    static QString TrimSpace(const QString& text);
    // Both passes and the trimming.
    static QString Clean(const QString& raw);

    // A bookmark name made from the address itself, for a page that cannot be fetched: the
    // host (its international form, without "www.") and the decoded path, without the query,
    // the fragment and a closing "/": "example.com/docs/getting started". The address as it
    // is when it has no host.
    static QString NameFromAddress(const QString& url);

    // Told of every page a fetcher has read (the address asked for, the page's address after
    // redirects, and the text of its head, at most 64 KiB), on the fetching thread: the window
    // keeps the site icons of the pages it fetches anyway. Empty: nobody is told.
    using PageObserver =
        std::function<void(const QString& url, const QString& pageUrl, const QString& head)>;
    static void SetPageObserver(PageObserver observer);

private:
    void Clear();

    CWebFetchOptions m_options;
    QString m_url;
    QString m_title;
    QString m_description;
    QString m_error;
    QString m_head; // the head of the page last read, for the page observer
};
