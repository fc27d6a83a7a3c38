#pragma once

// The host's main loop: the add-on's messages on standard input, and the live channel through
// which tesselbox asks the add-on for the browser's pages. While standard input is open the host
// listens on "TesselBridge.<pid>" in the instance folder; a query from a peer of this user is
// passed to the add-on as {"request": "pages", "id": N, "scope": "active"|"all"} and the add-on's
// {"command": "pages", "id": N, ...} goes back to the peer as it came. A query the add-on does not
// answer in time gets an empty answer. When standard input ends (the browser closed the port or
// ended) the socket is removed and the host ends.
//
// A peer whose first frame is a BookmarkSync request stays connected as a listener: each of its
// requests ({"request": "bookmarks-...", ...}, within the caps) goes to the add-on as it came, and
// each bookmark message of the add-on ({"command": "bookmarks-...", ...}, up to 1 MiB) goes to
// every listener as a BookmarkNote frame.

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace bridge {

struct HostLaunch;

class CHostChannel {
public:
    struct Options {
        int inFd = 0;
        int outFd = 1;
        std::string programPath; // tesselbox; empty starts nothing
        QString socketFolder;    // the instance folder; empty: no live channel
        int answerTimeoutMs = 1500;
        int requestTimeoutMs = 2000; // for a peer to deliver its query
    };

    explicit CHostChannel(Options options);
    ~CHostChannel();
    CHostChannel(const CHostChannel&) = delete;
    CHostChannel& operator=(const CHostChannel&) = delete;

    // Serves until standard input ends; returns the exit code (0). listening, when given, is
    // told the socket path once it listens.
    int Run(const std::function<void(const QString&)>& listening = {});
    // The socket path while listening (for tests and the signal handler).
    const QString& SocketPath() const { return m_socketPath; }

private:
    struct Peer;

    void Listen();
    void Accept();
    void ReadPeer(int fd);
    void ReadPageQuery(int fd);
    bool ReadSyncRequest(int fd);
    void Broadcast(const std::string& text);
    void FlushListener(int fd);
    void OnAddonMessage(const std::string& text);
    void Start(const HostLaunch& launch);
    void Answer(int fd, const std::string& payload);
    void ClosePeer(int fd);
    void ExpirePeers();
    int PollTimeoutMs() const;

    Options m_options;
    int m_listenFd = -1;
    QString m_socketPath;
    std::uint32_t m_nextId = 1;
    std::map<int, Peer> m_peers;
};

} // namespace bridge
