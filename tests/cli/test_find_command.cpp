/*
 * Tests the find and searches commands against a fixture tree that a fake loader serves.
 * LoadedFile builds a root with two subfolders, a trash and two saved searches, and its Loader
 * hands them to the command only for "file.tsb". Find wires that loader and two string-backed
 * streams into a CCliIo, runs RunFind or RunSearches, and returns the exit code with the captured
 * text. The cases expect code 0 with matches, 1 when nothing matches (err still written), and 2
 * for usage errors, unknown folders, an unreadable file or a missing loader.
 */
#include "cli/FindCommand.h"
#include "search/SearchFixture.h"
#include "store/SavedSearch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// A loaded "file": Bookmarks/ with two subfolders, the trash and two saved searches.
struct LoadedFile {
    // Only Root page and Compiler get ratings (5 and 3), so a rating range of 3-5 picks exactly
    // those two. Compiler's added time of 18:30 on 2024-03-10 lies inside a whole-day range that
    // ends on the 10th.
    LoadedFile() {
        CBookmark* r = AddBookmark(host.root, QStringLiteral("Root page"),
                                   QStringLiteral("http://root.example/"));
        r->Rating = 5;
        news = AddFolder(host.root, QStringLiteral("News"));
        tech = AddFolder(host.root, QStringLiteral("Tech"));
        AddBookmark(tech, QStringLiteral("Kernel news"), QStringLiteral("http://kernel.org/"));
        CBookmark* c =
            AddBookmark(tech, QStringLiteral("Compiler"), QStringLiteral("http://gcc.gnu.org/"));
        c->Rating = 3;
        c->DateAdded = COleDateTime(2024, 3, 10, 18, 30, 0);
        AddBookmark(news, QStringLiteral("Daily news"), QStringLiteral("http://daily.example/"));
        AddBookmark(&host.trash, QStringLiteral("Old news"), QStringLiteral("http://old.example/"));
        // "tech only" looks for "news" in Tech alone by clearing AllFolders. "Everything" keeps a
        // default finder, which the listing shows as empty text over all folders.
        auto* saved = new CSavedSearchItem;
        saved->Name = QStringLiteral("tech only");
        saved->Finder.Text = QStringLiteral("news");
        saved->Finder.FindFlags &= ~(FindFlag::AllFolders);
        saved->Finder.Folder = tech;
        searches.AddSavedSearch(saved);
        auto* other = new CSavedSearchItem;
        other->Name = QStringLiteral("Everything");
        searches.AddSavedSearch(other);
    }
    // The open mode is ignored. Any path other than "file.tsb" fails with "no such file", which
    // RunFind turns into exit code 2.
    CliLoadFn Loader() {
        return [this](const QString& path, CliOpen, CCliDocument& doc, QString& error) {
            if (path != QStringLiteral("file.tsb")) {
                error = QStringLiteral("no such file");
                return false;
            }
            doc.Roots = {host.root};
            doc.Trash = &host.trash;
            doc.SavedSearches = &searches;
            return true;
        };
    }
    // host owns the whole tree; news and tech point into it and stay valid as long as this
    // LoadedFile lives.
    TestHost host;
    CSavedSearchManager searches;
    CFolder* news = nullptr;
    CFolder* tech = nullptr;
};

struct CliRun {
    int code = -1;
    QString out;
    QString err;
};

// The CCliIo is built positionally as loader, empty Save hook, out and err, so these commands run
// with nothing that could save. Flushing both streams before returning makes the captured strings
// complete.
CliRun Find(LoadedFile& file, const QStringList& args, bool searches = false) {
    CliRun run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    const CCliIo io{file.Loader(), {}, &out, &err};
    run.code = searches ? FindCommand::RunSearches(args, io) : FindCommand::RunFind(args, io);
    out.flush();
    err.flush();
    return run;
}

TEST(FindCommand, FindPrintsMatchesInFindAllOrder) {
    LoadedFile file;
    struct Case {
        const char* what;
        QStringList args;
        int code;
        QStringList names;
    };
    // Order in the default case: Daily news from News, then Kernel news from Tech, then the
    // trash's Old news last. Root page has no "news" and is left out.
    const Case cases[] = {
        {"all folders with the trash last",
         {"find", "file.tsb", "news"},
         0,
         {"Daily news", "Kernel news", "Old news"}},
        {"the command word is optional",
         {"file.tsb", "news"},
         0,
         {"Daily news", "Kernel news", "Old news"}},
        {"one folder by path",
         {"file.tsb", "news", "--folder", "Bookmarks/Tech"},
         0,
         {"Kernel news"}},
        {"root without subfolders", {"file.tsb", "page", "--folder", "/"}, 0, {"Root page"}},
        {"root with subfolders, trash left out",
         {"file.tsb", "news", "--folder", "/", "--subfolders"},
         0,
         {"Daily news", "Kernel news"}},
        {"the trash by name",
         {"file.tsb", "news", "--folder", "Deleted Bookmarks"},
         0,
         {"Old news"}},
        {"fields: URL only", {"file.tsb", "kernel", "--fields", "url"}, 0, {"Kernel news"}},
        {"fields: folder name",
         {"file.tsb", "tech", "--fields", "foldername"},
         0,
         {"Kernel news", "Compiler"}},
        {"any word", {"file.tsb", "daily", "compiler", "--any"}, 0, {"Daily news", "Compiler"}},
        {"all words", {"file.tsb", "daily", "compiler", "--all"}, 1, {}},
        {"rating Or range without text",
         {"file.tsb", "zzz", "--rating", "3-5"},
         0,
         {"Root page", "Compiler"}},
        {"rating And range", {"file.tsb", "--rating", "3-3:and"}, 0, {"Compiler"}},
        {"added And range, whole days",
         {"file.tsb", "--added", "2024-03-01..2024-03-10:and"},
         0,
         {"Compiler"}},
        {"nothing", {"file.tsb", "zebra"}, 1, {}},
    };
    // "rating Or range without text" returns Root page and Compiler although "zzz" matches no
    // name, so Or joins the rating test to the text test. With ":and" and no text, only Compiler's
    // rating 3 fits 3-3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun run = Find(file, c.args);
        EXPECT_EQ(run.code, c.code) << run.err.toStdString();
        // An empty err goes with code 0 only: a run with no match (code 1) still writes to err.
        EXPECT_EQ(run.err.isEmpty(), c.code == 0) << run.err.toStdString();
        QStringList names;
        // Each result line is tab-separated and its second field is the bookmark name; only that
        // field is compared.
        for (const QString& line : run.out.split(u'\n', Qt::SkipEmptyParts))
            names << line.section(u'\t', 1, 1);
        EXPECT_EQ(names, c.names);
    }
}

TEST(FindCommand, JsonOutput) {
    LoadedFile file;
    const CliRun run = Find(file, {"find", "file.tsb", "news", "--json"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // "folder" is a path of child indices starting at the root: [0,0] is News and [0,1] is Tech,
    // while the trash is the string "trash". "index" is the bookmark's position in that folder,
    // which is 0 for all three matches.
    const QJsonArray array = QJsonDocument::fromJson(run.out.toUtf8()).array();
    ASSERT_EQ(array.size(), 3);
    struct Expected {
        QJsonValue folder;
        int index;
        const char* name;
        const char* url;
    };
    const Expected expected[] = {
        {QJsonArray{0, 0}, 0, "Daily news", "http://daily.example/"},
        {QJsonArray{0, 1}, 0, "Kernel news", "http://kernel.org/"},
        {QStringLiteral("trash"), 0, "Old news", "http://old.example/"},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject object = array.at(i).toObject();
        EXPECT_EQ(object.value("folder"), expected[i].folder);
        EXPECT_EQ(object.value("index").toInt(), expected[i].index);
        EXPECT_EQ(object.value("name").toString(), QString::fromUtf8(expected[i].name));
        EXPECT_EQ(object.value("url").toString(), QString::fromUtf8(expected[i].url));
    }
    // The root's own bookmarks have the path [0]; an empty result is an empty array.
    const CliRun root = Find(file, {"file.tsb", "page", "--json"});
    EXPECT_EQ(QJsonDocument::fromJson(root.out.toUtf8()).array().at(0).toObject().value("folder"),
              QJsonArray{0});
    const CliRun none = Find(file, {"file.tsb", "zebra", "--json"});
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.out.trimmed(), "[]");
}

TEST(FindCommand, UsageAndFileErrors) {
    LoadedFile file;
    // Each set must fail with code 2 and nothing on out. Examples: a rating without a dash,
    // non-numeric rating bounds, a date with no "..", an unknown field name, --subfolders without
    // --folder, --folder with no value, a folder path that does not resolve, an unknown switch,
    // and a file the loader refuses.
    const QList<QStringList> bad = {
        {"find"},
        {"file.tsb", "x", "--rating", "3"},
        {"file.tsb", "x", "--rating", "a-b"},
        {"file.tsb", "x", "--added", "2024-01-01"},
        {"file.tsb", "x", "--added", "2024-01-01..soon"},
        {"file.tsb", "x", "--fields", "name,colour"},
        {"file.tsb", "x", "--subfolders"},
        {"file.tsb", "x", "--folder"},
        {"file.tsb", "x", "--folder", "Bookmarks/Nope"},
        {"file.tsb", "x", "--frobnicate"},
        {"missing.tsb", "x"},
    };
    for (const QStringList& args : bad) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const CliRun run = Find(file, args);
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(run.err.isEmpty());
    }
    // Without a connected file reader the command says so.
    QString out;
    QString err;
    QTextStream o(&out);
    QTextStream e(&err);
    // A CCliIo with an empty Load hook means no file reader is connected; RunFind reports it on
    // err and returns 2.
    EXPECT_EQ(FindCommand::RunFind({"file.tsb", "x"}, CCliIo{{}, {}, &o, &e}), 2);
    e.flush();
    EXPECT_FALSE(err.isEmpty());
}

TEST(FindCommand, SavedSearchesListAndRun) {
    LoadedFile file;
    // As with find, the leading command word is optional, as the next call without "searches"
    // shows.
    const CliRun list = Find(file, {"searches", "file.tsb"}, true);
    ASSERT_EQ(list.code, 0) << list.err.toStdString();
    const QStringList lines = list.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // After the first field, each line holds the name, the search text and the scope. The folder
    // scope of "tech only" reads "Bookmarks/Tech and subfolders", and "Everything" is listed first
    // although it was added second.
    EXPECT_EQ(lines.at(0).section(u'\t', 1), "Everything\t\tAll folders");
    EXPECT_EQ(lines.at(1).section(u'\t', 1), "tech only\tnews\tBookmarks/Tech and subfolders");

    const CliRun json = Find(file, {"file.tsb", "--json"}, true);
    const QJsonArray array = QJsonDocument::fromJson(json.out.toUtf8()).array();
    ASSERT_EQ(array.size(), 2);
    EXPECT_EQ(array.at(1).toObject().value("name").toString(), "tech only");
    EXPECT_EQ(array.at(1).toObject().value("text").toString(), "news");

    // --run executes the saved search named after it. "tech only" finds only Kernel news because
    // Daily news lies in News, outside Tech. An unknown name, or no arguments at all, gives 2.
    const CliRun run = Find(file, {"file.tsb", "--run", "tech only"}, true);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out.section(u'\t', 1, 1), "Kernel news");
    EXPECT_EQ(Find(file, {"file.tsb", "--run", "nope"}, true).code, 2);
    EXPECT_EQ(Find(file, {}, true).code, 2);
}

} // namespace
