// Checks 2,000 bookmarks with 20 executors against a loopback HTTP server that holds every
// answer back 50 ms (and then 100 ms), and prints the wall time and its ratio to the ideal
// time 2,000 x delay / 20.
//
// The loopback server of the tests is compiled into this program.
#include "tests/support/HttpTestServer.cpp"

#include "common/Notifier.h"
#include "store/Bookmark.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"
#include "webcheck/LinkCheck.h"

#include <chrono>
#include <cstdio>

namespace {

constexpr int kBookmarks = 2000;
constexpr int kExecutors = CLinkCheck::kExecutors;

struct Outcome {
    double seconds = 0;
    int done = 0;
    int failed = 0;
    std::size_t requests = 0;
};

Outcome Run(int delayMs) {
    Outcome outcome;
    CHttpTestServer server;
    if (!server.Start()) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return outcome;
    }
    CBookmarkUrls urls;
    CFolder root(QStringLiteral("Root"));
    CTrashFolder trash(QStringLiteral("Deleted Bookmarks"));
    root.SetUrlIndex(&urls);
    trash.SetUrlIndex(&urls);
    for (int i = 0; i < kBookmarks; ++i) {
        const std::string path = "/page" + std::to_string(i);
        // Every tenth page is gone, so that the list of failures gets rows too.
        server.AddRoute(path, i % 10 == 0 ? 410 : 200, {{"Content-Type", "text/html"}},
                        "<html><title>page</title></html>", delayMs);
        root.AddBookmark(new CBookmark(server.Url(path), QStringLiteral("page %1").arg(i)));
    }

    CQueueNotifier notifier;
    {
        CLinkCheck check(&notifier, &trash);
        CUrlCheckOptions options;
        options.connectTimeoutMs = 10000;
        check.SetOptions(options);
        check.SetExecutorCount(kExecutors);
        check.AddBookmarks(LinkCheckBookmarks(urls, &trash, LinkCheckSelection::All));

        const auto start = std::chrono::steady_clock::now();
        check.Start();
        while (!check.IsComplete())
            notifier.WaitAndPump(5);
        outcome.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        outcome.done = check.Done();
        outcome.failed = check.Failed();
        check.Stop();
        check.WaitForThreads(60000, [&] { notifier.WaitAndPump(10); });
    }
    outcome.requests = server.RequestLog().size();
    root.SetUrlIndex(nullptr);
    trash.SetUrlIndex(nullptr);
    return outcome;
}

} // namespace

int main() {
    std::printf("dead link check: %d bookmarks, %d executors, loopback server\n", kBookmarks,
                kExecutors);
    std::printf("%8s %10s %10s %8s %8s %8s %9s\n", "delay", "wall s", "ideal s", "ratio", "done",
                "failed", "requests");
    for (int delayMs : {50, 100}) {
        const Outcome o = Run(delayMs);
        const double ideal = double(kBookmarks) * delayMs / 1000.0 / kExecutors;
        std::printf("%6d ms %10.3f %10.3f %8.3f %8d %8d %9zu\n", delayMs, o.seconds, ideal,
                    o.seconds / ideal, o.done, o.failed, o.requests);
        std::fflush(stdout);
    }
    return 0;
}
