// Which browser page the window with the keyboard focus shows: the rule that lets the password
// typer type a page's log-on only into that page's browser window, and the X11 focus it reads.
#include "browsers/KeyboardFocus.h"

#include "../platform/DesktopTestSupport.h"
#include "platform/X11BrowserWindowSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// Builds one page as the add-on reports it. WindowTitle stays empty unless it is given, and the
// cases below show what that changes: a page with a window title matches only that whole title,
// while a page without one matches when its tab title begins the window's title.
SBrowserPage Page(const QString& url, const QString& title, bool focused = false,
                  const QString& windowTitle = {}) {
    SBrowserPage page;
    page.Url = url;
    page.Title = title;
    page.WindowTitle = windowTitle;
    page.Focused = focused;
    return page;
}

// A focus answer that names a window. The id is the same in every case, so only the title, class
// and instance decide which page is chosen.
SKeyboardFocus FocusOn(const QString& cls, const QString& title, const QString& instance = {}) {
    SKeyboardFocus focus;
    focus.State = SKeyboardFocus::Answer::Window;
    focus.Window = {7, title, cls, instance};
    return focus;
}

// A focus answer with no window, used for the NoWindow and Unknown states.
SKeyboardFocus Answer(SKeyboardFocus::Answer state) {
    SKeyboardFocus focus;
    focus.State = state;
    return focus;
}

// kOther is used only where two pages share a tab title, so that the chosen URL shows which page
// won.
const QString kBank = u"https://bank.example/login"_s;
const QString kMail = u"https://mail.example/"_s;
const QString kOther = u"https://other.example/"_s;

// The window system's focused window decides first: its class must be a browser's and its title
// must name exactly one reported page. The add-on's Focused flag breaks ties, and it stands alone
// only when the window system cannot tell.
TEST(PageWithKeyboardFocus, OnlyTheBrowserWindowShowingThePageGetsIt) {
    // The add-on's usual answer: Bank's tab in the browser's focused window, Mail in another.
    const std::vector<SBrowserPage> usual = {Page(kBank, u"Bank login"_s, true),
                                             Page(kMail, u"Mail"_s)};
    struct Case {
        const char* name;
        std::vector<SBrowserPage> pages;
        SKeyboardFocus focus;
        // An empty expected value also covers a page whose URL is empty, so no case here uses one.
        QString expected; // the chosen page's URL; empty: none
    };
    // Trace of the first four cases: "Bank login - Chromium" begins with Bank's tab title, so Bank
    // is chosen. Under XTerm's class the same title gives nothing. "Mail - Chromium" picks Mail
    // even though the add-on reports Bank as focused. In the Unknown cases the add-on's flag
    // decides only if exactly one page carries it, so none or two flagged pages give no page.
    const Case cases[] = {
        {"the browser window of the focused page", usual,
         FocusOn(u"Chromium"_s, u"Bank login - Chromium"_s, u"chromium"_s), kBank},
        {"a text editor has the keyboard",
         usual,
         FocusOn(u"Gedit"_s, u"notes.txt - gedit"_s, u"gedit"_s),
         {}},
        {"another program with a browser's title",
         usual,
         FocusOn(u"XTerm"_s, u"Bank login - Chromium"_s, u"xterm"_s),
         {}},
        {"the browser window of another page", usual,
         FocusOn(u"Chromium"_s, u"Mail - Chromium"_s, u"chromium"_s), kMail},
        {"a browser window whose page was not reported",
         usual,
         FocusOn(u"Chromium"_s, u"News - Chromium"_s, u"chromium"_s),
         {}},
        {"a browser window without a title", usual, FocusOn(u"Chromium"_s, {}, u"chromium"_s), {}},
        {"no page reported", {}, FocusOn(u"Chromium"_s, u"Bank login - Chromium"_s), {}},
        {"no window has the keyboard", usual, Answer(SKeyboardFocus::Answer::NoWindow), {}},
        {"the window system cannot tell: the add-on's focused page", usual,
         Answer(SKeyboardFocus::Answer::Unknown), kBank},
        {"the window system cannot tell, no page focused",
         {Page(kBank, u"Bank login"_s), Page(kMail, u"Mail"_s)},
         Answer(SKeyboardFocus::Answer::Unknown),
         {}},
        {"the window system cannot tell, two browsers each with a focused page",
         {Page(kBank, u"Bank login"_s, true), Page(kMail, u"Mail"_s, true)},
         Answer(SKeyboardFocus::Answer::Unknown),
         {}},
        // Firefox reports its windows' titles: they are compared whole.
        {"the window title the add-on reports",
         {Page(kBank, u"Bank"_s, false, u"Bank — Mozilla Firefox"_s),
          Page(kMail, u"Mail"_s, true, u"Mail — Mozilla Firefox"_s)},
         FocusOn(u"firefox"_s, u"Bank — Mozilla Firefox"_s, u"Navigator"_s),
         kBank},
        {"a reported window title wins over a tab title that begins the window's",
         {Page(kBank, u"Bank"_s, true), Page(kMail, u"Mail"_s, false, u"Bank - Firefox"_s)},
         FocusOn(u"firefox"_s, u"Bank - Firefox"_s, u"Navigator"_s),
         kMail},
        {"a reported window title that differs is no match",
         {Page(kBank, u"Bank"_s, true, u"Bank - Firefox (Private)"_s)},
         FocusOn(u"firefox"_s, u"Bank - Firefox"_s, u"Navigator"_s),
         {}},
        // Two windows with the same title: the browser's focused one decides, if it alone does.
        {"same titles, one reported focused",
         {Page(kOther, u"Sign in"_s), Page(kBank, u"Sign in"_s, true)},
         FocusOn(u"Chromium"_s, u"Sign in - Chromium"_s),
         kBank},
        {"same titles, none reported focused",
         {Page(kOther, u"Sign in"_s), Page(kBank, u"Sign in"_s)},
         FocusOn(u"Chromium"_s, u"Sign in - Chromium"_s),
         {}},
        {"same titles and the same page",
         {Page(kBank, u"Sign in"_s), Page(kBank, u"Sign in"_s)},
         FocusOn(u"Chromium"_s, u"Sign in - Chromium"_s),
         kBank},
    };
    // SCOPED_TRACE puts the case name on each failure. A missing page is compared as an empty URL.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SBrowserPage> page = PageWithKeyboardFocus(c.pages, c.focus);
        EXPECT_EQ(page ? page->Url : QString(), c.expected);
    }
}

// PagesOfWindowTitle returns pointers into the list. Pages whose reported window title equals the
// whole title come first, then pages whose tab title begins it.
TEST(PagesOfWindowTitle, ExactWindowTitlesFirstThenTabTitlesThatBeginIt) {
    const std::vector<SBrowserPage> pages = {Page(kBank, u"Bank"_s),
                                             Page(kMail, u"Mail"_s, false, u"Mail - Firefox"_s),
                                             Page(kOther, u"Ban"_s), Page(kOther, u""_s)};
    // The URLs are gathered in the order they are returned, so the checks below test the order as
    // well as the set.
    const auto urls = [&](const QString& title) {
        QStringList found;
        for (const SBrowserPage* page : PagesOfWindowTitle(pages, title))
            found << page->Url;
        return found;
    };
    EXPECT_EQ(urls(u"Mail - Firefox"_s), QStringList{kMail});
    // Both "Bank" and "Ban" begin "Bank - Chromium", and they come back in list order. The page
    // with an empty tab title is not counted, even though an empty string begins every title.
    EXPECT_EQ(urls(u"Bank - Chromium"_s), (QStringList{kBank, kOther}));
    // "Mail" finds nothing: the Mail page carries the window title "Mail - Firefox", which is not
    // equal to "Mail", and the tab title alone does not match here.
    EXPECT_EQ(urls(u"Mail"_s), QStringList{});
    // An empty window title matches no page, not even the one whose tab title is empty.
    EXPECT_EQ(urls(QString()), QStringList{});
}

// --- the X11 keyboard focus ---

class X11KeyboardFocusTest : public testing::Test {
protected:
    // The test is skipped when Xvfb is missing, so no X11 test needs a real desktop. The
    // window-making helpers use the first screen's root.
    void SetUp() override {
        desktoptest::EnsureApp();
        if (!desktoptest::XvfbInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        server = std::make_unique<desktoptest::Xvfb>();
        ASSERT_FALSE(server->Display().isEmpty());
        c = xcb_connect(server->Display().constData(), nullptr);
        ASSERT_EQ(xcb_connection_has_error(c), 0);
        screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    }
    // c is still null when SetUp skipped or stopped before connecting, so there is nothing to
    // disconnect.
    void TearDown() override {
        if (c)
            xcb_disconnect(c);
    }

    // A mapped window; a class and a title only when given.
    xcb_window_t Make(xcb_window_t parent, const char* instance, const char* cls, const char* title,
                      std::int16_t x = 0) {
        // Each window is 100 by 100 at y 0. The test places its top-level windows at x 0, 200 and
        // 400, so the pointer positions used below each fall inside at most one of them.
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, parent, x, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        if (cls) {
            // WM_CLASS is the instance name and then the class name, each ended by a NUL. The NULs
            // survive because std::string counts them in size().
            const std::string wmClass = std::string(instance) + '\0' + cls + '\0';
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                                std::uint32_t(wmClass.size()), wmClass.data());
        }
        // The title is written as WM_NAME in the STRING type, without a trailing NUL.
        if (title)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                                std::uint32_t(std::strlen(title)), title);
        xcb_map_window(c, w);
        return w;
    }
    // The get_input_focus round trip makes the server handle the focus change before the source
    // under test asks for the focus. The reply is only freed.
    void Focus(xcb_window_t w) {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    std::unique_ptr<desktoptest::Xvfb> server;
    // This is the test's own connection. CX11KeyboardFocus opens the display by name.
    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;
};

// A focused window without WM_CLASS is resolved to the nearest window that has one. The search
// goes up to an ancestor, as with the toolkit's inner window, or down to a child, as with the
// manager's frame.
TEST_F(X11KeyboardFocusTest, TheFocusedWindowIsTakenUpOrDownToItsClientWindow) {
    const xcb_window_t browser = Make(screen->root, "chromium", "Chromium", "Bank - Chromium");
    // A toolkit's inner window without a class of its own.
    const xcb_window_t inner = Make(browser, nullptr, nullptr, nullptr);
    // A window manager's frame (no class) around a client, as a reparenting manager has it.
    const xcb_window_t frame = Make(screen->root, nullptr, nullptr, nullptr, 200);
    // The client sits inside the frame at x 200, which is where the pointer is later moved.
    const xcb_window_t client = Make(frame, "gedit", "Gedit", "notes.txt - gedit");
    // A window without any class, nowhere inside.
    const xcb_window_t bare = Make(screen->root, nullptr, nullptr, "bare", 400);

    struct Case {
        const char* name;
        xcb_window_t focus;
        SKeyboardFocus::Answer state;
        xcb_window_t id;
        QString title, cls, instance;
    };
    // A window that has a title but no class, with no classed window above or below it, is
    // reported itself with an empty class and instance. Focus on XCB_NONE gives NoWindow with id
    // 0.
    const Case cases[] = {
        {"the browser window itself", browser, SKeyboardFocus::Answer::Window, browser,
         u"Bank - Chromium"_s, u"Chromium"_s, u"chromium"_s},
        {"an inner window of the browser", inner, SKeyboardFocus::Answer::Window, browser,
         u"Bank - Chromium"_s, u"Chromium"_s, u"chromium"_s},
        {"a frame of another program", frame, SKeyboardFocus::Answer::Window, client,
         u"notes.txt - gedit"_s, u"Gedit"_s, u"gedit"_s},
        {"a window without a class", bare, SKeyboardFocus::Answer::Window, bare, u"bare"_s, {}, {}},
        {"no focus", XCB_NONE, SKeyboardFocus::Answer::NoWindow, 0, {}, {}, {}},
    };
    CX11KeyboardFocus source(server->Display());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Focus(k.focus);
        const SKeyboardFocus focus = source.KeyboardFocus();
        EXPECT_EQ(focus.State, k.state);
        EXPECT_EQ(focus.Window.Id, k.id);
        EXPECT_EQ(focus.Window.Title, k.title);
        EXPECT_EQ(focus.Window.ClassName, k.cls);
        EXPECT_EQ(focus.Window.InstanceName, k.instance);
    }

    // The focus following the pointer: the window under it.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                        XCB_CURRENT_TIME);
    // With PointerRoot focus the keys go to the window under the pointer. Point (250, 50) lies in
    // the frame spanning x 200 to 300, which resolves to the gedit client.
    xcb_warp_pointer(c, XCB_NONE, screen->root, 0, 0, 0, 0, 250, 50);
    // This round trip makes sure the pointer move is done before the source asks for the focus.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    SKeyboardFocus focus = source.KeyboardFocus();
    EXPECT_EQ(focus.State, SKeyboardFocus::Answer::Window);
    EXPECT_EQ(focus.Window.Id, client);
    // Point (50, 50) lies in the browser's own window, spanning x 0 to 100.
    xcb_warp_pointer(c, XCB_NONE, screen->root, 0, 0, 0, 0, 50, 50);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    focus = source.KeyboardFocus();
    EXPECT_EQ(focus.Window.Id, browser);
    // Over the bare root: no window gets the keys.
    xcb_warp_pointer(c, XCB_NONE, screen->root, 0, 0, 0, 0, 900, 700);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    EXPECT_EQ(source.KeyboardFocus().State, SKeyboardFocus::Answer::NoWindow);
}

TEST(X11FocusWithoutDisplay, TheAnswerIsUnknown) {
    // No server is expected on this display. Failing to connect gives Unknown, not NoWindow, so
    // the caller falls back to the add-on's focused page.
    CX11KeyboardFocus source(QByteArrayLiteral(":9876"));
    EXPECT_EQ(source.KeyboardFocus().State, SKeyboardFocus::Answer::Unknown);
}

} // namespace
