/*
 * POSIX file services for the backup series. LastWriteNs and IsFile inspect the series, and
 * CopyReplacing streams the source into a temporary file beside the target and renames it into
 * place. DeleteFile clears the owner-write bit before unlinking, and RenameFile refuses to
 * overwrite an existing name.
 */
#include "backup/BackupFiles.h"

#include "common/FolderSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BackupFiles {

namespace {

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// Closes a descriptor when it leaves scope.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    // The descriptor is marked closed before closing, so the destructor never closes it twice; the
    // answer is whether close succeeded.
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Loops because write may take only part of the data, and retries a call interrupted by a signal.
bool WriteAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool CopyData(int from, int to) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A read of zero bytes is the end of the source.
        if (got == 0)
            return true;
        if (!WriteAll(to, buffer, got))
            return false;
    }
}

} // namespace

qint64 LastWriteNs(const QString& path) {
    if (path.isEmpty())
        return 0;
    // Opens non-blocking so a FIFO does not wait; the type is then checked on the open descriptor,
    // and anything but a regular file gives 0.
    Fd fd(::open(Native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0)
        return 0;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    // Seconds and nanoseconds are combined into one count: 2 s and 5 ns give 2000000005.
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool IsFile(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(Native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CopyReplacing(const QString& source, const QString& target) {
    if (source.isEmpty() || target.isEmpty())
        return false;
    QString finalTarget = target;
    const QFileInfo targetInfo(target);
    if (targetInfo.isSymLink()) {
        const QString canonical = targetInfo.canonicalFilePath(); // through every link
        // A dangling link has no canonical path, so the link's own target is used.
        finalTarget = canonical.isEmpty() ? targetInfo.symLinkTarget() : canonical;
    }

    Fd in(::open(Native(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (in.Get() < 0)
        return false;
    struct stat st {};
    if (::fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;

    // The temporary name does not match the backup search pattern, so a copy cut short by a
    // crash is never offered for restoring.
    const QString folder = QFileInfo(finalTarget).absolutePath();
    // The temporary file lies in the final target's folder so the rename stays on one file system;
    // mkostemp replaces the X's with a unique name.
    QByteArray tempName = Native(QDir(folder).filePath(QStringLiteral(".tessel-copy-XXXXXX")));
    Fd out(::mkostemp(tempName.data(), O_CLOEXEC));
    if (out.Get() < 0)
        return false;

    bool ok = CopyData(in.Get(), out.Get()) && ::fsync(out.Get()) == 0;
    if (ok) {
        // A copy of a bookmark file is its owner's alone, whatever the original allows.
        ok = ::fchmod(out.Get(), S_IRUSR | S_IWUSR) == 0;
    }
    if (ok) {
        // Times are set after the data is written and synced, since writing would change the
        // last-write time again.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ok = ::futimens(out.Get(), times) == 0;
    }
    // Close runs even after a failure so the descriptor is released; a failing close also fails
    // the copy.
    ok = out.Close() && ok;
    if (ok)
        ok = ::rename(tempName.constData(), Native(finalTarget).constData()) == 0;
    if (!ok) {
        ::unlink(tempName.constData());
        return false;
    }
    // Make the new name durable as well.
    return SyncFolderOf(finalTarget);
}

bool ClearReadOnly(const QString& path) {
    struct stat st {};
    const QByteArray native = Native(path);
    if (::lstat(native.constData(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode) || (st.st_mode & S_IWUSR))
        return true; // a link has no attribute of its own; never change what it points at
    // All other mode bits are kept; only owner-write is added.
    return ::chmod(native.constData(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool DeleteFile(const QString& path) {
    // The clearing result is ignored; unlink alone decides the answer.
    ClearReadOnly(path);
    return ::unlink(Native(path).constData()) == 0;
}

bool RenameFile(const QString& from, const QString& to) {
    const QByteArray nativeFrom = Native(from);
    const QByteArray nativeTo = Native(to);
    if (::renameat2(AT_FDCWD, nativeFrom.constData(), AT_FDCWD, nativeTo.constData(),
                    RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace flag: check, then rename.
    struct stat st {};
    // Uses lstat so that a link at the new name, even a dangling one, counts as taken.
    if (::lstat(nativeTo.constData(), &st) == 0)
        return false;
    return ::rename(nativeFrom.constData(), nativeTo.constData()) == 0;
}

} // namespace BackupFiles
