#pragma once

#include <QString>

#include <memory>
#include <vector>

// A browser tab reached through the browser's automation (on Windows the shell windows
// collection); it reports its page. No such object exists on Linux.
class IBrowserAutomation {
public:
    virtual ~IBrowserAutomation() = default;
    virtual QString LocationUrl() = 0;
    virtual QString LocationName() = 0;
};

// One visible top-level window as the window system reports it.
struct SBrowserWindowInfo {
    unsigned long Id = 0;
    QString Title;
    // The window class; on X11 the class part of WM_CLASS.
    QString ClassName;
    // On X11 the instance part of WM_CLASS; empty elsewhere.
    QString InstanceName;
};

// A browser tab found through the automation: its top-level window and the object.
struct SAutomatedBrowser {
    unsigned long TopWindow = 0;
    std::shared_ptr<IBrowserAutomation> Automation;
};

// What the browser window finder needs of the window system.
class IBrowserWindowSource {
public:
    virtual ~IBrowserWindowSource() = default;
    // The visible top-level windows, bottom-most first (the topmost window is the last).
    virtual std::vector<SBrowserWindowInfo> VisibleTopLevelWindows() = 0;
    // The shown tabs of the browsers reached through automation (none where there is none).
    virtual std::vector<SAutomatedBrowser> AutomatedBrowsers() { return {}; }
};
