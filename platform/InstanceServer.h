#pragma once

#include "app/InstanceCheck.h"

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
};

// The listening side of the instance channel (see InstanceChannel.h): a non-blocking Unix domain
// socket served from the Qt event loop. A peer of another user is answered 0; a peer that sends a
// broken frame, or not a whole request within the request timeout, is dropped.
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

    // How long a peer may take to deliver its request (default 10 s).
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
    void Dispatch(int fd, quint16 type, const QByteArray& payload);
    void Answer(int fd, qint32 value);
    void Drop(int fd, bool counted);

    IInstanceRequestHandler& m_handler;
    int m_listenFd = -1;
    QSocketNotifier* m_listenNotifier = nullptr; // child of m_context
    QString m_path;
    int m_requestTimeoutMs = 10000;
    uid_t m_allowedUid;
    int m_dropped = 0;
    std::unique_ptr<QObject> m_context; // owns the notifiers and timers; queued calls die with it
    std::map<int, std::unique_ptr<Connection>> m_connections;
    std::shared_ptr<bool> m_alive;
};
