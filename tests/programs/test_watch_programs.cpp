/*
 * Runs the tesselwatch program against a private Xvfb display and a temporary bin, config and
 * runtime tree. The tests check that only one monitor runs at a time, that it ends without a
 * display, and how it starts and ends tesselbox as browser windows come and go. SetUp points the
 * environment at that tree, and tesselbox there is a script that only drops a start.<pid> file, so
 * StartCount counts its launches. Every child goes through Start, which keeps it in processes so
 * TearDown can kill survivors. Browser windows come from the x11_window helper, and running
 * instances from instance_peer, which writes what it receives into a record file.
 */
#include "ProgramTest.h"
#include "Waiting.h"
#include "XvfbServer.h"

#include "platform/MonitorChannel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

using namespace programs;

namespace {

// Longer than two scans of the monitor (every 1500 ms).
constexpr int kTwoScansMs = 3500;

using programs::Xvfb;

class WatchPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        programs::EnsureCoreApplication();
        ASSERT_FALSE(x.display.isEmpty()) << "Xvfb could not be started";
        const QString root = dir.path();
        bin = root + "/bin";
        starts = root + "/starts";
        runtime = root + "/run";
        for (const QString& d : {bin, starts, runtime, root + "/config/Ombrix/Tessel"})
            QDir().mkpath(d);
        // Qt warns when XDG_RUNTIME_DIR is not readable by its owner alone, so the runtime
        // directory gets mode 0700.
        QFile(runtime).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(QFile::copy(Program("tesselwatch"), bin + "/tesselwatch"));
        // Each run writes one empty file named by its own pid, so two launches leave two files and
        // never overwrite each other.
        ASSERT_TRUE(
            WriteScript(bin + "/tesselbox", "#!/bin/sh\n: > \"$TESSEL_STARTS/start.$$\"\n"));
        env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x.display);
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("XDG_CONFIG_HOME", root + "/config");
        env.insert("TESSEL_STARTS", starts);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The monitor channel and the Tessel.* instance entries appear in this folder under the
        // runtime directory.
        folder = runtime + "/tessel";
    }

    void TearDown() override {
        // Only processes still running are killed, each waited on for up to 5 s so none outlives
        // the temporary directory.
        for (auto& p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    void SetExitWithBrowser(int value) {
        QFile f(dir.path() + "/config/Ombrix/Tessel/settings.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The settings file is truncated first, so the last call wins; it is written with CRLF
        // line ends under a [Settings] group.
        f.write(QStringLiteral("[Settings]\r\nExitWithBrowser=%1\r\n").arg(value).toLatin1());
    }

    QProcess* Start(const QString& program, const QStringList& args,
                    const QProcessEnvironment& environment) {
        // Each QProcess lives on the heap behind a unique_ptr, so the returned pointer stays valid
        // when the vector grows.
        processes.push_back(std::make_unique<QProcess>());
        QProcess* p = processes.back().get();
        p->setProcessEnvironment(environment);
        p->start(program, args);
        // This is an EXPECT rather than an ASSERT because gtest's ASSERT macros can only return
        // from void functions.
        EXPECT_TRUE(p->waitForStarted(10000)) << program.toStdString();
        return p;
    }
    QProcess* StartMonitor() { return Start(bin + "/tesselwatch", {}, env); }

    // Windows of the given (instance, class, title) triples, until the returned process closes.
    QProcess* ShowWindows(const QStringList& triples) {
        QProcess* p = Start(Program("x11_window"), triples, env);
        // The helper prints "ready" once its windows exist, so a test never checks for windows
        // before they are there.
        EXPECT_TRUE(p->waitForReadyRead(10000));
        EXPECT_EQ(p->readAll().trimmed(), "ready");
        return p;
    }
    static void CloseWindows(QProcess* windows) {
        // Closing the helper's input makes it finish; waiting for that means the windows are gone
        // before the test starts counting scans.
        windows->closeWriteChannel();
        EXPECT_TRUE(windows->waitForFinished(10000));
    }

    QProcess* StartInstance(const QString& record) {
        QProcess* p = Start(Program("instance_peer"), {"receive", record}, env);
        // QDir::System is needed so that socket entries, not only regular files, are listed.
        EXPECT_TRUE(WaitFor(
            [&] { return !QDir(folder).entryList({"Tessel.*"}, QDir::System).isEmpty(); }, 10000));
        return p;
    }

    bool MonitorListening() { return MonitorChannel::IsRunning(folder); }
    int StartCount() { return int(QDir(starts).entryList({"start.*"}, QDir::Files).size()); }

    static QByteArray ReadAll(const QString& file) {
        QFile f(file);
        // A missing or unreadable record reads as empty, so any contains() check on it is false.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    Xvfb x;
    QTemporaryDir dir;
    QString bin, starts, runtime, folder;
    QProcessEnvironment env;
    std::vector<std::unique_ptr<QProcess>> processes;
};

} // namespace

TEST_F(WatchPrograms, OneMonitorAtATimeAndTheCloseMessageEndsIt) {
    QProcess* first = StartMonitor();
    ASSERT_TRUE(WaitFor([&] { return MonitorListening(); }, 10000));

    QProcess* second = StartMonitor();
    // A second monitor finds the first one listening and exits with code 0 at once.
    ASSERT_TRUE(second->waitForFinished(10000)); // ends at once
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    EXPECT_TRUE(MonitorChannel::Close(folder));
    ASSERT_TRUE(first->waitForFinished(10000));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_FALSE(MonitorListening());
}

TEST_F(WatchPrograms, WithoutADisplayItEndsAtOnce) {
    QProcessEnvironment noDisplay = env;
    noDisplay.remove("DISPLAY");
    noDisplay.remove("WAYLAND_DISPLAY");
    QProcess* monitor = Start(bin + "/tesselwatch", {}, noDisplay);
    ASSERT_TRUE(monitor->waitForFinished(10000));
    EXPECT_EQ(monitor->exitCode(), 0);
    EXPECT_FALSE(MonitorListening());
}

TEST_F(WatchPrograms, StartsTheProgramWithABrowserAndEndsItWithTheLast) {
    SetExitWithBrowser(1);
    StartMonitor();
    ASSERT_TRUE(WaitFor([&] { return MonitorListening(); }, 10000));
    EXPECT_EQ(StartCount(), 0);

    // Two windows of one browser: one start.
    QProcess* chromium = ShowWindows({"chromium", "Chromium", "Page one - Chromium", "chromium",
                                      "Chromium", "Page two - Chromium"});
    // After the first start appears, waiting two scans proves that the two windows of one browser
    // launched it only once.
    ASSERT_TRUE(WaitFor([&] { return StartCount() >= 1; }, 10000));
    QThread::msleep(kTwoScansMs);
    EXPECT_EQ(StartCount(), 1);

    // While an instance runs, another browser starts nothing.
    const QString record = dir.path() + "/instance.txt";
    // The running instance's entry in folder is what keeps the Firefox window from causing another
    // start.
    QProcess* instance = StartInstance(record);
    QProcess* firefox = ShowWindows({"Navigator", "firefox", "Mozilla Firefox"});
    QThread::msleep(kTwoScansMs);
    EXPECT_EQ(StartCount(), 1);

    // Chrome closes while Firefox stays: no exit.
    CloseWindows(chromium);
    QThread::msleep(kTwoScansMs);
    EXPECT_EQ(instance->state(), QProcess::Running);
    EXPECT_FALSE(ReadAll(record).contains("command 32774"));

    // The last browser closes: the instance gets Exit.
    CloseWindows(firefox);
    ASSERT_TRUE(instance->waitForFinished(10000));
    EXPECT_TRUE(ReadAll(record).contains("command 32774"));
}

TEST_F(WatchPrograms, ExitWithBrowserOffNeverEndsTheProgram) {
    SetExitWithBrowser(0);
    const QString record = dir.path() + "/instance.txt";
    QProcess* instance = StartInstance(record);
    StartMonitor();
    ASSERT_TRUE(WaitFor([&] { return MonitorListening(); }, 10000));

    QProcess* browser = ShowWindows({"google-chrome", "Google-chrome", "New Tab - Google Chrome"});
    QThread::msleep(kTwoScansMs);
    // The instance was started before the monitor, so the browser window starts nothing here
    // either.
    EXPECT_EQ(StartCount(), 0); // the instance runs already
    CloseWindows(browser);
    QThread::msleep(kTwoScansMs);
    EXPECT_EQ(instance->state(), QProcess::Running);
    EXPECT_FALSE(ReadAll(record).contains("command"));
}
