// Import of a large Chromium "Bookmarks" file: by default about 200 MB (1,000,000 bookmarks in
// 10,000 folders). Prints the time and the memory of reading the store (the part that runs off
// the window's thread) and of adding what was read to a bookmark tree (the part on the window's
// thread), with the file's size for comparison.
//
//   bench_browser_store_bench [bookmarks] [folders]
#include "BenchMemory.h"
#include "exchange/BrowserStores.h"
#include "exchange/ImportExportBookmarks.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using bench::CurrentRssKb;
using bench::PeakRssKb;

// Writes the store piece by piece, as Chromium lays it out.
bool WriteStore(const QString& path, int bookmarks, int folders) {
    // Writes the JSON text in pieces, as the loop produces it, so the whole store never has to sit
    // in memory at once.
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // The generated folders all go into the children of "bookmark_bar"; "other" is written empty
    // at the end, so every bookmark the read finds comes from this one root.
    out.write("{\n   \"checksum\": \"0\",\n   \"roots\": {\n      \"bookmark_bar\": {\n"
              "         \"children\": [ ");
    // Integer division drops the remainder: 1,000,005 bookmarks in 10,000 folders gives 100 per
    // folder and writes 1,000,000. The printed header still shows the requested count.
    const int perFolder = bookmarks / folders;
    // Ids start above the two roots' ids "1" and "2". Each is taken by pre-increment, first for a
    // folder's bookmarks and then for the folder itself. With 100 per folder, the first folder's
    // bookmarks get 11 to 110 and the folder gets 111.
    int id = 10;
    for (int f = 0; f < folders; ++f) {
        // This puts a comma between folders and none before the first.
        out.write(f ? ", " : "");
        out.write(QStringLiteral("{\n \"children\": [ ").toUtf8());
        for (int i = 0; i < perFolder; ++i) {
            // n numbers the bookmarks across all folders. It feeds the 12-digit padded guid, the
            // name and the URL, so every bookmark is distinct.
            const int n = f * perFolder + i;
            // %4 appears twice, in the name and in the path. The host number n % 5000 repeats
            // every 5000 bookmarks, and the query %6 is the index within the folder.
            out.write(QStringLiteral("%1{\n \"date_added\": \"13350000000000000\",\n"
                                     " \"date_last_used\": \"0\",\n \"guid\": "
                                     "\"00000000-0000-4000-8000-%2\",\n \"id\": \"%3\",\n"
                                     " \"name\": \"Bookmark %4 & friends: a typical page title\",\n"
                                     " \"type\": \"url\",\n \"url\": "
                                     "\"https://site%5.example.org/path/to/page-%4?q=%6\"\n}")
                          .arg(i ? QStringLiteral(", ") : QString())
                          .arg(n, 12, 10, QLatin1Char('0'))
                          .arg(++id)
                          .arg(n)
                          .arg(n % 5000)
                          .arg(i)
                          .toUtf8());
        }
        // A folder's own fields come after its children array, which closes here. Its id is
        // therefore taken after all of its bookmarks' ids.
        out.write(QStringLiteral(" ],\n \"date_added\": \"13350000000000000\",\n \"id\": \"%1\",\n"
                                 " \"name\": \"Folder %2\",\n \"type\": \"folder\"\n}")
                      .arg(++id)
                      .arg(f)
                      .toUtf8());
    }
    // This closes the bookmark bar, adds the empty "other" root and closes the top-level object.
    out.write(" ],\n         \"id\": \"1\",\n         \"name\": \"Bookmarks bar\",\n"
              "         \"type\": \"folder\"\n      },\n"
              "      \"other\": { \"children\": [ ], \"id\": \"2\", \"name\": \"Other bookmarks\","
              " \"type\": \"folder\" }\n   },\n   \"version\": 1\n}\n");
    // Success is judged once, from the device's error state after all the writes.
    return out.error() == QFileDevice::NoError;
}

// Counts only the leaf bookmarks, recursing into folders without counting the folders themselves,
// so the result can be checked against the requested number.
int Count(const QList<SBrowserStoreEntry>& entries) {
    int n = 0;
    for (const SBrowserStoreEntry& e : entries)
        n += e.IsFolder ? Count(e.Children) : 1;
    return n;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int bookmarks = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int folders = argc > 2 ? std::atoi(argv[2]) : 10000;
    // The temporary folder and the store file in it are removed when dir goes out of scope at the
    // end of main.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Bookmarks"));
    if (!WriteStore(path, bookmarks, folders)) {
        std::printf("cannot write %s\n", qPrintable(path));
        return 1;
    }
    // The file size is kept for the header and for the closing ratio of peak memory to file size.
    const qint64 size = QFileInfo(path).size();
    std::printf("Chromium store: %d bookmarks in %d folders, %.1f MiB\n", bookmarks, folders,
                size / 1048576.0);
    std::printf("%-40s %10s %12s %12s\n", "step", "ms", "rss KiB", "peak KiB");
    // A baseline row, so the rows after it show how much each step adds.
    std::printf("%-40s %10s %12ld %12ld\n", "start", "", CurrentRssKb(), PeakRssKb());

    QElapsedTimer timer;
    timer.start();
    // Only the reading and parsing of the file are timed here; nothing is added to a tree yet.
    SBrowserStoreRead read = BrowserStores::ReadChromiumBookmarksFile(path);
    std::printf("%-40s %10.1f %12ld %12ld\n", "read (worker thread)", timer.nsecsElapsed() / 1e6,
                CurrentRssKb(), PeakRssKb());
    if (!read.Ok) {
        std::printf("read failed: %s\n", qPrintable(read.Error));
        return 1;
    }
    std::printf("bookmarks read: %d\n", Count(read.Roots));

    // The root folder and the importer share one URL index, so the adding also fills the index.
    // That cost is counted in the timed step.
    CBookmarkUrls index;
    auto root = std::make_unique<CFolder>(QStringLiteral("Bookmarks"));
    root->SetUrlIndex(&index);
    CImportExportBookmarks io(&index, true);
    timer.restart();
    // Between two counts the window is served (painted, its timers run): the longest gap is
    // the longest time the window waits during the adding.
    qint64 lastReport = 0;
    qint64 longestGap = 0;
    // The callback's count is ignored. Each call only records the time since the previous call,
    // and the longest such gap is kept.
    const int added = BrowserStores::AddEntries(io, root.get(), read.Roots, nullptr, [&](int) {
        const qint64 now = timer.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastReport);
        lastReport = now;
    });
    // The stretch from the last callback to the end of the adding is counted too. Without it, a
    // slow tail after the final count would go unseen.
    longestGap = std::max(longestGap, timer.nsecsElapsed() - lastReport);
    std::printf("%-40s %10.1f %12ld %12ld\n", "add to the tree (window thread)",
                timer.nsecsElapsed() / 1e6, CurrentRssKb(), PeakRssKb());
    std::printf("longest time between two counts (window not served): %.1f ms\n", longestGap / 1e6);
    // Assigning an empty result frees the read entries. The next row therefore shows the memory
    // once only the tree remains.
    read = SBrowserStoreRead();
    std::printf("%-40s %10s %12ld %12ld\n", "read entries let go", "", CurrentRssKb(), PeakRssKb());
    // Peak KiB times 1024, divided by the file's bytes. For example, a peak of 800,000 KiB against
    // a 200 MiB file (209,715,200 bytes) prints 3.9.
    std::printf("bookmarks added: %d; peak memory %.1f times the file\n", added,
                PeakRssKb() * 1024.0 / double(size));
    // The tree is freed explicitly while the URL index it points to still exists.
    root.reset();
    return 0;
}
