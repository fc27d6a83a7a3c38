// The bookmark launcher: the argument vectors per browser and mode, URLs that must reach the
// browser untouched or not at all, visits, the big-open question, waits and fallbacks.

#include "BrowserFakes.h"

#include "app/OptionsSheet.h"
#include "common/DateTime.h"
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kUrl = QStringLiteral("https://example.org/a?b=1&c=2");

// Each test gets fresh options, environment, host, prompter and folder. The catalogue is rebuilt
// by every Launcher call, so option or PATH changes made between two calls reach the next
// launcher.
class LauncherTest : public testing::Test {
protected:
    LauncherTest() {
        // Off so that lists of bookmarks open without a question; only ManyBookmarksAskFirst turns
        // it on.
        options.AskBigOpen = false;
        // Ids 1 to 17 get the location "/b/<id>", which the expected programs match. 12 is skipped
        // because the catalogue gives it no name or setting, and 0 stays unset so it comes from
        // the desktop's default browser.
        for (int id = 1; id <= 17; ++id)
            if (id != 12)
                options.BrowserPaths[id] = QStringLiteral("/b/%1").arg(id);
        // Only xdg-open is on PATH and no default browser is set, so id 0 and file URLs both end
        // at /usr/bin/xdg-open.
        env.onPath = {{"xdg-open", "/usr/bin/xdg-open"}};
        prompter.answerOkWhenEmpty = true;
    }

    // Names run b0, b1 and so on from the folder's size, so each bookmark differs. Browser -1
    // leaves the choice to the options' preferred browser, as ResolveBrowser shows in the
    // default-browser test.
    CBookmark* Add(const QString& url, int browser = -1) {
        auto* b = new CBookmark(url, QStringLiteral("b%1").arg(folder.Bookmarks.size()));
        b->Browser = browser;
        folder.AddBookmark(b);
        return b;
    }

    // Browser -1 keeps UseOverride off, so each bookmark's own browser decides. Any other value
    // forces that browser for every bookmark this launcher opens, except file URLs, which go to
    // xdg-open.
    std::unique_ptr<CBookmarkLauncher> Launcher(int browser, int mode) {
        catalogue = std::make_unique<CBrowserCatalogue>(&options, nullptr, env);
        auto l = std::make_unique<CBookmarkLauncher>(*catalogue, host, &prompter, nullptr);
        if (browser != -1) {
            l->UseOverride = true;
            l->Browser = browser;
        }
        l->Mode = mode;
        return l;
    }

    COptionsValues options;
    FakeBrowserEnvironment env;
    RecordingLauncherHost host;
    ScriptedPrompter prompter;
    std::unique_ptr<CBrowserCatalogue> catalogue;
    CFolder folder{QStringLiteral("F")};
};

// Chromium-based ids 8, 13, 14, 15 and 16 take only --new-window, in mode 1. Ids 7 and 17 also
// take --new-tab in mode 2, and Opera, id 4, takes --new-window. Ids 1, 5, 6 and 10 get no switch
// in the modes listed.
TEST_F(LauncherTest, ArgumentVectorsPerBrowserAndMode) {
    const struct {
        int browser;
        int mode;
        const char* program;
        QStringList args; // the URL is appended
    } cases[] = {
        {8, 0, "/b/8", {}},
        {8, 1, "/b/8", {"--new-window"}},
        {8, 2, "/b/8", {}},
        {13, 1, "/b/13", {"--new-window"}},
        {14, 0, "/b/14", {}},
        {15, 1, "/b/15", {"--new-window"}},
        {16, 2, "/b/16", {}},
        {4, 0, "/b/4", {}},
        {4, 1, "/b/4", {"--new-window"}},
        {7, 0, "/b/7", {}},
        {7, 1, "/b/7", {"--new-window"}},
        {7, 2, "/b/7", {"--new-tab"}},
        {17, 1, "/b/17", {"--new-window"}},
        {17, 2, "/b/17", {"--new-tab"}},
        {1, 0, "/b/1", {}},
        {1, 1, "/b/1", {}},
        {5, 1, "/b/5", {}},
        {10, 2, "/b/10", {}},
        {6, 1, "/b/6", {}},
        {0, 1, "/usr/bin/xdg-open", {}}, // no default browser recognised
    };
    CBookmark* b = Add(kUrl);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.browser << " mode " << c.mode);
        // Cleared per case so that index 0 is this case's only start.
        host.starts.clear();
        auto l = Launcher(c.browser, c.mode);
        ASSERT_TRUE(l->OpenBookmark(b));
        ASSERT_EQ(host.starts.size(), 1u);
        EXPECT_EQ(host.starts[0].program, QLatin1String(c.program));
        // The URL always goes last, as its own argument after any switch.
        EXPECT_EQ(host.starts[0].args, c.args + QStringList{kUrl});
    }
    // No case may raise a prompt: nothing is refused and AskBigOpen is off.
    EXPECT_TRUE(prompter.asked.empty());
}

// The desktop entry name google-chrome.desktop is recognised as id 8, so its Exec program is
// started with Chrome's --new-window rather than through plain xdg-open.
TEST_F(LauncherTest, TheDefaultBrowserRecognisedTakesItsOwnSwitches) {
    env.defaultBrowser = QStringLiteral("google-chrome.desktop");
    env.AddDesktopEntry(QStringLiteral("google-chrome.desktop"),
                        "[Desktop Entry]\nExec=/opt/google/chrome/google-chrome %U\n");
    // With id 8's stored location gone and PrefBrowser 0, the program can only come from the
    // desktop entry's Exec line.
    options.BrowserPaths.erase(8);
    options.PrefBrowser = 0;
    CBookmark* b = Add(kUrl); // its own choice: the preferred browser, the default
    auto l = Launcher(-1, CBookmarkLauncher::NewWindow);
    EXPECT_EQ(l->ResolveBrowser(*b), 8);
    ASSERT_TRUE(l->OpenBookmark(b));
    ASSERT_EQ(host.starts.size(), 1u);
    EXPECT_EQ(host.starts[0].program, QStringLiteral("/opt/google/chrome/google-chrome"));
    EXPECT_EQ(host.starts[0].args, (QStringList{"--new-window", kUrl}));
}

// Each URL is passed as one argv element with no shell in between, so quotes, ';', $(), backticks,
// '|' and a newline arrive as written. A URL starting with '-' would read as a switch: ids 8 and
// 13 put "--" before it, while ids 7, 17, 10 and xdg-open refuse it. An empty URL is refused too.
TEST_F(LauncherTest, AUrlReachesTheBrowserAsOneUntouchedArgumentOrIsRefused) {
    const struct {
        const char* url;
        int browser;
        QStringList args; // empty: refused
    } cases[] = {
        {"https://e.org/a b \"c\" 'd'; rm -rf ~; $(id) `id` |x &y",
         8,
         {"https://e.org/a b \"c\" 'd'; rm -rf ~; $(id) `id` |x &y"}},
        {"https://e.org/$(touch /tmp/x)", 7, {"https://e.org/$(touch /tmp/x)"}},
        {"https://e.org/\n--new-window", 0, {"https://e.org/\n--new-window"}},
        {"--user-data-dir=/tmp/evil", 8, {"--", "--user-data-dir=/tmp/evil"}},
        {"-new-instance", 13, {"--", "-new-instance"}},
        {"-P evil", 7, {}},
        {"--new-tab", 17, {}},
        {"-x", 0, {}},  // xdg-open takes no "--"
        {"-x", 10, {}}, // a program of unknown switches
        {"", 8, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        host.starts.clear();
        prompter.asked.clear();
        // A new bookmark per case, so a refused one can be checked for zero visits.
        CBookmark* b = Add(QString::fromUtf8(c.url));
        auto l = Launcher(c.browser, CBookmarkLauncher::SameWindow);
        const bool opened = l->OpenBookmark(b);
        EXPECT_EQ(opened, !c.args.isEmpty());
        if (c.args.isEmpty()) {
            EXPECT_TRUE(host.starts.empty());
            ASSERT_EQ(prompter.asked.size(), 1u);
            // A refusal starts nothing, shows message 140 once and counts no visit.
            EXPECT_EQ(prompter.asked[0].messageId, 140);
            EXPECT_EQ(b->Visits, 0);
        } else {
            ASSERT_EQ(host.starts.size(), 1u);
            EXPECT_EQ(host.starts[0].args, c.args);
        }
    }
    // A NUL character cannot travel in an argument: refused.
    CBookmark* b = Add(QStringLiteral("https://e.org/") + QChar(0) + QStringLiteral("x"));
    host.starts.clear();
    EXPECT_FALSE(Launcher(8, 0)->OpenBookmark(b));
    EXPECT_TRUE(host.starts.empty());
}

// The scheme matches in upper case too. Both the bookmark's browser 8 and the override 7 are
// passed over, and the new-window mode adds no switch for xdg-open.
TEST_F(LauncherTest, FileUrlsGoThroughXdgOpenWhateverTheBrowser) {
    CBookmark* b = Add(QStringLiteral("FILE:///home/u/notes.txt"), 8);
    auto l = Launcher(7, CBookmarkLauncher::NewWindow);
    ASSERT_TRUE(l->OpenBookmark(b));
    ASSERT_EQ(host.starts.size(), 1u);
    EXPECT_EQ(host.starts[0].program, QStringLiteral("/usr/bin/xdg-open"));
    EXPECT_EQ(host.starts[0].args, QStringList{"FILE:///home/u/notes.txt"});

    // Without xdg-open the file cannot open, and no browser is started instead.
    env.onPath.clear();
    host.starts.clear();
    // This Launcher call builds a new catalogue, so it sees the emptied PATH.
    EXPECT_FALSE(Launcher(7, 0)->OpenBookmark(b));
    EXPECT_TRUE(host.starts.empty());
    // back() because the prompter's record was not cleared; the newest prompt is this refusal.
    EXPECT_EQ(prompter.asked.back().messageId, 140);
}

// A start that succeeds adds one to Visits and sets LastVisit to the current time. It then raises
// BookmarkVisited before BookmarkChanged, each carrying this bookmark.
TEST_F(LauncherTest, ASuccessfulOpenCountsAVisitAndTellsTheFolder) {
    CBookmark* b = Add(kUrl, 8);
    b->Visits = 2;
    std::vector<std::string> signals;
    folder.BookmarkVisited.connect([&](CFolder*, CBookmarkEventArgs& a) {
        signals.push_back(a.Bookmark == b ? "visited" : "?");
    });
    folder.BookmarkChanged.connect([&](CFolder*, CBookmarkEventArgs& a) {
        signals.push_back(a.Bookmark == b ? "changed" : "?");
    });
    // LastVisit is checked only against clock readings taken around the call, compared as OLE date
    // values.
    const double before = COleDateTime::GetCurrentTime().GetValue();
    // Launcher(-1, 0) leaves the choice to the bookmark's own browser 8.
    ASSERT_TRUE(Launcher(-1, 0)->OpenBookmark(b));
    const double after = COleDateTime::GetCurrentTime().GetValue();
    EXPECT_EQ(b->Visits, 3);
    EXPECT_GE(b->LastVisit.GetValue(), before);
    EXPECT_LE(b->LastVisit.GetValue(), after);
    EXPECT_EQ(signals, (std::vector<std::string>{"visited", "changed"}));

    // A failed start counts nothing.
    host.startSucceeds = false;
    EXPECT_FALSE(Launcher(-1, 0)->OpenBookmark(b));
    EXPECT_EQ(b->Visits, 3);
    EXPECT_EQ(signals.size(), 2u);
}

// host.minimized counts minimize requests. It stays at none with MinOnOpenBM off, rises by one for
// each successful open with it on, and does not change when the start fails.
TEST_F(LauncherTest, MinimizesTheWindowAfterAnOpenWhenSet) {
    CBookmark* b = Add(kUrl, 8);
    Launcher(-1, 0)->OpenBookmark(b);
    EXPECT_EQ(host.minimized, 0);
    options.MinOnOpenBM = true;
    Launcher(-1, 0)->OpenBookmark(b);
    EXPECT_EQ(host.minimized, 1);
    host.startSucceeds = false;
    Launcher(-1, 0)->OpenBookmark(b);
    EXPECT_EQ(host.minimized, 1);
}

// With AskBigOpenVal 6, five bookmarks open without asking, while six ask once with message 214
// and the count in the text. Answering No opens nothing and makes Launch return false; Yes opens
// all six.
TEST_F(LauncherTest, ManyBookmarksAskFirst) {
    options.AskBigOpen = true;
    options.AskBigOpenVal = 6;
    const struct {
        int count;
        std::optional<PromptAnswer> answer;
        std::size_t started;
    } cases[] = {{5, std::nullopt, 5}, {6, PromptAnswer::No, 0}, {6, PromptAnswer::Yes, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        host.starts.clear();
        prompter.asked.clear();
        if (c.answer)
            prompter.Then(*c.answer);
        auto l = Launcher(8, 0);
        for (int i = 0; i < c.count; ++i)
            l->Bookmarks << Add(kUrl);
        EXPECT_EQ(l->Launch(), c.started > 0);
        EXPECT_EQ(host.starts.size(), c.started);
        ASSERT_EQ(prompter.asked.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(prompter.asked[0].messageId, 214);
            EXPECT_EQ(prompter.asked[0].text,
                      QStringLiteral("Are you sure you want to open 6 bookmarks?"));
        }
    }
}

// The first bookmark uses the launcher's mode. Each later one opens with --new-tab after a 1000 ms
// wait, so three bookmarks give two waits.
TEST_F(LauncherTest, LaterBookmarksOpenInNewTabsAfterPauses) {
    auto l = Launcher(7, CBookmarkLauncher::NewWindow);
    l->Bookmarks = {Add(kUrl), Add(kUrl + "2"), Add(kUrl + "3")};
    ASSERT_TRUE(l->Launch());
    ASSERT_EQ(host.starts.size(), 3u);
    EXPECT_EQ(host.starts[0].args, (QStringList{"--new-window", kUrl}));
    EXPECT_EQ(host.starts[1].args, (QStringList{"--new-tab", kUrl + "2"}));
    EXPECT_EQ(host.starts[2].args, (QStringList{"--new-tab", kUrl + "3"}));
    EXPECT_EQ(host.waits, (std::vector<int>{1000, 1000}));

    // Opera gets time to start after the first.
    host.starts.clear();
    host.waits.clear();
    auto opera = Launcher(4, 0);
    opera->Bookmarks = {Add(kUrl), Add(kUrl), Add(kUrl)};
    ASSERT_TRUE(opera->Launch());
    // For Opera a 3000 ms wait comes first, so three bookmarks give three waits.
    EXPECT_EQ(host.waits, (std::vector<int>{3000, 1000, 1000}));
    EXPECT_EQ(host.starts.size(), 3u);
}

// Erasing id 9's location makes the second bookmark fail. The first is started, one message 140 is
// shown, and the third is neither started nor counted.
TEST_F(LauncherTest, TheFirstFailureStopsTheListWithOneMessage) {
    options.BrowserPaths.erase(9);
    auto l = Launcher(-1, 0);
    l->Bookmarks = {Add(kUrl, 8), Add(kUrl, 9), Add(kUrl, 8)};
    EXPECT_FALSE(l->Launch());
    EXPECT_EQ(host.starts.size(), 1u);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].messageId, 140);
    EXPECT_EQ(l->Bookmarks[2]->Visits, 0);
    EXPECT_TRUE(Launcher(-1, 0)->Launch()) << "an empty list opens nothing and succeeds";
}

// Command ids map to a browser, a mode and whether the whole folder opens, where browser -1 leaves
// each bookmark's own choice. An id not in the table gives nullptr, and CommandBrowser answers
// also for ids this table does not check, such as 32876 with 5.
TEST_F(LauncherTest, CommandTable) {
    const struct {
        int command;
        int browser;
        int mode;
        bool whole;
    } cases[] = {{32785, -1, -1, false}, {32786, -1, 1, false}, {33532, -1, 2, false},
                 {32923, -1, 2, true},   {32845, 0, 0, false},  {32870, 0, 1, false},
                 {32884, 0, 2, false},   {32883, 8, 1, false},  {32879, 8, 0, false},
                 {32885, 7, 2, false},   {32886, 11, 0, false}, {32887, 13, 0, false},
                 {32891, 17, 0, false}};
    for (const auto& c : cases) {
        const SLaunchCommand* found = CBookmarkLauncher::Command(c.command);
        ASSERT_NE(found, nullptr) << c.command;
        EXPECT_EQ(found->Browser, c.browser) << c.command;
        EXPECT_EQ(found->Mode, c.mode) << c.command;
        EXPECT_EQ(found->WholeFolder, c.whole) << c.command;
    }
    EXPECT_EQ(CBookmarkLauncher::Command(32900), nullptr);
    EXPECT_EQ(CBookmarkLauncher::CommandBrowser(32785), -1);
    EXPECT_EQ(CBookmarkLauncher::CommandBrowser(32876), 5);
}

} // namespace
