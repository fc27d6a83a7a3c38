/*
 * Runs the host's poll loop over the add-on's native-messaging input, a Unix socket in the socket
 * folder, and the accepted peers kept in m_peers. A peer whose first frame is a page query gets an
 * id, the query goes to the add-on, and the add-on's answer with that id is sent back before the
 * peer is closed. A peer that sends bookmark requests becomes a listener with no deadline and is
 * sent every bookmark message the add-on emits. Each peer carries a deadline that PollTimeoutMs
 * and ExpirePeers use to wake the loop and give up on late peers.
 */
#include "bridge/HostChannel.h"

#include "bridge/NativeHost.h"
#include "platform/InstanceChannel.h"
#include "platform/ProcessStart.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace bridge {

using namespace InstanceChannel;
using Clock = std::chrono::steady_clock;

// One accepted connection, keyed by its descriptor in m_peers; `in` gathers received bytes until a
// whole frame decodes.
struct CHostChannel::Peer {
    QByteArray in;
    std::optional<std::uint32_t> id; // set once its query went to the add-on
    Clock::time_point deadline;
    bool listener = false; // a bookmark synchronization peer: stays, hears bookmark messages
    QByteArray out;        // a listener's frames not yet sent
};

namespace {
// What a listener may leave unread before it is dropped.
constexpr qsizetype kMaxListenerBacklog = 64 * 1024 * 1024;
} // namespace

CHostChannel::CHostChannel(Options options) : m_options(std::move(options)) {}

// The socket file is unlinked only when Listen succeeded, since only then is m_socketPath set.
CHostChannel::~CHostChannel() {
    for (const auto& [fd, peer] : m_peers)
        ::close(fd);
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        ::unlink(QFile::encodeName(m_socketPath).constData());
    }
}

// With no socket folder m_listenFd stays -1, so Run polls only the add-on's input.
void CHostChannel::Listen() {
    if (m_options.socketFolder.isEmpty())
        return;
    const QString name = BridgeSocketName(::getpid());
    m_listenFd = ListenSocket(m_options.socketFolder, name);
    if (m_listenFd >= 0)
        m_socketPath = m_options.socketFolder + u'/' + name;
}

int CHostChannel::Run(const std::function<void(const QString&)>& listening) {
    Listen();
    if (listening && m_listenFd >= 0)
        listening(m_socketPath);
    CNativeFrameReader reader;
    bool inputOpen = true;
    while (inputOpen) {
        // The poll set is rebuilt each pass, and a peer whose query is with the add-on is left
        // out. POLLOUT is asked only while a listener has queued frames; otherwise poll would
        // return at once for every writable listener.
        std::vector<pollfd> fds;
        fds.push_back({m_options.inFd, POLLIN, 0});
        if (m_listenFd >= 0)
            fds.push_back({m_listenFd, POLLIN, 0});
        for (const auto& [fd, peer] : m_peers)
            if (!peer.id)
                fds.push_back({fd, short(POLLIN | (peer.out.isEmpty() ? 0 : POLLOUT)), 0});
        // The timeout is the nearest peer deadline, so a late peer is handled even when nothing
        // arrives.
        const int n = ::poll(fds.data(), fds.size(), PollTimeoutMs());
        // An interrupted poll is handled like a timeout; any other failure ends the loop, and Run
        // returns 0 as when input ends.
        if (n < 0 && errno != EINTR)
            break;
        // Peers expired here may still be listed in fds, which is why the handling below looks
        // each descriptor up in m_peers again.
        ExpirePeers();
        if (n <= 0)
            continue;
        for (const pollfd& p : fds) {
            if (!p.revents)
                continue;
            if (p.fd == m_options.inFd) {
                char chunk[65536];
                // A read error other than EINTR or EAGAIN is taken as the end of input, the same
                // as EOF.
                const ssize_t got = ::read(p.fd, chunk, sizeof chunk);
                if (got > 0)
                    reader.Feed(chunk, std::size_t(got));
                else if (got == 0 || (errno != EINTR && errno != EAGAIN))
                    reader.FeedEnd();
                // Drains every complete frame buffered so far; Dropped results are skipped, and
                // End stops the outer loop once the remaining descriptors are handled.
                std::string text;
                for (FrameResult r = reader.Next(text); r != FrameResult::NeedMore;
                     r = reader.Next(text)) {
                    if (r == FrameResult::End) {
                        inputOpen = false;
                        break;
                    }
                    if (r == FrameResult::Message)
                        OnAddonMessage(text);
                }
            } else if (p.fd == m_listenFd) {
                Accept();
            } else if (m_peers.count(p.fd)) {
                // FlushListener can close the peer, so it is looked up again before reading.
                // POLLHUP or POLLERR also reach ReadPeer, whose recv then closes the peer.
                if (p.revents & POLLOUT)
                    FlushListener(p.fd);
                if (m_peers.count(p.fd) && (p.revents & ~POLLOUT))
                    ReadPeer(p.fd);
            }
        }
    }
    return 0;
}

// Accepts connections until accept4 fails. A connection from another user is closed at once; the
// others get requestTimeoutMs to deliver their first frame.
void CHostChannel::Accept() {
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (PeerUid(fd) != qint64(::getuid())) {
            ::close(fd);
            continue;
        }
        m_peers[fd] = Peer{
            {}, std::nullopt, Clock::now() + std::chrono::milliseconds(m_options.requestTimeoutMs)};
    }
}

// Reads one chunk per wake. Bytes 4 and 5 of the header hold the message type, low byte first.
void CHostChannel::ReadPeer(int fd) {
    Peer& peer = m_peers[fd];
    char chunk[65536];
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
        ClosePeer(fd);
        return;
    }
    if (got < 0)
        return;
    peer.in.append(chunk, got);
    if (!peer.listener && peer.in.size() < kHeaderSize)
        return;
    const quint16 type = quint16(quint8(peer.in[4]) | (quint8(peer.in[5]) << 8));
    // Only a peer that is not yet a listener may send a page query. A shorter buffer is left to
    // ReadPageQuery, which waits for the rest.
    if (!peer.listener && type == static_cast<quint16>(MessageType::PageQuery)) {
        // A page query is a header and a 4-byte scope: anything longer is not one.
        if (peer.in.size() > kHeaderSize + 4)
            ClosePeer(fd);
        else
            ReadPageQuery(fd);
        return;
    }
    // A bookmark synchronization peer sends requests as long as it stays.
    while (ReadSyncRequest(fd)) {
    }
}

// Returns whether the caller should try another frame. Anything but a complete BookmarkSync frame
// carrying a bookmark request closes the peer.
bool CHostChannel::ReadSyncRequest(int fd) {
    Peer& peer = m_peers[fd];
    Frame frame;
    const DecodeStatus status = DecodeFrame(peer.in, frame);
    if (status == DecodeStatus::NeedMore)
        return false;
    if (status == DecodeStatus::Invalid ||
        frame.type != static_cast<quint16>(MessageType::BookmarkSync) ||
        !IsBookmarkRequest(frame.payload.toStdString())) {
        ClosePeer(fd);
        return false;
    }
    // Only the consumed frame is removed, leaving any following bytes for the next call.
    peer.in.remove(0, kHeaderSize + frame.payload.size());
    peer.listener = true;
    // A maximal deadline keeps ExpirePeers from ever dropping a listener.
    peer.deadline = Clock::time_point::max();
    WriteFrame(m_options.outFd, frame.payload.toStdString());
    return true;
}

// Example: with m_nextId 7 and scope 1 the add-on receives
// {"request":"pages","id":7,"scope":"all"} and m_nextId becomes 8.
void CHostChannel::ReadPageQuery(int fd) {
    Peer& peer = m_peers[fd];
    Frame frame;
    const DecodeStatus status = DecodeFrame(peer.in, frame);
    if (status == DecodeStatus::NeedMore)
        return;
    quint32 scope = 0;
    if (status == DecodeStatus::Invalid ||
        frame.type != static_cast<quint16>(MessageType::PageQuery) ||
        !DecodeU32(frame.payload, scope) || scope > 1) {
        ClosePeer(fd);
        return;
    }
    const std::uint32_t id = m_nextId++;
    const std::string request = "{\"request\":\"pages\",\"id\":" + std::to_string(id) +
                                ",\"scope\":\"" + (scope == 0 ? "active" : "all") + "\"}";
    // When the request cannot be written, the peer gets an empty answer at once instead of waiting
    // for answerTimeoutMs.
    if (!WriteFrame(m_options.outFd, request)) {
        Answer(fd, {});
        return;
    }
    // Setting id drops the peer from the poll set and lets OnAddonMessage find it by the add-on's
    // answer.
    peer.id = id;
    peer.deadline = Clock::now() + std::chrono::milliseconds(m_options.answerTimeoutMs);
}

// Frames are queued on every listener before any flush, and the flush goes over a copied
// descriptor list because FlushListener may erase peers.
void CHostChannel::Broadcast(const std::string& text) {
    if (text.size() > kMaxPayload)
        return;
    const QByteArray frame =
        EncodeFrame(MessageType::BookmarkNote, QByteArray::fromStdString(text));
    std::vector<int> listeners;
    for (auto& [fd, peer] : m_peers)
        if (peer.listener) {
            peer.out.append(frame);
            listeners.push_back(fd);
        }
    for (int fd : listeners)
        FlushListener(fd);
}

// Sends until the queue is empty or the socket would block; the rest waits for a POLLOUT wake. A
// listener is closed on any other error, on a zero-byte send, or when it would block with more
// than kMaxListenerBacklog queued.
void CHostChannel::FlushListener(int fd) {
    Peer& peer = m_peers[fd];
    while (!peer.out.isEmpty()) {
        const ssize_t n = ::send(fd, peer.out.constData(), std::size_t(peer.out.size()),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            peer.out.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            peer.out.size() <= kMaxListenerBacklog)
            return;
        ClosePeer(fd);
        return;
    }
}

// An answer whose id matches no peer is dropped; an oversized one is replaced by an empty answer
// so the peer still gets a reply.
void CHostChannel::OnAddonMessage(const std::string& text) {
    const AddonMessage read = ReadAddonMessage(text);
    if (read.bookmarks) {
        Broadcast(text);
        return;
    }
    if (read.answerId) {
        const auto it = std::find_if(m_peers.begin(), m_peers.end(), [&](const auto& entry) {
            return entry.second.id == read.answerId;
        });
        if (it != m_peers.end())
            Answer(it->first, text.size() <= kMaxPayload ? text : std::string());
        return;
    }
    if (read.message && !m_options.programPath.empty())
        Start(BuildLaunch(*read.message));
}

void CHostChannel::Start(const HostLaunch& launch) {
    // Started by an argument vector, never through a shell. Standard input and output are the
    // browser's pipes: the program gets its own (the URL list, or nothing), and the pages' icons
    // on file descriptor 3.
    ProcessStart::StartStreams streams;
    streams.input = launch.input ? &*launch.input : nullptr;
    streams.extraInput = launch.icons ? &*launch.icons : nullptr;
    streams.detachInputOutput = true;
    std::string error;
    // A failed start is only reported on standard error; the host keeps serving.
    if (!ProcessStart::StartDetached(m_options.programPath, launch.args, streams, nullptr, &error))
        std::fprintf(stderr, "tesselbridge: could not start %s: %s\n",
                     m_options.programPath.c_str(), error.c_str());
}

void CHostChannel::Answer(int fd, const std::string& payload) {
    // The peer reads its answer at once; a peer that does not is given up after a second.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const timeval timeout{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    const QByteArray frame = EncodeFrame(MessageType::PageList, QByteArray::fromStdString(payload));
    qsizetype sent = 0;
    while (sent < frame.size()) {
        const ssize_t n =
            ::send(fd, frame.constData() + sent, std::size_t(frame.size() - sent), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (!(n < 0 && errno == EINTR))
            break;
    }
    ClosePeer(fd);
}

// Erases before closing; a Peer reference held by the caller is invalid after this.
void CHostChannel::ClosePeer(int fd) {
    m_peers.erase(fd);
    ::close(fd);
}

// Expired peers are collected first because Answer and ClosePeer erase from m_peers. A peer with a
// pending query gets an empty answer; one that never sent a query is just closed.
void CHostChannel::ExpirePeers() {
    const auto now = Clock::now();
    std::vector<int> expired;
    for (const auto& [fd, peer] : m_peers)
        if (peer.deadline <= now)
            expired.push_back(fd);
    for (int fd : expired) {
        if (m_peers[fd].id)
            Answer(fd, {});
        else
            ClosePeer(fd);
    }
}

// Returns -1, which waits forever, when there are no peers. The +1 makes the deadline already past
// when poll returns. Example: 1499 ms left gives 1500; only listeners gives the cap of 60000.
int CHostChannel::PollTimeoutMs() const {
    if (m_peers.empty())
        return -1;
    auto next = Clock::time_point::max();
    for (const auto& [fd, peer] : m_peers)
        next = std::min(next, peer.deadline);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
    return int(std::clamp<long long>(left + 1, 0, 60000));
}

} // namespace bridge
