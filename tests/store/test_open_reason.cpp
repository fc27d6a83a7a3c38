// Why a bookmark file cannot be read, as tesselcli prints it and the window shows it: a file that
// is no bookmark file at all, a damaged one with the byte where the reader stopped, the system's
// reason.

#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"
#include "store/archive/BookmarkFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray GoodBytes(const QString& dir) {
    const QString path = dir + QStringLiteral("/good.tsb");
    CBookmarkDocument doc;
    doc.NewFile();
    doc.CurrentFolder()->AddBookmark(
        new CBookmark(QStringLiteral("https://example.org/"), QStringLiteral("Example")));
    QString error;
    EXPECT_TRUE(doc.WriteFile(path, 1, error));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

TEST(OpenReason, ReadFileSaysWhyAFileIsNoBookmarkFileOrWhereItIsDamaged) {
    QTemporaryDir dir;
    const QByteArray good = GoodBytes(dir.path());
    // An old headerless file: the archive alone.
    const QByteArray archive = BookmarkFile::OpenBytes(good, {}).Archive;
    ASSERT_FALSE(archive.isEmpty());
    const struct {
        const char* name;
        QByteArray bytes;
        QString reason;
    } cases[] = {
        {"text", "Just some text.\n", QStringLiteral("not a Tessel bookmark file")},
        {"opera", "Opera Hotlist version 2.0\n", QStringLiteral("not a Tessel bookmark file")},
        {"empty", {}, QStringLiteral("not a Tessel bookmark file")},
        {"truncated body", good.left(good.size() - 10),
         QStringLiteral("damaged at byte %1").arg(good.size() - 10)},
        {"truncated header", good.left(20), QStringLiteral("damaged at byte 20")},
        // Somewhere up to the cut, where the reader found it could not go on.
        {"old file cut short", archive.left(archive.size() / 2),
         QStringLiteral("damaged at byte ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path() + QStringLiteral("/case.tsb");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        CBookmarkDocument doc;
        QString error;
        EXPECT_FALSE(doc.ReadFile(path, nullptr, nullptr, error));
        if (c.reason.endsWith(u' ')) {
            EXPECT_TRUE(error.startsWith(c.reason)) << error.toStdString();
            EXPECT_LE(error.mid(c.reason.size()).toLongLong(), qint64(archive.size() / 2));
        } else {
            EXPECT_EQ(error, c.reason);
        }
    }
    // The whole old file is still read.
    QFile f(dir.path() + QStringLiteral("/old.tsb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(archive);
    f.close();
    CBookmarkDocument doc;
    QString error;
    EXPECT_TRUE(doc.ReadFile(f.fileName(), nullptr, nullptr, error)) << error.toStdString();
}

} // namespace
