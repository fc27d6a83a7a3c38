// Bookmark files as browsers and HTML parsers read them: names, addresses, tags and comments
// with quotes, ampersands, angle brackets and characters beyond ASCII come back exactly from
// our own reader, from an HTML parser (Python's html.parser) and from a real Firefox, which
// imports our file and exports its bookmarks again. Chromium's own store from the corpus goes
// the same way. Tests that need Python, Firefox or the corpus skip without them.

#include "exchange/BrowserStores.h"
#include "exchange/ImportExportBookmarks.h"
#include "store/TagManager.h"
#include "test_netscape_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One bookmark for Build to create. Folder is a path of names split on '/', where "" puts the
// bookmark in the root. Tags are names that Build turns into ids through the tag manager. An empty
// comment or keyword yields an empty string on the bookmark.
struct Mark {
    const char* folder; // "" for the top, "A/B" below
    const char* name;
    const char* url;
    QStringList tags;
    const char* comment;
    const char* keyword;
};

// Names as users and browsers write them. The addresses are in the form browsers keep them
// (a browser rewrites "<" or a space in an address as %3C, %20).
const Mark kMarks[] = {
    {"", "A & B <c> \"d\" 'e'", "https://example.com/?a=1&b=2", {"news", "C&C"}, "", ""},
    {"", "&amp; stays &amp; &#39; &lt;", "https://example.com/?q=&amp;&lt=1", {}, "", ""},
    {"",
     "Ünïcödé 日本語 ページ 🔖",
     "https://xn--r8jz45g.xn--zckzah/%E3%83%91%E3%82%B9?q=1#frag",
     {"ünï", "<t>"},
     "first & <second> \"third\"",
     "docs&co"},
    {"Dev & Docs", "x > y; a < b", "https://example.org/path;p?x=%3Cy%3E", {"tag\"q"}, "", ""},
    {"Dev & Docs/Nested \"quotes\" <folder>",
     "Tom's & Jerry's",
     "https://example.net/#a&b",
     {},
     "it's <fine>",
     ""},
    {"Dev & Docs/Nested \"quotes\" <folder>",
     "Local file",
     "file:///home/user/notes/todo.txt",
     {},
     "",
     ""},
    {"Ünï & <Co>", "plain", "https://plain.example/", {}, "", ""},
};

// Walks the path one name at a time, reusing a child whose name matches exactly and creating one
// otherwise. An empty path returns the root itself. The fifth mark therefore lands in the "Nested"
// folder that the fourth mark's "Dev & Docs" path has already opened.
CFolder* FolderOf(CFolder* root, const QString& path) {
    CFolder* folder = root;
    for (const QString& name : path.split('/', Qt::SkipEmptyParts)) {
        CFolder* sub = nullptr;
        for (CFolder* f : folder->Folders)
            if (f->Name == name)
                sub = f;
        if (!sub) {
            sub = new CFolder(name);
            folder->AddFolder(sub);
        }
        folder = sub;
    }
    return folder;
}

// Adds the marks in array order. FindOrCreate gives a repeated tag name the same id.
void Build(CFolder* root, CTagManager& tags) {
    for (const Mark& m : kMarks) {
        auto* b = new CBookmark(QString::fromUtf8(m.url), QString::fromUtf8(m.name));
        b->Comment = QString::fromUtf8(m.comment);
        b->Keyword = QString::fromUtf8(m.keyword);
        // The tags are bound to the manager before ids are added, since Flatten turns ids back
        // into names only through Tags.Manager.
        b->Tags = CTags(&tags);
        for (const QString& t : m.tags)
            b->Tags.Add(tags.FindOrCreate(t)->Id);
        FolderOf(root, QString::fromUtf8(m.folder))->AddBookmark(b);
    }
}

// One line per folder ("F path") and per bookmark ("B path | name | url | tags | comment |
// keyword"), sorted; tags sorted too (Firefox writes them in its own order).
QString Line(const QString& path, const QString& name, const QString& url, QStringList tags,
             const QString& comment, const QString& keyword, bool withComments = true) {
    // Sorting makes the tag order of each reader irrelevant. For example {"news", "C&C"} becomes
    // "C&C,news" because 'C' sorts before 'n'. Passing withComments false blanks the comment
    // column, so sources that keep no descriptions still compare equal.
    tags.sort();
    return QStringLiteral("B %1 | %2 | %3 | %4 | %5 | %6")
        .arg(path, name, url, tags.join(','), withComments ? comment : QString(), keyword);
}

// Bookmarks come before subfolders, and each subfolder adds an "F path" line before its contents.
// A tag id is dropped when there is no manager or the manager has no name for it.
void Flatten(const CFolder* folder, const QString& path, QStringList& out, bool withComments) {
    for (const CBookmark* b : folder->Bookmarks) {
        QStringList tags;
        for (const qint32 id : b->Tags.Ids) {
            QString name;
            if (b->Tags.Manager && b->Tags.Manager->FindTagName(id, name))
                tags << name;
        }
        out << Line(path, b->Name, b->Url(), tags, b->Comment, b->Keyword, withComments);
    }
    for (const CFolder* sub : folder->Folders) {
        const QString p = path.isEmpty() ? sub->Name : path + '/' + sub->Name;
        out << QStringLiteral("F ") + p;
        Flatten(sub, p, out, withComments);
    }
}

// Sorting the lines makes the comparison independent of the order of siblings in each source.
QStringList Flat(const CFolder* folder, bool withComments = true) {
    QStringList out;
    Flatten(folder, QString(), out, withComments);
    out.sort();
    return out;
}

// Reads the JSON the Python helper prints, with "bookmarks" and "folders" arrays per folder. A
// missing key reads as an empty string, so an absent comment or keyword matches an empty one.
void FlattenJson(const QJsonObject& folder, const QString& path, QStringList& out) {
    for (const QJsonValue v : folder.value("bookmarks").toArray()) {
        const QJsonObject b = v.toObject();
        QStringList tags;
        for (const QJsonValue t : b.value("tags").toArray())
            tags << t.toString();
        out << Line(path, b.value("name").toString(), b.value("url").toString(), tags,
                    b.value("comment").toString(), b.value("keyword").toString());
    }
    for (const QJsonValue v : folder.value("folders").toArray()) {
        const QJsonObject sub = v.toObject();
        const QString name = sub.value("name").toString();
        const QString p = path.isEmpty() ? name : path + '/' + name;
        out << QStringLiteral("F ") + p;
        FlattenJson(sub, p, out);
    }
}

// Browser store entries carry no comment, so every bookmark line is built with comments off. This
// keeps the lines comparable with Flat(..., false).
void FlattenStore(const QList<SBrowserStoreEntry>& entries, const QString& path, QStringList& out) {
    for (const SBrowserStoreEntry& e : entries) {
        if (e.IsFolder) {
            const QString p = path.isEmpty() ? e.Name : path + '/' + e.Name;
            out << QStringLiteral("F ") + p;
            FlattenStore(e.Children, p, out);
        } else {
            out << Line(path, e.Name, e.Url, e.Tags, QString(), e.Keyword, false);
        }
    }
}

// Path of a helper script in the source tree. When TESSEL_SOURCE_DIR is unset, the path is
// relative to the working directory.
QString Helper(const char* name) {
    const char* source = std::getenv("TESSEL_SOURCE_DIR");
    return QString::fromLocal8Bit(source ? source : ".") + QStringLiteral("/tests/helpers/") +
           QLatin1String(name);
}

// The tree Python's HTML parser reads from the file, flattened; empty without Python.
std::optional<QStringList> ParsedByPython(const QString& path) {
    // Returns nullopt only when python3 is missing. A failing or timed-out script records a
    // failure and returns an empty list, so the caller's comparison fails rather than skipping.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(python, {Helper("html_bookmarks.py"), path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << p.readAllStandardError().toStdString();
        return QStringList();
    }
    QStringList out;
    // Output that is not a JSON object gives an empty object, and with it an empty list.
    FlattenJson(QJsonDocument::fromJson(p.readAllStandardOutput()).object(), QString(), out);
    out.sort();
    return out;
}

} // namespace

TEST(NetscapeBrowsers, EscapedAsBrowsersWriteIt) {
    ExchangeTree tree;
    CTagManager tags;
    Build(tree.Root(), tags);
    const QString text = CImportExportBookmarks().NetscapeFileText(tree.Root());
    EXPECT_TRUE(text.contains(QStringLiteral("<DT><A HREF=\"https://example.com/?a=1&amp;b=2\" ")))
        << text.toStdString();
    // Attribute order is part of the check: LAST_MODIFIED comes before TAGS. Apostrophes in the
    // name become &#39; and double quotes become &quot;.
    EXPECT_TRUE(text.contains(QStringLiteral(
        "LAST_MODIFIED=\"0\" TAGS=\"news,C&amp;C\">A &amp; B &lt;c&gt; &quot;d&quot; "
        "&#39;e&#39;</A>")));
    // A name that already holds entity text is escaped once more ("&amp;" becomes "&amp;amp;"), so
    // every reader gets the literal text back instead of decoding it to "&".
    EXPECT_TRUE(text.contains(QStringLiteral(">&amp;amp; stays &amp;amp; &amp;#39; &amp;lt;</A>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<DT><H3>Dev &amp; Docs</H3>")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("<DT><H3>Nested &quot;quotes&quot; &lt;folder&gt;</H3>")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("SHORTCUTURL=\"docs&amp;co\" TAGS=\"ünï,&lt;t&gt;\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("<DD>first &amp; &lt;second&gt; &quot;third&quot;")));
    // Every entry stays on one line (Chromium reads the file line by line).
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        if (line.contains(QStringLiteral("<DT><A"))) {
            EXPECT_TRUE(line.endsWith(QStringLiteral("</A>"))) << line.toStdString();
        }
    }
}

TEST(NetscapeBrowsers, OurReaderAndAnHtmlParserReadTheExactNames) {
    ExchangeTree tree;
    CTagManager tags;
    Build(tree.Root(), tags);
    // The expected lines come from the built tree itself, including tags, comments and keywords.
    const QStringList expected = Flat(tree.Root());
    QTemporaryDir dir;
    const QString path = dir.filePath("bookmarks.html");
    CImportExportBookmarks out;
    ASSERT_TRUE(out.ExportNetscapeFile(tree.Root(), path));

    ExchangeTree back;
    CTagManager backTags;
    CImportExportBookmarks in;
    // Without a tag manager the reader skips TAGS (see the next test), so one is needed for the
    // tag columns to match.
    in.SetTagManager(&backTags);
    ASSERT_TRUE(in.ImportNetscapeFile(back.Root(), path));
    EXPECT_EQ(Flat(back.Root()), expected);

    const std::optional<QStringList> parsed = ParsedByPython(path);
    // The skip comes after our reader's check, so that check still counts on machines without
    // Python.
    if (!parsed)
        GTEST_SKIP() << "python3 not found";
    EXPECT_EQ(*parsed, expected);
}

TEST(NetscapeBrowsers, TagsAreReadIntoTheBookmarksTags) {
    ExchangeTree tree;
    CTagManager tags;
    // "News" exists beforehand, and the expected text shows that "news" in the file resolves to it
    // with its stored case. The empty item and the repeated "news" add nothing, and "two words"
    // becomes "two_words". That leaves the three tags that Count reports.
    tags.FindOrCreate(QStringLiteral("News"));
    CImportExportBookmarks io;
    io.SetTagManager(&tags);
    ASSERT_TRUE(io.ImportNetscapeData(
        tree.Root(), "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                     "<DT><A HREF=\"https://a.example/\" TAGS=\"news,C&amp;C,two words,,news\">"
                     "A</A>\n<DT><A HREF=\"https://b.example/\">B</A>\n</DL><p>\n"));
    ASSERT_EQ(tree.Root()->Bookmarks.size(), 2);
    EXPECT_EQ(tree.Root()->Bookmarks[0]->Tags.Text(), "News C&C two_words");
    EXPECT_TRUE(tree.Root()->Bookmarks[1]->Tags.IsEmpty());
    EXPECT_EQ(tags.Count(), 3);

    // Without a tag manager the tags are passed over.
    ExchangeTree plain;
    CImportExportBookmarks noTags;
    ASSERT_TRUE(noTags.ImportNetscapeData(
        plain.Root(), "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                      "<DT><A HREF=\"https://a.example/\" TAGS=\"news\">A</A>\n</DL><p>\n"));
    ASSERT_EQ(plain.Root()->Bookmarks.size(), 1);
    EXPECT_TRUE(plain.Root()->Bookmarks[0]->Tags.IsEmpty());
}

TEST(NetscapeBrowsers, ChromiumStoreFromTheCorpusKeepsItsNames) {
    const QString store = CorpusDir() + "/chromium-profile/Bookmarks";
    if (!QFile::exists(store))
        GTEST_SKIP() << "corpus not found at " << store.toStdString();
    const SBrowserStoreRead read = BrowserStores::ReadChromiumBookmarksFile(store);
    ASSERT_TRUE(read.Ok) << read.Error.toStdString();
    ExchangeTree tree;
    CImportExportBookmarks io;
    BrowserStores::AddEntries(io, tree.Root(), read.Roots, nullptr);
    // Chromium's own names, among them "Dev & Docs" and "Nested \"quotes\" <folder>".
    QStringList chromium;
    QList<SBrowserStoreEntry> shown;
    // Only roots with children are compared, matching what the assertion below expects AddEntries
    // to have put in the tree.
    for (const SBrowserStoreEntry& root : read.Roots)
        if (!root.Children.isEmpty())
            shown << root;
    FlattenStore(shown, QString(), chromium);
    chromium.sort();
    // Comments are off on the tree side as well, since the store lines have none.
    ASSERT_EQ(Flat(tree.Root(), false), chromium);
    ASSERT_TRUE(chromium.contains("F Bookmarks bar/Dev & Docs/Nested \"quotes\" <folder>"));

    QTemporaryDir dir;
    const QString path = dir.filePath("chromium.html");
    ASSERT_TRUE(io.ExportNetscapeFile(tree.Root(), path));
    ExchangeTree back;
    ASSERT_TRUE(io.ImportNetscapeFile(back.Root(), path));
    EXPECT_EQ(Flat(back.Root(), false), chromium);
    // Unlike the previous test there is no skip: without python3 this last check is simply left
    // out. The comparison keeps comments, so the exported file must carry none that the store
    // lacked.
    if (const std::optional<QStringList> parsed = ParsedByPython(path)) {
        EXPECT_EQ(*parsed, Flat(tree.Root()));
    }
}

TEST(NetscapeBrowsers, FirefoxImportsOurFileAndExportsTheSameNames) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // The ESR executable is tried first, then plain "firefox".
    QString firefox = QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
    if (firefox.isEmpty())
        firefox = QStandardPaths::findExecutable(QStringLiteral("firefox"));
    if (python.isEmpty() || firefox.isEmpty())
        GTEST_SKIP() << "needs python3 and Firefox";

    ExchangeTree tree;
    CTagManager tags;
    Build(tree.Root(), tags);
    QTemporaryDir dir;
    const QString ours = dir.filePath("ours.html");
    const QString theirs = dir.filePath("firefox.html");
    const QString profile = dir.filePath("profile");
    ASSERT_TRUE(CImportExportBookmarks().ExportNetscapeFile(tree.Root(), ours));

    QProcess p;
    // The helper gets the Firefox executable, a fresh profile folder, our exported file and the
    // path where Firefox's own export is written.
    p.start(python, {Helper("firefox_bookmarks.py"), firefox, profile, ours, theirs});
    // Allows three minutes for Firefox to start, import, export and quit.
    ASSERT_TRUE(p.waitForFinished(180000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    // What Firefox's import put into its store, read from places.sqlite. Firefox imports into
    // its menu; descriptions are not read from the store.
    const SBrowserStoreRead store = BrowserStores::ReadFirefoxPlaces(profile + "/places.sqlite");
    ASSERT_TRUE(store.Ok) << store.Error.toStdString();
    QList<SBrowserStoreEntry> menu;
    // If no root is named "Bookmarks Menu", menu stays empty and the comparison below fails.
    for (const SBrowserStoreEntry& root : store.Roots)
        if (root.Name == QLatin1String("Bookmarks Menu"))
            menu = root.Children;
    QStringList imported;
    FlattenStore(menu, QString(), imported);
    imported.sort();
    EXPECT_EQ(imported, Flat(tree.Root(), false));

    // What Firefox's export wrote, read back by our reader. Firefox keeps no descriptions, so
    // comments do not come back from it.
    ExchangeTree back;
    CTagManager backTags;
    CImportExportBookmarks in;
    // A tag manager is set so the TAGS that Firefox writes come back into the compared lines.
    in.SetTagManager(&backTags);
    ASSERT_TRUE(in.ImportNetscapeFile(back.Root(), theirs));
    EXPECT_EQ(Flat(back.Root(), false), Flat(tree.Root(), false));
}
