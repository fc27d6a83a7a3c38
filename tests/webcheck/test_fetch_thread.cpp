// The fetcher thread and the owner's side of "Retrieve from website".

#include "support/HttpTestServer.h"
#include "webcheck/WebPageFetcherThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int kWaitMs = 15000; // generous: only a broken build waits this long

CWebFetchOptions QuickOptions() {
    CWebFetchOptions options;
    options.connectTimeoutMs = 5000;
    options.stallTimeoutSec = 10;
    options.totalTimeoutMs = 20000;
    return options;
}

// Pumps the notifier until the condition holds or the wait is over.
template <typename Condition> bool PumpUntil(CQueueNotifier& notifier, Condition condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        notifier.WaitAndPump(20);
    }
    return true;
}

class FetcherThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        server.AddRoute("/one", 200, {},
                        "<title>One</title><meta name=\"description\" content=\"First\">");
        server.AddRoute("/two", 200, {}, "<title>Two</title>");
        server.AddRoute("/blank", 200, {}, "<title>  </title>");
        server.AddRoute("/slow", 200, {}, "<title>Slow</title>", 8000);
    }

    CHttpTestServer server;
    CQueueNotifier notifier;
};

TEST_F(FetcherThreadTest, RequestsQueuedTogetherComeBackInOrderWithOneNotification) {
    auto* thread = new CWebPageFetcherThread(QuickOptions());
    std::vector<CWebPageFetchResult> results;
    int notifications = 0;
    thread->SetNotifyTarget(&notifier, [&](CWebPageFetcherThread* t) {
        ++notifications;
        CWebPageFetchResult r;
        while (t->TakeResult(r))
            results.push_back(r);
    });
    thread->AddRequest(server.Url("/one"), WebPageRetrieve::All);
    thread->AddRequest(server.Url("/missing"), WebPageRetrieve::Name);
    thread->AddRequest(server.Url("/two"), WebPageRetrieve::Description);
    const auto handle = thread->Handle();
    ASSERT_TRUE(thread->Start());

    ASSERT_TRUE(PumpUntil(notifier, [&] { return results.size() == 3; }));
    EXPECT_EQ(notifications, 1);
    struct Expected {
        const char* path;
        bool success;
        int what;
        const char* title;
        const char* description;
    };
    const Expected expected[] = {
        {"/one", true, WebPageRetrieve::All, "One", "First"},
        {"/missing", false, WebPageRetrieve::Name, "", ""},
        {"/two", true, WebPageRetrieve::Description, "Two", ""},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(results[i].url, server.Url(expected[i].path));
        EXPECT_EQ(results[i].success, expected[i].success);
        EXPECT_EQ(results[i].what, expected[i].what);
        EXPECT_EQ(results[i].title, QString::fromLatin1(expected[i].title));
        EXPECT_EQ(results[i].description, QString::fromLatin1(expected[i].description));
    }

    // A later request is served by the same thread.
    thread->AddRequest(server.Url("/two"), WebPageRetrieve::Name);
    ASSERT_TRUE(PumpUntil(notifier, [&] { return results.size() == 4; }));
    EXPECT_EQ(results[3].title, QStringLiteral("Two"));

    thread->RequestStop();
    EXPECT_TRUE(handle->Wait(kWaitMs));
}

TEST_F(FetcherThreadTest, StopsWhileIdleOrInTheMiddleOfAFetch) {
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "busy" : "idle");
        server.ClearLog();
        auto* thread = new CWebPageFetcherThread(QuickOptions());
        int notifications = 0;
        thread->SetNotifyTarget(&notifier, [&](CWebPageFetcherThread*) { ++notifications; });
        const auto handle = thread->Handle();
        ASSERT_TRUE(thread->Start());
        if (busy) {
            thread->AddRequest(server.Url("/slow"), WebPageRetrieve::All);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (server.RequestLog().empty() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_EQ(server.RequestLog().size(), 1u);
        }
        thread->RequestStop();
        ASSERT_TRUE(handle->Wait(kWaitMs));
        notifier.Pump();
        EXPECT_EQ(notifications, 0);
    }
}

TEST_F(FetcherThreadTest, AnUnstartedThreadIsDeletedByItsOwner) {
    auto* thread = new CWebPageFetcherThread(QuickOptions());
    thread->AddRequest(server.Url("/one"), WebPageRetrieve::All);
    CWebPageFetchResult result;
    EXPECT_FALSE(thread->TakeResult(result));
    delete thread;
    EXPECT_TRUE(server.RequestLog().empty());
}

// The boxes of the owner.
class FakeView : public IWebPageRetrievalView {
public:
    QString UrlText() const override { return url; }
    void SetUrlText(const QString& text) override {
        url = text;
        urlWrites.push_back(text);
    }
    void SetName(const QString& text) override { names.push_back(text); }
    void SetDescription(const QString& text) override { descriptions.push_back(text); }
    void ShowRetrieveError(const QString& at, int, const QString& reason) override {
        ++errors;
        errorUrls.push_back(at);
        reasons.push_back(reason);
    }

    int Answers() const { return static_cast<int>(names.size() + descriptions.size()) + errors; }

    QString url;
    std::vector<QString> urlWrites;
    std::vector<QString> names;
    std::vector<QString> descriptions;
    std::vector<QString> errorUrls;
    std::vector<QString> reasons;
    int errors = 0;
};

TEST_F(FetcherThreadTest, RetrievalFillsTheBoxesThatWereAskedFor) {
    struct Case {
        const char* what;
        const char* path;
        int bits;
        std::vector<QString> names;
        std::vector<QString> descriptions;
        int errors;
    };
    const Case cases[] = {
        {"all", "/one", WebPageRetrieve::All, {"One"}, {"First"}, 0},
        {"name only", "/one", WebPageRetrieve::Name, {"One"}, {}, 0},
        {"description only", "/one", WebPageRetrieve::Description, {}, {"First"}, 0},
        {"empty description is set too", "/two", WebPageRetrieve::All, {"Two"}, {""}, 0},
        {"a blank title empties the name", "/blank", WebPageRetrieve::Name, {""}, {}, 0},
        {"failure shows the error", "/missing", WebPageRetrieve::All, {}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeView view;
        view.url = server.Url(c.path);
        CWebPageRetrieval retrieval(view, notifier, QuickOptions());
        retrieval.Retrieve(c.bits);
        ASSERT_TRUE(PumpUntil(notifier, [&] { return view.Answers() > 0; }));
        notifier.Pump();
        EXPECT_EQ(view.names, c.names);
        EXPECT_EQ(view.descriptions, c.descriptions);
        EXPECT_EQ(view.errors, c.errors);
        if (c.errors) {
            // The failure names the page and says why.
            EXPECT_EQ(view.errorUrls, std::vector<QString>{view.url});
            EXPECT_EQ(view.reasons,
                      std::vector<QString>{QStringLiteral("the server answered 404")});
        }
        EXPECT_TRUE(view.urlWrites.empty());
    }
    EXPECT_EQ(
        CWebPageRetrieval::RetrieveErrorText("http://a.example/", "the server answered 404"),
        QStringLiteral("The information could not be retrieved from http://a.example/: the server "
                       "answered 404."));
}

TEST_F(FetcherThreadTest, AResultForAnOldUrlIsAskedForAgainWithTheBoxText) {
    FakeView view;
    view.url = server.Url("/one");
    CWebPageRetrieval retrieval(view, notifier, QuickOptions());
    retrieval.Retrieve(WebPageRetrieve::Name);
    view.url = server.Url("/two"); // typed while the first page was fetched
    ASSERT_TRUE(PumpUntil(notifier, [&] { return view.Answers() > 0; }));
    EXPECT_EQ(view.names, std::vector<QString>{QStringLiteral("Two")});
    EXPECT_TRUE(view.descriptions.empty());
    const auto log = server.RequestLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].path, "/one");
    EXPECT_EQ(log[1].path, "/two");
}

TEST_F(FetcherThreadTest, AUrlWithoutColonGetsHttpInFront) {
    FakeView view;
    view.url = QStringLiteral("localhost/page");
    {
        CWebFetchOptions options = QuickOptions();
        options.connectTimeoutMs = 500;
        CWebPageRetrieval retrieval(view, notifier, options);
        retrieval.Retrieve(WebPageRetrieve::All);
        EXPECT_EQ(view.urlWrites, std::vector<QString>{QStringLiteral("http://localhost/page")});
        // The owner goes away with the request outstanding: the thread is stopped and a late
        // notification finds no owner.
    }
    notifier.WaitAndPump(200);
    notifier.Pump();
    EXPECT_EQ(view.Answers(), 0);
}

} // namespace
