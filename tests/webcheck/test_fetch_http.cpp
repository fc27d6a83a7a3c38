// Fetching pages from a real HTTP server on the loopback interface, and the request wrapper
// underneath.

#include "support/HttpTestServer.h"
#include "webcheck/HttpClient.h"
#include "webcheck/WebPageFetcher.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using Headers = CHttpTestServer::Headers;

// Makes a QString from a UTF-16 literal, so expected texts can be written in their own letters.
QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Each test gets its own loopback server, started in SetUp; a failed start stops the test there.
class FetchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }

    // Quick time-outs, so that a failing test does not hang.
    static CWebFetchOptions QuickOptions() {
        CWebFetchOptions options;
        options.connectTimeoutMs = 5000;
        options.stallTimeoutSec = 10;
        options.totalTimeoutMs = 20000;
        return options;
    }

    // Sets the address and fetches in one step; the result tells whether a page was read.
    bool Fetch(const QString& url, CWebPageFetcher& fetcher) {
        fetcher.SetUrl(url);
        return fetcher.Fetch();
    }

    CHttpTestServer server;
};

TEST_F(FetchTest, ReadsPagesInTheirDeclaredCharacterSet) {
    // 1100 spaces after "<html>" push a later declaration to byte 1106, past the first 1024 bytes
    // that are searched for one.
    const std::string padding(1100, ' ');
    const std::string cyrillic = "\xCF\xF0\xE8\xE2\xE5\xF2"; // "Привет" in windows-1251
    struct Case {
        const char* what;
        Headers headers;
        std::string body;
        QString title;
        QString description;
    };
    // The character set comes only from the page itself, a meta tag or a doctype within its first
    // 1024 bytes, never from the Content-Type header; otherwise the bytes are read as UTF-8, so
    // the 6 windows-1251 bytes become 6 replacement characters. Entities are decoded, &nbsp;
    // counts as white space, and white space around a title or description is trimmed.
    const Case cases[] = {
        {"windows-1251 in a content type meta tag",
         {{"Content-Type", "text/html"}},
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
         "<title>" +
             cyrillic + "</title><meta name=\"description\" content=\"" + cyrillic + " &amp; co\">",
         U(u"Привет"),
         U(u"Привет & co")},
        {"iso-8859-1 declared in capitals",
         {},
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=ISO-8859-1\">"
         "<title>Caf\xE9 &copy; 2024</title>",
         U(u"Café © 2024"),
         U(u"")},
        {"utf-8 in a quoted meta charset",
         {},
         "<html><head><meta charset=\"utf-8\"><title> Gr\xC3\xBC\xC3\x9F"
         "e &#x1F600; </title>"
         "<meta name=\"description\" content=\"  \xE2\x82\xAC &euro; \">",
         U(u"Grüße \uF600"),
         U(u"€ €")},
        {"shift_jis",
         {},
         "<meta charset=\"Shift_JIS\"><title>\x93\xFA\x96\x7B\x8C\xEA\x95\x5C</title>",
         U(u"日本語表"),
         U(u"")},
        {"html5 doctype reads as utf-8",
         {},
         "<!DOCTYPE html>\n<title>Gr\xC3\xBC\xC3\x9F"
         "e</title>",
         U(u"Grüße"),
         U(u"")},
        {"the content type header is not consulted",
         {{"Content-Type", "text/html; charset=windows-1251"}},
         "<html><title>" + cyrillic + "</title>",
         QString(6, QChar(0xFFFD)),
         U(u"")},
        {"a declaration past the first 1024 bytes is not seen",
         {},
         "<html>" + padding + "<meta charset=\"windows-1251\"><title>" + cyrillic + "</title>",
         QString(6, QChar(0xFFFD)),
         U(u"")},
        {"past 1024 bytes with an html5 doctype: utf-8",
         {},
         "<!DOCTYPE html>" + padding +
             "<meta charset=\"windows-1251\"><title>\xD0\x9F\xD1\x80\xD0\xB8</title>",
         U(u"При"),
         U(u"")},
        {"no title and no description", {}, "<html><body>Nothing</body></html>", U(u""), U(u"")},
        {"title of white space only", {}, "<title> &nbsp; \t</title>", U(u""), U(u"")},
        {"escaped less-than sign", {}, "<title>&amp;lt;b&amp;gt;</title>", U(u"<b>"), U(u"")},
        {"empty body", {}, "", U(u""), U(u"")},
    };
    // Each case gets its own path, /page1, /page2 and so on, because all routes share the one
    // server.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = "/page" + std::to_string(++n);
        server.AddRoute(path, 200, c.headers, c.body);
        // A new fetcher per case, so nothing read for one case can carry into the next.
        CWebPageFetcher fetcher(QuickOptions());
        ASSERT_TRUE(Fetch(server.Url(path), fetcher));
        EXPECT_EQ(fetcher.Title(), c.title);
        EXPECT_EQ(fetcher.Description(), c.description);
        // Url gives back the address that was asked for.
        EXPECT_EQ(fetcher.Url(), server.Url(path));
    }
}

// Whatever the cause, a failed fetch clears title and description and sets ErrorText.
TEST_F(FetchTest, FailsAsAWholeAndLeavesNothing) {
    server.AddRoute("/unknown-charset", 200, {}, "<meta charset=\"klingon\"><title>Title</title>");
    server.AddRoute("/missing", 404, {}, "<title>404 Not Found</title>");
    server.AddRoute("/error", 500, {}, "<title>Internal Server Error</title>");
    // The route redirects to itself, so the fetcher gives up after its limit of 20 redirects.
    server.AddRoute("/loop", 302, {{"Location", "/loop"}});
    // A loopback port that nothing listens on, so the connection is refused.
    const QString refused =
        QStringLiteral("http://127.0.0.1:%1/page").arg(CHttpTestServer::UnusedPort());
    struct Case {
        const char* what;
        QString url;
        const char* reason; // the start of the reason given
    };
    const Case cases[] = {
        {"empty URL", QString(), "no address"},
        {"character set not in the table", server.Url("/unknown-charset"),
         "the page's character set \"klingon\" is unknown"},
        {"not found", server.Url("/missing"), "the server answered 404"},
        {"server error", server.Url("/error"), "the server answered 500"},
        {"unregistered path", server.Url("/nowhere"), "the server answered 404"},
        {"endless redirects", server.Url("/loop"), "Maximum (20) redirects followed"},
        {"refused connection", refused, "Failed to connect"},
        {"a local file", QStringLiteral("file:///etc/hostname"), ""},
        {"not a URL", QStringLiteral("no url at all"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWebPageFetcher fetcher(QuickOptions());
        // A first successful read leaves a title behind that a failed fetch must clear.
        ASSERT_TRUE(fetcher.ReadPage("<title>Old</title>"));
        EXPECT_FALSE(Fetch(c.url, fetcher));
        EXPECT_TRUE(fetcher.Title().isEmpty());
        EXPECT_TRUE(fetcher.Description().isEmpty());
        // Every failure says why.
        EXPECT_FALSE(fetcher.ErrorText().isEmpty());
        // For the file and non-URL cases the reason is empty, so only the non-empty check above
        // applies.
        EXPECT_TRUE(fetcher.ErrorText().startsWith(QString::fromUtf8(c.reason)))
            << fetcher.ErrorText().toStdString();
    }
    // A later successful ReadPage on the same fetcher clears the error text that a failed fetch
    // left.
    CWebPageFetcher fetcher(QuickOptions());
    EXPECT_FALSE(Fetch(server.Url("/missing"), fetcher));
    ASSERT_TRUE(fetcher.ReadPage("<title>New</title>"));
    EXPECT_TRUE(fetcher.ErrorText().isEmpty());
}

// A relative 301 then an absolute 302: both Location forms are followed, and Url keeps the first
// address, not the final one.
TEST_F(FetchTest, FollowsRedirects) {
    server.AddRoute("/old", 301, {{"Location", "/older"}});
    server.AddRoute("/older", 302, {{"Location", server.Url("/new").toStdString()}});
    server.AddRoute("/new", 200, {}, "<title>Moved here</title>");
    CWebPageFetcher fetcher(QuickOptions());
    ASSERT_TRUE(Fetch(server.Url("/old"), fetcher));
    EXPECT_EQ(fetcher.Title(), QStringLiteral("Moved here"));
    EXPECT_EQ(fetcher.Url(), server.Url("/old"));
    const auto log = server.RequestLog();
    // Each hop is a request of its own, in order.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].path, "/old");
    EXPECT_EQ(log[1].path, "/older");
    EXPECT_EQ(log[2].path, "/new");
}

// The observer is set on the class, not on a fetcher; it gets the address asked for, the address
// finally read, and the page text up to and including </head>, without the body.
TEST_F(FetchTest, TellsThePageObserverOfEveryPageReadWithItsHead) {
    server.AddRoute("/from", 302, {{"Location", "/page"}});
    server.AddRoute("/page", 200, {{"Content-Type", "text/html; charset=utf-8"}},
                    "<html><head><title>T</title><link rel=icon href=/i.png></head>"
                    "<body>private text</body></html>");
    server.AddRoute("/missing", 404, {}, "<head><link rel=icon href=/x.png></head>");
    QStringList seen;
    CWebPageFetcher::SetPageObserver([&](const QString& url, const QString& pageUrl,
                                         const QString& head) { seen << url << pageUrl << head; });
    CWebPageFetcher fetcher;
    fetcher.SetUrl(server.Url("/from"));
    EXPECT_TRUE(fetcher.Fetch());
    fetcher.SetUrl(server.Url("/missing"));
    // The 404 page has a head too but is not reported, so only successful reads reach the
    // observer.
    EXPECT_FALSE(fetcher.Fetch());
    // Clearing matters because the observer is shared by every fetcher; the fetch after it adds
    // nothing, leaving exactly the three entries of the first fetch.
    CWebPageFetcher::SetPageObserver({});
    fetcher.SetUrl(server.Url("/page"));
    EXPECT_TRUE(fetcher.Fetch());
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0], server.Url("/from")); // asked for
    EXPECT_EQ(seen[1], server.Url("/page")); // read, after the redirect
    EXPECT_EQ(seen[2], QStringLiteral("<html><head><title>T</title><link rel=icon href=/i.png>"
                                      "</head>"));
}

TEST_F(FetchTest, SendsTheUserAgentNamingTheMakersHomePage) {
    server.AddRoute("/page", 200, {}, "<title>T</title>");
    // The maker hosts are process-wide, so they are saved and put back before any assertion can
    // end the test early.
    const CMakerHosts saved = CurrentMakerHosts();
    SetMakerHosts(
        MakerHostsWith({{QStringLiteral("HomePage"), QStringLiteral("https://a.test/")}}));
    CWebPageFetcher fetcher(QuickOptions());
    const bool fetched = Fetch(server.Url("/page"), fetcher);
    SetMakerHosts(saved);
    ASSERT_TRUE(fetched);
    const auto log = server.RequestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].Header("User-Agent"),
              "Mozilla/5.0 (compatible; Tessel Bookmark Manager; https://a.test/)");
}

TEST_F(FetchTest, GivesUpOnASlowAnswer) {
    // The route answers only after 5000 ms, longer than either limit tried below.
    server.AddRoute("/slow", 200, {}, "<title>Too late</title>", 5000);
    struct Case {
        const char* what;
        int totalTimeoutMs;
        int stallTimeoutSec;
    };
    // Each case sets one limit below the delay: 300 ms overall, or one second with nothing
    // received.
    const Case cases[] = {
        {"overall time-out", 300, 0},
        {"nothing received for a second", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWebFetchOptions options = QuickOptions();
        options.totalTimeoutMs = c.totalTimeoutMs;
        options.stallTimeoutSec = c.stallTimeoutSec;
        CWebPageFetcher fetcher(options);
        EXPECT_FALSE(Fetch(server.Url("/slow"), fetcher));
        EXPECT_TRUE(fetcher.Title().isEmpty());
    }
}

TEST_F(FetchTest, RefusesAPageLargerThanTheLimit) {
    // The page is 18 + 5000 = 5018 bytes, over the 1000-byte limit; QuickOptions leaves
    // maxPageBytes at its default, which takes the whole page.
    server.AddRoute("/big", 200, {}, "<title>Big</title>" + std::string(5000, 'x'));
    CWebFetchOptions options = QuickOptions();
    options.maxPageBytes = 1000;
    CWebPageFetcher limited(options);
    EXPECT_FALSE(Fetch(server.Url("/big"), limited));
    CWebPageFetcher unlimited(QuickOptions());
    ASSERT_TRUE(Fetch(server.Url("/big"), unlimited));
    EXPECT_EQ(unlimited.Title(), QStringLiteral("Big"));
}

TEST_F(FetchTest, ServesManyRequestsAtOnce) {
    // The dead link check has up to 20 requests under way at the same time.
    constexpr int kRequests = 20;
    // Holding each answer 300 ms keeps all 20 requests open at the same time.
    server.AddRoute("/held", 200, {}, "<title>Held</title>", 300);
    std::vector<std::thread> threads;
    // Atomic because the threads count their successes concurrently.
    std::atomic<int> succeeded{0};
    for (int i = 0; i < kRequests; ++i)
        threads.emplace_back([&, i] {
            CWebPageFetcher fetcher(QuickOptions());
            fetcher.SetUrl(server.Url("/held?n=" + std::to_string(i)));
            if (fetcher.Fetch() && fetcher.Title() == QStringLiteral("Held"))
                ++succeeded;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(succeeded.load(), kRequests);
    // The server logged every request, none merged or lost.
    EXPECT_EQ(server.RequestLog().size(), static_cast<std::size_t>(kRequests));
}

// Reuses FetchTest's server setup for the lower-level HttpClient::Perform.
class HttpClientTest : public FetchTest {};

TEST_F(HttpClientTest, ReportsARedirectWithoutFollowingIt) {
    server.AddRoute("/old", 301, {{"Location", "/new"}});
    server.AddRoute("/new", 200, {}, "new");
    CHttpRequest request;
    request.url = server.Url("/old");
    request.method = CHttpRequest::Method::Head;
    // With redirects off, the 301 comes back as the answer: redirectUrl holds the Location
    // resolved against the request address, while the header keeps the raw /new.
    request.followRedirects = false;
    const CHttpResponse response = HttpClient::Perform(request);
    ASSERT_TRUE(response.completed);
    EXPECT_EQ(response.status, 301);
    EXPECT_EQ(response.redirectUrl, server.Url("/new"));
    EXPECT_EQ(response.Header("location"), QByteArray("/new"));
    // Only the HEAD request was sent; /new was never asked for.
    ASSERT_EQ(server.RequestLog().size(), 1u);
    EXPECT_EQ(server.RequestLog()[0].method, "HEAD");
}

TEST_F(HttpClientTest, PostsABodyWithItsHeaders) {
    server.AddRoute("/form", 200, {{"X-Reply", "yes"}}, "OK");
    CHttpRequest request;
    request.url = server.Url("/form");
    request.method = CHttpRequest::Method::Post;
    request.userAgent = QStringLiteral("Agent/1");
    // Extra headers are given as whole "Name: value" lines.
    request.headers = {"Content-Type: application/x-www-form-urlencoded"};
    request.body = "a=1&b=2";
    const CHttpResponse response = HttpClient::Perform(request);
    ASSERT_TRUE(response.completed);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, QByteArray("OK"));
    // Header lookup ignores letter case: X-REPLY finds X-Reply, as location found Location above.
    EXPECT_EQ(response.Header("X-REPLY"), QByteArray("yes"));
    const auto log = server.RequestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].body, "a=1&b=2");
    EXPECT_EQ(log[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(log[0].Header("User-Agent"), "Agent/1");
}

TEST_F(HttpClientTest, KeepsTheFirstBytesWhenAskedToTruncate) {
    server.AddRoute("/long", 200, {}, std::string(3000, 'a'));
    CHttpRequest request;
    request.url = server.Url("/long");
    // With truncateBody, the first 1024 of the 3000 bytes are kept and the request still counts as
    // completed; the page fetcher, by contrast, fails when a page is over its limit.
    request.maxBodyBytes = 1024;
    request.truncateBody = true;
    const CHttpResponse response = HttpClient::Perform(request);
    ASSERT_TRUE(response.completed);
    EXPECT_TRUE(response.bodyTruncated);
    EXPECT_EQ(response.body, QByteArray(1024, 'a'));
}

TEST_F(HttpClientTest, ACancelledRequestEndsWithoutAReply) {
    server.AddRoute("/slow", 200, {}, "late", 5000);
    std::atomic<int> polls{0};
    CHttpRequest request;
    request.url = server.Url("/slow");
    // isCancelled turns true on its third poll, while the 5000 ms delay keeps the request waiting
    // past that point.
    request.isCancelled = [&] { return ++polls > 2; };
    const CHttpResponse response = HttpClient::Perform(request);
    EXPECT_FALSE(response.completed);
    EXPECT_TRUE(response.cancelled);
    EXPECT_TRUE(response.body.isEmpty());
}

TEST_F(HttpClientTest, ARefusedConnectionIsNotAReply) {
    CHttpRequest request;
    // Nothing listens on this port, so there is no reply: not completed, status 0 and an error
    // text.
    request.url = QStringLiteral("http://127.0.0.1:%1/").arg(CHttpTestServer::UnusedPort());
    const CHttpResponse response = HttpClient::Perform(request);
    EXPECT_FALSE(response.completed);
    EXPECT_EQ(response.status, 0);
    EXPECT_FALSE(response.errorText.isEmpty());
}

} // namespace
