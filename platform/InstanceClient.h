#pragma once

#include "app/InstanceCheck.h"
#include "platform/InstanceChannel.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The running instances of the program as seen through their sockets (see InstanceChannel.h).
// Finding connects to every "Tessel.<pid>" socket of the folder; a socket that refuses the
// connection belongs to an instance that is gone and is removed. Calls block the calling thread
// until the instance answers or the time-out passes.
class CSocketRunningInstances final : public IRunningInstances {
public:
    // folder: the checked socket folder (InstanceChannel::Folder()); empty finds nothing.
    explicit CSocketRunningInstances(QString folder);

    // Time-outs: for quick requests (state, restore, posted commands) and for requests that wait
    // until the instance has handled them (which may show dialogs meanwhile).
    void SetTimeouts(int quickMs, int handledMs);

    // Oldest instance first.
    std::vector<InstanceId> FindAll() override;
    bool IsMinimized(const InstanceId& id) override;
    bool IsEnabled(const InstanceId& id) override;
    void Restore(const InstanceId& id) override;
    void BringToForeground(const InstanceId& id) override;
    void BringPopupToForeground(const InstanceId& id) override;
    bool PostCommand(const InstanceId& id, int command) override;
    bool PostHotKey(const InstanceId& id, int hotKeyId) override;
    int SendCommand(const InstanceId& id, int command) override;
    int SendCopyData(const InstanceId& id, const CCopyDataRecord& record) override;
    std::optional<int> SendCommandWithin(const InstanceId& id, int command, int timeoutMs) override;
    std::optional<int> SendCopyDataWithin(const InstanceId& id, const CCopyDataRecord& record,
                                          int timeoutMs) override;

    // The sockets of folder whose names pass isName and whose listeners answer a connection,
    // oldest first; a socket that refuses the connection is removed (its listener is gone).
    static std::vector<QString> LiveSockets(const QString& folder,
                                            const std::function<bool(const QString&)>& isName);
    // One request and the frame that answers it; nothing when the listener could not be
    // reached, dropped the connection or did not answer in time.
    static std::optional<InstanceChannel::Frame> RequestFrame(const QString& socketPath,
                                                              InstanceChannel::MessageType type,
                                                              const QByteArray& payload,
                                                              int timeoutMs);
    // One request and its answer; nothing when the instance could not be reached, dropped the
    // connection or did not answer in time.
    static std::optional<qint32> Request(const QString& socketPath,
                                         InstanceChannel::MessageType type,
                                         const QByteArray& payload, int timeoutMs);

private:
    std::optional<int> State(const InstanceId& id);

    QString m_folder;
    int m_quickMs = 10000;
    int m_handledMs = 10 * 60 * 1000;
};
