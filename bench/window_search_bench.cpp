// The find box of the real window (offscreen) over 100,000 bookmarks in 1,000 folders: for each
// keystroke of a few words, the time from the key to the Search Results folder shown in the
// list with its rows painted (of which the paint), and, in the same run, the finder alone on the
// same text (the matches collected, and a Find All into Search Results with no panes, from the
// results the window started from). The typing pause of 275 ms is set to 0 here so that only
// work is timed; a user sees the results that pause later. Each timed step starts with cold
// caches, as a keystroke after a pause does. Each figure is the best of five rounds.
#include "BenchDocument.h"
#include "app/IniSettingsStore.h"
#include "app/OptionsSheet.h"
#include "search/BookmarkFinder.h"
#include "store/BookmarkDocument.h"
#include "store/SearchResultsFolder.h"
#include "ui/MainWindow.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/FolderTree.h"
#include "ui/search/FindBar.h"
#include "ui/search/HistoryCombo.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

struct Figures {
    double windowMs = 1e9;
    double paintMs = 0; // of the best window time: what follows the search (mostly painting)
    double collectMs = 1e9;
    double findAllMs = 1e9;
    int found = 0;
    int rows = 0;
};

// Every timed step starts with the caches holding none of the bookmarks, as after a pause in
// the user's typing: otherwise whichever step runs right after another over the same
// bookmarks finds them warm, and the comparison measures the order of the steps.
void EvictCaches() {
    static std::vector<char> sweep(std::size_t(128) << 20, 1);
    for (std::size_t i = 0; i < sweep.size(); i += 64)
        sweep[i] = char(sweep[i] + 1);
}

// Lets the window finish what it has to do: posted events, the view's delayed layout and the
// painting of every widget that changed (three passes leave nothing to paint).
void Settle() {
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
}

void Key(QWidget* target, QChar c) {
    const int key = c == u' ' ? Qt::Key_Space : int(c.toUpper().unicode());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int count = 100000;
    QTemporaryDir dir;
    CIniSettingsStore store(dir.filePath(QStringLiteral("settings.ini")));
    store.WriteInt(QStringLiteral("Settings"), QStringLiteral("FindBarAutoFind"), 1);
    store.WriteInt(QStringLiteral("Settings"), QStringLiteral("FindBarBeep"), 0);
    COptionsSheet options(store, false);
    options.Load();
    CDocumentServices ds;
    ds.Options = &options;
    CBookmarkDocument doc(ds);
    bench::Fill(doc, count, 1000);
    CFolder* mine = doc.FirstRoot()->Folders.first();
    doc.SetCurrentFolder(mine->Folders.first());
    // Rare words: one bookmark's name gets "zephyr", another "quartz".
    int serial = 0;
    for (CFolder* folder : mine->Folders) {
        for (CBookmark* b : folder->Bookmarks) {
            if (serial == 4242)
                b->Name += QStringLiteral(" zephyr");
            if (serial % 10000 == 17)
                b->Name += QStringLiteral(" quartz");
            ++serial;
        }
    }

    CMainWindowServices fs;
    fs.Store = &store;
    fs.Options = &options;
    fs.TrayAvailable = [] { return false; };
    CMainWindow frame(doc, fs);
    frame.resize(1200, 800);
    frame.SetBarVisible(Bars::FindBar, true);
    frame.show();
    doc.ContentsChanged(2);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    CFindBar* bar = frame.FindBar();
    CBookmarkList* list = frame.ListView();
    bar->TypingTimer()->setInterval(0);
    QWidget* box = bar->Box();
    box->setFocus();

    CFindHost plain;
    plain.Root = doc.FirstRoot();
    plain.Trash = &doc.Trash();
    plain.Results = &doc.SearchResults();

    // Words given on the command line replace the usual ones (one round then).
    QStringList words = {QStringLiteral("garden"), QStringLiteral("zephyr"),
                         QStringLiteral("quartz"), QStringLiteral("kernel docs")};
    int rounds = 5;
    if (argc > 1) {
        words.clear();
        for (int i = 1; i < argc; ++i)
            words << QString::fromLocal8Bit(argv[i]);
        rounds = 1;
    }
    std::printf("%d bookmarks in 1,000 folders; window 1200 x 800, offscreen; best of %d "
                "rounds\n",
                count, rounds);
    std::map<QString, Figures> figures;
    for (int round = 0; round < rounds; ++round) {
        for (const QString& word : words) {
            // Each word is typed into an empty box.
            bar->Box()->SetText(QString());
            frame.FolderTree()->SelectFolder(mine->Folders.first());
            Settle();
            for (qsizetype i = 0; i < word.size(); ++i) {
                const QString text = word.left(i + 1);
                Figures& f = figures[text];
                // What Search Results held before the keystroke: the finder alone starts from
                // the same (a Find All empties the results it replaces).
                const QList<CBookmark*> before = doc.SearchResults().Bookmarks;
                EvictCaches();
                QElapsedTimer clock;
                clock.start();
                Key(box, word.at(i));
                // The search runs when the (zero) typing pause ends; a space runs none.
                const bool searches = !text.endsWith(u' ');
                while (bar->TypingTimer()->isActive())
                    QCoreApplication::processEvents();
                const double searchedMs = clock.nsecsElapsed() / 1e6;
                Settle(); // shown: the list, the tree and the bars painted
                const double ms = clock.nsecsElapsed() / 1e6;
                if (!searches)
                    continue;
                if ((list->Folder() == &doc.SearchResults() ||
                     doc.SearchResults().Bookmarks.isEmpty()) &&
                    ms < f.windowMs) {
                    f.windowMs = ms;
                    f.paintMs = ms - searchedMs;
                }
                f.rows = list->model() ? list->model()->rowCount() : 0;

                // The finder alone, the list showing another folder meanwhile.
                CBookmarkFinder finder;
                finder.Text = text;
                EvictCaches();
                clock.restart();
                const QList<CBookmark*> matches = finder.CollectMatches(plain);
                f.collectMs = std::min(f.collectMs, clock.nsecsElapsed() / 1e6);
                f.found = int(matches.size());
                list->ShowFolder(mine->Folders.first());
                doc.SearchResults().ClearResults();
                doc.SearchResults().AddResults(before);
                EvictCaches();
                clock.restart();
                finder.FindAll(plain, true);
                f.findAllMs = std::min(f.findAllMs, clock.nsecsElapsed() / 1e6);
                // Back as the window had it, for the next keystroke.
                bar->FindAll();
                Settle();
            }
        }
    }
    std::printf("%-14s %8s %8s %11s %9s %11s %11s %8s\n", "typed", "found", "rows", "window ms",
                "paint ms", "collect ms", "FindAll ms", "ratio");
    double worst = 0;
    double worstRatio = 0;
    for (const QString& word : words) {
        for (qsizetype i = 0; i < word.size(); ++i) {
            const QString text = word.left(i + 1);
            if (text.endsWith(u' '))
                continue;
            const Figures& f = figures[text];
            const double ratio = f.windowMs / f.findAllMs;
            worst = std::max(worst, f.windowMs);
            worstRatio = std::max(worstRatio, ratio);
            std::printf("%-14s %8d %8d %11.1f %9.1f %11.1f %11.1f %8.2f\n",
                        qPrintable(QLatin1Char('"') + text + QLatin1Char('"')), f.found, f.rows,
                        f.windowMs, f.paintMs, f.collectMs, f.findAllMs, ratio);
        }
    }
    std::printf("slowest keystroke: %.1f ms (target under 100 ms); largest ratio window / "
                "finder FindAll: %.2f (target 1.5)\n",
                worst, worstRatio);
    return 0;
}
