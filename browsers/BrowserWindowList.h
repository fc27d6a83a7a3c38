#pragma once

#include "browsers/BrowserWindowSource.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

// The kinds of browser window. 1 to 8 carry the numbers of the browser ids 1 to 8; 9 and 10 do
// not correspond to browser ids.
namespace BrowserKind {
constexpr int None = 0;
constexpr int InternetExplorer = 1;
constexpr int NetscapeBrowser8 = 2;
constexpr int Netscape7 = 3;
constexpr int Opera = 4;
constexpr int NetCaptor = 5;
constexpr int Mozilla = 6;
constexpr int Firefox = 7;
constexpr int Chrome = 8; // and every browser with Chrome's window classes
constexpr int OtherAutomated = 9;
constexpr int PaleMoon = 10;
} // namespace BrowserKind

// The kind of a window from its title and class (and, on X11, the WM_CLASS instance name):
// the Windows class rules first, then the WM_CLASS names of the same browsers on Linux.
// hasAutomation: the window has an automation object (gives 9 when nothing else matches).
int ClassifyWindow(const SBrowserWindowInfo& window, bool hasAutomation = false);

// One recognised browser window.
class CBrowserData {
public:
    CBrowserData(int kind, unsigned long window, QString title,
                 std::shared_ptr<IBrowserAutomation> automation = {})
        : Kind(kind), Window(window), Title(std::move(title)), Automation(std::move(automation)) {}

    int Kind = BrowserKind::None;
    unsigned long Window = 0;
    // The window's title when it was listed.
    QString Title;
    // Set only for windows found through the automation.
    std::shared_ptr<IBrowserAutomation> Automation;
};

// The visible top-level windows walked from the topmost down, each browser window with its
// kind. Made for one search; entries stay owned by the list until it is cleared or destroyed.
class CBrowserWindowList {
public:
    // Any browser window matches.
    explicit CBrowserWindowList(IBrowserWindowSource* source);
    // Only windows of the wanted kind match.
    CBrowserWindowList(IBrowserWindowSource* source, int wantedKind);
    ~CBrowserWindowList();
    CBrowserWindowList(const CBrowserWindowList&) = delete;
    CBrowserWindowList& operator=(const CBrowserWindowList&) = delete;

    // Lists the windows again, takes the automated browsers, and returns the topmost match.
    CBrowserData* First();
    // The next match below the last one returned; nullptr when none is left.
    CBrowserData* Next();

private:
    void ScanAutomatedBrowsers();

    IBrowserWindowSource* m_source;
    bool m_anyBrowser = true;
    int m_wantedKind = BrowserKind::None;
    std::vector<SBrowserWindowInfo> m_windows; // bottom-most first
    qsizetype m_cursor = -1;                   // next to examine, counting down
    std::map<unsigned long, std::unique_ptr<CBrowserData>> m_entries;
};
