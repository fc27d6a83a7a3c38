// "Add bookmark from the active browser" in the real tesselbox while ten browser add-on hosts
// hang (stand-in sockets named like tesselbridge's in the instance folder, listening but never
// answering): the window keeps serving its instance socket at once, the progress window shows,
// and the whole question ends at its one deadline with message 254, not after ten of them.

#include "ProgramTest.h"
#include "ShownWindow.h"
#include "Waiting.h"
#include "XvfbServer.h"

#include "../platform/DesktopTestSupport.h"

#include "common/CommandIds.h"
#include "platform/InstanceChannel.h"
#include "platform/InstanceClient.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

using programs::ReadShown;
using programs::Shown;
using programs::WaitFor;

// The listening sockets of hung hosts; closed (and so gone for good) at the end.
class HungHosts {
public:
    HungHosts(const QString& folder, int count) {
        for (int i = 0; i < count; ++i) {
            const int fd = InstanceChannel::ListenSocket(
                folder, InstanceChannel::BridgeSocketName(4000000 + i));
            EXPECT_GE(fd, 0);
            m_fds.push_back(fd);
        }
    }
    ~HungHosts() {
        for (int fd : m_fds)
            if (fd >= 0)
                ::close(fd);
    }
    HungHosts(const HungHosts&) = delete;
    HungHosts& operator=(const HungHosts&) = delete;

private:
    std::vector<int> m_fds;
};

TEST(BrowserQueryProgram, TheWindowAnswersWhileHungHostsAreAskedAndTheQueryEndsAtItsDeadline) {
    programs::EnsureCoreApplication();
    programs::Xvfb x(QStringLiteral("1024x768x24"));
    if (const QString missing = programs::WindowProbeMissing(x.display); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    QTemporaryDir dir;
    const auto [config, runtime] = programs::MakeUserFolders(dir.path());
    programs::WriteQuietStart(config + QStringLiteral("/Ombrix/Tessel/settings.ini"));
    const QString probe = dir.path() + QStringLiteral("/shown.txt");
    QProcessEnvironment env = programs::DesktopEnvironment(x.display, config, runtime, dir.path());
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), programs::ProbePluginDir());
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("tesselprobe:") + probe);

    QProcess box;
    box.setProcessEnvironment(env);
    box.setProcessChannelMode(QProcess::ForwardedChannels);
    box.start(programs::Program(QStringLiteral("tesselbox")), {});
    ASSERT_TRUE(box.waitForStarted(20000));
    const auto stop = [&] { programs::StopBox(box, runtime); };
    // A test that ends early ends the program (a message may still be up).
    struct Ender {
        QProcess& box;
        ~Ender() { programs::EndProcess(box); }
    } ender{box};

    const QString folder = runtime + QStringLiteral("/tessel");
    std::vector<QString> instances;
    const bool listening = WaitFor(
        [&] {
            instances = CSocketRunningInstances(folder).FindAll();
            return !instances.empty();
        },
        30000);
    ASSERT_TRUE(listening);
    const QString instance = instances.front();
    // The window is up once the probe reports it.
    ASSERT_TRUE(WaitFor([&] { return !ReadShown(probe).folder.isEmpty(); }, 30000));

    HungHosts hung(folder, 10);

    // The command is posted (answered at once) and runs in the window.
    ASSERT_EQ(CSocketRunningInstances::Request(instance, InstanceChannel::MessageType::PostCommand,
                                               InstanceChannel::EncodeU32(Cmd::AddFromBrowser),
                                               5000),
              std::optional<qint32>(1));
    QElapsedTimer clock;
    clock.start();

    // No browser window on this display: both the active tabs and every tab are asked for.
    // While the hosts are asked, every round trip to the window's instance socket is answered
    // within 100 ms; the progress window shows; message 254 says that nothing was found.
    constexpr int kDeadlineMs = 2000;
    qint64 slowest = 0;
    int unanswered = 0;
    int roundTrips = 0;
    bool progressShown = false;
    qint64 endedAfter = -1;
    while (clock.elapsed() < 25000) {
        QElapsedTimer trip;
        trip.start();
        const auto state = CSocketRunningInstances::Request(
            instance, InstanceChannel::MessageType::QueryState, {}, 1000);
        slowest = std::max(slowest, trip.elapsed());
        ++roundTrips;
        if (!state)
            ++unanswered;
        const Shown shown = ReadShown(probe);
        if (shown.modal == QLatin1String("Tessel - Asking the Browsers"))
            progressShown = true;
        if (shown.modal == QLatin1String("Tessel")) {
            endedAfter = clock.elapsed();
            break;
        }
        QThread::msleep(20);
    }
    std::printf("query ended after %lld ms; slowest of %d round trips %lld ms\n",
                static_cast<long long>(endedAfter), roundTrips, static_cast<long long>(slowest));
    EXPECT_EQ(unanswered, 0);
    EXPECT_LT(slowest, 100);
    EXPECT_GE(roundTrips, 10);
    EXPECT_TRUE(progressShown);
    ASSERT_GE(endedAfter, 0) << "message 254 never showed";
    // One deadline for the whole query (the probe reports every 50 ms; some room for a busy
    // machine), not one per host: ten hosts asked in turn took 20 s and more.
    EXPECT_LT(endedAfter, kDeadlineMs + 1500);

    // Enter closes the message; then the program exits normally.
    desktoptest::XClient keys(x.display.toLocal8Bit());
    ASSERT_TRUE(keys.Connected());
    constexpr std::uint32_t kReturn = 0xff0d;
    bool closed = false;
    for (int attempt = 0; attempt < 5 && !closed; ++attempt) {
        if (!ReadShown(probe).modal.isEmpty())
            keys.Chord({kReturn});
        closed = WaitFor([&] { return ReadShown(probe).modal.isEmpty(); }, 3000);
    }
    EXPECT_TRUE(closed);
    stop();
    EXPECT_EQ(box.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(box.exitCode(), 0);
}

} // namespace
