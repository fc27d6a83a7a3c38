/*
 * Chooses the per-user folder for sockets and lock files and accepts it only as a real folder
 * owned by the user with no group or other access; Checked combines the choice with that check.
 */
#include "common/RuntimeFolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace RuntimeFolder {

QString DefaultPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The runtime variable counts only when it is an absolute path to an existing folder.
    if (runtime.startsWith(u'/') && QFileInfo(runtime).isDir())
        return runtime + QStringLiteral("/tessel");
    return QStringLiteral("/tmp/tessel-%1").arg(::getuid());
}

bool Ensure(const QString& folder, QString* error) {
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QByteArray path = QFile::encodeName(folder);
    // chmod sets exactly 0700 after a fresh mkdir, whatever the umask removed; a folder that
    // already exists is only checked, never changed.
    if (::mkdir(path.constData(), 0700) == 0)
        ::chmod(path.constData(), 0700);
    else if (errno != EEXIST)
        return fail(QStringLiteral("cannot create %1: %2")
                        .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    // lstat does not follow links, so a symbolic link in place of the folder is refused as not a
    // folder.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail(QStringLiteral("%1 is not a folder").arg(folder));
    if (st.st_uid != ::getuid())
        return fail(QStringLiteral("%1 belongs to another user").arg(folder));
    // The mode is shown in octal, so a folder with mode 0755 reads "mode 755".
    if ((st.st_mode & 077) != 0)
        return fail(QStringLiteral("%1 is open to other users (mode %2)")
                        .arg(folder)
                        .arg(st.st_mode & 0777, 0, 8));
    return true;
}

QString Checked(QString* error) {
    const QString folder = DefaultPath();
    return Ensure(folder, error) ? folder : QString();
}

} // namespace RuntimeFolder
