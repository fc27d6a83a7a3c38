/*
 * Tests how top-level windows become browser entries. ClassifyWindow maps a window's class,
 * instance and title to a kind number. CBrowserWindowList takes windows from an
 * IBrowserWindowSource, which lists them bottom-most first, and walks them topmost first through
 * First and Next, skipping non-browser windows and keeping only the requested kind when one is
 * given. Automation objects from the source are attached to the entry with the same window id. The
 * last test runs CX11BrowserWindowSource against a private Xvfb server.
 */
#include "browsers/BrowserWindowList.h"

#include "../platform/DesktopTestSupport.h"
#include "platform/X11BrowserWindowSource.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Takes the class before the title, but fills SBrowserWindowInfo as id, title, class, instance;
// the instance stays empty in the Windows-style cases.
SBrowserWindowInfo Win(unsigned long id, const QString& cls, const QString& title,
                       const QString& instance = {}) {
    return {id, title, cls, instance};
}

// Windows listed bottom-most first, as the window system gives them.
class FakeWindows : public IBrowserWindowSource {
public:
    std::vector<SBrowserWindowInfo> windows;
    // Pairs of window id and automation object, matched to listed windows by id.
    std::vector<SAutomatedBrowser> automated;
    std::vector<SBrowserWindowInfo> VisibleTopLevelWindows() override { return windows; }
    std::vector<SAutomatedBrowser> AutomatedBrowsers() override { return automated; }
};

// Returns fixed page text; the tests compare only the object pointer.
class FixedPage : public IBrowserAutomation {
public:
    QString LocationUrl() override { return u"http://ie.example/"_s; }
    QString LocationName() override { return u"IE page"_s; }
};

} // namespace

// Windows-style classes need their title too: IEFrame counts only with " - Internet Explorer",
// Chrome classes only with a non-empty title, and MozillaWindowClass by its title suffix. Netscape
// Browser 8 and NetCaptor are recognised by title under any class. On X11 the class part is
// checked before the instance, so Pale moon with Navigator is 10 and an unknown class with
// Navigator is 7. A browser class without a title, or a browser name found only in the title,
// gives 0.
TEST(BrowserWindowKinds, WindowsRulesAndLinuxClasses) {
    struct Case {
        const char* name;
        SBrowserWindowInfo window;
        int kind;
    };
    const Case cases[] = {
        {"Internet Explorer", Win(1, u"IEFrame"_s, u"Home - Internet Explorer"_s), 1},
        {"IEFrame with another title", Win(1, u"IEFrame"_s, u"Home"_s), 0},
        {"Opera class in any case", Win(1, u"operawindowclass"_s, u""_s), 4},
        {"Chrome class with a title", Win(1, u"Chrome_WidgetWin_1"_s, u"Page"_s), 8},
        {"Chrome class without a title", Win(1, u"Chrome_WidgetWin_1"_s, u""_s), 0},
        {"Chrome window impl", Win(1, u"Chrome_WindowImpl_0"_s, u"Page"_s), 8},
        {"Netscape 7", Win(1, u"MozillaWindowClass"_s, u"Page - Netscape"_s), 3},
        {"Netscape Browser 8, any class", Win(1, u"Whatever"_s, u"Page - Netscape Browser"_s), 2},
        {"Firefox title", Win(1, u"MozillaWindowClass"_s, u"Page - Mozilla Firefox"_s), 7},
        {"bare Firefox title", Win(1, u"MozillaWindowClass"_s, u"Mozilla Firefox"_s), 7},
        {"bare Firefox title, other class", Win(1, u"Other"_s, u"Mozilla Firefox"_s), 0},
        {"Mozilla", Win(1, u"MozillaUIWindowClass"_s, u"Page - Mozilla"_s), 6},
        {"Pale Moon on Windows", Win(1, u"MozillaWindowClass"_s, u"Pale Moon"_s), 10},
        {"NetCaptor", Win(1, u"Any"_s, u"NetCaptor"_s), 5},
        // Linux WM_CLASS: class part first, then the instance part.
        {"Firefox on X11", Win(1, u"firefox"_s, u"Page - Mozilla Firefox"_s, u"Navigator"_s), 7},
        {"Firefox ESR", Win(1, u"Firefox-esr"_s, u"Page"_s, u"Navigator"_s), 7},
        {"LibreWolf", Win(1, u"LibreWolf"_s, u"Page"_s, u"Navigator"_s), 7},
        {"Pale Moon shares Navigator", Win(1, u"Pale moon"_s, u"Page"_s, u"Navigator"_s), 10},
        {"palemoon", Win(1, u"Palemoon"_s, u"Page"_s, u"palemoon"_s), 10},
        {"Navigator alone", Win(1, u"Unknown"_s, u"Page"_s, u"Navigator"_s), 7},
        {"Chromium", Win(1, u"Chromium"_s, u"Page - Chromium"_s, u"chromium"_s), 8},
        {"Chromium browser instance", Win(1, u"Chromium-browser"_s, u"P"_s, u"chromium-browser"_s),
         8},
        {"Google Chrome", Win(1, u"Google-chrome"_s, u"P"_s, u"google-chrome"_s), 8},
        {"Brave", Win(1, u"Brave-browser"_s, u"P"_s, u"brave-browser"_s), 8},
        {"Edge", Win(1, u"Microsoft-edge"_s, u"P"_s, u"microsoft-edge"_s), 8},
        {"Vivaldi", Win(1, u"Vivaldi-stable"_s, u"P"_s, u"vivaldi-stable"_s), 8},
        {"Opera on X11", Win(1, u"Opera"_s, u"P"_s, u"opera"_s), 4},
        {"a browser class without a title", Win(1, u"firefox"_s, u""_s, u"Navigator"_s), 0},
        {"a terminal", Win(1, u"XTerm"_s, u"firefox"_s, u"xterm"_s), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClassifyWindow(c.window), c.kind);
    }
    // With the second argument true, a window that no browser rule matches gets kind 9.
    EXPECT_EQ(ClassifyWindow(Win(1, u"Shell"_s, u"x"_s), true), 9);
}

// The XTerm window is skipped and the rest come topmost first: 13, 12, 10.
TEST(BrowserWindowList, WalksFromTheTopmostDownWithItsFilter) {
    FakeWindows source;
    source.windows = {
        Win(10, u"firefox"_s, u"Low - Mozilla Firefox"_s, u"Navigator"_s),
        Win(11, u"XTerm"_s, u"shell"_s, u"xterm"_s),
        Win(12, u"Chromium"_s, u"Mid - Chromium"_s, u"chromium"_s),
        Win(13, u"firefox"_s, u"Top - Mozilla Firefox"_s, u"Navigator"_s),
    };
    CBrowserWindowList any(&source);
    std::vector<std::pair<unsigned long, int>> seen;
    for (CBrowserData* d = any.First(); d; d = any.Next())
        seen.emplace_back(d->Window, d->Kind);
    EXPECT_EQ(seen, (std::vector<std::pair<unsigned long, int>>{{13, 7}, {12, 8}, {10, 7}}));

    // Two Firefox windows: the upper one first, then the lower one.
    CBrowserWindowList firefox(&source, BrowserKind::Firefox);
    ASSERT_NE(firefox.First(), nullptr);
    ASSERT_NE(firefox.Next(), nullptr);
    // Next past the last match gives nullptr.
    EXPECT_EQ(firefox.Next(), nullptr);
    // No Internet Explorer window: nothing, although other browsers are there.
    CBrowserWindowList ie(&source, BrowserKind::InternetExplorer);
    EXPECT_EQ(ie.First(), nullptr);
    // Without a source there is nothing either.
    CBrowserWindowList none(nullptr);
    EXPECT_EQ(none.First(), nullptr);
}

// Window 21 matches no browser rule but has an automation object, so it is listed as kind 9.
// Window 20 keeps kind 1 from its title. Both entries hold the same shared object.
TEST(BrowserWindowList, AutomatedBrowsersKeepTheirObject) {
    FakeWindows source;
    source.windows = {Win(20, u"IEFrame"_s, u"Home - Internet Explorer"_s),
                      Win(21, u"ShellHost"_s, u"Some app"_s)};
    auto page = std::make_shared<FixedPage>();
    source.automated = {{20, page}, {21, page}};
    CBrowserWindowList list(&source);
    CBrowserData* top = list.First();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Window, 21u);
    EXPECT_EQ(top->Kind, 9);
    EXPECT_EQ(top->Automation, page);
    CBrowserData* ie = list.Next();
    ASSERT_NE(ie, nullptr);
    EXPECT_EQ(ie->Kind, 1);
    EXPECT_EQ(ie->Automation, page);
}

// Browser-classed windows of another client on a private X server are found in stacking
// order with their kinds; a window raised later counts as the topmost.
TEST(X11BrowserWindows, FoundInStackingOrderWithTheirKinds) {
    desktoptest::EnsureApp();
    // Skipped, not failed, where Xvfb is not installed.
    if (!desktoptest::XvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    desktoptest::Xvfb server;
    ASSERT_FALSE(server.Display().isEmpty());
    xcb_connection_t* c = xcb_connect(server.Display().constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // Each window gets WM_CLASS as instance then class, each ended by a NUL, and its title in
    // WM_NAME, both as 8-bit STRING properties. Appending '\0' as a char keeps the NULs inside the
    // std::string.
    const auto make = [&](const char* instance, const char* cls, const char* title, bool map) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 50, 50, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const std::string wmClass = std::string(instance) + '\0' + cls + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            std::uint32_t(wmClass.size()), wmClass.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            std::uint32_t(std::strlen(title)), title);
        if (map)
            xcb_map_window(c, w);
        return w;
    };
    const xcb_window_t firefox = make("Navigator", "firefox", "One - Mozilla Firefox", true);
    make("chromium", "Chromium", "Two - Chromium", true);
    make("xterm", "XTerm", "a shell", true);
    make("opera", "Opera", "Three - Opera", true);
    // Never mapped, so it is not visible and must not be listed.
    make("brave-browser", "Brave-browser", "Hidden - Brave", false); // never mapped
    make("palemoon", "Pale moon", "Four - Pale Moon", true);
    // The first window comes to the top.
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    // Created first, so it starts at the bottom. Raising it checks that the later stacking decides
    // the order, not creation order.
    xcb_configure_window(c, firefox, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // The GetInputFocus round trip makes the server handle every earlier request before the
    // source's own connection looks. The reply is heap-allocated by xcb, hence the free.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    CX11BrowserWindowSource source(server.Display());
    CBrowserWindowList list(&source);
    std::vector<std::pair<QString, int>> seen;
    for (CBrowserData* d = list.First(); d; d = list.Next())
        seen.emplace_back(d->Title, d->Kind);
    // Firefox comes first on top, then the rest newest first. XTerm and the unmapped Brave window
    // are left out.
    const std::vector<std::pair<QString, int>> expected = {{u"One - Mozilla Firefox"_s, 7},
                                                           {u"Four - Pale Moon"_s, 10},
                                                           {u"Three - Opera"_s, 4},
                                                           {u"Two - Chromium"_s, 8}};
    EXPECT_EQ(seen, expected);
    xcb_disconnect(c);
}
