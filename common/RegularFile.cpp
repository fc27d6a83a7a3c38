/*
 * Opens files named from outside so that no open can hang and only regular files within a size
 * bound are read or copied. Open is the one gate: it opens without blocking, checks the descriptor
 * it got with fstat, then hands that descriptor to a QFile that closes it. Read and Copy both go
 * through Open and then count the bytes themselves in 1 MiB pieces, because the size seen at open
 * time can change before the reading ends. Each failure leaves a readable reason in the error text
 * when the caller passed one.
 */
#include "common/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

namespace {

QString KindOf(mode_t mode) {
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a special file");
}

QString NotRegular(mode_t mode) {
    return QStringLiteral("not a regular file (%1)").arg(KindOf(mode));
}

QString TooLarge(qint64 size, qint64 maxSize) {
    return QStringLiteral("too large (%1; at most %2)").arg(SizeText(size), SizeText(maxSize));
}

void SetError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

} // namespace

// Sizes are rounded down by shifting: 1536 bytes gives "1 KB", 629145600 bytes gives "600 MB".
QString SizeText(qint64 bytes) {
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < (qint64(1) << 20))
        return QStringLiteral("%1 KB").arg(bytes >> 10);
    if (bytes < (qint64(1) << 30))
        return QStringLiteral("%1 MB").arg(bytes >> 20);
    return QStringLiteral("%1 GB").arg(bytes >> 30);
}

// A failed stat, such as for a missing path, and a regular file both give an empty reason, so only
// an existing path that is not a regular file yields text.
QString NotRegularReason(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    return KindOf(st.st_mode);
}

bool Open(QFile& file, const QString& path, QString* error, qint64 maxSize) {
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        // An open interrupted by a signal is retried; O_NOCTTY keeps a terminal device from
        // becoming the controlling terminal.
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        SetError(error, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st {};
    // The check runs on the open descriptor rather than on the path again, so it judges the very
    // object that will be read.
    if (::fstat(fd, &st) != 0) {
        SetError(error, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        SetError(error, NotRegular(st.st_mode));
        ::close(fd);
        return false;
    }
    // A file of exactly maxSize bytes passes; only larger ones are refused.
    if (st.st_size > maxSize) {
        SetError(error, TooLarge(st.st_size, maxSize));
        ::close(fd);
        return false;
    }
    // If the flags cannot be read, the descriptor simply stays non-blocking.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        // The descriptor is closed here because QFile did not take it over.
        SetError(error, file.errorString());
        ::close(fd);
        return false;
    }
    return true;
}

bool Read(const QString& path, QByteArray& data, QString* error, qint64 maxSize) {
    data.clear();
    QFile file;
    if (!Open(file, path, error, maxSize))
        return false;
    const qint64 size = file.size();
    data.reserve(static_cast<qsizetype>(size));
    // Read in pieces up to one byte past the bound: a file that grows while it is read is still
    // read only as far as the bound.
    constexpr qint64 Piece = qint64(1) << 20;
    while (data.size() <= maxSize) {
        // want never reaches past the bound plus one: with maxSize 10 and a 12-byte file, 11 bytes
        // are asked for, 11 arrive and the file is refused; a 10-byte file gives 10, then a
        // request for 1 returns 0 and ends the loop.
        const qint64 want = std::min(Piece, maxSize + 1 - qint64(data.size()));
        const qsizetype at = data.size();
        // The buffer grows by the wanted count for the read and shrinks back to what arrived, so
        // data only ever holds bytes actually read.
        data.resize(at + static_cast<qsizetype>(want));
        const qint64 n = file.read(data.data() + at, want);
        if (n < 0) {
            SetError(error, file.errorString());
            data.clear();
            return false;
        }
        data.resize(at + static_cast<qsizetype>(n));
        if (n == 0)
            break;
    }
    if (data.size() > maxSize) {
        SetError(error, TooLarge(data.size(), maxSize));
        data.clear();
        return false;
    }
    return true;
}

bool Copy(const QString& from, const QString& to, QString& error, qint64 maxSize) {
    QFile in;
    if (!Open(in, from, &error, maxSize))
        return false;
    QFile out(to);
    // Truncate empties an existing target before the first piece is written.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = out.errorString();
        return false;
    }
    QByteArray piece(1 << 20, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const qint64 n = in.read(piece.data(), piece.size());
        if (n < 0) {
            error = in.errorString();
            return false;
        }
        if (n == 0)
            return true;
        copied += n;
        // A file that grows while it is copied stops at the bound too.
        if (copied > maxSize) {
            error = TooLarge(copied, maxSize);
            return false;
        }
        // Each piece is written only after the bound check above, so the target never receives
        // bytes past maxSize.
        if (out.write(piece.constData(), n) != n) {
            error = out.errorString();
            return false;
        }
    }
}

} // namespace RegularFile
