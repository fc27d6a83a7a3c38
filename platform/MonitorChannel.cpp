/*
 * Talks to the browser monitor's socket in an instance folder. One request with a five-second
 * limit either checks that something answers or sends the close command; an empty folder gives
 * false without any request.
 */
#include "platform/MonitorChannel.h"

#include "platform/InstanceChannel.h"
#include "platform/InstanceClient.h"

namespace MonitorChannel {

namespace {
constexpr int kTimeoutMs = 5000;
}

bool IsRunning(const QString& folder) {
    if (folder.isEmpty())
        return false;
    return CSocketRunningInstances::Request(InstanceChannel::MonitorSocketPath(folder),
                                            InstanceChannel::MessageType::QueryState, {},
                                            kTimeoutMs)
        .has_value();
}

bool Close(const QString& folder) {
    if (folder.isEmpty())
        return false;
    // No answer counts as 0, so only a nonzero reply gives true.
    return CSocketRunningInstances::Request(
               InstanceChannel::MonitorSocketPath(folder),
               InstanceChannel::MessageType::SendCommand,
               InstanceChannel::EncodeU32(static_cast<quint32>(kCloseCommand)), kTimeoutMs)
               .value_or(0) != 0;
}

} // namespace MonitorChannel
