#pragma once

#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace programs {

// One real Syncthing instance (the Debian package's syncthing, 1.19) of a test, on loopback
// only: its own home (keys, config.xml, database), GUI and listen addresses on free 127.0.0.1
// ports, no global or local discovery, no relays, no NAT, no usage reports, no upgrades, no
// crash reports. It shares one folder ("tessel", each instance its own path, watched with a
// second's delay and rescanned every few seconds) with the peers it is told of at their
// 127.0.0.1 addresses. Ended by its process id with the object.
class SyncthingPeer {
public:
    // Why Syncthing cannot be used here (empty when it can).
    static QString Missing();

    SyncthingPeer(const QString& home, const QString& folder);
    ~SyncthingPeer();
    SyncthingPeer(const SyncthingPeer&) = delete;
    SyncthingPeer& operator=(const SyncthingPeer&) = delete;

    // Makes the keys ("syncthing generate") and reads the device id from them; false with the
    // reason in error.
    bool Generate(QString& error);
    const QString& DeviceId() const { return m_id; }
    int ListenPort() const { return m_listen; }

    // Writes config.xml: this device and the peers, the shared folder. Then starts it and
    // waits for its REST API.
    bool Start(const QList<const SyncthingPeer*>& peers, QString& error);
    void Stop();

    // The REST API (X-API-Key): the JSON answer, null on failure.
    QJsonDocument Get(const QString& path) const;
    bool Post(const QString& path) const;

    // Pauses or resumes the shared folder (PATCH /rest/config/folders/ID). The connection to
    // the peers stays up: a paused and resumed connection is dialled again only after
    // Syncthing's back-off, which took over 30 s on a loaded machine.
    bool SetFolderPaused(bool paused) const;
    // The folder is paused as configured and no longer scanning or pulling.
    bool FolderPaused() const;
    // The peer holds everything this instance has of the folder, this instance needs
    // nothing, and its folder is idle (/rest/db/completion, /rest/db/status).
    bool InSyncWith(const SyncthingPeer& peer) const;

    const QString& Folder() const { return m_folder; }
    QString Log() const;

private:
    QByteArray Request(const QByteArray& method, const QString& path, bool* ok = nullptr,
                       const QByteArray& body = {}) const;

    QString m_home;
    QString m_folder;
    QString m_id;
    QString m_key;
    int m_gui = 0;
    int m_listen = 0;
    QProcess m_process;
};

} // namespace programs
