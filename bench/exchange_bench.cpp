// Import and export of a large Netscape bookmark file: 100,000 bookmarks in 1,000 folders.
// Prints the times of writing the file, reading it into an empty tree and reading it again
// into the filled tree (every entry merges), the peak memory, and for comparison the time of
// `grep -c '<DT><A'` over the same file and, when `buku` is installed, of buku importing it
// into a fresh database.
//
//   bench_exchange_bench [bookmarks] [folders] [--no-buku]
#include "BenchMemory.h"
#include "exchange/ImportExportBookmarks.h"
#include "store/Bookmark.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using bench::CurrentRssKb;
using bench::PeakRssKb;

// The root folder is handed a pointer to index, so the destructor releases root first; root is
// declared after index, so members would already be destroyed in that order.
struct Tree {
    CBookmarkUrls index;
    std::unique_ptr<CFolder> root = std::make_unique<CFolder>("Bookmarks");
    Tree() { root->SetUrlIndex(&index); }
    ~Tree() { root.reset(); }
};

// The number of bookmarks per folder is an integer division and folders must be at least one:
// 100,000 in 1,000 folders gives 100 each, while 1,000 in 300 gives 3 each, and the 100 left over
// are never built.
void Build(Tree& tree, int bookmarks, int folders) {
    const int perFolder = bookmarks / folders;
    // Every bookmark shares this one added date.
    const COleDateTime added = *CImportExportBookmarks::DateFromUnixSeconds(qint64(1600000000));
    int n = 0;
    for (int f = 0; f < folders; ++f) {
        auto* folder = new CFolder(QStringLiteral("Folder %1").arg(f));
        // Folders 0, 3, 6 and so on stay collapsed and the others are expanded, giving two of
        // every three expanded.
        folder->Expanded = f % 3 != 0;
        tree.root->AddFolder(folder);
        for (int i = 0; i < perFolder; ++i, ++n) {
            // The host repeats every 5,000 bookmarks while n makes each URL distinct; the name
            // carries a literal "&amp;", so exporting and importing must handle an ampersand and
            // entity text.
            auto* b = new CBookmark(
                QStringLiteral("https://site%1.example.org/path/to/page-%2?q=%3&x=y")
                    .arg(n % 5000)
                    .arg(n)
                    .arg(i),
                QStringLiteral("Bookmark %1 &amp; friends: a typical page title").arg(n));
            b->DateAdded = added;
            // For 100,000 bookmarks this gives 25,000 comments, and the check below gives 10,000
            // keywords.
            if (n % 4 == 0)
                b->Comment = QStringLiteral("A comment on bookmark %1").arg(n);
            if (n % 10 == 0)
                b->Keyword = QStringLiteral("k%1").arg(n);
            folder->AddBookmark(b);
        }
    }
}

// The timer also covers starting the process. The function returns -1 if the program does not
// start within 10 seconds, then waits for it to finish with no time limit. An empty environment
// leaves the process with the one it inherits.
double RunTimed(const QString& program, const QStringList& args, const QString& stdinText,
                QString& output, const QProcessEnvironment& env = QProcessEnvironment()) {
    QProcess process;
    if (!env.isEmpty())
        process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return -1;
    if (!stdinText.isEmpty())
        process.write(stdinText.toUtf8());
    // The write channel is closed even when no input was given, so a child that reads stdin gets
    // end of file and does not wait.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    const double ms = timer.nsecsElapsed() / 1e6;
    output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // std::atoi gives 0 for an argument that is not a number.
    const int bookmarks = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int folders = argc > 2 ? std::atoi(argv[2]) : 1000;
    QTemporaryDir dir;
    const QString path = dir.filePath("big.html");

    std::printf("Netscape bookmark file: %d bookmarks in %d folders\n", bookmarks, folders);
    std::printf("%-44s %10s %12s\n", "step", "ms", "rss KiB");
    const long baseRss = CurrentRssKb();
    std::printf("%-44s %10s %12ld\n", "start", "", baseRss);

    double exportMs = 0;
    {
        // The source tree is freed at the end of this block, before any import, so the import
        // figures measure only the imported tree.
        Tree source;
        Build(source, bookmarks, folders);
        std::printf("%-44s %10s %12ld\n", "tree built", "", CurrentRssKb());
        CImportExportBookmarks io;
        QElapsedTimer timer;
        timer.start();
        if (!io.ExportNetscapeFile(source.root.get(), path)) {
            std::printf("export failed\n");
            return 1;
        }
        exportMs = timer.nsecsElapsed() / 1e6;
        std::printf("%-44s %10.1f %12ld\n", "ExportNetscapeFile", exportMs, CurrentRssKb());
        timer.restart();
        // Producing the page text in memory is timed next to the file export to show what the file
        // writing adds.
        const QString page = io.HtmlPageText(source.root.get());
        std::printf("%-44s %10.1f %12ld\n", "HtmlPageText (in memory)", timer.nsecsElapsed() / 1e6,
                    CurrentRssKb());
    }
    const qint64 fileBytes = QFileInfo(path).size();
    std::printf("file size: %.1f MiB\n", fileBytes / 1048576.0);

    // The first import is shown with its memory; the best of five into fresh trees is the
    // figure compared with grep, whose best of five runs is taken the same way.
    constexpr int kRuns = 5;
    double importMs = 0;
    {
        Tree target;
        CImportExportBookmarks io;
        const long before = CurrentRssKb();
        QElapsedTimer timer;
        timer.start();
        io.ImportNetscapeFile(target.root.get(), path);
        importMs = timer.nsecsElapsed() / 1e6;
        std::printf("%-44s %10.1f %12ld\n", "ImportNetscapeFile (empty tree, first)", importMs,
                    CurrentRssKb());
        std::printf("  read %d bookmarks in %d folders; tree grew by %ld KiB\n",
                    target.root->CountBookmarks(), target.root->CountFolders(),
                    CurrentRssKb() - before);
        timer.restart();
        // Importing the same file into the filled tree makes every entry meet a match; the count
        // printed next shows how many bookmarks the tree holds after that.
        io.ImportNetscapeFile(target.root.get(), path);
        std::printf("%-44s %10.1f %12ld\n", "ImportNetscapeFile again (all merge)",
                    timer.nsecsElapsed() / 1e6, CurrentRssKb());
        std::printf("  now %d bookmarks\n", target.root->CountBookmarks());
    }
    // The first import above counts as run 0, so four more runs follow, and each one keeps the
    // lower of its time and the best so far.
    for (int run = 1; run < kRuns; ++run) {
        Tree target;
        CImportExportBookmarks io;
        QElapsedTimer timer;
        timer.start();
        io.ImportNetscapeFile(target.root.get(), path);
        importMs = std::min(importMs, timer.nsecsElapsed() / 1e6);
    }
    std::printf("%-44s %10.1f\n", "ImportNetscapeFile (empty tree, best of 5)", importMs);
    std::printf("%-44s %10s %12ld\n", "peak (getrusage ru_maxrss)", "", PeakRssKb());

    QString output;
    double grepMs = 0;
    for (int run = 0; run < kRuns; ++run) {
        const double ms = RunTimed("grep", {"-c", "<DT><A", path}, QString(), output);
        // Run 0 sets the starting value, and later runs keep the minimum.
        grepMs = run == 0 ? ms : std::min(grepMs, ms);
    }
    std::printf("%-44s %10.1f   (count %s)\n", "grep -c '<DT><A' (best of 5)", grepMs,
                output.trimmed().toUtf8().constData());
    std::printf("import / grep: %.1f (target: at most 10)\n", importMs / grepMs);

    // --no-buku is checked only as the third argument, so the bookmark and folder counts have to
    // be given before it.
    const bool skipBuku = argc > 3 && QByteArray(argv[3]) == "--no-buku";
    const QString buku = skipBuku ? QString() : QStandardPaths::findExecutable("buku");
    if (buku.isEmpty()) {
        std::printf("buku: not installed, no comparison\n");
    } else {
        QTemporaryDir data;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Pointing XDG_DATA_HOME and HOME at a temporary folder makes buku create its database
        // there, so each run starts fresh.
        env.insert("XDG_DATA_HOME", data.path());
        env.insert("HOME", data.path());
        // buku asks whether to make tags of folder names and whether to add parent folder
        // names: answer no to each.
        const double bukuMs =
            RunTimed(buku, {"--tacit", "--nc", "-i", path}, "n\nn\nn\nn\n", output, env);
        std::printf("%-44s %10.1f\n", "buku -i (fresh database)", bukuMs);
        std::printf("buku / import: %.1f (target: at least 20)\n", bukuMs / importMs);
    }
    return 0;
}
