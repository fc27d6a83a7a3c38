/*
 * Runs the monitor process. Start chooses how browsers are seen (X11 windows, or the user's own
 * processes when WAYLAND_DISPLAY is set), claims the monitor socket, installs termination-signal
 * handling, scans once and then every kScanIntervalMs. Each scan turns windows or processes into
 * TopWindow records and hands them to CBrowserMonitor, which calls back through the IMonitorHost
 * methods here to find, start or tell the main program to exit. A close command on the socket, a
 * termination signal or a lost display quits the Qt event loop.
 */
#include "watch/MonitorApp.h"

#include "app/SettingsStoreChooser.h"
#include "common/CommandIds.h"
#include "platform/InstanceClient.h"
#include "platform/MonitorChannel.h"
#include "platform/ProcessStart.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace watch {

namespace {
constexpr int kScanIntervalMs = 1500;
}

CMonitorApp::CMonitorApp(QString instanceFolder, std::string programPath, QString programFolder)
    : m_instanceFolder(std::move(instanceFolder)), m_programPath(std::move(programPath)),
      m_programFolder(std::move(programFolder)), m_monitor(*this), m_server(*this) {}

CMonitorApp::~CMonitorApp() {
    m_server.Close();
}

bool CMonitorApp::Start() {
    // Under Wayland other programs' windows cannot be listed, so the X11 connection is only
    // required when this is false.
    m_byProcesses = !qgetenv("WAYLAND_DISPLAY").isEmpty();
    if (!m_byProcesses && !m_windows.Connected())
        return false;
    // A false return here makes main return before the event loop ever runs.
    if (!m_server.Listen(m_instanceFolder, QString::fromUtf16(InstanceChannel::kMonitorSocketName)))
        return false;
    m_signals = std::make_unique<CTerminationSignals>([](int) { QCoreApplication::quit(); });
    // Created before the first Scan, which uses it in process mode; a watched browser process
    // ending triggers a rescan at once instead of up to 1500 ms later.
    if (m_byProcesses)
        m_ends = std::make_unique<CProcessEndWatch>([this](pid_t) { Scan(); });
    // Scanning at once lets a browser that is already running count before the first timer tick.
    Scan();
    m_timer = std::make_unique<QTimer>();
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { Scan(); });
    m_timer->start(kScanIntervalMs);
    return true;
}

void CMonitorApp::Scan() {
    if (m_byProcesses) {
        ScanProcesses();
        return;
    }
    const auto windows = m_windows.VisibleTopLevelWindows();
    // An empty result means the window list could not be read, not that no windows exist.
    if (!windows) {
        // The display is gone (the session ended): so is the monitor's reason to run.
        QCoreApplication::quit();
        return;
    }
    std::vector<TopWindow> top;
    top.reserve(windows->size());
    for (const X11TopWindow& w : *windows)
        top.push_back(TopWindow{w.id, w.className, w.instanceName, w.title});
    m_monitor.ScanBrowserWindows(top);
}

void CMonitorApp::ScanProcesses() {
    // A browser's processes stand for its windows: the executable's name is classified as a
    // window's WM_CLASS would be.
    std::vector<TopWindow> top;
    std::vector<pid_t> pids;
    for (const OwnProcesses::SProcess& p : OwnProcesses::List()) {
        // The pid serves as the window id and the executable name as both class and instance, with
        // an empty title.
        TopWindow w{static_cast<unsigned long>(p.pid), p.name, p.name, {}};
        if (ClassifyWindow(w) == kNone)
            continue;
        top.push_back(std::move(w));
        pids.push_back(p.pid);
    }
    // Only the processes that classified as a browser are handed over for end notification.
    m_ends->WatchOnly(pids);
    m_monitor.ScanBrowserWindows(top);
}

bool CMonitorApp::MainProgramRunning() {
    // The main program counts as running when at least one instance answers in the instance
    // folder.
    return !CSocketRunningInstances(m_instanceFolder).FindAll().empty();
}

void CMonitorApp::StartMainProgram() {
    ProcessStart::StartDetached(m_programPath, {});
}

bool CMonitorApp::ExitWithBrowser() {
    // Read afresh every time: the main program may have changed it since the last close.
    const CSettingsStoreChoice choice = CSettingsStoreChooser::Choose(m_programFolder, false);
    // No settings store, or no ExitWithBrowser value (default 0), gives false.
    return choice.store && choice.store->GetInt(QStringLiteral("Settings"),
                                                QStringLiteral("ExitWithBrowser"), 0) != 0;
}

void CMonitorApp::PostExitToMainProgram() {
    CSocketRunningInstances instances(m_instanceFolder);
    const auto found = instances.FindAll();
    // Only the first instance found is told to exit.
    if (!found.empty())
        instances.PostCommand(found.front(), Cmd::Exit);
}

void CMonitorApp::Wait(int milliseconds) {
    // Blocks the event-loop thread, so timer and socket events wait until it returns.
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

int CMonitorApp::OnWindowCommand(int command) {
    if (command != MonitorChannel::kCloseCommand)
        return 0;
    // Quitting on a zero-delay timer lets this handler return 1 to the sender before the loop
    // ends.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    return 1;
}

} // namespace watch
