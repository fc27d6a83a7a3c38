/*
 * Runs tesselbox, instance_peer, tesselbridge and tesselcli as real processes against a private
 * runtime folder, to check how a start finds a running instance, hands over to it, or ends it. The
 * fixture points XDG_RUNTIME_DIR and XDG_CONFIG_HOME into a temporary folder, uses the offscreen
 * platform and writes settings that skip the setup wizard. Start keeps every process it launches
 * so that TearDown can kill whatever is left, and Run waits for a one-shot start and returns its
 * exit code. Instances lists the sockets in the tessel folder, and WaitForInstances polls until
 * the wanted number of them answer a QueryState request. An instance_peer started with "receive"
 * serves as an instance and writes what it is sent to a record file, which the tests compare line
 * by line.
 */
#include "../helpers/UnixConnect.h"
#include "ProgramTest.h"
#include "app/InstanceCheck.h"
#include "common/CommandIds.h"
#include "platform/InstanceChannel.h"
#include "platform/InstanceClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// TESSEL_BIN_DIR, when set, names the folder that holds the programs under test; otherwise they
// are looked for next to this test program.
QString BinDir() {
    const QString dir = qEnvironmentVariable("TESSEL_BIN_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
}

void EnsureApp() {
    programs::EnsureCoreApplication();
}

// Every test runs with its own runtime folder, so it never meets the user's real instance.
class InstancePrograms : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        ASSERT_TRUE(runtime.isValid());
        env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        // The config home sits inside the runtime folder, so settings belong to one test and go
        // away with it.
        env.insert(u"XDG_CONFIG_HOME"_s, runtime.path() + u"/config"_s);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        // The folder where instances make their sockets; Instances and the socket-file checks read
        // it.
        folder = runtime.path() + u"/tessel"_s;
        // Past the first run: the setup wizard would wait for the user.
        const QString settings = runtime.path() + u"/config/Ombrix/Tessel"_s;
        QDir().mkpath(settings);
        QFile f(settings + u"/settings.ini"_s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The line ends are CR LF, the same ones the program writes back in the settings test.
        f.write("[Settings]\r\nSetupWiz=0\r\n");
    }

    // Processes still running are killed rather than asked to exit, so a failed test leaves no
    // instance behind for the next one.
    void TearDown() override {
        for (auto& p : started) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
    }

    // inChild runs in the child before the program starts, as the file limit does in the idle-peer
    // test; standard error is forwarded, while standard output stays readable for Run.
    QProcess* Start(const QString& program, const QStringList& arguments,
                    const std::function<void()>& inChild = {}) {
        started.push_back(std::make_unique<QProcess>());
        QProcess* p = started.back().get();
        p->setProcessEnvironment(env);
        if (inChild)
            p->setChildProcessModifier(inChild);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(BinDir() + u'/' + program, arguments);
        EXPECT_TRUE(p->waitForStarted(30000)) << program.toStdString();
        return p;
    }

    // Runs a program to its end; its exit code, or -1 when it did not end normally.
    int Run(const QString& program, const QStringList& arguments, QByteArray* out = nullptr) {
        QProcess* p = Start(program, arguments);
        // A timeout or a crash gives -1, which never equals the 0 the tests expect.
        if (!p->waitForFinished(60000) || p->exitStatus() != QProcess::NormalExit)
            return -1;
        if (out)
            *out = p->readAllStandardOutput();
        return p->exitCode();
    }

    std::vector<InstanceId> Instances() {
        // A missing folder means no instance has started in this runtime, so there is nothing to
        // list.
        if (!QDir(folder).exists())
            return {};
        return CSocketRunningInstances(folder).FindAll();
    }

    // The instances that listen and answer (a starting instance listens before it serves).
    size_t ServingInstances() {
        const std::vector<InstanceId> found = Instances();
        // Each listed socket gets a QueryState request with a 200 ms limit, and only those that
        // answer count, so an instance that listens but does not yet serve is left out.
        return size_t(std::count_if(found.begin(), found.end(), [](const InstanceId& id) {
            return CSocketRunningInstances::Request(id, InstanceChannel::MessageType::QueryState,
                                                    {}, 200)
                .has_value();
        }));
    }

    // Waits until that many instances serve (the limit only ends a stuck test).
    bool WaitForInstances(size_t count) {
        QElapsedTimer clock;
        clock.start();
        // Polls every 20 ms for up to 30 s; the result comes from a fresh count, not from the last
        // one in the loop.
        while (ServingInstances() != count && clock.elapsed() < 30000)
            QThread::msleep(20);
        return ServingInstances() == count;
    }

    QTemporaryDir runtime;
    QProcessEnvironment env;
    QString folder;
    // Owns every started process, so TearDown can reach each of them.
    std::vector<std::unique_ptr<QProcess>> started;
};

} // namespace

TEST_F(InstancePrograms, AddUrlsStartHandsThePagesToTheRunningInstance) {
    const QString record = runtime.path() + u"/received.txt"_s;
    QProcess* receiver = Start(u"instance_peer"_s, {u"receive"_s, record});
    ASSERT_TRUE(WaitForInstances(1));

    EXPECT_EQ(
        Run(u"tesselbox"_s,
            {u"/ADDURLS"_s, u"http://a.example/?q=1\\,2,Page A,http://b.example/,B \u00e9,"_s}),
        0);

    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The receiver records foreground first, then one line per page with the URL and the title
    // separated by a tab.
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              u"foreground\nhttp://a.example/?q=1,2\tPage A\nhttp://b.example/\tB \u00e9\n"_s);
    EXPECT_EQ(receiver->state(), QProcess::Running);
    // The starter ended after handing over, so only the receiver's socket remains.
    EXPECT_EQ(Instances().size(), 1u);

    // A plain start with a file name is handed over too: the instance is only brought forward.
    EXPECT_EQ(Run(u"tesselbox"_s, {u"/home/x/a.tsb"_s}), 0);
    EXPECT_EQ(Instances().size(), 1u);

    // The file-name start added only foreground; /exit adds command 32774, the line every exit
    // request leaves in the record.
    EXPECT_EQ(Run(u"tesselbox"_s, {u"/exit"_s}), 0);
    ASSERT_TRUE(receiver->waitForFinished(30000));
    EXPECT_EQ(receiver->exitCode(), 0);
    file.seek(0);
    EXPECT_TRUE(file.readAll().endsWith("\nforeground\ncommand 32774\n"));
}

TEST_F(InstancePrograms, ExitClosesEveryRunningInstance) {
    QProcess* first = Start(u"tesselbox"_s, {});
    ASSERT_TRUE(WaitForInstances(1));
    // -newinstance starts a second instance even though one is already serving.
    QProcess* second = Start(u"tesselbox"_s, {u"-newinstance"_s});
    ASSERT_TRUE(WaitForInstances(2));

    // One /exit reaches every instance; both have to end normally with code 0.
    EXPECT_EQ(Run(u"tesselbox"_s, {u"/exit"_s}), 0);
    for (QProcess* p : {first, second}) {
        ASSERT_TRUE(p->waitForFinished(30000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }
    EXPECT_TRUE(Instances().empty());
    // QDir::System also lists socket files, so an empty list means neither instance left its
    // socket behind.
    EXPECT_TRUE(QDir(folder).entryList(QDir::System | QDir::Files).isEmpty());
}

TEST_F(InstancePrograms, ExitWithNoInstanceEndsAtOnce) {
    // Switches match with either - or / and in any case, as -EXIT here and /exit or /OPEN
    // elsewhere show.
    EXPECT_EQ(Run(u"tesselbox"_s, {u"-EXIT"_s}), 0);
    EXPECT_TRUE(Instances().empty());
}

TEST_F(InstancePrograms, RunningInstanceRefusesWrongMarkerAndOtherCommands) {
    QProcess* running = Start(u"tesselbox"_s, {});
    ASSERT_TRUE(WaitForInstances(1));
    struct Case {
        const char* name;
        QString marker;
        QString dwData;
        QString text;
        QByteArray answer;
    };
    // Only the valid message is answered 1; a wrong or missing marker, another dwData value or an
    // odd number of comma-separated fields each gets 0, and the instance keeps running.
    const Case cases[] = {
        {"wrong marker", u"{00000000-1111-2222-3333-444444444444}"_s, u"33570"_s, u"u,t"_s, "0\n"},
        {"no marker", QString(), u"33570"_s, u"u,t"_s, "0\n"},
        {"other dwData", HandOverMarker(), u"33571"_s, u"u,t"_s, "0\n"},
        {"odd field count", HandOverMarker(), u"33570"_s, u"u,t,v"_s, "0\n"},
        {"valid", HandOverMarker(), u"33570"_s, u"http://c.example/,C"_s, "1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray out;
        EXPECT_EQ(Run(u"instance_peer"_s, {u"send"_s, c.marker, c.dwData, c.text}, &out), 0);
        EXPECT_EQ(out, c.answer);
    }
    EXPECT_EQ(running->state(), QProcess::Running);
    // The instance ends through a direct Exit command, which the socket answers with 1.
    EXPECT_EQ(CSocketRunningInstances(folder).SendCommand(Instances().front(), Cmd::Exit), 1);
    ASSERT_TRUE(running->waitForFinished(30000));
    EXPECT_EQ(running->exitCode(), 0);
}

TEST_F(InstancePrograms, StartWithAddUrlsAndNoInstanceBecomesTheInstance) {
    // With no instance to hand over to, the /addurls start becomes the instance itself and keeps
    // running.
    QProcess* p = Start(u"tesselbox"_s, {u"/addurls"_s, u"http://d.example/,D"_s});
    ASSERT_TRUE(WaitForInstances(1));
    EXPECT_EQ(p->state(), QProcess::Running);
    EXPECT_EQ(Run(u"tesselbox"_s, {u"/exit"_s}), 0);
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitCode(), 0);
}

TEST_F(InstancePrograms, SecondStartRestoresOrOnlyBringsForward) {
    struct Case {
        const char* name;
        QStringList peerOptions;
        QStringList arguments;
        QString record;
    };
    // With a minimized peer, no arguments and -show record restore before foreground, while a file
    // name records only foreground; a peer that reports a modal dialog records popup and no
    // command for /addurls.
    const Case cases[] = {
        {"no arguments restore a minimized instance",
         {u"minimized"_s},
         {},
         u"restore\nforeground\n"_s},
        {"show restores a minimized instance",
         {u"minimized"_s},
         {u"-show"_s},
         u"restore\nforeground\n"_s},
        {"a file name only brings it forward",
         {u"minimized"_s},
         {u"/tmp/a.tsb"_s},
         u"foreground\n"_s},
        {"addbookmark posts the command",
         {},
         {u"/addbookmark"_s},
         u"foreground\ncommand 33175\n"_s},
        {"addclipboard posts the paste command",
         {},
         {u"-addclipboard"_s},
         u"foreground\ncommand 57637\n"_s},
        {"a modal dialog drops the command",
         {u"modal"_s},
         {u"/addurls"_s, u"http://e/,E"_s},
         u"foreground\npopup\n"_s},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own record file, record1.txt up to record6.txt, and its own peer.
        const QString record = runtime.path() + u"/record%1.txt"_s.arg(++n);
        QProcess* peer =
            Start(u"instance_peer"_s, QStringList{u"receive"_s, record} + c.peerOptions);
        ASSERT_TRUE(WaitForInstances(1));
        EXPECT_EQ(Run(u"tesselbox"_s, c.arguments), 0);
        EXPECT_EQ(Run(u"tesselbox"_s, {u"/exit"_s}), 0);
        ASSERT_TRUE(peer->waitForFinished(30000));
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // A posted command may be handled after the exit request has been read.
        QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.endsWith(u"command 32774\n"_s)) << text.toStdString();
        // Once it is known to be at the end, the exit line is removed so the rest compares exactly
        // with the case's record.
        text.replace(u"command 32774\n"_s, QString());
        EXPECT_EQ(text, c.record);
    }
}

TEST_F(InstancePrograms, TerminatedInstanceRemovesItsSocket) {
    QProcess* running = Start(u"tesselbox"_s, {});
    ASSERT_TRUE(WaitForInstances(1));
    // terminate sends SIGTERM; the instance has to end normally with code 0 and remove its socket.
    running->terminate();
    ASSERT_TRUE(running->waitForFinished(30000));
    EXPECT_EQ(running->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(running->exitCode(), 0);
    EXPECT_TRUE(QDir(folder).entryList(QDir::System | QDir::Files).isEmpty());
}

TEST_F(InstancePrograms, RunningInstanceLoadsMigratesAndSavesTheUserSettings) {
    const QString file = runtime.path() + u"/config/Ombrix/Tessel/settings.ini"_s;
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // OptionsVer=0 calls for the migration, AutoSaveMins=5000 is out of range, and DupPrompt
        // and the TipOfTheDay section are expected to be gone afterwards.
        f.write("[Settings]\r\nSetupWiz=0\r\nOptionsVer=0\r\nDupPrompt=1\r\nAutoSaveMins=5000\r\n"
                "[TipOfTheDay]\r\nShow=1\r\n");
    }
    // A starter that only hands over never touches the settings.
    QProcess* running = Start(u"tesselbox"_s, {});
    ASSERT_TRUE(WaitForInstances(1));
    // The settings are written by the running instance when it exits, so they are read only after
    // it has finished.
    EXPECT_EQ(Run(u"tesselbox"_s, {u"/exit"_s}), 0);
    ASSERT_TRUE(running->waitForFinished(30000));

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("OptionsVer=2\r\n")) << text.constData();
    EXPECT_TRUE(text.contains("AutoSaveMins=1000\r\n")); // out of range: the nearest end
    EXPECT_TRUE(text.contains("MinOnClose=1\r\n"));      // every value is written
    EXPECT_FALSE(text.contains("DupPrompt"));            // dropped by the migration
    EXPECT_FALSE(text.contains("TipOfTheDay"));
}

// The list of a browser window with 2,000 tabs is longer than one argument may be: the bridge
// hands it to tesselbox on standard input, and the running instance receives every page.
TEST_F(InstancePrograms, TwoThousandTabsFromTheBridgeArriveWhole) {
    const QString record = runtime.path() + u"/received.txt"_s;
    QProcess* receiver = Start(u"instance_peer"_s, {u"receive"_s, record});
    ASSERT_TRUE(WaitForInstances(1));

    // One addurls message whose URLs hold commas and whose titles hold non-ASCII text, so the
    // record checks both the escaping and the encoding.
    QByteArray json = R"({"command":"addurls","urls":[)";
    QString expected = u"foreground\n"_s;
    for (int i = 0; i < 2000; ++i) {
        const QString url = u"https://example.org/tab/%1?q=a,b"_s.arg(i);
        const QString title = u"Tab %1 \u00e9t\u00e9, a title of some length"_s.arg(i);
        json += (i ? "," : "") +
                ("{\"url\":\"" + url.toUtf8() + "\",\"title\":\"" + title.toUtf8() + "\"}");
        expected += url + u'\t' + title + u'\n';
    }
    json += "]}";
    // Over 140,000 bytes, longer than one argument may be, as the comment above the test says.
    ASSERT_GT(json.size(), 140000);
    // A 4-byte little-endian length prefix: a message of 140,001 bytes (0x222E1) is framed as E1
    // 22 02 00.
    QByteArray frame(4, '\0');
    for (int i = 0; i < 4; ++i)
        frame[i] = char((json.size() >> (8 * i)) & 0xFF);
    // The bridge gets a browser extension origin as its argument, reads the framed message from
    // standard input, hands it over and ends with 0.
    QProcess* bridge =
        Start(u"tesselbridge"_s, {u"chrome-extension://cfamephakmcmmgcbeilkkibmkoiilica/"_s});
    bridge->write(frame + json);
    bridge->closeWriteChannel();
    ASSERT_TRUE(bridge->waitForFinished(30000));
    EXPECT_EQ(bridge->exitCode(), 0);

    QFile file(record);
    QElapsedTimer clock;
    clock.start();
    // Polls for up to 30 s until the record has 2001 lines, one foreground plus one per tab;
    // reopening each round reads whatever the receiver has added since.
    while (clock.elapsed() < 30000) {
        if (file.open(QIODevice::ReadOnly)) {
            if (file.readAll().count('\n') >= 2001)
                break;
            file.close();
        }
        QThread::msleep(50);
    }
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), expected);
    EXPECT_EQ(Run(u"tesselbox"_s, {u"/exit"_s}), 0);
    ASSERT_TRUE(receiver->waitForFinished(30000));
}

// Started at the same moment with no instance running, exactly one becomes the instance and
// the others hand over to it.
TEST_F(InstancePrograms, SimultaneousStartsGiveOneInstance) {
    std::vector<QProcess*> starts;
    // Eight starts race with no instance running; each /show start either becomes the instance or
    // hands over and exits.
    for (int i = 0; i < 8; ++i)
        starts.push_back(Start(u"tesselbox"_s, {u"/show"_s}));
    QElapsedTimer clock;
    clock.start();
    const auto running = [&] {
        return std::count_if(starts.begin(), starts.end(),
                             [](QProcess* p) { return p->state() != QProcess::NotRunning; });
    };
    // waitForFinished(10) gives each process the chance to be seen as ended, since without an
    // event loop QProcess updates its state only inside such calls.
    while (running() > 1 && clock.elapsed() < 60000) {
        for (QProcess* p : starts)
            p->waitForFinished(10);
    }
    EXPECT_EQ(running(), 1);
    EXPECT_EQ(Instances().size(), 1u);
    // Every start that ended has to have ended normally with 0; the one still running is the
    // instance.
    for (QProcess* p : starts)
        if (p->state() == QProcess::NotRunning) {
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), 0);
        }
    EXPECT_EQ(Run(u"tesselbox"_s, {u"/exit"_s}), 0);
    // The instance ends after /exit, and the others had ended already.
    for (QProcess* p : starts)
        EXPECT_TRUE(p->state() == QProcess::NotRunning || p->waitForFinished(30000));
    EXPECT_TRUE(Instances().empty());
}

namespace {

// The processor time a process has used, in clock ticks.
long long CpuTicks(qint64 pid) {
    // -1 when the process's stat file cannot be read or has too few fields.
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the name in parentheses; utime and stime are the 14th and 15th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // Worked: the fields after ") " begin with the state, the 3rd field, so index 11 is the 14th
    // field (utime) and index 12 the 15th (stime).
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

} // namespace

// 1,100 connections that never send a request, against an instance with the usual limit of
// 1,024 open files: a real request is still answered at once, and the instance does not spin.
TEST_F(InstancePrograms, IdlePeersNeitherStallARealRequestNorMakeTheInstanceSpin) {
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    // This process holds 1,100 connections plus its own files, so it needs a hard limit of at
    // least 1,300 and raises its soft limit to that hard limit.
    if (own.rlim_max < 1300)
        GTEST_SKIP() << "this test needs 1,300 open files; the limit is " << own.rlim_max;
    const rlimit raised{own.rlim_max, own.rlim_max};
    ::setrlimit(RLIMIT_NOFILE, &raised);
    // Only in the child is the soft limit set back to 1024, so the instance may open fewer files
    // than there are idle peers.
    QProcess* instance = Start(u"tesselbox"_s, {}, [] {
        rlimit usual{};
        ::getrlimit(RLIMIT_NOFILE, &usual);
        usual.rlim_cur = 1024;
        ::setrlimit(RLIMIT_NOFILE, &usual);
    });
    ASSERT_TRUE(WaitForInstances(1));
    const QString path = Instances().front();

    std::vector<int> idle;
    QElapsedTimer clock;
    clock.start();
    while (idle.size() < 1100 && clock.elapsed() < 30000) {
        // Nonblocking connects; a failed one waits 200 µs and tries again, all within 30 s.
        const int fd = ConnectUnix(path, SOCK_NONBLOCK); // sends nothing
        if (fd >= 0)
            idle.push_back(fd);
        else
            QThread::usleep(200);
    }
    EXPECT_EQ(idle.size(), 1100u);

    // Processor time used over one second while every idle peer is still connected.
    const long long before = CpuTicks(instance->processId());
    QThread::msleep(1000);
    const long long used = CpuTicks(instance->processId()) - before;
    // Spinning would use the whole second (100 ticks); serving and dropping peers takes little.
    EXPECT_LT(used, 30) << "ticks of processor time in one second";

    // The best of three, so that a moment of a busy machine does not decide.
    qint64 best = -1;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer request;
        request.start();
        const auto answer = CSocketRunningInstances::Request(
            path, InstanceChannel::MessageType::QueryState, {}, 10000);
        EXPECT_TRUE(answer.has_value());
        // Keeps the fastest of the three answers.
        if (best < 0 || request.elapsed() < best)
            best = request.elapsed();
    }
    std::printf("a request among 1,100 idle peers: %lld ms\n", static_cast<long long>(best));
    EXPECT_LT(best, 100);
    // A /show start still has to hand over and end with 0 while the peers are connected.
    EXPECT_EQ(Run(u"tesselbox"_s, {u"/show"_s}), 0);
    EXPECT_EQ(instance->state(), QProcess::Running);

    for (int fd : idle)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &own);
    // The peers were closed and the file limit restored before the exit, so the exit runs without
    // them.
    EXPECT_EQ(Run(u"tesselbox"_s, {u"/exit"_s}), 0);
    ASSERT_TRUE(instance->waitForFinished(30000));
    EXPECT_EQ(instance->exitCode(), 0);
}

// A file manager's double-click runs "tesselbox -open FILE": the running instance opens the
// file. A plain file name only brings the instance forward and leaves its document alone.
TEST_F(InstancePrograms, OpenSwitchMakesTheRunningInstanceOpenTheFile) {
    const QString fixture =
        QStringLiteral(TESSEL_TEST_SOURCE_DIR) + u"/tests/programs/fixtures/netscape-export.html"_s;
    const QString first = runtime.path() + u"/first.tsb"_s;
    const QString second = runtime.path() + u"/second.tsb"_s;
    // tesselcli import creates both document files from the same fixture export.
    for (const QString& file : {first, second})
        ASSERT_EQ(Run(u"tesselcli"_s, {u"import"_s, file, u"--html"_s, fixture}), 0);
    const QString settings = runtime.path() + u"/config/Ombrix/Tessel/settings.ini"_s;
    // Reads File1, the newest recent-file entry in the settings the instance writes on exit; the
    // cases take it as the document the instance ended with.
    const auto mostRecent = [&] {
        QFile f(settings);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("File1="))
                return QString::fromUtf8(line.mid(6)).trimmed();
        return QString();
    };
    struct Case {
        const char* name;
        QStringList arguments;
        QString opened;
    };
    // The running instance starts with first open; a plain name leaves first as File1, while -open
    // before the name or /OPEN after it makes the instance open second.
    const Case cases[] = {
        {"a plain file name", {second}, first},
        {"the open switch", {u"-open"_s, second}, second},
        {"the open switch, after the name", {second, u"/OPEN"_s}, second},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess* running = Start(u"tesselbox"_s, {first});
        ASSERT_TRUE(WaitForInstances(1));
        EXPECT_EQ(Run(u"tesselbox"_s, c.arguments), 0);
        EXPECT_EQ(Instances().size(), 1u);
        EXPECT_EQ(Run(u"tesselbox"_s, {u"/exit"_s}), 0);
        ASSERT_TRUE(running->waitForFinished(30000));
        EXPECT_EQ(mostRecent(), c.opened);
    }
}

TEST_F(InstancePrograms, HelpAndVersionArePrintedWithoutStartingOrReachingAnInstance) {
    struct Case {
        QString argument;
        QByteArray begins;
    };
    const Case cases[] = {
        {u"--help"_s, "Usage: tesselbox "},
        {u"-h"_s, "Usage: tesselbox "},
        {u"-HELP"_s, "Usage: tesselbox "},
        {u"--version"_s, "tesselbox (Tessel) " TESSEL_VERSION "\n"},
        {u"-version"_s, "tesselbox (Tessel) " TESSEL_VERSION "\n"},
    };
    // With no instance: nothing starts and no instance socket is made.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        QByteArray out;
        // Help and version print on standard output and exit 0 without making any instance socket.
        EXPECT_EQ(Run(u"tesselbox"_s, {c.argument}, &out), 0);
        EXPECT_TRUE(out.startsWith(c.begins)) << out.toStdString();
        EXPECT_TRUE(Instances().empty());
    }

    // With a running instance: it hears nothing but the exit command that ends it.
    const QString record = runtime.path() + u"/received.txt"_s;
    QProcess* receiver = Start(u"instance_peer"_s, {u"receive"_s, record});
    ASSERT_TRUE(WaitForInstances(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        QByteArray out;
        // Even with a file name added and an instance running, the start only prints and hands
        // nothing over.
        EXPECT_EQ(Run(u"tesselbox"_s, {c.argument, u"/tmp/a.tsb"_s}, &out), 0);
        EXPECT_TRUE(out.startsWith(c.begins)) << out.toStdString();
    }
    EXPECT_EQ(Instances().size(), 1u);
    EXPECT_EQ(Run(u"tesselbox"_s, {u"/exit"_s}), 0);
    ASSERT_TRUE(receiver->waitForFinished(30000));
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The record holds only the exit request's line, so no help or version start reached the
    // instance.
    EXPECT_EQ(file.readAll(), "command 32774\n");
}
