/*
 * Recognises browser windows from window class, instance name and title, and walks a source's
 * visible top-level windows, handing out a CBrowserData for each browser window. First rebuilds
 * the window list and records the browsers that expose automation, so the walk reuses those
 * records; Next continues where the previous call stopped. The list owns every CBrowserData it
 * hands out, keyed by window id, and First discards them all, so pointers from an earlier walk
 * become invalid.
 */
#include "browsers/BrowserWindowList.h"

namespace {

bool EqualsNoCase(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

bool StartsWithNoCase(const QString& text, const char* prefix) {
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// The WM_CLASS names of the browsers as Linux runs them, compared without regard to case. The
// class part is looked up first: Firefox and Pale Moon share the instance name "Navigator".
struct LinuxClass {
    const char* name;
    int kind;
};
constexpr LinuxClass kLinuxClasses[] = {
    {"chromium", BrowserKind::Chrome},
    {"chromium-browser", BrowserKind::Chrome},
    {"google-chrome", BrowserKind::Chrome},
    {"google-chrome-beta", BrowserKind::Chrome},
    {"google-chrome-unstable", BrowserKind::Chrome},
    {"brave-browser", BrowserKind::Chrome},
    {"microsoft-edge", BrowserKind::Chrome},
    {"microsoft-edge-beta", BrowserKind::Chrome},
    {"microsoft-edge-dev", BrowserKind::Chrome},
    {"vivaldi", BrowserKind::Chrome},
    {"vivaldi-stable", BrowserKind::Chrome},
    {"firefox", BrowserKind::Firefox},
    {"firefox-esr", BrowserKind::Firefox},
    {"librewolf", BrowserKind::Firefox},
    {"opera", BrowserKind::Opera},
    {"palemoon", BrowserKind::PaleMoon},
    {"pale moon", BrowserKind::PaleMoon},
};
// Instance names that only count when the class part named no browser.
constexpr LinuxClass kLinuxInstances[] = {
    {"navigator", BrowserKind::Firefox},
};

// Class names are checked before instance names: a window of class "Pale Moon" and instance
// "Navigator" is Pale Moon, not Firefox.
int LinuxKind(const SBrowserWindowInfo& window) {
    for (const LinuxClass& c : kLinuxClasses)
        if (EqualsNoCase(window.ClassName, c.name))
            return c.kind;
    for (const LinuxClass& c : kLinuxClasses)
        if (EqualsNoCase(window.InstanceName, c.name))
            return c.kind;
    for (const LinuxClass& c : kLinuxInstances)
        if (EqualsNoCase(window.InstanceName, c.name))
            return c.kind;
    return BrowserKind::None;
}

} // namespace

int ClassifyWindow(const SBrowserWindowInfo& window, bool hasAutomation) {
    // Titles are cut to 1024 characters before any comparison.
    const QString title = window.Title.left(1024);
    const QString& cls = window.ClassName;
    const auto titleEnds = [&](const char* s) { return title.endsWith(QLatin1String(s)); };
    const auto titleIs = [&](const char* s) { return title == QLatin1String(s); };

    // Needs a title at least as long as "Internet Explorer", 17 characters.
    if (EqualsNoCase(cls, "IEFrame") && title.size() >= 17 && titleEnds("Internet Explorer"))
        return BrowserKind::InternetExplorer;
    for (const char* opera :
         {"OperaWindowClass", "OpWindow", "Opera Main Window", "OUIWINDOW", "BLDOPERA"})
        if (EqualsNoCase(cls, opera))
            return BrowserKind::Opera;
    if ((StartsWithNoCase(cls, "Chrome_WidgetWin_") ||
         StartsWithNoCase(cls, "Chrome_WindowImpl_")) &&
        !title.isEmpty())
        return BrowserKind::Chrome;
    // Netscape 7 is tested before Firefox because both use MozillaWindowClass.
    if (EqualsNoCase(cls, "MozillaWindowClass") && titleEnds("Netscape"))
        return BrowserKind::Netscape7;
    // This ignores the class, so any window whose title ends this way is Netscape 8.
    if (titleEnds("- Netscape Browser"))
        return BrowserKind::NetscapeBrowser8;
    if (EqualsNoCase(cls, "MozillaUIWindowClass") || EqualsNoCase(cls, "MozillaWindowClass")) {
        if (titleEnds("- Mozilla Firefox") || titleIs("Mozilla Firefox"))
            return BrowserKind::Firefox;
        if (titleEnds("- Mozilla"))
            return BrowserKind::Mozilla;
        if (titleEnds("- Pale Moon") || titleIs("Pale Moon"))
            return BrowserKind::PaleMoon;
    }
    if (titleIs("NetCaptor"))
        return BrowserKind::NetCaptor;
    // Linux: the browser's WM_CLASS. A browser's own window always has a title; windows
    // without one (helpers, splash windows) are not taken for it.
    if (!title.isEmpty()) {
        if (const int kind = LinuxKind(window); kind != BrowserKind::None)
            return kind;
    }
    if (hasAutomation)
        return BrowserKind::OtherAutomated;
    return BrowserKind::None;
}

CBrowserWindowList::CBrowserWindowList(IBrowserWindowSource* source) : m_source(source) {}

CBrowserWindowList::CBrowserWindowList(IBrowserWindowSource* source, int wantedKind)
    : m_source(source), m_anyBrowser(false), m_wantedKind(wantedKind) {}

CBrowserWindowList::~CBrowserWindowList() = default;

CBrowserData* CBrowserWindowList::First() {
    m_entries.clear();
    m_windows.clear();
    if (m_source)
        m_windows = m_source->VisibleTopLevelWindows();
    // Windows are visited from the source list's last index down to the first.
    m_cursor = qsizetype(m_windows.size()) - 1;
    // Automated browsers are recorded before the walk so Next finds their entries.
    ScanAutomatedBrowsers();
    return Next();
}

CBrowserData* CBrowserWindowList::Next() {
    for (; m_cursor >= 0; --m_cursor) {
        const SBrowserWindowInfo& window = m_windows[std::size_t(m_cursor)];
        const auto found = m_entries.find(window.Id);
        // An automated window that matches no browser still classifies as OtherAutomated.
        const bool automated = found != m_entries.end() && found->second->Automation;
        const int kind = ClassifyWindow(window, automated);
        const bool match = m_anyBrowser ? kind != BrowserKind::None : kind == m_wantedKind;
        if (!match)
            continue;
        // The cursor moves past the match before returning, so the next call resumes at the
        // following window; below 0 every call returns nullptr.
        --m_cursor;
        // A window already recorded, by the scan or an earlier visit, returns that same object.
        if (found != m_entries.end())
            return found->second.get();
        auto entry = std::make_unique<CBrowserData>(kind, window.Id, window.Title);
        CBrowserData* raw = entry.get();
        m_entries[window.Id] = std::move(entry);
        return raw;
    }
    return nullptr;
}

void CBrowserWindowList::ScanAutomatedBrowsers() {
    if (!m_source)
        return;
    for (const SAutomatedBrowser& browser : m_source->AutomatedBrowsers()) {
        if (!browser.TopWindow || !browser.Automation)
            continue;
        SBrowserWindowInfo info;
        info.Id = browser.TopWindow;
        // A window not among the visible ones keeps only its id and an empty title, so it
        // classifies as None and becomes OtherAutomated; if the id appears twice, the last copy
        // wins.
        for (const SBrowserWindowInfo& w : m_windows)
            if (w.Id == browser.TopWindow)
                info = w;
        int kind = ClassifyWindow(info);
        if (kind == BrowserKind::None)
            kind = BrowserKind::OtherAutomated;
        // A later browser with the same top window replaces the earlier entry.
        m_entries[browser.TopWindow] =
            std::make_unique<CBrowserData>(kind, browser.TopWindow, info.Title, browser.Automation);
    }
}
