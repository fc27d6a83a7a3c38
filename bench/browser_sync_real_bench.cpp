// The first sync of a pair of 10,000 bookmarks in real browsers: our add-on in headless Chromium
// and Firefox ESR (addon/test/browser-driver.mjs, as the program tests run it), the real
// tesselbridge the browser starts and the real tesselbox under its own Xvfb. Both ways: the
// browser holding the bookmarks ("merge both" into an empty Tessel folder) and Tessel holding
// them (into an empty browser folder). Prints the time from tesselbox's start until the other
// side holds all of them, the memory of the browser's processes (with the add-on and
// tesselbridge) and of tesselbox before and after, and then how long one rename in the browser
// took to reach Tessel's saved file.
//
// Usage: bench_browser_sync_real_bench [chromium|firefox]   (both when not named)
// Needs Node.js with the driver's modules and the browsers (addon/test/setup.sh).

#include "../tests/programs/BrowserDriver.cpp"
#include "../tests/programs/ProgramTest.cpp"
#include "../tests/programs/XvfbServer.h"

#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"
#include "sync/SyncPairs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// The bookmarks are 100 folders of 100 each, 10,000 in all.
constexpr int kFolders = 100;
constexpr int kPerFolder = 100;
constexpr int kBookmarks = kFolders * kPerFolder;

// Resident memory in KiB of the processes below a process (not itself).
long TreeRssKb(qint64 top) {
    // Reads the status file of every numeric /proc entry for its parent id and VmRSS (in kB).
    // Processes whose status cannot be opened, for example ones that have just exited, are
    // skipped.
    QHash<qint64, qint64> parents;
    QHash<qint64, long> rss;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:"))
                parents.insert(pid, line.mid(5).trimmed().toLongLong());
            else if (line.startsWith("VmRSS:"))
                rss.insert(pid, line.mid(6).trimmed().split(' ').value(0).toLong());
        }
    }
    long total = 0;
    // For each process, walks up its parents for at most 64 steps, stopping at pid 1 or an unknown
    // parent (value 0). Its memory is added once if top is met. top itself is never added, because
    // the walk starts at its parent.
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        qint64 p = it.value();
        for (int depth = 0; p > 1 && depth < 64; ++depth, p = parents.value(p, 0))
            if (p == top) {
                total += rss.value(it.key());
                break;
            }
    }
    return total;
}

// Wraps the value in an array because QJsonDocument serialises only objects or arrays. A string
// "1" comes out as ["1"], which the driver commands take as their argument list.
QString Json(const QJsonValue& value) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

// The bookmarks below the folder named so in the file (-1 when it cannot be read now).
int CountIn(const QString& file, const QString& name) {
    // Reads the saved file afresh on each call, so it sees what tesselbox last wrote.
    CBookmarkDocument doc;
    QString error;
    // Gives -1 while the file cannot be read, for example while it is being rewritten; the poll
    // then simply tries again.
    if (!doc.ReadFile(file, nullptr, nullptr, error) || !doc.FirstRoot())
        return -1;
    // A depth-first search that returns the first folder with that name.
    std::function<CFolder*(CFolder*)> find = [&](CFolder* f) {
        if (f->Name == name)
            return f;
        for (CFolder* sub : f->Folders)
            if (CFolder* found = find(sub))
                return found;
        return static_cast<CFolder*>(nullptr);
    };
    // Counts the bookmarks in nested folders as well as the folder's own.
    std::function<int(const CFolder*)> count = [&](const CFolder* f) {
        int n = int(f->Bookmarks.size());
        for (const CFolder* sub : f->Folders)
            n += count(sub);
        return n;
    };
    const CFolder* bar = find(doc.FirstRoot());
    return bar ? count(bar) : -1;
}

// Polls every 100 ms without processing events, blocking the thread, and returns false once
// timeoutMs has passed.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(100);
    }
    return true;
}

void Run(const programs::BrowserCase& browser, bool browserHolds) {
    const char* way = browserHolds ? "the browser to Tessel" : "Tessel to the browser";
    // Each run gets its own display server, stopped when x goes out of scope at the end of Run.
    programs::Xvfb x(QStringLiteral("1024x768x24"));
    QTemporaryDir dir;
    const auto [config, runtime] = programs::MakeUserFolders(dir.path());
    const QString home = dir.path() + QStringLiteral("/home");
    const QString profile = dir.path() + QStringLiteral("/profile");
    QDir().mkpath(home);
    QDir().mkpath(profile);
    const QString settings = config + QStringLiteral("/Ombrix/Tessel/settings.ini");
    const QString file = dir.path() + QStringLiteral("/sync.tsb");
    quint64 barId = 0;
    {
        CBookmarkDocument doc;
        doc.NewFile();
        auto* bar = new CFolder(QStringLiteral("Bar"));
        doc.CurrentFolder()->AddFolder(bar);
        // When the browser holds the bookmarks, Bar is written empty.
        if (!browserHolds)
            for (int f = 0; f < kFolders; ++f) {
                auto* folder = new CFolder(QStringLiteral("Folder %1").arg(f));
                bar->AddFolder(folder);
                for (int i = 0; i < kPerFolder; ++i)
                    folder->AddBookmark(
                        new CBookmark(QStringLiteral("https://example.org/%1/%2").arg(f).arg(i),
                                      QStringLiteral("Page %1 of folder %2").arg(i).arg(f)));
            }
        // The current folder is set to Bar before the file is written.
        doc.SetCurrentFolder(bar);
        // Bar's Uid is kept so the pair can name it.
        barId = bar->Uid;
        QString error;
        if (!doc.WriteFile(file, 1, error)) {
            std::printf("%s: cannot write the file: %s\n", browser.test, qPrintable(error));
            return;
        }
    }
    programs::WriteRecentFileStart(settings, file);
    const QProcessEnvironment env = programs::DesktopEnvironment(x.display, config, runtime, home);
    QString error;
    if (!programs::InstallHostFor(browser, profile, env, &error)) {
        std::printf("%s: %s\n", browser.test, qPrintable(error));
        return;
    }
    // Each browser has its own id for the bookmark bar: "1" in Chromium and "toolbar_____" in
    // Firefox.
    const bool chromium = QLatin1String(browser.name) == QLatin1String("chromium");
    const QString barInBrowser = chromium ? QStringLiteral("1") : QStringLiteral("toolbar_____");
    programs::BrowserDriver driver;
    QString answer;
    if (!driver.Start(browser, profile, env, answer)) {
        std::printf("%s: the browser did not start: %s\n", browser.test, qPrintable(answer));
        return;
    }
    const QString folder = runtime + QStringLiteral("/tessel");
    // Waits up to 30 s for exactly one bridge socket, then goes on even if none appeared.
    WaitUntil([&] { return programs::BridgeSockets(folder).size() == 1; }, 30000);
    if (browserHolds) {
        // A folder at a time: each command stays within the driver's time limit.
        QElapsedTimer fill;
        fill.start();
        int made = 0;
        // One command per folder creates 100 bookmarks for folder f. Answers of the form "ok N"
        // add N to the count, and any other answer adds 0.
        for (int f = 0; f < kFolders; ++f) {
            const QString line = driver.Command(
                QStringLiteral("fill %1 1 %2 %3").arg(barInBrowser).arg(kPerFolder).arg(f), 120000);
            made += line.startsWith(QLatin1String("ok ")) ? line.mid(3).toInt() : 0;
        }
        std::printf("%s: %d bookmarks made in the browser in %lld ms\n", browser.test, made,
                    static_cast<long long>(fill.elapsed()));
    }
    // An answer of the form ok "id" yields the id, with the prefix and the closing quote removed.
    // Any other answer gives an empty profile.
    const QString profileId = [&] {
        const QString line = driver.Command(QStringLiteral("profile"));
        return line.startsWith(QLatin1String("ok \"")) ? line.mid(4).chopped(1) : QString();
    }();
    BrowserSync::SPair pair;
    pair.Id = QStringLiteral("pair-1");
    pair.TesselFolder = barId;
    pair.TesselPath = QStringLiteral("/Bar");
    pair.Profile = profileId;
    pair.BrowserFolder = barInBrowser;
    // The pair is saved before tesselbox starts, so it can be loaded at the start.
    BrowserSync::SavePairs(BrowserSync::PairsFileBeside(settings), {pair});

    // The browser's processes, including the add-on host and tesselbridge, run below the driver's
    // process and are summed from it.
    const qint64 driverPid = driver.ProcessId();
    const long browserBefore = TreeRssKb(driverPid);
    QProcess box;
    box.setProcessEnvironment(env);
    QElapsedTimer clock;
    // The clock starts just before tesselbox does, so the time includes its start-up.
    clock.start();
    box.start(programs::Program(QStringLiteral("tesselbox")), {});
    box.waitForStarted(20000);
    // Reads tesselbox's own VmRSS, giving 0 when its status cannot be read.
    const auto boxRss = [&] {
        QFile s(QStringLiteral("/proc/%1/status").arg(box.processId()));
        long kb = 0;
        if (s.open(QIODevice::ReadOnly))
            for (const QByteArray& l : s.readAll().split('\n'))
                if (l.startsWith("VmRSS:"))
                    kb = l.mid(6).trimmed().split(' ').value(0).toLong();
        return kb;
    };
    bool done = false;
    if (browserHolds) {
        // Done when the saved file holds all 10,000 bookmarks under Bar. This measures the time
        // until they are saved, not merely received, with a limit of 10 minutes.
        done =
            WaitUntil([&] { return CountIn(file, QStringLiteral("Bar")) == kBookmarks; }, 600000);
    } else {
        done = WaitUntil(
            [&] {
                // Counts occurrences of the URL prefix in the subtree answer, so one bookmark
                // matched through several fields could push the count up; hence the comparison
                // with >=.
                const QString line = driver.Command(
                    QStringLiteral("bookmarks getSubTree ") + Json(barInBrowser), 120000);
                return line.count(QStringLiteral("https://example.org/")) >= kBookmarks;
            },
            600000);
    }
    const qint64 first = clock.elapsed();
    // Kilobytes are turned into MiB by integer division, so the figures are rounded down.
    std::printf("%s: first sync of %d bookmarks from %s %s in %lld ms from tesselbox's start; "
                "browser processes %ld -> %ld MiB, tesselbox %ld MiB\n",
                browser.test, kBookmarks, way, done ? "done" : "NOT done",
                static_cast<long long>(first), browserBefore / 1024, TreeRssKb(driverPid) / 1024,
                boxRss() / 1024);

    // One rename in the browser afterwards.
    const QString line = driver.Command(QStringLiteral("bookmarks search ") +
                                        Json(QJsonObject{{"url", "https://example.org/0/0"}}));
    // The answer text after "ok " is wrapped in brackets so any JSON value parses as an array.
    // Element 0 is the search result, and its first bookmark's id is used.
    const QJsonArray found =
        QJsonDocument::fromJson("[" + line.mid(3).toUtf8() + "]").array().at(0).toArray();
    const QString id = found.at(0).toObject().value(QLatin1String("id")).toString();
    QElapsedTimer renameClock;
    renameClock.start();
    // Json(id) gives ["id"]. Removing the brackets leaves the quoted id for the update's argument
    // list.
    driver.Command(QStringLiteral("bookmarks update [%1,{\"title\":\"Renamed\"}]")
                       .arg(Json(id).mid(1).chopped(1)));
    // Reads and searches the whole saved file every 100 ms for up to 30 s.
    const bool arrived = WaitUntil(
        [&] {
            CBookmarkDocument doc;
            QString e;
            if (!doc.ReadFile(file, nullptr, nullptr, e) || !doc.FirstRoot())
                return false;
            std::function<bool(const CFolder*)> has = [&](const CFolder* f) {
                for (const CBookmark* b : f->Bookmarks)
                    if (b->Name == QLatin1String("Renamed"))
                        return true;
                for (const CFolder* sub : f->Folders)
                    if (has(sub))
                        return true;
                return false;
            };
            return has(doc.FirstRoot());
        },
        30000);
    std::printf("%s: then one rename in the browser was in Tessel's saved file after %lld ms%s\n",
                browser.test, static_cast<long long>(renameClock.elapsed()),
                arrived ? "" : " (NOT arrived)");
    // tesselbox is stopped before the browser, and with it the bridge, is closed.
    programs::StopBox(box, runtime);
    driver.Close();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Line buffering makes each result appear as soon as it is printed, even when the output is
    // piped.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // TESSEL_BIN_DIR is set to the bench's own folder only when it is empty, so a value given from
    // outside is kept.
    if (qEnvironmentVariableIsEmpty("TESSEL_BIN_DIR"))
        qputenv("TESSEL_BIN_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const programs::BrowserCase browsers[] = {
        {"chromium", "chromium", "/usr/lib/chromium/chromium", false},
        {"firefox", "firefox", "/usr/bin/firefox-esr", false}};
    for (const programs::BrowserCase& b : browsers) {
        if (!only.isEmpty() && only != QLatin1String(b.name))
            continue;
        // A browser that cannot run is reported with the reason and skipped.
        if (const QString missing = programs::BrowserMissing(b); !missing.isEmpty()) {
            std::printf("%s: skipped: %s\n", b.test, qPrintable(missing));
            continue;
        }
        // For each browser, the browser-held case runs first, then the Tessel-held one.
        Run(b, true);
        Run(b, false);
    }
    return 0;
}
