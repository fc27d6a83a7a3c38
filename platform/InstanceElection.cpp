#include "platform/InstanceElection.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

CInstanceElection::CInstanceElection(const QString& folder, int waitMs) {
    if (folder.isEmpty())
        return;
    // The folder itself is locked: no file is left behind, and none can be swapped.
    const QByteArray path = QFile::encodeName(folder);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) ||
            std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(fd);
}

CInstanceElection::~CInstanceElection() {
    Release();
}

void CInstanceElection::Release() {
    if (m_fd < 0)
        return;
    // Closing the only descriptor of the open file ends the lock.
    ::close(m_fd);
    m_fd = -1;
}
