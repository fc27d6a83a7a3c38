// The lock of a bookmark file (writing and "held open") across lock objects and processes, the
// document that holds its file and locks its saves, and the folder sync after a safe save.
#include "DocumentTestFiles.h"

#include "store/BookmarkDocument.h"
#include "store/BookmarkFileLock.h"
#include "store/archive/BookmarkFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

std::mutex syncedMutex;
std::vector<std::string> synced; // what fsync was called on, by path

} // namespace

// Every fsync of the code linked into this program is recorded, then done.
extern "C" int fsync(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n > 0) {
        const std::lock_guard<std::mutex> lock(syncedMutex);
        synced.emplace_back(target, static_cast<size_t>(n));
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

class BookmarkFileLocks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        locks = dir.filePath("locks");
        ASSERT_TRUE(QDir().mkpath(locks));
        QFile(locks).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        file = dir.filePath("bookmarks.tsb");
        ASSERT_TRUE(doctest::WriteAll(file, "old"));
    }

    // Runs body in a child process that holds its own lock of the file; the child reports on
    // a pipe once its lock is taken and ends after holdMs. Returns the child's id.
    pid_t HoldInChild(bool writing, int holdMs) {
        int ready[2];
        if (::pipe(ready) != 0)
            return -1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            CBookmarkFileLock lock(file, locks);
            const bool taken = writing ? lock.LockWriting(0ms) == CBookmarkFileLock::Status::Locked
                                       : lock.HoldOpen();
            const char answer = taken ? '1' : '0';
            (void)!::write(ready[1], &answer, 1);
            ::usleep(static_cast<useconds_t>(holdMs) * 1000);
            ::_exit(0);
        }
        ::close(ready[1]);
        char answer = '0';
        (void)!::read(ready[0], &answer, 1);
        ::close(ready[0]);
        EXPECT_EQ(answer, '1') << "the child could not lock";
        return child;
    }

    static void Reap(pid_t child) {
        int status = 0;
        ::waitpid(child, &status, 0);
    }

    QTemporaryDir dir;
    QString locks;
    QString file;
};

TEST_F(BookmarkFileLocks, WritersExcludeEachOtherInOneProcess) {
    CBookmarkFileLock first(file, locks);
    CBookmarkFileLock second(file, locks);
    ASSERT_EQ(first.LockWriting(0ms), CBookmarkFileLock::Status::Locked);
    EXPECT_EQ(second.LockWriting(0ms), CBookmarkFileLock::Status::Busy);
    // A second open of the lock file in this process does not drop the first one's lock.
    {
        QFile other(QDir(locks).filePath(CBookmarkFileLock::LockFileName(file)));
        ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    }
    EXPECT_EQ(second.LockWriting(0ms), CBookmarkFileLock::Status::Busy);
    first.UnlockWriting();
    EXPECT_EQ(second.LockWriting(0ms), CBookmarkFileLock::Status::Locked);
}

TEST_F(BookmarkFileLocks, WritersExcludeEachOtherAcrossProcesses) {
    const pid_t child = HoldInChild(true, 400);
    ASSERT_GT(child, 0);
    CBookmarkFileLock mine(file, locks);
    EXPECT_EQ(mine.LockWriting(0ms), CBookmarkFileLock::Status::Busy);
    // Waiting long enough, the lock is had once the other writer has ended.
    EXPECT_EQ(mine.LockWriting(60s), CBookmarkFileLock::Status::Locked);
    Reap(child);
}

TEST_F(BookmarkFileLocks, TheWaitGivesUpAfterItsLimit) {
    CBookmarkFileLock holder(file, locks);
    ASSERT_EQ(holder.LockWriting(0ms), CBookmarkFileLock::Status::Locked);
    CBookmarkFileLock waiter(file, locks);
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(waiter.LockWriting(300ms), CBookmarkFileLock::Status::Busy);
    EXPECT_GE(waited.elapsed(), 300); // it did wait, and then gave up
    EXPECT_FALSE(waiter.IsWriting());
}

TEST_F(BookmarkFileLocks, HeldOpenIsSeenByEveryoneElse) {
    CBookmarkFileLock box(file, locks);
    CBookmarkFileLock writer(file, locks);
    EXPECT_FALSE(writer.IsHeldOpenElsewhere());
    ASSERT_TRUE(box.HoldOpen());
    EXPECT_TRUE(writer.IsHeldOpenElsewhere());
    EXPECT_FALSE(box.IsHeldOpenElsewhere()) << "its own hold is no one else's";
    // Held open does not stop writing (tesselcli decides), and two programs may hold it.
    EXPECT_EQ(writer.LockWriting(0ms), CBookmarkFileLock::Status::Locked);
    CBookmarkFileLock secondBox(file, locks);
    EXPECT_TRUE(secondBox.HoldOpen());
    box.ReleaseOpen();
    secondBox.ReleaseOpen();
    EXPECT_FALSE(writer.IsHeldOpenElsewhere());

    const pid_t child = HoldInChild(false, 200);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(writer.IsHeldOpenElsewhere());
    Reap(child);
    EXPECT_FALSE(writer.IsHeldOpenElsewhere()) << "the hold ends with its process";
}

TEST_F(BookmarkFileLocks, TheLockOutlivesTheSaveThatReplacesTheFile) {
    CBookmarkFileLock writer(file, locks);
    ASSERT_EQ(writer.LockWriting(0ms), CBookmarkFileLock::Status::Locked);
    ASSERT_TRUE(BookmarkFile::WriteFileSafely(file, QByteArray("new")));
    CBookmarkFileLock other(file, locks);
    EXPECT_EQ(other.LockWriting(0ms), CBookmarkFileLock::Status::Busy);
}

TEST_F(BookmarkFileLocks, OneLockFilePerFileWhateverItsName) {
    ASSERT_TRUE(QFile::link(file, dir.filePath("link.tsb")));
    const QString name = CBookmarkFileLock::LockFileName(file);
    EXPECT_TRUE(name.startsWith("TesselFile."));
    EXPECT_EQ(CBookmarkFileLock::LockFileName(dir.filePath("link.tsb")), name);
    EXPECT_EQ(CBookmarkFileLock::LockFileName(dir.path() + "/./sub/../bookmarks.tsb"), name);
    EXPECT_NE(CBookmarkFileLock::LockFileName(dir.filePath("other.tsb")), name);
    // A file not there yet: named by its folder's real path, as it will be once written.
    const QString missing = dir.filePath("later.tsb");
    const QString before = CBookmarkFileLock::LockFileName(missing);
    ASSERT_TRUE(doctest::WriteAll(missing, "x"));
    EXPECT_EQ(CBookmarkFileLock::LockFileName(missing), before);
}

TEST_F(BookmarkFileLocks, AFolderOpenToOthersIsRefused) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    QDir().mkpath(dir.filePath("tessel"));
    QFile(dir.filePath("tessel"))
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                        QFile::ExeOther);
    CBookmarkFileLock lock(file);
    EXPECT_EQ(lock.LockWriting(0ms), CBookmarkFileLock::Status::Failed);
    EXPECT_TRUE(lock.Error().contains("open to other users")) << lock.Error().toStdString();
    qputenv("XDG_RUNTIME_DIR", saved);
}

// The document of tesselbox (LockFiles) in a runtime folder of its own.
class LockingDocument : public BookmarkFileLocks {
protected:
    void SetUp() override {
        BookmarkFileLocks::SetUp();
        saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
        locks = dir.filePath("tessel");
        CBookmarkDocument writer;
        writer.NewFile();
        QString error;
        ASSERT_TRUE(writer.WriteFile(file, 1, error)) << error.toStdString();
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", saved); }

    static CDocumentServices Locking() {
        CDocumentServices services;
        services.LockFiles = true;
        return services;
    }

    QByteArray saved;
};

TEST_F(LockingDocument, HoldsItsFileOpenUntilItLetsGo) {
    CBookmarkDocument doc(Locking());
    CBookmarkFileLock cli(file);
    ASSERT_TRUE(doc.Open(file));
    EXPECT_TRUE(cli.IsHeldOpenElsewhere());

    // Another file: this one is let go.
    const QString other = dir.filePath("other.tsb");
    doc.SetPathName(other);
    EXPECT_FALSE(cli.IsHeldOpenElsewhere());
    EXPECT_TRUE(CBookmarkFileLock(other).IsHeldOpenElsewhere());
    doc.SetPathName(QString());
    EXPECT_FALSE(CBookmarkFileLock(other).IsHeldOpenElsewhere());

    // A document without LockFiles (tesselcli's) holds nothing.
    CBookmarkDocument plain;
    ASSERT_TRUE(plain.Open(file));
    EXPECT_FALSE(cli.IsHeldOpenElsewhere());
}

TEST_F(LockingDocument, SavesWaitForAWriterThenFailNamingTheFile) {
    CBookmarkDocument doc(Locking());
    ASSERT_TRUE(doc.Open(file));
    const QByteArray before = doctest::ReadAll(file);
    CBookmarkFileLock cli(file);
    ASSERT_EQ(cli.LockWriting(0ms), CBookmarkFileLock::Status::Locked);
    doc.SetModified(true);
    EXPECT_FALSE(doc.SaveFile(file));
    EXPECT_TRUE(doc.LastError().contains("is being written by another program; try again"))
        << doc.LastError().toStdString();
    EXPECT_EQ(doctest::ReadAll(file), before);

    // The automatic save on a worker takes the same lock.
    std::optional<CBookmarkDocument::CPendingSave> pending = doc.PrepareAutoSave();
    ASSERT_TRUE(pending);
    QString error;
    EXPECT_FALSE(CBookmarkDocument::WritePending(*pending, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(doc.FinishAutoSave(*pending, false, error));

    cli.UnlockWriting();
    EXPECT_TRUE(doc.SaveFile(file)) << doc.LastError().toStdString();
}

TEST(SafeSave, SyncsTheFolderAfterTheRename) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("b.tsb");
    ASSERT_TRUE(BookmarkFile::WriteFileSafely(path, QByteArray("first")));
    {
        const std::lock_guard<std::mutex> lock(syncedMutex);
        synced.clear();
    }
    ASSERT_TRUE(BookmarkFile::WriteFileSafely(path, QByteArray("second")));
    const std::lock_guard<std::mutex> lock(syncedMutex);
    const std::string folder = QFile::encodeName(QDir(dir.path()).canonicalPath()).toStdString();
    EXPECT_NE(std::find(synced.begin(), synced.end(), folder), synced.end())
        << "the folder of the saved file was not synced";
}

} // namespace
