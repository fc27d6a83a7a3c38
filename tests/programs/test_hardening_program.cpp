// The signed-in tesselbox keeps its secrets from other processes of the same user: none reads
// its memory through /proc, and a crash writes no core file. Both checks are first made against
// a plain process started the same way, so that they show a difference this system makes.

#include "Desk.h"
#include "ProgramTest.h"
#include "ShownWindow.h"
#include "Waiting.h"
#include "XvfbServer.h"

#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/DocumentFile.h"
#include "store/Folder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using programs::WaitFor;

// Reads 16 bytes of the first readable mapping of a process through /proc/PID/mem; exits 0 when
// it could, 1 with the reason otherwise.
const char kMemoryReader[] = R"(
import sys
pid = sys.argv[1]
try:
    with open(f"/proc/{pid}/maps") as maps:
        start = next(int(l.split()[0].split("-")[0], 16) for l in maps if l.split()[1][0] == "r")
    with open(f"/proc/{pid}/mem", "rb") as mem:
        mem.seek(start)
        if len(mem.read(16)) != 16:
            raise OSError("short read")
except (OSError, StopIteration) as e:
    print(e)
    sys.exit(1)
)";

// Starts a program as an ordinary process of this user. A test run by root starts it without
// the capability that lets root into any process, so that the programs it starts differ from
// one another only in what they do themselves.
void StartAsUser(QProcess& process, const QString& program, const QStringList& args) {
    if (::geteuid() != 0) {
        process.start(program, args);
        return;
    }
    process.start(QStringLiteral("setpriv"),
                  QStringList{QStringLiteral("--bounding-set"), QStringLiteral("-sys_ptrace"),
                              QStringLiteral("--inh-caps"), QStringLiteral("-sys_ptrace"),
                              program} +
                      args);
}

// Runs the reader against pid as another process of this user.
bool ReadsMemoryOf(qint64 pid, QString& said) {
    QProcess reader;
    StartAsUser(reader, QStringLiteral("python3"),
                {QStringLiteral("-c"), QString::fromLatin1(kMemoryReader), QString::number(pid)});
    const programs::ProgramResult r = programs::FinishProgram(reader, 20000);
    said = QString::fromUtf8(r.out + r.err).trimmed();
    return r.code == 0;
}

// Starts processes with core files allowed, in dir.
void AllowCoreFiles(QProcess& process, const QString& dir) {
    process.setWorkingDirectory(dir);
    process.setChildProcessModifier([] {
        rlimit limit{};
        if (::getrlimit(RLIMIT_CORE, &limit) == 0) {
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_CORE, &limit);
        }
    });
}

// The core files written in dir ("core" or "core.PID" with this system's pattern).
QStringList CoreFiles(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("core*")}, QDir::Files);
}

// Aborts the process and waits for its end.
void Abort(QProcess& process) {
    ::kill(static_cast<pid_t>(process.processId()), SIGABRT);
    process.waitForFinished(20000);
}

TEST(HardeningProgram, NoOtherProcessReadsTheSignedInWindowsMemoryAndACrashWritesNoCore) {
    programs::EnsureCoreApplication();
    QTemporaryDir dir;
    const QString cores = dir.filePath(QStringLiteral("cores"));
    ASSERT_TRUE(QDir().mkpath(cores));

    // What this system does to a plain process of the user.
    QProcess plain;
    AllowCoreFiles(plain, cores);
    StartAsUser(plain, QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(plain.waitForStarted(10000));
    QString said;
    const bool plainRead = ReadsMemoryOf(plain.processId(), said);
    Abort(plain);
    const bool plainCore = WaitFor([&] { return !CoreFiles(cores).isEmpty(); }, 5000);
    for (const QString& core : CoreFiles(cores))
        QFile::remove(cores + u'/' + core);
    if (!plainRead && !plainCore)
        GTEST_SKIP() << "this system keeps processes of a user apart by itself: "
                     << said.toStdString();

    programs::Xvfb x(QStringLiteral("1024x768x24"));
    if (const QString missing = programs::WindowProbeMissing(x.display); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    const auto [config, runtime] = programs::MakeUserFolders(dir.path());
    const QString file = dir.filePath(QStringLiteral("secret.tsb"));
    const QString password = QStringLiteral("opensesame");
    {
        CBookmarkDocument doc;
        doc.NewFile();
        doc.CurrentFolder()->AddBookmark(
            new CBookmark(QStringLiteral("https://bank.example.org/"), QStringLiteral("Bank")));
        QString error;
        ASSERT_TRUE(SaveBookmarkFile(file, &password, doc, error)) << error.toStdString();
    }
    programs::WriteRecentFileStart(config + QStringLiteral("/Ombrix/Tessel/settings.ini"), file);
    const QString probe = dir.filePath(QStringLiteral("shown.txt"));
    QProcessEnvironment env = programs::DesktopEnvironment(x.display, config, runtime, dir.path());
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), programs::ProbePluginDir());
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("tesselprobe:") + probe);
    QProcess box;
    box.setProcessEnvironment(env);
    box.setProcessChannelMode(QProcess::ForwardedChannels);
    AllowCoreFiles(box, cores);
    StartAsUser(box, programs::Program(QStringLiteral("tesselbox")), {});
    ASSERT_TRUE(box.waitForStarted(20000));
    const auto stop = qScopeGuard([&] { programs::EndProcess(box); });

    // The file asks for its master password; once given, the window shows the bookmark.
    desktoptest::XClient keys(x.display.toLocal8Bit());
    ASSERT_TRUE(keys.Connected());
    ASSERT_TRUE(WaitFor([&] { return !programs::ReadShown(probe).modal.isEmpty(); }, 30000));
    QThread::msleep(500);
    for (const QChar c : password)
        keys.Chord({c.unicode()});
    keys.Chord({0xff0d}); // Return
    programs::Shown shown;
    ASSERT_TRUE(WaitFor(
        [&] {
            shown = programs::ReadShown(probe);
            return shown.modal.isEmpty() && !shown.rows.isEmpty();
        },
        30000))
        << "modal: " << shown.modal.toStdString();
    EXPECT_TRUE(shown.rows.first().startsWith(QStringLiteral("Bank")))
        << shown.rows.first().toStdString();

    if (plainRead) {
        EXPECT_FALSE(ReadsMemoryOf(box.processId(), said)) << "read the signed-in window's memory";
        EXPECT_FALSE(said.isEmpty());
    }
    if (plainCore) {
        Abort(box);
        EXPECT_EQ(box.exitStatus(), QProcess::CrashExit);
        QThread::msleep(1000);
        EXPECT_EQ(CoreFiles(cores), QStringList()) << "a core of the signed-in window was written";
    }
}

} // namespace
