#pragma once

#include "app/InstanceCheck.h"
#include "platform/InstanceChannel.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <map>
#include <memory>
#include <sys/types.h>

// What a running instance does with the requests of other processes. Runs on the thread of the
// server (the user-interface thread); a handler may show dialogs.
class IInstanceRequestHandler {
public:
    virtual ~IInstanceRequestHandler() = default;

    // A window command (32773, 32774, 33175); the answer goes back to a sender.
    virtual int OnWindowCommand(int command) = 0;
    // A hand-over record from a peer of this user.
    virtual int OnCopyData(const CCopyDataRecord& record) = 0;
    virtual bool IsMinimized() = 0;
    // False while a modal dialog is up.
    virtual bool IsEnabled() = 0;
    virtual void Restore() = 0;
    virtual void BringToForeground() = 0;
    virtual void BringPopupToForeground() = 0;
    // A hot key action (Hotkey::Id) to run as if its key had been pressed; false: not taken.
    virtual bool OnHotKey(int id) {
        (void)id;
        return false;
    }
};

// The listening side of the instance channel (see InstanceChannel.h): a non-blocking Unix domain
// socket served from the Qt event loop. A peer of another user is answered 0; a peer that sends a
// broken frame, or not a whole request within the request timeout, is dropped. At most kMaxPeers
// connections are kept: a new one takes the place of the peer that has waited longest without a
// whole request, so idle connections cannot shut out a real request. Out of file descriptors,
// the server stops accepting for a moment instead of spinning.
class CInstanceServer {
public:
    explicit CInstanceServer(IInstanceRequestHandler& handler);
    ~CInstanceServer();
    CInstanceServer(const CInstanceServer&) = delete;
    CInstanceServer& operator=(const CInstanceServer&) = delete;

    // Starts listening on folder/name. The socket is bound under a temporary name and renamed
    // once it listens, so a finder never takes a starting instance for a stale one. The rename
    // replaces a socket of that name: callers make the name their own ("Tessel.<pid>") or check
    // first that nobody listens on it.
    bool Listen(const QString& folder, const QString& name, QString* error = nullptr);
    // Stops listening and removes the socket; requests already read are still answered.
    void Close();
    bool IsListening() const { return m_listenFd >= 0; }
    QString Path() const { return m_path; }

    static constexpr int kMaxPeers = 64;
    static constexpr qsizetype kMaxBufferedBytes = qsizetype(64) << 20;
    static constexpr int kAcceptPauseMs = 100;

    // Takes over a socket that already listens (made with InstanceChannel::ListenSocket) at
    // path; Close removes it.
    void Adopt(int listenFd, const QString& path);

    // How long a peer may take to deliver its request (default 2 s).
    void SetRequestTimeout(int ms) { m_requestTimeoutMs = ms; }
    // The user whose peers are served (default: this process's user).
    void SetAllowedUid(uid_t uid) { m_allowedUid = uid; }

    int OpenConnections() const { return static_cast<int>(m_connections.size()); }
    // Connections dropped without an answer (broken frame, time-out, peer gone).
    int DroppedConnections() const { return m_dropped; }

private:
    struct Connection;

    void OnAcceptable();
    void OnReadable(int fd);
    void OnWritable(int fd);
    void Dispatch(int fd, const InstanceChannel::Frame& frame);
    bool DropOldestWaiting();
    void PauseAccepting();
    void Answer(int fd, qint32 value);
    void Drop(int fd, bool counted);

    IInstanceRequestHandler& m_handler;
    int m_listenFd = -1;
    QSocketNotifier* m_listenNotifier = nullptr; // child of m_context
    QString m_path;
    int m_requestTimeoutMs = 2000;
    quint64 m_nextSerial = 0;
    qsizetype m_buffered = 0;
    uid_t m_allowedUid;
    int m_dropped = 0;
    std::unique_ptr<QObject> m_context; // owns the notifiers and timers; queued calls die with it
    std::map<int, std::unique_ptr<Connection>> m_connections;
    std::shared_ptr<bool> m_alive;
};
