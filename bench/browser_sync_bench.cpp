// The first sync of a pair of 10,000 bookmarks each way and a single change afterwards, against
// the stand-in add-on of the unit tests (tests/sync/FakeBrowser), which answers in parts as the
// add-on does. Prints the time of each first sync, Tessel's memory, the largest part and
// request in bytes of JSON (the bridge takes at most 1 MiB), and how long one change took to
// reach the other side.

#include "../tests/sync/FakeBrowser.cpp"

#include "BenchMemory.h"

#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"
#include "sync/BrowserSyncer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>

using namespace BrowserSync;

namespace {

// The bookmarks are 10,000 in 100 folders of 100, in whichever side holds them.
constexpr int kBookmarks = 10000;
constexpr int kPerFolder = 100;

// Runs the event loop until done() or 120 s passed; the time it took in ms.
qint64 RunUntil(const std::function<bool()>& done) {
    // Processes events in slices of up to 5 ms, so the fake browser's timers and the syncer's
    // queued work can run. The elapsed time is returned whether done() became true or the 120 s
    // limit was reached.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return clock.elapsed();
}

// Passes every call through to the fake browser unchanged. Along the way it records the compact
// JSON size of the largest message received and the largest request sent.
struct Largest final : IBrowserBookmarkLink {
    explicit Largest(CFakeBrowser& browser) : inner(browser) {}
    void SetHandlers(Handlers handlers) override {
        // The caller's handlers are copied, and only the message handler is replaced by the
        // measuring one.
        Handlers wrapped = handlers;
        // The original handlers are captured by value, so they stay callable after SetHandlers
        // returns.
        wrapped.message = [this, handlers](const QString& profile, const QJsonObject& message) {
            largestAnswer = std::max<qint64>(
                largestAnswer, QJsonDocument(message).toJson(QJsonDocument::Compact).size());
            if (handlers.message)
                handlers.message(profile, message);
        };
        inner.SetHandlers(wrapped);
    }
    std::vector<SBrowserProfile> Profiles() const override { return inner.Profiles(); }
    qint64 Send(const QString& profile, QJsonObject request) override {
        largestRequest = std::max<qint64>(
            largestRequest, QJsonDocument(request).toJson(QJsonDocument::Compact).size());
        return inner.Send(profile, std::move(request));
    }
    // This is held by reference, so the fake browser must outlive the wrapper. In Run both live in
    // the same scope, with the browser declared first.
    CFakeBrowser& inner;
    qint64 largestAnswer = 0;
    qint64 largestRequest = 0;
};

// Builds a document with root "Bookmarks" and folder "Bar". The 100 folders of 100 bookmarks are
// put either under Bar in Tessel or under the browser node "1". The pair then syncs the two with
// "merge both".
void Run(bool tesselSide) {
    QTemporaryDir dir;
    CBookmarkDocument doc;
    auto* root = new CFolder(QStringLiteral("Bookmarks"));
    doc.AddRoot(root);
    auto* bar = new CFolder(QStringLiteral("Bar"));
    root->AddFolder(bar);
    CFakeBrowser browser;
    // This makes the fake browser answer in parts, the same as the real add-on does.
    browser.partLimit = 2000; // about what fits in one part of the add-on
    // The baseline is taken before filling. On the Tessel side, the printed growth therefore
    // includes the filled bookmarks as well as the sync.
    const long before = bench::CurrentRssKb();
    for (int f = 0; f < kBookmarks / kPerFolder; ++f) {
        const QString name = QStringLiteral("Folder %1").arg(f);
        if (tesselSide) {
            auto* folder = new CFolder(name);
            bar->AddFolder(folder);
            for (int i = 0; i < kPerFolder; ++i)
                folder->AddBookmark(
                    new CBookmark(QStringLiteral("https://example.org/%1/%2").arg(f).arg(i),
                                  QStringLiteral("Page %1 of folder %2").arg(i).arg(f)));
        } else {
            // Create returns the new folder's id, and the folder's bookmarks are created inside
            // it.
            const QString folder = browser.Create("1", name);
            for (int i = 0; i < kPerFolder; ++i)
                browser.Create(folder, QStringLiteral("Page %1 of folder %2").arg(i).arg(f),
                               QStringLiteral("https://example.org/%1/%2").arg(f).arg(i));
        }
    }
    // The browser is marked connected before the syncer exists, so the pair can start syncing as
    // soon as it is added.
    browser.SetConnected(true);
    Largest link(browser);
    CBrowserSyncer::Services services;
    CBrowserSyncer syncer(doc, link, dir.filePath(QStringLiteral("browser-sync.json")), services);
    SPair pair;
    pair.TesselFolder = bar->Uid;
    pair.Profile = QStringLiteral("profile-1");
    pair.BrowserFolder = QStringLiteral("1");
    pair.Mode = FirstSync::MergeBoth;
    QElapsedTimer clock;
    clock.start();
    // The first sync is timed from adding the pair until the pair's state becomes Live.
    const QString id = syncer.AddPair(pair);
    RunUntil([&] { return syncer.StateOf(id) == PairState::Live; });
    const qint64 first = clock.elapsed();
    std::printf("first sync of %d bookmarks from %s: %lld ms; Tessel's memory grew by %ld KiB "
                "(peak %ld KiB); largest answer %lld bytes, largest request %lld bytes\n",
                kBookmarks, tesselSide ? "Tessel to the browser" : "the browser to Tessel",
                static_cast<long long>(first), bench::CurrentRssKb() - before, bench::PeakRssKb(),
                static_cast<long long>(link.largestAnswer),
                static_cast<long long>(link.largestRequest));

    // One change in the browser, one in Tessel.
    const QString firstFolder = browser.Nodes()["1"].children.value(0);
    // After the first sync, this is the first child of the first folder under "1". An empty id
    // results if that folder has no children.
    const QString renamed = browser.Nodes()[firstFolder].children.value(0);
    browser.Rename(renamed, QStringLiteral("Renamed in the browser"));
    CBookmark* inTessel = nullptr;
    // Each poll scans every folder under Bar for the new name and keeps the last match found.
    const qint64 toTessel = RunUntil([&] {
        for (CFolder* f : bar->Folders)
            for (CBookmark* b : f->Bookmarks)
                if (b->Name == QLatin1String("Renamed in the browser"))
                    inTessel = b;
        return inTessel != nullptr;
    });
    // Renames the last bookmark of the last folder directly. RaiseBookmarkChanged is what reports
    // the change, since setting Name alone does not.
    CBookmark* other = bar->Folders.last()->Bookmarks.last();
    other->Name = QStringLiteral("Renamed in Tessel");
    bar->Folders.last()->RaiseBookmarkChanged(other);
    // Polls the fake browser by title until the renamed bookmark appears there.
    const qint64 toBrowser = RunUntil(
        [&] { return !browser.FindByTitle(QStringLiteral("Renamed in Tessel")).isEmpty(); });
    std::printf("then one rename reached Tessel in %lld ms and one the browser in %lld ms (of "
                "which 100 ms is the wait for more changes, 50 ms the add-on's)\n",
                static_cast<long long>(toTessel), static_cast<long long>(toBrowser));
}

} // namespace

// The browser-held case runs first and the Tessel-held case second. Each run has its own document,
// fake browser and temporary folder.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Run(false);
    Run(true);
    return 0;
}
