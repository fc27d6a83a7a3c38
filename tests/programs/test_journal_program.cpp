// tesselbox killed (SIGKILL) at random points loses no edit: the real tesselbox under Xvfb, its
// edits kept in the journal of edits, restarted after every kill.
// - With a sync pair to the stand-in browser (addon/test/standin-browser.mjs, our real add-on
//   and a real tesselbridge): seeded random edits in the browser (adds, renames, moves, removes)
//   and in Tessel (pages handed over with "/addurls"), tesselbox killed 0 to 500 ms after the
//   last one; after the restart and its catch-up, every bookmark nobody removed is on both sides
//   once, with its last name and folder, removed ones stay removed, and the saved file opens.
// - Alone: bookmarks renamed (F2) or deleted (Delete) with the keyboard and pages added in
//   tesselbox, tesselbox killed; after the restart and an exit that saves, every edit made more
//   than 100 ms before the kill is in the file, nothing twice.
// - In real Chromium with the add-on: a bookmark added there, tesselbox killed 0.3 s later and
//   restarted: the bookmark is in Chromium and in the file.
// The seed is printed; TESSEL_JOURNAL_SEED repeats a run, TESSEL_JOURNAL_ROUNDS sets the rounds
// of each test for a long run.

#include "BrowserDriver.h"
#include "Desk.h"
#include "KeyboardWindow.h"
#include "ProgramTest.h"
#include "ShownWindow.h"
#include "StandinBrowser.h"
#include "Waiting.h"
#include "XvfbServer.h"

#include "../platform/DesktopTestSupport.h"

#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"
#include "sync/SyncPairs.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using programs::ReadShown;
using programs::WaitFor;

constexpr int kSyncRounds = 16;
constexpr int kAloneRounds = 10;
// An edit older than this when tesselbox is killed is kept.
constexpr qint64 kJournalDelayMs = 100;
constexpr int kFailedRoundsShown = 3;

int Rounds(int fallback) {
    const int rounds = qEnvironmentVariableIntValue("TESSEL_JOURNAL_ROUNDS");
    return rounds > 0 ? rounds : fallback;
}

unsigned Seed() {
    bool given = false;
    const unsigned seed = qEnvironmentVariable("TESSEL_JOURNAL_SEED").toUInt(&given);
    return given ? seed : std::random_device{}();
}

qint64 Now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One bookmark of one side: where it is, what it is called.
struct Placed {
    QString url;
    QString title;
    QString folder; // "Bar" for the paired folder itself, else its subfolder's name
    bool operator==(const Placed&) const = default;
};

QString Describe(const Placed& p) {
    return p.folder + u'/' + p.title + u' ' + p.url;
}

// The bookmarks below a folder of a tree in one of two forms: the browser's (title, url,
// children) or tesselcli dump's (name, bookmarks with Name and Url, folders).
std::vector<Placed> BrowserSide(const QJsonObject& bar) {
    std::vector<Placed> out;
    std::function<void(const QJsonObject&, const QString&)> walk = [&](const QJsonObject& folder,
                                                                       const QString& name) {
        for (const QJsonValue& c : folder.value(u"children").toArray()) {
            const QJsonObject child = c.toObject();
            if (child.contains(u"url"))
                out.push_back(
                    {child.value(u"url").toString(), child.value(u"title").toString(), name});
            else
                walk(child, child.value(u"title").toString());
        }
    };
    walk(bar, QStringLiteral("Bar"));
    return out;
}

std::vector<Placed> TesselSide(const QJsonObject& dump) {
    std::vector<Placed> out;
    std::function<void(const QJsonObject&, const QString&)> walk = [&](const QJsonObject& folder,
                                                                       const QString& name) {
        for (const QJsonValue& b : folder.value(u"bookmarks").toArray())
            out.push_back({b.toObject().value(u"Url").toString(),
                           b.toObject().value(u"Name").toString(), name});
        for (const QJsonValue& sub : folder.value(u"folders").toArray())
            walk(sub.toObject(), sub.toObject().value(u"name").toString());
    };
    std::function<bool(const QJsonObject&)> find = [&](const QJsonObject& folder) {
        if (folder.value(u"name").toString() == QLatin1String("Bar")) {
            walk(folder, QStringLiteral("Bar"));
            return true;
        }
        for (const QJsonValue& sub : folder.value(u"folders").toArray())
            if (find(sub.toObject()))
                return true;
        return false;
    };
    for (const QJsonValue& root : dump.value(u"roots").toArray())
        if (find(root.toObject()))
            break;
    return out;
}

// When the pair record was last written (each synchronization that finished writes it), in ms
// since the epoch; 0 without one.
qint64 PairsWrittenAt(const QString& file) {
    const QFileInfo info(file);
    return info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
}

// tesselcli dump of the file; opened says whether it could read it.
QJsonObject Dump(const QString& file, const QProcessEnvironment& env, bool& opened) {
    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.start(programs::Program(QStringLiteral("tesselcli")), {QStringLiteral("dump"), file});
    opened = cli.waitForFinished(30000) && cli.exitStatus() == QProcess::NormalExit &&
             cli.exitCode() == 0;
    return QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
}

// What the user did: the bookmarks that should be there, by address, and the ones removed.
// An entry added in Tessel too shortly before a kill may be missing, but only on both sides.
class UserEdits {
public:
    void Add(const Placed& p) { m_live[p.url] = p; }
    void Rename(const QString& url, const QString& title) {
        m_live[url].title = title;
        m_uncertain.remove(url);
    }
    void Move(const QString& url, const QString& folder) {
        m_live[url].folder = folder;
        m_uncertain.remove(url);
    }
    void Remove(const QString& url) {
        m_live.remove(url);
        m_uncertain.remove(url);
        m_removed.insert(url);
    }
    // Once a side was checked: the uncertain ones it lacks are gone, the others certain.
    void Settle(const std::vector<Placed>& side) {
        QSet<QString> present;
        for (const Placed& p : side)
            present.insert(p.url);
        for (const QString& url : std::as_const(m_uncertain))
            if (!present.contains(url))
                m_live.remove(url);
        m_uncertain.clear();
    }
    // Starts again from what a side holds (after a failed round, so that one fault is not
    // reported again by every later round).
    void Adopt(const std::vector<Placed>& side) {
        m_live.clear();
        m_uncertain.clear();
        for (const Placed& p : side) {
            m_live[p.url] = p;
            m_removed.remove(p.url);
        }
    }
    // Added too shortly before a kill: it may be missing.
    void MakeUncertain(const QString& url) { m_uncertain.insert(url); }

    const QMap<QString, Placed>& Live() const { return m_live; }

    // Whether the side holds exactly what the user left (the uncertain ones either way).
    bool Holds(const std::vector<Placed>& side) const { return Violations(side, {}).isEmpty(); }

    // What the side breaks, each line naming the rule.
    QStringList Violations(const std::vector<Placed>& side, const QString& sideName) const {
        QStringList out;
        QMap<QString, int> count;
        for (const Placed& p : side)
            count[p.url] += 1;
        for (auto it = count.begin(); it != count.end(); ++it)
            if (it.value() > 1)
                out << QStringLiteral("duplicated in %1: %2 (%3 times)")
                           .arg(sideName, it.key())
                           .arg(it.value());
        for (const Placed& want : std::as_const(m_live)) {
            if (!count.contains(want.url)) {
                if (!m_uncertain.contains(want.url))
                    out << QStringLiteral("lost in %1: %2").arg(sideName, Describe(want));
                continue;
            }
            for (const Placed& p : side)
                if (p.url == want.url && !(p == want))
                    out << QStringLiteral("last edit undone in %1: %2 instead of %3")
                               .arg(sideName, Describe(p), Describe(want));
        }
        for (const Placed& p : side) {
            if (m_removed.contains(p.url))
                out << QStringLiteral("removed but back in %1: %2").arg(sideName, Describe(p));
            else if (!m_live.contains(p.url))
                out << QStringLiteral("unknown in %1: %2").arg(sideName, Describe(p));
        }
        return out;
    }

private:
    QMap<QString, Placed> m_live;
    QSet<QString> m_removed;
    QSet<QString> m_uncertain;
};

// Entries of one side that the other lacks, by address.
QStringList OnOneSideOnly(const std::vector<Placed>& a, const QString& aName,
                          const std::vector<Placed>& b) {
    QSet<QString> inB;
    for (const Placed& p : b)
        inB.insert(p.url);
    QStringList out;
    for (const Placed& p : a)
        if (!inB.contains(p.url))
            out << QStringLiteral("only in %1: %2").arg(aName, Describe(p));
    return out;
}

// The real tesselbox with the probe plugin: started, killed, asked to exit, and handed pages
// as tesselbridge hands them (a second start with "/addurls"), the add dialog answered with
// Return.
class TesselBox {
public:
    TesselBox(QProcessEnvironment env, QString probeDir, QString probe, QString runtime,
              QString display)
        : m_env(std::move(env)), m_probe(std::move(probe)), m_runtime(std::move(runtime)),
          m_keys(display.toLocal8Bit()) {
        m_boxEnv = m_env;
        m_boxEnv.insert(QStringLiteral("QT_PLUGIN_PATH"), probeDir);
        m_boxEnv.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"),
                        QStringLiteral("tesselprobe:") + m_probe);
    }
    ~TesselBox() { Stop(); }

    bool KeysWork() const { return m_keys.Connected(); }
    bool Running() const { return m_box && m_box->state() != QProcess::NotRunning; }

    // Starts it on the most recent file; whether it showed the folder.
    bool Start(const QString& folder) {
        QFile::remove(m_probe);
        m_box = std::make_unique<QProcess>();
        m_box->setProcessEnvironment(m_boxEnv);
        m_box->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_box->start(programs::Program(QStringLiteral("tesselbox")), {});
        return m_box->waitForStarted(20000) &&
               WaitFor([&] { return ReadShown(m_probe).folder == folder; }, 30000);
    }
    // SIGKILL: no chance to save anything.
    void Kill() {
        if (!Running())
            return;
        m_box->kill();
        m_box->waitForFinished(10000);
    }
    // Asks it to exit (it saves, SaveOnExit being on); whether it ended by itself.
    bool Stop() {
        if (!Running())
            return true;
        programs::StopBox(*m_box, m_runtime);
        return m_box->exitStatus() == QProcess::NormalExit;
    }
    programs::Shown Shown() const { return ReadShown(m_probe); }

    // Hands one page to the running instance and adds it with the dialog's default button;
    // whether the list shows it.
    bool AddPage(const QString& url, const QString& title) {
        QProcess second;
        second.setProcessEnvironment(m_env);
        second.start(programs::Program(QStringLiteral("tesselbox")),
                     {QStringLiteral("/addurls"), url + u',' + title + u','});
        if (!second.waitForFinished(30000) || second.exitCode() != 0)
            return false;
        if (!WaitFor([&] { return Shown().modal.startsWith(QLatin1String("Add Bookmark")); },
                     20000))
            return false;
        const QString row = title + u'\t' + url;
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!Shown().modal.isEmpty())
                m_keys.Chord({0xff0d}); // Return
            if (WaitFor([&] { return Shown().modal.isEmpty() && Shown().rows.contains(row); },
                        4000))
                return true;
        }
        return false;
    }

private:
    QProcessEnvironment m_env;
    QProcessEnvironment m_boxEnv;
    QString m_probe;
    QString m_runtime;
    desktoptest::XClient m_keys;
    std::unique_ptr<QProcess> m_box;
};

// The test's folders, settings and environment; the bookmark file with "Bar" holding one
// bookmark, preselected (pages handed over land there) and shown.
struct TestFolders {
    QTemporaryDir dir;
    QString config, runtime, home, settings, file, probe;
    quint64 barId = 0;
    QProcessEnvironment env;

    bool Make(const QString& display, const QStringList& subfolders) {
        const auto folders = programs::MakeUserFolders(dir.path());
        config = folders.config;
        runtime = folders.runtime;
        home = dir.path() + QStringLiteral("/home");
        QDir().mkpath(home);
        settings = config + QStringLiteral("/Ombrix/Tessel/settings.ini");
        file = dir.path() + QStringLiteral("/journal.tsb");
        probe = dir.path() + QStringLiteral("/shown.txt");
        env = programs::DesktopEnvironment(display, config, runtime, home);
        env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
        CBookmarkDocument doc;
        doc.NewFile();
        auto* bar = new CFolder(QStringLiteral("Bar"));
        doc.CurrentFolder()->AddFolder(bar);
        bar->AddBookmark(new CBookmark(QStringLiteral("https://tessel.example/one"),
                                       QStringLiteral("Tessel one")));
        for (const QString& name : subfolders)
            bar->AddFolder(new CFolder(name));
        doc.SetCurrentFolder(bar);
        doc.SetPreselectedFolder(bar);
        barId = bar->Uid;
        QString error;
        if (!doc.WriteFile(file, 1, error))
            return false;
        programs::WriteRecentFileStart(settings, file);
        return true;
    }
};

// "Bar/name<TAB>url" rows, sorted, of the paired folder's own bookmarks.
QStringList BarRows(const std::vector<Placed>& side) {
    QStringList rows;
    for (const Placed& p : side)
        if (p.folder == QLatin1String("Bar"))
            rows << p.title + u'\t' + p.url;
    rows.sort();
    return rows;
}

QStringList ShownRows(const programs::Shown& shown) {
    QStringList rows = shown.rows;
    rows.sort();
    return rows;
}

TEST(JournalProgram, KilledTesselLosesNoEditOfEitherSyncedSide) {
    if (const QString missing = programs::StandinBrowserMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    programs::EnsureCoreApplication();
    programs::Xvfb x(QStringLiteral("1024x768x24"));
    if (const QString missing = programs::WindowProbeMissing(x.display); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    const QStringList subfolders{QStringLiteral("Sub A"), QStringLiteral("Sub B")};
    TestFolders desk;
    ASSERT_TRUE(desk.Make(x.display, subfolders));
    const unsigned seed = Seed();
    const int rounds = Rounds(kSyncRounds);
    std::printf("[ journal ] synced: seed %u, %d rounds (TESSEL_JOURNAL_SEED=%u repeats it)\n",
                seed, rounds, seed);
    std::mt19937 random(seed);
    const auto between = [&](int low, int high) { return low + int(random() % (high - low + 1)); };

    // The browser: its bookmark bar holds one bookmark and the two subfolders, empty.
    const QString profileDir = desk.dir.path() + QStringLiteral("/browser");
    programs::StandinBrowser browser;
    QString answer;
    ASSERT_TRUE(browser.Start(profileDir, desk.env, answer)) << answer.toStdString();
    const QString profileId = browser.Profile();
    ASSERT_FALSE(profileId.isEmpty());
    const auto create = [&](const QJsonObject& details) {
        return browser.Bookmarks(QStringLiteral("create"), {details})
            .toObject()
            .value(u"id")
            .toString();
    };
    ASSERT_FALSE(
        create(
            {{"parentId", "1"}, {"title", "Browser one"}, {"url", "https://browser.example/one"}})
            .isEmpty());
    QMap<QString, QString> folderIds{{QStringLiteral("Bar"), QStringLiteral("1")}};
    for (const QString& name : subfolders) {
        folderIds[name] = create({{"parentId", "1"}, {"title", name}});
        ASSERT_FALSE(folderIds[name].isEmpty());
    }

    // The pair as "Sync with browser..." leaves it: "merge both", not yet run.
    BrowserSync::SPair pair;
    pair.Id = QStringLiteral("pair-1");
    pair.TesselFolder = desk.barId;
    pair.TesselPath = QStringLiteral("/Bar");
    pair.Profile = profileId;
    pair.BrowserFolder = QStringLiteral("1");
    pair.BrowserPath = QStringLiteral("Bookmarks bar");
    ASSERT_TRUE(BrowserSync::SavePairs(BrowserSync::PairsFileBeside(desk.settings), {pair}));

    UserEdits user;
    user.Add({QStringLiteral("https://tessel.example/one"), QStringLiteral("Tessel one"),
              QStringLiteral("Bar")});
    user.Add({QStringLiteral("https://browser.example/one"), QStringLiteral("Browser one"),
              QStringLiteral("Bar")});

    TesselBox box(desk.env, programs::ProbePluginDir(), desk.probe, desk.runtime, x.display);
    ASSERT_TRUE(box.KeysWork());
    const auto browserSide = [&] { return BrowserSide(browser.SubTree(QStringLiteral("1"))); };
    // Caught up: a synchronization finished since tesselbox started, the browser holds what the
    // user left and the window shows the same in Bar.
    const QString pairsFile = BrowserSync::PairsFileBeside(desk.settings);
    qint64 startedAt = 0;
    const auto start = [&] {
        startedAt = QDateTime::currentMSecsSinceEpoch();
        return box.Start(QStringLiteral("Bar"));
    };
    const auto caughtUp = [&] {
        if (PairsWrittenAt(pairsFile) <= startedAt)
            return false;
        const std::vector<Placed> side = browserSide();
        if (!user.Holds(side))
            return false;
        return ShownRows(box.Shown()) == BarRows(side);
    };
    ASSERT_TRUE(start()) << "tesselbox did not show its file";
    ASSERT_TRUE(WaitFor(caughtUp, 30000))
        << "the first sync did not finish: "
        << user.Violations(browserSide(), QStringLiteral("the browser")).join(u'\n').toStdString();

    int failedRounds = 0;
    QElapsedTimer clock;
    clock.start();
    for (int round = 1; round <= rounds && failedRounds < kFailedRoundsShown; ++round) {
        if (!box.Running()) {
            ASSERT_TRUE(start());
            WaitFor(caughtUp, 10000);
        }
        QStringList done;
        std::vector<std::pair<QString, qint64>> tesselAdds;
        QSet<QString> touched; // edited in the browser afterwards: in the browser for sure
        qint64 lastEditAt = 0;
        const int edits = between(1, 4);
        for (int k = 1; k <= edits; ++k) {
            const std::vector<Placed> side = browserSide();
            const QString tag = QStringLiteral("%1.%2").arg(round).arg(k);
            const int kind = between(0, 99);
            const bool any = !side.empty();
            const Placed* target = any ? &side[random() % side.size()] : nullptr;
            const auto idOf = [&](const QString& url) {
                const QJsonArray found =
                    browser.Bookmarks(QStringLiteral("search"), {url}).toArray();
                for (const QJsonValue& v : found)
                    if (v.toObject().value(u"url").toString() == url)
                        return v.toObject().value(u"id").toString();
                return QString();
            };
            if (kind < 25) {
                const QString url = QStringLiteral("https://tessel.example/%1").arg(tag);
                const QString title = QStringLiteral("Tessel %1").arg(tag);
                ASSERT_TRUE(box.AddPage(url, title))
                    << "round " << round
                    << ": the page was not added: " << box.Shown().modal.toStdString();
                tesselAdds.emplace_back(url, Now());
                user.Add({url, title, QStringLiteral("Bar")});
                done << QStringLiteral("tessel add ") + url;
            } else if (kind < 55 || !any) {
                const QString folder = folderIds.keys().at(int(random() % folderIds.size()));
                const QString url = QStringLiteral("https://browser.example/%1").arg(tag);
                const QString title = QStringLiteral("Browser %1").arg(tag);
                ASSERT_FALSE(
                    create({{"parentId", folderIds[folder]}, {"title", title}, {"url", url}})
                        .isEmpty());
                user.Add({url, title, folder});
                done << QStringLiteral("browser add %1 in %2").arg(url, folder);
            } else if (kind < 70) {
                const QString title = target->title.section(u'~', 0, 0) + u'~' + tag;
                browser.Bookmarks(QStringLiteral("update"),
                                  {idOf(target->url), QJsonObject{{"title", title}}});
                user.Rename(target->url, title);
                touched.insert(target->url);
                done << QStringLiteral("browser rename %1 to %2").arg(target->url, title);
            } else if (kind < 85) {
                QStringList others = folderIds.keys();
                others.removeAll(target->folder);
                const QString folder = others.at(int(random() % others.size()));
                browser.Bookmarks(
                    QStringLiteral("move"),
                    {idOf(target->url), QJsonObject{{"parentId", folderIds[folder]}}});
                user.Move(target->url, folder);
                touched.insert(target->url);
                done << QStringLiteral("browser move %1 to %2").arg(target->url, folder);
            } else {
                browser.Bookmarks(QStringLiteral("removeTree"), {idOf(target->url)});
                user.Remove(target->url);
                touched.insert(target->url);
                done << QStringLiteral("browser remove ") + target->url;
            }
            lastEditAt = Now();
            if (k < edits)
                QThread::msleep(between(0, 300));
        }
        QThread::msleep(between(0, 500));
        box.Kill();
        const qint64 killedAt = Now();
        done << QStringLiteral("killed %1 ms later").arg(killedAt - lastEditAt);
        for (const auto& [url, at] : tesselAdds)
            if (killedAt - at <= kJournalDelayMs && !touched.contains(url))
                user.MakeUncertain(url);

        ASSERT_TRUE(start()) << "round " << round << ": no restart";
        const bool settled = WaitFor(caughtUp, 10000);
        const std::vector<Placed> inBrowser = browserSide();
        const QStringList shown = ShownRows(box.Shown());
        EXPECT_TRUE(box.Stop()) << "round " << round << ": tesselbox did not exit by itself";
        bool opened = false;
        const std::vector<Placed> inTessel = TesselSide(Dump(desk.file, desk.env, opened));
        QStringList broken;
        if (!opened)
            broken << QStringLiteral("the file does not open (tesselcli dump)");
        broken << user.Violations(inBrowser, QStringLiteral("the browser"))
               << user.Violations(inTessel, QStringLiteral("Tessel's file"))
               << OnOneSideOnly(inBrowser, QStringLiteral("the browser"), inTessel)
               << OnOneSideOnly(inTessel, QStringLiteral("Tessel's file"), inBrowser);
        if (!settled && broken.isEmpty())
            broken << QStringLiteral("no catch-up: the window showed %1").arg(shown.join(u'|'));
        std::printf("[ journal ] round %d: %s: %s\n", round,
                    qPrintable(done.join(QStringLiteral(", "))),
                    broken.isEmpty() ? "kept" : "BROKEN");
        if (!broken.isEmpty()) {
            ++failedRounds;
            ADD_FAILURE() << "seed " << seed << ", round " << round << ": "
                          << done.join(QStringLiteral(", ")).toStdString() << "\n"
                          << broken.join(u'\n').toStdString();
            user.Adopt(inBrowser);
        } else {
            user.Settle(inBrowser);
        }
    }
    std::printf("[ journal ] synced: %lld ms, %d broken rounds\n",
                static_cast<long long>(clock.elapsed()), failedRounds);
    EXPECT_TRUE(browser.Close());
}

TEST(JournalProgram, KilledTesselKeepsItsOwnEditsInTheFile) {
    programs::EnsureCoreApplication();
    programs::Xvfb x(QStringLiteral("1024x768x24"));
    if (const QString missing = programs::WindowProbeMissing(x.display); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    TestFolders desk;
    ASSERT_TRUE(desk.Make(x.display, {}));
    const unsigned seed = Seed();
    const int rounds = Rounds(kAloneRounds);
    std::printf("[ journal ] alone: seed %u, %d rounds (TESSEL_JOURNAL_SEED=%u repeats it)\n", seed,
                rounds, seed);
    std::mt19937 random(seed);
    const auto between = [&](int low, int high) { return low + int(random() % (high - low + 1)); };

    UserEdits user;
    user.Add({QStringLiteral("https://tessel.example/one"), QStringLiteral("Tessel one"),
              QStringLiteral("Bar")});
    TesselBox box(desk.env, programs::ProbePluginDir(), desk.probe, desk.runtime, x.display);
    ASSERT_TRUE(box.KeysWork());
    programs::Desk screen(x.display);
    int failedRounds = 0;
    QElapsedTimer clock;
    clock.start();
    for (int round = 1; round <= rounds && failedRounds < kFailedRoundsShown; ++round) {
        ASSERT_TRUE(box.Start(QStringLiteral("Bar"))) << "round " << round;
        QStringList done;
        std::vector<std::pair<QString, qint64>> added;
        // First, now and then, a rename or a delete with the keyboard (pages are added after
        // it, so it is always older than the journal's delay when the kill comes).
        // One of the list's first rows, which the keyboard reaches quickly.
        const QStringList rows = box.Shown().rows.mid(0, 3);
        qint64 keyboardEditAt = 0;
        if (!rows.isEmpty() && between(0, 99) < 50) {
            const QString row = rows.at(between(0, int(rows.size()) - 1));
            ASSERT_TRUE(user.Live().contains(row.section(u'\t', 1))) << row.toStdString();
            const Placed target = user.Live().value(row.section(u'\t', 1));
            const unsigned long window = programs::WaitForTopWindow(
                screen.windows, (desk.file + QStringLiteral(" - Tessel")).toStdString());
            ASSERT_NE(window, 0u);
            programs::KeyboardWindow win(screen, window, desk.probe);
            ASSERT_TRUE(win.Focus());
            ASSERT_TRUE(win.FocusPane(QStringLiteral("list"))) << win.Report();
            ASSERT_TRUE(win.SelectRow(target.title)) << win.Report();
            if (between(0, 1) == 0) {
                const QString title = QStringLiteral("Renamed %1").arg(round);
                win.RenameSelected(title);
                ASSERT_TRUE(WaitFor(
                    [&] { return box.Shown().rows.contains(title + u'\t' + target.url); }, 10000))
                    << win.Report();
                keyboardEditAt = Now();
                user.Rename(target.url, title);
                done << QStringLiteral("renamed %1 to %2").arg(target.url, title);
            } else {
                win.Press({programs::KeyboardWindow::Delete});
                win.AnswerQuestion();
                ASSERT_TRUE(WaitFor(
                    [&] { return !box.Shown().rows.contains(target.title + u'\t' + target.url); },
                    10000))
                    << win.Report();
                keyboardEditAt = Now();
                user.Remove(target.url);
                done << QStringLiteral("deleted ") + target.url;
            }
        }
        const int edits = between(1, 3);
        for (int k = 1; k <= edits; ++k) {
            const QString tag = QStringLiteral("%1.%2").arg(round).arg(k);
            const QString url = QStringLiteral("https://tessel.example/%1").arg(tag);
            const QString title = QStringLiteral("Tessel %1").arg(tag);
            ASSERT_TRUE(box.AddPage(url, title)) << "round " << round << ": not added";
            added.emplace_back(url, Now());
            user.Add({url, title, QStringLiteral("Bar")});
        }
        QThread::msleep(between(0, 500));
        box.Kill();
        const qint64 killedAt = Now();
        for (const auto& [url, at] : added) {
            done << QStringLiteral("added %1 %2 ms before").arg(url).arg(killedAt - at);
            if (killedAt - at <= kJournalDelayMs)
                user.MakeUncertain(url);
        }
        if (keyboardEditAt)
            done << QStringLiteral("the keyboard edit %1 ms before").arg(killedAt - keyboardEditAt);
        // The recovering start, then an exit that saves what it recovered.
        ASSERT_TRUE(box.Start(QStringLiteral("Bar"))) << "round " << round << ": no restart";
        EXPECT_TRUE(box.Stop()) << "round " << round << ": tesselbox did not exit by itself";
        bool opened = false;
        const std::vector<Placed> inTessel = TesselSide(Dump(desk.file, desk.env, opened));
        QStringList broken;
        if (!opened)
            broken << QStringLiteral("the file does not open (tesselcli dump)");
        broken << user.Violations(inTessel, QStringLiteral("Tessel's file"));
        std::printf("[ journal ] round %d: %s: %s\n", round,
                    qPrintable(done.join(QStringLiteral(", "))),
                    broken.isEmpty() ? "kept" : "BROKEN");
        if (!broken.isEmpty()) {
            ++failedRounds;
            ADD_FAILURE() << "seed " << seed << ", round " << round << ": "
                          << done.join(QStringLiteral(", ")).toStdString() << "\n"
                          << broken.join(u'\n').toStdString();
            user.Adopt(inTessel);
        } else {
            user.Settle(inTessel);
        }
    }
    std::printf("[ journal ] alone: %lld ms, %d broken rounds\n",
                static_cast<long long>(clock.elapsed()), failedRounds);
}

TEST(JournalProgram, BookmarkAddedInChromiumSurvivesAKillSoonAfter) {
    const programs::BrowserCase chromium{"chromium", "chromium", "/usr/lib/chromium/chromium",
                                         false};
    if (const QString missing = programs::BrowserMissing(chromium); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    programs::EnsureCoreApplication();
    programs::Xvfb x(QStringLiteral("1024x768x24"));
    if (const QString missing = programs::WindowProbeMissing(x.display); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    TestFolders desk;
    ASSERT_TRUE(desk.Make(x.display, {}));
    const QString profileDir = desk.dir.path() + QStringLiteral("/chromium");
    QDir().mkpath(profileDir);
    QString answer;
    ASSERT_TRUE(programs::InstallHostFor(chromium, profileDir, desk.env, &answer))
        << answer.toStdString();
    programs::BrowserDriver driver;
    ASSERT_TRUE(driver.Start(chromium, profileDir, desk.env, answer)) << answer.toStdString();
    const auto call = [&](const QString& line) {
        const QString text = driver.Command(line);
        if (!text.startsWith(QLatin1String("ok ")))
            return QJsonValue();
        return QJsonDocument::fromJson("[" + text.mid(3).toUtf8() + "]").array().at(0);
    };
    const auto inChromium = [&] {
        return BrowserSide(
            call(QStringLiteral("bookmarks getSubTree [\"1\"]")).toArray().at(0).toObject());
    };
    ASSERT_TRUE(WaitFor(
        [&] {
            return programs::BridgeSockets(desk.runtime + QStringLiteral("/tessel")).size() == 1;
        },
        30000))
        << "the add-on's host never listened";
    const QString profileId = call(QStringLiteral("profile")).toString();
    ASSERT_FALSE(profileId.isEmpty());
    BrowserSync::SPair pair;
    pair.Id = QStringLiteral("pair-1");
    pair.TesselFolder = desk.barId;
    pair.TesselPath = QStringLiteral("/Bar");
    pair.Profile = profileId;
    pair.BrowserFolder = QStringLiteral("1");
    pair.BrowserPath = QStringLiteral("Bookmarks bar");
    ASSERT_TRUE(BrowserSync::SavePairs(BrowserSync::PairsFileBeside(desk.settings), {pair}));

    UserEdits user;
    user.Add({QStringLiteral("https://tessel.example/one"), QStringLiteral("Tessel one"),
              QStringLiteral("Bar")});
    TesselBox box(desk.env, programs::ProbePluginDir(), desk.probe, desk.runtime, x.display);
    ASSERT_TRUE(box.Start(QStringLiteral("Bar")));
    ASSERT_TRUE(WaitFor([&] { return user.Holds(inChromium()); }, 30000))
        << "the first sync did not finish";

    const QString url = QStringLiteral("https://chromium.example/added");
    ASSERT_TRUE(call(QStringLiteral("bookmarks create [{\"parentId\":\"1\",\"title\":"
                                    "\"Added in Chromium\",\"url\":\"%1\"}]")
                         .arg(url))
                    .isObject());
    user.Add({url, QStringLiteral("Added in Chromium"), QStringLiteral("Bar")});
    QThread::msleep(300);
    box.Kill();
    const qint64 startedAt = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(box.Start(QStringLiteral("Bar")));
    const auto caughtUp = [&] {
        if (PairsWrittenAt(BrowserSync::PairsFileBeside(desk.settings)) <= startedAt)
            return false;
        const std::vector<Placed> side = inChromium();
        return user.Holds(side) && ShownRows(box.Shown()) == BarRows(side);
    };
    WaitFor(caughtUp, 10000);
    const std::vector<Placed> chromiumSide = inChromium();
    EXPECT_TRUE(box.Stop());
    bool opened = false;
    const std::vector<Placed> tesselSide = TesselSide(Dump(desk.file, desk.env, opened));
    EXPECT_TRUE(opened) << "the file does not open (tesselcli dump)";
    const QStringList broken = user.Violations(chromiumSide, QStringLiteral("Chromium")) +
                               user.Violations(tesselSide, QStringLiteral("Tessel's file"));
    EXPECT_TRUE(broken.isEmpty()) << broken.join(u'\n').toStdString();
    EXPECT_TRUE(driver.Close());
}

} // namespace
