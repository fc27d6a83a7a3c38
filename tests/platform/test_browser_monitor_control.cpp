#include "DesktopTestSupport.h"

#include "platform/BrowserMonitorControl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace desktoptest;

namespace {

// Writes the text, then grants read, write and execute to the owner only. Returns false when the
// file cannot be opened or the permissions cannot be set, so callers can assert on it.
bool WriteScript(const QString& path, const QByteArray& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text);
    f.close();
    return f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

class BrowserMonitorControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        // PATH is kept here so that TearDown can restore whatever a test sets with qputenv.
        savedPath = qgetenv("PATH");
    }
    void TearDown() override { qputenv("PATH", savedPath); }

    QTemporaryDir dir;
    QByteArray savedPath;
};

TEST_F(BrowserMonitorControlTest, FindsTheMonitorBesideTheProgramThenOnPath) {
    const QString self = dir.path() + "/bin";
    const QString onPath = dir.path() + "/path";
    QDir().mkpath(self);
    QDir().mkpath(onPath);
    // PATH holds only the test folder, so no copy of the program elsewhere on the system can be
    // found, and the result stays empty while neither folder has it.
    qputenv("PATH", QFile::encodeName(onPath));
    CBrowserMonitorControl control(self, dir.path());
    EXPECT_EQ(control.FindProgram(), QString());

    ASSERT_TRUE(WriteScript(onPath + "/tesselwatch", "#!/bin/sh\n"));
    EXPECT_EQ(control.FindProgram(), onPath + "/tesselwatch");
    // With a copy in both folders, the one beside the program wins over the one on PATH.
    ASSERT_TRUE(WriteScript(self + "/tesselwatch", "#!/bin/sh\n"));
    EXPECT_EQ(control.FindProgram(), self + "/tesselwatch");
}

TEST_F(BrowserMonitorControlTest, StartsTheProgramDetachedWithoutArguments) {
    // A folder name a shell would read otherwise.
    const QString folder = dir.path() + "/a $HOME; b'c";
    QDir().mkpath(folder);
    const QString marker = dir.path() + "/started";
    // The script writes its argument count and its parent's pid to a temporary file and then
    // renames it. The marker therefore appears only when complete, and the read below never sees
    // half a line.
    ASSERT_TRUE(WriteScript(folder + "/tesselwatch",
                            "#!/bin/sh\necho \"$# $PPID\" > \"$0.tmp\" && mv \"$0.tmp\" \"" +
                                QFile::encodeName(marker) + "\"\n"));
    CBrowserMonitorControl control(folder, dir.path());
    ASSERT_TRUE(control.Start(folder + "/tesselwatch"));
    ASSERT_TRUE(ServeUntil([&] { return QFile::exists(marker); }));
    QFile f(marker);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> fields = f.readAll().trimmed().split(' ');
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields[0], "0") << "no arguments";
    EXPECT_NE(fields[1].toLongLong(), static_cast<qint64>(::getpid()))
        << "the monitor is not a child of this program";
}

TEST_F(BrowserMonitorControlTest, StartFailsForAMissingProgram) {
    CBrowserMonitorControl control(dir.path(), dir.path());
    // An empty path and a path to a file that does not exist both fail.
    EXPECT_FALSE(control.Start(QString()));
    EXPECT_FALSE(control.Start(dir.path() + "/tesselwatch"));
}

TEST_F(BrowserMonitorControlTest, CloseWithNoMonitorRunningIsFalse) {
    CBrowserMonitorControl control(dir.path(), dir.path());
    EXPECT_FALSE(control.Close());
}

} // namespace
