#include "DesktopTestSupport.h"

#include "platform/OwnProcesses.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

using namespace desktoptest;

namespace {

bool Listed(pid_t pid, const std::string& name) {
    const auto list = OwnProcesses::List();
    return std::any_of(list.begin(), list.end(), [&](const OwnProcesses::SProcess& p) {
        return p.pid == pid && p.name == name;
    });
}

// A process running a copy of sleep under another name, as a stand-in browser.
struct NamedProcess {
    explicit NamedProcess(const QString& path) {
        ok = QFile::copy(QStringLiteral("/bin/sleep"), path) &&
             QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        if (!ok)
            return;
        process.start(path, {QStringLiteral("600")});
        ok = process.waitForStarted(10000);
    }
    ~NamedProcess() {
        process.kill();
        process.waitForFinished(5000);
    }
    pid_t Pid() const { return static_cast<pid_t>(process.processId()); }
    bool ok = false;
    QProcess process;
};

} // namespace

// The user's processes are listed by their executable's file name, also after the file was
// removed, and a process that ended is no longer listed.
TEST(OwnProcesses, ListsTheUsersProcessesByExecutableName) {
    EnsureApp();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tessel-standin"));
    NamedProcess p(path);
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(Listed(p.Pid(), "tessel-standin"));
    QFile::remove(path);
    EXPECT_TRUE(Listed(p.Pid(), "tessel-standin")) << "a removed executable keeps its name";
    const pid_t pid = p.Pid();
    p.process.kill();
    ASSERT_TRUE(p.process.waitForFinished(5000));
    EXPECT_FALSE(Listed(pid, "tessel-standin"));
}

// A watched process's end is told at once, with its id; a process no longer watched tells
// nothing.
TEST(OwnProcesses, EndWatchTellsWhenAWatchedProcessEnds) {
    EnsureApp();
    QTemporaryDir dir;
    NamedProcess watched(dir.filePath(QStringLiteral("watched")));
    NamedProcess dropped(dir.filePath(QStringLiteral("dropped")));
    ASSERT_TRUE(watched.ok && dropped.ok);
    std::vector<pid_t> ended;
    CProcessEndWatch watch([&](pid_t pid) { ended.push_back(pid); });
    watch.WatchOnly({watched.Pid(), dropped.Pid()});
    ASSERT_EQ(watch.Watched(), 2u);
    watch.WatchOnly({watched.Pid()});
    EXPECT_EQ(watch.Watched(), 1u);

    const pid_t droppedPid = dropped.Pid();
    dropped.process.kill();
    const pid_t watchedPid = watched.Pid();
    ::kill(watchedPid, SIGTERM);
    ASSERT_TRUE(ServeUntil([&] { return !ended.empty(); }, 10000));
    ServeUntil([] { return false; }, 300);
    EXPECT_EQ(ended, (std::vector<pid_t>{watchedPid}));
    EXPECT_NE(droppedPid, watchedPid);
    EXPECT_EQ(watch.Watched(), 0u);
}
