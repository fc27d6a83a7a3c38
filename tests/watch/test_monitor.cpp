/*
 * Tests CBrowserMonitor and ClassifyWindow against a FakeHost that logs each host call in order,
 * so each test compares the sequence of starts, setting reads, waits and exits. ClassifyWindow
 * turns a top-level window's class, instance and title into a browser key or kNone. The monitor
 * keeps counts per key, fed either by whole scans of the open windows or by BrowserStarted and
 * BrowserClosed events. It starts the main program when a browser appears while the program is not
 * running, reads the exit setting each time a browser closes, and posts an exit once no browser is
 * left and the setting is on.
 */
#include "watch/BrowserMonitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace watch;

namespace {

// Stands in for the program's side: MainProgramRunning reports running, which StartMainProgram
// sets and PostExitToMainProgram clears.
class FakeHost : public IMonitorHost {
public:
    bool MainProgramRunning() override { return running; }
    void StartMainProgram() override {
        log.push_back("start");
        // With startMakesRunning false, a start is logged but leaves the program not running.
        if (startMakesRunning)
            running = true;
    }
    bool ExitWithBrowser() override {
        log.push_back("read");
        return exitWithBrowser;
    }
    void PostExitToMainProgram() override {
        log.push_back("exit");
        running = false;
    }
    void Wait(int ms) override { log.push_back("wait " + std::to_string(ms)); }

    bool running = false;
    bool startMakesRunning = true;
    bool exitWithBrowser = true;
    std::vector<std::string> log;
};

// Builds a window record from id, class, instance and title; instance and title default to empty.
TopWindow Win(unsigned long id, std::string cls, std::string instance = {},
              std::string title = {}) {
    return TopWindow{id, std::move(cls), std::move(instance), std::move(title)};
}

} // namespace

TEST(BrowserMonitor, ClassifiesWindows) {
    struct Case {
        TopWindow window;
        int key;
    };
    // Internet Explorer's class must match exactly, while Chrome's class matches in any letter
    // case with a trailing number but not without one; MozillaWindowClass is told apart only by
    // its title.
    const Case cases[] = {
        {Win(1, "IEFrame"), kInternetExplorer},
        {Win(1, "ieframe"), kNone}, // exact, letter case included
        {Win(1, "Chrome_WidgetWin_1"), kChrome},
        {Win(1, "chrome_widgetwin_0"), kChrome},
        {Win(1, "Chrome_WindowImpl_7"), kChrome},
        {Win(1, "Chrome_Widget"), kNone},
        {Win(1, "Maxthon3Cls_MainFrm"), kMaxthon3},
        {Win(1, "Maxthon2_Frame"), kMaxthon2},
        {Win(1, "{1C03B488-D53B-4a81-97F8-754559640193}"), kGuidClassBrowser},
        {Win(1, "MozillaWindowClass", "", "Waterfox Current"), kWaterfox},
        {Win(1, "MozillaWindowClass", "", "Page - Waterfox Current"), kWaterfox},
        {Win(1, "MozillaWindowClass", "", "Mozilla Firefox"), kNone},
        {Win(1, "Chromium", "chromium"), kChrome},
        {Win(1, "Google-chrome", "google-chrome"), kChrome},
        {Win(1, "Brave-browser", "brave-browser"), kChrome},
        {Win(1, "Microsoft-edge", "microsoft-edge"), kChrome},
        {Win(1, "Vivaldi-stable", "vivaldi-stable"), kChrome},
        {Win(1, "firefox", "Navigator"), kFirefox},
        {Win(1, "Firefox-esr", "Navigator"), kFirefox},
        {Win(1, "Opera", "opera"), kOpera},
        {Win(1, "Pale moon", "Navigator"), kPaleMoon},
        {Win(1, "Waterfox", "Navigator"), kWaterfox},
        {Win(1, "XTerm", "xterm"), kNone},
        {Win(1, "", ""), kNone},
        // The executables' names, as a Wayland session's monitor sees them.
        {Win(1, "chrome", "chrome"), kChrome},
        {Win(1, "msedge", "msedge"), kChrome},
        {Win(1, "vivaldi-bin", "vivaldi-bin"), kChrome},
        {Win(1, "brave", "brave"), kChrome},
        {Win(1, "firefox-esr", "firefox-esr"), kFirefox},
        {Win(1, "firefox-bin", "firefox-bin"), kFirefox},
        {Win(1, "sleep", "sleep"), kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.className + "/" + c.window.instanceName + "/" + c.window.title);
        EXPECT_EQ(ClassifyWindow(c.window), c.key);
    }
}

TEST(BrowserMonitor, CountsWindowBrowsersOnceAndStartsTheProgram) {
    FakeHost host;
    CBrowserMonitor monitor(host);
    // Two windows of one browser count once.
    monitor.ScanBrowserWindows({Win(1, "Chromium", "chromium"), Win(2, "Chromium", "chromium")});
    EXPECT_EQ(monitor.Counts(), (std::map<int, int>{{kChrome, 1}}));
    // A new FakeHost reports the program as not running, so the first scan that finds a browser
    // starts it.
    EXPECT_EQ(host.log, (std::vector<std::string>{"start"}));
    // Still there: nothing happens; one of two closed: still counted.
    monitor.ScanBrowserWindows({Win(2, "Chromium", "chromium")});
    EXPECT_EQ(host.log.size(), 1u);
    // A second browser while the program runs: no second start.
    monitor.ScanBrowserWindows({Win(2, "Chromium", "chromium"), Win(3, "firefox", "Navigator")});
    EXPECT_EQ(monitor.Counts(), (std::map<int, int>{{kFirefox, 1}, {kChrome, 1}}));
    EXPECT_EQ(host.log.size(), 1u);
    // Chrome closes while Firefox stays: the setting is read, no exit.
    monitor.ScanBrowserWindows({Win(3, "firefox", "Navigator")});
    // Chrome leaving the scan counts as its closing, which reads the exit setting even though
    // Firefox still keeps the counts non-empty.
    EXPECT_EQ(host.log, (std::vector<std::string>{"start", "read"}));
    // The last one closes: exit.
    monitor.ScanBrowserWindows({});
    EXPECT_TRUE(monitor.Counts().empty());
    // Firefox's closing reads the setting again, and with no browser left and the setting on, the
    // host is told to exit.
    EXPECT_EQ(host.log, (std::vector<std::string>{"start", "read", "read", "exit"}));
}

TEST(BrowserMonitor, StartAndExitRules) {
    struct Case {
        const char* name;
        bool running;
        bool exitWithBrowser;
        int key;
        std::vector<std::string> log;
    };
    // Only Opera among these keys is preceded by a one-second wait before the start; a running
    // program gets neither start nor wait, and with the setting off the close reads it and stops
    // there.
    const Case cases[] = {
        {"window browser, program not running", false, true, kChrome, {"start", "read", "exit"}},
        {"announced browser waits first",
         false,
         true,
         kOpera,
         {"wait 1000", "start", "read", "exit"}},
        {"program running: no start, no wait", true, true, kFirefox, {"read", "exit"}},
        {"setting off never exits", false, false, kChrome, {"start", "read"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        host.running = c.running;
        host.exitWithBrowser = c.exitWithBrowser;
        CBrowserMonitor monitor(host);
        // Each case is one start and one close of the same key, so the counts end empty whatever
        // the host did.
        monitor.BrowserStarted(c.key);
        monitor.BrowserClosed(c.key);
        EXPECT_EQ(host.log, c.log);
        EXPECT_TRUE(monitor.Counts().empty());
    }
}

TEST(BrowserMonitor, CloseWithoutStartDoesNotLeaveANegativeCount) {
    FakeHost host;
    CBrowserMonitor monitor(host);
    // A close for a key that was never started is ignored rather than taking its count to -1.
    monitor.BrowserClosed(kOpera);
    EXPECT_TRUE(monitor.Counts().empty());
    monitor.BrowserStarted(kOpera);
    monitor.BrowserStarted(kOpera);
    // Events count per call, unlike scans: two starts then one close leave Opera at 1.
    monitor.BrowserClosed(kOpera);
    EXPECT_EQ(monitor.Counts(), (std::map<int, int>{{kOpera, 1}}));
}
