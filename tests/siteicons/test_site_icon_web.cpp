/*
 * Tests how site icons are found on the web and stored. `IconAddresses` turns a page's HTML and
 * address into an ordered list of candidate icon addresses that ends with the site's
 * `/favicon.ico`. `FetchForPage` fetches a page from a local HTTP test server and returns the
 * first candidate that yields an icon. `SiteIconFetchJob::Run` fetches once per site for a list of
 * pages and stores what it finds in a `CSiteIconCache` opened on a file in a temporary directory.
 * Each fixture starts the server in `SetUp`, so tests register their routes on a running server
 * before fetching.
 */
#include "iconimage/QtIconDecoder.h"
#include "siteicons/SiteIconCache.h"
#include "siteicons/SiteIconFetchJob.h"
#include "siteicons/SiteIconWeb.h"
#include "support/HttpTestServer.h"

#include "IconTestImages.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using IconTestImages::Png;

std::string Text(const QByteArray& bytes) {
    return bytes.toStdString();
}

// Pixel (8, 8) is the centre of a 16-pixel image, which is the size of the `Png16` images checked
// with it.
QColor CentreOf(const QByteArray& png) {
    return QImage::fromData(png, "png").pixelColor(8, 8);
}

TEST(SiteIconWeb, ListsThePagesIconLinksBestFirstThenTheFavicon) {
    // Each case pairs HTML with the expected list. In "sizes" the 32x32 link ranks before both
    // 64x64 and 16x16, so ranking is not simply largest or smallest first. Uppercase tags and
    // unquoted or single-quoted attributes are read, and `&amp;` in an href is unescaped.
    // Stylesheet, mask-icon and SVG links and non-web schemes are dropped, and a link after the
    // head is ignored.
    const struct {
        const char* name;
        QString html;
        QStringList expected;
    } cases[] = {
        {"no links",
         QStringLiteral("<html><head><title>x</title></head>"),
         {QStringLiteral("https://example.com/favicon.ico")}},
        {"sizes",
         QStringLiteral("<link rel='icon' href='/16.png' sizes='16x16'>"
                        "<LINK REL=\"icon\" HREF=\"/64.png\" SIZES=\"64x64\">"
                        "<link rel=icon href=32.png sizes=32x32>"),
         {QStringLiteral("https://example.com/dir/32.png"),
          QStringLiteral("https://example.com/64.png"),
          QStringLiteral("https://example.com/16.png"),
          QStringLiteral("https://example.com/favicon.ico")}},
        {"shortcut, touch icon, svg and stylesheet left",
         QStringLiteral(
             "<link rel=\"apple-touch-icon\" href=\"/touch.png\">"
             "<link rel=\"stylesheet\" href=\"/s.css\">"
             "<link rel=\"icon\" type=\"image/svg+xml\" href=\"/i\">"
             "<link rel=\"mask-icon\" href=\"/mask.png\">"
             "<link rel=\"icon\" href=\"/v.svg\">"
             "<link rel=\"shortcut icon\" href=\"https://cdn.example.net/f.ico?a=1&amp;b=2\">"),
         {QStringLiteral("https://cdn.example.net/f.ico?a=1&b=2"),
          QStringLiteral("https://example.com/touch.png"),
          QStringLiteral("https://example.com/favicon.ico")}},
        {"other schemes",
         QStringLiteral("<link rel=icon href='data:image/png;base64,AAAA'>"
                        "<link rel=icon href='javascript:alert(1)'>"
                        "<link rel=icon href='file:///etc/passwd'>"),
         {QStringLiteral("https://example.com/favicon.ico")}},
        {"links in the body",
         QStringLiteral("<head></head><body><link rel=icon href='/body.png'>"),
         {QStringLiteral("https://example.com/favicon.ico")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The base address carries user info, a query and a fragment, and none of them reaches any
        // expected address. The relative `href` `32.png` resolves against `/dir/` into
        // `/dir/32.png`.
        EXPECT_EQ(
            SiteIconWeb::IconAddresses(c.html, QStringLiteral("https://user:pw@example.com/dir/"
                                                              "page?q=1#top")),
            c.expected);
    }
    // A `file:` page address gives an empty list, not even a favicon, while every web case above
    // ends with one.
    EXPECT_TRUE(SiteIconWeb::IconAddresses({}, QStringLiteral("file:///tmp/a.html")).isEmpty());
}

class SiteIconWebFetch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.Start()); }
    CHttpTestServer m_server;
    CQtIconDecoder m_decoder;
    // Left default-constructed in every test of this fixture.
    SiteIconWeb::SFetchOptions m_options;
};

TEST_F(SiteIconWebFetch, TakesTheLinkedIcon) {
    m_server.AddRoute("/page", 200, {{"Content-Type", "text/html"}},
                      "<html><head><link rel=\"icon\" href=\"/i.png\"></head><body>x</body>");
    m_server.AddRoute("/i.png", 200, {{"Content-Type", "image/png"}}, Text(Png(32, Qt::green)));
    // A red favicon is also served, so a green centre shows the linked icon was preferred over
    // `/favicon.ico`.
    m_server.AddRoute("/favicon.ico", 200, {}, Text(Png(32, Qt::red)));
    const auto icon = SiteIconWeb::FetchForPage(m_server.Url("/page"), m_decoder, m_options);
    ASSERT_TRUE(icon);
    EXPECT_EQ(CentreOf(icon->Png16), QColor(Qt::green));
}

// Both linked icons fail. `broken.png` is a PNG signature followed by plain text, and `huge.png`
// is a valid 16-pixel PNG padded with more than `IconBytes::MaxBytes` zero bytes. The fetch must
// therefore go on to the blue favicon.
TEST_F(SiteIconWebFetch, FallsBackToTheFaviconPastDamagedAndOversizedIcons) {
    m_server.AddRoute("/page", 200, {{"Content-Type", "text/html"}},
                      "<link rel=icon href=/broken.png sizes=32x32>"
                      "<link rel=icon href=/huge.png sizes=48x48>");
    m_server.AddRoute("/broken.png", 200, {}, "\x89PNG\r\n\x1a\nnot really");
    m_server.AddRoute("/huge.png", 200, {}, Text(Png(16) + QByteArray(IconBytes::MaxBytes, '\0')));
    m_server.AddRoute("/favicon.ico", 200, {}, Text(Png(16, Qt::blue)));
    const auto icon = SiteIconWeb::FetchForPage(m_server.Url("/page"), m_decoder, m_options);
    ASSERT_TRUE(icon);
    EXPECT_EQ(CentreOf(icon->Png16), QColor(Qt::blue));
}

TEST_F(SiteIconWebFetch, APageWithoutAnyIconGivesNone) {
    // The page answers 404 and no favicon route exists, so there is nothing to find.
    m_server.AddRoute("/page", 404, {}, "Not Found");
    EXPECT_FALSE(SiteIconWeb::FetchForPage(m_server.Url("/page"), m_decoder, m_options));
    // A page that cannot be reached is not asked for its favicon either.
    const QString refused =
        QStringLiteral("http://127.0.0.1:%1/page").arg(CHttpTestServer::UnusedPort());
    EXPECT_FALSE(SiteIconWeb::FetchForPage(refused, m_decoder, m_options));
}

} // namespace

namespace {

// Every icon stored in these tests comes from `/favicon.ico`, because the two pages carry no icon
// links.
class SiteIconFetchJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.Start());
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_cache.Open(m_dir.filePath(QStringLiteral("icons.sqlite"))));
        for (const char* page : {"/a", "/b"})
            m_server.AddRoute(page, 200, {{"Content-Type", "text/html"}}, "<title>t</title>");
        m_server.AddRoute("/favicon.ico", 200, {}, IconTestImages::Png(16).toStdString());
    }
    QString On(const char* host, const char* path) const {
        return QStringLiteral("http://%1:%2%3")
            .arg(QLatin1String(host))
            .arg(m_server.Port())
            .arg(QLatin1String(path));
    }
    CHttpTestServer m_server;
    QTemporaryDir m_dir;
    CSiteIconCache m_cache;
    CQtIconDecoder m_decoder;
};

TEST_F(SiteIconFetchJobTest, ContactsEachSiteOnceAndNotAgainWhileItsIconIsFresh) {
    const QStringList pages{On("127.0.0.1", "/a"), On("127.0.0.1", "/b"), On("localhost", "/b"),
                            QStringLiteral("file:///home/user/a.txt")};
    std::atomic<int> lastDone{0};
    const SSiteIconFetchResult result = SiteIconFetchJob::Run(
        pages, m_decoder, m_cache, {}, nullptr, [&](int done, int) { lastDone = done; });
    EXPECT_EQ(result.Sites, 2);
    EXPECT_EQ(result.Stored, 2);
    EXPECT_EQ(result.Skipped, 2);
    EXPECT_EQ(lastDone, 2);
    int pageRequests = 0;
    for (const auto& request : m_server.RequestLog())
        pageRequests += request.path != "/favicon.ico" ? 1 : 0;
    EXPECT_EQ(pageRequests, 2);
    // Every page of a site shows the site's icon.
    EXPECT_TRUE(m_cache.Lookup(On("127.0.0.1", "/b")));
    // `ESiteIconSource::Web` marks icons found by this job, while tab icons are stored as
    // `Browser`.
    EXPECT_EQ(m_cache.Lookup(On("127.0.0.1", "/a"))->Source, ESiteIconSource::Web);

    // A second run over the same pages, with the icons just stored, must find no site to contact
    // and send no request at all.
    m_server.ClearLog();
    const SSiteIconFetchResult again =
        SiteIconFetchJob::Run(pages, m_decoder, m_cache, {}, nullptr);
    EXPECT_EQ(again.Sites, 0);
    EXPECT_TRUE(m_server.RequestLog().empty());
}

TEST_F(SiteIconFetchJobTest, ACancelledRunContactsNoSite) {
    // The flag is set before `Run` starts, so the run reports `Cancelled` without contacting the
    // server.
    const std::atomic<bool> cancel{true};
    const SSiteIconFetchResult result =
        SiteIconFetchJob::Run({On("127.0.0.1", "/a")}, m_decoder, m_cache, {}, &cancel);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_EQ(result.Stored, 0);
    EXPECT_TRUE(m_server.RequestLog().empty());
}

} // namespace
