// Two machines sharing one bookmark file through real Syncthing (the Debian package): two
// Syncthing instances on loopback, each syncing its own folder with the other, and in each
// folder the file open in its own tesselbox under its own X server, runtime, home and data
// folders. Every edit is made in the windows with the keyboard.
// - Apart, with unsaved edits on one side: one side renames, deletes and adds and saves; the
//   other renames the same bookmark differently, moves one and adds, unsaved. After the sync
//   both files hold every edit; the later name wins and the other is kept in the comment.
// - Apart, both saved (renames, an add, a delete, the same bookmark renamed on both): Syncthing
//   keeps the older save as a conflict copy; the window offers it, merges it (from the version
//   both sides started from; the later save wins, the other name kept in the comment) and moves
//   it out of the synced folder; both files then hold both edits and no conflict copy is left.

#include "Desk.h"
#include "ProgramTest.h"
#include "ShownWindow.h"
#include "SyncthingPeer.h"
#include "Waiting.h"
#include "XvfbServer.h"

#include "app/IniSettingsStore.h"
#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using programs::ReadShown;
using programs::Shown;
using programs::SyncthingPeer;
using programs::WaitFor;

constexpr std::uint32_t kControl = 0xffe3;
constexpr std::uint32_t kShift = 0xffe1;
constexpr std::uint32_t kTab = 0xff09;
constexpr std::uint32_t kReturn = 0xff0d;
constexpr std::uint32_t kEscape = 0xff1b;
constexpr std::uint32_t kHome = 0xff50;
constexpr std::uint32_t kUp = 0xff52;
constexpr std::uint32_t kDown = 0xff54;
constexpr std::uint32_t kDelete = 0xffff;
constexpr std::uint32_t kF2 = 0xffbf;

// One machine: its X server, Syncthing, folder, tesselbox. Everything it started ends with it,
// by process id.
struct Machine {
    Machine(const QString& root, const QString& name)
        : dir(root + u'/' + name), sync(dir + QStringLiteral("/Sync")),
          file(sync + QStringLiteral("/Bookmarks.tsb")), x(QStringLiteral("1024x768x24")),
          peer(dir + QStringLiteral("/syncthing"), sync) {
        const programs::UserFolders folders = programs::MakeUserFolders(dir);
        config = folders.config;
        runtime = folders.runtime;
        home = dir + QStringLiteral("/home");
        data = dir + QStringLiteral("/data");
        probe = dir + QStringLiteral("/shown.txt");
        QDir().mkpath(home);
        QDir().mkpath(data);
        env = programs::DesktopEnvironment(x.display, config, runtime, home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir + QStringLiteral("/cache"));
        const QString settings = config + QStringLiteral("/Ombrix/Tessel/settings.ini");
        programs::WriteRecentFileStart(settings, file);
        CIniSettingsStore(settings).WriteInt(QStringLiteral("Settings"), QStringLiteral("WatchDoc"),
                                             1);
        if (!x.display.isEmpty())
            desk = std::make_unique<programs::Desk>(x.display);
    }
    ~Machine() {
        programs::EndProcess(box);
        peer.Stop();
    }

    bool StartBox() {
        QProcessEnvironment boxEnv = env;
        boxEnv.insert(QStringLiteral("QT_PLUGIN_PATH"), programs::ProbePluginDir());
        boxEnv.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"),
                      QStringLiteral("tesselprobe:") + probe);
        box.setProcessEnvironment(boxEnv);
        box.setProcessChannelMode(QProcess::ForwardedChannels);
        box.start(programs::Program(QStringLiteral("tesselbox")), {});
        return box.waitForStarted(20000) &&
               WaitFor([&] { return Look().folder == QLatin1String("Shared"); }, 30000) &&
               FocusWindow();
    }

    Shown Look() const { return ReadShown(probe); }
    // What the window shows, for a failure's message.
    std::string State() const {
        const Shown s = Look();
        return (QStringLiteral("folder %1, current %2, focus %3, modal %4 %5, rows ")
                    .arg(s.folder, s.current, s.focus, s.modal, s.message) +
                s.rows.join(u'|'))
            .toStdString();
    }

    bool FocusWindow() {
        const unsigned long window = programs::WaitForTopWindow(
            desk->windows,
            (QDir::toNativeSeparators(file) + QStringLiteral(" - Tessel")).toStdString(), 10000);
        return window && desk->FocusOn(window);
    }

    void Key(std::initializer_list<std::uint32_t> keys) {
        desk->keys.Chord(keys);
        QThread::msleep(60);
    }

    void Type(const QString& text) {
        static const QString shifted = QStringLiteral(":_?\"<>!@#$%^&*()+{}|~");
        for (QChar c : text) {
            const bool shift = c.isUpper() || shifted.contains(c);
            const std::uint32_t sym = c.toLower().unicode();
            if (shift)
                desk->keys.Chord({kShift, sym});
            else
                desk->keys.Chord({sym});
            QThread::msleep(25);
        }
    }

    // Tab until the widget of that class has the keyboard focus.
    bool FocusOn(const char* widget) {
        for (int i = 0; i < 14; ++i) {
            if (WaitFor([&] { return Look().focus == QLatin1String(widget); }, 400))
                return true;
            Key({kTab});
        }
        return false;
    }

    bool SelectFolder(const QString& name) {
        if (!FocusOn("CFolderTree"))
            return false;
        Key({kHome});
        for (int i = 0; i < 10; ++i) {
            if (WaitFor([&] { return Look().folder == name; }, 400))
                return true;
            Key({kDown});
        }
        return false;
    }

    // Up or Down until the row of that name is the current one.
    bool SelectRow(const QString& name) {
        if (!FocusOn("CBookmarkList"))
            return false;
        const auto index = [](const Shown& shown, const QString& row) {
            for (qsizetype i = 0; i < shown.rows.size(); ++i)
                if (shown.rows[i].section(u'\t', 0, 0) == row)
                    return i;
            return qsizetype(-1);
        };
        for (int i = 0; i < 12; ++i) {
            if (WaitFor([&] { return Look().current == name; }, 400))
                return true;
            const Shown shown = Look();
            const qsizetype want = index(shown, name);
            if (want < 0)
                return false;
            const qsizetype at = index(shown, shown.current);
            Key({at < 0 ? kHome : at > want ? kUp : kDown});
        }
        return false;
    }

    bool HasRow(const QString& name) const {
        for (const QString& row : Look().rows)
            if (row.section(u'\t', 0, 0) == name)
                return true;
        return false;
    }

    bool Rename(const QString& from, const QString& to) {
        if (!SelectRow(from))
            return false;
        Key({kF2});
        if (!WaitFor([&] { return Look().focus == QLatin1String("QExpandingLineEdit"); }, 5000))
            return false;
        Key({kControl, 'a'});
        Type(to);
        Key({kReturn});
        return WaitFor([&] { return HasRow(to) && !HasRow(from); }, 5000);
    }

    bool Delete(const QString& name) {
        if (!SelectRow(name))
            return false;
        Key({kDelete});
        if (!WaitFor([&] { return Look().modal == QLatin1String("Tessel"); }, 5000))
            return false;
        Key({kReturn}); // "Delete ...?" Yes
        return WaitFor([&] { return !HasRow(name) && Look().modal.isEmpty(); }, 5000) &&
               FocusWindow();
    }

    bool Move(const QString& name, const QString& folder) {
        const QString from = Look().folder;
        if (!SelectRow(name))
            return false;
        Key({kControl, 'x'});
        if (!WaitFor([&] { return !HasRow(name); }, 5000) || !SelectFolder(folder) ||
            !FocusOn("CBookmarkList"))
            return false;
        Key({kControl, 'v'});
        return WaitFor([&] { return HasRow(name); }, 5000) && SelectFolder(from);
    }

    bool Add(const QString& name, const QString& url) {
        if (!FocusOn("CBookmarkList"))
            return false;
        // The command is enabled once the window has looked at the new focus: tried again.
        bool shown = false;
        for (int i = 0; i < 4 && !shown; ++i) {
            Key({kControl, 'b'});
            shown =
                WaitFor([&] { return Look().modal == QLatin1String("Bookmark Properties"); }, 1500);
        }
        if (!shown)
            return false;
        // The name's field follows the tabs, the address the name.
        if (!FocusOn("QLineEdit"))
            return false;
        Key({kControl, 'a'});
        Type(name);
        Key({kTab});
        Type(url);
        Key({kReturn});
        return WaitFor([&] { return HasRow(name) && Look().modal.isEmpty(); }, 5000) &&
               FocusWindow();
    }

    bool Save() {
        const QDateTime before = QFileInfo(file).lastModified();
        Key({kControl, 's'});
        return WaitFor([&] { return QFileInfo(file).lastModified() != before; }, 10000);
    }

    // Answers the question up, if any: the reload of the changed file (Yes), the conflict copy
    // (Merge, or Not Now). Whether there was one.
    bool Answer(bool mergeCopies) {
        const Shown shown = Look();
        if (shown.modal.isEmpty())
            return false;
        const bool copy = shown.modal == QLatin1String("Merge Conflict Copy");
        const bool reload = shown.message.contains(QLatin1String("Do you want to reload it?"));
        if (!copy && !reload)
            return false;
        if (const unsigned long w =
                programs::WaitForTopWindow(desk->windows, shown.modal.toStdString(), 3000))
            desk->FocusOn(w);
        Key({copy && !mergeCopies ? kEscape : kReturn});
        WaitFor([&] { return Look().modal != shown.modal || Look().message != shown.message; },
                5000);
        if (Look().modal.isEmpty())
            FocusWindow();
        return true;
    }

    QString dir, sync, file;
    programs::Xvfb x;
    SyncthingPeer peer;
    QString config, runtime, home, data, probe;
    QProcessEnvironment env;
    std::unique_ptr<programs::Desk> desk;
    QProcess box;
};

QJsonObject Dump(const Machine& m) {
    QProcess cli;
    cli.setProcessEnvironment(m.env);
    cli.start(programs::Program(QStringLiteral("tesselcli")), {QStringLiteral("dump"), m.file});
    if (!cli.waitForFinished(30000))
        return {};
    return QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
}

// "name" of each bookmark of each folder below the root, "Folder: a, b, c" sorted; the
// comment of a bookmark is added after " # " when it has one.
QStringList Folders(const QJsonObject& dump) {
    QStringList lines;
    const QJsonArray roots = dump.value(QLatin1String("roots")).toArray();
    if (roots.isEmpty())
        return {QStringLiteral("(unreadable)")};
    for (const QJsonValue& f : roots.at(0).toObject().value(QLatin1String("folders")).toArray()) {
        const QJsonObject folder = f.toObject();
        QStringList names;
        for (const QJsonValue& b : folder.value(QLatin1String("bookmarks")).toArray()) {
            const QJsonObject o = b.toObject();
            const QString comment = o.value(QLatin1String("Comment")).toString();
            names << o.value(QLatin1String("Name")).toString() +
                         (comment.isEmpty() ? QString() : QStringLiteral(" # ") + comment);
        }
        names.sort();
        lines << folder.value(QLatin1String("name")).toString() + QStringLiteral(": ") +
                     names.join(QStringLiteral(", "));
    }
    return lines;
}

QStringList ConflictCopies(const Machine& m) {
    return QDir(m.sync).entryList({QStringLiteral("*.sync-conflict-*")}, QDir::Files);
}

TEST(SyncthingProgram, EditsApartOnTwoMachinesAreAllKeptAndAConflictCopyIsMerged) {
    if (const QString missing = SyncthingPeer::Missing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    programs::EnsureCoreApplication();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QElapsedTimer clock;
    clock.start();
    Machine a(root.path(), QStringLiteral("a"));
    Machine b(root.path(), QStringLiteral("b"));
    for (const Machine* m : {&a, &b})
        if (const QString missing = programs::WindowProbeMissing(m->x.display); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();

    // The file, made on a: Shared { Alpha, Beta, Delta, Gamma } shown, Other { Omega }.
    {
        CBookmarkDocument doc;
        doc.NewFile();
        auto* other = new CFolder(QStringLiteral("Other"));
        auto* shared = new CFolder(QStringLiteral("Shared"));
        doc.FirstRoot()->AddFolder(other);
        doc.FirstRoot()->AddFolder(shared);
        other->AddBookmark(
            new CBookmark(QStringLiteral("https://omega.example/"), QStringLiteral("Omega")));
        for (const char* name : {"Alpha", "Beta", "Delta", "Gamma"})
            shared->AddBookmark(new CBookmark(
                QStringLiteral("https://%1.example/").arg(QString::fromLatin1(name).toLower()),
                QString::fromLatin1(name)));
        doc.SetCurrentFolder(shared);
        doc.SetPreselectedFolder(shared);
        QString error;
        ASSERT_TRUE(doc.WriteFile(a.file, 1, error)) << error.toStdString();
    }

    QString error;
    ASSERT_TRUE(a.peer.Generate(error)) << error.toStdString();
    ASSERT_TRUE(b.peer.Generate(error)) << error.toStdString();
    ASSERT_TRUE(a.peer.Start({&b.peer}, error)) << error.toStdString();
    ASSERT_TRUE(b.peer.Start({&a.peer}, error)) << error.toStdString();
    const auto inSync = [&] { return a.peer.InSyncWith(b.peer) && b.peer.InSyncWith(a.peer); };
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(b.file) && inSync(); }, 60000))
        << a.peer.Log().toStdString() << b.peer.Log().toStdString();
    std::printf("[ figures ] both Syncthing instances in sync after %lld ms\n",
                static_cast<long long>(clock.elapsed()));

    ASSERT_TRUE(a.StartBox()) << "tesselbox a did not show its file";
    ASSERT_TRUE(b.StartBox()) << "tesselbox b did not show its file";

    // Apart: the shared folder paused on both machines, its connection kept.
    const auto pause = [&](bool paused) {
        ASSERT_TRUE(a.peer.SetFolderPaused(paused));
        ASSERT_TRUE(b.peer.SetFolderPaused(paused));
        if (paused) {
            ASSERT_TRUE(
                WaitFor([&] { return a.peer.FolderPaused() && b.peer.FolderPaused(); }, 30000))
                << a.peer.Log().toStdString() << b.peer.Log().toStdString();
        }
    };
    // Until both files read the same and as expected, answering the windows' questions: b
    // merges conflict copies, a leaves them to b. All of it for two seconds on end: the last
    // save Syncthing brings reaches a window a moment after the file is in place, and its
    // question would come after a single look.
    QStringList onA, onB;
    qint64 settledAt = 0; // clock's time when the two last came to agree
    const auto settle = [&](const std::function<bool(const QStringList&)>& expected) {
        QElapsedTimer quiet;
        const bool settled = WaitFor(
            [&] {
                a.Answer(false);
                b.Answer(true);
                onA = Folders(Dump(a));
                onB = Folders(Dump(b));
                const bool done = onA == onB && expected(onA) && ConflictCopies(a).isEmpty() &&
                                  ConflictCopies(b).isEmpty() && a.Look().modal.isEmpty() &&
                                  b.Look().modal.isEmpty() && inSync();
                if (!done)
                    quiet.invalidate();
                else if (!quiet.isValid()) {
                    quiet.start();
                    settledAt = clock.elapsed();
                }
                return done && quiet.elapsed() >= 2000;
            },
            60000);
        EXPECT_TRUE(settled) << "a: " << onA.join(u'|').toStdString()
                             << "\nb: " << onB.join(u'|').toStdString()
                             << "\na shows: " << a.Look().modal.toStdString() << " "
                             << a.Look().message.toStdString()
                             << "\nb shows: " << b.Look().modal.toStdString() << " "
                             << b.Look().message.toStdString() << "\ncopies: "
                             << (ConflictCopies(a) + ConflictCopies(b)).join(u' ').toStdString();
        return settled;
    };

    // 1. Apart: a renames two, deletes one, adds one and saves; then b renames one of those
    // differently, moves one and adds one, without saving.
    pause(true);
    ASSERT_TRUE(a.Rename(QStringLiteral("Alpha"), QStringLiteral("alpha a"))) << a.State();
    ASSERT_TRUE(a.Rename(QStringLiteral("Beta"), QStringLiteral("beta a"))) << a.State();
    ASSERT_TRUE(a.Delete(QStringLiteral("Delta"))) << a.State();
    ASSERT_TRUE(a.Add(QStringLiteral("added a"), QStringLiteral("https://added.example/a")))
        << a.State();
    ASSERT_TRUE(a.Save()) << a.State();
    ASSERT_TRUE(b.Rename(QStringLiteral("Beta"), QStringLiteral("beta b"))) << b.State();
    ASSERT_TRUE(b.Move(QStringLiteral("Gamma"), QStringLiteral("Other"))) << b.State();
    ASSERT_TRUE(b.Add(QStringLiteral("added b"), QStringLiteral("https://added.example/b")))
        << b.State();
    clock.restart();
    pause(false);
    // b's unsaved edits are later: its name of Beta wins, a's is kept in the comment.
    ASSERT_TRUE(settle([](const QStringList& folders) {
        return folders.size() == 3 && folders[0] == QLatin1String("My Bookmarks: ") &&
               folders[1] == QLatin1String("Other: Gamma, Omega") &&
               folders[2].startsWith(
                   QLatin1String("Shared: added a, added b, alpha a, beta b # ")) &&
               folders[2].contains(QLatin1String("beta a"));
    }));
    std::printf("[ figures ] apart edits merged on both machines %lld ms after the resume\n",
                static_cast<long long>(settledAt));

    // 2. Apart, both saved: a renames Omega, adds one in Other and renames "added a"; b, a
    // moment later, renames alpha, renames "added a" differently and deletes "added b".
    // Syncthing keeps a's save as a conflict copy beside b's; b merges it, b's later name wins.
    pause(true);
    ASSERT_TRUE(a.SelectFolder(QStringLiteral("Other"))) << a.State();
    ASSERT_TRUE(a.Rename(QStringLiteral("Omega"), QStringLiteral("omega a"))) << a.State();
    ASSERT_TRUE(a.Add(QStringLiteral("added c"), QStringLiteral("https://added.example/c")))
        << a.State();
    ASSERT_TRUE(a.SelectFolder(QStringLiteral("Shared"))) << a.State();
    ASSERT_TRUE(a.Rename(QStringLiteral("added a"), QStringLiteral("added x"))) << a.State();
    ASSERT_TRUE(a.Save()) << a.State();
    QThread::msleep(1500);
    ASSERT_TRUE(b.Rename(QStringLiteral("alpha a"), QStringLiteral("alpha b"))) << b.State();
    ASSERT_TRUE(b.Rename(QStringLiteral("added a"), QStringLiteral("added y"))) << b.State();
    ASSERT_TRUE(b.Delete(QStringLiteral("added b"))) << b.State();
    ASSERT_TRUE(b.Save()) << b.State();
    clock.restart();
    pause(false);
    ASSERT_TRUE(settle([&](const QStringList& folders) {
        return folders.size() == 3 &&
               folders[1] == QLatin1String("Other: Gamma, added c, omega a") &&
               folders[2].startsWith(QLatin1String("Shared: added y # ")) &&
               folders[2].contains(QLatin1String("added x")) &&
               folders[2].contains(QLatin1String(", alpha b, beta b # ")) &&
               !folders[2].contains(QLatin1String("added b"));
    }));
    std::printf("[ figures ] a conflict copy merged on both machines %lld ms after the resume\n",
                static_cast<long long>(settledAt));
    // The copy went to b's own data folder, out of the synced one.
    const QStringList kept =
        QDir(b.data + QStringLiteral("/tessel/merged-copies"))
            .entryList({QStringLiteral("Bookmarks.sync-conflict-*.tsb")}, QDir::Files);
    EXPECT_EQ(kept.size(), 1) << kept.join(u' ').toStdString();

    programs::StopBox(a.box, a.runtime);
    programs::StopBox(b.box, b.runtime);
}

} // namespace
