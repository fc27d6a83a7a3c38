/*
 * Tests CAddBookmarkRequests, which gathers pages from browsers or from text into a CGrabURLs
 * collection and hands it to the add-bookmark UI. The fixture wires a new bookmark document
 * holding one known URL, fake page and window sources, a scripted prompter and FakeUi into
 * SetServices. The requests then decide between showing the chooser, going straight to the add
 * dialog, or prompting a message. CGrabURLs itself is checked for ticking unknown URLs, merging
 * duplicates and keeping order at scale, and CAddUrlsShellCommand is driven through Target so its
 * parsed pairs reach AddUrlPairs.
 */
#include "browsers/AddBookmarkRequests.h"

#include "app/ShellCommand.h"
#include "browsers/BrowserPageSource.h"
#include "browsers/BrowserWindowList.h"
#include "common/StringTable.h"
#include "store/BookmarkDocument.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Returns the scripted lists unchanged; ActivePages and AllPages are independent, so a case can
// make the two disagree.
class FakePages : public IBrowserPageSource {
public:
    std::vector<SBrowserPage> active;
    std::vector<SBrowserPage> all;
    std::vector<SBrowserPage> ActivePages() override { return active; }
    std::vector<SBrowserPage> AllPages() override { return all; }
};

class FakeWindows : public IBrowserWindowSource {
public:
    std::vector<SBrowserWindowInfo> windows; // bottom-most first
    std::vector<SBrowserWindowInfo> VisibleTopLevelWindows() override { return windows; }
};

// What the UI was offered, reduced to comparable values; the defaulted == lets whole lists be
// compared with EXPECT_EQ.
struct Offered {
    QString url;
    QString title;
    bool chosen;
    bool operator==(const Offered&) const = default;
};

// Copies the items in the collection's own order, so a comparison checks both content and order.
std::vector<Offered> Of(const CGrabURLs& urls) {
    std::vector<Offered> out;
    for (const CGrabURLs::Item& item : urls.Items())
        out.push_back({item.Url, item.Title, item.Chosen});
    return out;
}

// Records what the requests show; the chooser answers as scripted.
class FakeUi : public IAddBookmarkUi {
public:
    // Scripted result of ChooseUrls; false acts as Cancel.
    bool chooserAnswer = true;
    // While true, ChooserTakesOver claims every new collection, as a chooser already on screen
    // would.
    bool chooserOpen = false;
    int broughtForward = 0;
    std::vector<std::vector<Offered>> chooserShown;
    std::vector<std::vector<Offered>> addDialogShown;
    std::unique_ptr<CGrabURLs> takenOver;

    void BringToFront() override { ++broughtForward; }
    // An open chooser takes ownership by moving out of urls, leaving the caller's pointer empty; a
    // closed one returns false and leaves urls alone.
    bool ChooserTakesOver(std::unique_ptr<CGrabURLs>& urls) override {
        if (!chooserOpen)
            return false;
        takenOver = std::move(urls);
        return true;
    }
    // Records what was offered before answering, so even a cancelled chooser leaves a trace.
    bool ChooseUrls(std::unique_ptr<CGrabURLs>& urls) override {
        chooserShown.push_back(Of(*urls));
        return chooserAnswer;
    }
    void AddChosen(CGrabURLs& urls) override { addDialogShown.push_back(Of(urls)); }
};

// Forwards the add-URLs command's pairs as the main window does.
class Target : public IAddUrlsTarget {
public:
    explicit Target(CAddBookmarkRequests& r) : requests(r) {}
    void BringToFront() override {}
    // The add-URLs shell command calls AddUrls with its parsed pairs, and forwarding them to
    // AddUrlPairs runs the same request path the main window would.
    void AddUrls(const std::vector<UrlListText::Pair>& pairs) override {
        requests.AddUrlPairs(pairs);
    }
    CAddBookmarkRequests& requests;
};

struct Fixture {
    Fixture() {
        doc.NewFile();
        doc.CurrentFolder()->AddBookmark(new CBookmark(u"http://known.example/"_s, u"Known"_s));
        // Services in order: URL index, page source, window source, prompter, UI; requests is
        // declared last, so it is destroyed before the members it points to.
        requests.SetServices({&doc.Urls(), &pages, &windows, &prompter, &ui});
    }
    CBookmarkDocument doc;
    FakePages pages;
    FakeWindows windows;
    ScriptedPrompter prompter;
    FakeUi ui;
    CAddBookmarkRequests requests{{}};
};

// Arguments come as class then title, while the struct takes title before class.
SBrowserWindowInfo Win(unsigned long id, const char* cls, const char* title) {
    return {id, QString::fromUtf8(title), QString::fromUtf8(cls), {}};
}

} // namespace

// MakeItem gives no item for an empty URL and otherwise ticks an item only when the URL index has
// no exact match.
TEST(GrabURLs, MakeItemTicksWhatIsNotBookmarked) {
    Fixture f;
    ASSERT_NE(f.doc.Urls().Lookup(u"http://known.example/"_s), nullptr);
    CGrabURLs urls(&f.doc.Urls());
    struct Case {
        const char* name;
        QString url;
        bool made;
        bool chosen;
    };
    const Case cases[] = {
        {"empty URL gives no item", u""_s, false, false},
        {"new URL is ticked", u"http://new.example/"_s, true, true},
        {"bookmarked URL is not", u"http://known.example/"_s, true, false},
        {"the index compares exactly", u"http://KNOWN.example/"_s, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = urls.MakeItem(c.url, u"T"_s);
        ASSERT_EQ(item.has_value(), c.made);
        if (item) {
            EXPECT_EQ(item->Chosen, c.chosen);
            EXPECT_EQ(item->Url, c.url);
            EXPECT_EQ(item->Title, u"T"_s);
        }
    }
    // The same URL twice gives one item; the later one wins.
    urls.AddMade(u"http://a/"_s, u"First"_s);
    urls.AddMade(u"http://b/"_s, u"B"_s);
    urls.AddMade(u"http://a/"_s, u"Second"_s);
    EXPECT_EQ(Of(urls), (std::vector<Offered>{{u"http://a/"_s, u"Second"_s, true},
                                              {u"http://b/"_s, u"B"_s, true}}));
}

// A large collection keeps its first-seen order, one item per URL with the last title, also
// after Clear; collecting it takes a moment (a comparison with every earlier item would take
// minutes).
TEST(GrabURLs, ALargeCollectionKeepsOrderAndOneItemPerUrl) {
    CGrabURLs urls;
    constexpr int kDistinct = 100000;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The second round after Clear must end with the same count and titles as the first, so
        // nothing seen before Clear may count as a repeat.
        urls.Clear();
        for (int i = 0; i < kDistinct; ++i)
            urls.AddMade(u"http://h%1.example/"_s.arg(i), u"first %1"_s.arg(i));
        // Every tenth URL again, from the end backwards.
        for (int i = kDistinct - 1; i >= 0; i -= 10)
            urls.AddMade(u"http://h%1.example/"_s.arg(i), u"again %1"_s.arg(i));
        // The second pass hits i = 99999, 99989, down to 9, all already present, so the count
        // stays at 100000.
        ASSERT_EQ(urls.Count(), kDistinct);
        for (const int i : {0, 1, 9, 12345, kDistinct - 1}) {
            const CGrabURLs::Item& item = urls.Items()[std::size_t(i)];
            EXPECT_EQ(item.Url, u"http://h%1.example/"_s.arg(i));
            // Item i was retitled when 99999 - i is a multiple of ten: for i = 9 that is 99990, so
            // "again 9"; for i = 12345 it is 87654, so "first 12345"; i = 0 and 1 keep their first
            // titles.
            EXPECT_EQ(item.Title,
                      ((kDistinct - 1 - i) % 10 == 0 ? u"again %1"_s : u"first %1"_s).arg(i));
        }
    }
    // A copy goes on finding the URLs it holds.
    CGrabURLs copy = urls;
    copy.AddMade(u"http://h7.example/"_s, u"copied"_s);
    EXPECT_EQ(copy.Count(), kDistinct);
    EXPECT_EQ(copy.Items()[7].Title, u"copied"_s);
    EXPECT_EQ(urls.Items()[7].Title, u"first 7"_s);
}

// AddFromBrowsers(false) looks for a single page in the topmost browser window and in the browser
// windows below it. It falls back to all browsers through the chooser when no window on screen
// gives a page.
TEST(AddFromBrowsers, ActiveBrowserFallsThroughToTheNextWindowThenToAllBrowsers) {
    struct Case {
        const char* name;
        std::vector<SBrowserPage> active;
        std::vector<SBrowserPage> all;
        bool chooser;
        std::vector<Offered> offered;
    };
    // Window 2 is topmost but has a terminal class, so browser windows are told apart by class,
    // not by the title they show.
    const std::vector<SBrowserWindowInfo> windows = {
        Win(1, "Chromium", "Lower - Chromium"),
        Win(2, "XTerm", "Top - Mozilla Firefox"), // topmost, but not a browser
        Win(3, "firefox", "Upper - Mozilla Firefox"),
    };
    // Window 3 is the topmost browser window, with no page known: window 1 supplies it.
    const Case cases[] = {
        {"the topmost browser window's page",
         {{u"http://upper/"_s, u"Upper"_s, u"Upper - Mozilla Firefox"_s, true},
          {u"http://lower/"_s, u"Lower"_s, u"Lower - Chromium"_s, false}},
         {},
         false,
         {{u"http://upper/"_s, u"Upper"_s, true}}},
        {"the next window below when the topmost reports nothing",
         {{u"http://lower/"_s, u"Lower"_s, u"Lower - Chromium"_s, false}},
         {},
         false,
         {{u"http://lower/"_s, u"Lower"_s, true}}},
        {"a page matched by its tab title",
         {{u"http://lower/"_s, u"Lower"_s, QString(), false}},
         {},
         false,
         {{u"http://lower/"_s, u"Lower"_s, true}}},
        {"a bookmarked page alone is ticked",
         {{u"http://known.example/"_s, u"Known"_s, u"Lower - Chromium"_s, false}},
         {},
         false,
         {{u"http://known.example/"_s, u"Known"_s, true}}},
        {"no window reports a page: all browsers",
         {{u"http://elsewhere/"_s, u"E"_s, u"Not on screen"_s, true}},
         {{u"http://t1/"_s, u"T1"_s, u"W"_s, false},
          {u"http://known.example/"_s, u"K"_s, u"W"_s, false}},
         true,
         {{u"http://t1/"_s, u"T1"_s, true}, {u"http://known.example/"_s, u"K"_s, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.windows.windows = windows;
        f.pages.active = c.active;
        f.pages.all = c.all;
        f.requests.AddFromBrowsers(false);
        // No case prompts, since a page source is present.
        EXPECT_TRUE(f.prompter.asked.empty());
        // The chooser appears only in the all-browsers case; a single page goes straight to the
        // dialog ticked even when already bookmarked, while in the chooser list the known URL
        // starts unticked.
        ASSERT_EQ(f.ui.chooserShown.size(), c.chooser ? 1u : 0u);
        if (c.chooser) {
            EXPECT_EQ(f.ui.chooserShown[0], c.offered);
        }
        ASSERT_EQ(f.ui.addDialogShown.size(), 1u);
        EXPECT_EQ(f.ui.addDialogShown[0], c.offered);
    }
}

// When no visible window is a browser, the page the add-on flags as last focused is taken alone;
// only a browser window that matches no page sends the request to every tab through the chooser.
TEST(AddFromBrowsers, WithoutABrowserWindowOnScreenTheAddonsFocusedPageIsTaken) {
    struct Case {
        const char* name;
        std::vector<SBrowserWindowInfo> windows;
        bool chooser;
        std::vector<Offered> offered;
    };
    // The add-on knows two windows; the second was focused last.
    const std::vector<SBrowserPage> active = {
        {u"http://back/"_s, u"Back"_s, QString(), false},
        {u"http://front/"_s, u"Front"_s, QString(), true},
    };
    const Case cases[] = {
        {"no window at all (Wayland, headless)",
         {},
         false,
         {{u"http://front/"_s, u"Front"_s, true}}},
        {"only windows of other programs",
         {Win(1, "XTerm", "Front - Terminal")},
         false,
         {{u"http://front/"_s, u"Front"_s, true}}},
        {"a browser window that reports nothing: every tab, as before",
         {Win(1, "firefox", "Elsewhere - Mozilla Firefox")},
         true,
         {{u"http://back/"_s, u"Back"_s, true}, {u"http://front/"_s, u"Front"_s, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.windows.windows = c.windows;
        f.pages.active = active;
        f.pages.all = active;
        f.requests.AddFromBrowsers(false);
        EXPECT_EQ(f.ui.chooserShown.size(), c.chooser ? 1u : 0u);
        ASSERT_EQ(f.ui.addDialogShown.size(), 1u);
        EXPECT_EQ(f.ui.addDialogShown[0], c.offered);
    }
}

TEST(AddFromBrowsers, AllBrowsersAndTheChooser) {
    Fixture f;
    f.windows.windows = {Win(1, "Chromium", "A - Chromium")};
    f.pages.active = {{u"http://a/"_s, u"A"_s, u"A - Chromium"_s, true}};
    f.pages.all = {{u"http://a/"_s, u"A"_s, u"A - Chromium"_s, true},
                   {u"http://b/"_s, u"B"_s, u"A - Chromium"_s, false}};
    // Cancel in the chooser ends the request.
    f.ui.chooserAnswer = false;
    // With all set the chooser opens even for one window, and cancelling it stops before the add
    // dialog.
    f.requests.AddFromBrowsers(true);
    ASSERT_EQ(f.ui.chooserShown.size(), 1u);
    EXPECT_EQ(f.ui.chooserShown[0].size(), 2u);
    EXPECT_TRUE(f.ui.addDialogShown.empty());
    // OK with ticks goes on to the add-bookmark dialog.
    f.ui.chooserAnswer = true;
    f.requests.AddFromBrowsers(true);
    EXPECT_EQ(f.ui.addDialogShown.size(), 1u);
    // An open chooser takes a new collection over; nothing else happens.
    f.ui.chooserOpen = true;
    // With the chooser open the new collection is taken over and AddFromBrowsers returns false;
    // chooserShown stays at two, one from each earlier call.
    EXPECT_FALSE(f.requests.AddFromBrowsers(true));
    ASSERT_NE(f.ui.takenOver, nullptr);
    EXPECT_EQ(f.ui.takenOver->Count(), 2);
    EXPECT_EQ(f.ui.chooserShown.size(), 2u);
    EXPECT_EQ(f.ui.addDialogShown.size(), 1u);
}

// A null page source makes both modes prompt, and the text is message 254 with the add-on page
// appended, so that string table entry must end in "Install from ".
TEST(AddFromBrowsers, NoPageSourceShowsMessage254WithTheAddOnPage) {
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all);
        Fixture f;
        f.windows.windows = {Win(1, "firefox", "Page - Mozilla Firefox")};
        f.requests.SetServices({&f.doc.Urls(), nullptr, &f.windows, &f.prompter, &f.ui});
        f.prompter.Then(PromptAnswer::Ok);
        EXPECT_FALSE(f.requests.AddFromBrowsers(all));
        ASSERT_EQ(f.prompter.asked.size(), 1u);
        const QString text = f.prompter.asked[0].text;
        EXPECT_TRUE(text.startsWith(u"Unable to add bookmarks because you're using a web browser "
                                    u"that requires an add-on or no web browsers are running."_s));
        EXPECT_TRUE(text.endsWith(u"Install from "_s + CAddBookmarkRequests::AddOnPage()));
        EXPECT_EQ(text, StringTable::Text(254) + CAddBookmarkRequests::AddOnPage());
        EXPECT_TRUE(f.ui.chooserShown.empty());
        EXPECT_TRUE(f.ui.addDialogShown.empty());
    }
}

// The command text is url,title pairs split on unescaped commas: an odd number of strings or an
// empty text is refused without any dialog, a trailing comma after a full pair is allowed, and
// fields are trimmed.
TEST(AddUrlsCommand, EdgeCasesOfTheUrlListText) {
    struct Case {
        const char* name;
        QString text;
        bool result;
        bool chooser;
        std::vector<Offered> offered; // what the add-bookmark dialog gets (empty: none)
    };
    const Case cases[] = {
        {"three strings are refused", u"http://a/,A,http://b/"_s, false, false, {}},
        {"an empty text is refused", u""_s, false, false, {}},
        {"two strings and a trailing comma give one item",
         u"http://a/,A,"_s,
         true,
         false,
         {{u"http://a/"_s, u"A"_s, true}}},
        {"an escaped comma stays in the URL",
         uR"(http://a/?q=1\,2,Title)"_s,
         true,
         false,
         {{u"http://a/?q=1,2"_s, u"Title"_s, true}}},
        {"white space around the fields goes",
         u"  http://a/ , A  "_s,
         true,
         false,
         {{u"http://a/"_s, u"A"_s, true}}},
        {"one bookmarked page is ticked",
         u"http://known.example/,K"_s,
         true,
         false,
         {{u"http://known.example/"_s, u"K"_s, true}}},
        {"two pages go through the chooser",
         u"http://a/,A,http://known.example/,K"_s,
         true,
         true,
         {{u"http://a/"_s, u"A"_s, true}, {u"http://known.example/"_s, u"K"_s, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Target target(f.requests);
        CAddUrlsShellCommand command(&target);
        command.SetArgumentFromText(c.text);
        EXPECT_EQ(command.Execute(), c.result);
        EXPECT_EQ(f.ui.chooserShown.size(), c.chooser ? 1u : 0u);
        if (c.offered.empty()) {
            EXPECT_TRUE(f.ui.addDialogShown.empty());
        } else {
            ASSERT_EQ(f.ui.addDialogShown.size(), 1u);
            EXPECT_EQ(f.ui.addDialogShown[0], c.offered);
            // Target's BringToFront does nothing, so the single count comes from the requests
            // calling FakeUi once before the dialog.
            EXPECT_EQ(f.ui.broughtForward, 1);
        }
    }
}

TEST(AddUrlsFromText, FindsTheUrlsOrShowsMessage139) {
    Fixture f;
    f.prompter.Then(PromptAnswer::Ok);
    // With no address found, AddUrlsFromText returns false and asks message 139 instead of opening
    // a dialog.
    EXPECT_FALSE(f.requests.AddUrlsFromText(u"no address in here"_s));
    ASSERT_EQ(f.prompter.asked.size(), 1u);
    EXPECT_EQ(f.prompter.asked[0].messageId, 139);
    EXPECT_TRUE(f.ui.addDialogShown.empty());

    EXPECT_TRUE(f.requests.AddUrlsFromText(u"see www.example.org."_s));
    ASSERT_EQ(f.ui.addDialogShown.size(), 1u);
    EXPECT_EQ(f.ui.addDialogShown[0],
              (std::vector<Offered>{{u"http://www.example.org"_s, QString(), true}}));

    // Several: the chooser; Cancel still counts as handled.
    f.ui.chooserAnswer = false;
    // Three matches with one repeat give two chooser items; Cancel still returns true, and the
    // dialog count stays at one from the earlier call.
    EXPECT_TRUE(f.requests.AddUrlsFromText(u"http://a/ and http://b/ and http://a/"_s));
    ASSERT_EQ(f.ui.chooserShown.size(), 1u);
    EXPECT_EQ(f.ui.chooserShown[0].size(), 2u);
    EXPECT_EQ(f.ui.addDialogShown.size(), 1u);
}
