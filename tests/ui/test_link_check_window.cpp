// The dead link check window against the loopback HTTP server: the result list, the
// recommendations, applying the actions (and that they reach the file), pausing, and closing
// while the check still runs.

#include "WindowFixture.h"
#include "siteicons/SiteIconCache.h"
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "support/HttpTestServer.h"
#include "ui/commands/ActionCollection.h"
#include "ui/panes/SiteIcons.h"
#include "ui/webcheck/BookmarkCheckDialog.h"
#include "ui/webcheck/WebCheckCommands.h"
#include "webcheck/LinkCheck.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 30000;

// Fixture that starts the loopback server, builds the window through WindowFixture and holds the
// first folder of the first root, where Add puts every bookmark. Paths without a route, such as
// /gone, answer 404, as the status column in the first test shows.
struct LinkCheckWindow : ::testing::Test {
    void SetUp() override {
        // The server must run before any bookmark is made, because Add builds each URL from
        // server.Url.
        ASSERT_TRUE(server.Start());
        server.AddRoute("/ok", 200, {}, "fine");
        // /moved answers 301 with a Location of /new-home, and /new-home answers 200, so the check
        // lists /moved with the action "Change to new URL".
        server.AddRoute("/moved", 301, {{"Location", "/new-home"}});
        server.AddRoute("/new-home", 200);
        // Make builds the document and the frame, so folder and commands can only be read after
        // it.
        f.Make();
        folder = f.doc->FirstRoot()->Folders.first();
        commands = f.frame->Features().WebChecks;
        ASSERT_NE(commands, nullptr);
        // Four requests may run at once by default; tests that compare row order or count requests
        // set a single executor instead.
        commands->SetExecutorCount(4);
    }

    // Creates a bookmark for a server path and hands it to the fixture's folder. The returned
    // pointer lets a test read the bookmark's score, date, URL or parent after the check.
    CBookmark* Add(const std::string& path, const QString& name) {
        auto* b = new CBookmark(server.Url(path), name);
        folder->AddBookmark(b);
        return b;
    }

    // qWaitFor keeps processing events while it polls, so replies from the server are delivered
    // during the wait. It gives up after kWaitMs and returns false, which the callers turn into a
    // failed ASSERT.
    static bool WaitComplete(CBookmarkCheckDialog& dlg) {
        return QTest::qWaitFor([&] { return dlg.Check().IsComplete(); }, kWaitMs);
    }

    // Collects the text of one column over the top-level rows in list order, so a whole column can
    // be compared with a QStringList.
    static QStringList Column(const QTreeWidget& list, int column) {
        QStringList texts;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            texts << list.topLevelItem(i)->text(column);
        return texts;
    }

    CHttpTestServer server;
    WindowFixture f;
    CFolder* folder = nullptr;
    CWebCheckCommands* commands = nullptr;
};

// Three bookmarks give one success, one 404 and one 301. Only the two failures are listed, and
// applying both is checked in memory and again after saving and reopening the file.
TEST_F(LinkCheckWindow, ListsFailuresAndApplyWritesTheFile) {
    commands->SetExecutorCount(1); // rows in the order the bookmarks were added
    CBookmark* ok = Add("/ok", QStringLiteral("Working"));
    Add("/gone", QStringLiteral("Gone"));
    CBookmark* moved = Add("/moved", QStringLiteral("Moved"));
    const QString path = f.dir.filePath(QStringLiteral("links.tsb"));
    // The file is saved before the check so that the later save writes the applied changes over an
    // existing file.
    ASSERT_TRUE(f.doc->SaveFile(path));
    // At the end: no bookmark has failed for days, so nothing is recommended (332); then the
    // question of Apply (322).
    f.prompter.Then(PromptAnswer::Ok).Then(PromptAnswer::Yes);

    // ran proves the hook was called at all; otherwise none of the checks inside it would have run
    // and the test would still pass.
    bool ran = false;
    // An ASSERT inside the hook returns only from the lambda, not from the test, so the checks
    // after the trigger still run.
    commands->SetDialogHook([&](CBookmarkCheckDialog& dlg) {
        ran = true;
        ASSERT_TRUE(WaitComplete(dlg));
        QTreeWidget* list = dlg.ResultList();
        ASSERT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(Column(*list, LinkCheckColumn::Name),
                  (QStringList{QStringLiteral("Gone"), QStringLiteral("Moved")}));
        EXPECT_EQ(Column(*list, LinkCheckColumn::Status),
                  (QStringList{QStringLiteral("404 Not Found"),
                               QStringLiteral("301 Moved Permanently")}));
        EXPECT_EQ(
            Column(*list, LinkCheckColumn::Action),
            (QStringList{QStringLiteral("Delete bookmark"), QStringLiteral("Change to new URL")}));
        EXPECT_EQ(list->topLevelItem(1)->text(LinkCheckColumn::Information),
                  QStringLiteral("Moved to ") + server.Url("/new-home"));
        // 30 is the score of a first failure. The bookmark had none before, so its score is 0 plus
        // the 30 that one failure adds.
        EXPECT_EQ(list->topLevelItem(0)->text(LinkCheckColumn::Score), QStringLiteral("30"));
        EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("progressLine"))->text(),
                  QStringLiteral("Checked bookmark 3 of 3 (0 remaining)"));
        // 2 of 3 bookmarks is 66.7%, and the label shows it cut down to 66.
        EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("failedLine"))->text(),
                  QStringLiteral("2 bookmarks (66%) failed:"));
        // The pause box is disabled once the check is complete, since there is nothing left to
        // hold.
        EXPECT_FALSE(dlg.findChild<QCheckBox*>(QStringLiteral("pause"))->isEnabled());
        // The first row is selected at the end; its advice is the long text.
        ASSERT_TRUE(list->topLevelItem(0)->isSelected());
        EXPECT_TRUE(dlg.findChild<QPushButton*>(QStringLiteral("openOld")) != nullptr);
        // The window opens bookmarks through the launcher: the open button is enabled.
        EXPECT_TRUE(dlg.findChild<QPushButton*>(QStringLiteral("openOld"))->isEnabled());

        // SelectAll ticks every row, and ApplyChanges carries out each ticked action after the Yes
        // to 322. The applied rows leave the list and the failed count drops to zero.
        dlg.SelectAll(true);
        dlg.ApplyChanges();
        EXPECT_EQ(list->topLevelItemCount(), 0);
        EXPECT_EQ(dlg.Check().Failed(), 0);
    });
    // The action runs the check and opens the window, and the hook runs while the window is open;
    // by the time trigger returns, the window has closed.
    f.frame->Actions().Action(CWebCheckCommands::CheckAll)->trigger();
    ASSERT_TRUE(ran);
    ASSERT_EQ(f.prompter.asked.size(), 2u);
    EXPECT_EQ(f.prompter.asked[0].messageId, 332);
    EXPECT_EQ(f.prompter.asked[1].messageId, 322);
    EXPECT_TRUE(f.doc->IsModified());
    // A successful check leaves the score at 0 but still records a check date.
    EXPECT_EQ(ok->CheckScore, 0);
    EXPECT_TRUE(ok->CheckDate.IsSet());
    EXPECT_EQ(moved->Url(), server.Url("/new-home"));

    // The file is saved again and read into a separate document, so the checks below see only what
    // reached the file.
    ASSERT_TRUE(f.doc->SaveFile(path));
    CBookmarkDocument reread;
    ASSERT_TRUE(reread.Open(path));
    const CFolder* mine = reread.FirstRoot()->Folders.first();
    QStringList names, urls;
    for (const CBookmark* b : mine->Bookmarks) {
        names << b->Name;
        urls << b->Url();
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Working"), QStringLiteral("Moved")}));
    EXPECT_EQ(urls, (QStringList{server.Url("/ok"), server.Url("/new-home")}));
    // The deleted bookmark is in the trash rather than gone, and it still carries the score of 30
    // its failure gave it.
    ASSERT_EQ(reread.Trash().Bookmarks.size(), 1);
    EXPECT_EQ(reread.Trash().Bookmarks.first()->Name, QStringLiteral("Gone"));
    EXPECT_EQ(reread.Trash().Bookmarks.first()->CheckScore, 30);
}

TEST_F(LinkCheckWindow, RecommendsConsistentFailuresAndMovesThemToTheTop) {
    Add("/gone-today", QStringLiteral("New failure"));
    CBookmark* old = Add("/gone-long", QStringLiteral("Old failure"));
    // Failing for days already: 90, and this failure (after more than a day) adds 30.
    old->CheckScore = 90;
    old->CheckDate = COleDateTime::GetCurrentTime().AddDays(-2.0);
    f.prompter.Then(PromptAnswer::Yes); // 333: move them to the top
    bool ran = false;
    commands->SetDialogHook([&](CBookmarkCheckDialog& dlg) {
        ran = true;
        ASSERT_TRUE(WaitComplete(dlg));
        QTreeWidget* list = dlg.ResultList();
        ASSERT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(list->topLevelItem(0)->text(LinkCheckColumn::Name),
                  QStringLiteral("Old failure"));
        // Only the bookmark that has failed for days is recommended and ticked; the first-time
        // failure stays unticked even though it is listed.
        EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
        EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
        // 90 stored, plus 30 for this failure gives 120. The same row is also the one moved to the
        // top after the Yes to 333.
        EXPECT_EQ(list->topLevelItem(0)->text(LinkCheckColumn::Score), QStringLiteral("120"));
    });
    f.frame->Actions().Action(CWebCheckCommands::CheckAll)->trigger();
    ASSERT_TRUE(ran);
    ASSERT_EQ(f.prompter.asked.size(), 1u);
    EXPECT_EQ(f.prompter.asked[0].messageId, 333);
}

// Apply with nothing ticked: 331, then the recommendation (none: 332) and nothing changes.
TEST_F(LinkCheckWindow, ApplyWithNothingTickedAsksForRecommendations) {
    CBookmark* gone = Add("/gone", QStringLiteral("Gone"));
    f.prompter
        .Then(PromptAnswer::Ok)  // 332 at the end of the check
        .Then(PromptAnswer::Yes) // 331
        .Then(PromptAnswer::Ok); // 332
    commands->SetDialogHook([&](CBookmarkCheckDialog& dlg) {
        ASSERT_TRUE(WaitComplete(dlg));
        dlg.ApplyChanges();
        // Nothing was ticked and nothing was recommended, so the row stays in the list.
        EXPECT_EQ(dlg.ResultList()->topLevelItemCount(), 1);
    });
    // RunCheck checks just the given bookmarks and returns only after the window closes, so the
    // checks below see the final state.
    commands->RunCheck({gone});
    std::vector<int> ids;
    for (const PromptRecord& r : f.prompter.asked)
        ids.push_back(r.messageId);
    EXPECT_EQ(ids, (std::vector<int>{332, 331, 332}));
    // The bookmark still sits in its folder, so it was neither deleted nor moved to the trash.
    EXPECT_EQ(gone->Parent, folder);
}

// Choosing an action and typing a new URL, then applying one row.
TEST_F(LinkCheckWindow, ChosenNewUrlIsApplied) {
    CBookmark* gone = Add("/gone", QStringLiteral("Gone"));
    f.prompter.Then(PromptAnswer::Ok).Then(PromptAnswer::Yes);
    commands->SetDialogHook([&](CBookmarkCheckDialog& dlg) {
        ASSERT_TRUE(WaitComplete(dlg));
        QTreeWidget* list = dlg.ResultList();
        ASSERT_EQ(list->topLevelItemCount(), 1);
        // The action buttons and the URL box act on the current row, so it is made current first.
        list->setCurrentItem(list->topLevelItem(0));
        auto* change = dlg.findChild<QAbstractButton*>(QStringLiteral("actionChangeUrl"));
        change->click();
        // Typing a new URL shows "Try" and the URL in the information column and ticks the row, so
        // ApplyChanges will act on it.
        dlg.EditNewUrl(server.Url("/ok"));
        EXPECT_EQ(list->topLevelItem(0)->text(LinkCheckColumn::Action),
                  QStringLiteral("Change to new URL"));
        EXPECT_EQ(list->topLevelItem(0)->text(LinkCheckColumn::Information),
                  QStringLiteral("Try ") + server.Url("/ok"));
        EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
        dlg.ApplyChanges();
    });
    commands->RunCheck({gone});
    // The bookmark keeps its folder and takes the typed URL, not the one the check found.
    EXPECT_EQ(gone->Url(), server.Url("/ok"));
    EXPECT_EQ(gone->Parent, folder);
}

// With the launcher and the properties sheet set: "Open old URL" opens the bookmark, "Open new
// URL" a bookmark holding the box's text; the row menu names both URLs.
TEST_F(LinkCheckWindow, OpenersGetTheOldAndTheNewUrl) {
    // The launcher and the properties sheet are replaced by closures that record what they
    // receive. The editor renames the bookmark and reports success.
    CBookmark* moved = Add("/moved", QStringLiteral("Moved"));
    QStringList opened;
    QList<CBookmark*> edited;
    commands->SetOpener([&](CBookmark* b) { opened << b->Url(); });
    commands->SetPropertiesEditor([&](QWidget*, CBookmark* b) {
        edited << b;
        b->Name = QStringLiteral("Renamed");
        return true;
    });
    // A prompt without a queued answer gets Ok, so the message at the end of the check does not
    // stall the test.
    f.prompter.answerOkWhenEmpty = true;
    commands->SetDialogHook([&](CBookmarkCheckDialog& dlg) {
        ASSERT_TRUE(WaitComplete(dlg));
        QTreeWidget* list = dlg.ResultList();
        ASSERT_EQ(list->topLevelItemCount(), 1);
        auto* openOld = dlg.findChild<QPushButton*>(QStringLiteral("openOld"));
        auto* openNew = dlg.findChild<QPushButton*>(QStringLiteral("openNew"));
        ASSERT_TRUE(openOld->isEnabled());
        ASSERT_TRUE(openNew->isEnabled());
        openOld->click();
        openNew->click();
        // The menu is returned as an owned object. Separators are skipped so that the indexes
        // below count commands only.
        std::unique_ptr<QMenu> menu = dlg.MakeRowMenu();
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                texts << a->text();
        EXPECT_EQ(texts.value(0), QStringLiteral("P&roperties"));
        EXPECT_EQ(texts.value(1), QStringLiteral("&Open\t<") + server.Url("/moved") + '>');
        EXPECT_EQ(texts.value(2),
                  QStringLiteral("O&pen new URL\t<") + server.Url("/new-home") + '>');
        // Properties, the first entry, is the menu's default action.
        EXPECT_EQ(menu->defaultAction(), menu->actions().value(0));
        dlg.findChild<QPushButton*>(QStringLiteral("properties"))->click();
        // The editor's rename shows in the row at once, so the row is refreshed after the sheet
        // returns true.
        EXPECT_EQ(list->topLevelItem(0)->text(LinkCheckColumn::Name), QStringLiteral("Renamed"));
    });
    commands->RunCheck({moved});
    // Open old URL gives the bookmark's own URL; Open new URL gives the redirect target the check
    // found.
    EXPECT_EQ(opened, (QStringList{server.Url("/moved"), server.Url("/new-home")}));
    EXPECT_EQ(edited, QList<CBookmark*>{moved});
}

// Six routes each answer after a delay of 150 ms. With one executor, at most one request is under
// way at any time, so the check lasts long enough to be paused partway.
TEST_F(LinkCheckWindow, PauseHoldsTheCheckAndResumeFinishesIt) {
    commands->SetExecutorCount(1);
    QList<CBookmark*> bookmarks;
    for (int i = 0; i < 6; ++i) {
        const std::string p = "/slow" + std::to_string(i);
        server.AddRoute(p, 200, {}, {}, 150);
        bookmarks << Add(p, QStringLiteral("Slow %1").arg(i));
    }
    f.prompter.Then(PromptAnswer::Ok); // "No problems found."
    commands->SetDialogHook([&](CBookmarkCheckDialog& dlg) {
        auto* pause = dlg.findChild<QCheckBox*>(QStringLiteral("pause"));
        ASSERT_TRUE(pause->isEnabled());
        // The pause is clicked as soon as the window appears, before the six slow replies can all
        // arrive.
        pause->click();
        EXPECT_TRUE(dlg.Check().IsPaused());
        // A request under way completes (its "started" arrives first); no new one starts
        // while paused.
        QTest::qWait(200);
        // The request that was under way when the pause came in must finish before the counts are
        // taken.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.Check().InProgress().isEmpty(); }, kWaitMs));
        // Both counts are taken once nothing is under way. After 600 ms, enough time for four more
        // replies, neither has grown, and fewer than six done shows the pause came before the end.
        const size_t requests = server.RequestLog().size();
        const int done = dlg.Check().Done();
        QTest::qWait(600);
        EXPECT_EQ(server.RequestLog().size(), requests);
        EXPECT_EQ(dlg.Check().Done(), done);
        EXPECT_LT(done, 6);
        pause->click();
        EXPECT_FALSE(dlg.Check().IsPaused());
        ASSERT_TRUE(WaitComplete(dlg));
        EXPECT_EQ(dlg.Check().Done(), 6);
        EXPECT_EQ(dlg.ResultList()->topLevelItemCount(), 0);
    });
    commands->RunCheck(bookmarks);
    ASSERT_EQ(f.prompter.asked.size(), 1u);
    // All six answered 200, so the only prompt is 321 after the check, and no row is listed.
    EXPECT_EQ(f.prompter.asked[0].messageId, 321);
}

// Closing while requests are under way: nothing more is reported, nothing is asked, and the
// bookmarks not checked keep their state.
TEST_F(LinkCheckWindow, ClosingMidCheckCancelsIt) {
    // Each request waits 20 seconds for its reply, far longer than any wait in this test, so no
    // check can finish before the window closes.
    server.AddRoute("/stuck", 200, {}, {}, 20000);
    QList<CBookmark*> bookmarks;
    for (int i = 0; i < 8; ++i)
        bookmarks << Add("/stuck", QStringLiteral("Stuck %1").arg(i));
    commands->SetDialogHook([&](CBookmarkCheckDialog& dlg) {
        // The window is closed only once at least one request has reached the server, so the check
        // is really under way.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !server.RequestLog().empty(); }, kWaitMs));
        EXPECT_EQ(dlg.Check().Done(), 0);
        dlg.reject();
    });
    // reject closes the window, and RunCheck hands back the dialog's result.
    EXPECT_EQ(commands->RunCheck(bookmarks), QDialog::Rejected);
    // Late notifications (none should come) find no window.
    QTest::qWait(100);
    server.Stop(); // cuts the delayed replies short
    QTest::qWait(200);
    EXPECT_TRUE(f.prompter.asked.empty());
    // No bookmark was checked, so each keeps a zero score and an unset check date.
    for (const CBookmark* b : bookmarks) {
        EXPECT_EQ(b->CheckScore, 0);
        EXPECT_FALSE(b->CheckDate.IsSet());
    }
}

TEST_F(LinkCheckWindow, CommandsAreInTheirMenusAndSelectedNeedsASelection) {
    // UpdateCommands recomputes which actions are enabled; with no bookmark selected,
    // CheckSelected stays off while the other two stay on.
    f.frame->UpdateCommands();
    EXPECT_FALSE(f.frame->Actions().Action(CWebCheckCommands::CheckSelected)->isEnabled());
    EXPECT_TRUE(f.frame->Actions().Action(CWebCheckCommands::CheckAll)->isEnabled());
    EXPECT_TRUE(f.frame->Actions().Action(CWebCheckCommands::CheckForUpdates)->isEnabled());
    auto* help = f.frame->findChild<QMenu*>(QStringLiteral("menuHelp"));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(
        help->actions().contains(f.frame->Actions().Action(CWebCheckCommands::CheckForUpdates)));
    EXPECT_EQ(f.frame->Actions().Action(CWebCheckCommands::CheckForUpdates)->text(),
              QStringLiteral("Check for &updates"));
}

// Column widths and the pin box are kept in "BookmarkChk".
TEST_F(LinkCheckWindow, KeepsColumnWidthsAndPin) {
    f.prompter.answerOkWhenEmpty = true;
    commands->SetDialogHook([&](CBookmarkCheckDialog& dlg) {
        ASSERT_TRUE(WaitComplete(dlg));
        // Only column 0 is widened; the stored text below shows 210 first and the six other widths
        // as the window had them.
        dlg.ResultList()->setColumnWidth(0, 210);
        dlg.findChild<QCheckBox*>(QStringLiteral("pin"))->setChecked(true);
        // Ticking the pin turns KeepWindowVisible on while the window is open.
        EXPECT_TRUE(f.options->KeepWindowVisible);
    });
    commands->RunCheck({});
    EXPECT_FALSE(f.options->KeepWindowVisible); // restored on closing
    EXPECT_EQ(f.store->ReadText(QStringLiteral("BookmarkChk"), QStringLiteral("ResColCX")),
              QStringLiteral("210 175 140 220 120 40 110"));
    EXPECT_EQ(f.store->ReadInt(QStringLiteral("BookmarkChk"), QStringLiteral("Pin")), 1);
}

// The rows show their bookmarks' site icons from the window's icons, the bookmark icon without
// one, and take icons stored while the window is open.
TEST(LinkCheckWindowIcons, RowsShowTheirSiteIcons) {
    // This test builds its own fixture because the site icons must be set before Make creates the
    // window.
    CHttpTestServer server;
    ASSERT_TRUE(server.Start());
    WindowFixture f;
    auto cache = std::make_shared<CSiteIconCache>();
    ASSERT_TRUE(cache->Open(f.dir.filePath(QStringLiteral("icons.sqlite"))));
    CSiteIcons icons(cache);
    f.siteIcons = &icons;
    f.Make();
    // Encodes a solid red square of the given side as PNG bytes, used as the stored icon.
    const auto png = [](int side) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "png");
        return bytes;
    };
    // Two dead links, on hosts of their own so that no icon is shared through the host.
    CFolder* folder = f.doc->FirstRoot()->Folders.first();
    // Only the host changes, so the same server answers and /gone-one still fails.
    const QString withIcon =
        server.Url("/gone-one").replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    const QString later = server.Url("/gone-two");
    folder->AddBookmark(new CBookmark(withIcon, QStringLiteral("One")));
    folder->AddBookmark(new CBookmark(later, QStringLiteral("Two")));
    // Only the first URL has an icon when the check starts.
    ASSERT_TRUE(cache->Put(withIcon, {png(16), png(32)}, ESiteIconSource::Web));
    CWebCheckCommands* commands = f.frame->Features().WebChecks;
    commands->SetExecutorCount(1);
    f.prompter.Then(PromptAnswer::Ok);
    bool ran = false;
    commands->SetDialogHook([&](CBookmarkCheckDialog& dlg) {
        ran = true;
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.Check().IsComplete(); }, kWaitMs));
        QTreeWidget* list = dlg.ResultList();
        ASSERT_EQ(list->topLevelItemCount(), 2);
        // Renders the row icon at 16 by 16 and checks that the centre pixel is red, which only a
        // stored icon would make it.
        const auto isRed = [list](int row) {
            const QImage image = list->topLevelItem(row)->icon(0).pixmap(QSize(16, 16)).toImage();
            return image.pixelColor(8, 8) == QColor(Qt::red);
        };
        // The row order is not assumed; the row named One is found by its text.
        const int one =
            list->topLevelItem(0)->text(LinkCheckColumn::Name) == QStringLiteral("One") ? 0 : 1;
        EXPECT_TRUE(isRed(one));
        EXPECT_FALSE(isRed(1 - one));
        // An icon for the second URL is stored while the window is open. After NoteStored, that
        // row shows it without the window being reopened.
        ASSERT_TRUE(cache->Put(later, {png(16), png(32)}, ESiteIconSource::Web));
        icons.NoteStored();
        EXPECT_TRUE(isRed(1 - one));
    });
    f.frame->Actions().Action(CWebCheckCommands::CheckAll)->trigger();
    EXPECT_TRUE(ran);
}

} // namespace
