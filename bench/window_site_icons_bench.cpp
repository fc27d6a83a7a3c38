// One folder of 100,000 bookmarks in the real main window (offscreen), shown with and without
// site icons: the time to show the folder and to scroll through it page by page, and the memory
// the icons add (the in-memory memo of the window and the icon cache's database). Every host of
// the folder has its own icon in the cache (a distinct image per host).
#include "BenchDocument.h"
#include "BenchMemory.h"

#include "app/IniSettingsStore.h"
#include "app/OptionsSheet.h"
#include "iconimage/QtIconDecoder.h"
#include "siteicons/SiteIconCache.h"
#include "store/Bookmark.h"
#include "ui/MainWindow.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/SiteIcons.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Elapsed time in milliseconds, kept fractional from the nanosecond count.
double Ms(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

void Paint(CBookmarkList& list) {
    // repaint paints the viewport at once. The following processEvents handles what the paint
    // posted, such as icon requests.
    list.viewport()->repaint();
    QCoreApplication::processEvents();
}

struct Figures {
    double showMs = 0;
    double scrollMs = 0;
    long rssKb = 0;
};

// Shows the folder (best of three), then pages through the first 200 screens of it.
Figures Measure(CBookmarkList& list, CFolder* big, CFolder* small) {
    Figures f;
    // Starts high so the first of the three rounds always replaces it.
    f.showMs = 1e9;
    for (int i = 0; i < 3; ++i) {
        // Showing the small folder first makes every timed show a real switch to big.
        list.ShowFolder(small);
        Paint(list);
        QElapsedTimer t;
        t.start();
        list.ShowFolder(big);
        Paint(list);
        f.showMs = std::min(f.showMs, Ms(t));
    }
    QScrollBar* bar = list.verticalScrollBar();
    QElapsedTimer t;
    t.start();
    for (int page = 0; page < 200; ++page) {
        // Clamped to maximum, so once the bottom is reached the remaining pages repaint the last
        // screen.
        bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep()));
        Paint(list);
    }
    f.scrollMs = Ms(t);
    // Back to the top so the next Measure starts from the same position. The memory reading comes
    // after the paging, so it includes whatever icons the paging loaded.
    bar->setValue(0);
    f.rssKb = bench::CurrentRssKb();
    return f;
}

QByteArray Png(int side, int seed) {
    QImage image(side, side, QImage::Format_ARGB32);
    // The hue steps by 37 per seed, for example seed 5 gives 185. Because 37 and 360 share no
    // factor, colours repeat only every 360 seeds, and the drawn digit repeats every 10.
    image.fill(QColor::fromHsv(seed * 37 % 360, 200, 200));
    QPainter(&image).drawText(image.rect(), Qt::AlignCenter, QString::number(seed % 10));
    return CQtIconDecoder::ScaledPng(image, side);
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
    // big is the first subfolder of the first folder, and small is that first folder itself.
    CFolder* big = doc.FirstRoot()->Folders.first()->Folders.first();
    CFolder* small = doc.FirstRoot()->Folders.first();
    big->SortBookmarks();

    // An icon for every host of the folder (the pages' own), stored as the sources store them.
    auto cache = std::make_shared<CSiteIconCache>();
    const QString cachePath = dir.filePath(QStringLiteral("site-icons.sqlite"));
    cache->Open(cachePath);
    // A limit of 256 MiB, written as 256 shifted left by 20 bits.
    cache->SetLimit(qint64(256) << 20);
    QSet<QString> hosts;
    QElapsedTimer fill;
    fill.start();
    int stored = 0;
    for (const CBookmark* b : big->Bookmarks) {
        const QString host = QUrl(b->Url()).host();
        // One Put per distinct non-empty host. stored both counts the Puts and seeds the image, so
        // each host gets a different image.
        if (host.isEmpty() || hosts.contains(host))
            continue;
        hosts.insert(host);
        cache->Put(b->Url(), {Png(16, stored), Png(32, stored)}, ESiteIconSource::BrowserStore);
        ++stored;
    }
    const double fillMs = Ms(fill);
    std::printf("one folder of %lld bookmarks on %d hosts; %d icons stored in %.0f ms; cache "
                "database %.1f MiB (%lld bytes of images)\n",
                qlonglong(big->Bookmarks.size()), int(hosts.size()), stored, fillMs,
                QFileInfo(cachePath).size() / 1048576.0, qlonglong(cache->TotalBytes()));

    CMainWindowServices plain;
    plain.Store = &store;
    plain.Options = &options;
    plain.TrayAvailable = [] { return false; };
    Figures without, with;
    long baseKb = 0;
    {
        // Each window lives in its own scope and is destroyed before the next is built, so the two
        // memory readings do not overlap. baseKb is taken after the small folder is shown.
        CMainWindow frame(doc, plain);
        frame.resize(1280, 900);
        frame.show();
        CBookmarkList& list = *frame.ListView();
        list.ShowFolder(small);
        Paint(list);
        baseKb = bench::CurrentRssKb();
        without = Measure(list, big, small);
    }
    CSiteIcons icons(cache);
    // A copy of the plain services with only the site icons added, so the two windows differ in
    // nothing else.
    CMainWindowServices withIcons = plain;
    withIcons.SiteIcons = &icons;
    {
        CMainWindow frame(doc, withIcons);
        frame.resize(1280, 900);
        frame.show();
        CBookmarkList& list = *frame.ListView();
        list.ShowFolder(small);
        Paint(list);
        with = Measure(list, big, small);
        std::printf("icons held in memory: %d rows, %d distinct images (memo bound %d rows)\n",
                    icons.MemoRows(), icons.MemoImages(), CSiteIcons::kMemoRows);
    }
    std::printf("show the folder: %.1f ms without icons, %.1f ms with (%.2f times)\n",
                without.showMs, with.showMs, with.showMs / std::max(0.001, without.showMs));
    std::printf("page through 200 screens: %.1f ms without icons, %.1f ms with (%.2f times)\n",
                without.scrollMs, with.scrollMs, with.scrollMs / std::max(0.001, without.scrollMs));
    std::printf("memory after showing: %ld KiB without icons, %ld KiB with (+%ld KiB over the "
                "window without icons; started at %ld KiB)\n",
                without.rssKb, with.rssKb, with.rssKb - without.rssKb, baseKb);
    return 0;
}
