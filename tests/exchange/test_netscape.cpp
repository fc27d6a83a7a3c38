/*
 * Tests the HTML bookmark-file reader and writer in CImportExportBookmarks, and the search for
 * bookmark files on disk in NetscapeFiles. Writer tests compare exact output text, and round-trip
 * tests export a tree and read it into a fresh ExchangeTree. Reader tests feed bytes through Doc
 * or fixture files and check the folder paths, names, URLs, comments, dates and visit counts that
 * come out. Several tests import twice into the same tree to show that a second read only updates
 * what is there. The last test limits file size to show that an export cut short fails.
 */
#include "exchange/ImportExportBookmarks.h"
#include "exchange/NetscapeFile.h"
#include "support/FileSizeLimit.h"
#include "test_netscape_support.h"

#include <QFile>
#include <QList>
#include <QPair>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Wraps an entry list in the DOCTYPE first line and an outer list, so each test only has to write
// the entries.
QByteArray Doc(const char* body) {
    return QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n") + body + "</DL><p>\n";
}

CBookmark* AddBookmark(CFolder* folder, const QString& url, const QString& name) {
    auto* b = new CBookmark(url, name);
    folder->AddBookmark(b);
    return b;
}

} // namespace

TEST(NetscapeWrite, ExactBytesOfFileAndPage) {
    ExchangeTree tree;
    tree.Root()->Name = "Mine";
    CBookmark* a = AddBookmark(tree.Root(), "http://a.example/?x=1&y=<2>", "A & <b>");
    // Dates are given as Unix seconds. The writer puts them out as ADD_DATE, and an unset
    // LAST_VISIT or LAST_MODIFIED is written as "0".
    a->DateAdded = *CImportExportBookmarks::DateFromUnixSeconds(qint64(1600000000));
    a->Keyword = "ak";
    a->Comment = "note";
    auto* sub = new CFolder("Sub");
    sub->Expanded = false;
    tree.Root()->AddFolder(sub);
    CBookmark* b = AddBookmark(sub, "http://b.example/", "B");
    // An unset date on b makes the writer print ADD_DATE="0".
    b->DateAdded = COleDateTime();

    CImportExportBookmarks io;
    const QString meta =
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n";
    // Names, addresses and attribute values escaped as browsers write them.
    const QString aLine = "\t<DT><A HREF=\"http://a.example/?x=1&amp;y=&lt;2&gt;\" "
                          "ADD_DATE=\"1600000000\" LAST_VISIT=\"0\" LAST_MODIFIED=\"0\" "
                          "SHORTCUTURL=\"ak\">A &amp; &lt;b&gt;</A>\r\n<DD>note\r\n";
    // A folded folder (Expanded false) gets the FOLDED attribute, entries inside a list are
    // indented with a tab, and every line ends in CRLF.
    const QString subBlock = "<DT><H3 FOLDED>Sub</H3>\r\n<DL><p>\r\n\t<DT><A "
                             "HREF=\"http://b.example/\" ADD_DATE=\"0\" LAST_VISIT=\"0\" "
                             "LAST_MODIFIED=\"0\">B</A>\r\n</DL><p>\r\n";
    EXPECT_EQ(io.NetscapeFileText(tree.Root()).toStdString(),
              ("<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n" + meta +
               "<TITLE>Mine</TITLE>\r\n<H1>Mine</H1>\r\n\r\n<DL><p>\r\n" + aLine + subBlock +
               "</DL><p>\r\n")
                  .toStdString());
    // The page wraps the same entries in html and body tags and shows the root as an H3 folder,
    // but has no DOCTYPE line.
    EXPECT_EQ(io.HtmlPageText(tree.Root()).toStdString(),
              ("<html>\r\n<head>\r\n" + meta + "</head><body>\r\n<DT><H3>Mine</H3>\r\n<DL><p>\r\n" +
               aLine + subBlock + "</DL><p>\r\n</body></html>")
                  .toStdString());

    QTemporaryDir dir;
    const QString path = dir.filePath("out.html");
    ASSERT_TRUE(io.ExportNetscapeFile(tree.Root(), path));
    const QByteArray bytes = ReadBytes(path);
    // The file on disk begins with a three-byte UTF-8 byte order mark followed by exactly the text
    // NetscapeFileText returns.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<!DOCTYPE"));
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)), io.NetscapeFileText(tree.Root()));
    // When the target folder does not exist, both export kinds return false.
    EXPECT_FALSE(io.ExportNetscapeFile(tree.Root(), dir.filePath("no/such/folder/x.html")));
    EXPECT_FALSE(io.ExportHtmlPage(tree.Root(), dir.filePath("no/such/folder/x.html")));
}

TEST(NetscapeRoundTrip, FoldedFlagsCommentsAndDatesSurvive) {
    struct Case {
        const char* name;
        bool includeComments;
        bool expanded;
    } cases[] = {{"expanded, comments", true, true},
                 {"folded, comments", true, false},
                 {"folded, no comments", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeTree source;
        auto* sub = new CFolder("Folder");
        sub->Expanded = c.expanded;
        source.Root()->AddFolder(sub);
        CBookmark* b = AddBookmark(sub, "https://x.example/", "X");
        b->Comment = "first line\r\nsecond line";
        b->DateAdded = *CImportExportBookmarks::DateFromUnixSeconds(qint64(1500000000));
        b->LastVisit = *CImportExportBookmarks::DateFromUnixSeconds(qint64(1500000500));
        // Seven visits do not survive. A set LAST_VISIT reads back as a single visit, as checked
        // at the end of the loop.
        b->Visits = 7;

        QTemporaryDir dir;
        CImportExportBookmarks out(nullptr, c.includeComments);
        ASSERT_TRUE(out.ExportNetscapeFile(source.Root(), dir.filePath("f.html")));
        const QByteArray bytes = ReadBytes(dir.filePath("f.html"));
        // <DD> comment lines appear only when the exporter was built with comments on.
        EXPECT_EQ(bytes.contains("<DD>"), c.includeComments);

        ExchangeTree target;
        CImportExportBookmarks in(nullptr, true);
        ASSERT_TRUE(in.ImportNetscapeFile(target.Root(), dir.filePath("f.html")));
        ASSERT_EQ(target.Root()->Folders.size(), 1);
        CFolder* folder = target.Root()->Folders[0];
        EXPECT_EQ(folder->Expanded, c.expanded);
        ASSERT_EQ(folder->Bookmarks.size(), 1);
        const CBookmark* read = folder->Bookmarks[0];
        // The reader always includes comments, so an empty comment here means the file had none. A
        // CRLF inside the comment survives unchanged.
        EXPECT_EQ(read->Comment, c.includeComments ? b->Comment : QString());
        EXPECT_EQ(CImportExportBookmarks::UnixSecondsFromDate(read->DateAdded), 1500000000u);
        EXPECT_EQ(CImportExportBookmarks::UnixSecondsFromDate(read->LastVisit), 1500000500u);
        EXPECT_EQ(read->Visits, 1);
    }
}

TEST(NetscapeRead, ReimportMergesDuplicatesAndTakesSecondNamesAndDates) {
    ExchangeTree tree;
    CImportExportBookmarks io;
    // The first read creates folder F holding "Old", plus "Top" at the root.
    ASSERT_TRUE(io.ImportNetscapeData(
        tree.Root(),
        Doc("<DT><H3>F</H3><DL><p>\n<DT><A HREF=\"http://a/\" ADD_DATE=\"100000\">Old</A>\n"
            "</DL><p>\n<DT><A HREF=\"http://top/\">Top</A>\n")));
    CBookmark* first = tree.Root()->Folders[0]->Bookmarks[0];
    // Rating is not in the file, so it must survive the merge. This shows the bookmark is updated
    // in place, not replaced.
    first->Rating = 4; // something the file does not carry stays
    ASSERT_TRUE(io.ImportNetscapeData(
        tree.Root(),
        Doc("<DT><H3>f</H3><DL><p>\n<DT><A HREF=\"http://a/\" ADD_DATE=\"200000\">New</A>\n"
            "<DT><A HREF=\"http://A/\">Case</A>\n</DL><p>\n"
            "<DT><A HREF=\"http://top/\">Top again</A>\n")));
    ASSERT_EQ(tree.Root()->Folders.size(), 1);
    CFolder* f = tree.Root()->Folders[0];
    EXPECT_EQ(BookmarkNames(f), QStringList({"New", "Case"})); // URLs compared with case
    EXPECT_EQ(f->Bookmarks[0], first);
    EXPECT_EQ(first->Rating, 4);
    EXPECT_EQ(CImportExportBookmarks::UnixSecondsFromDate(first->DateAdded), 200000u);
    EXPECT_EQ(BookmarkNames(tree.Root()), QStringList({"Top again"}));
    // The index holds three URLs: a, A and top. None was added twice.
    EXPECT_EQ(tree.index.GetBookmarkCount(), 3);
}

TEST(NetscapeRead, SameUrlInAnotherFolderIsANewBookmark) {
    ExchangeTree tree;
    auto* other = new CFolder("Other");
    tree.Root()->AddFolder(other);
    CBookmark* elsewhere = AddBookmark(other, "http://a/", "Elsewhere");
    CImportExportBookmarks io;
    // A bookmark is only merged with one that has the same URL in the same folder. Here the match
    // is in another folder, so a new bookmark goes in the root and the other is left as it was.
    ASSERT_TRUE(io.ImportNetscapeData(tree.Root(), Doc("<DT><A HREF=\"http://a/\">Here</A>\n")));
    ASSERT_EQ(tree.Root()->Bookmarks.size(), 1);
    EXPECT_NE(tree.Root()->Bookmarks[0], elsewhere);
    EXPECT_EQ(elsewhere->Name, "Elsewhere");
    EXPECT_EQ(elsewhere->Parent, other);
}

// A LAST_VISIT above zero sets LastVisit, and raises Visits to 1 only when it was 0, so 5 stays 5.
// A value of zero, a negative number or one that overflows counts as not set. A bad ADD_DATE like
// "abc" leaves the existing DateAdded as it was.
TEST(NetscapeRead, LastVisitZeroOrSetDecidesVisits) {
    struct Case {
        const char* attrs;
        int visitsBefore;
        int visitsAfter;
        bool lastVisitSet;
        bool dateAddedFromFile;
    } cases[] = {
        {"LAST_VISIT=\"0\"", 0, 0, false, false},
        {"LAST_VISIT=\"1600000000\"", 0, 1, true, false},
        {"LAST_VISIT=\"1600000000\"", 5, 5, true, false},
        {"last_visit=\"1600000000\" add_date=\"1500000000\"", 0, 1, true, true},
        {"LAST_VISIT=\"-5\" ADD_DATE=\"abc\"", 0, 0, false, false},
        {"LAST_VISIT=\"99999999999999999999999\"", 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attrs);
        ExchangeTree tree;
        CBookmark* existing = AddBookmark(tree.Root(), "http://v/", "v");
        existing->Visits = c.visitsBefore;
        // The date the bookmark got when it was created, compared later to show that a missing or
        // bad ADD_DATE does not change it.
        const COleDateTime madeAt = existing->DateAdded;
        CImportExportBookmarks io;
        const QByteArray line = QByteArray("<DT><A HREF=\"http://v/\" ") + c.attrs + ">v</A>\n";
        ASSERT_TRUE(io.ImportNetscapeData(tree.Root(), Doc(line.constData())));
        ASSERT_EQ(tree.Root()->Bookmarks.size(), 1);
        EXPECT_EQ(existing->Visits, c.visitsAfter);
        EXPECT_EQ(existing->LastVisit.IsSet(), c.lastVisitSet);
        if (c.dateAddedFromFile)
            EXPECT_EQ(CImportExportBookmarks::UnixSecondsFromDate(existing->DateAdded),
                      1500000000u);
        else
            EXPECT_EQ(existing->DateAdded, madeAt);
    }
}

// The reader works on the file's bytes; what it keeps must be the text those bytes stand for.
TEST(NetscapeRead, BytesGiveTheTextTheyStandFor) {
    // 1500 characters of three UTF-8 bytes each, 4500 bytes in all. The reader keeps 1023
    // characters, a limit counted in characters, not bytes.
    const QString longName = QString(1500, QChar(0x6771)); // three UTF-8 bytes each
    struct Case {
        const char* name;
        QByteArray line;
        QString bookmarkName;
        QString url;
        QString keyword;
    } cases[] = {
        {"invalid UTF-8 becomes replacement characters",
         "<DT><A HREF=\"http://a/\xFF\">x\xC3</A>\n", QString("x") + QChar(0xFFFD),
         QString("http://a/") + QChar(0xFFFD), QString()},
        {"CR LF inside a value and a name",
         "<DT><A HREF=\"http://a/\r\nb\">one\r\ntwo\rthree</A>\n", "one\ntwo\rthree",
         "http://a/\nb", QString()},
        {"long name cut after 1023 characters",
         "<DT><A HREF=\"http://a/\">" + longName.toUtf8() + "</A>\n", longName.left(1023),
         "http://a/", QString()},
        {"long s and Kelvin sign fold to ASCII letters",
         "<DT><A HREF=\"http://a/\" \xC5\xBFHORTCUTURL=\"\xE2\x84\xAA\">x</A>\n", "x", "http://a/",
         QString(QChar(0x212A))},
        {"lower-case names", "<dt><a href=\"http://a/\" shortcuturl=\"k\">x</a>\n", "x",
         "http://a/", "k"},
    };
    // Bytes that are not valid UTF-8 become U+FFFD. In names and values CR LF becomes LF, while a
    // lone CR is kept. An attribute name spelled with U+017F still matches SHORTCUTURL, and the
    // value keeps U+212A as written. Lower-case tag and attribute names are accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeTree tree;
        CImportExportBookmarks io;
        ASSERT_TRUE(io.ImportNetscapeData(tree.Root(), Doc(c.line.constData())));
        ASSERT_EQ(tree.Root()->Bookmarks.size(), 1);
        const CBookmark* b = tree.Root()->Bookmarks[0];
        EXPECT_EQ(b->Name, c.bookmarkName);
        EXPECT_EQ(b->Url(), c.url);
        EXPECT_EQ(b->Keyword, c.keyword);
    }
}

// Named entities amp, quot, lt and gt match in any case, and decimal references decode, including
// ones above U+FFFF. Hex references, &nbsp;, empty or unfinished forms, zero and values too large
// are left as they are. Decoding makes a single pass, so "&amp;lt;" gives "&lt;" and not "<".
TEST(NetscapeRead, DecodeEntitiesTable) {
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {"A &amp; B", "A & B"},
        {"&AMP;&Quot;&lt;&GT;", "&\"<>"},
        {"&#8364;", QString(QChar(0x20AC))},
        {"&#x20AC;", "&#x20AC;"},
        {"&#39;quoted&#39;", "'quoted'"},
        {"&amp;lt;", "&lt;"},
        {"&#;&#12&nbsp;&", "&#;&#12&nbsp;&"},
        {"&#128512;", QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"&#99999999999;", "&#99999999999;"},
        {"&#0;", "&#0;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        QString text = c.in;
        CImportExportBookmarks::DecodeEntities(text);
        EXPECT_EQ(text, c.out);
    }
}

// Folder names, bookmark names and the HREF value all go through entity decoding.
TEST(NetscapeRead, NamesFolderNamesAndAddressesAreDecoded) {
    ExchangeTree tree;
    CImportExportBookmarks io;
    ASSERT_TRUE(io.ImportNetscapeData(
        tree.Root(), Doc("<DT><H3>R&amp;D</H3><DL><p>\n<DT><A HREF=\"http://a/?x=1&amp;y\">"
                         "&#8364; &#x20AC;</A>\n</DL><p>\n")));
    ASSERT_EQ(tree.Root()->Folders.size(), 1);
    EXPECT_EQ(tree.Root()->Folders[0]->Name, "R&D");
    const CBookmark* b = tree.Root()->Folders[0]->Bookmarks.value(0);
    ASSERT_NE(b, nullptr);
    // An HTML reader (every browser) takes "&amp;" in an attribute for "&".
    EXPECT_EQ(b->Url(), "http://a/?x=1&y");
    // Only the decimal reference becomes the euro sign. The hex one stays literal, as in the table
    // test.
    EXPECT_EQ(b->Name, QString(QChar(0x20AC)) + " &#x20AC;");
}

// On the first malformed entry the reader stops but still returns true and keeps what it had
// already read. In the first case the folder "Bad" is dropped, "Two" is never added, and the
// earlier "Good" and "One" remain.
TEST(NetscapeRead, MalformedEntriesEndTheReadKeepingWhatWasRead) {
    struct Case {
        const char* name;
        const char* body;
        QStringList folders;
        QStringList rootNames;
    } cases[] = {
        {"folder name without its end",
         "<DT><A HREF=\"http://1/\">One</A>\n<DT><H3>Good</H3><DL><p></DL><p>\n"
         "<DT><H3>Bad<DL><p>\n<DT><A HREF=\"http://2/\">Two</A>\n</DL><p>\n",
         {"Good"},
         {"One"}},
        {"no closing A",
         "<DT><A HREF=\"http://1/\">One</A>\n<DT><A HREF=\"http://2/\">Two\n",
         {},
         {"One"}},
        {"DT that is neither folder nor link",
         "<DT><A HREF=\"http://1/\">One</A>\n<DT><P>x\n<DT><A HREF=\"http://2/\">Two</A>\n",
         {},
         {"One"}},
        {"attribute without closing quote",
         "<DT><A HREF=\"http://1/\">One</A>\n<DT><A HREF=\"http://2/>Two</A>\n",
         {},
         {"One"}},
        {"attribute section without >",
         "<DT><A HREF=\"http://1/\">One</A>\n<DT><A HREF=\"x\"",
         {},
         {"One"}},
        {"folder head without >", "<DT><A HREF=\"http://1/\">One</A>\n<DT><H3 FOLDED", {}, {"One"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeTree tree;
        CImportExportBookmarks io;
        EXPECT_TRUE(io.ImportNetscapeData(
            tree.Root(), QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n") + c.body));
        EXPECT_EQ(FolderPaths(tree.Root()), c.folders);
        EXPECT_EQ(BookmarkNames(tree.Root()), c.rootNames);
    }
}

// The DOCTYPE line must be the first line, matched with its case as written. Anything else returns
// false and leaves the tree untouched, as does a file that does not exist.
TEST(NetscapeRead, NotABookmarkFileImportsNothing) {
    struct Case {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty", ""},
        {"plain html", "<html><body><DT><A HREF=\"http://x/\">X</A></body></html>"},
        {"doctype on the second line",
         "<!-- x -->\n<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DT><A HREF=\"http://x/\">X</A>"},
        {"doctype in other case", "<!doctype netscape-bookmark-file-1>\n<DT><A HREF=\"x\">X</A>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeTree tree;
        CImportExportBookmarks io;
        EXPECT_FALSE(io.ImportNetscapeData(tree.Root(), c.data));
        EXPECT_TRUE(tree.Root()->Bookmarks.isEmpty());
        EXPECT_TRUE(tree.Root()->Folders.isEmpty());
    }
    ExchangeTree tree;
    CImportExportBookmarks io;
    QTemporaryDir dir;
    EXPECT_FALSE(io.ImportNetscapeFile(tree.Root(), dir.filePath("missing.html")));
}

// A <DD> comment runs up to the next tag. Entities are decoded, outer spaces are trimmed and line
// breaks become CRLF. With comments switched off, an existing comment is kept, not cleared. The
// bookmark after the comment is still read.
TEST(NetscapeRead, CommentsRunToTheNextTagAndFollowTheSwitch) {
    const QByteArray data = Doc("<DT><A HREF=\"http://c/\">C</A>\n   <DD>line one\nline &amp; two  "
                                "<b>bold</b>\n<DT><A HREF=\"http://d/\">D</A>\n");
    struct Case {
        bool include;
        QString comment;
    } cases[] = {{true, "line one\r\nline & two"}, {false, "kept"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.include);
        ExchangeTree tree;
        CBookmark* existing = AddBookmark(tree.Root(), "http://c/", "C");
        existing->Comment = "kept";
        CImportExportBookmarks io(nullptr, c.include);
        ASSERT_TRUE(io.ImportNetscapeData(tree.Root(), data));
        EXPECT_EQ(BookmarkNames(tree.Root()), QStringList({"C", "D"}));
        EXPECT_EQ(existing->Comment, c.comment);
    }
}

// The exported page is meant for people to read, so it is not recognized as a bookmark file by
// itself.
TEST(NetscapeRead, ExportedFileAndPageReadBackIntoTheirShapes) {
    // The file puts the folder's contents in the outer list; the page puts the folder itself
    // as the outer entry.
    ExchangeTree source;
    source.Root()->Name = "Top";
    AddBookmark(source.Root(), "http://r/", "R");
    auto* sub = new CFolder("Sub");
    source.Root()->AddFolder(sub);
    AddBookmark(sub, "http://s/", "S");
    CImportExportBookmarks io;
    QTemporaryDir dir;
    ASSERT_TRUE(io.ExportNetscapeFile(source.Root(), dir.filePath("file.html")));
    ASSERT_TRUE(io.ExportHtmlPage(source.Root(), dir.filePath("page.html")));

    ExchangeTree fromFile;
    ASSERT_TRUE(io.ImportNetscapeFile(fromFile.Root(), dir.filePath("file.html")));
    EXPECT_EQ(FolderPaths(fromFile.Root()), QStringList({"Sub"}));
    EXPECT_EQ(BookmarkNames(fromFile.Root()), QStringList({"R"}));

    // The page has no DOCTYPE line: it is for reading by people, not for import.
    ExchangeTree fromPage;
    EXPECT_FALSE(io.ImportNetscapeFile(fromPage.Root(), dir.filePath("page.html")));
    const QByteArray page = ReadBytes(dir.filePath("page.html"));
    ASSERT_TRUE(io.ImportNetscapeData(fromPage.Root(),
                                      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n" + page.mid(3)));
    EXPECT_EQ(FolderPaths(fromPage.Root()), QStringList({"Top", "Top/Sub"}));
}

// UTF-8, UTF-8 with a byte order mark and CRLF line ends, and UTF-16LE with a byte order mark all
// give the same text. The comment "a\nb" reads as "a\r\nb" in every case, and CRLF input is not
// doubled to "\r\r\n".
TEST(NetscapeRead, EncodingsAndLineEnds) {
    const QString body = QString::fromUtf8("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><A "
                                           "HREF=\"http://u/\">Zürich € 東京</A>\n"
                                           "<DD>a\nb\n</DL><p>\n");
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"utf-8", body.toUtf8()},
        {"utf-8 bom crlf", "\xEF\xBB\xBF" + QString(body).replace("\n", "\r\n").toUtf8()},
        {"utf-16le bom",
         QByteArray("\xFF\xFE") +
             QByteArray(reinterpret_cast<const char*>(body.utf16()), body.size() * 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeTree tree;
        CImportExportBookmarks io;
        ASSERT_TRUE(io.ImportNetscapeData(tree.Root(), c.bytes));
        ASSERT_EQ(tree.Root()->Bookmarks.size(), 1);
        EXPECT_EQ(tree.Root()->Bookmarks[0]->Name, QString::fromUtf8("Zürich € 東京"));
        EXPECT_EQ(tree.Root()->Bookmarks[0]->Comment, "a\r\nb");
    }
}

// The two fixture files follow the layouts written by two families of browsers. The checks cover
// folder order by path, toolbar folders left unfolded, decoded names, comments, keywords, dates
// and the total count.
TEST(NetscapeRead, BrowserStyleFixtures) {
    {
        SCOPED_TRACE("firefox style");
        ExchangeTree tree;
        CImportExportBookmarks io;
        ASSERT_TRUE(io.ImportNetscapeFile(tree.Root(), FixtureDir() + "/firefox-style.html"));
        EXPECT_EQ(FolderPaths(tree.Root()),
                  QStringList({"Bookmarks Toolbar", "Bookmarks Toolbar/Tools", "Reading",
                               "Other Bookmarks"}));
        EXPECT_EQ(BookmarkNames(tree.Root()), QStringList({"Recent Tags"}));
        CFolder* bar = FolderAt(tree.Root(), "Bookmarks Toolbar");
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->Expanded);
        EXPECT_EQ(BookmarkNames(bar),
                  QStringList({"Debian & friends", "The Linux Kernel Archives"}));
        EXPECT_EQ(bar->Bookmarks[0]->Comment, "The universal operating system");
        EXPECT_EQ(bar->Bookmarks[1]->Keyword, "kern");
        EXPECT_EQ(bar->Bookmarks[0]->Url(), "https://www.debian.org/");
        CFolder* tools = FolderAt(tree.Root(), "Bookmarks Toolbar/Tools");
        ASSERT_NE(tools, nullptr);
        ASSERT_EQ(tools->Bookmarks.size(), 1);
        EXPECT_EQ(tools->Bookmarks[0]->Name,
                  QString("Git ") + QChar(0x2013) + " fast version control");
        EXPECT_EQ(tools->Bookmarks[0]->Comment, "Distributed\r\nversion control");
        EXPECT_EQ(CImportExportBookmarks::UnixSecondsFromDate(tools->Bookmarks[0]->DateAdded),
                  1700000040u);
        EXPECT_EQ(tree.Root()->CountBookmarks(), 5);
    }
    {
        SCOPED_TRACE("chromium style");
        ExchangeTree tree;
        CImportExportBookmarks io;
        ASSERT_TRUE(io.ImportNetscapeFile(tree.Root(), FixtureDir() + "/chromium-style.html"));
        EXPECT_EQ(FolderPaths(tree.Root()),
                  QStringList({"Bookmarks bar", "Bookmarks bar/News <daily>", "Other bookmarks"}));
        EXPECT_EQ(BookmarkNames(FolderAt(tree.Root(), "Bookmarks bar")),
                  QStringList({"GNU's Not Unix"}));
        EXPECT_EQ(BookmarkNames(tree.Root()->Folders[0]->Folders[0]),
                  QStringList({"LWN.net", "Hacker News"}));
        EXPECT_EQ(tree.Root()->CountBookmarks(), 4);
    }
}

// Older exports close some levels with "</DL>" alone, and some writers use lower-case tags:
// each file reads into its own tree, and a second import of it adds nothing.
TEST(NetscapeRead, LevelsClosedWithoutParagraphAndLowerCaseTags) {
    struct Case {
        const char* file;
        QStringList folders;
        QList<QPair<QString, QStringList>> bookmarks; // folder path ("" for the top) -> names
        int total;
    } cases[] = {
        {"closed-without-p.html",
         {"Projects", "Projects/Archive", "Recipes", "Travel"},
         {{"", {"Debian"}},
          {"Projects", {"GitLab", "Codeberg"}},
          {"Projects/Archive", {"Internet Archive"}},
          {"Recipes", {"Serious Eats"}},
          {"Travel", {"SBB"}}},
         6},
        {"lower-case-tags.html",
         {"News", "News/Local", "Reference"},
         {{"", {"GNU"}},
          {"News", {"LWN.net"}},
          {"News/Local", {"NZZ"}},
          {"Reference", {"cppreference"}}},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ExchangeTree tree;
        CImportExportBookmarks io;
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            ASSERT_TRUE(io.ImportNetscapeFile(tree.Root(), FixtureDir() + "/" + c.file));
            EXPECT_EQ(FolderPaths(tree.Root()), c.folders);
            for (const auto& [path, names] : c.bookmarks) {
                CFolder* folder = path.isEmpty() ? tree.Root() : FolderAt(tree.Root(), path);
                ASSERT_NE(folder, nullptr) << path.toStdString();
                EXPECT_EQ(BookmarkNames(folder), names) << path.toStdString();
            }
            EXPECT_EQ(tree.Root()->CountBookmarks(), c.total);
            EXPECT_EQ(tree.index.GetBookmarkCount(), c.total);
        }
    }
    // What the lower-case file carries besides the tree.
    ExchangeTree tree;
    CImportExportBookmarks io;
    ASSERT_TRUE(io.ImportNetscapeFile(tree.Root(), FixtureDir() + "/lower-case-tags.html"));
    CFolder* news = FolderAt(tree.Root(), "News");
    ASSERT_NE(news, nullptr);
    EXPECT_FALSE(news->Expanded);
    EXPECT_EQ(news->Bookmarks[0]->Comment, "Linux weekly news");
    EXPECT_EQ(FolderAt(tree.Root(), "Reference")->Bookmarks[0]->Keyword, "cpp");
}

// The test skips instead of failing when the corpus file is not on disk. With 25 folders, the
// paths list runs from index 0 to 24, so value(24) is the last path in the order read.
TEST(NetscapeRead, FirefoxExportFromTheCorpus) {
    const QString path = CorpusDir() + "/firefox-export.html";
    if (!QFile::exists(path))
        GTEST_SKIP() << "corpus not found at " << path.toStdString();
    ExchangeTree tree;
    CImportExportBookmarks io;
    ASSERT_TRUE(io.ImportNetscapeFile(tree.Root(), path));
    EXPECT_EQ(tree.Root()->CountBookmarks(), 323);
    EXPECT_EQ(tree.Root()->CountFolders(), 25);
    const QStringList paths = FolderPaths(tree.Root());
    EXPECT_EQ(paths.value(0), "Bookmarks Toolbar");
    EXPECT_EQ(paths.value(1), "OSINTBookmarks");
    EXPECT_TRUE(paths.contains("OSINTBookmarks/Domain & IP/Whois"));
    EXPECT_TRUE(paths.contains("OSINTBookmarks/Social Media Tools/Vkontake Search"));
    EXPECT_EQ(paths.value(24), "OSINTBookmarks/User Name Check");
    EXPECT_EQ(BookmarkNames(tree.Root()), QStringList({"Recent Tags"}));
    EXPECT_EQ(tree.Root()->Bookmarks[0]->Url(), "place:type=6&sort=14&maxResults=10");
    CFolder* country = FolderAt(tree.Root(), "OSINTBookmarks/Company/Country Specific");
    ASSERT_NE(country, nullptr);
    EXPECT_EQ(BookmarkNames(country).value(0), "Canadian Business Research");
    EXPECT_EQ(country->Bookmarks[0]->Url(),
              "https://www.canada.ca/en/services/business/research.html");
    EXPECT_EQ(CImportExportBookmarks::UnixSecondsFromDate(country->Bookmarks[0]->DateAdded),
              1582322829u);
    CFolder* top = FolderAt(tree.Root(), "OSINTBookmarks");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(BookmarkNames(top).value(top->Bookmarks.size() - 1),
              "TraceLabs OSINT For Missing Persons");

    // Reading it again adds nothing.
    ASSERT_TRUE(io.ImportNetscapeFile(tree.Root(), path));
    EXPECT_EQ(tree.Root()->CountBookmarks(), 323);
    EXPECT_EQ(tree.Root()->CountFolders(), 25);

    // Written out and read back, the tree keeps its shape.
    QTemporaryDir dir;
    // Export and import again give the same folder paths in the same order and the same bookmark
    // count.
    ASSERT_TRUE(io.ExportNetscapeFile(tree.Root(), dir.filePath("again.html")));
    ExchangeTree again;
    ASSERT_TRUE(io.ImportNetscapeFile(again.Root(), dir.filePath("again.html")));
    EXPECT_EQ(FolderPaths(again.Root()), paths);
    EXPECT_EQ(again.Root()->CountBookmarks(), 323);
}

// Depth counts levels below the start folder: 0 searches only ff itself, 1 adds abc.default, and 2
// adds bookmarkbackups for three files in all. The name must match exactly, so
// xyz.dev/Bookmarks.html is never found. A start folder that does not exist gives an empty list.
TEST(NetscapeFiles, FindsFilesByExactNameDownToTheDeepestLevel) {
    QTemporaryDir home;
    const QString ff = home.path() + "/.mozilla/firefox";
    for (const QString& rel : {QString("abc.default/bookmarks.html"),
                               QString("abc.default/bookmarkbackups/bookmarks.html"),
                               QString("xyz.dev/Bookmarks.html"), QString("bookmarks.html")}) {
        QDir().mkpath(QFileInfo(ff + "/" + rel).path());
        ASSERT_TRUE(WriteBytes(ff + "/" + rel, "x"));
    }
    EXPECT_EQ(NetscapeFiles::FindBookmarkFiles(ff, "bookmarks.html", 0),
              QStringList({ff + "/bookmarks.html"}));
    EXPECT_EQ(NetscapeFiles::FindBookmarkFiles(ff, "bookmarks.html", 1),
              QStringList({ff + "/abc.default/bookmarks.html", ff + "/bookmarks.html"}));
    EXPECT_EQ(NetscapeFiles::FindBookmarkFiles(ff, "bookmarks.html", 2).size(), 3);
    EXPECT_EQ(NetscapeFiles::FindAllBookmarkFiles(home.path()).size(), 3);
    EXPECT_TRUE(NetscapeFiles::FindBookmarkFiles(home.path() + "/none", "x", 3).isEmpty());
}

// An export that the file system cuts short fails and leaves no file.
TEST(NetscapeWrite, ShortWriteFails) {
    QTemporaryDir dir;
    CFolder root(QStringLiteral("Bookmarks"));
    for (int i = 0; i < 50; ++i)
        root.AddBookmark(new CBookmark(QStringLiteral("https://example.org/%1").arg(i),
                                       QStringLiteral("Bookmark %1").arg(i)));
    const QString path = dir.filePath(QStringLiteral("export.html"));
    {
        FileSizeLimit limit(512);
        EXPECT_FALSE(CImportExportBookmarks().ExportNetscapeFile(&root, path));
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(CImportExportBookmarks().ExportNetscapeFile(&root, path));
}
