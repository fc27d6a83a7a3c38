// Runs the built tesselcli (and tesselbox) on one bookmark file from several processes at once:
// writers that must not lose each other's changes, a file tesselbox holds open, saves killed at
// random moments, and an import that changes nothing.
#include "ProgramTest.h"

#include "store/BookmarkFileLock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <iostream>
#include <random>
#include <sys/stat.h>

using namespace programs;

namespace {

using Result = ProgramResult;

// A user of the programs: own settings and runtime folders in a temporary folder.
class FileWriters : public ::testing::Test {
protected:
    // All processes of a test share these folders. The runtime folder also holds the lock folder
    // that the test's own CBookmarkFileLock uses, so its locks and the programs' locks meet.
    // TESSEL_PASSWORD_FILE is removed so that a value inherited from the caller does not reach the
    // programs.
    void SetUp() override {
        EnsureCoreApplication();
        ASSERT_TRUE(dir.isValid());
        folders = MakeUserFolders(dir.path());
        env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", folders.config);
        env.insert("XDG_RUNTIME_DIR", folders.runtime);
        env.insert("HOME", dir.path());
        env.remove("TESSEL_PASSWORD_FILE");
        work = dir.path() + "/work";
        inputs = dir.path() + "/in";
        ASSERT_TRUE(QDir().mkpath(work) && QDir().mkpath(inputs));
    }

    // Starts the program without waiting, so two writers can run at once; Finish collects the
    // result.
    void StartCli(QProcess& p, const QStringList& args) const {
        p.setProcessEnvironment(env);
        p.start(Program("tesselcli"), args);
    }

    static Result Finish(QProcess& p) { return FinishProgram(p); }

    Result Cli(const QStringList& args) const {
        QProcess p;
        StartCli(p, args);
        return Finish(p);
    }

    // A Netscape file of count bookmarks http://<tag>-<i>.example/.
    QString WriteHtml(const QString& tag, int count) const {
        QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
        for (int i = 0; i < count; ++i)
            html += QStringLiteral("<DT><A HREF=\"http://%1-%2.example/\">%1 %2</A>\n")
                        .arg(tag)
                        .arg(i)
                        .toUtf8();
        html += "</DL><p>\n";
        const QString path = inputs + "/" + tag + ".html";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(html) == html.size());
        return path;
    }

    // The URLs of the file as dump prints them.
    QSet<QString> Urls(const QString& file) const {
        const Result dumped = Cli({"dump", file});
        EXPECT_EQ(dumped.code, 0) << dumped.err.constData();
        static const QRegularExpression url(QStringLiteral("\"Url\": \"([^\"]*)\""));
        QSet<QString> urls;
        for (auto it = url.globalMatch(QString::fromUtf8(dumped.out)); it.hasNext();)
            urls.insert(it.next().captured(1));
        return urls;
    }

    // The set that WriteHtml(tag, count) writes, for comparing with Urls.
    static QSet<QString> UrlsOf(const QString& tag, int count) {
        QSet<QString> urls;
        for (int i = 0; i < count; ++i)
            urls.insert(QStringLiteral("http://%1-%2.example/").arg(tag).arg(i));
        return urls;
    }

    static QByteArray Bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    UserFolders folders;
    QProcessEnvironment env;
    QString work;   // the bookmark files
    QString inputs; // what is imported
};

// Ten rounds, each on a fresh file holding the three base bookmarks, start two imports of 300
// bookmarks each without waiting between them. Each writer either succeeds with all its URLs in
// the file, or exits 1 with the busy message naming the file and none of its URLs got in. At least
// one of the two must succeed, so a writer may be turned away but no success may be lost.
TEST_F(FileWriters, ConcurrentImportsBothLandOrTheSecondFailsClearly) {
    const int count = 300;
    const QString base = WriteHtml("base", 3);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const QString file = work + QStringLiteral("/round%1.tsb").arg(round);
        ASSERT_EQ(Cli({"import", file, "--html", base}).code, 0);
        const QString left = WriteHtml(QStringLiteral("left%1").arg(round), count);
        const QString right = WriteHtml(QStringLiteral("right%1").arg(round), count);

        QProcess a;
        QProcess b;
        StartCli(a, {"import", file, "--html", left});
        StartCli(b, {"import", file, "--html", right});
        const Result ra = Finish(a);
        const Result rb = Finish(b);

        const QSet<QString> urls = Urls(file);
        const QSet<QString> leftUrls = UrlsOf(QStringLiteral("left%1").arg(round), count);
        const QSet<QString> rightUrls = UrlsOf(QStringLiteral("right%1").arg(round), count);
        EXPECT_TRUE(urls.contains(UrlsOf("base", 3)));
        const QString busy = file + " is being written by another program; try again";
        auto check = [&](const Result& r, const QSet<QString>& own) {
            if (r.code == 0) {
                EXPECT_TRUE(urls.contains(own)) << "an import that succeeded was lost";
            } else {
                EXPECT_EQ(r.code, 1);
                EXPECT_TRUE(QString::fromUtf8(r.err).contains(busy)) << r.err.constData();
                EXPECT_FALSE(urls.intersects(own));
            }
        };
        check(ra, leftUrls);
        check(rb, rightUrls);
        EXPECT_TRUE(ra.code == 0 || rb.code == 0) << "one of two writers always lands";
    }
}

TEST_F(FileWriters, SecondWriterGivesUpWithTheFileNamed) {
    // A writer that keeps the file (a lock of this test process) past the wait.
    const QString file = work + "/held.tsb";
    ASSERT_EQ(Cli({"import", file, "--html", WriteHtml("base", 3)}).code, 0);
    const QByteArray before = Bytes(file);
    // The test process itself takes the write lock, with no wait, in the lock folder under the
    // shared runtime folder.
    CBookmarkFileLock writer(file, folders.runtime + "/tessel");
    ASSERT_EQ(writer.LockWriting(std::chrono::milliseconds(0)), CBookmarkFileLock::Status::Locked);

    // The import meets the held lock, exits 1 with exactly the busy line and leaves the file's
    // bytes unchanged. Once the lock is released, the same import succeeds.
    const Result r = Cli({"import", file, "--html", WriteHtml("late", 5)});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(QString::fromUtf8(r.err).trimmed(),
              "tesselcli: " + file + " is being written by another program; try again");
    EXPECT_EQ(Bytes(file), before);
    writer.UnlockWriting();
    EXPECT_EQ(Cli({"import", file, "--html", WriteHtml("late", 5)}).code, 0);
}

TEST_F(FileWriters, RefusesAFileTesselboxHoldsOpenUnlessForced) {
    const QString file = work + "/open.tsb";
    ASSERT_EQ(Cli({"import", file, "--html", WriteHtml("base", 3)}).code, 0);
    // The test relies on these settings to have tesselbox, started with no file argument, hold
    // this file open; the loop below waits until it does.
    WriteRecentFileStart(folders.config + "/Ombrix/Tessel/settings.ini", file);
    QProcess box;
    QProcessEnvironment boxEnv = env;
    // The offscreen platform lets the GUI program run without a display, and its stderr is passed
    // through to the test's stderr.
    boxEnv.insert("QT_QPA_PLATFORM", "offscreen");
    box.setProcessEnvironment(boxEnv);
    box.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    box.start(Program("tesselbox"), {});
    ASSERT_TRUE(box.waitForStarted(30000));
    // Stop's destructor stops tesselbox on every way out of the test, including a failed ASSERT
    // that returns early.
    struct Stop {
        QProcess& box;
        QString runtime;
        ~Stop() { StopBox(box, runtime); }
    } stop{box, folders.runtime};

    CBookmarkFileLock probe(file, folders.runtime + "/tessel");
    QElapsedTimer clock;
    clock.start();
    // Polls every 50 ms for up to 60 seconds and gives up early if tesselbox has exited.
    while (!probe.IsHeldOpenElsewhere() && clock.elapsed() < 60000 &&
           box.state() == QProcess::Running)
        QThread::msleep(50);
    ASSERT_TRUE(probe.IsHeldOpenElsewhere()) << "tesselbox did not open the file";

    const QByteArray before = Bytes(file);
    const QString more = WriteHtml("more", 4);
    // While tesselbox holds the file, a write is refused with exit 1, a message that starts with
    // the file and names --force, and unchanged bytes. With --force, the import goes in.
    const Result refused = Cli({"import", file, "--html", more});
    EXPECT_EQ(refused.code, 1);
    const QString err = QString::fromUtf8(refused.err);
    EXPECT_TRUE(err.startsWith("tesselcli: " + file + " is open in tesselbox"))
        << err.toStdString();
    EXPECT_TRUE(err.contains("--force")) << err.toStdString();
    EXPECT_EQ(Bytes(file), before);

    const Result forced = Cli({"import", file, "--html", more, "--force"});
    EXPECT_EQ(forced.code, 0) << forced.err.constData();
    EXPECT_TRUE(Urls(file).contains(UrlsOf("more", 4)));

    // create replaces the file: refused the same way.
    const Result dumped = Cli({"dump", file});
    ASSERT_EQ(dumped.code, 0);
    const QString json = inputs + "/open.json";
    QFile jsonFile(json);
    ASSERT_TRUE(jsonFile.open(QIODevice::WriteOnly) && jsonFile.write(dumped.out) > 0);
    jsonFile.close();
    // create from the file's own dump is refused the same way and accepted with --force.
    const Result created = Cli({"create", file, "--from", json});
    EXPECT_EQ(created.code, 1);
    EXPECT_TRUE(QString::fromUtf8(created.err).contains("--force")) << created.err.constData();
    EXPECT_EQ(Cli({"create", file, "--from", json, "--force"}).code, 0);

    // Reading is never refused.
    EXPECT_EQ(Cli({"find", file, "more-1"}).code, 0);
    StopBox(box, folders.runtime);
    // Once tesselbox is stopped, the probe must no longer see the file as held open.
    EXPECT_FALSE(probe.IsHeldOpenElsewhere()) << "the hold ends with the program";
}

// Importing the same 20 bookmarks again adds nothing, so the summary is all zeros and the file
// must not be saved at all. The inode must be the same, so the file was not replaced by a new one.
// The modification time must match to the nanosecond, and the bytes must match.
TEST_F(FileWriters, ImportThatAddsNothingLeavesTheFileUntouched) {
    const QString file = work + "/same.tsb";
    const QString html = WriteHtml("same", 20);
    ASSERT_EQ(Cli({"import", file, "--html", html}).code, 0);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
    const QByteArray bytes = Bytes(file);
    QThread::msleep(20); // a rewrite would show a later time, on any file system's clock

    const Result again = Cli({"import", file, "--html", html});
    EXPECT_EQ(again.code, 0) << again.err.constData();
    EXPECT_EQ(again.out.trimmed(), "added 0, updated 0, folders added 0, failed 0");
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(Bytes(file), bytes);
}

// Fifty imports of one bookmark into a file of 20,000 are each killed at a random moment within
// the time one such import took, or within 20 ms if that was shorter. After every kill, the file
// is either byte for byte the old one or a new one that opens with every earlier bookmark plus the
// new one.
TEST_F(FileWriters, KilledSavesLeaveTheOldOrTheNewFile) {
    const QString file = work + "/big.tsb";
    ASSERT_EQ(Cli({"import", file, "--html", WriteHtml("big", 20000)}).code, 0);
    const QString one = inputs + "/one.html";

    // How long one import into the big file takes, to spread the kills over it.
    ASSERT_TRUE(QFile::rename(WriteHtml("warm", 1), one));
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(Cli({"import", file, "--html", one}).code, 0);
    const qint64 span = std::max<qint64>(clock.elapsed(), 20);

    // A fixed seed gives the same kill delays on every run.
    std::mt19937 random(20261213u);
    std::uniform_int_distribution<qint64> delay(0, span);
    // This is 20,000 bookmarks from the first import plus the warm-up one. It grows by one for
    // each kill that left the new file, and export must report exactly that many, for example
    // 20002 after the first such round.
    int count = 20001;
    int killedAfterSave = 0;
    int wholeCopiesLeft = 0;
    const QSet<QString> expected = {"big.tsb"};
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(one);
        const QString tag = QStringLiteral("kill%1").arg(round);
        ASSERT_TRUE(QFile::rename(WriteHtml(tag, 1), one));
        const QByteArray old = Bytes(file);

        QProcess p;
        StartCli(p, {"import", file, "--html", one});
        ASSERT_TRUE(p.waitForStarted(30000));
        QThread::msleep(static_cast<unsigned long>(delay(random)));
        p.kill();
        p.waitForFinished(30000);

        const QByteArray now = Bytes(file);
        if (now != old) {
            // The new file: it opens and holds the old bookmarks and the new one.
            QProcess exported;
            StartCli(exported, {"export", file, "--html", inputs + "/check.html"});
            const Result r = Finish(exported);
            ASSERT_EQ(r.code, 0) << "a killed save left a file that does not open";
            ++count;
            EXPECT_EQ(r.out.trimmed(),
                      QStringLiteral("exported %1 in 1 folder, failed 0")
                          .arg(count == 1 ? QStringLiteral("1 bookmark")
                                          : QStringLiteral("%1 bookmarks").arg(count)))
                << r.out.constData();
            EXPECT_TRUE(Bytes(inputs + "/check.html").contains("http://" + tag.toUtf8() + "-0"));
            QFile::remove(inputs + "/check.html");
            ++killedAfterSave;
        }
        // Nothing else in the folder: the temporary file has no name until it is whole. A kill
        // in the instant between naming it and renaming it over the file can leave it, and then
        // it is a whole new version ("big.tsb.XXXXXX" that opens with the new bookmark).
        QSet<QString> left;
        for (const QString& name : QDir(work).entryList(QDir::Files))
            left.insert(name);
        // Every file but big.tsb must be a whole new version named big.tsb.<suffix> that exports
        // with this round's bookmark. It is counted and removed so the next round starts clean.
        for (const QString& name : left - expected) {
            const QString path = work + "/" + name;
            QProcess exported;
            StartCli(exported, {"export", path, "--html", inputs + "/left.html"});
            const Result r = Finish(exported);
            const bool wholeCopy =
                name.startsWith("big.tsb.") && r.code == 0 &&
                Bytes(inputs + "/left.html").contains("http://" + tag.toUtf8() + "-0");
            EXPECT_TRUE(wholeCopy) << "left behind: " << name.toStdString() << ": "
                                   << r.out.constData() << r.err.constData();
            if (wholeCopy)
                ++wholeCopiesLeft;
            QFile::remove(inputs + "/left.html");
            QFile::remove(path);
        }
    }
    // Not assertions: how many kills came after the rename, and between naming and renaming.
    std::cout << "kills after the save: " << killedAfterSave
              << " of 50; whole copies left: " << wholeCopiesLeft << "\n";
}

// Each of the 50 rounds starts save_loop with the file, 20000 and the two reference paths. It
// waits until save_loop writes ready to stdout, then kills it 0 to 400 ms later.
TEST_F(FileWriters, KilledSaveLoopLeavesOneWholeVersion) {
    // A program that does nothing but save a file of 20,000 bookmarks, killed at random moments
    // of its saves: the file is always exactly one of the two versions it writes.
    const QString file = work + "/loop.tsb";
    const QString refA = inputs + "/a.tsb";
    const QString refB = inputs + "/b.tsb";
    std::mt19937 random(1213u);
    std::uniform_int_distribution<int> delay(0, 400);
    int sawB = 0;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(Program("save_loop"), {file, "20000", refA, refB});
        ASSERT_TRUE(p.waitForStarted(30000));
        QElapsedTimer clock;
        clock.start();
        QByteArray said;
        while (!said.contains("ready") && clock.elapsed() < 60000 &&
               p.state() == QProcess::Running) {
            p.waitForReadyRead(100);
            said += p.readAllStandardOutput();
        }
        // Fails if save_loop ended, or 60 seconds passed, without "ready"; its stderr shows why.
        ASSERT_TRUE(said.contains("ready")) << p.readAllStandardError().constData();
        QThread::msleep(static_cast<unsigned long>(delay(random)));
        p.kill();
        p.waitForFinished(30000);

        const QByteArray a = Bytes(refA);
        const QByteArray b = Bytes(refB);
        // The references must exist and differ, or comparing the file with them would prove
        // nothing.
        ASSERT_FALSE(a.isEmpty());
        ASSERT_NE(a, b);
        const QByteArray now = Bytes(file);
        EXPECT_TRUE(now == a || now == b) << "a killed save left " << now.size() << " bytes";
        // Counts the rounds that ended on version B; the count is printed, not asserted.
        sawB += now == b;
        // Qt names the (whole, synced) temporary file only for the moment between linking and
        // renaming it; anything else left would be a fault.
        for (const QString& name : QDir(work).entryList(QDir::Files)) {
            if (name == "loop.tsb")
                continue;
            // Any leftover file must equal one of the two versions. It is removed so it cannot
            // count in the next round.
            EXPECT_TRUE(Bytes(work + "/" + name) == a || Bytes(work + "/" + name) == b)
                << "a partial file was left: " << name.toStdString();
            QFile::remove(work + "/" + name);
        }
    }
    std::cout << "kills that left version B: " << sawB << " of 50\n";
}

} // namespace
