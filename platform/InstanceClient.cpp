/*
 * Implements the client side of the instance channel: finding the sockets of running instances and
 * sending each one request over a fresh connection. LiveSockets scans the folder, probes every
 * matching socket with a non-blocking connect, removes those whose listener refuses, and orders
 * the rest by socket modification time. RequestFrame connects, writes a whole frame and reads
 * until one reply frame decodes, all against a single deadline. Request narrows that to a 32-bit
 * Reply answer, and the interface methods pick the message type and one of the two time-outs.
 */
#include "platform/InstanceClient.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace InstanceChannel;

namespace {

using Clock = std::chrono::steady_clock;

// Owns one descriptor and closes it when it goes out of scope, so every early return of
// RequestFrame releases the socket; a negative value is held but never closed.
class CFd {
public:
    explicit CFd(int fd) : m_fd(fd) {}
    ~CFd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Connects without blocking; returns the socket, or -1 with errno set.
int Connect(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for a trailing zero byte in sun_path, which the zero-filled address
    // provides.
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.constData(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // On a Unix socket, a non-blocking connect to a listener with a full backlog fails with
    // EAGAIN. That error and EINPROGRESS still return the socket, so the caller must check whether
    // it is really connected.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
        errno != EAGAIN && errno != EINPROGRESS) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

// Waits for the socket to be ready until the deadline; false on time-out or error.
bool Wait(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        // The wait is capped at 2^30 ms so the remaining time always fits poll's int argument. On
        // EINTR the loop recomputes what is left.
        const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
        if (n > 0)
            return (p.revents & (events | POLLHUP)) != 0;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

// Connects for a request; a listener whose queue is full is tried again until the deadline.
int ConnectBefore(const QByteArray& path, Clock::time_point deadline) {
    for (;;) {
        const int fd = Connect(path);
        // A hard failure such as ECONNREFUSED or ENOENT ends at once, without a retry.
        if (fd < 0)
            return -1;
        sockaddr_un peer{};
        socklen_t length = sizeof peer;
        // getpeername succeeds only on a connected socket. After an EAGAIN connect it fails, and
        // the socket is closed and the connect retried every 10 ms until the deadline.
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0)
            return fd;
        ::close(fd);
        if (Clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

CSocketRunningInstances::CSocketRunningInstances(QString folder) : m_folder(std::move(folder)) {}

void CSocketRunningInstances::SetTimeouts(int quickMs, int handledMs) {
    m_quickMs = quickMs;
    m_handledMs = handledMs;
}

std::vector<QString>
CSocketRunningInstances::LiveSockets(const QString& folder,
                                     const std::function<bool(const QString&)>& isName) {
    std::vector<QString> found;
    if (folder.isEmpty())
        return found;
    struct Entry {
        QString path;
        qint64 started;
    };
    std::vector<Entry> entries;
    // QDir treats sockets as neither files nor folders, so System is needed to list them; Hidden
    // admits names that start with a dot.
    const QStringList names = QDir(folder).entryList(QDir::System | QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (!isName(name))
            continue;
        const QString path = folder + u'/' + name;
        const QByteArray encoded = QFile::encodeName(path);
        struct stat st {};
        // lstat does not follow links, so a symbolic link with a matching name is skipped, as is
        // anything that is not a socket or is owned by another user.
        if (::lstat(encoded.constData(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
            st.st_uid != ::getuid())
            continue;
        const int fd = Connect(encoded);
        if (fd < 0) {
            // Its listener is gone; remove the socket unless a new one has just taken the name
            // over.
            struct stat now {};
            // Only ECONNREFUSED leads to removal, not a full backlog or any other error. The inode
            // and device are compared again just before unlink.
            if (errno == ECONNREFUSED && ::lstat(encoded.constData(), &now) == 0 &&
                now.st_ino == st.st_ino && now.st_dev == st.st_dev)
                ::unlink(encoded.constData());
            continue;
        }
        ::close(fd);
        // The modification time in nanoseconds stands for start order: a socket stamped 5 s and 3
        // ns becomes 5000000003.
        entries.push_back(
            {path, qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec)});
    }
    // Equal times fall back to path order, so repeated scans give the same order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.started != b.started ? a.started < b.started : a.path < b.path;
    });
    for (const Entry& e : entries)
        found.push_back(e.path);
    return found;
}

std::vector<InstanceId> CSocketRunningInstances::FindAll() {
    return LiveSockets(m_folder, IsInstanceSocketName);
}

std::optional<Frame> CSocketRunningInstances::RequestFrame(const QString& socketPath,
                                                           MessageType type,
                                                           const QByteArray& payload,
                                                           int timeoutMs) {
    // An oversized payload is refused before connecting, because the listener would drop such a
    // frame without answering.
    if (payload.size() > static_cast<qsizetype>(MaxPayload(static_cast<quint16>(type))))
        return std::nullopt;
    // One deadline covers connecting, sending and receiving, so timeoutMs bounds the whole
    // request, not each step.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const CFd fd(ConnectBefore(QFile::encodeName(socketPath), deadline));
    if (fd.get() < 0)
        return std::nullopt;
    const QByteArray frame = EncodeFrame(type, payload);
    qsizetype sent = 0;
    // MSG_NOSIGNAL keeps a departed peer from raising SIGPIPE; the send then returns an error
    // instead, and the request yields nothing.
    while (sent < frame.size()) {
        const ssize_t n =
            ::send(fd.get(), frame.constData() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!Wait(fd.get(), POLLOUT, deadline))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    QByteArray in;
    for (;;) {
        // The buffer is decoded before each wait, so the first pass on an empty buffer yields
        // NeedMore and goes on to poll. Bytes after the first whole frame are ignored.
        Frame reply;
        const DecodeStatus status = DecodeFrame(in, reply);
        if (status == DecodeStatus::Invalid)
            return std::nullopt;
        if (status == DecodeStatus::Ready)
            return reply;
        if (!Wait(fd.get(), POLLIN, deadline))
            return std::nullopt;
        char chunk[16384];
        const ssize_t n = ::recv(fd.get(), chunk, sizeof chunk, 0);
        // A recv of 0 means the peer closed before sending a whole reply. EAGAIN after poll just
        // loops back to wait again.
        if (n > 0)
            in.append(chunk, n);
        else if (n == 0)
            return std::nullopt;
        else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return std::nullopt;
    }
}

std::optional<qint32> CSocketRunningInstances::Request(const QString& socketPath, MessageType type,
                                                       const QByteArray& payload, int timeoutMs) {
    const std::optional<Frame> reply = RequestFrame(socketPath, type, payload, timeoutMs);
    quint32 value = 0;
    // Only a Reply frame with exactly four payload bytes counts. The bits are reinterpreted, so
    // 0xFFFFFFFF becomes -1.
    if (!reply || reply->type != static_cast<quint16>(MessageType::Reply) ||
        !DecodeU32(reply->payload, value))
        return std::nullopt;
    return static_cast<qint32>(value);
}

std::optional<int> CSocketRunningInstances::State(const InstanceId& id) {
    return Request(id, MessageType::QueryState, {}, m_quickMs);
}

bool CSocketRunningInstances::IsMinimized(const InstanceId& id) {
    const auto state = State(id);
    // An instance that does not answer counts as not minimized.
    return state && (*state & StateMinimized);
}

bool CSocketRunningInstances::IsEnabled(const InstanceId& id) {
    const auto state = State(id);
    // An instance that does not answer counts as enabled, unlike IsMinimized, where silence means
    // false.
    return !state || (*state & StateEnabled);
}

// The answer is ignored, so a failure or time-out goes unnoticed.
void CSocketRunningInstances::Restore(const InstanceId& id) {
    Request(id, MessageType::Restore, {}, m_quickMs);
}

void CSocketRunningInstances::BringToForeground(const InstanceId& id) {
    Request(id, MessageType::Activate, {}, m_quickMs);
}

void CSocketRunningInstances::BringPopupToForeground(const InstanceId& id) {
    Request(id, MessageType::ActivatePopup, {}, m_quickMs);
}

// True only when the instance answered with a non-zero value; the server answers 1 as soon as it
// has read the command, before handling it.
bool CSocketRunningInstances::PostCommand(const InstanceId& id, int command) {
    const auto answer =
        Request(id, MessageType::PostCommand, EncodeU32(static_cast<quint32>(command)), m_quickMs);
    return answer && *answer != 0;
}

bool CSocketRunningInstances::PostHotKey(const InstanceId& id, int hotKeyId) {
    const auto answer =
        Request(id, MessageType::HotKey, EncodeU32(static_cast<quint32>(hotKeyId)), m_quickMs);
    return answer && *answer != 0;
}

// value_or(0) makes a failed request look the same as an answer of 0; the Within variants keep the
// two apart.
int CSocketRunningInstances::SendCommand(const InstanceId& id, int command) {
    return Request(id, MessageType::SendCommand, EncodeU32(static_cast<quint32>(command)),
                   m_handledMs)
        .value_or(0);
}

int CSocketRunningInstances::SendCopyData(const InstanceId& id, const CCopyDataRecord& record) {
    return Request(id, MessageType::CopyData, EncodeCopyData(record), m_handledMs).value_or(0);
}

// The same request as SendCommand, but with the caller's time-out instead of m_handledMs. It
// returns nothing when no answer came.
std::optional<int> CSocketRunningInstances::SendCommandWithin(const InstanceId& id, int command,
                                                              int timeoutMs) {
    return Request(id, MessageType::SendCommand, EncodeU32(static_cast<quint32>(command)),
                   timeoutMs);
}

std::optional<int> CSocketRunningInstances::SendCopyDataWithin(const InstanceId& id,
                                                               const CCopyDataRecord& record,
                                                               int timeoutMs) {
    return Request(id, MessageType::CopyData, EncodeCopyData(record), timeoutMs);
}
