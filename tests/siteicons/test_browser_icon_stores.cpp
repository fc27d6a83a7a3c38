/*
 * Tests the reading of browser icon databases: finding the database that sits beside a bookmark
 * file, reading the Firefox and Chromium table layouts, importing into a CSiteIconCache, and
 * rejecting files that are not such databases. StoreWriter builds each database through plain
 * sqlite3 calls in a temporary directory. BrowserIconStores then reads it back, and a SHA-256
 * digest taken before and after shows that reading leaves the file unchanged. Icons are filled
 * PNGs in distinct colours, so the colour at an image's centre tells which stored bitmap was
 * chosen.
 */
#include "iconimage/QtIconDecoder.h"
#include "siteicons/BrowserIconStores.h"
#include "siteicons/SiteIconCache.h"

#include "IconTestImages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using IconTestImages::Png;

// Writes a database with the browsers' table layout (the columns the reader uses and a few
// more), as Firefox and Chromium lay them out.
class StoreWriter {
public:
    explicit StoreWriter(const QString& path) {
        // sqlite3_open creates the file when it is absent; its result is not checked here.
        sqlite3_open(QFile::encodeName(path).constData(), &m_db);
    }
    ~StoreWriter() { sqlite3_close(m_db); }
    bool Exec(const char* sql) {
        // sqlite3_exec runs every statement of a multi-statement string in turn and stops at the
        // first error, so one SQLITE_OK means all of them ran.
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Runs sql with ?1 bound to text and ?2 to the blob.
    bool Insert(const char* sql, const QString& text, const QByteArray& blob) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            return false;
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes sqlite copy the text and the blob at bind time, so the step does
        // not depend on the Qt buffers.
        sqlite3_bind_text(st, 1, utf8.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 2, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
        // An insert finishes in one step with SQLITE_DONE. The statement is finalized whether or
        // not the step succeeded.
        const bool ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
        return ok;
    }

private:
    sqlite3* m_db = nullptr;
};

// Page 1 (example.com/a) links to icons 1 to 3, of widths 16, 32 and 64, and page 2 (example.net)
// links to icon 4. Icon 5 is a root icon with no page row. Icon 6 claims a width of 65535, carries
// one byte more than IconBytes::MaxBytes, and is linked to no page.
void WriteFirefoxFavicons(const QString& path) {
    StoreWriter db(path);
    ASSERT_TRUE(db.Exec(
        "CREATE TABLE moz_icons (id INTEGER PRIMARY KEY, icon_url TEXT NOT NULL, "
        "fixed_icon_url_hash INTEGER NOT NULL DEFAULT 0, width INTEGER NOT NULL DEFAULT 0, "
        "root INTEGER NOT NULL DEFAULT 0, color INTEGER, expire_ms INTEGER NOT NULL DEFAULT 0, "
        "data BLOB);"
        "CREATE TABLE moz_pages_w_icons (id INTEGER PRIMARY KEY, page_url TEXT NOT NULL, "
        "page_url_hash INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE moz_icons_to_pages (page_id INTEGER NOT NULL, icon_id INTEGER NOT NULL, "
        "expire_ms INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (page_id, icon_id)) WITHOUT ROWID;"
        "INSERT INTO moz_pages_w_icons VALUES (1, 'https://example.com/a', 0);"
        "INSERT INTO moz_pages_w_icons VALUES (2, 'https://example.net/', 0);"
        "INSERT INTO moz_icons_to_pages VALUES (1, 1, 0), (1, 2, 0), (1, 3, 0), (2, 4, 0);"));
    // Width, root and id are spliced in with QString::arg. The address and the data are bound as
    // ?1 and ?2 by Insert.
    const char* icon = "INSERT INTO moz_icons (id, icon_url, width, root, data) VALUES "
                       "(%1, ?1, %2, %3, ?2)";
    const auto add = [&](int id, int width, int root, const QString& url, const QByteArray& data) {
        // A failing ASSERT_TRUE returns only from this lambda, so a failure is reported but the
        // later add calls still run.
        ASSERT_TRUE(
            db.Insert(QString::fromLatin1(icon).arg(id).arg(width).arg(root).toUtf8(), url, data));
    };
    add(1, 16, 0, QStringLiteral("https://example.com/i16.png"), Png(16, Qt::red));
    add(2, 32, 0, QStringLiteral("https://example.com/i32.png"), Png(32, Qt::green));
    add(3, 64, 0, QStringLiteral("https://example.com/i64.png"), Png(64, Qt::blue));
    add(4, 16, 0, QStringLiteral("https://example.net/i.png"), Png(16, Qt::yellow));
    add(5, 32, 1, QStringLiteral("https://example.org/favicon.ico"), Png(32, Qt::cyan));
    add(6, 65535, 0, QStringLiteral("https://example.com/big.png"),
        QByteArray(IconBytes::MaxBytes + 1, 'x'));
}

// Icon 1 has bitmaps of 16 and 32 pixels and is mapped from two pages, a and b, so a single icon
// serves both pages.
void WriteChromiumFavicons(const QString& path) {
    StoreWriter db(path);
    ASSERT_TRUE(db.Exec(
        "CREATE TABLE favicons (id INTEGER PRIMARY KEY, url LONGVARCHAR NOT NULL, "
        "icon_type INTEGER DEFAULT 1);"
        "CREATE TABLE favicon_bitmaps (id INTEGER PRIMARY KEY, icon_id INTEGER NOT NULL, "
        "last_updated INTEGER DEFAULT 0, image_data BLOB, width INTEGER DEFAULT 0, "
        "height INTEGER DEFAULT 0, last_requested INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE icon_mapping (id INTEGER PRIMARY KEY, page_url LONGVARCHAR NOT NULL, "
        "icon_id INTEGER, page_mapping_type INTEGER NOT NULL DEFAULT 0);"
        "INSERT INTO favicons VALUES (1, 'https://example.com/favicon.ico', 1);"
        "INSERT INTO icon_mapping (page_url, icon_id) VALUES ('https://example.com/a', 1);"
        "INSERT INTO icon_mapping (page_url, icon_id) VALUES ('https://example.com/b', 1);"));
    ASSERT_TRUE(db.Insert("INSERT INTO favicon_bitmaps (icon_id, image_data, width, height) "
                          "VALUES (1, ?2, 16, 16)",
                          {}, Png(16, Qt::red)));
    ASSERT_TRUE(db.Insert("INSERT INTO favicon_bitmaps (icon_id, image_data, width, height) "
                          "VALUES (1, ?2, 32, 32)",
                          {}, Png(32, Qt::green)));
}

QByteArray Digest(const QString& path) {
    // Hashing the whole file lets a test prove that reading it changed no byte.
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QColor CentreOf(const QByteArray& png) {
    // Point (8, 8) lies inside a 16-pixel image and inside each larger one, and the fixtures fill
    // every pixel with a single colour.
    return QImage::fromData(png, "png").pixelColor(8, 8);
}

TEST(BrowserIconStores, FindsTheIconDatabaseBesideEachBookmarkStore) {
    QTemporaryDir dir;
    // An empty file is enough, because only the sibling's existence is examined. With no sibling,
    // as in the second directory, the result is empty.
    QFile(dir.filePath(QStringLiteral("favicons.sqlite"))).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("Favicons"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(BrowserIconStores::IconStoreBeside(dir.filePath(QStringLiteral("places.sqlite"))),
              dir.filePath(QStringLiteral("favicons.sqlite")));
    EXPECT_EQ(BrowserIconStores::IconStoreBeside(dir.filePath(QStringLiteral("Bookmarks"))),
              dir.filePath(QStringLiteral("Favicons")));
    EXPECT_TRUE(
        BrowserIconStores::IconStoreBeside(dir.filePath(QStringLiteral("b.html"))).isEmpty());
    QTemporaryDir empty;
    EXPECT_TRUE(
        BrowserIconStores::IconStoreBeside(empty.filePath(QStringLiteral("Bookmarks"))).isEmpty());
}

TEST(BrowserIconStores, ReadsFirefoxIconsOnePerPageNearestAbove32) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("favicons.sqlite"));
    WriteFirefoxFavicons(path);
    const QByteArray before = Digest(path);
    // The empty list asks for all pages.
    const SStoreIconRead read = BrowserIconStores::ReadFirefoxFavicons(path, {});
    ASSERT_TRUE(read.Ok) << read.Error.toStdString();
    QHash<QString, SStoreIcon> byPage;
    for (const SStoreIcon& icon : read.Icons)
        byPage.insert(icon.PageUrl, icon);
    ASSERT_EQ(byPage.size(), 3);
    // Page a has icons of 16, 32 and 64 pixels and gets the 32, so an exact 32 counts as "nearest
    // above 32". example.net has only 16 and gets it.
    EXPECT_EQ(byPage.value(QStringLiteral("https://example.com/a")).Width, 32);
    EXPECT_EQ(byPage.value(QStringLiteral("https://example.net/")).Width, 16);
    // The root icon of a site serves the site's home page (and through it every page).
    EXPECT_TRUE(byPage.contains(QStringLiteral("https://example.org/")));
    EXPECT_EQ(Digest(path), before);

    const SStoreIconRead some =
        BrowserIconStores::ReadFirefoxFavicons(path, {QStringLiteral("https://example.net/")});
    ASSERT_TRUE(some.Ok);
    ASSERT_EQ(some.Icons.size(), 1);
    EXPECT_EQ(some.Icons[0].PageUrl, QStringLiteral("https://example.net/"));
}

TEST(BrowserIconStores, ImportFillsTheCacheFromChromiumsFavicons) {
    QTemporaryDir dir;
    WriteChromiumFavicons(dir.filePath(QStringLiteral("Favicons")));
    CSiteIconCache cache;
    ASSERT_TRUE(cache.Open(dir.filePath(QStringLiteral("cache.sqlite"))));
    CQtIconDecoder decoder;
    QString error;
    // Both pages resolve to the same icon, so it is stored once per page, giving 2.
    const int stored = BrowserIconStores::ImportBeside(
        dir.filePath(QStringLiteral("Bookmarks")),
        {QStringLiteral("https://example.com/a"), QStringLiteral("https://example.com/b")}, decoder,
        cache, nullptr, &error);
    EXPECT_EQ(stored, 2) << error.toStdString();
    const auto icon = cache.Lookup(QStringLiteral("https://example.com/a"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->Source, ESiteIconSource::BrowserStore);
    EXPECT_EQ(CentreOf(icon->Images.Png16), QColor(Qt::green)); // the 32 pixel bitmap
}

TEST(BrowserIconStores, ADamagedOrForeignDatabaseGivesAReasonAndNoIcons) {
    QTemporaryDir dir;
    const QString garbage = dir.filePath(QStringLiteral("favicons.sqlite"));
    QFile file(garbage);
    file.open(QIODevice::WriteOnly);
    // Eight KiB of one repeated byte is not an sqlite database, so the read must fail with a
    // reason. A genuine sqlite file without the expected tables must also fail and yield no icons.
    file.write(QByteArray(8192, 'g'));
    file.close();
    SStoreIconRead read = BrowserIconStores::ReadFirefoxFavicons(garbage, {});
    EXPECT_FALSE(read.Ok);
    EXPECT_FALSE(read.Error.isEmpty());
    const QString other = dir.filePath(QStringLiteral("Favicons"));
    // The temporary StoreWriter closes its connection at the end of this statement, before the
    // reader opens the file.
    StoreWriter(other).Exec("CREATE TABLE t (x)");
    read = BrowserIconStores::ReadChromiumFavicons(other, {});
    EXPECT_FALSE(read.Ok);
    EXPECT_TRUE(read.Icons.isEmpty());
}

} // namespace
