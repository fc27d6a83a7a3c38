#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A small HTTP/1.1 server for tests: it listens on 127.0.0.1 on a port the system chooses,
// serves the routes a test registers from a thread of its own (one more thread per
// connection, so that slow routes do not hold up the others) and records every request.
// Each reply ends its connection ("Connection: close").
//
//   CHttpTestServer server;
//   ASSERT_TRUE(server.Start());
//   server.AddRoute("/page", 200, {{"Content-Type", "text/html"}}, "<title>A</title>");
//   fetch(server.Url("/page"));
//
// A request for a path without a route gets 404 with the body "Not Found".
class CHttpTestServer {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    struct Request {
        std::string method;
        std::string target;  // as sent, with the query
        std::string path;    // the target without the query
        std::string version; // "HTTP/1.1"
        Headers headers;
        std::string body;

        // The first header of that name (case-insensitive), or an empty string.
        std::string Header(const std::string& name) const;
    };

    CHttpTestServer();
    ~CHttpTestServer();
    CHttpTestServer(const CHttpTestServer&) = delete;
    CHttpTestServer& operator=(const CHttpTestServer&) = delete;

    // Binds and starts serving. False when the socket could not be set up.
    bool Start();
    // Ends serving; waits for the connection threads (a delayed reply is cut short). Also done
    // by the destructor.
    void Stop();

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by the path (which should start with "/").
    QString Url(const std::string& path) const;

    // Registers (or replaces) the reply for a path. The target is matched exactly first, then
    // its path without the query. A Content-Length header is added unless one is given; a
    // HEAD request gets the headers only. delayMs holds the reply back that long after the
    // request has been read.
    void AddRoute(const std::string& path, int status, Headers headers = {}, std::string body = {},
                  int delayMs = 0);

    // Every request received so far, oldest first.
    std::vector<Request> RequestLog() const;
    void ClearLog();

    // A loopback port on which nothing listens (for refused connections, or for a server a test
    // starts to take).
    static int UnusedPort();

private:
    struct Route {
        int status = 200;
        Headers headers;
        std::string body;
        int delayMs = 0;
    };

    void AcceptLoop();
    void Serve(int fd);
    bool ReadRequest(int fd, Request& request);
    bool WaitReadable(int fd);
    // Waits up to delayMs; false when the server is stopping.
    bool Delay(int delayMs);

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    std::map<std::string, Route> m_routes;
    std::vector<Request> m_log;
    std::vector<std::thread> m_connections;
};
