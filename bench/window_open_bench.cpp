// Opens a bookmark file of 100,000 bookmarks in 1,000 folders in the real main window
// (offscreen) and prints the time from start until the window is shown with the folder tree
// filled and the current folder listed, next to the plain document read of the same file and
// the peak memory. Then times an automatic save of that document: how long the window's event
// loop is kept from running while the file is written.
#include "BenchDocument.h"

#include "app/IniSettingsStore.h"
#include "app/OptionsSheet.h"
#include "app/RecentFileList.h"
#include "ui/DocumentCommands.h"
#include "ui/MainWindow.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/FolderTree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

bool Listed(const CMainWindow& frame) {
    const QAbstractItemModel* tree = frame.FolderTree()->model();
    const QAbstractItemModel* list = frame.ListView()->model();
    return tree && tree->rowCount() > 0 && list && list->rowCount() > 0;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int count = 100000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.tsb"));
    {
        CBookmarkDocument doc;
        bench::Fill(doc, count, 1000);
        // The file opens on a folder that holds bookmarks.
        doc.SetCurrentFolder(doc.FirstRoot()->Folders.first()->Folders.first());
        QString error;
        if (!doc.WriteFile(path, 1, error)) {
            std::fprintf(stderr, "write failed: %s\n", qPrintable(error));
            return 1;
        }
    }
    std::printf("file: %d bookmarks in 1,000 folders, %.1f MB\n", count,
                QFileInfo(path).size() / 1e6);

    double plainMs = 1e9;
    for (int i = 0; i < 3; ++i) {
        CBookmarkDocument doc;
        QString error;
        QElapsedTimer t;
        t.start();
        doc.ReadFile(path, nullptr, nullptr, error);
        plainMs = std::min(plainMs, t.nsecsElapsed() / 1e6);
    }
    std::printf("plain document read (best of 3): %.0f ms\n", plainMs);

    CIniSettingsStore store(dir.filePath(QStringLiteral("settings.ini")));
    COptionsSheet options(store, false);
    options.Load();
    QElapsedTimer clock;
    clock.start();
    CDocumentServices ds;
    ds.Options = &options;
    CBookmarkDocument doc(ds);
    doc.NewFile();
    CMainWindowServices fs;
    fs.Store = &store;
    fs.Options = &options;
    fs.TrayAvailable = [] { return false; };
    CRecentFileList recent(store, nullptr);
    fs.RecentFiles = &recent;
    CMainWindow frame(doc, fs);
    CDocumentCommands* commands = frame.Features().Documents;
    const double frameMs = clock.nsecsElapsed() / 1e6;
    commands->OpenFile(path);
    const double openMs = clock.nsecsElapsed() / 1e6;
    frame.FirstShow();
    while (!Listed(frame) && clock.elapsed() < 60000)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const double shownMs = clock.nsecsElapsed() / 1e6;
    std::printf("window made: %.0f ms; file opened: %.0f ms; shown with tree and list filled: "
                "%.0f ms (%.2f x the plain read; target 1.5 x and under 1000 ms)\n",
                frameMs, openMs, shownMs, shownMs / plainMs);
    std::printf("folder tree rows at the top: %d, bookmarks listed: %d\n",
                frame.FolderTree()->model() ? frame.FolderTree()->model()->rowCount() : 0,
                frame.ListView()->model() ? frame.ListView()->model()->rowCount() : 0);
    std::printf("peak memory: %.0f MB (target under 300 MB)\n", bench::PeakKb() / 1024.0);

    // The automatic save: every gap between two turns of the event loop is a time the window
    // could not answer.
    for (int round = 0; round < 3; ++round) {
        doc.SetModified(true);
        QElapsedTimer save;
        save.start();
        frame.OnAutoSaveTimer();
        const double startMs = save.nsecsElapsed() / 1e6;
        double maxGap = startMs;
        QElapsedTimer gap;
        gap.start();
        while (frame.IsAutoSaveRunning() && save.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            maxGap = std::max(maxGap, gap.nsecsElapsed() / 1e6);
            gap.restart();
        }
        std::printf("automatic save %d: written in %.0f ms; window blocked at most %.0f ms "
                    "(archive made in %.0f ms; target at most 150 ms); modified after: %s\n",
                    round + 1, save.nsecsElapsed() / 1e6, maxGap, startMs,
                    doc.IsModified() ? "yes" : "no");
    }
    frame.hide();
    return 0;
}
