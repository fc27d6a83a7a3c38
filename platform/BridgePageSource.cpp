/*
 * Asks every live bridge host in a folder for its page lists in parallel and merges the answers.
 * Ask builds one SExchange per host and scope (0 active, 1 all), each with its own non-blocking
 * socket and a PageQuery frame. RunAll polls them together, connecting, sending and receiving
 * until each has one decoded reply or has failed, the deadline has passed, or cancel was set.
 * Replies that are PageList frames are parsed and merged per scope, focused pages first. Calls
 * share no state, so Detached can run a query on another thread from copies of the folder and
 * timeout.
 */
#include "platform/BridgePageSource.h"

#include "platform/InstanceChannel.h"
#include "platform/InstanceClient.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace InstanceChannel;

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks at the cancel flag, and how soon a host whose queue of connections
// is full is tried again.
constexpr auto kCancelCheck = std::chrono::milliseconds(50);
constexpr auto kConnectRetry = std::chrono::milliseconds(10);

// One question to one host over a connection of its own.
struct SExchange {
    QByteArray path;
    // 0 asks for the active pages, 1 for all pages.
    quint32 scope = 0;
    int fd = -1;
    bool connected = false;
    // Finished, with or without a reply; the fd is already closed by then.
    bool done = false;
    // When a connect refused because the queue was full is tried again.
    Clock::time_point retryAt{};
    QByteArray out;
    // How much of out has been written; Send resumes from here.
    qsizetype sent = 0;
    QByteArray in;
    std::optional<Frame> reply;
};

enum class ConnectResult { Connected, QueueFull, Failed };

ConnectResult ConnectNonBlocking(SExchange& e) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (e.path.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return ConnectResult::Failed;
    // The zeroed address keeps sun_path terminated, since the size check leaves at least one byte
    // free.
    std::memcpy(address.sun_path, e.path.constData(), e.path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return ConnectResult::Failed;
    // Any error other than EAGAIN, EINPROGRESS included, counts as a failure.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        e.fd = fd;
        e.connected = true;
        return ConnectResult::Connected;
    }
    const int error = errno;
    ::close(fd);
    // A Unix listener whose queue of connections is full refuses at once with EAGAIN.
    return error == EAGAIN ? ConnectResult::QueueFull : ConnectResult::Failed;
}

void Finish(SExchange& e) {
    e.done = true;
    if (e.fd >= 0) {
        ::close(e.fd);
        e.fd = -1;
    }
}

void Connect(SExchange& e, Clock::time_point now) {
    switch (ConnectNonBlocking(e)) {
    case ConnectResult::Connected:
        break;
    case ConnectResult::QueueFull:
        e.retryAt = now + kConnectRetry;
        break;
    case ConnectResult::Failed:
        Finish(e);
        break;
    }
}

void Send(SExchange& e) {
    while (e.sent < e.out.size()) {
        const ssize_t n =
            ::send(e.fd, e.out.constData() + e.sent, e.out.size() - e.sent, MSG_NOSIGNAL);
        if (n > 0) {
            e.sent += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            Finish(e);
            return;
        }
    }
}

void Receive(SExchange& e) {
    for (;;) {
        char chunk[16384];
        // Each exchange expects one frame: the first whole frame, or an invalid one, ends it, so
        // bytes after the reply are never read.
        const ssize_t n = ::recv(e.fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            e.in.append(chunk, n);
            Frame frame;
            const DecodeStatus status = DecodeFrame(e.in, frame);
            if (status == DecodeStatus::Ready)
                e.reply = std::move(frame);
            if (status != DecodeStatus::NeedMore) {
                Finish(e);
                return;
            }
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            // Closed before a whole answer, or broken.
            Finish(e);
            return;
        }
    }
}

// Runs every exchange until each has its answer or has failed, the deadline passed or cancel
// was set.
void RunAll(std::vector<SExchange>& exchanges, Clock::time_point deadline,
            const std::atomic<bool>* cancel) {
    std::vector<pollfd> polled;
    std::vector<SExchange*> owners;
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            break;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            break;
        polled.clear();
        owners.clear();
        // The poll never waits past the deadline, past 50 ms (so cancel is seen), or past the
        // earliest connect retry.
        Clock::time_point wakeAt = std::min(deadline, now + kCancelCheck);
        for (SExchange& e : exchanges) {
            if (e.done)
                continue;
            if (!e.connected) {
                if (e.retryAt > now) {
                    wakeAt = std::min(wakeAt, e.retryAt);
                    continue;
                }
                Connect(e, now);
                // A failed connect finishes the exchange, while a full queue leaves it waiting for
                // retryAt.
                if (e.done)
                    continue;
                if (!e.connected) {
                    wakeAt = std::min(wakeAt, e.retryAt);
                    continue;
                }
            }
            short events = POLLIN;
            if (e.sent < e.out.size())
                events |= POLLOUT;
            polled.push_back({e.fd, events, 0});
            owners.push_back(&e);
        }
        // Exchanges waiting to retry a connect keep the loop running even when there is nothing to
        // poll.
        const bool waitingToConnect =
            std::any_of(exchanges.begin(), exchanges.end(),
                        [](const SExchange& e) { return !e.done && !e.connected; });
        if (polled.empty() && !waitingToConnect)
            break;
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - now).count();
        const int n =
            ::poll(polled.data(), polled.size(),
                   static_cast<int>(std::max<long long>(0, std::min<long long>(wait, 1000))));
        if (n < 0 && errno != EINTR)
            break;
        // A timeout or EINTR goes straight back to the top, where cancel and the deadline are
        // checked again.
        if (n <= 0)
            continue;
        for (std::size_t i = 0; i < polled.size(); ++i) {
            SExchange& e = *owners[i];
            const short revents = polled[i].revents;
            // POLLNVAL means the fd is not open, so the exchange ends.
            if (revents & POLLNVAL) {
                Finish(e);
                continue;
            }
            if (revents & POLLOUT)
                Send(e);
            // POLLHUP and POLLERR go to Receive, whose recv reports the close or the error and
            // finishes the exchange.
            if (!e.done && (revents & (POLLIN | POLLHUP | POLLERR)))
                Receive(e);
        }
    }
    // Exchanges still open at the deadline or on cancel are closed here; they have no reply,
    // because a reply is only stored together with Finish.
    for (SExchange& e : exchanges)
        if (e.fd >= 0)
            Finish(e);
}

} // namespace

CBridgePageSource::CBridgePageSource(QString folder, int timeoutMs)
    : m_folder(std::move(folder)), m_timeoutMs(timeoutMs) {}

std::vector<SBrowserPage> CBridgePageSource::ActivePages() {
    return Ask(m_folder, true, false, m_timeoutMs).Active;
}

std::vector<SBrowserPage> CBridgePageSource::AllPages() {
    return Ask(m_folder, false, true, m_timeoutMs).All;
}

IBrowserPageSource::DetachedQuery CBridgePageSource::Detached() const {
    // The folder and timeout are copied into the query, so it does not depend on this object's
    // lifetime.
    return [folder = m_folder, timeoutMs = m_timeoutMs](const std::atomic<bool>& cancel) {
        return Ask(folder, true, true, timeoutMs, &cancel);
    };
}

namespace {

// A page's site icon: base64 of at most 64 KiB, else none (the page is kept).
QByteArray IconOf(const QJsonValue& value) {
    constexpr qsizetype kMaxIconBytes = 64 * 1024;
    const QString text = value.toString();
    // Base64 of 64 KiB is at most (65536 + 2) / 3 * 4 = 87384 characters, so longer text is
    // rejected before decoding.
    if (text.isEmpty() || text.size() > (kMaxIconBytes + 2) / 3 * 4)
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Any invalid base64 character gives no icon rather than a partial one.
    return decoded && decoded.decoded.size() <= kMaxIconBytes ? decoded.decoded : QByteArray();
}

} // namespace

std::vector<SBrowserPage> CBridgePageSource::ParsePageList(const QByteArray& json) {
    std::vector<SBrowserPage> pages;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    for (const QJsonValue& value : document.object().value(QStringLiteral("pages")).toArray()) {
        const QJsonObject object = value.toObject();
        SBrowserPage page;
        page.Url = object.value(QStringLiteral("url")).toString();
        page.Title = object.value(QStringLiteral("title")).toString();
        page.WindowTitle = object.value(QStringLiteral("windowTitle")).toString();
        page.Focused = object.value(QStringLiteral("focused")).toBool();
        page.Icon = IconOf(object.value(QStringLiteral("icon")));
        // A page without a URL is left out even if it has a title or an icon.
        if (!page.Url.isEmpty())
            pages.push_back(std::move(page));
    }
    // stable_partition moves focused pages to the front and keeps the order within each group.
    std::stable_partition(pages.begin(), pages.end(),
                          [](const SBrowserPage& page) { return page.Focused; });
    return pages;
}

SBrowserPageLists CBridgePageSource::Ask(const QString& folder, bool active, bool all,
                                         int timeoutMs, const std::atomic<bool>* cancel) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<SExchange> exchanges;
    for (const QString& socket : CSocketRunningInstances::LiveSockets(folder, IsBridgeSocketName)) {
        // Active and all are separate exchanges, each on its own connection, so a host is asked
        // twice when both lists are wanted.
        for (const quint32 scope : {0u, 1u}) {
            if ((scope == 0 && !active) || (scope == 1 && !all))
                continue;
            SExchange e;
            e.path = QFile::encodeName(socket);
            e.scope = scope;
            e.out = EncodeFrame(MessageType::PageQuery, EncodeU32(scope));
            exchanges.push_back(std::move(e));
        }
    }
    RunAll(exchanges, deadline, cancel);

    SBrowserPageLists lists;
    for (const quint32 scope : {0u, 1u}) {
        std::vector<SBrowserPage> focused;
        std::vector<SBrowserPage> others;
        for (const SExchange& e : exchanges) {
            // Failed and unfinished exchanges, and replies that are not PageList frames, add
            // nothing.
            if (e.scope != scope || !e.reply ||
                e.reply->type != static_cast<quint16>(MessageType::PageList))
                continue;
            for (SBrowserPage& page : ParsePageList(e.reply->payload))
                (page.Focused ? focused : others).push_back(std::move(page));
        }
        focused.insert(focused.end(), std::make_move_iterator(others.begin()),
                       std::make_move_iterator(others.end()));
        (scope == 0 ? lists.Active : lists.All) = std::move(focused);
    }
    return lists;
}
