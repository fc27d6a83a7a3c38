// The update check's request and the reading of its reply, against the loopback server.

#include "common/StringTable.h"
#include "support/HttpTestServer.h"
#include "webcheck/UpdateCheck.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Each test starts the loopback HTTP server in SetUp and builds its configuration with Config,
// which points the check at that server, fixes the version 2.5.1 and lets the test choose whether
// a connection is reported. A test installs a reply for /check.php with AddRoute, runs the check
// either directly through UpdateCheck::Run or on a worker through CUpdateCheck, and then compares
// the result and the server's request log. The worker tests pump a CQueueNotifier so that
// completion callbacks run on the test thread.
class UpdateCheckTest : public ::testing::Test {
protected:
    // A fatal assertion in SetUp skips the test body, so no case runs when the server cannot
    // start.
    void SetUp() override { ASSERT_TRUE(server.Start()); }

    CUpdateCheckConfig Config(bool connected = true) const {
        CUpdateCheckConfig config;
        config.server = server.Url("");
        config.version = QStringLiteral("2.5.1");
        // The lambda captures connected by value, so the answer stays fixed for this config;
        // Config(false) makes the check see no connection at all.
        config.isConnected = [connected] { return connected; };
        config.connectTimeoutMs = 5000;
        config.stallTimeoutSec = 10;
        return config;
    }

    CHttpTestServer server;
};

TEST_F(UpdateCheckTest, RepliesGiveTheirOutcome) {
    struct Case {
        const char* what;
        std::string reply;
        int status;
        bool valid;
        bool update;
        int text;
    };
    using namespace UpdateCheckText;
    // Only a two-character reply with status 200 is expected to be valid. The update flag follows
    // the table: "1A" expects an update and "10" none, while "G1" expects none because reading
    // stops at G. The zero-byte reply is written as two literals so that the 1 is not read as part
    // of an octal escape, and the explicit length 3 keeps the zero byte in the string.
    const Case cases[] = {
        {"00", "00", 200, true, false, Latest},
        {"10", "10", 200, true, false, Latest},
        {"01", "01", 200, true, true, Available},
        {"0F", "0F", 200, true, true, Available},
        {"0f", "0f", 200, true, true, Available},
        {"1A", "1A", 200, true, true, Available},
        {"0G: a non-hexadecimal character reads as 0", "0G", 200, true, false, Latest},
        {"G1: reading stops at the first non-digit", "G1", 200, true, false, Latest},
        {"four characters", "01\r\n", 200, false, false, Unreachable},
        {"one character", "1", 200, false, false, Unreachable},
        {"empty", "", 200, false, false, Unreachable},
        {"cut at an early zero byte",
         std::string("0\0"
                     "1",
                     3),
         200, false, false, Unreachable},
        {"2,000 bytes", std::string(2000, '1'), 200, false, false, Unreachable},
        {"exactly 1024 bytes", std::string(1024, '1'), 200, false, false, Unreachable},
        {"an error status", "01", 500, false, false, Unreachable},
        {"a redirect is not followed", "01", 302, false, false, Unreachable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The Location header goes with every reply, but it only matters to the 302 case, where
        // following it would lead away from /check.php.
        server.AddRoute("/check.php", c.status, {{"Location", "/elsewhere"}}, c.reply);
        const CUpdateCheckResult result = UpdateCheck::Run(Config());
        EXPECT_EQ(result.valid, c.valid);
        // updateAvailable is compared only for valid results, since the table states nothing about
        // it for invalid ones.
        if (c.valid) {
            EXPECT_EQ(result.updateAvailable, c.update);
        }
        // Invalid results still map to a text id, and in these cases it is Unreachable.
        EXPECT_EQ(UpdateCheck::OutcomeTextId(result), c.text);
    }
}

// This checks the exact wire form: one POST with form encoding, the fixed User-Agent and Accept
// headers, and a body of p=qv&v= followed by the configured version.
TEST_F(UpdateCheckTest, PostsTheProductAndVersion) {
    server.AddRoute("/check.php", 200, {}, "00");
    ASSERT_TRUE(UpdateCheck::Run(Config()).valid);
    const auto log = server.RequestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].target, "/check.php");
    EXPECT_EQ(log[0].version, "HTTP/1.1");
    EXPECT_EQ(log[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(log[0].Header("User-Agent"), "Ombrix/Tessel");
    EXPECT_EQ(log[0].Header("Accept"), "*/*");
    EXPECT_EQ(log[0].body, "p=qv&v=2.5.1");
}

TEST_F(UpdateCheckTest, VersionTextHasThreeNumbers) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"1.2.3", "1.2.3"}, {"1.2.3.4", "1.2.3"}, {"01.02.03", "1.2.3"}, {"1.2", ""},
        {"", ""},           {"a.b.c", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(UpdateCheck::VersionText(QString::fromLatin1(c.in)), QString::fromLatin1(c.out));
    }
    EXPECT_FALSE(UpdateCheck::ProgramVersion().isEmpty());
    // An empty version still yields the p=qv&v= prefix, with nothing after it.
    EXPECT_EQ(UpdateCheck::RequestBody(QString()), QByteArray("p=qv&v="));
}

TEST_F(UpdateCheckTest, NoConnectionOrNoServerIsUnreachable) {
    server.AddRoute("/check.php", 200, {}, "01");
    EXPECT_FALSE(UpdateCheck::Run(Config(false)).valid);
    EXPECT_TRUE(server.RequestLog().empty()); // the request is never made

    CUpdateCheckConfig refused = Config();
    // UnusedPort gives a port with nothing listening, so the connection fails and the outcome text
    // is Unreachable.
    refused.server = QStringLiteral("http://127.0.0.1:%1").arg(CHttpTestServer::UnusedPort());
    EXPECT_EQ(UpdateCheck::OutcomeTextId(UpdateCheck::Run(refused)), UpdateCheckText::Unreachable);
}

TEST_F(UpdateCheckTest, TheOutcomeTextsAreNumbered) {
    using namespace UpdateCheckText;
    // These compare the exact texts held under each id, so the ids and the string table have to
    // stay in step.
    EXPECT_EQ(StringTable::Text(Checking),
              QStringLiteral("Checking for updates.\r\nConnecting, please wait..."));
    EXPECT_EQ(StringTable::Text(Available),
              QStringLiteral("A new version of Tessel is available to download."));
    EXPECT_EQ(StringTable::Text(Latest),
              QStringLiteral("You're using the latest version of Tessel."));
    EXPECT_TRUE(
        StringTable::Text(Unreachable)
            .startsWith(QStringLiteral("Unable to connect to the server.\r\n\r\nPlease check")));
}

// Start runs the check on a worker, and the callback only runs inside WaitAndPump. Reading Result
// inside the callback therefore shows whether the result was stored before completion was posted.
TEST_F(UpdateCheckTest, WorkerStoresTheResultBeforeItPostsCompletion) {
    CQueueNotifier notifier;
    CUpdateCheck check(notifier, Config());
    struct Step {
        std::string reply;
        bool valid;
        bool update;
    };
    // One CUpdateCheck object serves all three runs, so each run's result has to replace the one
    // before it; "oops" is four characters and so invalid.
    const Step steps[] = {{"01", true, true}, {"00", true, false}, {"oops", false, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.reply);
        server.AddRoute("/check.php", 200, {}, step.reply);
        bool done = false;
        CUpdateCheckResult seen;
        check.Start([&] {
            done = true;
            seen = check.Result();
        });
        // Pumping in short waits with a 15-second limit turns a lost completion into a failure at
        // ASSERT_TRUE instead of a hang.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done && std::chrono::steady_clock::now() < end)
            notifier.WaitAndPump(20);
        ASSERT_TRUE(done);
        EXPECT_EQ(seen.valid, step.valid);
        if (step.valid) {
            EXPECT_EQ(seen.updateAvailable, step.update);
        }
    }
}

TEST_F(UpdateCheckTest, OverlappingChecksEachPostTheirCompletion) {
    server.AddRoute("/check.php", 200, {}, "01", 200);
    CQueueNotifier notifier;
    int done = 0;
    {
        CUpdateCheck check(notifier, Config());
        check.Start([&] { ++done; });
        // The second Start is called without waiting for the first to finish.
        check.Start([&] { ++done; });
    } // the destructor waits for both workers
    // The check object is already destroyed here, but the completions its workers posted are still
    // queued, so both callbacks run during this Pump.
    notifier.Pump();
    EXPECT_EQ(done, 2);
    // Each Start made its own request to the server.
    EXPECT_EQ(server.RequestLog().size(), 2u);
}

} // namespace
