#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

// A page shown in a browser tab, as a browser add-on reports it.
struct SBrowserPage {
    QString Url;
    QString Title;
    // The title of the browser window that shows the tab (to match it with an X11 window).
    QString WindowTitle;
    // Whether the tab is the active one of the browser's focused window.
    bool Focused = false;
    // The tab's site icon as the add-on sent it (not decoded; at most 64 KiB), or empty.
    QByteArray Icon;
};

// Both answers of the browsers, got together: the active tabs and every tab.
struct SBrowserPageLists {
    std::vector<SBrowserPage> Active;
    std::vector<SBrowserPage> All;
};

// Where tesselbox learns which pages the running browsers show. On Linux a browser hands its
// pages over only through our add-on; without a live add-on the source answers nothing and the
// callers fall back as they would with no browser running.
class IBrowserPageSource {
public:
    // Asks every browser for both lists; it may run on any thread, keeps nothing of the source
    // that made it (the source may be gone before it ends), and returns by the source's
    // deadline, or soon after cancel is set with what had come by then.
    using DetachedQuery = std::function<SBrowserPageLists(const std::atomic<bool>& cancel)>;

    virtual ~IBrowserPageSource() = default;
    // The active tab of every browser window the source reaches; the focused window's first.
    virtual std::vector<SBrowserPage> ActivePages() = 0;
    // Every tab of every browser window the source reaches.
    virtual std::vector<SBrowserPage> AllPages() = 0;
    // The query to run away from the window's thread when answers may take long (a round trip
    // to every browser); empty when the source answers at once, so that the calls above may be
    // made where they are needed.
    virtual DetachedQuery Detached() const { return {}; }
};

// The answers got before, given again at once.
class CBrowserPageSnapshot final : public IBrowserPageSource {
public:
    explicit CBrowserPageSnapshot(SBrowserPageLists lists) : m_lists(std::move(lists)) {}
    std::vector<SBrowserPage> ActivePages() override { return m_lists.Active; }
    std::vector<SBrowserPage> AllPages() override { return m_lists.All; }

private:
    SBrowserPageLists m_lists;
};
