// tesselwatch in a Wayland session, where other programs' windows cannot be seen: it knows a
// browser by its process (a stand-in named like Chromium), starts tesselbox with it, and when
// the setting asks for it ends tesselbox as soon as the browser's process ends.
//
// Run as root, the programs run as the unprivileged test user, so that the browsers other tests
// of this machine start (as root) are not counted.

#include "ProgramTest.h"
#include "SwaySession.h"
#include "Waiting.h"

#include "app/IniSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using programs::WaitFor;

TEST(WatchWayland, ABrowserProcessStartsTheProgramAndItsEndEndsIt) {
    programs::EnsureCoreApplication();
    programs::TestUser user;
    if (!user.Missing().isEmpty())
        GTEST_SKIP() << user.Missing().toStdString();
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString bin = root + "/bin";
    const QString starts = root + "/starts";
    const QString runtime = root + "/run";
    const QString browsers = root + "/browsers";
    for (const QString& d : {bin, starts, runtime, browsers, root + "/config/Ombrix/Tessel"})
        ASSERT_TRUE(QDir().mkpath(d));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadOther | QFile::ExeOther);
    ASSERT_TRUE(QFile::copy(programs::Program("tesselwatch"), bin + "/tesselwatch"));
    ASSERT_TRUE(
        programs::WriteScript(bin + "/tesselbox", "#!/bin/sh\n: > \"$TESSEL_STARTS/start.$$\"\n"));
    ASSERT_TRUE(QFile::copy("/bin/sleep", browsers + "/chromium"));
    {
        QFile f(root + "/config/Ombrix/Tessel/settings.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Settings]\r\nExitWithBrowser=1\r\n");
    }
    user.Give(root);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.insert("WAYLAND_DISPLAY", "wayland-standin"); // a Wayland session; no window is read
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("HOME", root);
    env.insert("TESSEL_STARTS", starts);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const QString folder = runtime + "/tessel";
    const auto startCount = [&] {
        return int(QDir(starts).entryList({"start.*"}, QDir::Files).size());
    };

    std::vector<std::unique_ptr<QProcess>> processes;
    const auto start = [&](const QString& program, const QStringList& args) {
        processes.push_back(std::make_unique<QProcess>());
        QProcess* p = processes.back().get();
        user.Start(*p, program, args, env);
        EXPECT_TRUE(p->waitForStarted(10000)) << program.toStdString();
        return p;
    };

    QProcess* monitor = start(bin + "/tesselwatch", {});
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(folder + "/TesselMonitor"); }, 10000))
        << "the monitor ended without a display it can read";
    QThread::msleep(2000);
    EXPECT_EQ(startCount(), 0);

    QProcess* browser = start(browsers + "/chromium", {"600"});
    ASSERT_TRUE(WaitFor([&] { return startCount() >= 1; }, 10000));

    // The program now runs (a stand-in instance); the browser's end ends it.
    const QString record = root + "/instance.txt";
    QProcess* instance = start(programs::Program("instance_peer"), {"receive", record});
    ASSERT_TRUE(WaitFor(
        [&] { return !QDir(folder).entryList({"Tessel.*"}, QDir::System).isEmpty(); }, 10000));
    EXPECT_EQ(startCount(), 1);
    browser->kill();
    ASSERT_TRUE(instance->waitForFinished(10000));
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("command 32774"));

    EXPECT_EQ(monitor->state(), QProcess::Running);
    for (auto& p : processes)
        programs::EndProcess(*p);
}

// The same with the real tesselbox in a headless sway: the browser's process starts it, native
// on Wayland, and its end ends it.
TEST(WatchWayland, UnderSwayTheRealProgramComesAndGoesWithTheBrowser) {
    programs::EnsureCoreApplication();
    QTemporaryDir dir;
    programs::SwaySession sway(dir.path());
    if (!sway.Missing().isEmpty())
        GTEST_SKIP() << sway.Missing().toStdString();
    const QString browsers = sway.dir + "/browsers";
    ASSERT_TRUE(QDir().mkpath(browsers));
    ASSERT_TRUE(QFile::copy("/bin/sleep", browsers + "/chromium"));
    const QString settings = sway.config + "/Ombrix/Tessel/settings.ini";
    ASSERT_TRUE(QDir().mkpath(sway.config + "/Ombrix/Tessel"));
    programs::WriteQuietStart(settings);
    // The user's choice that brings the monitor: without it tesselbox closes the monitor.
    CIniSettingsStore(settings).WriteInt("Settings", "StartWithBrowser", 1);
    CIniSettingsStore(settings).WriteInt("Settings", "ExitWithBrowser", 1);
    sway.GiveToUser(sway.dir);
    const QProcessEnvironment env = sway.Environment();
    const QString folder = sway.runtime + "/tessel";
    const auto instances = [&] { return QDir(folder).entryList({"Tessel.*"}, QDir::System); };

    QProcess monitor;
    monitor.setProcessChannelMode(QProcess::MergedChannels);
    sway.Start(monitor, programs::Program("tesselwatch"), {}, env);
    ASSERT_TRUE(monitor.waitForStarted(10000));
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(folder + "/TesselMonitor"); }, 10000));
    QProcess browser;
    sway.Start(browser, browsers + "/chromium", {"600"}, env);
    ASSERT_TRUE(browser.waitForStarted(10000));
    ASSERT_TRUE(sway.WaitForWindow("Tessel", 60000)) << "the browser did not start tesselbox";
    ASSERT_TRUE(WaitFor([&] { return !instances().isEmpty(); }, 30000));
    // Running natively: a window of its own in the compositor's tree, no XWayland there.
    EXPECT_TRUE(sway.Message({"-t", "get_tree"}).contains("\"app_id\": \"org.ombrix.Tessel\""))
        << sway.Message({"-t", "get_tree"}).constData();

    browser.kill();
    browser.waitForFinished(5000);
    EXPECT_TRUE(WaitFor([&] { return instances().isEmpty(); }, 30000))
        << "tesselbox did not end with the browser\n"
        << monitor.readAll().constData() << sway.Message({"-t", "get_tree"}).constData();
    EXPECT_TRUE(WaitFor(
        [&] {
            return !sway.Message({"-t", "get_tree"}).contains("Tessel");
        },
        10000));
    EXPECT_EQ(monitor.state(), QProcess::Running);
    programs::EndProcess(monitor);
}
