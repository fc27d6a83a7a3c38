/*
 * Serves the instance channel inside the Qt event loop. It accepts connections on one listening
 * socket, reads one frame from each and checks the peer's user id. It then hands the request to an
 * IInstanceRequestHandler, writes a single Reply frame and closes the connection. Each connection
 * lives in m_connections, keyed by its descriptor, with its own notifiers and single-shot timer,
 * and passes through OnAcceptable, OnReadable, Dispatch, Answer and OnWritable in that order. The
 * number of peers, their buffered bytes and the time each may take are capped. m_alive and
 * m_context keep deferred callbacks from reaching a destroyed server.
 */
#include "platform/InstanceServer.h"

#include "platform/InstanceChannel.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace InstanceChannel;

// One accepted peer. Its notifiers and timer are owned here and handed to deleteLater when the
// connection is dropped.
struct CInstanceServer::Connection {
    int fd = -1;
    quint64 serial = 0;    // the order of acceptance
    bool handling = false; // its whole request was read
    // Stays (uid_t)-1 when PeerUid fails; Dispatch compares this value with the server's own user
    // id.
    uid_t uid = static_cast<uid_t>(-1);
    // Bytes of a request not yet complete, counted in m_buffered; out holds the encoded reply
    // still to be sent.
    QByteArray in;
    QByteArray out;
    std::unique_ptr<QSocketNotifier> readNotifier;
    std::unique_ptr<QSocketNotifier> writeNotifier;
    std::unique_ptr<QTimer> timer;
};

// Only peers running as the same user as this process get their requests handled.
CInstanceServer::CInstanceServer(IInstanceRequestHandler& handler)
    : m_handler(handler), m_allowedUid(::getuid()), m_context(std::make_unique<QObject>()),
      m_alive(std::make_shared<bool>(true)) {}

// m_alive is cleared first, so a Dispatch still running in a nested event loop does not answer
// through this object. The map is cleared, destroying each connection's notifiers and timer,
// before the descriptors themselves are closed.
CInstanceServer::~CInstanceServer() {
    *m_alive = false;
    Close();
    std::vector<int> fds;
    for (const auto& [fd, connection] : m_connections)
        fds.push_back(fd);
    m_connections.clear();
    for (int fd : fds)
        ::close(fd);
}

// A server that already listens returns true without looking at folder or name.
bool CInstanceServer::Listen(const QString& folder, const QString& name, QString* error) {
    if (m_listenFd >= 0)
        return true;
    const int fd = ListenSocket(folder, name, error);
    if (fd < 0)
        return false;
    Adopt(fd, folder + u'/' + name);
    return true;
}

// Takes over a descriptor that already listens. A previous listener is closed first, which also
// unlinks its socket file.
void CInstanceServer::Adopt(int listenFd, const QString& path) {
    if (m_listenFd >= 0)
        Close();
    m_listenFd = listenFd;
    m_path = path;
    // The notifier is parented to m_context, so it and its connected lambda die with the context.
    m_listenNotifier = new QSocketNotifier(listenFd, QSocketNotifier::Read, m_context.get());
    QObject::connect(m_listenNotifier, &QSocketNotifier::activated, m_context.get(),
                     [this] { OnAcceptable(); });
}

// The socket file is unlinked by its stored path, so after Close a finder no longer sees this
// instance.
void CInstanceServer::Close() {
    if (m_listenFd < 0)
        return;
    delete m_listenNotifier;
    m_listenNotifier = nullptr;
    ::close(m_listenFd);
    m_listenFd = -1;
    ::unlink(QFile::encodeName(m_path).constData());
}

void CInstanceServer::OnAcceptable() {
    // A bounded number per wake-up, so that a flood of connections cannot hold the event loop.
    for (int i = 0; i < kMaxPeers; ++i) {
        // The address arguments are null because the peer is identified by PeerUid, not by its
        // address.
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of file descriptors (or kernel memory): the pending connection stays pending
            // and the listener keeps signalling. Pause instead of spinning on it.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                PauseAccepting();
            return; // EAGAIN, or an error that the next notification retries
        }
        // At the cap, the peer that has waited longest without a whole request makes room.
        if (static_cast<int>(m_connections.size()) >= kMaxPeers && !DropOldestWaiting()) {
            ::close(fd);
            // m_dropped counts every peer refused or dropped; here it counts one turned away at
            // the cap.
            ++m_dropped;
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->serial = m_nextSerial++;
        // The user id is read right after accept, before any byte of the request.
        if (const qint64 uid = PeerUid(fd); uid >= 0)
            connection->uid = static_cast<uid_t>(uid);
        // The read notifier has no parent and belongs to the Connection. Its lambda looks the
        // descriptor up again, so a callback for an already dropped descriptor does nothing.
        connection->readNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(connection->readNotifier.get(), &QSocketNotifier::activated,
                         m_context.get(), [this, fd] { OnReadable(fd); });
        connection->timer = std::make_unique<QTimer>();
        connection->timer->setSingleShot(true);
        QObject::connect(connection->timer.get(), &QTimer::timeout, m_context.get(),
                         [this, fd] { Drop(fd, true); });
        // The peer must deliver its whole request within m_requestTimeoutMs, or it is dropped
        // without an answer.
        connection->timer->start(m_requestTimeoutMs);
        m_connections[fd] = std::move(connection);
    }
}

bool CInstanceServer::DropOldestWaiting() {
    // Peers that sent nothing yet go first, then those with part of a request; a peer whose
    // request is being handled stays.
    const Connection* chosen = nullptr;
    bool chosenSent = false;
    for (const auto& [fd, connection] : m_connections) {
        if (connection->handling)
            continue;
        int unread = 0;
        const bool sent =
            !connection->in.isEmpty() || (::ioctl(fd, FIONREAD, &unread) == 0 && unread > 0);
        // Example: peer A (serial 3) has sent nothing and peer B (serial 1) holds a partial
        // request; A is dropped because silent peers go before older ones. Within the same group,
        // the lowest serial goes.
        if (!chosen || (chosenSent && !sent) ||
            (sent == chosenSent && connection->serial < chosen->serial)) {
            chosen = connection.get();
            chosenSent = sent;
        }
    }
    // When every peer is being handled, nothing is dropped and the new connection is refused
    // instead.
    if (!chosen)
        return false;
    Drop(chosen->fd, true);
    return true;
}

void CInstanceServer::PauseAccepting() {
    if (!m_listenNotifier || !m_listenNotifier->isEnabled())
        return;
    m_listenNotifier->setEnabled(false);
    // The timer is bound to m_context, so the re-enable never runs after the server's context is
    // gone.
    QTimer::singleShot(kAcceptPauseMs, m_context.get(), [this] {
        if (m_listenNotifier)
            m_listenNotifier->setEnabled(true);
    });
}

void CInstanceServer::OnReadable(int fd) {
    auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    Connection& c = *it->second;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            // What all peers may keep buffered at once is bounded too.
            if (m_buffered + n > kMaxBufferedBytes) {
                Drop(fd, true);
                return;
            }
            c.in.append(chunk, n);
            m_buffered += n;
            Frame frame;
            const DecodeStatus status = DecodeFrame(c.in, frame);
            if (status == DecodeStatus::Invalid) {
                Drop(fd, true);
                return;
            }
            if (status == DecodeStatus::Ready) {
                // Reading stops once a frame is complete, and bytes sent after it are neither read
                // nor kept. The timer stops so a long-running handler does not time out the
                // connection.
                c.handling = true;
                c.readNotifier->setEnabled(false);
                c.timer->stop();
                // The whole buffer leaves the total, including any bytes past the frame that
                // arrived in the same chunk.
                m_buffered -= c.in.size();
                c.in.clear();
                Dispatch(fd, frame);
                return;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        Drop(fd, true); // end of stream before a whole request, or an error
        return;
    }
}

void CInstanceServer::Dispatch(int fd, const Frame& frame) {
    const uid_t peer = m_connections.at(fd)->uid;
    // A foreign user or a non-zero reserved field gets 0, and the handler never sees the request.
    if (peer != m_allowedUid || frame.reserved != 0) {
        Answer(fd, 0);
        return;
    }
    const quint16 type = frame.type;
    const QByteArray& payload = frame.payload;
    // The shared flag is copied to a local, so it outlives this object if a handler destroys the
    // server.
    const std::shared_ptr<bool> alive = m_alive;
    qint32 answer = 0;
    quint32 command = 0;
    // Any type the switch does not list, such as Reply or PageQuery, leaves the answer at 0, as
    // does a malformed payload that breaks out early.
    switch (static_cast<MessageType>(type)) {
    case MessageType::PostCommand:
        if (!DecodeU32(payload, command))
            break;
        // A posted command is answered before it is handled. The handler runs later from the event
        // loop through a zero-delay timer bound to m_context, so it is skipped if the context is
        // destroyed first.
        Answer(fd, 1);
        QTimer::singleShot(0, m_context.get(), [this, command] {
            m_handler.OnWindowCommand(static_cast<int>(command));
        });
        return;
    case MessageType::HotKey:
        // Only hot key ids 1 to 6 are accepted; 0 or 7 breaks out with the answer 0.
        if (!DecodeU32(payload, command) || command < 1 || command > 6)
            break;
        Answer(fd, 1);
        QTimer::singleShot(0, m_context.get(),
                           [this, command] { m_handler.OnHotKey(static_cast<int>(command)); });
        return;
    case MessageType::SendCommand:
        // Unlike PostCommand, the handler's return value is the answer, and the peer waits until
        // it is known.
        if (DecodeU32(payload, command))
            answer = m_handler.OnWindowCommand(static_cast<int>(command));
        break;
    case MessageType::CopyData: {
        CCopyDataRecord record;
        if (DecodeCopyData(payload, record))
            answer = m_handler.OnCopyData(record);
        break;
    }
    case MessageType::QueryState:
        // A QueryState that carries a payload is malformed and gets 0.
        if (payload.isEmpty())
            answer = (m_handler.IsMinimized() ? StateMinimized : 0) |
                     (m_handler.IsEnabled() ? StateEnabled : 0);
        break;
    case MessageType::Restore:
        if (!payload.isEmpty())
            break;
        m_handler.Restore();
        answer = 1;
        break;
    case MessageType::Activate:
        if (!payload.isEmpty())
            break;
        m_handler.BringToForeground();
        answer = 1;
        break;
    case MessageType::ActivatePopup:
        if (!payload.isEmpty())
            break;
        m_handler.BringPopupToForeground();
        answer = 1;
        break;
    default:
        break;
    }
    // A handler may run a nested event loop in which this server goes away.
    if (*alive)
        Answer(fd, answer);
}

void CInstanceServer::Answer(int fd, qint32 value) {
    auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    // Any earlier out is replaced, and the connection ends after this one reply is sent.
    it->second->out = EncodeFrame(MessageType::Reply, EncodeU32(static_cast<quint32>(value)));
    OnWritable(fd);
}

void CInstanceServer::OnWritable(int fd) {
    auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    Connection& c = *it->second;
    while (!c.out.isEmpty()) {
        const ssize_t n = ::send(fd, c.out.constData(), c.out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            c.out.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The write notifier and a fresh timer are set up only on the first EAGAIN, so a peer
            // that stops reading its reply is dropped when the timer fires.
            if (!c.writeNotifier) {
                c.writeNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
                QObject::connect(c.writeNotifier.get(), &QSocketNotifier::activated,
                                 m_context.get(), [this, fd] { OnWritable(fd); });
                c.timer->start(m_requestTimeoutMs);
            }
            return;
        }
        Drop(fd, true);
        return;
    }
    // A reply sent in full ends the connection, and it is not counted as dropped.
    Drop(fd, false);
}

void CInstanceServer::Drop(int fd, bool counted) {
    auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    // The entry leaves the map first, so pending notifier or timer callbacks that look up this
    // descriptor find nothing.
    std::unique_ptr<Connection> c = std::move(it->second);
    m_connections.erase(it);
    m_buffered -= c->in.size();
    // Drop may run inside a signal of the notifier or the timer: those go later.
    c->readNotifier->setEnabled(false);
    c->readNotifier.release()->deleteLater();
    if (c->writeNotifier) {
        c->writeNotifier->setEnabled(false);
        c->writeNotifier.release()->deleteLater();
    }
    c->timer->stop();
    c->timer.release()->deleteLater();
    ::close(fd);
    // counted is false only after a reply was sent in full.
    if (counted)
        ++m_dropped;
}
