#pragma once

#include "sync/BrowserLink.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <map>
#include <memory>

class QSocketNotifier;

// IBrowserBookmarkLink over tesselbridge's live channel: one connection to every
// "TesselBridge.<pid>" socket of the instance folder (looked for again every second), opened
// with a "bookmarks-hello" request; the connection stays and hears the add-on's bookmark
// messages (BookmarkNote frames). Runs on the thread of the caller's event loop.
class CBridgeBookmarkLink final : public IBrowserBookmarkLink {
public:
    // folder: the checked instance folder (InstanceChannel::Folder()); empty finds nothing.
    explicit CBridgeBookmarkLink(QString folder, int scanMs = 1000);
    ~CBridgeBookmarkLink() override;

    void SetHandlers(Handlers handlers) override { m_handlers = std::move(handlers); }
    std::vector<SBrowserProfile> Profiles() const override;
    qint64 Send(const QString& profile, QJsonObject request) override;
    // Connects to the sockets not connected yet (also done by the timer).
    void Scan();

private:
    struct Connection;
    void Read(int fd);
    void Flush(int fd);
    void Drop(int fd);
    bool Write(int fd, const QByteArray& frame);

    QString m_folder;
    Handlers m_handlers;
    QObject m_context;
    QTimer m_timer;
    std::map<int, std::unique_ptr<Connection>> m_connections;
    qint64 m_nextId = 1;
};
