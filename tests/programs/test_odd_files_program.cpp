// Files that are not files: a named pipe, or a link to /dev/zero, given to tesselcli and to the
// real tesselbox as a bookmark file or as a file to import. Each is refused at once with the
// reason, in bounded memory, and the window goes on answering.

#include "Desk.h"
#include "ProgramTest.h"
#include "ShownWindow.h"
#include "Waiting.h"
#include "XvfbServer.h"

#include "app/InstanceCheck.h"
#include "common/CommandIds.h"
#include "platform/InstanceClient.h"
#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using programs::ProgramResult;
using programs::WaitFor;

using programs::WriteBookmarkFile;

bool MakeFifo(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// The largest memory a program reached, in KiB, from /proc (0 when it cannot be read).
qint64 PeakKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

TEST(OddFilesProgram, TesselcliRefusesPipesAndDevicesAtOnce) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.tsb"));
    ASSERT_TRUE(WriteBookmarkFile(good));
    const QString fifo = dir.filePath(QStringLiteral("pipe.tsb"));
    ASSERT_TRUE(MakeFifo(fifo));
    const QString zero = dir.filePath(QStringLiteral("zero"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const char* pipe = "not a regular file (a named pipe)";
    const char* device = "not a regular file (a device)";
    const struct {
        QStringList args;
        const char* reason;
    } cases[] = {
        {{"dump", fifo}, pipe},
        {{"dump", zero}, device},
        {{"find", fifo, "x"}, pipe},
        {{"import", good, "--html", zero}, device},
        {{"import", good, "--opera", zero}, device},
        {{"import", good, "--html", fifo}, pipe},
        {{"import", good, "--text", zero}, device},
        {{"import", good, "--tpf", zero}, ""},
        {{"create", dir.filePath(QStringLiteral("new.tsb")), "--from", zero}, device},
    };
    const QByteArray before = [&] {
        QFile f(good);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QProcess cli;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        cli.setProcessEnvironment(env);
        // Memory stays bounded: the command runs with 1 GiB of address space at most.
        cli.setChildProcessModifier([] {
            const rlimit limit{rlim_t(1) << 30, rlim_t(1) << 30};
            ::setrlimit(RLIMIT_AS, &limit);
        });
        cli.start(programs::Program(QStringLiteral("tesselcli")), c.args);
        const ProgramResult r = programs::FinishProgram(cli, 20000);
        programs::EndProcess(cli);
        EXPECT_GT(r.code, 0) << "no clean failure: " << r.err.constData();
        EXPECT_TRUE(r.err.contains(c.reason)) << r.err.constData();
    }
    QFile after(good);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("new.tsb"))));
}

// File > Open through the desktop entry's command (tesselbox -open FILE handed to the running
// window) of a pipe and of a link to /dev/zero: the window says why at once, stays small, and
// answers once the message is closed.
TEST(OddFilesProgram, TheWindowRefusesPipesAndDevicesAndGoesOnAnswering) {
    programs::EnsureCoreApplication();
    programs::Xvfb x(QStringLiteral("1024x768x24"));
    if (const QString missing = programs::WindowProbeMissing(x.display); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    QTemporaryDir dir;
    const auto [config, runtime] = programs::MakeUserFolders(dir.path());
    const QString good = dir.filePath(QStringLiteral("good.tsb"));
    ASSERT_TRUE(WriteBookmarkFile(good));
    programs::WriteRecentFileStart(config + QStringLiteral("/Ombrix/Tessel/settings.ini"), good);
    const QString fifo = dir.filePath(QStringLiteral("pipe.tsb"));
    ASSERT_TRUE(MakeFifo(fifo));
    const QString zero = dir.filePath(QStringLiteral("zero.tsb"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));

    const QString probe = dir.filePath(QStringLiteral("shown.txt"));
    const QProcessEnvironment env =
        programs::DesktopEnvironment(x.display, config, runtime, dir.path());
    QProcessEnvironment boxEnv = env;
    boxEnv.insert(QStringLiteral("QT_PLUGIN_PATH"), programs::ProbePluginDir());
    boxEnv.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("tesselprobe:") + probe);
    QProcess box;
    box.setProcessEnvironment(boxEnv);
    box.setProcessChannelMode(QProcess::ForwardedChannels);
    box.start(programs::Program(QStringLiteral("tesselbox")));
    ASSERT_TRUE(box.waitForStarted(20000));
    // A window that hangs would not answer Exit: a failed test ends it by signal.
    const auto stop = qScopeGuard([&] { programs::EndProcess(box); });
    const QString folder = runtime + QStringLiteral("/tessel");
    ASSERT_TRUE(WaitFor([&] { return !CSocketRunningInstances(folder).FindAll().empty(); }, 30000));
    ASSERT_TRUE(WaitFor([&] { return !programs::ReadShown(probe).rows.isEmpty(); }, 30000));
    desktoptest::XClient keys(x.display.toLocal8Bit());
    ASSERT_TRUE(keys.Connected());
    constexpr std::uint32_t kReturn = 0xff0d;

    const struct {
        QString path;
        const char* what;
    } cases[] = {{fifo, "a named pipe"}, {zero, "a device"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess open;
        open.setProcessEnvironment(env);
        open.start(programs::Program(QStringLiteral("tesselbox")),
                   {QStringLiteral("-open"), c.path});
        ASSERT_TRUE(open.waitForStarted(20000));
        const QString expected =
            QStringLiteral("Cannot open %1: not a regular file (%2).").arg(c.path, c.what);
        programs::Shown shown;
        const bool told = WaitFor(
            [&] {
                shown = programs::ReadShown(probe);
                return shown.message == expected;
            },
            20000);
        EXPECT_TRUE(told) << "message: " << shown.message.toStdString();
        // Nothing was read: the window stays far below what reading a device would take.
        EXPECT_LT(PeakKiB(box.processId()), 600 * 1024);
        // The message closes with Enter; the hand-over then ends and the window answers.
        bool closed = false;
        for (int attempt = 0; attempt < 5 && !closed; ++attempt) {
            if (!programs::ReadShown(probe).modal.isEmpty())
                keys.Chord({kReturn});
            closed = WaitFor([&] { return programs::ReadShown(probe).modal.isEmpty(); }, 4000);
        }
        EXPECT_TRUE(closed);
        EXPECT_TRUE(open.waitForFinished(30000));
        programs::EndProcess(open);
        if (!told || !closed)
            return;
    }
    // The window serves its instance socket: Exit ends it normally.
    CSocketRunningInstances instances(folder);
    const auto found = instances.FindAll();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(instances.SendCommand(found.front(), Cmd::Exit), 1);
    ASSERT_TRUE(box.waitForFinished(30000));
    EXPECT_EQ(box.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(box.exitCode(), 0);
}

} // namespace
