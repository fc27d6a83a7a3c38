#pragma once

#include <QString>

#include <vector>

// A page shown in a browser tab, as a browser add-on reports it.
struct SBrowserPage {
    QString Url;
    QString Title;
    // The title of the browser window that shows the tab (to match it with an X11 window).
    QString WindowTitle;
    // Whether the tab is the active one of the browser's focused window.
    bool Focused = false;
};

// Where tesselbox learns which pages the running browsers show. On Linux a browser hands its
// pages over only through our add-on; without a live add-on the source answers nothing and the
// callers fall back as they would with no browser running.
class IBrowserPageSource {
public:
    virtual ~IBrowserPageSource() = default;
    // The active tab of every browser window the source reaches; the focused window's first.
    virtual std::vector<SBrowserPage> ActivePages() = 0;
    // Every tab of every browser window the source reaches.
    virtual std::vector<SBrowserPage> AllPages() = 0;
};
