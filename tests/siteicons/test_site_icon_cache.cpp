/*
 * Tests CSiteIconCache, an sqlite file that keeps a 16 and a 32 pixel PNG per page address. The
 * suite checks lookup without the fragment and falling back to the icon of the page's site
 * (scheme, host and port). It also checks that a replaced icon is counted once and that eviction
 * by least recent use stays within a byte limit, with that order of use persisting across a
 * reopen. Further tests cover owner-only file permissions, recovery from a damaged file, seeing
 * another connection's writes after Refresh, and a default path under XDG_CACHE_HOME. Each test
 * starts from a cache opened fresh in its own temporary directory.
 */
#include "siteicons/SiteIconCache.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

SIconImages Icon(char fill, int bytes = 100) {
    // The 32-pixel image is twice the 16-pixel one's bytes, and the fill byte lets a test tell
    // icons apart by their first byte.
    return {QByteArray(bytes, fill), QByteArray(bytes * 2, fill)};
}

class SiteIconCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The "cache" folder does not exist yet in the new temporary directory, so Open must
        // create it.
        m_path = m_dir.filePath(QStringLiteral("cache/site-icons.sqlite"));
        ASSERT_TRUE(m_cache.Open(m_path));
    }
    QTemporaryDir m_dir;
    QString m_path;
    CSiteIconCache m_cache;
};

TEST_F(SiteIconCacheTest, FindsAPageByItsAddressWithoutTheFragment) {
    ASSERT_TRUE(m_cache.Put(QStringLiteral("https://example.com/a"), Icon('a'),
                            ESiteIconSource::BrowserStore, 1000));
    // The leading space and the fragment are both dropped before the lookup.
    const auto icon = m_cache.Lookup(QStringLiteral(" https://example.com/a#part"));
    ASSERT_TRUE(icon);
    EXPECT_FALSE(icon->BySite);
    EXPECT_EQ(icon->Images.Png16, QByteArray(100, 'a'));
    EXPECT_EQ(icon->Images.Png32, QByteArray(200, 'a'));
    EXPECT_EQ(icon->Source, ESiteIconSource::BrowserStore);
    EXPECT_EQ(icon->Stored, 1000);
}

// The pages of one site are those of one scheme, host and port.
const struct SiteCase {
    const char* page;
    // For each page, the fill byte of the icon it should get through its site.
    char icon; // 0: none
} kSiteCases[] = {
    {"https://EXAMPLE.com/other?q=1", 'a'},
    {"https://example.com:443/x", 'a'},
    {"https://example.com:8443/other", 'p'},
    {"https://example.com:9000/", 0},
    {"http://example.com/other", 0},
    {"http://example.com:8443/", 0},
    {"https://example.org/a", 0},
    {"file:///home/user/a.txt", 0},
};

TEST_F(SiteIconCacheTest, APageWithoutItsOwnIconTakesItsSitesIcon) {
    m_cache.Put(QStringLiteral("https://example.com/a"), Icon('a'), ESiteIconSource::Web);
    m_cache.Put(QStringLiteral("https://example.com/b"), Icon('b'), ESiteIconSource::Web);
    m_cache.Put(QStringLiteral("https://example.com:8443/p"), Icon('p'), ESiteIconSource::Web);
    // Because a was used after b, a is the site's most recently used icon, which is why the
    // example.com pages expect 'a' rather than 'b'.
    m_cache.Lookup(QStringLiteral("https://example.com/a")); // used last
    for (const SiteCase& c : kSiteCases) {
        SCOPED_TRACE(c.page);
        const auto icon = m_cache.Lookup(QString::fromLatin1(c.page));
        ASSERT_EQ(icon.has_value(), c.icon != 0);
        if (!icon)
            continue;
        EXPECT_TRUE(icon->BySite);
        EXPECT_EQ(icon->Images.Png16.at(0), c.icon);
        EXPECT_FALSE(m_cache.HasOwnIcon(QString::fromLatin1(c.page)));
    }
    EXPECT_TRUE(m_cache.HasOwnIcon(QStringLiteral("https://example.com/b")));
}

// A cache whose rows name their host alone (as it was written before sites had ports) finds the
// sites' icons after it is opened again.
TEST_F(SiteIconCacheTest, ACacheOfHostsIsReadBySites) {
    m_cache.Put(QStringLiteral("https://example.com/a"), Icon('a'), ESiteIconSource::Web);
    m_cache.Put(QStringLiteral("https://example.com:8443/p"), Icon('p'), ESiteIconSource::Web);
    m_cache.Lookup(QStringLiteral("https://example.com/a")); // used last
    m_cache.Close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(m_path).constData(), &db), SQLITE_OK);
    // Sets every row's host to the bare host and user_version to 0. The reopened cache must still
    // meet the same table, including 'p' for port 8443, which the rewritten host column alone no
    // longer tells apart.
    EXPECT_EQ(sqlite3_exec(db,
                           "UPDATE site_icons SET host = 'example.com'; PRAGMA user_version = 0;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    CSiteIconCache again;
    ASSERT_TRUE(again.Open(m_path));
    for (const SiteCase& c : kSiteCases) {
        SCOPED_TRACE(c.page);
        const auto icon = again.Lookup(QString::fromLatin1(c.page));
        ASSERT_EQ(icon.has_value(), c.icon != 0);
        if (icon) {
            EXPECT_EQ(icon->Images.Png16.at(0), c.icon);
        }
    }
}

TEST_F(SiteIconCacheTest, ReplacingAnIconKeepsOneEntryAndCountsItsBytesOnce) {
    const QString page = QStringLiteral("https://example.com/");
    m_cache.Put(page, Icon('a', 1000), ESiteIconSource::Web);
    m_cache.Put(page, Icon('b', 10), ESiteIconSource::Browser);
    EXPECT_EQ(m_cache.Count(), 1);
    // The bytes counted are the new images' 10 + 20 plus the address's 20 characters, 50 in all,
    // with nothing left of the first icon's 3000.
    EXPECT_EQ(m_cache.TotalBytes(), 10 + 20 + page.size());
    EXPECT_EQ(m_cache.Lookup(page)->Source, ESiteIconSource::Browser);
}

TEST_F(SiteIconCacheTest, EvictsTheIconsUsedLongestAgoToStayWithinTheBound) {
    m_cache.SetLimit(64 * 1024);
    const auto page = [](int i) { return QStringLiteral("https://site%1.example/").arg(i); };
    // Each entry costs 3072 + 6144 image bytes plus a 22-character address. Seven come to 64666
    // bytes, inside the limit of 65536, while eight would exceed it. After ten puts the three
    // least recently used pages, 1, 2 and 3, go, and page 0 stays because of its lookup.
    for (int i = 0; i < 6; ++i) // 6 x 9 KiB
        m_cache.Put(page(i), Icon(char('a' + i), 3 * 1024), ESiteIconSource::Web);
    ASSERT_EQ(m_cache.Count(), 6);
    ASSERT_TRUE(m_cache.Lookup(page(0))); // now the most recently used
    for (int i = 6; i < 10; ++i)
        m_cache.Put(page(i), Icon(char('a' + i), 3 * 1024), ESiteIconSource::Web);
    EXPECT_LE(m_cache.TotalBytes(), 64 * 1024);
    EXPECT_TRUE(m_cache.Lookup(page(0)));
    EXPECT_FALSE(m_cache.Lookup(page(1)));
    EXPECT_FALSE(m_cache.Lookup(page(2)));
    EXPECT_TRUE(m_cache.Lookup(page(9)));
    EXPECT_EQ(m_cache.Count(), 7);
}

TEST_F(SiteIconCacheTest, TheOrderOfUseOutlivesAReopen) {
    m_cache.SetLimit(64 * 1024);
    const auto page = [](int i) { return QStringLiteral("https://site%1.example/").arg(i); };
    for (int i = 0; i < 6; ++i)
        m_cache.Put(page(i), Icon(char('a' + i), 3 * 1024), ESiteIconSource::Web);
    ASSERT_TRUE(m_cache.Lookup(page(0)));
    // Another page of site 1 makes site 1's icon used, through the host.
    ASSERT_TRUE(m_cache.Lookup(QStringLiteral("https://site1.example/other")));
    m_cache.Close();
    CSiteIconCache again;
    ASSERT_TRUE(again.Open(m_path));
    again.SetLimit(64 * 1024);
    // Nine entries need two evictions to get back to seven. Pages 0 and 1 were used before the
    // reopen, so 2 and 3 go and 4 stays.
    for (int i = 6; i < 9; ++i)
        again.Put(page(i), Icon(char('a' + i), 3 * 1024), ESiteIconSource::Web);
    EXPECT_TRUE(again.Lookup(page(0)));
    EXPECT_TRUE(again.Lookup(page(1)));
    EXPECT_FALSE(again.Lookup(page(2)));
    EXPECT_FALSE(again.Lookup(page(3)));
    EXPECT_TRUE(again.Lookup(page(4)));
}

TEST_F(SiteIconCacheTest, KeepsItsIconsAcrossOpensAndIsTheUsersAlone) {
    m_cache.Put(QStringLiteral("https://example.com/"), Icon('a'), ESiteIconSource::Web);
    m_cache.Close();
    CSiteIconCache again;
    ASSERT_TRUE(again.Open(m_path));
    EXPECT_TRUE(again.Lookup(QStringLiteral("https://example.com/")));
    // The group and other read bits must both be clear.
    EXPECT_EQ(QFileInfo(m_path).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST_F(SiteIconCacheTest, ADamagedCacheFileIsReplacedByAnEmptyCache) {
    m_cache.Close();
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Overwrites the file with bytes that are not an sqlite database; Open must still succeed with
    // an empty cache that accepts writes.
    file.write(QByteArray(4096, 'x'));
    file.close();
    CSiteIconCache again;
    ASSERT_TRUE(again.Open(m_path));
    EXPECT_EQ(again.Count(), 0);
    EXPECT_TRUE(again.Put(QStringLiteral("https://example.com/"), Icon('a'), ESiteIconSource::Web));
}

// A second start of tesselbox keeps the add-on's tab icons in the file while the running
// instance has its own connection: the instance sees them once it looks at the file again.
TEST_F(SiteIconCacheTest, RefreshFindsWhatAnotherConnectionStored) {
    m_cache.Put(QStringLiteral("https://old.example/"), Icon('o'), ESiteIconSource::Web);
    const QString page = QStringLiteral("https://example.com/new");
    EXPECT_FALSE(m_cache.Lookup(page));
    {
        CSiteIconCache other;
        ASSERT_TRUE(other.Open(m_path));
        ASSERT_TRUE(other.Put(page, Icon('n'), ESiteIconSource::Browser));
    }
    // True because another connection changed the file.
    EXPECT_TRUE(m_cache.Refresh());
    const auto icon = m_cache.Lookup(page);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->Source, ESiteIconSource::Browser);
    EXPECT_EQ(icon->Images.Png16, QByteArray(100, 'n'));
    EXPECT_TRUE(m_cache.Lookup(QStringLiteral("https://example.com/other"))); // by host
    EXPECT_TRUE(m_cache.Lookup(QStringLiteral("https://old.example/")));
    // The total is two icons of 100 + 200 bytes, plus the 23-character new address and the
    // 20-character old one, which comes to 643.
    EXPECT_EQ(m_cache.TotalBytes(), 2 * (100 + 200) + page.size() + 20);
    // Nothing changed since: nothing to read again; its own stores need no refresh.
    EXPECT_FALSE(m_cache.Refresh());
    m_cache.Put(QStringLiteral("https://mine.example/"), Icon('m'), ESiteIconSource::Web);
    EXPECT_FALSE(m_cache.Refresh());
}

TEST(SiteIconCachePath, LivesInTheUsersCacheFolder) {
    // The path is built from XDG_CACHE_HOME, and the variable is unset afterwards so that later
    // tests see the normal environment.
    qputenv("XDG_CACHE_HOME", "/tmp/cachehome");
    EXPECT_EQ(CSiteIconCache::DefaultPath(),
              QStringLiteral("/tmp/cachehome/Ombrix/Tessel/site-icons.sqlite"));
    qunsetenv("XDG_CACHE_HOME");
}

} // namespace
