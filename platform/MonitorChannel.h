#pragma once

#include <QString>

// The browser monitor listens on the socket "TesselMonitor" of the instance folder; a close
// message there ends it. The main program uses these to stop it; a second monitor uses them to
// see that one already runs.
namespace MonitorChannel {

// The close message (the number of a window's close request).
constexpr int kCloseCommand = 0x0010;

bool IsRunning(const QString& folder);
// Sends the close message; true when a monitor took it.
bool Close(const QString& folder);

} // namespace MonitorChannel
