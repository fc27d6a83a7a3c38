/*
 * Keeps a live connection to each bridge socket of a folder that the current user owns, and passes
 * its bookmark messages to the handlers. A timer drives Scan, which connects to new sockets,
 * installs read and write notifiers keyed by the fd, and sends a hello. Read decodes BookmarkNote
 * frames, records the profile from a hello and forwards every other message. Send and Write queue
 * frames that Flush pushes out without blocking. Drop removes a connection on any error; handlers
 * may cause a Drop, so callers check the map again afterwards.
 */
#include "platform/BridgeBookmarkLink.h"

#include "platform/InstanceChannel.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace InstanceChannel;

namespace {
// What a bridge may leave unread before the connection is given up.
constexpr qsizetype kMaxBacklog = 64 * 1024 * 1024;

// Connects without waiting: a Unix listener whose queue of connections is full refuses a
// non-blocking connect at once (EAGAIN), where a blocking one would hold the window's thread for
// as long as the queue stays full. Such a host is tried again at the next scan.
int ConnectTo(const QByteArray& path) {
    sockaddr_un address{};
    // The path must leave room for a terminating zero, which the zeroed address supplies.
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    // A socket of another user is refused after connecting, judged by the peer's uid as PeerUid
    // reports it.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        PeerUid(fd) != qint64(::getuid())) {
        ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace

struct CBridgeBookmarkLink::Connection {
    QString path;
    SBrowserProfile profile; // empty until the add-on said hello
    QByteArray in;
    QByteArray out;
    std::unique_ptr<QSocketNotifier> reader;
    std::unique_ptr<QSocketNotifier> writer;
};

CBridgeBookmarkLink::CBridgeBookmarkLink(QString folder, int scanMs) : m_folder(std::move(folder)) {
    // m_context is the receiver, so the lambda is disconnected once this object is destroyed.
    QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] { Scan(); });
    if (!m_folder.isEmpty() && scanMs > 0)
        m_timer.start(scanMs);
}

CBridgeBookmarkLink::~CBridgeBookmarkLink() {
    // Notifiers are destroyed before their fds are closed, and unlike Drop no profile handler is
    // called here.
    for (auto& [fd, connection] : m_connections) {
        connection->reader.reset();
        connection->writer.reset();
        ::close(fd);
    }
}

void CBridgeBookmarkLink::Scan() {
    if (m_folder.isEmpty())
        return;
    const QStringList names = QDir(m_folder).entryList(QDir::System | QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (!IsBridgeSocketName(name))
            continue;
        const QString path = m_folder + u'/' + name;
        bool known = false;
        // A path already held by a connection is skipped.
        for (const auto& [fd, connection] : m_connections)
            known = known || connection->path == path;
        if (known)
            continue;
        const QByteArray encoded = QFile::encodeName(path);
        struct stat st {};
        // lstat rather than stat, so a symlink named like a bridge socket is not followed; the
        // file itself must be a socket owned by this user.
        if (::lstat(encoded.constData(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
            st.st_uid != ::getuid())
            continue;
        const int fd = ConnectTo(encoded);
        if (fd < 0)
            continue;
        auto connection = std::make_unique<Connection>();
        connection->path = path;
        connection->reader = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(connection->reader.get(), &QSocketNotifier::activated, &m_context,
                         [this, fd] { Read(fd); });
        connection->writer = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
        // The write notifier stays off until Flush leaves bytes unsent; otherwise it would fire
        // whenever the socket is writable.
        connection->writer->setEnabled(false);
        QObject::connect(connection->writer.get(), &QSocketNotifier::activated, &m_context,
                         [this, fd] { Flush(fd); });
        m_connections[fd] = std::move(connection);
        const QJsonObject hello{{QStringLiteral("request"), QStringLiteral("bookmarks-hello")},
                                {QStringLiteral("id"), m_nextId++}};
        // If the hello fails, the connection is dropped at once, and the path is tried again at a
        // later scan because it is no longer known.
        Write(fd, EncodeFrame(MessageType::BookmarkSync,
                              QJsonDocument(hello).toJson(QJsonDocument::Compact)));
    }
}

std::vector<SBrowserProfile> CBridgeBookmarkLink::Profiles() const {
    std::vector<SBrowserProfile> out;
    for (const auto& [fd, connection] : m_connections)
        if (!connection->profile.Profile.isEmpty())
            out.push_back(connection->profile);
    return out;
}

qint64 CBridgeBookmarkLink::Send(const QString& profile, QJsonObject request) {
    for (const auto& [fd, connection] : m_connections) {
        // The first connection whose hello named this profile gets the request; an empty profile
        // never matches, because connections without a hello have an empty profile.
        if (connection->profile.Profile != profile || profile.isEmpty())
            continue;
        const qint64 id = m_nextId++;
        request.insert(QStringLiteral("id"), id);
        const QByteArray payload = QJsonDocument(request).toJson(QJsonDocument::Compact);
        if (payload.size() > qsizetype(kMaxPayload))
            return 0;
        // Returns the id put into the request, or 0 when the payload is too large, the write
        // dropped the connection, or no connection matches.
        return Write(fd, EncodeFrame(MessageType::BookmarkSync, payload)) ? id : 0;
    }
    return 0;
}

bool CBridgeBookmarkLink::Write(int fd, const QByteArray& frame) {
    const auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return false;
    it->second->out.append(frame);
    Flush(fd);
    // Flush may have dropped the connection, in which case this returns false.
    return m_connections.count(fd) > 0;
}

void CBridgeBookmarkLink::Flush(int fd) {
    const auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    Connection& c = *it->second;
    while (!c.out.isEmpty()) {
        const ssize_t n =
            ::send(fd, c.out.constData(), std::size_t(c.out.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.out.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Unsent bytes wait for the write notifier while they stay within kMaxBacklog (64 MiB);
        // past that, or on any other error or a zero send, the connection is dropped.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && c.out.size() <= kMaxBacklog)
            break;
        Drop(fd);
        return;
    }
    c.writer->setEnabled(!c.out.isEmpty());
}

void CBridgeBookmarkLink::Read(int fd) {
    const auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    Connection& c = *it->second;
    for (;;) {
        char chunk[65536];
        // Drains the socket into c.in until it would block; a 0 return (the peer closed) or any
        // other error drops the connection.
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0) {
            c.in.append(chunk, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        Drop(fd);
        return;
    }
    for (;;) {
        Frame frame;
        const DecodeStatus status = DecodeFrame(c.in, frame);
        if (status == DecodeStatus::NeedMore)
            return;
        if (status == DecodeStatus::Invalid ||
            frame.type != static_cast<quint16>(MessageType::BookmarkNote)) {
            Drop(fd);
            return;
        }
        // The whole frame, header plus payload, is removed from the buffer before anything acts on
        // it.
        c.in.remove(0, kHeaderSize + frame.payload.size());
        const QJsonObject message = QJsonDocument::fromJson(frame.payload).object();
        const QString command = message.value(u"command").toString();
        if (command == u"bookmarks-hello") {
            const SBrowserProfile profile{message.value(u"profile").toString(),
                                          message.value(u"browser").toString()};
            // A repeated hello with the same profile is ignored, so the profile handler fires only
            // when the profile changes.
            if (profile.Profile.isEmpty() || profile == c.profile)
                continue;
            c.profile = profile;
            if (m_handlers.profile)
                m_handlers.profile(profile, true);
            // The handler may have dropped this connection, after which c would refer to a freed
            // object, so reading stops.
            if (!m_connections.count(fd))
                return;
            continue;
        }
        // Messages that arrive before a hello with a profile are read and thrown away.
        if (!c.profile.Profile.isEmpty() && m_handlers.message) {
            const QString profile = c.profile.Profile;
            m_handlers.message(profile, message);
            if (!m_connections.count(fd))
                return;
        }
    }
}

void CBridgeBookmarkLink::Drop(int fd) {
    const auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    // The connection is taken out of the map before the handler runs, so a handler that calls
    // Profiles or Send no longer sees it.
    std::unique_ptr<Connection> connection = std::move(it->second);
    m_connections.erase(it);
    connection->reader.reset();
    connection->writer.reset();
    ::close(fd);
    if (!connection->profile.Profile.isEmpty() && m_handlers.profile)
        m_handlers.profile(connection->profile, false);
}
