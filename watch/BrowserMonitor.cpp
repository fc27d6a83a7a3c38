/*
 * Recognises browser windows among the top-level windows by window class, title or instance name,
 * and keeps a count per browser key. ScanBrowserWindows resets each watched key's window id,
 * classifies every window, and then compares each key's seen state with whether it is counted. A
 * newly seen key goes to BrowserStarted, which starts the main program through the host if it is
 * not running. A key no longer seen goes to BrowserClosed, which may post an exit to the main
 * program once no key is counted.
 */
#include "watch/BrowserMonitor.h"

#include <algorithm>
#include <cctype>

namespace watch {

namespace {

// Converts through unsigned char, because std::tolower on a negative char is undefined; bytes
// outside ASCII follow the C locale.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Case-insensitive prefix test; the size check comes first, so substr never reaches past the text.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == Lower(prefix);
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Every key is watched through windows here: the browsers that announce themselves by DDE
// service names elsewhere (Firefox, Opera, Pale Moon) are recognised by their WM_CLASS.
constexpr int kWindowKeys[] = {kInternetExplorer, kFirefox,          kChrome,   kOpera,   kMaxthon2,
                               kMaxthon3,         kGuidClassBrowser, kPaleMoon, kWaterfox};

// WM_CLASS names (compared in lower case, instance or class part) of the same browsers, and the
// names of their executables (which a Wayland session's monitor sees instead).
struct LinuxClass {
    const char* name;
    int key;
};
// Matched by exact equality against the lower-cased names, so an entry must equal a name in full;
// several names map to one key.
constexpr LinuxClass kLinuxClasses[] = {
    {"chromium", kChrome},
    {"chromium-browser", kChrome},
    {"google-chrome", kChrome},
    {"google-chrome-beta", kChrome},
    {"google-chrome-unstable", kChrome},
    {"brave-browser", kChrome},
    {"microsoft-edge", kChrome},
    {"microsoft-edge-beta", kChrome},
    {"vivaldi-stable", kChrome},
    {"vivaldi", kChrome},
    {"firefox", kFirefox},
    {"firefox-esr", kFirefox},
    {"opera", kOpera},
    {"pale moon", kPaleMoon},
    {"palemoon", kPaleMoon},
    {"waterfox", kWaterfox},
    {"chrome", kChrome},
    {"brave", kChrome},
    {"msedge", kChrome},
    {"vivaldi-bin", kChrome},
    {"firefox-bin", kFirefox},
    {"waterfox-bin", kWaterfox},
};

bool IsDdeKey(int key) {
    return key == kFirefox || key == kOpera || key == kPaleMoon;
}

} // namespace

// Exact class names are tested before the table. The generic Mozilla window class matches only
// when the title equals the product name or ends in " - " plus it; any other title returns kNone
// without consulting the table.
int ClassifyWindow(const TopWindow& window) {
    const std::string& cls = window.className;
    if (cls == "IEFrame")
        return kInternetExplorer;
    if (StartsWithNoCase(cls, "Chrome_WidgetWin_") || StartsWithNoCase(cls, "Chrome_WindowImpl_"))
        return kChrome;
    if (cls == "Maxthon3Cls_MainFrm")
        return kMaxthon3;
    if (cls == "Maxthon2_Frame")
        return kMaxthon2;
    if (cls == "{1C03B488-D53B-4a81-97F8-754559640193}")
        return kGuidClassBrowser;
    if (cls == "MozillaWindowClass") {
        const std::string suffix = " - Waterfox Current";
        return window.title == "Waterfox Current" || EndsWith(window.title, suffix) ? kWaterfox
                                                                                    : kNone;
    }
    const std::string instance = Lower(window.instanceName);
    const std::string lowerClass = Lower(cls);
    for (const LinuxClass& c : kLinuxClasses)
        if (instance == c.name || lowerClass == c.name)
            return c.key;
    return kNone;
}

// Only keys in kWindowKeys are reset and reported. When several windows match one key, the last
// one in the list keeps its id.
void CBrowserMonitor::ScanBrowserWindows(const std::vector<TopWindow>& windows) {
    for (int key : kWindowKeys)
        m_windows[key] = 0;
    for (const TopWindow& w : windows) {
        const int key = ClassifyWindow(w);
        if (key != kNone)
            m_windows[key] = w.id; // the last one found wins
    }
    for (int key : kWindowKeys) {
        const bool seen = m_windows[key] != 0;
        const bool counted = m_counts.count(key) != 0;
        if (seen && !counted)
            BrowserStarted(key);
        else if (!seen && counted)
            BrowserClosed(key);
    }
}

void CBrowserMonitor::BrowserStarted(int key) {
    // From scans, a key's count only goes from absent to one, because scans call this only for
    // keys that are not counted.
    ++m_counts[key];
    // For the keys of IsDdeKey the host waits 1000 first, and then running is checked again, so a
    // main program that started in the meantime is not started a second time.
    if (!m_host.MainProgramRunning() && IsDdeKey(key))
        m_host.Wait(1000);
    if (m_host.MainProgramRunning())
        return;
    m_host.StartMainProgram();
}

void CBrowserMonitor::BrowserClosed(int key) {
    auto it = m_counts.find(key);
    // A key that is not in the map yields -1 and stays absent; a count above one is decreased and
    // kept.
    const int count = (it == m_counts.end() ? 0 : it->second) - 1;
    if (count <= 0) {
        if (it != m_counts.end())
            m_counts.erase(it);
    } else {
        it->second = count;
    }
    // The exit is posted only when the host's exit-with-browser setting is on and no key is
    // counted any more.
    if (m_host.ExitWithBrowser() && m_counts.empty())
        m_host.PostExitToMainProgram();
}

} // namespace watch
