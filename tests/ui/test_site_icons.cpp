// The bookmark list shows each bookmark's site icon from the icon cache: its page's icon, its
// host's, the globe without one, the document icon for "file:" addresses; both sizes, so that a
// screen scaled by 2 draws the 32 pixel image.

#include "siteicons/SiteIconCache.h"
#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"
#include "support/HttpTestServer.h"
#include "ui/panes/BookmarkListModel.h"
#include "ui/panes/PaneIcons.h"
#include "ui/panes/SiteIcons.h"
#include "ui/siteicons/SiteIconImport.h"
#include "ui/siteicons/SiteIconPageObserver.h"
#include "webcheck/UrlCheckJob.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Encodes a square image of one colour as PNG bytes, so the tests can tell the 16 and 32 pixel
// images apart by colour alone, e.g. red at 16 and dark red at 32.
QByteArray Png(int side, QColor color) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// Each test gets a fresh icon cache in a temporary folder and a list model over one folder of four
// bookmarks; rows 0 to 3 follow the order they were added.
class SiteIconsList : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_cache = std::make_shared<CSiteIconCache>();
        // Open must succeed before any Put or Lookup; the database lives in the temporary folder,
        // so nothing is left behind after the test.
        ASSERT_TRUE(m_cache->Open(m_dir.filePath(QStringLiteral("icons.sqlite"))));
        m_doc.NewFile();
        m_folder = m_doc.FirstRoot();
        // The tests rely on this row layout: rows 0 and 1 share the host red.example and differ
        // only in path and fragment, row 2 is a host with no icon, and row 3 is a file address.
        for (const char* url : {"https://red.example/a", "https://red.example/b#x",
                                "https://plain.example/", "file:///home/user/notes.txt"})
            m_folder->AddBookmark(new CBookmark(QString::fromLatin1(url), QStringLiteral("n")));
        m_model.SetFolder(m_folder);
    }
    // Returns the decoration the model gives the name column (column 0) of a row.
    QIcon IconOfRow(int row) const {
        return m_model.data(m_model.index(row, 0), Qt::DecorationRole).value<QIcon>();
    }
    // Declared first so it is destroyed last, after the cache whose database file sits inside it.
    QTemporaryDir m_dir;
    std::shared_ptr<CSiteIconCache> m_cache;
    CBookmarkDocument m_doc;
    CFolder* m_folder = nullptr;
    CBookmarkListModel m_model;
};

// Each address gets both images: the 16 pixel one at scale 1 and the 32 pixel one at scale 2,
// which the colours red and dark red tell apart.
TEST_F(SiteIconsList, RowsShowTheirSitesIconsSharpAtTwiceTheScale) {
    m_cache->Put(QStringLiteral("https://red.example/a"), {Png(16, Qt::red), Png(32, Qt::darkRed)},
                 ESiteIconSource::Web);
    CSiteIcons icons(m_cache);
    m_model.SetSiteIcons(&icons);
    const QIcon a = IconOfRow(0);
    EXPECT_EQ(a.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    EXPECT_EQ(a.pixmap(QSize(16, 16), 1.0).toImage().pixelColor(8, 8), QColor(Qt::red));
    // Asked for 16 pixels at device ratio 2, the icon draws the 32 pixel image, so the middle
    // pixel (16,16) is dark red, not red.
    EXPECT_EQ(a.pixmap(QSize(16, 16), 2.0).toImage().pixelColor(16, 16), QColor(Qt::darkRed));
    // Another page of the same host shares the icon.
    EXPECT_EQ(IconOfRow(1).cacheKey(), a.cacheKey());
    // plain.example has no stored icon, so its row shows the globe; row 3 shows the document icon
    // whatever the cache holds.
    EXPECT_EQ(IconOfRow(2).cacheKey(), PaneIcons::WebPage().cacheKey());
    EXPECT_EQ(IconOfRow(3).cacheKey(), PaneIcons::File().cacheKey());
}

TEST_F(SiteIconsList, NewIconsRepaintTheNameColumn) {
    CSiteIcons icons(m_cache);
    m_model.SetSiteIcons(&icons);
    EXPECT_EQ(IconOfRow(2).cacheKey(), PaneIcons::WebPage().cacheKey());
    // The spy is attached after the first lookup, so it counts only the repaint that follows
    // NoteStored.
    QSignalSpy repaint(&m_model, &QAbstractItemModel::dataChanged);
    m_cache->Put(QStringLiteral("https://plain.example/"), {Png(16, Qt::blue), Png(32, Qt::blue)},
                 ESiteIconSource::Browser);
    // NoteStored tells the model that icons changed; one dataChanged is expected, spanning rows 0
    // to 3 of column 0, not just row 2.
    icons.NoteStored();
    ASSERT_EQ(repaint.size(), 1);
    // Argument 0 is the top-left index of the signal and argument 1 the bottom-right.
    EXPECT_EQ(repaint[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(repaint[0][1].toModelIndex().row(), 3);
    EXPECT_EQ(repaint[0][1].toModelIndex().column(), 0);
    EXPECT_EQ(IconOfRow(2).pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::blue));
}

TEST_F(SiteIconsList, WithoutACacheEveryPageHasTheGlobe) {
    // A null cache is accepted: web rows fall back to the globe, and file rows still get the
    // document icon.
    CSiteIcons icons(nullptr);
    m_model.SetSiteIcons(&icons);
    EXPECT_EQ(IconOfRow(0).cacheKey(), PaneIcons::WebPage().cacheKey());
    EXPECT_EQ(IconOfRow(3).cacheKey(), PaneIcons::File().cacheKey());
}

// A Chromium profile: its "Bookmarks" file with one page and its "Favicons" database with that
// page's icon.
void WriteChromiumProfile(const QString& folder, const QString& page, const QByteArray& png) {
    // The Bookmarks file holds one url entry, under bookmark_bar, whose address is page.
    QFile bookmarks(folder + QStringLiteral("/Bookmarks"));
    ASSERT_TRUE(bookmarks.open(QIODevice::WriteOnly));
    bookmarks.write(QStringLiteral(R"({"roots": {"bookmark_bar": {"type": "folder", "name": "Bar",
        "children": [{"type": "url", "name": "Red", "url": "%1"}]}}, "version": 1})")
                        .arg(page)
                        .toUtf8());
    bookmarks.close();
    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open(QFile::encodeName(folder + QStringLiteral("/Favicons")).constData(), &db),
        SQLITE_OK);
    // Builds just the two tables this test fills: icon_mapping ties the page to icon id 1, and
    // favicon_bitmaps holds that id's 32 pixel PNG.
    sqlite3_exec(db,
                 "CREATE TABLE icon_mapping (id INTEGER PRIMARY KEY, page_url LONGVARCHAR, "
                 "icon_id INTEGER);"
                 "CREATE TABLE favicon_bitmaps (id INTEGER PRIMARY KEY, icon_id INTEGER, "
                 "image_data BLOB, width INTEGER);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO icon_mapping (page_url, icon_id) VALUES (?1, 1)", -1, &st,
                       nullptr);
    const QByteArray url = page.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bound bytes before the statement
    // runs.
    sqlite3_bind_text(st, 1, url.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_prepare_v2(
        db, "INSERT INTO favicon_bitmaps (icon_id, image_data, width) VALUES (1, ?1, 32)", -1, &st,
        nullptr);
    sqlite3_bind_blob(st, 1, png.constData(), int(png.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(SiteIconsList, ImportingABrowsersStoreTakesTheIconsItsBrowserKeepsBesideIt) {
    const QString profile = m_dir.filePath(QStringLiteral("Default"));
    ASSERT_TRUE(QDir().mkpath(profile));
    WriteChromiumProfile(profile, QStringLiteral("https://red.example/a"), Png(32, Qt::red));
    // The reader is a callable taking the store path, its kind and an optional cancel flag;
    // nullptr means it cannot be cancelled.
    const auto read = SiteIconImport::StoreReaderWithIcons(m_cache);
    const SBrowserStoreRead result =
        read(profile + QStringLiteral("/Bookmarks"), BrowserStores::Kind::ChromiumJson, nullptr);
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    const auto icon = m_cache->Lookup(QStringLiteral("https://red.example/a"));
    ASSERT_TRUE(icon);
    // Source records that the icon came from the browser's store beside the bookmarks, not from
    // the web.
    EXPECT_EQ(icon->Source, ESiteIconSource::BrowserStore);
    // Cancelled before it starts: neither bookmarks nor icons.
    m_cache->Clear();
    // The flag is already set before the read starts, so the result is not Ok and the cleared
    // cache stays empty.
    const std::atomic<bool> cancel{true};
    EXPECT_FALSE(
        read(profile + QStringLiteral("/Bookmarks"), BrowserStores::Kind::ChromiumJson, &cancel)
            .Ok);
    EXPECT_EQ(m_cache->Count(), 0);
}

TEST_F(SiteIconsList, APageFetchedAnywayBringsItsIconWhileOptionsAllowIt) {
    CHttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.AddRoute("/i.png", 200, {{"Content-Type", "image/png"}},
                    Png(32, Qt::green).toStdString());
    CSiteIcons icons(m_cache);
    QSignalSpy changed(&icons, &CSiteIcons::IconsChanged);
    // allowed stands for the Options switch; the observer asks the lambda on each call, so
    // flipping it takes effect at once.
    bool allowed = false;
    const auto observe =
        SiteIconPageObserver::Make(m_cache, &icons, [&allowed] { return allowed; });
    const QString page = server.Url("/page");
    const QString head = QStringLiteral("<head><link rel=\"icon\" href=\"/i.png\">");
    // The arguments are the address asked for, the address the page was read from, and the page's
    // head text; while not allowed, nothing is fetched.
    observe(page, page, head);
    EXPECT_TRUE(server.RequestLog().empty());
    allowed = true;
    observe(page, page, head);
    ASSERT_TRUE(m_cache->HasOwnIcon(page));
    EXPECT_EQ(m_cache->Lookup(page)->Source, ESiteIconSource::Web);
    // Events are processed before counting, so a queued IconsChanged is included; one store gives
    // one notice.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.size(), 1);
    // Fresh: the next fetch of the page does not ask for its icon again.
    server.ClearLog();
    // The stored icon is now fresh, so observing the same page again sends no request at all.
    observe(page, page, head);
    EXPECT_TRUE(server.RequestLog().empty());

    // A bookmark whose address redirects: the icon the page names (relative to where it was
    // read) is kept for the bookmark's own address and for the page's, with one notice.
    const QString asked = server.Url("/old/");
    const QString moved = server.Url("/new/page");
    server.AddRoute("/new/n.png", 200, {{"Content-Type", "image/png"}},
                    Png(32, Qt::red).toStdString());
    // The relative href n.png resolves against the address read, /new/page, giving /new/n.png
    // rather than /old/n.png.
    observe(asked, moved, QStringLiteral("<head><link rel=\"icon\" href=\"n.png\">"));
    ASSERT_EQ(server.RequestLog().size(), 1u);
    EXPECT_EQ(server.RequestLog()[0].path, "/new/n.png");
    ASSERT_TRUE(m_cache->HasOwnIcon(asked));
    EXPECT_TRUE(m_cache->HasOwnIcon(moved));
    // The same 16 pixel image is stored under both addresses.
    EXPECT_EQ(m_cache->Lookup(asked)->Images.Png16, m_cache->Lookup(moved)->Images.Png16);
    QCoreApplication::processEvents();
    // One more notice covers both addresses together, bringing the total to 2.
    EXPECT_EQ(changed.size(), 2);
}

// The dead link check reads no page; a link that answered brings its page's icon along (its
// <link rel="icon">, else "/favicon.ico") while Options allow it. Dead links, redirects and
// file addresses ask for nothing more.
TEST_F(SiteIconsList, TheDeadLinkCheckKeepsTheIconsOfTheLinksThatAnswered) {
    CHttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.AddRoute("/live", 200, {{"Content-Type", "text/html"}},
                    "<html><head><link rel=\"shortcut icon\" href=\"/i.png\"></head></html>");
    server.AddRoute("/bare/", 200, {{"Content-Type", "text/html"}}, "<html><head></head></html>");
    server.AddRoute("/favicon.ico", 200, {{"Content-Type", "image/png"}},
                    Png(16, Qt::blue).toStdString());
    server.AddRoute("/i.png", 200, {{"Content-Type", "image/png"}},
                    Png(32, Qt::green).toStdString());
    // /moved answers 301 pointing at /live; the check reports 301 and does not follow it for an
    // icon.
    server.AddRoute("/moved", 301, {{"Location", "/live"}});
    CSiteIcons icons(m_cache);
    bool allowed = false;
    // The observer is set on CUrlCheckJob itself, not on one job; the guard below clears it when
    // the test ends, even after an early ASSERT return.
    CUrlCheckJob::SetLiveLinkObserver(
        SiteIconPageObserver::MakeForLinkCheck(m_cache, &icons, [&allowed] { return allowed; }));
    struct ResetObserver {
        ~ResetObserver() { CUrlCheckJob::SetLiveLinkObserver({}); }
    } reset;
    // Runs one check to completion and returns its HTTP status.
    const auto check = [](const QString& url) {
        CUrlCheckJob job;
        job.SetUrl(url);
        job.Run();
        return job.Status();
    };
    EXPECT_EQ(check(server.Url("/live")), 200);
    // With icons not allowed, only the check's own request reaches the server.
    ASSERT_EQ(server.RequestLog().size(), 1u); // the check alone
    allowed = true;
    const struct {
        const char* path;
        int status;
        // A default QColor is invalid and marks a case that must get no icon.
        QColor icon; // invalid: none
    } cases[] = {
        {"/live", 200, Qt::green},
        {"/bare/", 200, Qt::blue},
        {"/dead", 404, {}},
        {"/moved", 301, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The log is cleared for each case, so the check below sees only that case's requests.
        server.ClearLog();
        const QString page = server.Url(c.path);
        EXPECT_EQ(check(page), c.status);
        EXPECT_EQ(m_cache->HasOwnIcon(page), c.icon.isValid());
        if (c.icon.isValid()) {
            const auto icon = m_cache->Lookup(page);
            ASSERT_TRUE(icon);
            EXPECT_EQ(icon->Source, ESiteIconSource::Web);
            // /live names /i.png (green); /bare/ names none, so /favicon.ico (blue) is taken; both
            // are checked in the stored 16 pixel image.
            EXPECT_EQ(QImage::fromData(icon->Images.Png16, "png").pixelColor(8, 8), c.icon);
        } else {
            // Dead and redirected links must not lead to either icon address being requested.
            for (const auto& request : server.RequestLog())
                EXPECT_TRUE(request.path != "/i.png" && request.path != "/favicon.ico")
                    << request.path;
        }
    }
    // Fresh icons are not asked for again; a file address is never looked at.
    server.ClearLog();
    EXPECT_EQ(check(server.Url("/live")), 200);
    // The icon for /live was stored in the loop and is fresh, so only the check's request is
    // logged.
    EXPECT_EQ(server.RequestLog().size(), 1u);
    const QString file = m_dir.filePath(QStringLiteral("notes.txt"));
    // Creates the file so the check of its file address answers 200.
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_EQ(check(QUrl::fromLocalFile(file).toString()), 200);
    EXPECT_FALSE(m_cache->HasOwnIcon(QUrl::fromLocalFile(file).toString()));
}

} // namespace
