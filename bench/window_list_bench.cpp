// One folder of 100,000 bookmarks in the real main window (offscreen): the time to show the
// folder in the bookmark list, to sort it by a header click (Name, then Last Visit), to scroll
// to the end, and the memory the list adds; next to the model's own sort of the same array
// (CFolder::SortBookmarks from the same starting order), measured in the same run.
#include "BenchDocument.h"

#include "app/IniSettingsStore.h"
#include "app/OptionsSheet.h"
#include "ui/MainWindow.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/BookmarkListModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Resident memory now, in kB.
long RssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

double Ms(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

// Paints the list now and lets the event loop run once.
void Paint(CBookmarkList& list) {
    list.viewport()->repaint();
    QCoreApplication::processEvents();
}

// A left click as the mouse makes it.
void Click(QWidget* widget, const QPoint& at) {
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

QPoint HeaderPoint(const CBookmarkList& list, int column) {
    const QHeaderView* h = list.header();
    return {h->sectionViewportPosition(column) + std::min(20, h->sectionSize(column) / 2),
            h->height() / 2};
}

// The model's sort of the folder from the given order, best of three; the order is put back.
double ModelSortMs(CFolder& folder, const QList<CBookmark*>& from, int column, bool ascending) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        folder.Bookmarks = from;
        folder.Bookmarks.detach();
        QElapsedTimer t;
        t.start();
        folder.SortBookmarks(CBookmark::CompareFunc(column, ascending));
        best = std::min(best, Ms(t));
    }
    folder.Bookmarks = from;
    return best;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int count = 100000;
    QTemporaryDir dir;
    CIniSettingsStore store(dir.filePath(QStringLiteral("settings.ini")));
    COptionsSheet options(store, false);
    options.Load();
    CDocumentServices ds;
    ds.Options = &options;
    CBookmarkDocument doc(ds);
    bench::Fill(doc, count, 1);
    CFolder* big = doc.FirstRoot()->Folders.first()->Folders.first();
    CFolder* small = doc.FirstRoot()->Folders.first();
    std::printf("one folder of %lld bookmarks\n", qlonglong(big->Bookmarks.size()));

    CMainWindowServices fs;
    fs.Store = &store;
    fs.Options = &options;
    fs.TrayAvailable = [] { return false; };
    CMainWindow frame(doc, fs);
    frame.resize(1280, 900);
    frame.show();
    CBookmarkList& list = *frame.ListView();
    list.ShowFolder(small);
    Paint(list);
    const long before = RssKb();

    // The folder in its stored order (name, ascending), as a saved file keeps it.
    big->SortBookmarks();
    const QList<CBookmark*> byName = big->Bookmarks;
    QElapsedTimer t;
    t.start();
    list.ShowFolder(big);
    Paint(list);
    const double showMs = Ms(t);
    // Shown again (the list knows the folder is in order): best of three.
    double againMs = 1e9;
    for (int i = 0; i < 3; ++i) {
        list.ShowFolder(small);
        Paint(list);
        t.restart();
        list.ShowFolder(big);
        Paint(list);
        againMs = std::min(againMs, Ms(t));
    }
    const double checkMs = [&] {
        QElapsedTimer c;
        c.start();
        CBookmarkListModel::IsSorted(big);
        return Ms(c);
    }();
    list.ShowFolder(small);
    Paint(list);

    // A folder not yet in its stored order is sorted when first shown.
    QList<CBookmark*> shuffled = byName;
    std::reverse(shuffled.begin(), shuffled.end());
    std::rotate(shuffled.begin(), shuffled.begin() + count / 3, shuffled.end());
    big->Bookmarks = shuffled;
    const double firstShowSortMs = ModelSortMs(*big, shuffled, big->SortColumn, true);
    big->Bookmarks = shuffled;
    t.restart();
    list.ShowFolder(big);
    Paint(list);
    const double firstShowMs = Ms(t);
    std::printf("show the folder (in its stored order), first time: %.1f ms, of which %.1f ms "
                "checking the order; shown again: %.1f ms (target under 100 ms)\n",
                showMs, checkMs, againMs);
    std::printf("show the folder first (sorted by name on the way): %.1f ms; the model's sort "
                "of it alone: %.1f ms\n",
                firstShowMs, firstShowSortMs);

    // Header clicks: Name (the current column: reverses), then Last Visit (ascending).
    const struct {
        const char* name;
        int column;
    } clicks[] = {{"Name", BookmarkColumn::Name}, {"Last Visit", BookmarkColumn::LastVisit}};
    for (const auto& click : clicks) {
        const QList<CBookmark*> from = big->Bookmarks;
        const int previousColumn = list.SortColumn();
        const bool previousAscending = list.ActiveLayout().IsAscending(click.column);
        const bool ascending = click.column == previousColumn ? !previousAscending : true;
        const double modelMs = ModelSortMs(*big, from, click.column, ascending);
        // The same click three times from the same state: the order, the sort column and the
        // column's remembered direction as they were.
        double clickMs = 1e9;
        for (int i = 0; i < 3; ++i) {
            big->Bookmarks = from;
            list.ListModel()->Refresh();
            list.ToggleSortDirection(previousColumn == click.column ? click.column
                                                                    : previousColumn);
            list.ActiveLayout().SetAscending(click.column, previousAscending);
            Paint(list);
            t.restart();
            Click(list.header()->viewport(), HeaderPoint(list, click.column));
            Paint(list);
            clickMs = std::min(clickMs, Ms(t));
        }
        std::printf("header click %s (%s), painted: %.1f ms; model sort of the same array: %.1f "
                    "ms (%.2f x; target 1.3 x) (best of 3 each)\n",
                    click.name, ascending ? "ascending" : "descending", clickMs, modelMs,
                    clickMs / modelMs);
        if (big->SortColumn != click.column || big->SortAscending != ascending)
            std::printf("  (the folder is not sorted as clicked!)\n");
    }
    // One repaint of the visible rows, for comparison.
    t.restart();
    for (int i = 0; i < 10; ++i)
        Paint(list);
    std::printf("one repaint of the visible rows: %.1f ms\n", Ms(t) / 10);

    t.restart();
    list.scrollToBottom();
    Paint(list);
    const double scrollMs = Ms(t);
    std::printf("scroll to the end: %.1f ms (last row shown: %s)\n", scrollMs,
                list.indexAt(QPoint(5, list.viewport()->height() - 5)).row() ==
                        list.ListModel()->rowCount() - 1
                    ? "yes"
                    : "no");
    t.restart();
    for (int i = 0; i < 20; ++i) {
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum() * i / 19);
        Paint(list);
    }
    std::printf("20 jumps through the list, each painted: %.1f ms\n", Ms(t));

    const long after = RssKb();
    std::printf("memory added by the list: %.1f MB (target under 20 MB); peak of the process: "
                "%.0f MB\n",
                (after - before) / 1024.0, bench::PeakKb() / 1024.0);
    frame.hide();
    return 0;
}
