// The check-links command on a model tree built here, against the loopback server.
#include "cli/CheckLinksCommand.h"
#include "store/Bookmark.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"
#include "support/HttpTestServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// The timeouts keep each check short against the loopback server.
CUrlCheckOptions QuickOptions() {
    CUrlCheckOptions options;
    options.connectTimeoutMs = 5000;
    options.stallTimeoutSec = 0;
    options.totalTimeoutMs = 2500;
    return options;
}

// COleDateTime counts in days, so minutes are divided by 1440. For example, 3 * 24 * 60 = 4320
// minutes goes back exactly 3 days.
COleDateTime Ago(const COleDateTime& now, double minutes) {
    return now.AddDays(-minutes / (24.0 * 60.0));
}

// A small document: a root folder with a subfolder, the Deleted Bookmarks folder and the URL
// index of both.
struct Model {
    // The root and the trash share one URL index. Sub is created here and handed to root with
    // AddFolder.
    Model() {
        root.SetUrlIndex(&urls);
        trash.SetUrlIndex(&urls);
        sub = new CFolder(QStringLiteral("Sub"));
        root.AddFolder(sub);
    }
    // Both folders are detached from the index before the members are destroyed.
    ~Model() {
        root.SetUrlIndex(nullptr);
        trash.SetUrlIndex(nullptr);
    }
    CBookmark* Add(CFolder* folder, const QString& url, const QString& name) {
        auto* bookmark = new CBookmark(url, name);
        folder->AddBookmark(bookmark);
        return bookmark;
    }

    CBookmarkUrls urls;
    CFolder root{QStringLiteral("Root")};
    CTrashFolder trash{QStringLiteral("Deleted Bookmarks")};
    CFolder* sub = nullptr;
};

// Each test starts a loopback server with five routes. There is no route for /dir/x, which the
// JSON test expects to answer 404.
class LinkCheckServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        server.AddRoute("/ok", 200, {}, "<title>fine</title>");
        // The Location header is relative, and the report is expected to resolve it against the
        // server's URL.
        server.AddRoute("/movedrel", 301, {{"Location", "/new/relative?x=1"}});
        server.AddRoute("/dir/", 200, {}, "a folder");
        server.AddRoute("/gone", 410);
        server.AddRoute("/teapot", 418);
    }

    QString Url(const char* path) const { return server.Url(path); }

    CHttpTestServer server;
};

class LinkCheckCommandTest : public LinkCheckServerTest {
protected:
    // out and err are cleared on each call, but loaded and saved keep growing across calls. One
    // test relies on that when it counts two saves.
    int Run(const QStringList& args, bool loadFails = false,
            const std::atomic<bool>* interrupted = nullptr) {
        out.clear();
        err.clear();
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        CLinkCheckCommandEnv env;
        env.options = QuickOptions();
        env.interrupted = interrupted;
        CCliIo io;
        // Load records the path and then either fails with a message or hands back this test's
        // model. With useIndex off it hands back no URL index.
        io.Load = [&](const QString& path, CliOpen, CCliDocument& doc, QString& error) {
            loaded << path;
            if (loadFails) {
                error = "not a bookmark file";
                return false;
            }
            doc.Roots = {&m.root};
            doc.Trash = &m.trash;
            doc.Urls = useIndex ? &m.urls : nullptr;
            return true;
        };
        // Save records the path only when it succeeds.
        io.Save = [&](const QString& path, QString& error) {
            if (saveFails) {
                error = "disk full";
                return false;
            }
            saved << path;
            return true;
        };
        io.Out = &outStream;
        io.Err = &errStream;
        return RunLinkCheckCommand(args, io, env);
    }

    Model m;
    bool useIndex = true;
    bool saveFails = false;
    QString out, err;
    QStringList loaded, saved;
};

} // namespace

// Three entries are expected from four bookmarks, because the one in the trash is not checked.
// "folder" is the path of folder indices from the root, so [0, 0] is Sub inside the first root.
// "index" is the bookmark's place in its folder, so "missing" is at 1.
TEST_F(LinkCheckCommandTest, JsonReportsEveryCheckedBookmark) {
    CBookmark* ok = m.Add(&m.root, Url("/ok"), "ok");
    CBookmark* moved = m.Add(m.sub, Url("/movedrel"), "moved");
    m.Add(m.sub, Url("/dir/x"), "missing");
    m.Add(&m.trash, Url("/gone"), "in trash");
    useIndex = false; // the command indexes the tree itself
    ASSERT_EQ(Run({"book.tsb", "--json"}), 0);
    EXPECT_EQ(saved, QStringList{"book.tsb"});
    const QJsonArray array = QJsonDocument::fromJson(out.toUtf8()).array();
    ASSERT_EQ(array.size(), 3);
    const QJsonObject first = array[0].toObject();
    EXPECT_EQ(first["folder"].toArray(), (QJsonArray{0}));
    EXPECT_EQ(first["index"].toInt(), 0);
    EXPECT_EQ(first["name"].toString(), "ok");
    EXPECT_EQ(first["status"].toInt(), 200);
    EXPECT_TRUE(first["obtained"].toBool());
    EXPECT_TRUE(first["opened"].toBool());
    EXPECT_FALSE(first["failed"].toBool());
    EXPECT_EQ(first["statusText"].toString(), "200 OK");
    const QJsonObject second = array[1].toObject();
    EXPECT_EQ(second["folder"].toArray(), (QJsonArray{0, 0}));
    EXPECT_EQ(second["index"].toInt(), 0);
    EXPECT_EQ(second["newUrl"].toString(), Url("/new/relative?x=1"));
    EXPECT_EQ(second["information"].toString(), "Moved to " + Url("/new/relative?x=1"));
    // The redirect gets score 30 and action 2 but is not recommended. Without --apply-recommended
    // its URL stays as it was.
    EXPECT_EQ(second["action"].toInt(), 2);
    EXPECT_EQ(second["score"].toInt(), 30);
    EXPECT_TRUE(second["failed"].toBool());
    EXPECT_FALSE(second["recommended"].toBool());
    const QJsonObject third = array[2].toObject();
    EXPECT_EQ(third["index"].toInt(), 1);
    EXPECT_EQ(third["status"].toInt(), 404);
    EXPECT_EQ(third["newUrl"].toString(), Url("/dir/"));
    EXPECT_EQ(ok->CheckScore, 0);
    EXPECT_EQ(moved->CheckScore, 30);
    EXPECT_EQ(moved->Url(), Url("/movedrel")); // nothing applied without the option
}

// With --failures only bookmarks that already have a score are checked. That is gone's, set to 80
// three days ago, and the 410 raises it to 130. Its recommended delete is applied, which moves it
// to the trash.
TEST_F(LinkCheckCommandTest, TextLinesAndRecommendedActions) {
    const COleDateTime daysAgo = Ago(COleDateTime::GetCurrentTime(), 3 * 24 * 60);
    CBookmark* gone = m.Add(m.sub, Url("/gone"), "gone");
    gone->CheckScore = 80;
    gone->CheckDate = daysAgo;
    CBookmark* young = m.Add(m.sub, Url("/teapot"), "young");
    m.Add(&m.root, Url("/ok"), "ok");
    ASSERT_EQ(Run({"--failures", "book.tsb", "--apply-recommended"}), 0);
    // Only previous failures: the one bookmark with a score.
    EXPECT_EQ(out, "1 bookmark (100%) failed:\ngone\t" + Url("/gone") +
                       "\t410 Gone\t\tRoot/Sub\t130\tDelete bookmark\n");
    EXPECT_EQ(gone->Parent, &m.trash);
    EXPECT_EQ(young->CheckScore, 0);

    // The second run checks the unchecked bookmarks, young and ok, and gone is now in the trash.
    // One failure out of two checked gives 50%. The 418 gives young score 20 with nothing
    // recommended, so it stays in Sub.
    ASSERT_EQ(Run({"book.tsb", "--unchecked"}), 0);
    EXPECT_TRUE(out.startsWith("1 bookmark (50%) failed:\nyoung\t")) << out.toStdString();
    EXPECT_EQ(young->CheckScore, 20);
    EXPECT_EQ(young->Parent, m.sub); // nothing recommended, nothing applied
    // Both runs saved, because saved keeps growing across calls.
    EXPECT_EQ(saved.size(), 2);
}

TEST_F(LinkCheckCommandTest, WrongArgumentsFailedLoadAndInterruption) {
    m.Add(&m.root, Url("/ok"), "ok");
    struct Case {
        QStringList args;
        int code;
    };
    // Usage errors (no file, two files, --all with --failures, an unknown option) return 2 before
    // any load. The check after the loop confirms that nothing was loaded.
    const Case cases[] = {
        {{}, 2},
        {{"--json"}, 2},
        {{"a.tsb", "b.tsb"}, 2},
        {{"a.tsb", "--all", "--failures"}, 2},
        {{"a.tsb", "--bogus"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(Run(c.args), c.code);
        EXPECT_TRUE(err.contains("usage")) << err.toStdString();
    }
    EXPECT_TRUE(loaded.isEmpty());

    // A failed load returns 1 and never saves.
    EXPECT_EQ(Run({"a.tsb"}, true), 1);
    EXPECT_EQ(err, "tesselcli: cannot read a.tsb: not a bookmark file\n");
    EXPECT_TRUE(saved.isEmpty());

    saveFails = true;
    EXPECT_EQ(Run({"a.tsb"}), 1);
    EXPECT_EQ(err, "tesselcli: cannot save a.tsb: disk full\n");
    saveFails = false;

    // Interrupted before anything finished: the file is left alone.
    std::atomic<bool> interrupted{true};
    // The flag is already set when the command starts, so it returns 130 without saving and
    // reports the interruption.
    EXPECT_EQ(Run({"a.tsb"}, false, &interrupted), 130);
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(err.contains("interrupted")) << err.toStdString();
}
