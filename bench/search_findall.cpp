// Find All over 100,000 bookmarks: a two-word search and a date range, against grep -ci over
// the same texts written to a file. Prints times; asserts nothing.

#include "search/BookmarkFinder.h"
#include "store/Bookmark.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"
#include "store/SearchResultsFolder.h"
#include "store/Tags.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

// Maps tag ids to names for CTags. When the id is unknown, it returns false and leaves name
// untouched.
class BenchTags : public ITagNames {
public:
    bool FindTagName(int id, QString& name) const override {
        auto it = names.constFind(id);
        if (it == names.cend())
            return false;
        name = it.value();
        return true;
    }
    // Filled in main with ids 1 to 30.
    QHash<int, QString> names;
};

// The first 30 of these 40 words also become tag names, so tag text and word text overlap.
const char* const kWords[] = {
    "linux",   "kernel",  "recipe",  "garden",  "python",  "travel", "review",  "guide",
    "history", "music",   "weather", "finance", "science", "report", "forum",   "video",
    "library", "photo",   "camera",  "bicycle", "coffee",  "market", "school",  "health",
    "game",    "design",  "manual",  "release", "news",    "blog",   "project", "tutorial",
    "archive", "journal", "map",     "train",   "hotel",   "museum", "theatre", "football"};
const char* const kHosts[] = {"example.com",       "news.example.org",   "docs.example.net",
                              "wiki.example.info", "shop.example.co.uk", "blog.example.io"};

// Joins count random words with single spaces. A count of 0 gives an empty string, which is how
// some comments and descriptions end up empty.
QString Words(QRandomGenerator& rng, int count) {
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << QString::fromLatin1(kWords[rng.bounded(int(std::size(kWords)))]);
    return words.join(u' ');
}

// Processor time of this thread and of finished child processes, in milliseconds: the
// machine may be shared, so wall time alone says little.
double ThreadCpuMs() {
    // Counts only the calling thread, so work done on other threads does not enter the finder's
    // processor time.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// RUSAGE_CHILDREN includes only children that have been waited for. Grep's time is counted once
// waitForFinished has returned.
double ChildrenCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Sorts a copy and takes the middle element. With kRuns = 7, that is index 3, the true median.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main() {
    constexpr int kBookmarks = 100000;
    constexpr int kRuns = 7;
    QRandomGenerator rng(12345);
    BenchTags tags;
    // Ids 1 to 30 map to kWords[0..29] plus "-tag", for example id 2 is "kernel-tag".
    for (int i = 0; i < 30; ++i)
        tags.names.insert(i + 1, QString::fromLatin1(kWords[i]) + QStringLiteral("-tag"));

    CBookmarkUrls index;
    CFolder root(QStringLiteral("Bookmarks"));
    root.SetUrlIndex(&index);
    CTrashFolder trash(QStringLiteral("Deleted Bookmarks"));
    trash.SetUrlIndex(&index);
    CSearchResultsFolder results(QStringLiteral("Search Results"));

    // 20 folders of 10 subfolders each; bookmarks spread over them.
    QList<CFolder*> leaves;
    // Twenty top folders with ten subfolders each give 200 leaves. Bookmarks go only into the
    // leaves.
    for (int f = 0; f < 20; ++f) {
        auto* folder = new CFolder(Words(rng, 1) + QString::number(f));
        root.AddFolder(folder);
        for (int s = 0; s < 10; ++s) {
            auto* sub = new CFolder(Words(rng, 2));
            folder->AddFolder(sub);
            leaves << sub;
        }
    }
    // Taken once, so the generated dates and the "last 30 days" search share one reference time.
    const COleDateTime now = COleDateTime::GetCurrentTime();
    QTemporaryDir dir;
    const QString textPath = dir.filePath(QStringLiteral("texts.txt"));
    QFile textFile(textPath);
    if (!textFile.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(textPath));
        return 1;
    }
    QTextStream text(&textFile);
    qint64 chars = 0;
    for (int i = 0; i < kBookmarks; ++i) {
        // The trailing %4 is the bookmark's number, so every URL is unique.
        const QString url =
            QStringLiteral("https://%1/%2/%3-%4.html")
                .arg(QString::fromLatin1(kHosts[rng.bounded(int(std::size(kHosts)))]),
                     Words(rng, 1), Words(rng, 1))
                .arg(i);
        // Names have 2 to 5 words, since bounded(4) gives 0 to 3.
        auto* b = new CBookmark(url, Words(rng, 2 + rng.bounded(4)));
        b->Comment = Words(rng, rng.bounded(8));
        b->Description = Words(rng, rng.bounded(12));
        b->Tags = CTags(&tags);
        // Zero to two tags, each with an id from 1 to 30.
        for (int t = rng.bounded(3); t > 0; --t)
            b->Tags.Add(1 + rng.bounded(30));
        // Added within the last 3650 days, minus a fraction of a day. Roughly 30 of 3650 days,
        // under one percent, fall in the 30-day search.
        b->DateAdded = now.AddDays(-rng.bounded(3650) - rng.generateDouble());
        b->Rating = rng.bounded(11);
        // Folder by folder, as a file is read: 500 bookmarks to each of the 200 folders.
        CFolder* folder = leaves.at(i * leaves.size() / kBookmarks);
        folder->AddBookmark(b);
        // Counts exactly the fields written to the line below, so the finder and grep see the same
        // text.
        chars += b->Name.size() + b->Url().size() + b->TagsText().size() + b->Description.size() +
                 b->Comment.size() + b->FolderPath().size();
        text << b->Name << ' ' << b->Url() << ' ' << b->TagsText() << ' ' << b->Description << ' '
             << b->Comment << ' ' << b->FolderPath() << '\n';
    }
    // Flushed and closed before any grep run reads the file.
    text.flush();
    textFile.close();

    CFindHost host;
    host.Root = &root;
    host.Trash = &trash;
    host.Results = &results;

    // Median wall and processor times of kRuns runs of a task.
    struct Timing {
        double wallMs;
        double cpuMs;
    };
    // The processor clock is a parameter: the finder runs use this thread's time, and the grep
    // runs use finished children's time.
    auto measure = [&](auto&& task, auto&& cpuClock) {
        std::vector<double> wall;
        std::vector<double> cpu;
        for (int r = 0; r < kRuns; ++r) {
            QElapsedTimer timer;
            const double c0 = cpuClock();
            timer.start();
            task();
            wall.push_back(double(timer.nsecsElapsed()) / 1e6);
            cpu.push_back(cpuClock() - c0);
        }
        return Timing{Median(wall), Median(cpu)};
    };

    CBookmarkFinder twoWords;
    twoWords.Text = QStringLiteral("kernel guide");
    int foundWords = 0;
    const Timing words = measure([&] { foundWords = twoWords.FindAll(host, true); }, ThreadCpuMs);
    // Times matching alone, without the rest of FindAll, on the same finder.
    const Timing matching = measure([&] { (void)twoWords.CollectMatches(host); }, ThreadCpuMs);

    // A ready-made date search computed from the same now as the dates above.
    CBookmarkFinder dates = CBookmarkFinder::ReadyMade(ReadyMadeSearch::Added30Days, now);
    int foundDates = 0;
    const Timing range = measure([&] { foundDates = dates.FindAll(host, true); }, ThreadCpuMs);

    // grep -ci for the same two words over the same texts (lines with either word).
    QString grepCount;
    bool grepRan = true;
    const Timing grep = measure(
        [&] {
            QProcess process;
            process.start(QStringLiteral("grep"),
                          {QStringLiteral("-ci"), QStringLiteral("-e"), QStringLiteral("kernel"),
                           QStringLiteral("-e"), QStringLiteral("guide"), textPath});
            // Once any run fails to finish within 60 s, grepRan stays false for the rest.
            grepRan = grepRan && process.waitForFinished(60000);
            // -c prints the number of matching lines and -i ignores case. The two -e patterns
            // match a line with either word, while the finder requires both, so the counts differ.
            grepCount = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
        },
        ChildrenCpuMs);

    std::printf("bookmarks: %d, %lld characters in the searched fields\n", kBookmarks,
                static_cast<long long>(chars));
    std::printf("%-44s %9s %9s\n", "", "wall ms", "cpu ms");
    std::printf("%-44s %9.2f %9.2f  (%d found)\n", "find all, two words (all required)",
                words.wallMs, words.cpuMs, foundWords);
    std::printf("%-44s %9.2f %9.2f\n", "  of which matching", matching.wallMs, matching.cpuMs);
    std::printf("%-44s %9.2f %9.2f  (%d found)\n", "find all, added in the last 30 days",
                range.wallMs, range.cpuMs, foundDates);
    if (grepRan) {
        std::printf("%-44s %9.2f %9.2f  (%s lines)\n", "grep -ci, either word (process included)",
                    grep.wallMs, grep.cpuMs, qPrintable(grepCount));
        // A ratio of medians, for wall time and for processor time separately.
        std::printf("two-word search / grep: %.2f wall, %.2f cpu (target: under 3)\n",
                    words.wallMs / grep.wallMs, words.cpuMs / grep.cpuMs);
    } else {
        std::printf("grep did not run\n");
    }
    std::printf("target for the two-word search: under 50 ms\n");
    results.ClearResults();
    return 0;
}
