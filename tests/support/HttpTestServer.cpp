/*
 * Implements the loopback test server. Start binds to a port the system picks and starts
 * AcceptLoop, which gives each accepted socket its own Serve thread. Serve reads one request, logs
 * it, picks a route under m_mutex, optionally waits, writes one reply and closes the socket.
 * Routes, the log and the connection threads are shared under m_mutex. m_stopping, m_stopped and
 * the wake pipe let Stop break into the accept poll, the read polls and a route delay before it
 * joins every thread and closes the descriptors.
 */
#include "tests/support/HttpTestServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Reads poll in slices of this length, so a reader notices m_stopping within about 50 ms.
constexpr int kPollMs = 50;
// A request whose headers grow past this size without a blank line is dropped.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

// Gives the reason phrase for the status line. A status not in the list still gets its code,
// followed by the generic word "Status".
const char* Reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 410:
        return "Gone";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// ASCII case-insensitive equality for header names. Strings of different length never match.
bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Strips spaces and tabs from both ends. A string of only blanks gives an empty string. Example: "
// text/html\t" becomes "text/html".
std::string Trim(const std::string& s) {
    const auto start = s.find_first_not_of(" \t");
    if (start == std::string::npos)
        return {};
    const auto end = s.find_last_not_of(" \t");
    return s.substr(start, end - start + 1);
}

// Loops because send may write only part of the data. EINTR is retried. MSG_NOSIGNAL turns a
// closed peer into an error return instead of SIGPIPE. Returns false on any error or a zero-byte
// send.
bool SendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// A linear scan, so when a header repeats, the first one wins.
std::string CHttpTestServer::Request::Header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (EqualNoCase(key, name))
            return value;
    return {};
}

CHttpTestServer::CHttpTestServer() = default;

CHttpTestServer::~CHttpTestServer() {
    Stop();
}

// Calling Start again while running does nothing and returns true. Port 0 lets the system choose,
// and getsockname reads the choice back. On any failure the listening socket is closed and
// m_listen reset, so a later Start begins afresh.
bool CHttpTestServer::Start() {
    if (m_listen >= 0)
        return true;
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        return false;
    const int on = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listen, 128) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(m_wake, O_CLOEXEC) != 0) {
        ::close(m_listen);
        m_listen = -1;
        return false;
    }
    m_port = ntohs(address.sin_port);
    // Reset here, so a server that was stopped can be started again.
    m_stopping = false;
    m_acceptThread = std::thread(&CHttpTestServer::AcceptLoop, this);
    return true;
}

void CHttpTestServer::Stop() {
    if (m_listen < 0)
        return;
    {
        // Set under the mutex, so a Delay waiting on m_stopped cannot miss it between testing its
        // predicate and sleeping.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    // One byte on the wake pipe ends the accept thread's poll, which has no timeout.
    const char byte = 1;
    (void)!::write(m_wake[1], &byte, 1);
    // The accept thread is joined before the list is taken, so no connection thread can be added
    // after the swap.
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(m_mutex);
        connections.swap(m_connections);
    }
    // Joined outside the lock, because a Serve thread still takes m_mutex to log its request and
    // pick a route.
    for (std::thread& t : connections)
        t.join();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    m_listen = m_wake[0] = m_wake[1] = -1;
}

QString CHttpTestServer::Url(const std::string& path) const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + QString::fromStdString(path);
}

void CHttpTestServer::AddRoute(const std::string& path, int status, Headers headers,
                               std::string body, int delayMs) {
    std::lock_guard lock(m_mutex);
    // Replaces any route already registered for that path. The lock lets a test change routes
    // while connections are being served.
    m_routes[path] = Route{status, std::move(headers), std::move(body), delayMs};
}

std::vector<CHttpTestServer::Request> CHttpTestServer::RequestLog() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy, so the caller reads it without holding the lock.
    return m_log;
}

void CHttpTestServer::ClearLog() {
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

// Binds to port 0 to learn a free port, then closes the socket. Returns 0 if the socket cannot be
// made or bound.
int CHttpTestServer::UnusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd); // bound but never listening: closing frees the port with nothing behind it
    return port;
}

// Polls the listening socket and the wake pipe with no timeout. A wake byte, m_stopping or a poll
// error ends the loop, and a failed accept is skipped. Each connection thread is stored under the
// lock so that Stop can join it.
void CHttpTestServer::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || m_stopping || (fds[1].revents & POLLIN))
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard lock(m_mutex);
        m_connections.emplace_back(&CHttpTestServer::Serve, this, fd);
    }
}

// True once fd is readable, which includes the peer closing (recv then returns 0). Polls in
// kPollMs slices so a stop is seen. Returns false on a stop or on a poll error other than EINTR.
bool CHttpTestServer::WaitReadable(int fd) {
    while (!m_stopping) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, kPollMs);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
    return false;
}

// Reads up to the blank line that ends the headers, parses the request line and the headers, then
// reads as many more bytes as Content-Length asks for. Returns false on a closed or failing
// socket, an overlong header block or a request line without two spaces.
bool CHttpTestServer::ReadRequest(int fd, Request& request) {
    std::string data;
    std::size_t headerEnd = std::string::npos;
    char buffer[16384];
    // Bytes after the blank line may already belong to the body, so data is kept whole and split
    // afterwards.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (data.size() > kMaxHeaderBytes || !WaitReadable(fd))
            return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        data.append(buffer, static_cast<std::size_t>(n));
    }

    std::size_t lineStart = 0;
    bool first = true;
    while (lineStart < headerEnd) {
        std::size_t lineEnd = data.find("\r\n", lineStart);
        const std::string line = data.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        if (first) {
            first = false;
            // The request line is split at its first and last space. Example: "GET /a?x=1
            // HTTP/1.1" gives method GET, target /a?x=1, version HTTP/1.1 and path /a.
            const auto a = line.find(' ');
            const auto b = line.rfind(' ');
            if (a == std::string::npos || b == a)
                return false;
            request.method = line.substr(0, a);
            request.target = line.substr(a + 1, b - a - 1);
            request.version = line.substr(b + 1);
            request.path = request.target.substr(0, request.target.find('?'));
            continue;
        }
        // Lines without a colon are skipped. Names and values are trimmed.
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            request.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }

    request.body = data.substr(headerEnd + 4);
    const std::string lengthText = request.Header("Content-Length");
    // Without a Content-Length header, the body length is taken as 0.
    const std::size_t length = lengthText.empty() ? 0 : std::stoul(lengthText);
    while (request.body.size() < length) {
        if (!WaitReadable(fd))
            return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        request.body.append(buffer, static_cast<std::size_t>(n));
    }
    // Bytes beyond Content-Length are cut off.
    request.body.resize(length);
    return true;
}

// Waits on m_stopped for the route's delay, and the predicate lets Stop's notify end the wait
// early. Returns true when the full delay passed and false when stopping.
bool CHttpTestServer::Delay(int delayMs) {
    std::unique_lock lock(m_mutex);
    return !m_stopped.wait_for(lock, std::chrono::milliseconds(delayMs),
                               [this] { return m_stopping.load(); });
}

void CHttpTestServer::Serve(int fd) {
    Request request;
    if (ReadRequest(fd, request)) {
        // The default reply, used when neither the full target nor its path has a route.
        Route route{404, {{"Content-Type", "text/plain"}}, "Not Found", 0};
        {
            std::lock_guard lock(m_mutex);
            m_log.push_back(request);
            // The exact target, query included, is tried first. Example: with routes /a and
            // /a?x=1, a request for /a?x=1 gets the second route and /a?y=2 gets the first.
            auto it = m_routes.find(request.target);
            if (it == m_routes.end())
                it = m_routes.find(request.path);
            if (it != m_routes.end())
                route = it->second;
        }
        // When a stop cuts the delay short, no reply is sent and the connection is simply closed.
        if (route.delayMs <= 0 || Delay(route.delayMs)) {
            std::string reply =
                "HTTP/1.1 " + std::to_string(route.status) + " " + Reason(route.status) + "\r\n";
            bool hasLength = false;
            for (const auto& [name, value] : route.headers) {
                hasLength = hasLength || EqualNoCase(name, "Content-Length");
                reply += name + ": " + value + "\r\n";
            }
            // A Content-Length given in the route is kept as it is.
            if (!hasLength)
                reply += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
            reply += "Connection: close\r\n\r\n";
            // HEAD, 204 and 304 replies carry headers only, while Content-Length still states the
            // body's size.
            const bool noBody =
                request.method == "HEAD" || route.status == 204 || route.status == 304;
            if (!noBody)
                reply += route.body;
            SendAll(fd, reply);
        }
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}
