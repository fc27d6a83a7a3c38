/*
 * Makes a replaced file durable. CommitSynced lets QSaveFile commit its temporary file over the
 * target, and only if that succeeds calls SyncFolderOf, which fsyncs the parent folder through a
 * read-only descriptor. Either failure fills the optional error text.
 */
#include "common/FolderSync.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

bool SyncFolderOf(const QString& path, QString* error) {
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray native = QFile::encodeName(folder);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // errno is taken at once, before fsync or close can overwrite it.
    int failure = fd < 0 ? errno : 0;
    if (fd >= 0) {
        if (::fsync(fd) != 0 && errno != EINVAL)
            failure = errno;
        ::close(fd);
    }
    if (failure == 0)
        return true;
    if (error)
        *error = QStringLiteral("cannot sync the folder %1: %2")
                     .arg(folder, QString::fromLocal8Bit(std::strerror(failure)));
    return false;
}

bool CommitSynced(QSaveFile& file, QString* error) {
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return SyncFolderOf(file.fileName(), error);
}
