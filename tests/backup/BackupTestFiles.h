/*
 * Helpers for the backup tests: they write files with chosen contents and last-write times, and
 * read back contents, times, permission bits and folder listings. Now is a fixed UTC instant and
 * Ago counts back from it, so with a test clock returning Now every age is exact. The helpers use
 * POSIX utimensat, stat with st_mtim, and chmod.
 */
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// Files with chosen contents and last-write times for the backup tests.
namespace BackupTest {

// A fixed "now" so that ages are exact.
inline QDateTime Now() {
    return QDateTime(QDate(2026, 6, 1), QTime(12, 0, 0), Qt::UTC);
}

inline QDateTime Ago(qint64 seconds) {
    return Now().addSecs(-seconds);
}

constexpr qint64 kDay = 24 * 60 * 60;

inline void SetLastWrite(const QString& path, const QDateTime& when) {
    const qint64 ms = when.toMSecsSinceEpoch();
    // The access time and the last-write time get the same instant. The milliseconds are split
    // into whole seconds and nanoseconds: 1500 ms gives 1 s and 500000000 ns.
    const struct timespec times[2] = {{time_t(ms / 1000), long(ms % 1000) * 1000000},
                                      {time_t(ms / 1000), long(ms % 1000) * 1000000}};
    // A flags value of 0 follows symbolic links.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0)
        << path.toStdString();
}

inline void Write(const QString& path, const QByteArray& content, const QDateTime& when) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(content), content.size());
    // The file is closed before the time is set, so that flushing buffered data later cannot move
    // the last-write time again.
    f.close();
    SetLastWrite(path, when);
}

// The content of a file, or "-" when there is no such file.
inline QByteArray Read(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as -, so a missing file compares unequal to any content
    // the tests write.
    if (!f.open(QIODevice::ReadOnly))
        return "-";
    return f.readAll();
}

inline qint64 LastWriteMs(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The time is truncated to milliseconds so it compares with QDateTime::toMSecsSinceEpoch; -1
    // means stat failed.
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

inline mode_t Mode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // Keeps only the permission and special bits, dropping the file-type bits; a missing file
    // gives 0.
    return st.st_mode & 07777;
}

inline void SetMode(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// The names in a folder, sorted.
inline QStringList Names(const QString& folder) {
    // Folders and hidden entries are included, so a stray folder or dot file shows up in the
    // comparisons.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace BackupTest
