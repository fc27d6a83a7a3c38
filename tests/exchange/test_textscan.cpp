/*
 * Tests scanning a text file for addresses and importing them as bookmarks.
 * `CImportTextFileThread` reads the file on a worker, optionally fetches each page's title and
 * description over HTTP, and posts events through a `CQueueNotifier` that this thread must pump.
 * `CTextFileImport` is the dialog logic: it drives a scan and mirrors its progress into an
 * `IImportTextFileView`, which `RecordingView` captures.
 * `CImportExportBookmarks::AddTextFileResults` turns the collected results into bookmarks.
 */
#include "common/Notifier.h"
#include "exchange/ImportExportBookmarks.h"
#include "exchange/TextFileScan.h"
#include "support/Fakes.h"
#include "support/HttpTestServer.h"
#include "test_netscape_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One handler call as recorded by `RunScan`: the event code with the address and title it carried.
struct Event {
    int event;
    QString url;
    QString title;
};

// Runs a scan to its end on this thread's queue and returns the events in order.
std::vector<Event> RunScan(CImportTextFileThread& job, CQueueNotifier& notifier) {
    std::vector<Event> events;
    bool ended = false;
    // Events are delivered through the notifier, so the handler runs on this thread only while
    // `WaitAndPump` is being called.
    job.SetNotifier(&notifier);
    job.SetEventHandler([&](int event, const CImportTextFileThread::UrlInfo& info) {
        events.push_back({event, info.Url, info.Title});
        ended |= event == CImportTextFileThread::EventEnded;
    });
    auto handle = job.Start();
    EXPECT_TRUE(handle);
    // Pumping stops at the end event. The handle is then joined, so `Results()` is read only after
    // the worker has finished.
    while (!ended)
        notifier.WaitAndPump(1000);
    handle->Wait();
    return events;
}

QStringList Urls(const QList<CImportTextFileThread::UrlInfo>& results) {
    QStringList out;
    for (const auto& r : results)
        out << r.Url;
    return out;
}

// Keeps the last enabled or visible state of each control. Each list line is stored as its icon
// number, a space and the text, so tests can check both at once.
class RecordingView : public IImportTextFileView {
public:
    void SetStartEnabled(bool on) override { start = on; }
    void SetStopEnabled(bool on) override { stop = on; }
    void SetImportEnabled(bool on) override { import = on; }
    void SetProgressVisible(bool on) override { progress = on; }
    void ClearList() override { lines.clear(); }
    void AppendListLine(const QString& text, int icon) override {
        lines << QString::number(icon) + " " + text;
    }
    bool start = false, stop = false, import = false, progress = false;
    QStringList lines;
};

} // namespace

TEST(TextScan, UrlTest) {
    struct Case {
        const char* text;
        bool url;
    } cases[] = {{"http://a", true},      {"mailto:x@y", true},   {"ftp:x", true},
                 {"svn+ssh://h/r", true}, {"C:\\path", false},    {"http:", false},
                 {"Note:", false},        {"example.com", false}, {":x", false},
                 {"1http://a", false},    {"ht tp:x", false},     {"a.b-c+d:rest", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CImportTextFileThread::IsUrl(c.text), c.url);
    }
}

TEST(TextScan, TokensOfAFile) {
    struct Case {
        const char* name;
        QByteArray text;
        QStringList urls;
    } cases[] = {
        {"www. tokens get http:// in front, in any case",
         "see www.debian.org and WWW.Kernel.org\n",
         {"http://www.debian.org", "http://WWW.Kernel.org"}},
        {"bare host names are ignored", "example.com gnu.org/software ftp.example.net\n", {}},
        {"duplicates by exact text; other case is another address",
         "http://a.example/ http://a.example/\thttp://A.example/\nhttp://a.example/\n",
         {"http://a.example/", "http://A.example/"}},
        {"www. and its http:// form are one address",
         "www.x.org http://www.x.org\n",
         {"http://www.x.org"}},
        {"split at spaces and tabs only; punctuation stays, a token must start with its scheme",
         "(https://p.example/a),\thttps://q.example/b.\r\nmailto:me@example.org\n",
         {"https://q.example/b.", "mailto:me@example.org"}},
        {"no addresses", "nothing to see here\n\n", {}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(WriteBytes(dir.filePath("t.txt"), c.text));
        CImportTextFileThread job;
        job.SetPath(dir.filePath("t.txt"));
        // With no fetch choices the scan makes no network requests, so only tokenising is tested.
        job.SetFetchChoices(0);
        CQueueNotifier notifier;
        const std::vector<Event> events = RunScan(job, notifier);
        // Results keep the order in which each address first appears in the file.
        EXPECT_EQ(Urls(job.Results()), c.urls);
        // Every address is announced (0), then stored (1); the end (2) comes last.
        ASSERT_EQ(events.size(), 2 * c.urls.size() + 1);
        for (qsizetype i = 0; i < c.urls.size(); ++i) {
            EXPECT_EQ(events[2 * i].event, 0);
            EXPECT_EQ(events[2 * i].url, c.urls[i]);
            EXPECT_EQ(events[2 * i + 1].event, 1);
        }
        EXPECT_EQ(events.back().event, 2);
    }
}

TEST(TextScan, MissingFileEndsAtOnce) {
    QTemporaryDir dir;
    CImportTextFileThread job;
    // No fetch choices are set. The missing file ends the scan before any address could be
    // fetched.
    job.SetPath(dir.filePath("missing.txt"));
    CQueueNotifier notifier;
    const std::vector<Event> events = RunScan(job, notifier);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, 2);
    EXPECT_TRUE(job.Results().isEmpty());
}

// `/gone` answers 404 while `/page` carries both a title and a description. Each case shows which
// fields a fetch fills in.
TEST(TextScan, FetchChoicesDecideWhatIsTaken) {
    CHttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.AddRoute("/page", 200, {{"Content-Type", "text/html"}},
                    "<html><head><meta charset=\"utf-8\"><title>Page &amp; Title</title>"
                    "<meta name=\"description\" content=\"About the page\"></head></html>");
    server.AddRoute("/gone", 404, {}, "no");
    struct Case {
        int fetch;
        QString title;
        QString description;
        size_t requests;
    } cases[] = {
        {0, "", "", 0},
        {TextScanFetch::Title, "Page & Title", "", 2},
        {TextScanFetch::Description, "", "About the page", 2},
        {TextScanFetch::Title | TextScanFetch::Description, "Page & Title", "About the page", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fetch);
        server.ClearLog();
        QTemporaryDir dir;
        ASSERT_TRUE(WriteBytes(dir.filePath("t.txt"),
                               (server.Url("/page") + " " + server.Url("/gone")).toUtf8()));
        CImportTextFileThread job;
        job.SetPath(dir.filePath("t.txt"));
        job.SetFetchChoices(c.fetch);
        CQueueNotifier notifier;
        RunScan(job, notifier);
        const auto results = job.Results();
        ASSERT_EQ(results.size(), 2);
        EXPECT_EQ(results[0].Title, c.title);
        EXPECT_EQ(results[0].Description, c.description);
        EXPECT_EQ(results[1].Title, "");
        // When any field is asked for, both addresses are requested once each, and the 404 page
        // yields an empty title. With no choices, no request is made at all.
        EXPECT_EQ(server.RequestLog().size(), c.requests);
    }
}

TEST(TextScanDialog, StartStopEndAndImport) {
    CHttpTestServer server;
    ASSERT_TRUE(server.Start());
    // The first page answers slowly, so that Stop arrives while it is being fetched.
    server.AddRoute("/slow", 200, {{"Content-Type", "text/html"}}, "<title>Slow</title>", 500);
    QTemporaryDir dir;
    const QString path = dir.filePath("links.txt");
    ASSERT_TRUE(WriteBytes(path, (server.Url("/slow") + "\nhttp://after.example/\n").toUtf8()));

    ExchangeTree tree;
    RecordingView view;
    ScriptedPrompter prompter;
    CQueueNotifier notifier;
    // The dialog starts idle: only Start is enabled, and the destination shows the root's path.
    CTextFileImport dlg(view, prompter, notifier, tree.Root());
    dlg.OnInit();
    EXPECT_EQ(dlg.DestinationText(), "Bookmarks");
    EXPECT_TRUE(view.start);
    EXPECT_FALSE(view.stop);
    EXPECT_FALSE(view.import);

    // A path that does not exist: message 138, nothing starts.
    prompter.Then(PromptAnswer::Ok);
    EXPECT_FALSE(dlg.OnStart(dir.filePath("nope.txt"), true, false));
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].messageId, 138);
    EXPECT_FALSE(dlg.Scanning());

    // Starting swaps Start for Stop and shows the progress indicator.
    ASSERT_TRUE(dlg.OnStart(path, true, false));
    EXPECT_FALSE(view.start);
    EXPECT_TRUE(view.stop);
    EXPECT_TRUE(view.progress);
    // Wait for the first address to be announced, then stop during its fetch.
    while (view.lines.isEmpty())
        notifier.WaitAndPump(1000);
    EXPECT_EQ(view.lines, QStringList({"0 " + server.Url("/slow")}));
    dlg.OnStop();
    while (dlg.Scanning())
        notifier.WaitAndPump(1000);
    EXPECT_TRUE(view.start);
    EXPECT_FALSE(view.stop);
    EXPECT_FALSE(view.progress);
    EXPECT_TRUE(view.import);
    // The summary line uses icon -1 and counts unique addresses, with "URL" in the singular for
    // exactly one. Import becomes enabled only because the count is above zero.
    EXPECT_EQ(view.lines.last(), "-1 1 unique URL found in " + path);

    CImportExportBookmarks io;
    // The import uses the fetched title `Slow` as the bookmark name.
    ASSERT_TRUE(dlg.OnImport(io));
    ASSERT_EQ(tree.Root()->Bookmarks.size(), 1);
    EXPECT_EQ(tree.Root()->Bookmarks[0]->Name, "Slow");
    EXPECT_EQ(tree.Root()->Bookmarks[0]->Url(), server.Url("/slow"));

    // A file without addresses: 0 found, Import stays disabled.
    const QString empty = dir.filePath("empty.txt");
    ASSERT_TRUE(WriteBytes(empty, "no links\n"));
    // The list is cleared on each start, so after this run it holds only the summary line.
    ASSERT_TRUE(dlg.OnStart(empty, false, false));
    while (dlg.Scanning())
        notifier.WaitAndPump(1000);
    EXPECT_EQ(view.lines, QStringList({"-1 0 unique URLs found in " + empty}));
    EXPECT_FALSE(view.import);
    // With no results, `OnImport` returns false and adds nothing.
    EXPECT_FALSE(dlg.OnImport(io));
}

TEST(TextScanImport, ResultsBecomeBookmarksThroughTheMergeRule) {
    ExchangeTree tree;
    auto* existing = new CBookmark("http://a/", "Old");
    existing->Description = "old";
    tree.Root()->AddBookmark(existing);
    CImportExportBookmarks io;
    // Each entry gives the address, title and description, in that order. The first matches an
    // existing bookmark and the second is new.
    const QList<CImportExportBookmarks::UrlInfo> results = {{"http://a/", "", "fetched"},
                                                            {"http://b/", "B title", ""}};
    const COleDateTime before = COleDateTime::GetCurrentTime();
    // The return value counts every result handled, merged ones included, so it is 2 even though
    // only one bookmark is added.
    EXPECT_EQ(io.AddTextFileResults(tree.Root(), results), 2);
    ASSERT_EQ(tree.Root()->Bookmarks.size(), 2);
    // An empty title replaces the old name with the address, and the fetched description
    // overwrites the old one.
    EXPECT_EQ(existing->Name, "http://a/");
    EXPECT_EQ(existing->Description, "fetched");
    // A merged bookmark gets its added date refreshed to the time of the import.
    EXPECT_GE(existing->DateAdded, before);
    EXPECT_EQ(tree.Root()->Bookmarks[1]->Name, "B title");
    EXPECT_EQ(tree.Root()->Bookmarks[1]->Description, "");
    EXPECT_EQ(tree.Root()->Bookmarks[1]->Visits, 0);
    // An empty result list adds nothing and returns 0.
    EXPECT_EQ(io.AddTextFileResults(tree.Root(), {}), 0);
}
