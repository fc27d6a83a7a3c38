/*
 * Checks WriteWholeFile, which writes a whole file and creates its folder first. It is expected to
 * leave either the new contents or the untouched old file, and never a temporary file. Each test
 * gets a fresh temporary folder from the fixture.
 */
#include "SettingsTestFiles.h"
#include "app/WholeFileWrite.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class WholeFileWriteTest : public ::testing::Test {
protected:
    QStringList FilesIn(const QString& folder) const {
        // Hidden and system entries are included so that a leftover temporary file is found even
        // when its name starts with a dot.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir dir;
};

TEST_F(WholeFileWriteTest, WritesAndReplacesInAFolderItCreates) {
    const QString folder = dir.filePath(QStringLiteral("a/b"));
    const QString path = folder + QStringLiteral("/f.txt");
    ASSERT_TRUE(WriteWholeFile(path, "first\r\n"));
    EXPECT_EQ(ReadFileBytes(path), QByteArray("first\r\n"));
    // The embedded NUL shows that the write goes by the array's size and does not stop at the zero
    // byte.
    ASSERT_TRUE(WriteWholeFile(path, QByteArray("x\0y", 3)));
    EXPECT_EQ(ReadFileBytes(path), QByteArray("x\0y", 3));
    // Empty content still leaves an existing, empty file.
    ASSERT_TRUE(WriteWholeFile(path, QByteArray()));
    EXPECT_EQ(ReadFileBytes(path), QByteArray());
    EXPECT_EQ(FilesIn(folder), QStringList{QStringLiteral("f.txt")}) << "no temporary file left";
}

TEST_F(WholeFileWriteTest, ShortWriteLeavesTheOldFileAndNoTemporaryFile) {
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    ASSERT_TRUE(WriteFileBytes(path, "old"));
    {
        // The limit lasts only to the closing brace, so the checks below run without it.
        FileSizeLimit limit(256);
        EXPECT_FALSE(WriteWholeFile(path, QByteArray(10000, 'n')));
    }
    EXPECT_EQ(ReadFileBytes(path), QByteArray("old"));
    EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("f.txt")});
}

TEST_F(WholeFileWriteTest, FailsWhenTheFolderCannotBeMade) {
    const QString blocker = dir.filePath(QStringLiteral("sub"));
    ASSERT_TRUE(WriteFileBytes(blocker, "a file where the folder should be"));
    // A file named sub stands where the folder would go, so the folder cannot be made; the write
    // fails and that file keeps its content.
    EXPECT_FALSE(WriteWholeFile(blocker + QStringLiteral("/f.txt"), "new"));
    EXPECT_EQ(ReadFileBytes(blocker), QByteArray("a file where the folder should be"));
}

} // namespace
