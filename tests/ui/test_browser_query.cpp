// "Add bookmark from the browsers" while the browsers take their time: the window keeps
// running, a progress window with Cancel shows after a moment, the request goes on with the
// answers once they are in, and Cancel drops it.

#include "WindowFixture.h"

#include "browsers/BrowserPageSource.h"
#include "common/CommandIds.h"
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "ui/browsers/AddBookmarkCommands.h"
#include "ui/browsers/AddBookmarkDialog.h"
#include "ui/commands/ActionCollection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// A page source whose browsers answer only when the test lets them (or the query is
// cancelled). Its blocking calls must not be used by the window.
class HeldPages : public IBrowserPageSource {
public:
    struct State {
        std::atomic<bool> release{false};
        std::atomic<int> started{0};
        std::atomic<bool> sawCancel{false};
        std::atomic<bool> ended{false};
        SBrowserPageLists answer; // set before release
    };

    std::vector<SBrowserPage> ActivePages() override {
        ADD_FAILURE() << "the window's thread waited on the browsers";
        return {};
    }
    std::vector<SBrowserPage> AllPages() override {
        ADD_FAILURE() << "the window's thread waited on the browsers";
        return {};
    }
    DetachedQuery Detached() const override {
        return [state = state](const std::atomic<bool>& cancel) {
            ++state->started;
            while (!state->release && !cancel)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            state->sawCancel = cancel.load();
            SBrowserPageLists lists = state->release ? state->answer : SBrowserPageLists();
            state->ended = true;
            return lists;
        };
    }

    std::shared_ptr<State> state = std::make_shared<State>();
};

// Serves the event loop until done() holds (a generous limit so that a stuck test ends);
// counts the ticks of a 10 ms timer meanwhile, which only an event loop that runs delivers.
struct Served {
    bool held = false;
    int ticks = 0;
};
template <typename F> Served ServeUntil(F done, int limitMs = 10000) {
    Served s;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++s.ticks; });
    ticker.start(10);
    QElapsedTimer clock;
    clock.start();
    while (!(s.held = done()) && clock.elapsed() < limitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return s;
}

struct QueryFixture {
    QueryFixture() {
        w = &f.Make();
        add = w->Features().Adding;
        CAddBookmarkRequests::Services services = add->Requests().GetServices();
        services.Pages = &pages;
        add->Requests().SetServices(services);
        add->RunAddDialog = [this](CAddBookmarkDialog& dlg) {
            ++dialogs;
            dlg.Add();
        };
    }

    WindowFixture f;
    CMainWindow* w = nullptr;
    CAddBookmarkCommands* add = nullptr;
    HeldPages pages;
    int dialogs = 0;
};

} // namespace

TEST(BrowserQuery, TheWindowRunsWhileTheBrowsersAreAskedAndTheAnswerIsAddedAfterwards) {
    QueryFixture q;
    ASSERT_NE(q.add, nullptr);
    CFolder* shown = q.f.doc->CurrentFolder();
    ASSERT_TRUE(q.w->Actions().Execute(Cmd::AddFromBrowser));
    // The command has returned with the question under way and nothing shown yet.
    EXPECT_TRUE(q.add->BrowserQueryRunning());
    EXPECT_EQ(q.add->BrowserQueryProgress(), nullptr);
    EXPECT_EQ(q.dialogs, 0);

    // After a moment the progress window shows, while the event loop goes on.
    const Served progress = ServeUntil([&] {
        return q.add->BrowserQueryProgress() && q.add->BrowserQueryProgress()->isVisible();
    });
    ASSERT_TRUE(progress.held);
    EXPECT_GE(progress.ticks, 5);
    QProgressDialog* dialog = q.add->BrowserQueryProgress();
    EXPECT_EQ(dialog->windowTitle(), u"Tessel - Asking the Browsers"_s);
    EXPECT_EQ(dialog->labelText(), u"Asking the browsers for their pages..."_s);

    // The command again brings the progress forward and asks nobody a second time.
    ASSERT_TRUE(q.w->Actions().Execute(Cmd::AddFromBrowser));
    EXPECT_EQ(q.pages.state->started.load(), 1);

    // The browsers answer: no X11 windows here, so the focused page is the active browser's.
    q.pages.state->answer.Active = {{u"http://other.example/"_s, u"Other"_s, QString(), false},
                                    {u"http://focused.example/"_s, u"Focused"_s, QString(), true}};
    q.pages.state->answer.All = q.pages.state->answer.Active;
    q.pages.state->release = true;
    ASSERT_TRUE(ServeUntil([&] { return q.dialogs == 1; }).held);
    EXPECT_FALSE(q.add->BrowserQueryRunning());
    EXPECT_EQ(q.add->BrowserQueryProgress(), nullptr);
    ASSERT_EQ(shown->Bookmarks.size(), 1);
    EXPECT_EQ(shown->Bookmarks.first()->Url(), u"http://focused.example/"_s);
    EXPECT_FALSE(q.pages.state->sawCancel);
}

TEST(BrowserQuery, CancelInTheProgressWindowAddsNothing) {
    struct Case {
        const char* name;
        bool all;
        bool answerAfterCancel;
    };
    for (const Case k : {Case{"active browser", false, false}, Case{"all browsers", true, true}}) {
        SCOPED_TRACE(k.name);
        QueryFixture q;
        CFolder* shown = q.f.doc->CurrentFolder();
        ASSERT_TRUE(q.w->Actions().Execute(k.all ? CAddBookmarkCommands::kAddFromAllBrowsers
                                                 : int(Cmd::AddFromBrowser)));
        ASSERT_TRUE(ServeUntil([&] { return q.add->BrowserQueryProgress() != nullptr; }).held);
        QPushButton* cancel = q.add->BrowserQueryProgress()->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), u"Cancel"_s);
        cancel->click();
        EXPECT_FALSE(q.add->BrowserQueryRunning());
        // The worker hears of it and ends.
        ASSERT_TRUE(ServeUntil([&] { return q.pages.state->ended.load(); }).held);
        EXPECT_TRUE(q.pages.state->sawCancel);
        if (k.answerAfterCancel) {
            q.pages.state->answer.All = {{u"http://late.example/"_s, u"Late"_s, QString(), true}};
            q.pages.state->release = true;
        }
        // Whatever comes later goes to nobody: no dialog, no message 254.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(q.dialogs, 0);
        EXPECT_TRUE(q.f.prompter.asked.empty());
        EXPECT_TRUE(shown->Bookmarks.isEmpty());
    }
}

TEST(BrowserQuery, NoAnswerBeforeTheDeadlineGivesMessage254) {
    QueryFixture q;
    q.f.prompter.Then(PromptAnswer::Ok);
    ASSERT_TRUE(q.w->Actions().Execute(CAddBookmarkCommands::kAddFromAllBrowsers));
    // The browsers' query ended with nothing (as at its deadline).
    q.pages.state->release = true;
    ASSERT_TRUE(ServeUntil([&] { return !q.add->BrowserQueryRunning(); }).held);
    ASSERT_EQ(q.f.prompter.asked.size(), 1u);
    EXPECT_TRUE(q.f.prompter.asked[0].text.startsWith(u"Unable to add bookmarks"_s));
    EXPECT_EQ(q.dialogs, 0);
}
