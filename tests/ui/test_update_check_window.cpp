// The update check window against the loopback HTTP server: the outcome texts, "&Try again"
// while a check runs, the Help menu command, and a check that ends after its window closed.

#include "WindowFixture.h"
#include "common/StringTable.h"
#include "support/HttpTestServer.h"
#include "ui/commands/ActionCollection.h"
#include "ui/webcheck/UpdateCheckDialog.h"
#include "ui/webcheck/WebCheckCommands.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Upper bound for each wait on a check; the configured 5-second connect and 10-second stall
// time-outs end a failing check well before it.
constexpr int kWaitMs = 30000;

// Gives a string table text with its CRLF line breaks turned into LF, the form the window's plain
// text editor gives back, so that texts can be compared.
QString Shown(int id) {
    return StringTable::Text(id).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

CUpdateCheckConfig Config(const QString& server) {
    CUpdateCheckConfig config;
    config.server = server;
    config.version = QStringLiteral("1.2.3");
    config.isConnected = [] { return true; };
    config.connectTimeoutMs = 5000;
    config.stallTimeoutSec = 10;
    return config;
}

QString ServerRoot(const CHttpTestServer& server) {
    QString url = server.Url("/");
    url.chop(1);
    return url;
}

struct Outcome {
    const char* reply;
    int text;
};

class UpdateCheckOutcome : public ::testing::TestWithParam<Outcome> {};

TEST_P(UpdateCheckOutcome, ShowsTheTextOfTheReply) {
    CHttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.AddRoute("/check.php", 200, {}, GetParam().reply);
    QWidget main;
    CUpdateCheckDialog check(&main, Config(ServerRoot(server)));
    QSignalSpy done(&check, &CUpdateCheckDialog::CheckDone);
    // Command opens the window and starts the check, so the running state can be seen before the
    // event loop delivers the reply.
    check.Command();
    ASSERT_NE(check.Window(), nullptr);
    EXPECT_TRUE(check.Window()->isVisible());
    EXPECT_EQ(check.Window()->Text()->toPlainText(), Shown(327));
    EXPECT_FALSE(check.Window()->TryAgainButton()->isEnabled());
    // The spy was connected before Command, so the asynchronous CheckDone cannot be missed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, kWaitMs));
    EXPECT_EQ(check.Window()->Text()->toPlainText(), Shown(GetParam().text));
    EXPECT_TRUE(check.Window()->TryAgainButton()->isEnabled());
    const auto log = server.RequestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].path, "/check.php");
    EXPECT_EQ(log[0].body, "p=qv&v=1.2.3");
}

// Two-character replies give 328 or 329 as listed; a reply with a trailing CRLF, or an empty one,
// gives 330, the same text as an unreachable server.
INSTANTIATE_TEST_SUITE_P(Replies, UpdateCheckOutcome,
                         ::testing::Values(Outcome{"00", 329}, Outcome{"01", 328},
                                           Outcome{"1A", 328}, Outcome{"0G", 329},
                                           Outcome{"01\r\n", 330}, Outcome{"", 330}));

TEST(UpdateCheckWindow, UnreachableServerAndNoConnection) {
    // With and without a reported connection, an unreachable server ends in text 330 and an
    // invalid result; UnusedPort gives a port nothing listens on.
    for (const bool connected : {true, false}) {
        QWidget main;
        CUpdateCheckConfig config =
            Config(QStringLiteral("http://127.0.0.1:%1").arg(CHttpTestServer::UnusedPort()));
        config.isConnected = [connected] { return connected; };
        CUpdateCheckDialog check(&main, config);
        QSignalSpy done(&check, &CUpdateCheckDialog::CheckDone);
        check.Command();
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, kWaitMs));
        EXPECT_EQ(check.Window()->Text()->toPlainText(), Shown(330)) << connected;
        EXPECT_FALSE(check.Result().valid);
    }
}

// "Close" destroys the window; a check that ends afterwards finds none, and the next command
// makes a new window and checks again.
TEST(UpdateCheckWindow, ClosedWindowIsMadeAgain) {
    CHttpTestServer server;
    ASSERT_TRUE(server.Start());
    // The last argument holds the reply back 300 ms, so the window can be closed while the check
    // is still under way.
    server.AddRoute("/check.php", 200, {}, "01", 300);
    QWidget main;
    CUpdateCheckDialog check(&main, Config(ServerRoot(server)));
    QSignalSpy done(&check, &CUpdateCheckDialog::CheckDone);
    check.Command();
    // QPointer turns null once the window object is deleted, which the wait below allows to happen
    // on a later pass of the event loop.
    QPointer<CUpdateCheckWindow> first = check.Window();
    first->findChild<QPushButton*>(QStringLiteral("close"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, kWaitMs));
    EXPECT_EQ(check.Window(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, kWaitMs));
    // The check still ends and stores its result: "01" is kept as a valid answer with an update
    // available, though no window shows it.
    EXPECT_EQ(check.Window(), nullptr);
    EXPECT_TRUE(check.Result().valid);
    EXPECT_TRUE(check.Result().updateAvailable);

    // A second command builds a fresh window and sends a second request, as the log count of 2
    // confirms.
    check.Command();
    ASSERT_NE(check.Window(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 2; }, kWaitMs));
    EXPECT_EQ(check.Window()->Text()->toPlainText(), Shown(328));
    EXPECT_EQ(server.RequestLog().size(), 2u);
}

TEST(UpdateCheckWindow, TryAgainAndWebsite) {
    CHttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.AddRoute("/check.php", 200, {}, "00");
    QWidget main;
    CUpdateCheckDialog check(&main, Config(ServerRoot(server)));
    QList<QUrl> opened;
    // The website button then records the address instead of opening a browser.
    check.SetWebsiteOpener([&](const QUrl& url) { opened << url; });
    QSignalSpy done(&check, &CUpdateCheckDialog::CheckDone);
    check.Command();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, kWaitMs));
    // Try again resets the text to 327 at once and starts a new check, which ends with a second
    // CheckDone.
    check.Window()->TryAgainButton()->click();
    EXPECT_EQ(check.Window()->Text()->toPlainText(), Shown(327));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 2; }, kWaitMs));
    EXPECT_EQ(check.Window()->Text()->toPlainText(), Shown(329));
    check.Window()->WebsiteButton()->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));
}

// The Help menu's command opens the window with a check.
TEST(UpdateCheckWindow, HelpMenuCommand) {
    CHttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.AddRoute("/check.php", 200, {}, "10");
    WindowFixture f;
    f.Make();
    CWebCheckCommands* commands = f.frame->Features().WebChecks;
    ASSERT_NE(commands, nullptr);
    commands->SetUpdateConfig(Config(ServerRoot(server)));
    f.frame->Actions().Action(CWebCheckCommands::CheckForUpdates)->trigger();
    CUpdateCheckDialog* check = commands->UpdateCheck();
    ASSERT_NE(check, nullptr);
    ASSERT_NE(check->Window(), nullptr);
    EXPECT_EQ(check->Window()->parentWidget(), nullptr); // a top-level window of its own
    // The dialog only exists once the action has run, so no spy could be attached beforehand; an
    // enabled Try again marks the end of the check instead.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return check->Window()->TryAgainButton()->isEnabled(); }, kWaitMs));
    EXPECT_EQ(check->Window()->Text()->toPlainText(), Shown(329));
}

} // namespace
