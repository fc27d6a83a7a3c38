/*
 * Checks two durable-write helpers and the per-user runtime folder. CommitSynced commits a
 * QSaveFile and syncs its folder. SyncFolderOf fails for a folder that does not exist and names
 * that folder in the error. RuntimeFolder::Checked creates "tessel" under XDG_RUNTIME_DIR with
 * mode 0700, and returns an empty path with a reason once others may enter it. DefaultPath falls
 * back under /tmp when the variable is not absolute.
 */
#include "common/FolderSync.h"
#include "common/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(FolderSync, CommitsThenSyncsTheFolderAndSaysWhyWhenItCannot) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("f.txt");
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("new");
    QString error;
    EXPECT_TRUE(CommitSynced(file, &error)) << error.toStdString();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "new");

    const QString missing = dir.filePath("gone/f.txt");
    // "gone" was never created, so syncing must fail, and the error names the missing folder
    // rather than the file.
    EXPECT_FALSE(SyncFolderOf(missing, &error));
    EXPECT_TRUE(error.contains(dir.filePath("gone"))) << error.toStdString();
}

TEST(RuntimeFolder, MadePrivateAndRefusedWhenOthersMayEnter) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Checked and DefaultPath read this variable from the shared process environment, so it is
    // saved here and put back at the end.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    EXPECT_EQ(RuntimeFolder::Checked(), dir.filePath("tessel"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("tessel")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Adding group read and execute lets group members enter the folder, which Checked must
    // refuse.
    QFile(dir.filePath("tessel"))
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                        QFile::ExeGroup);
    QString error;
    EXPECT_TRUE(RuntimeFolder::Checked(&error).isEmpty());
    EXPECT_TRUE(error.contains("open to other users")) << error.toStdString();
    // A relative runtime path is not used; the default moves to a per-user folder under /tmp.
    qputenv("XDG_RUNTIME_DIR", "relative/path");
    EXPECT_TRUE(RuntimeFolder::DefaultPath().startsWith("/tmp/tessel-"));
    qputenv("XDG_RUNTIME_DIR", saved);
}
