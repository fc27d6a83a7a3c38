// The icons command on a model tree built here: icons from the loopback server and from a
// browser profile's icon database fill the cache the command is given; the file is not saved.
#include "cli/IconsCommand.h"
#include "siteicons/SiteIconCache.h"
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "support/HttpTestServer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Encodes a solid red square of the given side as PNG bytes. It serves both as the server's
// favicon and as the blob in the fake browser icon table.
QByteArray Png(int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

class IconsCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        ASSERT_TRUE(dir.isValid());
        server.AddRoute("/a", 200, {{"Content-Type", "text/html"}}, "<title>a</title>");
        server.AddRoute("/favicon.ico", 200, {}, Png(16).toStdString());
        sub = new CFolder(QStringLiteral("Sub"));
        root.AddFolder(sub);
        root.AddBookmark(new CBookmark(Page("localhost", "/a"), QStringLiteral("outside")));
        sub->AddBookmark(new CBookmark(Page("127.0.0.1", "/a"), QStringLiteral("inside")));
        cachePath = dir.filePath(QStringLiteral("icons.sqlite"));
    }
    QString Page(const char* host, const char* path) const {
        return QStringLiteral("http://%1:%2%3")
            .arg(QLatin1String(host))
            .arg(server.Port())
            .arg(QLatin1String(path));
    }
    // Load always hands over the test tree and succeeds, and Save only records the path, so a test
    // can check that nothing was saved. env.cachePath points the command at an SQLite cache in the
    // temporary directory, which the tests reopen afterwards to inspect it.
    int Run(QStringList args) {
        out.clear();
        err.clear();
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        CCliIo io;
        io.Load = [&](const QString&, CliOpen, CCliDocument& doc, QString&) {
            doc.Roots = {&root};
            return true;
        };
        io.Save = [&](const QString& path, QString&) {
            saved << path;
            return true;
        };
        io.Out = &outStream;
        io.Err = &errStream;
        CIconsCommandEnv env;
        env.cachePath = cachePath;
        return RunIconsCommand(args, io, env);
    }

    CHttpTestServer server;
    QTemporaryDir dir;
    QString cachePath;
    CFolder root{QStringLiteral("Root")};
    CFolder* sub = nullptr;
    QString out, err;
    QStringList saved;
};

TEST_F(IconsCommandTest, FetchesTheIconsOfOneFolderAndItsSubfolders) {
    EXPECT_EQ(Run({"f.tsb", "--fetch", "--folder", "Sub"}), 0) << err.toStdString();
    EXPECT_EQ(out, QStringLiteral("1 site contacted, 1 icon stored, 0 pages with an icon already "
                                  "or no web page\n"));
    CSiteIconCache cache;
    ASSERT_TRUE(cache.Open(cachePath));
    EXPECT_TRUE(cache.HasOwnIcon(Page("127.0.0.1", "/a")));
    EXPECT_FALSE(cache.Lookup(Page("localhost", "/a")));
    // Fetching fills the icon cache only; the bookmark file is never saved.
    EXPECT_TRUE(saved.isEmpty());
}

TEST_F(IconsCommandTest, TakesTheBookmarkedPagesIconsFromABrowserProfile) {
    const QString profile = dir.filePath(QStringLiteral("Default"));
    ASSERT_TRUE(QDir().mkpath(profile));
    // The profile folder gets an empty Bookmarks file next to a Favicons database.
    QFile(profile + QStringLiteral("/Bookmarks")).open(QIODevice::WriteOnly);
    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open(QFile::encodeName(profile + QStringLiteral("/Favicons")).constData(), &db),
        SQLITE_OK);
    // The database has just two tables: icon_mapping maps a page URL to an icon id, and
    // favicon_bitmaps holds that id's PNG data with its width.
    sqlite3_exec(db,
                 "CREATE TABLE icon_mapping (id INTEGER PRIMARY KEY, page_url LONGVARCHAR, "
                 "icon_id INTEGER);"
                 "CREATE TABLE favicon_bitmaps (id INTEGER PRIMARY KEY, icon_id INTEGER, "
                 "image_data BLOB, width INTEGER);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO icon_mapping (page_url, icon_id) VALUES (?1, 1)", -1, &st,
                       nullptr);
    const QByteArray page = Page("localhost", "/a").toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bound bytes before the statement runs, so the local
    // buffers need not outlive the step.
    sqlite3_bind_text(st, 1, page.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db,
                       "INSERT INTO favicon_bitmaps (icon_id, image_data, width) "
                       "VALUES (1, ?1, 16)",
                       -1, &st, nullptr);
    const QByteArray png = Png(16);
    sqlite3_bind_blob(st, 1, png.constData(), int(png.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_close(db);

    EXPECT_EQ(Run({"f.tsb", "--import-browser", profile}), 0) << err.toStdString();
    EXPECT_EQ(out, QStringLiteral("1 icon stored from %1/Favicons\n").arg(profile));
    CSiteIconCache cache;
    ASSERT_TRUE(cache.Open(cachePath));
    // The stored icon is marked as coming from the browser store. The empty request log shows that
    // importing from a profile never contacts the server.
    EXPECT_EQ(cache.Lookup(Page("localhost", "/a"))->Source, ESiteIconSource::BrowserStore);
    EXPECT_TRUE(server.RequestLog().empty());
}

TEST_F(IconsCommandTest, RefusesWrongArgumentsAndMissingProfiles) {
    // Usage errors return 2: no mode, both modes, --folder combined with --import-browser,
    // --folder with no value, or an unknown switch. A folder that does not resolve and a profile
    // that does not exist return 1. Every case writes to err, and the server is never asked.
    const struct {
        QStringList args;
        int code;
    } cases[] = {
        {{"f.tsb"}, 2},
        {{"f.tsb", "--fetch", "--import-browser", "x"}, 2},
        {{"f.tsb", "--import-browser", "x", "--folder", "Sub"}, 2},
        {{"f.tsb", "--fetch", "--folder"}, 2},
        {{"f.tsb", "--fetch", "--bogus"}, 2},
        {{"f.tsb", "--fetch", "--folder", "Nowhere"}, 1},
        {{"f.tsb", "--import-browser", "/nonexistent/profile"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        EXPECT_EQ(Run(c.args), c.code);
        EXPECT_FALSE(err.isEmpty());
    }
    EXPECT_TRUE(server.RequestLog().empty());
}

} // namespace
