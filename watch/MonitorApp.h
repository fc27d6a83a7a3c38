#pragma once

#include "platform/InstanceServer.h"
#include "platform/OwnProcesses.h"
#include "platform/X11WindowList.h"
#include "watch/BrowserMonitor.h"

#include <QString>

#include <memory>
#include <string>

class QTimer;
class CTerminationSignals;

namespace watch {

// tesselwatch's process: one monitor per user, listening on its socket for the close message,
// looking for browsers every 1500 ms and driving tesselbox through its own instance socket.
// In an X11 session it looks at the X display's windows. In a Wayland session (WAYLAND_DISPLAY
// set), where other programs' windows cannot be seen, it looks at the user's own processes by
// executable name, and a pidfd on each browser process tells of its end at once.
class CMonitorApp final : public IMonitorHost, public IInstanceRequestHandler {
public:
    CMonitorApp(QString instanceFolder, std::string programPath, QString programFolder);
    ~CMonitorApp() override;

    // Connects to the display (or chooses the processes) and starts listening; false when the
    // monitor should end at once (no desktop session, or another monitor listens).
    bool Start();

    // IMonitorHost
    bool MainProgramRunning() override;
    void StartMainProgram() override;
    bool ExitWithBrowser() override;
    void PostExitToMainProgram() override;
    void Wait(int milliseconds) override;

    // IInstanceRequestHandler: only the close message means something to the monitor.
    int OnWindowCommand(int command) override;
    int OnCopyData(const CCopyDataRecord&) override { return 0; }
    bool IsMinimized() override { return false; }
    bool IsEnabled() override { return true; }
    void Restore() override {}
    void BringToForeground() override {}
    void BringPopupToForeground() override {}

    // Whether browsers are seen by their processes (a Wayland session).
    bool ByProcesses() const { return m_byProcesses; }

private:
    void Scan();
    void ScanProcesses();

    QString m_instanceFolder;
    std::string m_programPath;
    QString m_programFolder;
    CBrowserMonitor m_monitor;
    CX11WindowList m_windows;
    CInstanceServer m_server;
    std::unique_ptr<QTimer> m_timer;
    std::unique_ptr<CTerminationSignals> m_signals;
    bool m_byProcesses = false;
    std::unique_ptr<CProcessEndWatch> m_ends;
};

} // namespace watch
