/*
 * Implements the advisory lock of one bookmark file through a lock file in the runtime folder,
 * locking single bytes of it with Linux open file description locks. EnsureOpen opens the
 * descriptor on the first lock or test and keeps it until the destructor closes it. SetLock makes
 * one non-blocking fcntl call and tells contention apart from real errors. LockWriting retries it
 * until a deadline, HoldOpen takes the shared byte, and IsHeldOpenElsewhere only asks the kernel.
 * The m_writing and m_holding flags make a repeated take or release do nothing, and failures leave
 * their reason in m_error.
 */
#include "store/BookmarkFileLock.h"

#include "common/RuntimeFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// Byte offsets in the lock file; each lock covers one byte, so the writing lock and the held-open
// locks never conflict with each other.
constexpr off_t WritingByte = 0;
constexpr off_t HeldOpenByte = 1;

// Reads errno as it is now, so it has to run before any other call can change errno.
QString ErrnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A one-byte range counted from the start of the file: Range(F_RDLCK, 1) covers only byte 1.
struct flock Range(short type, off_t byte) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    range.l_pid = 0; // must be 0 for open file description locks
    return range;
}

} // namespace

CBookmarkFileLock::CBookmarkFileLock(QString bookmarkFile, QString lockFolder)
    : m_file(std::move(bookmarkFile)), m_folder(std::move(lockFolder)) {}

// Closing the descriptor drops every open file description lock taken through it, so no unlock
// calls are needed first.
CBookmarkFileLock::~CBookmarkFileLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// Three fallbacks: the resolved path of an existing file, then the resolved folder plus the file
// name for a file not yet made, then the absolute path with only "." , ".." and doubled separators
// cleaned when even the folder cannot be resolved.
QString CBookmarkFileLock::KeyPath(const QString& bookmarkFile) {
    const QFileInfo info(bookmarkFile);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!folder.isEmpty())
        return QDir(folder).filePath(info.fileName());
    return QDir::cleanPath(info.absoluteFilePath());
}

QString CBookmarkFileLock::LockFileName(const QString& bookmarkFile) {
    const QByteArray digest =
        QCryptographicHash::hash(KeyPath(bookmarkFile).toUtf8(), QCryptographicHash::Sha256);
    // The 32 hex characters are the first 16 bytes of the digest, so every lock file name is
    // "TesselFile." followed by 32 characters.
    return QStringLiteral("TesselFile.") + QString::fromLatin1(digest.toHex().left(32));
}

QString CBookmarkFileLock::LockPath() const {
    // Empty when m_folder is empty and RuntimeFolder::Checked returns empty; nothing is opened or
    // created here.
    const QString folder = m_folder.isEmpty() ? RuntimeFolder::Checked() : m_folder;
    return folder.isEmpty() ? QString() : QDir(folder).filePath(LockFileName(m_file));
}

bool CBookmarkFileLock::EnsureOpen() {
    if (m_fd >= 0)
        return true;
    QString folderError;
    const QString folder = m_folder.isEmpty() ? RuntimeFolder::Checked(&folderError) : m_folder;
    if (folder.isEmpty()) {
        m_error = folderError;
        return false;
    }
    const QString path = QDir(folder).filePath(LockFileName(m_file));
    // O_CREAT with mode 0600 makes a missing lock file readable only by its owner, O_NOFOLLOW
    // makes the open fail on a symbolic link, and O_CLOEXEC keeps the descriptor out of started
    // programs.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                  0600);
    if (m_fd < 0) {
        m_error = QStringLiteral("cannot open the lock file %1: %2").arg(path, ErrnoText());
        return false;
    }
    return true;
}

// F_OFD_SETLK never waits. EAGAIN or EACCES mean another description holds a conflicting lock:
// busy is set and no error text is written. Any other errno is a failure recorded in m_error.
// Unlocking goes through here too.
bool CBookmarkFileLock::SetLock(short type, off_t byte, bool& busy) {
    busy = false;
    struct flock range = Range(type, byte);
    if (::fcntl(m_fd, F_OFD_SETLK, &range) == 0)
        return true;
    if (errno == EAGAIN || errno == EACCES) {
        busy = true;
        return false;
    }
    m_error = QStringLiteral("cannot lock %1: %2").arg(m_file, ErrnoText());
    return false;
}

// A zero wait still tries once, because the deadline is checked only after a failed try; with the
// default 5000 ms that comes to about 200 tries, 25 ms apart.
CBookmarkFileLock::Status CBookmarkFileLock::LockWriting(std::chrono::milliseconds wait) {
    if (m_writing)
        return Status::Locked;
    if (!EnsureOpen())
        return Status::Failed;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        bool busy = false;
        if (SetLock(F_WRLCK, WritingByte, busy)) {
            m_writing = true;
            return Status::Locked;
        }
        if (!busy)
            return Status::Failed;
        if (waited.elapsed() >= wait.count())
            return Status::Busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

void CBookmarkFileLock::UnlockWriting() {
    if (!m_writing)
        return;
    bool busy = false;
    // The result is ignored, so the flag is cleared even if the kernel refused the unlock.
    SetLock(F_UNLCK, WritingByte, busy);
    m_writing = false;
}

bool CBookmarkFileLock::HoldOpen() {
    if (m_holding)
        return true;
    if (!EnsureOpen())
        return false;
    bool busy = false;
    // Shared locks only meet exclusive ones, and nobody takes this byte exclusively.
    m_holding = SetLock(F_RDLCK, HeldOpenByte, busy);
    if (busy)
        m_error = QStringLiteral("cannot lock %1: held exclusively").arg(m_file);
    return m_holding;
}

void CBookmarkFileLock::ReleaseOpen() {
    if (!m_holding)
        return;
    bool busy = false;
    SetLock(F_UNLCK, HeldOpenByte, busy);
    m_holding = false;
}

// F_OFD_GETLK asks whether an exclusive lock on byte 1 could be set and answers F_UNLCK when
// nothing conflicts. Locks of this same description never conflict with it, so this object's own
// HoldOpen does not count.
bool CBookmarkFileLock::IsHeldOpenElsewhere() {
    if (!EnsureOpen())
        return false;
    // An exclusive lock would meet every shared one another description holds.
    struct flock range = Range(F_WRLCK, HeldOpenByte);
    if (::fcntl(m_fd, F_OFD_GETLK, &range) != 0) {
        m_error = QStringLiteral("cannot test the lock of %1: %2").arg(m_file, ErrnoText());
        return false;
    }
    return range.l_type != F_UNLCK;
}
