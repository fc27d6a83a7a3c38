#pragma once

// The browser monitor: counts running web browsers from the visible top-level windows and
// starts the main program with the first browser and (when asked to) ends it with the last.

#include <map>
#include <string>
#include <vector>

namespace watch {

// The monitor's own numbering of browsers.
enum BrowserKey : int {
    kNone = 0,
    kInternetExplorer = 1,
    kFirefox = 2,
    kChrome = 3, // and every browser built on it
    kOpera = 4,
    kMaxthon2 = 5,
    kMaxthon3 = 6,
    kGuidClassBrowser = 7,
    kPaleMoon = 8,
    kWaterfox = 9,
};

// One visible top-level window as the window system reports it.
struct TopWindow {
    unsigned long id = 0;
    std::string className;    // Windows-style class, or the class part of WM_CLASS
    std::string instanceName; // the instance part of WM_CLASS (empty where there is none)
    std::string title;
};

// The browser key a window counts for, or kNone.
int ClassifyWindow(const TopWindow& window);

// What the monitor needs from the system.
class IMonitorHost {
public:
    virtual ~IMonitorHost() = default;
    virtual bool MainProgramRunning() = 0;
    virtual void StartMainProgram() = 0;
    virtual bool ExitWithBrowser() = 0; // read from the settings each time
    virtual void PostExitToMainProgram() = 0;
    virtual void Wait(int milliseconds) = 0;
};

class CBrowserMonitor {
public:
    explicit CBrowserMonitor(IMonitorHost& host) : m_host(host) {}

    // Takes the result of one scan of the visible top-level windows.
    void ScanBrowserWindows(const std::vector<TopWindow>& windows);
    void BrowserStarted(int key);
    void BrowserClosed(int key);

    const std::map<int, int>& Counts() const { return m_counts; }

private:
    IMonitorHost& m_host;
    std::map<int, int> m_counts;            // browser key -> outstanding starts (only > 0)
    std::map<int, unsigned long> m_windows; // window key -> last window found (0 = none)
};

} // namespace watch
