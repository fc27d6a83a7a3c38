// Builds a bookmark tree of 100,000 bookmarks in 1,000 folders, sorts every folder by name and
// by date, fills and queries the URL index, and prints the times and the peak memory.

#include "store/Bookmark.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"

#include <QElapsedTimer>
#include <QString>

#include <sys/resource.h>

#include <cstdio>
#include <random>

namespace {

// These two counts give the 100,000 bookmarks. The labels "1,000 folders" and "move 900" in the
// reports below hold only for these values.
constexpr int kFolders = 1000;
constexpr int kPerFolder = 100;

// Words differ in case and include accented and non-ASCII letters, so the name sort compares keys
// that differ in case and accent.
const char* const kWords[] = {"alpha",  "Bravo",    "charlie", "Delta",  "echo",    "Foxtrot",
                              "golf",   "Hotel",    "india",   "Juliet", "kilo",    "Lima",
                              "mike",   "November", "oscar",   "Papa",   "quebec",  "Romeo",
                              "sierra", "Tango",    "uniform", "Victor", "whiskey", "X-ray",
                              "yankee", "Zulu",     "Ärger",   "éclair", "Øresund", "straße"};

// On Linux, getrusage gives ru_maxrss in kilobytes, and callers divide by 1024 for MB. It is a
// peak, so a later report never shows less than an earlier one.
long PeakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Adds user and system time for the whole process, in milliseconds. For example, 2 s of seconds
// plus 500,000 us of microseconds gives 2000 + 500 = 2500 ms.
double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The processor-time reading at the previous report, so that each report prints only the time
// spent since then.
double g_cpuMark = 0;

// Wall time and processor time (the machine may be busy with other work), and the peak memory.
void Report(const char* what, QElapsedTimer& timer) {
    // The clock is read before printing, and the mark and timer are reset after. The cost of
    // printf itself therefore falls into the next phase's wall time.
    const double cpu = CpuMs();
    std::printf("%-44s %8.1f ms wall %8.1f ms cpu   peak %6.1f MB\n", what,
                double(timer.nsecsElapsed()) / 1e6, cpu - g_cpuMark, double(PeakKb()) / 1024.0);
    g_cpuMark = cpu;
    timer.restart();
}

} // namespace

int main() {
    // A fixed seed makes every run build the same tree, names, dates and duplicates.
    std::mt19937 random(12345);
    auto word = [&] { return QString::fromUtf8(kWords[random() % std::size(kWords)]); };
    std::printf("baseline peak %.1f MB\n", double(PeakKb()) / 1024.0);

    QElapsedTimer total;
    total.start();
    QElapsedTimer timer;
    timer.start();
    g_cpuMark = CpuMs();
    const double cpuStart = g_cpuMark;

    CBookmarkUrls index;
    auto* root = new CFolder(QStringLiteral("Bookmarks"));
    // The index is set on the root before any folder or bookmark is added, and the first report
    // counts index filling as part of the build.
    root->SetUrlIndex(&index);
    for (int f = 0; f < kFolders; ++f) {
        auto* folder = new CFolder(QStringLiteral("Folder %1").arg(f));
        root->AddFolder(folder);
        for (int b = 0; b < kPerFolder; ++b) {
            // About one URL in twenty occurs more than once in the tree.
            const unsigned site = random() % 1000000;
            auto* item = new CBookmark(
                QStringLiteral("https://www.site%1.example.com/articles/%2/index.html")
                    .arg(site)
                    .arg(site % 97),
                word() + QLatin1Char(' ') + word() + QLatin1Char(' ') +
                    QString::number(random() % 1000));
            // Day values run from 36000.000 to 44999.999 in steps of 0.001, so equal dates are
            // rare and the date sort has few ties.
            item->DateAdded = COleDateTime(36000.0 + double(random() % 9000000) / 1000.0);
            item->Comment = QStringLiteral("A comment\nwith a second line");
            folder->AddBookmark(item);
        }
    }
    Report("build tree + index (AddBookmark)", timer);

    for (CFolder* folder : root->Folders)
        folder->SortBookmarks(CBookmark::CompareFunc(BookmarkColumn::Name, true));
    Report("sort 1,000 folders by name", timer);

    for (CFolder* folder : root->Folders)
        folder->SortBookmarks(CBookmark::CompareFunc(BookmarkColumn::Added, false));
    Report("sort 1,000 folders by date (descending)", timer);

    // One folder above the quick sort threshold, sorted by name.
    auto* big = root->Folders.first();
    // All 100 bookmarks of each of folders 1 to 9 go into folder 0, which then holds 100 + 9 × 100
    // = 1,000.
    for (int i = 1; i < 10; ++i)
        root->Folders.at(i)->RemoveBookmarks(0, kPerFolder, big);
    big->SortBookmarks(CBookmark::CompareFunc(BookmarkColumn::Name, true));
    Report("move 900 + quick sort a folder of 1,000", timer);

    {
        // This is a second index, separate from the one the tree uses. Report runs inside the
        // block, so the time to destroy it is charged to the lookup phase.
        CBookmarkUrls fresh;
        fresh.IndexFolder(root, true);
        Report("IndexFolder of the whole tree", timer);
    }

    // Each bookmark adds the size of the array found for its URL. A URL shared by several
    // bookmarks is counted again for each of them.
    qsizetype found = 0;
    for (CFolder* folder : root->Folders)
        for (CBookmark* item : folder->Bookmarks)
            if (const auto* array = index.Lookup(item->Url()))
                found += array->size();
    Report("Lookup of every URL (100,000)", timer);

    int bookmarked = 0;
    // The probes use the tree's URL pattern for sites 0 to 99,999. Only bookmarks whose drawn site
    // fell below 100,000, roughly one in ten, can match.
    for (int i = 0; i < 100000; ++i)
        bookmarked += index.IsBookmarked(
            QStringLiteral("https://www.site%1.example.com/articles/%2/index.html")
                .arg(i)
                .arg(i % 97),
            false);
    Report("IsBookmarked of 100,000 URLs", timer);

    int groups = 0;
    qsizetype inGroups = 0;
    {
        // As with the fresh index above, the checker is destroyed after its report, so that cost
        // falls into the SetUrl phase.
        CDuplicateURLChecker checker(root);
        checker.StartWalk();
        while (const auto* group = checker.NextGroup()) {
            ++groups;
            inGroups += group->size();
        }
        Report("duplicate check (own index + NextGroup)", timer);
    }

    // Every URL gains a trailing '/', so each one changes to a URL not present before.
    for (CFolder* folder : root->Folders)
        for (CBookmark* item : folder->Bookmarks)
            item->SetUrl(item->Url() + QLatin1Char('/'));
    Report("SetUrl of every bookmark", timer);

    // The trash shares the tree's index, so bookmarks deleted into it stay in the same index.
    CTrashFolder trash;
    trash.SetUrlIndex(&index);
    root->Folders.at(500)->Delete(&trash);
    Report("delete a folder to the trash", timer);

    // The remaining tree is deleted first, then the trash contents. The final line prints what the
    // index still holds after both.
    root->Delete(nullptr);
    trash.RemoveContents(nullptr);
    Report("delete the whole tree", timer);

    std::printf("\nURLs %lld found, %d of 100,000 bookmarked, %d duplicate groups holding %lld "
                "bookmarks, index left %lld\n",
                (long long)found, bookmarked, groups, (long long)inGroups,
                (long long)index.GetBookmarkCount());
    std::printf("total %.1f ms wall, %.1f ms cpu, peak memory %.1f MB\n",
                double(total.nsecsElapsed()) / 1e6, CpuMs() - cpuStart, double(PeakKb()) / 1024.0);
    return 0;
}
