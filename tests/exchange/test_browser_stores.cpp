/*
 * Tests the import of browser bookmark stores, both Chromium's JSON "Bookmarks" file and Firefox's
 * places.sqlite, built in temporary directories or taken from a corpus. Each store goes through
 * BrowserStores::ImportFile or ImportIntoNewFolder into an ExchangeTree's root. The checks cover
 * folder paths, names, dates, tags and keywords, and require a second import to merge rather than
 * double. Damaged, cancelled or non-regular stores must add nothing, and a Firefox store held open
 * by another connection must be read from its log and left byte for byte unchanged. Further tests
 * cover finding stores under a home directory, naming an import folder after browser, profile and
 * date, and merging same-named folders from SBrowserStoreEntry lists through AddEntries.
 */
#include "exchange/BrowserStores.h"
#include "exchange/ImportExportBookmarks.h"
#include "store/TagManager.h"
#include "test_netscape_support.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <sys/stat.h>

namespace {

using BrowserStores::Kind;

constexpr qint64 kAdded = 1700000000;   // seconds since 1970
constexpr qint64 kVisited = 1700100000; // seconds since 1970
// Added to Unix seconds to reach the WebKit epoch that Chromium's date fields count from, in
// microseconds.
constexpr qint64 kWebKitOffset = 11644473600LL;

// Builds a Chromium date string, for example kAdded gives (1700000000 + 11644473600) * 1000000 +
// 123 = 13344473600000123. The stray 123 microseconds must be dropped on import, because the test
// compares whole seconds exactly.
QByteArray ChromiumMicros(qint64 seconds) {
    return QByteArray::number((seconds + kWebKitOffset) * 1000000 + 123);
}

// A "Bookmarks" file as Chromium writes it: a bookmarks bar with a folder, "other" with one
// link, an empty "synced" root.
QByteArray ChromiumJson() {
    // The folder name holds JSON-escaped quotes and an angle bracket, so the decoded name must
    // keep `"` and `<` literally. The file link has an empty name and no date_last_used, which
    // checks that an unset last visit stays unset.
    return QByteArray(R"({
   "checksum": "0",
   "roots": {
      "bookmark_bar": { "children": [
         { "children": [
              { "date_added": ")") +
           ChromiumMicros(kAdded) + R"(", "date_last_used": ")" + ChromiumMicros(kVisited) +
           R"(", "name": "Qt docs", "type": "url", "url": "https://doc.qt.io/" },
              { "children": [], "date_added": "0", "name": "Empty", "type": "folder" } ],
           "date_added": "0", "name": "Dev \"quoted\" <b>", "type": "folder" },
         { "date_added": "0", "name": "", "type": "url", "url": "file:///tmp/x.txt" } ],
        "date_added": "0", "name": "Bookmarks bar", "type": "folder" },
      "other": { "children": [
         { "date_added": "0", "name": "Debian", "type": "url", "url": "https://www.debian.org/" } ],
        "name": "Other bookmarks", "type": "folder" },
      "synced": { "children": [], "name": "Mobile bookmarks", "type": "folder" }
   },
   "version": 1
})";
}

// Runs one or more SQL statements and fails the current test with SQLite's message and the
// statement text when the result is not SQLITE_OK.
void Exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "") << " in " << sql;
}

// A places.sqlite in Firefox's layout (the tables and columns Firefox has, the five roots,
// folders, a separator, tags and keywords). `extra` runs on the open connection afterwards.
void WritePlaces(const QString& path, bool wal, const std::function<void(sqlite3*)>& extra = {}) {
    // The connection is opened with SQLite's default flags, so a missing file is created.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // WAL mode with automatic checkpoints off keeps this connection's later writes in the -wal
    // file until it closes.
    if (wal)
        Exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
    // Dates are microseconds since 1970, so 1700000000000000 reads back as kAdded and
    // 1700100000000000 as kVisited. Rows 11 and 12 are stored against their positions, so the
    // import must sort by position. Rows 20 to 24 are tag folders under the tags root, whose
    // entries point at places through fk: place 1 gets the tags "qt" and "c plus plus", and place
    // 3 gets "c plus plus". Row 13 is a separator, and the menu and mobile roots have no children.
    Exec(db, R"(
CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,
  rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL,
  typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL,
  last_visit_date INTEGER, guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL,
  url_hash INTEGER DEFAULT 0 NOT NULL);
CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL,
  parent INTEGER, position INTEGER, title LONGVARCHAR, keyword_id INTEGER, folder_type TEXT,
  dateAdded INTEGER, lastModified INTEGER, guid TEXT,
  syncStatus INTEGER NOT NULL DEFAULT 0, syncChangeCounter INTEGER NOT NULL DEFAULT 1);
CREATE TABLE moz_keywords (id INTEGER PRIMARY KEY AUTOINCREMENT, keyword TEXT UNIQUE,
  place_id INTEGER, post_data TEXT);
CREATE TABLE moz_bookmarks_roots (root_name VARCHAR(16) UNIQUE, folder_id INTEGER);
INSERT INTO moz_places (id, url, title, last_visit_date) VALUES
  (1, 'https://doc.qt.io/', 'Qt page title', 1700100000000000),
  (2, 'https://www.debian.org/', 'Debian', NULL),
  (3, 'https://en.cppreference.com/w/', 'cppreference', NULL);
INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, dateAdded, guid) VALUES
  (1, 2, NULL, 0, 0, '', 1, 'root________'),
  (2, 2, NULL, 1, 0, 'menu', 1, 'menu________'),
  (3, 2, NULL, 1, 1, 'toolbar', 1, 'toolbar_____'),
  (4, 2, NULL, 1, 2, 'tags', 1, 'tags________'),
  (5, 2, NULL, 1, 3, 'unfiled', 1, 'unfiled_____'),
  (6, 2, NULL, 1, 4, 'mobile', 1, 'mobile______'),
  (10, 2, NULL, 3, 0, 'Dev & Docs', 1700000000000000, 'folder00001a'),
  (11, 1, 3, 10, 1, 'cppreference', 1700000000000000, 'bookmark0001'),
  (12, 1, 1, 10, 0, 'Qt docs', 1700000000000000, 'bookmark0002'),
  (13, 3, NULL, 3, 1, '', 1, 'separator001'),
  (14, 1, 2, 5, 0, 'Debian', 1600000000000000, 'bookmark0003'),
  (20, 2, NULL, 4, 0, 'qt', 1, 'tagfolder001'),
  (21, 1, 1, 20, 0, NULL, 1, 'tagentry0001'),
  (22, 2, NULL, 4, 1, 'c plus plus', 1, 'tagfolder002'),
  (23, 1, 1, 22, 0, NULL, 1, 'tagentry0002'),
  (24, 1, 3, 22, 1, NULL, 1, 'tagentry0003');
INSERT INTO moz_keywords (keyword, place_id) VALUES ('qt', 1);
INSERT INTO moz_bookmarks_roots VALUES ('places', 1), ('menu', 2), ('toolbar', 3), ('tags', 4),
  ('unfiled', 5), ('mobile', 6);
)");
    // Runs after the standard content is written and before close, so a test can corrupt or extend
    // this exact layout.
    if (extra)
        extra(db);
    sqlite3_close(db);
}

// Finds the first bookmark with the given URL directly inside the folder at a slash-separated
// path. It returns null when either the folder or the bookmark is missing, so callers can assert
// absence as well as presence.
CBookmark* BookmarkAt(CFolder* root, const QString& folder, const QString& url) {
    CFolder* f = FolderAt(root, folder);
    if (!f)
        return nullptr;
    for (CBookmark* b : f->Bookmarks)
        if (b->Url() == url)
            return b;
    return nullptr;
}

// Tags are stored as one space-separated text, so splitting on spaces gives the tag list in stored
// order.
QStringList TagNames(const CBookmark* b) {
    return b->Tags.Text().split(' ', Qt::SkipEmptyParts);
}

} // namespace

// Imports the hand-written Chromium file and checks structure, names, dates and visit data, then
// checks that re-importing the same file merges into what is already there.
TEST(ChromiumBookmarks, FoldersNamesUrlsAndDatesArrive) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Bookmarks");
    ASSERT_TRUE(WriteBytes(path, ChromiumJson()));
    // Recognising the file is checked separately from importing it.
    EXPECT_EQ(BrowserStores::KindOfFile(path), Kind::ChromiumJson);

    ExchangeTree tree;
    CImportExportBookmarks io;
    QString error;
    // Passing null for the tag manager is allowed here, and the Chromium store carries no tags
    // anyway.
    ASSERT_TRUE(BrowserStores::ImportFile(io, tree.Root(), path, nullptr, &error))
        << error.toStdString();
    // The empty "synced" root is left out; the empty folder inside the bar arrives.
    EXPECT_EQ(FolderPaths(tree.Root()),
              QStringList({"Bookmarks bar", "Bookmarks bar/Dev \"quoted\" <b>",
                           "Bookmarks bar/Dev \"quoted\" <b>/Empty", "Other bookmarks"}));
    // The path matches the decoded folder name, which holds a real quote and angle bracket.
    CBookmark* qt =
        BookmarkAt(tree.Root(), "Bookmarks bar/Dev \"quoted\" <b>", "https://doc.qt.io/");
    ASSERT_NE(qt, nullptr);
    EXPECT_EQ(qt->Name, "Qt docs");
    // The 123 extra microseconds in the stored value are lost, which is why exact equality with
    // kAdded holds.
    EXPECT_EQ(CImportExportBookmarks::UnixSecondsFromDate(qt->DateAdded), quint64(kAdded));
    EXPECT_EQ(CImportExportBookmarks::UnixSecondsFromDate(qt->LastVisit), quint64(kVisited));
    // A Chromium entry with a last-used date counts as one visit.
    EXPECT_EQ(qt->Visits, 1);
    CBookmark* file = BookmarkAt(tree.Root(), "Bookmarks bar", "file:///tmp/x.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Name, "");
    // The file link had no date_last_used field, so no last visit may be invented.
    EXPECT_FALSE(file->LastVisit.IsSet());
    EXPECT_EQ(BookmarkNames(FolderAt(tree.Root(), "Other bookmarks")), QStringList({"Debian"}));

    // A second import merges: nothing is doubled.
    ASSERT_TRUE(BrowserStores::ImportFile(io, tree.Root(), path, nullptr, &error));
    // Three links in total (Qt docs, the file link and Debian), and still four folder paths after
    // the second pass.
    EXPECT_EQ(tree.Root()->CountBookmarks(), 3);
    EXPECT_EQ(FolderPaths(tree.Root()).size(), 4);
}

// Each malformed file must make the reader fail with a message and make ImportFile add nothing at
// all, not even the valid parts read before the damage.
TEST(ChromiumBookmarks, DamagedFilesImportNothing) {
    // "a later root damaged" is the all-or-nothing case: its bookmarks bar holds a valid link that
    // must not arrive because "other" has a number where an entry belongs.
    const struct {
        const char* name;
        QByteArray json;
    } cases[] = {
        {"cut short", ChromiumJson().left(300)},
        {"no roots", R"({"version": 1})"},
        {"roots not an object", R"({"roots": []})"},
        {"a root not a folder", R"({"roots": {"other": {"type": "url", "url": "x:y"}}})"},
        {"an unknown entry type",
         R"({"roots": {"other": {"type": "folder", "children": [{"type": "what"}]}}})"},
        {"children not a list",
         R"({"roots": {"other": {"type": "folder", "children": {"a": 1}}}})"},
        {"a later root damaged",
         R"({"roots": {"bookmark_bar": {"type": "folder", "children": [
              {"type": "url", "name": "A", "url": "https://a.example/"}]},
            "other": {"type": "folder", "children": [3]}}})"},
        {"not JSON", "{ this is not JSON }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The parser is exercised directly first, then through a file, so both paths have to
        // reject the input.
        const SBrowserStoreRead read = BrowserStores::ReadChromiumBookmarks(c.json);
        EXPECT_FALSE(read.Ok);
        EXPECT_FALSE(read.Error.isEmpty());
        QTemporaryDir dir;
        const QString path = dir.filePath("Bookmarks");
        ASSERT_TRUE(WriteBytes(path, c.json));
        ExchangeTree tree;
        CImportExportBookmarks io;
        QString error;
        // Null tags and a fresh tree per case, so any stray folder from a partial import would
        // show up below.
        EXPECT_FALSE(BrowserStores::ImportFile(io, tree.Root(), path, nullptr, &error));
        EXPECT_EQ(tree.Root()->CountBookmarks(), 0);
        EXPECT_TRUE(tree.Root()->Folders.isEmpty());
    }
}

// Builds MaxDepth + 5 folders, each nested in the previous one's children, with a single link at
// the bottom. The reader must refuse input nested past its limit.
TEST(ChromiumBookmarks, DeepNestingIsRefused) {
    QByteArray json = R"({"roots": {"other": )";
    const int depth = BrowserStores::MaxDepth + 5;
    for (int i = 0; i < depth; ++i)
        json += R"({"type": "folder", "name": "f", "children": [)";
    json += R"({"type": "url", "name": "x", "url": "https://x.example/"})";
    for (int i = 0; i < depth; ++i)
        json += "]}";
    // Closes the "other" root object and the top-level object. Each "]}" above has already closed
    // one folder's children list and its object.
    json += "}}";
    const SBrowserStoreRead read = BrowserStores::ReadChromiumBookmarks(json);
    EXPECT_FALSE(read.Ok);
}

TEST(FirefoxPlaces, FoldersNamesUrlsDatesTagsAndKeywordsArrive) {
    QTemporaryDir dir;
    const QString path = dir.filePath("places.sqlite");
    // Without WAL, so the whole store sits in the main file.
    WritePlaces(path, false);
    EXPECT_EQ(BrowserStores::KindOfFile(path), Kind::FirefoxPlaces);

    ExchangeTree tree;
    CTagManager tags;
    CImportExportBookmarks io;
    QString error;
    // The tag manager is passed so that Firefox's tag folders can become bookmark tags.
    ASSERT_TRUE(BrowserStores::ImportFile(io, tree.Root(), path, &tags, &error))
        << error.toStdString();
    // Empty roots (menu, mobile) are left out; the tags root is no folder.
    EXPECT_EQ(
        FolderPaths(tree.Root()),
        QStringList({"Bookmarks Toolbar", "Bookmarks Toolbar/Dev & Docs", "Other Bookmarks"}));
    CFolder* dev = FolderAt(tree.Root(), "Bookmarks Toolbar/Dev & Docs");
    ASSERT_NE(dev, nullptr);
    // In the browser's order (position), not the order of the rows.
    EXPECT_EQ(BookmarkNames(dev), QStringList({"Qt docs", "cppreference"}));
    // Index 0 is Qt docs because position 0 comes before position 1, even though its row was
    // inserted after cppreference.
    CBookmark* qt = dev->Bookmarks.at(0);
    EXPECT_EQ(qt->Url(), "https://doc.qt.io/");
    EXPECT_EQ(CImportExportBookmarks::UnixSecondsFromDate(qt->DateAdded), quint64(kAdded));
    EXPECT_EQ(CImportExportBookmarks::UnixSecondsFromDate(qt->LastVisit), quint64(kVisited));
    // The keyword comes from moz_keywords through place_id 1. The bookmark title "Qt docs" wins
    // over the place title "Qt page title", as checked above.
    EXPECT_EQ(qt->Keyword, "qt");
    // Tag folder "c plus plus" arrives as "c_plus_plus", spaces turned into underscores. The order
    // follows the tag folders' positions under the tags root.
    EXPECT_EQ(TagNames(qt), QStringList({"qt", "c_plus_plus"}));
    EXPECT_EQ(TagNames(dev->Bookmarks.at(1)), QStringList({"c_plus_plus"}));
    CBookmark* debian = BookmarkAt(tree.Root(), "Other Bookmarks", "https://www.debian.org/");
    ASSERT_NE(debian, nullptr);
    // 1600000000000000 microseconds gives 1600000000 seconds.
    EXPECT_EQ(CImportExportBookmarks::UnixSecondsFromDate(debian->DateAdded), 1600000000u);
    EXPECT_FALSE(debian->LastVisit.IsSet());
    // No tag entry points at place 2, so Debian gets no tags.
    EXPECT_TRUE(debian->Tags.IsEmpty());

    // The browser's files are untouched: no log or lock files appear beside them.
    EXPECT_FALSE(QFile::exists(path + "-wal"));
    EXPECT_FALSE(QFile::exists(path + "-journal"));

    // A second import adds nothing and doubles no tag.
    ASSERT_TRUE(BrowserStores::ImportFile(io, tree.Root(), path, &tags, &error));
    // Three bookmarks (Qt docs, cppreference, Debian). The separator and the tag entries are not
    // bookmarks.
    EXPECT_EQ(tree.Root()->CountBookmarks(), 3);
    EXPECT_EQ(TagNames(qt), QStringList({"qt", "c_plus_plus"}));
}

TEST(FirefoxPlaces, ReadsTheLogWhileTheBrowserHoldsTheStoreOpen) {
    // The "browser" keeps its connection open with a write transaction under way and the
    // latest bookmark only in the log; with exclusive locking (as Firefox may run) a reader
    // that opened the database itself would find it busy.
    for (const char* locking : {"NORMAL", "EXCLUSIVE"}) {
        SCOPED_TRACE(locking);
        QTemporaryDir dir;
        const QString path = dir.filePath("places.sqlite");
        // Built in WAL mode, but WritePlaces closes its connection, so the standard rows end up in
        // the main file, and a -wal file appears only with the writes below.
        WritePlaces(path, true);
        sqlite3* browser = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &browser), SQLITE_OK);
        // Each iteration sets the locking mode under test on this second connection before it
        // writes anything.
        Exec(browser, (QByteArray("PRAGMA locking_mode=") + locking + ";").constData());
        // The setting belongs to a connection, so it is repeated here to keep the next insert in
        // the log.
        Exec(browser, "PRAGMA wal_autocheckpoint=0;");
        // Bookmark 30 is committed, but only into the log. The import can see it only by reading
        // the -wal file.
        Exec(browser, "INSERT INTO moz_places (id, url) VALUES (9, 'https://new.example/');"
                      "INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, "
                      "dateAdded, guid) VALUES (30, 1, 9, 5, 1, 'New one', 1700000000000000, "
                      "'bookmark0009');");
        // BEGIN IMMEDIATE takes the write lock and leaves place 10 uncommitted while the import
        // runs, so the import must neither wait on the lock nor see this row.
        Exec(browser, "BEGIN IMMEDIATE; INSERT INTO moz_places (id, url) VALUES (10, 'x:y');");
        ASSERT_TRUE(QFile::exists(path + "-wal"));
        // Snapshots of both files, taken while the browser holds its transaction, so any write by
        // the importer, including a checkpoint, would show up as a byte difference.
        const QByteArray before = ReadBytes(path);
        const QByteArray walBefore = ReadBytes(path + "-wal");

        ExchangeTree tree;
        CImportExportBookmarks io;
        QString error;
        EXPECT_TRUE(BrowserStores::ImportFile(io, tree.Root(), path, nullptr, &error))
            << error.toStdString();
        // The bookmark that exists only in the log has to be found.
        EXPECT_NE(BookmarkAt(tree.Root(), "Other Bookmarks", "https://new.example/"), nullptr);
        // Not in the store yet: the browser's open transaction.
        EXPECT_EQ(BookmarkAt(tree.Root(), "Other Bookmarks", "x:y"), nullptr);
        // The browser's files are as it left them, and it goes on working.
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_EQ(ReadBytes(path + "-wal"), walBefore);
        // Committing after the import proves the browser connection still works with its lock and
        // files intact.
        Exec(browser, "COMMIT;");
        sqlite3_close(browser);
    }
}

// Each case builds a different file under the name places.sqlite. The import must fail with a
// non-empty reason and leave the tree empty.
TEST(FirefoxPlaces, DamagedOrForeignStoresImportNothing) {
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"garbage bytes",
         [](const QString& p) {
             // Starts with SQLite's file header text so the file looks like a database at first
             // glance, then 4000 bytes of junk.
             WriteBytes(p, QByteArray("SQLite format 3") + '\0' + QByteArray(4000, 'x'));
         }},
        {"cut short",
         [](const QString& p) {
             WritePlaces(p, false);
             QByteArray bytes = ReadBytes(p);
             // Keeps the first half, then overwrites 200 bytes starting at offset 100, past the
             // 100-byte database header, with 0xff.
             bytes.truncate(bytes.size() / 2);
             bytes.replace(100, 200, QByteArray(200, '\xff'));
             WriteBytes(p, bytes);
         }},
        {"another database",
         [](const QString& p) {
             sqlite3* db = nullptr;
             sqlite3_open(QFile::encodeName(p).constData(), &db);
             // A valid SQLite database that lacks Firefox's tables.
             Exec(db,
                  "CREATE TABLE notes (id INTEGER, text TEXT); INSERT INTO notes VALUES (1, 'a');");
             sqlite3_close(db);
         }},
        {"no roots",
         [](const QString& p) {
             WritePlaces(p, false, [](sqlite3* db) {
                 // Removes the top root (parent 0) and the five roots under it (parent 1). The
                 // links and tag folders remain, but nothing anchors them.
                 Exec(db, "DELETE FROM moz_bookmarks WHERE parent <= 1;");
             });
         }},
        {"folders in a cycle",
         [](const QString& p) {
             WritePlaces(p, false, [](sqlite3* db) {
                 // The toolbar root (3) now has folder 10 as its parent while 10 still has 3 as
                 // its parent. Following parents would loop forever, so the reader has to detect
                 // the cycle and fail.
                 Exec(db, "UPDATE moz_bookmarks SET parent = 10 WHERE id = 3;");
             });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("places.sqlite");
        c.make(path);
        ExchangeTree tree;
        CImportExportBookmarks io;
        QString error;
        // No tag manager is needed, since every case is expected to fail before tags would matter.
        EXPECT_FALSE(BrowserStores::ImportFile(io, tree.Root(), path, nullptr, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(tree.Root()->CountBookmarks(), 0);
        EXPECT_TRUE(tree.Root()->Folders.isEmpty());
    }
}

TEST(FirefoxPlaces, AStoreThatCannotBeReadSaysSo) {
    QTemporaryDir dir;
    ExchangeTree tree;
    CImportExportBookmarks io;
    QString error;
    // No file at this path exists, so the reader has to report that rather than create an empty
    // database.
    const SBrowserStoreRead read = BrowserStores::ReadFirefoxPlaces(dir.filePath("missing.sqlite"));
    EXPECT_FALSE(read.Ok);
    EXPECT_FALSE(read.Error.isEmpty());
}

// Builds a fake home with a config directory given separately. Only the six paths in `made` may be
// found.
TEST(BrowserBookmarkFiles, FindsFirefoxAndChromiumFamilyFiles) {
    QTemporaryDir home;
    const QString config = home.filePath("config");
    const QStringList made = {
        home.filePath(".mozilla/firefox/abc.default-esr/bookmarks.html"),
        home.filePath(".mozilla/firefox/abc.default-esr/places.sqlite"),
        home.filePath(".mozilla/firefox/abc.default-esr/bookmarkbackups/bookmarks.html"),
        config + "/chromium/Default/Bookmarks",
        config + "/BraveSoftware/Brave-Browser/Profile 1/Bookmarks",
        config + "/vivaldi/Default/Bookmarks",
    };
    // Too deep below the profile, a subfolder below the profile, a lower-case name (the match is
    // case sensitive) and an unknown browser directory. All of these must be ignored.
    const QStringList tooDeepOrOther = {
        home.filePath(".mozilla/firefox/a/b/c/bookmarks.html"),
        config + "/chromium/Default/Sub/Bookmarks",
        config + "/chromium/Default/bookmarks",
        config + "/otherbrowser/Default/Bookmarks",
    };
    for (const QString& f : made + tooDeepOrOther) {
        QDir().mkpath(QFileInfo(f).path());
        // Every file holds the single byte "x", so being found depends on path and name, not on
        // valid content.
        WriteBytes(f, "x");
    }
    // Sorted on both sides, so only the set of paths is compared, not the order of discovery.
    QStringList found = BrowserStores::FindBrowserBookmarkFiles(home.path(), config);
    found.sort();
    QStringList expected = made;
    expected.sort();
    EXPECT_EQ(found, expected);
}

// Runs against real browser files when the corpus directory holds them, and is skipped otherwise.
TEST(BrowserStoresCorpus, ChromiumProfileAndFirefoxProfileWithLog) {
    const QString chromium = CorpusDir() + "/chromium-profile/Bookmarks";
    const QString places = CorpusDir() + "/firefox-profile/places.sqlite";
    if (!QFile::exists(chromium) || !QFile::exists(places))
        GTEST_SKIP() << "no corpus at " << CorpusDir().toStdString();
    {
        ExchangeTree tree;
        CImportExportBookmarks io;
        QString error;
        ASSERT_TRUE(BrowserStores::ImportFile(io, tree.Root(), chromium, nullptr, &error))
            << error.toStdString();
        // The corpus file must yield at least five links, and at least one folder name has to keep
        // both a quote and an angle bracket.
        EXPECT_GE(tree.Root()->CountBookmarks(), 5);
        const QStringList paths = FolderPaths(tree.Root());
        EXPECT_TRUE(paths.contains("Bookmarks bar")) << paths.join(", ").toStdString();
        bool quoted = false;
        for (const QString& p : paths)
            quoted |= p.contains('"') && p.contains('<');
        EXPECT_TRUE(quoted) << paths.join(", ").toStdString();
    }
    {
        // Snapshots taken before import, compared afterwards to check that reading the store and
        // its log changes neither file.
        const QByteArray before = ReadBytes(places);
        const QByteArray walBefore = ReadBytes(places + "-wal");
        ExchangeTree tree;
        CTagManager tags;
        CImportExportBookmarks io;
        QString error;
        ASSERT_TRUE(BrowserStores::ImportFile(io, tree.Root(), places, &tags, &error))
            << error.toStdString();
        const QStringList paths = FolderPaths(tree.Root());
        // Only in the log: the changes after the browser's last checkpoint.
        EXPECT_TRUE(paths.contains("Bookmarks Toolbar/Dev & Docs"))
            << paths.join(", ").toStdString();
        EXPECT_TRUE(paths.contains("Bookmarks Menu/Mozilla Firefox"));
        EXPECT_TRUE(paths.contains("Other Bookmarks/Empty folder"));
        EXPECT_NE(BookmarkAt(tree.Root(), "Other Bookmarks", "https://www.debian.org/"), nullptr);
        // The corpus files are left as they were.
        EXPECT_EQ(ReadBytes(places), before);
        EXPECT_EQ(ReadBytes(places + "-wal"), walBefore);
    }
}

// A profile's store that is a link to a device or a named pipe is refused with the reason, at
// once, without reading: neither is ever taken for a Netscape file.
TEST(BrowserStoresFiles, StoresThatAreNoRegularFilesAreRefused) {
    // Each case makes a store, or the log beside it, into something other than a regular file and
    // expects one exact error text. Reading /dev/zero never ends, and opening a named pipe for
    // reading blocks until a writer appears, so the check must come before any read or the test
    // would hang.
    const struct {
        const char* name;
        const char* store; // the file ImportFile is given
        std::function<bool(const QString& folder)> make;
        const char* reason;
    } cases[] = {
        {"Bookmarks linked to /dev/zero", "Bookmarks",
         [](const QString& d) { return QFile::link("/dev/zero", d + "/Bookmarks"); },
         "not a regular file (a device)"},
        {"places.sqlite linked to /dev/zero", "places.sqlite",
         [](const QString& d) { return QFile::link("/dev/zero", d + "/places.sqlite"); },
         "not a regular file (a device)"},
        {"Bookmarks as a named pipe", "Bookmarks",
         [](const QString& d) {
             // Mode 0600 creates the pipe for this user only. `make` reports success so a platform
             // without FIFOs fails at the ASSERT rather than later.
             return ::mkfifo(QFile::encodeName(d + "/Bookmarks").constData(), 0600) == 0;
         },
         "not a regular file (a named pipe)"},
        {"the log linked to /dev/zero", "places.sqlite",
         [](const QString& d) {
             // A valid store whose -wal is a device link. The reason then names the log and keeps
             // the device wording after a colon.
             WritePlaces(d + "/places.sqlite", false);
             return QFile::link("/dev/zero", d + "/places.sqlite-wal");
         },
         "the store's log cannot be read: not a regular file (a device)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // Nothing is expected from a case whose setup failed, so the loop stops at this assertion.
        ASSERT_TRUE(c.make(dir.path()));
        const QString path = dir.filePath(c.store);
        ExchangeTree tree;
        CImportExportBookmarks io;
        QString error;
        EXPECT_FALSE(BrowserStores::ImportFile(io, tree.Root(), path, nullptr, &error));
        // Compared exactly, so the wording in `reason` is part of the contract.
        EXPECT_EQ(error, QLatin1String(c.reason));
        EXPECT_EQ(tree.Root()->CountBookmarks(), 0);
        // Read as the store it is named for, it is refused the same way.
        const Kind kind =
            QFileInfo(path).fileName() == "Bookmarks" ? Kind::ChromiumJson : Kind::FirefoxPlaces;
        // ReadStore is called with the kind chosen from the file name, and it must refuse the same
        // way whether or not ImportFile's own check runs first.
        const SBrowserStoreRead read = BrowserStores::ReadStore(path, kind);
        EXPECT_FALSE(read.Ok);
        EXPECT_TRUE(read.Error.contains(QLatin1String("not a regular file")))
            << read.Error.toStdString();
    }
}

// --- imports into a folder of their own ---

TEST(BrowserImportFolders, NamedAfterTheBrowserAndProfileOrTheFile) {
    // The browser comes from the directory layout, including the snap path for Firefox. The
    // profile comes from the folder directly above the file, taking the part after the first dot
    // for Firefox, so "x1y2z3.default-release" gives "default-release". Files outside a profile
    // folder, or with names that are not bookmark stores, get no profile. Paths that are not a
    // browser's get an empty browser and the bare file name as source.
    const struct {
        const char* path;
        const char* browser;
        const char* source;
    } cases[] = {
        {"/h/.mozilla/firefox/x1y2z3.default-release/places.sqlite", "Firefox",
         "Firefox (default-release)"},
        {"/h/.mozilla/firefox/abc.default-esr/bookmarks.html", "Firefox", "Firefox (default-esr)"},
        {"/h/snap/firefox/common/.mozilla/firefox/q.default/places.sqlite", "Firefox",
         "Firefox (default)"},
        {"/h/.config/chromium/Default/Bookmarks", "Chromium", "Chromium (Default)"},
        {"/h/.config/google-chrome/Profile 1/Bookmarks", "Google Chrome",
         "Google Chrome (Profile 1)"},
        {"/h/.config/BraveSoftware/Brave-Browser/Default/Bookmarks", "Brave", "Brave (Default)"},
        {"/h/.config/microsoft-edge/Default/Bookmarks", "Microsoft Edge",
         "Microsoft Edge (Default)"},
        {"/h/.config/vivaldi/Default/Bookmarks", "Vivaldi", "Vivaldi (Default)"},
        {"/h/.mozilla/firefox/bookmarks.html", "Firefox", "Firefox"},
        {"/h/.mozilla/firefox/abc.default/bookmarkbackups/bookmarks.html", "Firefox", "Firefox"},
        {"/tmp/saved/bookmarks.html", "", "bookmarks.html"},
        {"/h/.mozilla/firefox/abc.default/notes.html", "", "notes.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(BrowserStores::BrowserOf(c.path), QString::fromUtf8(c.browser));
        EXPECT_EQ(BrowserStores::SourceName(c.path), QString::fromUtf8(c.source));
    }
    // The import folder name is the source name, a space and the date in year-month-day form.
    EXPECT_EQ(BrowserStores::ImportFolderName(cases[0].path, QDate(2026, 12, 13)),
              "Firefox (default-release) 2026-12-13");
    QStringList paths;
    for (const auto& c : cases)
        paths << c.path;
    // Browser names are listed once each in first-seen order, and empty names from unrecognised
    // paths are dropped.
    EXPECT_EQ(BrowserStores::BrowserNames(paths),
              QStringList(
                  {"Firefox", "Chromium", "Google Chrome", "Brave", "Microsoft Edge", "Vivaldi"}));
}

// Imports a Chromium store twice, a Firefox store and a Firefox HTML export, each into its own new
// top-level folder, and checks that a damaged store leaves no folder behind.
TEST(BrowserImportFolders, EachImportLandsInOneNewFolderWithoutPlaceQueries) {
    QTemporaryDir home;
    const QString chromium = home.filePath(".config/chromium/Default/Bookmarks");
    const QString places = home.filePath(".mozilla/firefox/abc.default-release/places.sqlite");
    const QString html = home.filePath(".mozilla/firefox/abc.default-release/bookmarks.html");
    const QString damaged = home.filePath(".config/vivaldi/Default/Bookmarks");
    for (const QString& f : {chromium, places, damaged})
        QDir().mkpath(QFileInfo(f).path());
    ASSERT_TRUE(WriteBytes(chromium, ChromiumJson()));
    // Cut off after "roots", so the Vivaldi store cannot be parsed.
    ASSERT_TRUE(WriteBytes(damaged, "{ \"roots\": "));
    // Firefox's smart folders are "place:" queries, in the store as in its HTML export.
    WritePlaces(places, false, [](sqlite3* db) {
        // Adds a "place:" query link at position 2 in the toolbar, after folder 10 and the
        // separator. The import must drop it, which leaves the toolbar with no direct links.
        Exec(db, "INSERT INTO moz_places (id, url, title) VALUES "
                 "(9, 'place:type=6&sort=14&maxResults=10', 'Recent Tags');"
                 "INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, dateAdded, "
                 "guid) VALUES (30, 1, 9, 3, 2, 'Recent Tags', 1, 'smartfolder1');");
    });
    // A minimal Netscape export with one query link, which must be dropped, and one ordinary link,
    // which must be kept.
    ASSERT_TRUE(WriteBytes(html, "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                                 "<DT><A HREF=\"place:sort=8&amp;maxResults=10\">Most Visited</A>\n"
                                 "<DT><A HREF=\"https://kept.example/\">Kept</A>\n</DL><p>\n"));

    ExchangeTree tree;
    CTagManager tags;
    CImportExportBookmarks io;
    const QDate day(2026, 12, 13);
    QString error;
    CFolder* a = BrowserStores::ImportIntoNewFolder(io, tree.Root(), chromium, &tags, day, &error);
    ASSERT_NE(a, nullptr) << error.toStdString();
    EXPECT_EQ(a->Name, "Chromium (Default) 2026-12-13");
    EXPECT_EQ(FolderPaths(a),
              QStringList({"Bookmarks bar", "Bookmarks bar/Dev \"quoted\" <b>",
                           "Bookmarks bar/Dev \"quoted\" <b>/Empty", "Other bookmarks"}));
    // The same file again the same day: a folder of its own beside the first.
    CFolder* again =
        BrowserStores::ImportIntoNewFolder(io, tree.Root(), chromium, &tags, day, &error);
    ASSERT_NE(again, nullptr);
    // A second import with the same name on the same day gets " (2)" appended, so the two folders
    // stay apart instead of merging.
    EXPECT_EQ(again->Name, "Chromium (Default) 2026-12-13 (2)");
    EXPECT_EQ(again->CountBookmarks(), a->CountBookmarks());

    CFolder* b = BrowserStores::ImportIntoNewFolder(io, tree.Root(), places, &tags, day, &error);
    ASSERT_NE(b, nullptr) << error.toStdString();
    EXPECT_EQ(b->Name, "Firefox (default-release) 2026-12-13");
    // Still three, so the added "Recent Tags" query is not counted.
    EXPECT_EQ(b->CountBookmarks(), 3);
    // The toolbar exists because of Dev & Docs, but holds no link of its own once the separator
    // and the query are gone.
    EXPECT_EQ(BookmarkNames(FolderAt(b, "Bookmarks Toolbar")), QStringList());
    CFolder* c =
        BrowserStores::ImportIntoNewFolder(io, tree.Root(), html, &tags, day.addDays(1), &error);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Name, "Firefox (default-release) 2026-12-14");
    // The HTML file in the profile folder is named as Firefox (default-release), and its one
    // remaining link lands directly in the new folder.
    EXPECT_EQ(BookmarkNames(c), QStringList({"Kept"}));

    // A store that cannot be read leaves no folder behind.
    error.clear();
    // The damaged store returns null and a reason. The top-level list checked next proves that no
    // fifth folder was added and then left behind.
    EXPECT_EQ(BrowserStores::ImportIntoNewFolder(io, tree.Root(), damaged, &tags, day, &error),
              nullptr);
    EXPECT_FALSE(error.isEmpty());
    QStringList top;
    for (const CFolder* f : tree.Root()->Folders)
        top << f->Name;
    // Four folders in creation order, and nothing was placed loosely at the root.
    EXPECT_EQ(top,
              QStringList({"Chromium (Default) 2026-12-13", "Chromium (Default) 2026-12-13 (2)",
                           "Firefox (default-release) 2026-12-13",
                           "Firefox (default-release) 2026-12-14"}));
    EXPECT_TRUE(tree.Root()->Bookmarks.isEmpty());
}

TEST(BrowserImportFolders, FirefoxExportFromTheCorpusArrivesWithoutItsQueries) {
    const QString corpus = CorpusDir() + "/firefox-export.html";
    if (!QFile::exists(corpus))
        GTEST_SKIP() << "corpus not found at " << corpus.toStdString();
    QTemporaryDir home;
    const QString path = home.filePath(".mozilla/firefox/k.default-release/bookmarks.html");
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(QFile::copy(corpus, path));
    ExchangeTree tree;
    CImportExportBookmarks io;
    QString error;
    CFolder* folder = BrowserStores::ImportIntoNewFolder(io, tree.Root(), path, nullptr,
                                                         QDate(2026, 12, 13), &error);
    ASSERT_NE(folder, nullptr) << error.toStdString();
    // 323 links, one of them the "Recent Tags" query.
    EXPECT_EQ(folder->CountBookmarks(), 322);
    // 25 folders below the import folder are expected from the corpus file.
    EXPECT_EQ(folder->CountFolders(), 25);
    // Every link in this export sits inside some folder, so the import folder has none directly.
    EXPECT_TRUE(BookmarkNames(folder).isEmpty());
}

namespace {

// Builds an in-memory folder entry with the given children, so the AddEntries tests run without a
// file.
SBrowserStoreEntry Folder(const QString& name, QList<SBrowserStoreEntry> children = {}) {
    SBrowserStoreEntry e;
    e.IsFolder = true;
    e.Name = name;
    e.Children = std::move(children);
    return e;
}

// Builds a link entry, leaving IsFolder untouched.
SBrowserStoreEntry Link(const QString& name, const QString& url) {
    SBrowserStoreEntry e;
    e.Name = name;
    e.Url = url;
    return e;
}

} // namespace

// Folders of one name side by side (names compared without regard to case, as everywhere in
// the tree) go into one folder: the one already there, else the first made; the order of the
// folders is the store's.
TEST(BrowserStoreEntries, FoldersOfOneNameMergeIntoTheFirstOfThem) {
    ExchangeTree tree;
    // Added before the import under an upper-case name, so later entries named "misc" or "Misc"
    // have to find it regardless of case.
    auto* existing = new CFolder(QStringLiteral("MISC"));
    tree.Root()->AddFolder(existing);
    const QList<SBrowserStoreEntry> roots{
        Folder(QStringLiteral("Bar"),
               {Folder(QStringLiteral("Work"), {Link("a", "https://a.example/")}),
                Folder(QStringLiteral("Zoo"), {Link("z", "https://z.example/")}),
                Folder(QStringLiteral("work"), {Link("b", "https://b.example/")}),
                Folder(QStringLiteral("Work"),
                       {Folder(QStringLiteral("Inner"), {Link("c", "https://c.example/")})})})};
    CImportExportBookmarks io;
    // The return value counts the links added, here a, z, b and c, which makes 4.
    EXPECT_EQ(BrowserStores::AddEntries(io, tree.Root(), roots, nullptr), 4);
    // "work" and the second "Work" merge into the first "Work", which keeps its place before
    // "Zoo". "Inner" from the later duplicate ends up under the merged folder.
    EXPECT_EQ(FolderPaths(tree.Root()),
              QStringList({"MISC", "Bar", "Bar/Work", "Bar/Work/Inner", "Bar/Zoo"}));
    EXPECT_EQ(BookmarkNames(FolderAt(tree.Root(), "Bar/Work")), QStringList({"a", "b"}));

    // Into a folder that has them: "misc" and "Misc" find "MISC".
    const QList<SBrowserStoreEntry> again{
        Folder(QStringLiteral("misc"), {Link("m", "https://m.example/")}),
        Folder(QStringLiteral("Misc"), {Link("n", "https://n.example/")})};
    // Two links are added, both into the existing "MISC" folder.
    EXPECT_EQ(BrowserStores::AddEntries(io, tree.Root(), again, nullptr), 2);
    // Still two top-level folders: MISC and Bar.
    EXPECT_EQ(tree.Root()->Folders.size(), 2);
    EXPECT_EQ(BookmarkNames(existing), QStringList({"m", "n"}));
}

// A reader asked to stop answers Cancelled and imports nothing, whatever the store's kind.
TEST(BrowserStoreEntries, ACancelledReadingImportsNothing) {
    // The same Chromium file and Firefox store are each read with a stop flag already set, then
    // without it.
    QTemporaryDir dir;
    const QString chromium = dir.filePath("Bookmarks");
    ASSERT_TRUE(WriteBytes(chromium, ChromiumJson()));
    const QString places = dir.filePath("places.sqlite");
    WritePlaces(places, false);
    // Already true before reading starts, so every reader has to check the flag and give up before
    // producing roots.
    std::atomic<bool> stop{true};
    for (const auto& [path, kind] :
         {std::pair{chromium, Kind::ChromiumJson}, std::pair{places, Kind::FirefoxPlaces}}) {
        SCOPED_TRACE(path.toStdString());
        // A stopped read reports Cancelled as well as not Ok, so callers can tell it apart from a
        // damaged store.
        const SBrowserStoreRead read = BrowserStores::ReadStore(path, kind, &stop);
        EXPECT_FALSE(read.Ok);
        EXPECT_TRUE(read.Cancelled);
        EXPECT_TRUE(read.Roots.isEmpty());
        // Not cancelled, the same store reads.
        EXPECT_TRUE(BrowserStores::ReadStore(path, kind).Ok);

        // Through ImportFile: false, no reason to show, nothing added.
        ExchangeTree tree;
        CImportExportBookmarks io;
        // Starts non-empty so the check below proves that ImportFile clears it on cancel rather
        // than leaving old text in place.
        QString error = QStringLiteral("unchanged");
        // The last argument replaces the reader that ImportFile uses, here one that shares the
        // preset stop flag.
        EXPECT_FALSE(BrowserStores::ImportFile(
            io, tree.Root(), path, nullptr, &error,
            [&stop](const QString& p, Kind k) { return BrowserStores::ReadStore(p, k, &stop); }));
        // A cancel gives false with an empty reason, which separates it from the failures above
        // that must carry a message.
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(tree.Root()->CountBookmarks(), 0);
        EXPECT_TRUE(tree.Root()->Folders.isEmpty());
    }
}
