// The dead link check: score arithmetic, the URL check against the loopback server, the
// owner's side of the results (texts, recommendations, applying rows) on a model tree built
// here.

#include "common/Notifier.h"
#include "common/StringTable.h"
#include "store/Bookmark.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"
#include "support/Fakes.h"
#include "support/HttpTestServer.h"
#include "webcheck/LinkCheck.h"
#include "webcheck/UrlCheck.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>

namespace {

// Used as milliseconds by PumpUntil and as the limit passed to WaitForThreads.
constexpr int kWaitMs = 60000; // only a broken build waits this long

// The total limit is kept short so that /slow, served with a delay, ends without a status; the
// tests expect "Connection Failed" for it.
CUrlCheckOptions QuickOptions() {
    CUrlCheckOptions options;
    options.connectTimeoutMs = 5000;
    options.stallTimeoutSec = 0;
    options.totalTimeoutMs = 2500;
    return options;
}

// Results reach the test only through the notifier, so the condition is checked again after each
// WaitAndPump(20); returns false once kWaitMs milliseconds pass without it becoming true.
template <typename Condition> bool PumpUntil(CQueueNotifier& notifier, Condition condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        notifier.WaitAndPump(20);
    }
    return true;
}

// Stops the check and waits for its threads, delivering late notifications meanwhile.
void Finish(CLinkCheck& check, CQueueNotifier& notifier) {
    // Executors may be blocked sending a notification, so WaitForThreads pumps in the meantime;
    // without that the wait could not end.
    check.Stop();
    ASSERT_TRUE(check.WaitForThreads(kWaitMs, [&] { notifier.WaitAndPump(20); }));
}

// Converts minutes to days at 1440 per day: Ago(now, 90) is now minus 0.0625 days, and a negative
// count gives a time in the future.
COleDateTime Ago(const COleDateTime& now, double minutes) {
    return now.AddDays(-minutes / (24.0 * 60.0));
}

// A small document: a root folder with a subfolder, the Deleted Bookmarks folder and the URL
// index of both.
struct Model {
    // Root and trash are attached to the same urls index, which LinkCheckBookmarks walks; sub is
    // added under root, so its folder path reads Root/Sub.
    Model() {
        root.SetUrlIndex(&urls);
        trash.SetUrlIndex(&urls);
        sub = new CFolder(QStringLiteral("Sub"));
        root.AddFolder(sub);
    }
    // The destructor body runs before any member is destroyed, so both folders are detached from
    // the index while all three still exist.
    ~Model() {
        root.SetUrlIndex(nullptr);
        trash.SetUrlIndex(nullptr);
    }
    // Creates the bookmark, adds it to the folder and returns the raw pointer so the test can
    // check it later.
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

class LinkCheckServerTest : public ::testing::Test {
protected:
    // The routes cover each answer the check must handle: redirects with absolute and relative
    // Location, 401 and 403, a folder that a parent search can find, 410, 418, 500 and a delayed
    // reply.
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        const std::string base = server.Url("").toStdString();
        server.AddRoute("/ok", 200, {}, "<title>fine</title>");
        server.AddRoute("/moved", 301, {{"Location", base + "/new/absolute"}});
        server.AddRoute("/movedrel", 301, {{"Location", "/new/relative?x=1"}});
        server.AddRoute("/found", 302, {{"Location", "/ok"}});
        server.AddRoute("/temporary", 307, {{"Location", base + "/ok"}});
        server.AddRoute("/auth", 401);
        server.AddRoute("/forbidden", 403);
        server.AddRoute("/dir/", 200, {}, "a folder");
        server.AddRoute("/gone", 410);
        server.AddRoute("/teapot", 418);
        server.AddRoute("/error", 500);
        server.AddRoute("/slow", 200, {}, "late", 8000);
        ASSERT_TRUE(files.isValid());
        // The space in the file name makes its file URL carry an encoded character.
        existing = files.filePath(QStringLiteral("there file.txt"));
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    QString Url(const char* path) const { return server.Url(path); }

    CHttpTestServer server;
    QTemporaryDir files;
    QString existing;
    CQueueNotifier notifier;
};

} // namespace

// ---- Score ----

TEST(LinkCheckScore, ScoreAfterCheckFollowsWeightAndTimeFactor) {
    // Going by the expected values: a 404 or 301 adds 15, a 410 adds 25 and any other failure or
    // no status adds 10, times a factor from the time since the last check: 0 within an hour, 0.5
    // up to two hours, 1 under a day, and 2 for a longer gap or no valid date. Example: 30 after a
    // 404 90 minutes later gives 30 + 7, since 15 × 0.5 is truncated. 1xx, 2xx and 302 reset the
    // score to 0; 401, 403 and 307 leave it alone.
    const COleDateTime now(2026, 6, 15, 12, 0, 0);
    const COleDateTime never;
    // An invalid date counts as never checked, so factor 2 applies: 0 + 30.
    COleDateTime invalid(12.0);
    invalid.SetStatus(COleDateTime::invalid);
    struct Case {
        const char* what;
        int oldScore;
        int status;
        COleDateTime checkDate;
        int expected;
    };
    // The last case clamps: 2147483640 + 50 would pass INT_MAX, so the result is 2147483647.
    const Case cases[] = {
        {"first 404 ever", 0, 404, never, 30},
        {"404 again ten minutes later", 30, 404, Ago(now, 10), 30},
        {"404 after exactly an hour", 30, 404, Ago(now, 60), 30},
        {"404 after 90 minutes adds 7", 30, 404, Ago(now, 90), 37},
        {"404 after exactly two hours adds 7", 30, 404, Ago(now, 120), 37},
        {"404 after 5 hours adds 15", 30, 404, Ago(now, 300), 45},
        {"404 just under a day adds 15", 30, 404, Ago(now, 24 * 60 - 1), 45},
        {"404 after two days adds 30", 30, 404, Ago(now, 2 * 24 * 60), 60},
        {"301 weighs 15", 0, 301, never, 30},
        {"410 weighs 25", 10, 410, never, 60},
        {"418 weighs 10", 0, 418, never, 20},
        {"500 weighs 10", 5, 500, Ago(now, 300), 15},
        {"no status weighs 10", 0, 0, never, 20},
        {"401 weighs nothing", 40, 401, never, 40},
        {"403 weighs nothing", 40, 403, never, 40},
        {"307 leaves the score", 45, 307, never, 45},
        {"200 resets", 90, 200, Ago(now, 5), 0},
        {"204 resets", 90, 204, never, 0},
        {"100 resets", 90, 100, never, 0},
        {"302 resets", 90, 302, never, 0},
        {"an invalid date counts as never", 0, 404, invalid, 30},
        {"a date in the future counts as just now", 30, 404, Ago(now, -600), 30},
        {"the score stays within 32 bits", 2147483640, 410, never, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ScoreAfterCheck(c.oldScore, c.status, c.checkDate, now), c.expected);
    }
}

// Each daily 404 adds 15 × 2 = 30, giving 30, 60, 90 and 120, so the threshold lies above 90 and
// at most 120.
TEST(LinkCheckScore, FourDailyFailuresReachTheThreshold) {
    COleDateTime day(2026, 1, 1, 9, 0, 0);
    COleDateTime checkDate; // never checked
    int score = 0;
    std::vector<int> scores;
    for (int i = 0; i < 4; ++i) {
        const int next = ScoreAfterCheck(score, 404, checkDate, day);
        // Mirrors the rule seen in the server test: the check date moves on only when the score
        // changes or drops to 0.
        if (next == 0 || next != score) {
            score = next;
            checkDate = day;
        }
        scores.push_back(score);
        day = day.AddDays(1);
    }
    EXPECT_EQ(scores, (std::vector<int>{30, 60, 90, 120}));
    EXPECT_LT(scores[2], CBookmarkCheckJob::kConsistencyThreshold);
    EXPECT_GE(scores[3], CBookmarkCheckJob::kConsistencyThreshold);
}

// ---- Texts ----

TEST(LinkCheckTexts, StatusTextGivesCodeAndPhrase) {
    struct Case {
        unsigned flags;
        int status;
        const char* expected;
    };
    // NotOpened wins over Obtained; without Obtained only the failure words are shown; codes with
    // no phrase, such as 207, 418, 600 and 99, give just the number.
    const Case cases[] = {
        {CUrlCheckJob::Obtained, 200, "200 OK"},
        {CUrlCheckJob::Obtained, 206, "206 Partial Content"},
        {CUrlCheckJob::Obtained, 207, "207"},
        {CUrlCheckJob::Obtained, 101, "101 Switching Protocols"},
        {CUrlCheckJob::Obtained, 301, "301 Moved Permanently"},
        {CUrlCheckJob::Obtained, 306, "306 (Unused)"},
        {CUrlCheckJob::Obtained, 404, "404 Not Found"},
        {CUrlCheckJob::Obtained, 417, "417 Expectation Failed"},
        {CUrlCheckJob::Obtained, 418, "418"},
        {CUrlCheckJob::Obtained, 505, "505 HTTP Version Not Supported"},
        {CUrlCheckJob::Obtained, 600, "600"},
        {CUrlCheckJob::Obtained, 99, "99"},
        {0, 0, "Failed"},
        {CUrlCheckJob::NotOpened, 0, "Connection Failed"},
        {CUrlCheckJob::NotOpened | CUrlCheckJob::Obtained, 200, "Connection Failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(LinkCheckText::Status(c.flags, c.status), QString::fromUtf8(c.expected));
    }
}

TEST(LinkCheckTexts, ProgressActionAndNumberedInserts) {
    EXPECT_EQ(LinkCheckText::Progress(3, 10), "Checked bookmark 3 of 10 (7 remaining)");
    // Percentages truncate (2 of 3 gives 66), and 0 of 0 yields 0.
    EXPECT_EQ(LinkCheckText::ProgressPercent(2, 3), 66);
    EXPECT_EQ(LinkCheckText::ProgressPercent(0, 0), 0);
    // The singular is used only for exactly 1; 0 takes the plural.
    EXPECT_EQ(LinkCheckText::FailedLine(1, 3), "1 bookmark (33%) failed:");
    EXPECT_EQ(LinkCheckText::FailedLine(2, 3), "2 bookmarks (66%) failed:");
    EXPECT_EQ(LinkCheckText::FailedLine(0, 3), "0 bookmarks (0%) failed:");
    EXPECT_EQ(LinkCheckText::Action(0), "");
    EXPECT_EQ(LinkCheckText::Action(1), "Delete bookmark");
    EXPECT_EQ(LinkCheckText::Action(2), "Change to new URL");
    EXPECT_EQ(LinkCheckText::Action(3), "Exclude from dead link check");
    EXPECT_EQ(LinkCheckText::FormatNumbered(322, {"4"}),
              "Apply changes to 4 bookmarks?\n\nMake sure you have reviewed the changes.");
    // Text 317 holds one newline-separated entry per column, so its line count must match
    // LinkCheckColumn::Count.
    EXPECT_EQ(StringTable::Text(317).split('\n').size(), LinkCheckColumn::Count);
}

TEST(LinkCheckFileUrl, PathsOfFileUrls) {
    struct Case {
        const char* url;
        const char* path;
    };
    // Only local file URLs give a path: the host must be empty or localhost, the path is
    // percent-decoded and the fragment dropped; any other host, a relative file URL or another
    // scheme gives an empty string.
    const Case cases[] = {
        {"file:///home/a/b.txt", "/home/a/b.txt"},
        {"FILE:///home/a%20b.txt", "/home/a b.txt"},
        {"file://localhost/etc/x", "/etc/x"},
        {"file:/etc/x#part", "/etc/x"},
        {"file://server/share/x", ""},
        {"file:relative.txt", ""},
        {"http://host/x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(FileUrlPath(QString::fromUtf8(c.url)), QString::fromUtf8(c.path));
    }
}

// All leaves out the trash and excluded bookmarks; Unchecked keeps those with no check date;
// Failures keeps those with a score above 0; the folder walk gives only root's own bookmarks, not
// those in Sub, and also skips excluded ones.
TEST(LinkCheckSelectionTest, IndexWalkSkipsTrashExcludedAndFilters) {
    Model m;
    CBookmark* plain = m.Add(&m.root, "http://a/", "plain");
    CBookmark* checked = m.Add(m.sub, "http://b/", "checked");
    checked->CheckDate = COleDateTime(2026, 1, 1);
    CBookmark* failing = m.Add(m.sub, "http://c/", "failing");
    failing->CheckScore = 1;
    failing->CheckDate = COleDateTime(2026, 1, 1);
    CBookmark* excluded = m.Add(&m.root, "http://d/", "excluded");
    excluded->SetFlag(CBookmark::ExcludeFromDeadLinkCheck, true);
    m.Add(&m.trash, "http://e/", "deleted");

    // Sorted so the comparison does not depend on the walk's order.
    auto names = [](const QList<CBookmark*>& list) {
        QStringList n;
        for (auto* b : list)
            n << b->Name;
        n.sort();
        return n;
    };
    EXPECT_EQ(names(LinkCheckBookmarks(m.urls, &m.trash, LinkCheckSelection::All)),
              (QStringList{"checked", "failing", "plain"}));
    EXPECT_EQ(names(LinkCheckBookmarks(m.urls, &m.trash, LinkCheckSelection::Unchecked)),
              (QStringList{"plain"}));
    EXPECT_EQ(names(LinkCheckBookmarks(m.urls, &m.trash, LinkCheckSelection::Failures)),
              (QStringList{"failing"}));
    EXPECT_EQ(names(LinkCheckFolderBookmarks(&m.root)), (QStringList{"plain"}));
    (void)plain;
}

// ---- Requests against the loopback server ----

TEST_F(LinkCheckServerTest, CheckUrlDoesNotFollowRedirects) {
    const CUrlCheckResult moved = CheckUrl(Url("/movedrel"), QuickOptions());
    EXPECT_TRUE(moved.opened);
    EXPECT_TRUE(moved.statusRead);
    EXPECT_EQ(moved.status, 301);
    // The relative Location of /movedrel comes back resolved against the server's address.
    EXPECT_EQ(moved.location, Url("/new/relative?x=1"));
    // Only the one request went out, with the program's user agent.
    const auto log = server.RequestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].path, "/movedrel");
    // The User-Agent header must carry the program's name.
    EXPECT_NE(log[0].Header("User-Agent").find("Tessel"), std::string::npos);
}

// Each case gives the URL, the bookmark's previous score and date, and what the check must report
// and store for it.
TEST_F(LinkCheckServerTest, EachAnswerGivesItsResult) {
    Model m;
    const COleDateTime longAgo(2020, 1, 1);
    const COleDateTime tenMinutes = Ago(COleDateTime::GetCurrentTime(), 10);
    struct Case {
        QString url;
        int oldScore;
        COleDateTime oldDate;
        int status;
        bool obtained;
        bool opened;
        QString newUrl;
        QString statusText;
        QString information;
        int action;
        bool failed;
        int score;
        bool dateKept; // the check date stays as it was
    };
    // A file URL for a missing file is reported as 404 and one for the existing file as 200, as
    // the cases below expect.
    const QString missingFile =
        QUrl::fromLocalFile(files.filePath(QStringLiteral("missing.txt"))).toString();
    const QString thereFile = QUrl::fromLocalFile(existing).toString();
    // A port that nothing listens on gives a refused connection.
    const QString refused =
        QStringLiteral("http://127.0.0.1:%1/").arg(CHttpTestServer::UnusedPort());
    // Examples: /gone from 0 and never checked gives 0 + 25 × 2 = 50; /nothing/here was checked
    // ten minutes ago, so its 404 adds nothing, the score stays 30 and the date is kept;
    // /dir/missing.html finds /dir/ by searching up the path and offers it as the new URL. Action
    // 3 (exclude) is proposed for the javascript and empty URLs, 2 (new URL) for permanent moves,
    // and 1 otherwise.
    const Case cases[] = {
        {Url("/ok"), 45, longAgo, 200, true, true, "", "200 OK", "", 1, false, 0, false},
        {Url("/moved"),
         0,
         {},
         301,
         true,
         true,
         Url("/new/absolute"),
         "301 Moved Permanently",
         "Moved to " + Url("/new/absolute"),
         2,
         true,
         30,
         false},
        {Url("/movedrel"),
         0,
         {},
         301,
         true,
         true,
         Url("/new/relative?x=1"),
         "301 Moved Permanently",
         "Moved to " + Url("/new/relative?x=1"),
         2,
         true,
         30,
         false},
        {Url("/found"), 20, longAgo, 302, true, true, Url("/ok"), "302 Found", "Try " + Url("/ok"),
         1, false, 0, false},
        {Url("/temporary"), 45, longAgo, 307, true, true, Url("/ok"), "307 Temporary Redirect",
         "Temporarily redirected to " + Url("/ok"), 1, false, 45, true},
        {Url("/auth"), 0, {}, 401, true, true, "", "401 Unauthorized", "", 1, true, 0, false},
        {Url("/forbidden"), 0, {}, 403, true, true, "", "403 Forbidden", "", 1, true, 0, false},
        {Url("/dir/missing.html"),
         0,
         {},
         404,
         true,
         true,
         Url("/dir/"),
         "404 Not Found",
         "Try " + Url("/dir/"),
         1,
         true,
         30,
         false},
        {Url("/nothing/here"), 30, tenMinutes, 404, true, true, "", "404 Not Found", "", 1, true,
         30, true},
        {Url("/gone"), 0, {}, 410, true, true, "", "410 Gone", "", 1, true, 50, false},
        {Url("/teapot"), 0, {}, 418, true, true, "", "418", "", 1, true, 20, false},
        {Url("/error"),
         0,
         {},
         500,
         true,
         true,
         "",
         "500 Internal Server Error",
         "",
         1,
         true,
         20,
         false},
        {Url("/slow"), 0, {}, 0, false, false, "", "Connection Failed", "", 1, true, 20, false},
        {refused, 0, {}, 0, false, false, "", "Connection Failed", "", 1, true, 20, false},
        {"javascript:alert(1)",
         0,
         {},
         0,
         false,
         false,
         "",
         "Connection Failed",
         "",
         3,
         true,
         20,
         false},
        {"", 0, {}, 0, false, false, "", "Connection Failed", "", 3, true, 20, false},
        {missingFile, 0, {}, 404, true, true, "", "404 Not Found", "", 1, true, 30, false},
        {thereFile, 0, {}, 200, true, true, "", "200 OK", "", 1, false, 0, false},
    };

    CLinkCheck check(&notifier, &m.trash);
    check.SetOptions(QuickOptions());
    std::map<CBookmark*, const Case*> byBookmark;
    struct Seen {
        int status;
        unsigned flags;
        QString newUrl, statusText, information;
        int action;
        bool failed;
        int row;
    };
    std::map<CBookmark*, Seen> seen;
    // Called once per finished job, with the row it was given when it failed; the record is keyed
    // by bookmark because jobs finish in any order.
    check.GetHooks().jobFinished = [&](CBookmarkCheckJob* job, bool failed, int row) {
        seen[job->Bookmark()] = {job->Status(),
                                 job->StateFlags(),
                                 job->NewUrl(),
                                 LinkCheckText::Status(job->StateFlags(), job->Status()),
                                 LinkCheckText::Information(*job, false),
                                 job->Action(),
                                 failed,
                                 row};
    };
    int i = 0;
    for (const Case& c : cases) {
        CBookmark* b = m.Add(m.sub, c.url, QStringLiteral("b%1").arg(i++));
        b->CheckScore = c.oldScore;
        b->CheckDate = c.oldDate;
        byBookmark[b] = &c;
        check.AddBookmark(b);
    }
    // A null bookmark is ignored, so Total equals the number of cases.
    check.AddBookmark(nullptr); // ignored
    EXPECT_EQ(check.Total(), static_cast<int>(std::size(cases)));
    // Taken before Start, so every date the check writes is at least this.
    const COleDateTime before = COleDateTime::GetCurrentTime();
    ASSERT_TRUE(check.Start());
    ASSERT_TRUE(PumpUntil(notifier, [&] { return check.IsComplete(); }));
    // Once the check is complete, no job is still listed as in progress.
    EXPECT_TRUE(check.InProgress().isEmpty());

    int failed = 0;
    for (const auto& [bookmark, c] : byBookmark) {
        SCOPED_TRACE(("URL " + c->url).toStdString());
        ASSERT_EQ(seen.count(bookmark), 1u);
        const Seen& s = seen[bookmark];
        EXPECT_EQ(s.status, c->status);
        EXPECT_EQ((s.flags & CUrlCheckJob::Obtained) != 0, c->obtained);
        EXPECT_EQ((s.flags & CUrlCheckJob::NotOpened) == 0, c->opened);
        EXPECT_EQ(s.flags & (CUrlCheckJob::Running | CUrlCheckJob::Cancelled), 0u);
        EXPECT_EQ(s.newUrl, c->newUrl);
        EXPECT_EQ(s.statusText, c->statusText);
        EXPECT_EQ(s.information, c->information);
        EXPECT_EQ(s.action, c->action);
        EXPECT_EQ(s.failed, c->failed);
        EXPECT_EQ(bookmark->CheckScore, c->score);
        // The date stays put where the score neither changed nor dropped to 0, as in the 307 case
        // and the repeated 404.
        if (c->dateKept)
            EXPECT_EQ(bookmark->CheckDate, c->oldDate);
        else
            EXPECT_GE(bookmark->CheckDate, before);
        // Failed jobs stay as rows kept by the check rather than auto-deleted, and start unticked
        // when no prompter is given.
        if (c->failed) {
            ++failed;
            ASSERT_GE(s.row, 0);
            CBookmarkCheckJob* job = check.Row(s.row);
            ASSERT_NE(job, nullptr);
            EXPECT_EQ(job->Bookmark(), bookmark);
            EXPECT_FALSE(job->AutoDelete());
            EXPECT_EQ(check.RowText(s.row, LinkCheckColumn::Name), bookmark->Name);
            EXPECT_EQ(check.RowText(s.row, LinkCheckColumn::Url), c->url);
            EXPECT_EQ(check.RowText(s.row, LinkCheckColumn::Status), c->statusText);
            // The folder column shows the path from the root, here Root/Sub.
            EXPECT_EQ(check.RowText(s.row, LinkCheckColumn::Folder), "Root/Sub");
            EXPECT_EQ(check.RowText(s.row, LinkCheckColumn::Score), QString::number(c->score));
            EXPECT_EQ(check.RowText(s.row, LinkCheckColumn::Action),
                      LinkCheckText::Action(c->action));
            // URLs starting with "file:" are marked as file rows.
            EXPECT_EQ(check.IsFileRow(s.row), c->url.startsWith("file:"));
            EXPECT_FALSE(check.IsTicked(s.row));
        }
    }
    EXPECT_EQ(check.Failed(), failed);
    EXPECT_EQ(check.RowCount(), failed);

    // The long form of the information adds the advice about the score.
    for (int row = 0; row < check.RowCount(); ++row) {
        const CBookmarkCheckJob* job = check.Row(row);
        if (job->Status() != 404 || job->NewUrl().isEmpty())
            continue;
        EXPECT_EQ(LinkCheckText::Information(*job, true),
                  "Try " + Url("/dir/") + " to check if it's a suitable alternative. " +
                      StringTable::Text(324));
    }
    Finish(check, notifier);
}

// ---- Recommendations and applying ----

class LinkCheckApplyTest : public LinkCheckServerTest {
protected:
    // Runs a check of the bookmarks with the prompter answering as scripted.
    void RunCheck(CLinkCheck& check, const QList<CBookmark*>& bookmarks) {
        check.SetOptions(QuickOptions());
        // Records the name of every folder that the apply step reports as changed.
        check.GetHooks().folderChanged = [this](CFolder* f) { changed << f->Name; };
        check.AddBookmarks(bookmarks);
        ASSERT_TRUE(check.Start());
        ASSERT_TRUE(PumpUntil(notifier, [&] { return check.IsComplete(); }));
    }
    // The check reorders its rows, so tests look up a bookmark's row each time; returns -1 when it
    // has none.
    int RowOf(const CLinkCheck& check, const CBookmark* bookmark) {
        for (int row = 0; row < check.RowCount(); ++row)
            if (check.Row(row)->Bookmark() == bookmark)
                return row;
        return -1;
    }

    Model m;
    ScriptedPrompter prompter;
    QStringList changed;
};

// The three older bookmarks start at 90 and were last checked three days ago, so factor 2 applies:
// moved 90 + 30 = 120, script 90 + 20 = 110, gone 90 + 50 = 140, all reaching the threshold, while
// fresh gets only 30.
TEST_F(LinkCheckApplyTest, RecommendedRowsGoFirstAndApplyTheirActions) {
    const COleDateTime daysAgo = Ago(COleDateTime::GetCurrentTime(), 3 * 24 * 60);
    CBookmark* fresh = m.Add(&m.root, Url("/dir/missing.html"), "fresh"); // 30: not yet
    CBookmark* moved = m.Add(m.sub, Url("/moved"), "moved");
    CBookmark* script = m.Add(m.sub, "javascript:void(0)", "script");
    CBookmark* gone = m.Add(&m.root, Url("/gone"), "gone");
    for (CBookmark* b : {moved, script, gone}) {
        b->CheckScore = 90;
        b->CheckDate = daysAgo;
    }

    // On completion the check selects the recommendations and asks to move them up.
    prompter.Then(PromptAnswer::Yes);
    CLinkCheck check(&notifier, &m.trash, &prompter);
    RunCheck(check, {fresh, moved, script, gone});
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].messageId, 333);
    EXPECT_EQ(check.Failed(), 4);
    EXPECT_EQ(check.TickedCount(), 3);
    // Ticked rows are moved ahead, so the unticked fresh ends up last.
    EXPECT_EQ(check.Row(3)->Bookmark(), fresh); // unticked rows last
    EXPECT_FALSE(check.IsTicked(3));
    EXPECT_EQ(LinkCheckText::Information(*check.Row(RowOf(check, moved)), true),
              "The server reports that the URL has permanently moved to " + Url("/new/absolute") +
                  ". " + StringTable::Text(352));

    // Apply: 322 with the count; every ticked row is applied, the last first.
    prompter.Then(PromptAnswer::Yes);
    // Three rows are applied and removed, leaving only fresh in the list and in the failed count.
    EXPECT_EQ(check.ApplyChanges(), 3);
    ASSERT_EQ(prompter.asked.size(), 2u);
    EXPECT_EQ(prompter.asked[1].messageId, 322);
    EXPECT_EQ(check.Failed(), 1);
    EXPECT_EQ(check.RowCount(), 1);
    EXPECT_EQ(check.Row(0)->Bookmark(), fresh);

    // Each action took effect: the new URL is also in the index, the script bookmark is excluded,
    // and gone now sits in the trash and no longer in root.
    EXPECT_EQ(moved->Url(), Url("/new/absolute"));
    EXPECT_EQ(m.urls.Lookup(Url("/new/absolute"))->value(0), moved);
    EXPECT_TRUE(script->HasFlag(CBookmark::ExcludeFromDeadLinkCheck));
    EXPECT_EQ(gone->Parent, &m.trash);
    EXPECT_EQ(m.root.FindBookmark(gone), -1);
    // Every folder touched reports a change: root, sub and the trash.
    EXPECT_TRUE(changed.contains("Root"));
    EXPECT_TRUE(changed.contains("Sub"));
    EXPECT_TRUE(changed.contains("Deleted Bookmarks"));
    Finish(check, notifier);
}

TEST_F(LinkCheckApplyTest, ApplyWithNothingTickedAndNothingRecommended) {
    // /gone from 0 gives 50, below the threshold, so completion recommends nothing.
    CBookmark* fresh = m.Add(&m.root, Url("/gone"), "fresh");
    // Completion: nothing reaches the threshold, so 332 is shown.
    CLinkCheck check(&notifier, &m.trash, &prompter);
    prompter.Then(PromptAnswer::Ok);
    RunCheck(check, {fresh});
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].messageId, 332);

    // Apply with nothing ticked: 331, then the recommendation finds none (332).
    prompter.Then(PromptAnswer::Yes).Then(PromptAnswer::Ok);
    // Answering Yes to 331 leads to the recommendation, which again finds nothing, so nothing is
    // applied.
    EXPECT_EQ(check.ApplyChanges(), 0);
    ASSERT_EQ(prompter.asked.size(), 3u);
    EXPECT_EQ(prompter.asked[1].messageId, 331);
    EXPECT_EQ(prompter.asked[2].messageId, 332);
    EXPECT_EQ(prompter.asked[2].text, "Tessel recommends no changes to the bookmarks.");
    // Answering No to 331 stops at once.
    prompter.Then(PromptAnswer::No);
    EXPECT_EQ(check.ApplyChanges(), 0);
    EXPECT_EQ(prompter.asked.size(), 4u);
    EXPECT_EQ(fresh->Parent, &m.root);
    EXPECT_EQ(check.RowCount(), 1);

    // A chosen action ticks the row; ApplyRow carries it out.
    check.ChooseAction({0}, LinkCheckAction::Exclude);
    EXPECT_TRUE(check.IsTicked(0));
    EXPECT_EQ(check.RowText(0, LinkCheckColumn::Action), "Exclude from dead link check");
    check.ApplyRow(0);
    EXPECT_TRUE(fresh->HasFlag(CBookmark::ExcludeFromDeadLinkCheck));
    EXPECT_EQ(check.Failed(), 0);
    EXPECT_EQ(check.RowCount(), 0);
    // An empty list: 332 straight away.
    prompter.Then(PromptAnswer::Ok);
    // With no rows left it returns 0 and shows 332 at once.
    EXPECT_EQ(check.SelectRecommended(), 0);
    EXPECT_EQ(prompter.asked.back().messageId, 332);
    Finish(check, notifier);
}

TEST_F(LinkCheckApplyTest, TypedNewUrlAndTrashedBookmarks) {
    CBookmark* typed = m.Add(&m.root, Url("/teapot"), "typed");
    // Added directly to the check, since LinkCheckBookmarks would skip the trash.
    CBookmark* deleted = m.Add(&m.trash, Url("/gone"), "deleted");
    CBookmark* empty = m.Add(&m.root, Url("/error"), "empty");
    CLinkCheck check(&notifier, &m.trash);
    RunCheck(check, {typed, deleted, empty});
    ASSERT_EQ(check.RowCount(), 3);

    // The user types a new URL: the information follows it and applying stores it.
    const int typedRow = RowOf(check, typed);
    check.ChooseAction({typedRow}, LinkCheckAction::ChangeUrl);
    // Sets the row's new URL, which the information column then follows.
    check.SetRowNewUrl(typedRow, Url("/ok"));
    EXPECT_EQ(check.RowText(typedRow, LinkCheckColumn::Information), "Try " + Url("/ok"));
    // A bookmark already in the Deleted Bookmarks folder stays there (and stays alive).
    check.ChooseAction({RowOf(check, deleted)}, LinkCheckAction::Delete);
    // An empty new URL never wipes the bookmark's URL.
    check.ChooseAction({RowOf(check, empty)}, LinkCheckAction::ChangeUrl);
    // All three rows count as applied, though two change nothing: the deleted bookmark stays at
    // index 0 of the trash, and the empty new URL leaves /error in place.
    EXPECT_EQ(check.ApplyTicked(), 3);
    EXPECT_EQ(typed->Url(), Url("/ok"));
    EXPECT_EQ(deleted->Parent, &m.trash);
    EXPECT_EQ(m.trash.FindBookmark(deleted), 0);
    EXPECT_EQ(empty->Url(), Url("/error"));
    EXPECT_EQ(check.Failed(), 0);
    Finish(check, notifier);
}

TEST_F(LinkCheckApplyTest, AllFineShowsNoProblems) {
    CBookmark* a = m.Add(&m.root, Url("/ok"), "a");
    // 200 and 302 both count as fine, so completion reports no problems and keeps no row.
    CBookmark* b = m.Add(&m.root, Url("/found"), "b");
    prompter.Then(PromptAnswer::Ok);
    CLinkCheck check(&notifier, &m.trash, &prompter);
    RunCheck(check, {a, b});
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text, "No problems found.");
    EXPECT_EQ(check.RowCount(), 0);
    EXPECT_EQ(check.Done(), 2);
    Finish(check, notifier);
}

// ---- Stopping ----

TEST_F(LinkCheckServerTest, OwnerStopsHalfWayWithTwentyExecutors) {
    Model m;
    for (int i = 0; i < 200; ++i) {
        const std::string path = "/p" + std::to_string(i);
        // Every third path answers 404, so only those may show up as rows; each reply is given a
        // delay so that the stop lands in the middle of the check.
        server.AddRoute(path, i % 3 == 0 ? 404 : 200, {}, "", 20);
        m.Add(&m.root, Url(path.c_str()), QStringLiteral("p%1").arg(i));
    }
    auto check = std::make_unique<CLinkCheck>(&notifier, &m.trash);
    check->SetOptions(QuickOptions());
    check->AddBookmarks(LinkCheckBookmarks(m.urls, &m.trash, LinkCheckSelection::All));
    ASSERT_EQ(check->Total(), 200);
    ASSERT_TRUE(check->Start());
    ASSERT_TRUE(PumpUntil(notifier, [&] { return check->Done() >= 100; }));
    // A pause and resume just before the stop must not disturb it.
    check->Pause();
    check->Resume();
    check->Stop();
    // Done is read right after the stop; the test expects it to stay the same while late
    // notifications are pumped, and every bookmark counted as done to have a check date.
    const int doneAtStop = check->Done();
    ASSERT_TRUE(check->WaitForThreads(kWaitMs, [&] { notifier.WaitAndPump(20); }));
    // Late notifications reach nobody.
    EXPECT_EQ(check->Done(), doneAtStop);
    EXPECT_LT(check->Done(), 200);
    for (int row = 0; row < check->RowCount(); ++row)
        EXPECT_EQ(check->Row(row)->Status(), 404);
    int scored = 0;
    for (CBookmark* b : m.root.Bookmarks)
        scored += b->CheckDate.IsSet();
    EXPECT_EQ(scored, doneAtStop);
    check.reset();
    // Destroying the check must leave no notification queued.
    EXPECT_TRUE(notifier.Empty());
}

TEST_F(LinkCheckServerTest, DestroyedWhileRunningLeavesNothingBehind) {
    Model m;
    for (int i = 0; i < 60; ++i) {
        const std::string path = "/q" + std::to_string(i);
        server.AddRoute(path, 404, {}, "", 30);
        m.Add(&m.root, Url(path.c_str()), QStringLiteral("q%1").arg(i));
    }
    // Copied out so the test can wait on the threads after the check is destroyed.
    std::vector<std::shared_ptr<CThreadHandle>> handles;
    {
        CLinkCheck check(&notifier, &m.trash);
        check.SetOptions(QuickOptions());
        check.AddBookmarks(LinkCheckBookmarks(m.urls, &m.trash, LinkCheckSelection::All));
        ASSERT_TRUE(check.Start());
        handles = check.ThreadHandles();
        // The check is expected to own 21 threads.
        ASSERT_EQ(handles.size(), 21u);
        ASSERT_TRUE(PumpUntil(notifier, [&] { return check.RowCount() >= 5; }));
    } // stops; kept rows are deleted once the executors are gone
    // Executors blocked in a late notification are released by pumping; every thread ends.
    const auto allEnded = [&] {
        for (const auto& handle : handles)
            if (!handle->IsSet())
                return false;
        return true;
    };
    // Pumping releases any executor still blocked in Send after the check is gone.
    EXPECT_TRUE(PumpUntil(notifier, allEnded));
    EXPECT_TRUE(notifier.Empty());
}

// ---- One job on its own ----

TEST_F(LinkCheckServerTest, ParentSearchWalksUpToTheHostAndStops) {
    struct Case {
        const char* path;
        std::vector<std::string> requests; // in order
        const char* newUrl;
    };
    // Each level is tried with and then without its trailing slash, up to the host root; the
    // search stops at the first address that answers 200, here /dir/. A 410 starts no search at
    // all.
    const Case cases[] = {
        {"/a/b/c.html", {"/a/b/c.html", "/a/b/", "/a/b", "/a/", "/a", "/", "/"}, ""},
        {"/dir/sub/", {"/dir/sub/", "/dir/sub", "/dir/"}, "/dir/"},
        {"/dir/page", {"/dir/page", "/dir/"}, "/dir/"},
        {"/gone", {"/gone"}, ""}, // 410: no search
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        server.ClearLog();
        CUrlCheckJob job;
        job.SetOptions(QuickOptions());
        job.SetUrl(Url(c.path));
        EXPECT_EQ(job.Run(), 0);
        std::vector<std::string> paths;
        for (const auto& request : server.RequestLog())
            paths.push_back(request.path);
        EXPECT_EQ(paths, c.requests);
        EXPECT_EQ(job.NewUrl(), *c.newUrl ? Url(c.newUrl) : QString());
        // Exactly Obtained: no NotOpened, Running or Cancelled bit is left set.
        EXPECT_EQ(job.StateFlags(), unsigned(CUrlCheckJob::Obtained));
    }
}

TEST_F(LinkCheckServerTest, CancelledJobDoesNothingAndSendsNothing) {
    struct Sink : IUrlCheckJobSink {
        // Counts calls so the test can show that the job sent nothing.
        void OnUrlCheckJob(CUrlCheckJob*, bool) override { ++calls; }
        int calls = 0;
    } sink;
    auto target = std::make_shared<CUrlCheckNotifyTarget>(&notifier, &sink);
    CUrlCheckJob job;
    // A URL check job defaults to priority 5 and to auto-delete.
    EXPECT_EQ(job.Priority(), 5);
    EXPECT_TRUE(job.AutoDelete());
    job.SetUrl(Url("/ok"));
    job.SetNotifyTarget(target);
    // A leftover new URL must be cleared even by a cancelled run.
    job.SetNewUrl("left over");
    job.Cancel();
    EXPECT_EQ(job.Run(), 0);
    // The cancelled run leaves only the Cancelled flag and status 0, sends no request to the
    // server and queues nothing.
    EXPECT_EQ(job.StateFlags(), unsigned(CUrlCheckJob::Cancelled));
    EXPECT_EQ(job.Status(), 0);
    EXPECT_TRUE(job.NewUrl().isEmpty());
    EXPECT_TRUE(notifier.Empty());
    EXPECT_TRUE(server.RequestLog().empty());
    EXPECT_EQ(sink.calls, 0);
}
