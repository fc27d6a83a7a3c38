/*
 * Checks RegularFile, which reads or opens a path only when it resolves to a regular file within a
 * size bound. Each table case builds one kind of path in a fresh temporary folder. It states
 * whether Read succeeds, or which part of the error text explains the refusal. Further tests check
 * that Open hands back a readable QFile that owns its descriptor, and the helpers that name a
 * non-regular kind and format sizes.
 */
#include "common/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FileCase {
    const char* name;
    // Makes the path in dir; false when the case cannot be set up here.
    bool (*make)(const QString& path);
    // The bound in bytes; a file of exactly this size still reads, and one byte more is refused.
    qint64 maxSize;
    bool read;
    // For "missing" this is the system's text for ENOENT, so the reason carries the operating
    // system's error through.
    const char* error; // part of the reason given
};

bool WriteText(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Only a complete write counts; a short write reports failure so the case is not set up with
    // the wrong size.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// "missing" makes nothing and reports success, so Read meets an absent path. The last case is
// followed through its symbolic link, and Read must return the target's three bytes.
const FileCase kCases[] = {
    {"regular", [](const QString& p) { return WriteText(p, "hello"); }, 100, true, ""},
    {"empty", [](const QString& p) { return WriteText(p, ""); }, 100, true, ""},
    {"at the bound", [](const QString& p) { return WriteText(p, QByteArray(100, 'x')); }, 100, true,
     ""},
    {"over the bound", [](const QString& p) { return WriteText(p, QByteArray(101, 'x')); }, 100,
     false, "too large (101 bytes; at most 100 bytes)"},
    // A named pipe without a writer: opening it for reading would block for good.
    {"named pipe",
     [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }, 100,
     false, "not a regular file (a named pipe)"},
    // A device that never ends and reports size 0.
    {"link to /dev/zero", [](const QString& p) { return QFile::link("/dev/zero", p); }, 100, false,
     "not a regular file (a device)"},
    {"folder", [](const QString& p) { return QDir().mkdir(p); }, 100, false,
     "not a regular file (a folder)"},
    {"missing", [](const QString&) { return true; }, 100, false, "No such file or directory"},
    {"link to a regular file",
     [](const QString& p) { return WriteText(p + ".real", "abc") && QFile::link(p + ".real", p); },
     100, true, ""},
};

} // namespace

TEST(RegularFile, ReadsOnlyRegularFilesWithinTheBoundAndSaysWhy) {
    for (const FileCase& c : kCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("f");
        // ASSERT returns from the whole test function, so a case that cannot be set up stops every
        // later case too.
        ASSERT_TRUE(c.make(path));
        QByteArray data;
        QString error;
        const bool read = RegularFile::Read(path, data, &error, c.maxSize);
        EXPECT_EQ(read, c.read) << error.toStdString();
        if (c.read) {
            EXPECT_TRUE(error.isEmpty());
            QFile whole(path);
            ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
            EXPECT_EQ(data, whole.readAll());
        } else {
            // On refusal the output stays empty, so a caller never sees a partial read.
            EXPECT_TRUE(data.isEmpty());
            EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
        }
    }
}

TEST(RegularFile, OpenHandsOverABlockingReadableFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("f");
    ASSERT_TRUE(WriteText(path, "line one\nline two\n"));
    QFile file;
    QString error;
    ASSERT_TRUE(RegularFile::Open(file, path, &error)) << error.toStdString();
    // Two lines of nine bytes each, 18 in all.
    EXPECT_EQ(file.size(), 18);
    EXPECT_EQ(file.readLine(), "line one\n");
    EXPECT_EQ(file.readAll(), "line two\n");
    // The handle is taken before close so the test can then see that closing the QFile closed the
    // descriptor: fcntl on a closed descriptor gives -1.
    const int fd = file.handle();
    file.close();
    // The descriptor went with the file.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

TEST(RegularFile, NamesWhatIsNoRegularFile) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("p");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(RegularFile::NotRegularReason(fifo), "a named pipe");
    EXPECT_EQ(RegularFile::NotRegularReason("/dev/null"), "a device");
    EXPECT_EQ(RegularFile::NotRegularReason(dir.path()), "a folder");
    // A path that does not exist gives an empty reason rather than a kind.
    EXPECT_EQ(RegularFile::NotRegularReason(dir.filePath("none")), "");
    EXPECT_EQ(RegularFile::SizeText(900), "900 bytes");
    // 600 << 20 is 600 × 1,048,576 = 629,145,600 bytes, which is shown as "600 MB", so MB here
    // means 2^20 bytes.
    EXPECT_EQ(RegularFile::SizeText(600ll << 20), "600 MB");
}
