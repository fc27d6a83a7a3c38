/*
 * Starts a local CHttpTestServer, gives it routes, and runs the built tesselcli against them for
 * its fetch and update-check commands, checking exit codes and where the text goes. RunCli runs
 * one command with the test's own environment and returns the exit code and stdout. The
 * update-check runs build their process by hand because they change the environment and also read
 * stderr.
 */
#include "ProgramTest.h"

#include "common/StringTable.h"
#include "support/HttpTestServer.h"

#include <gtest/gtest.h>

#include <QProcess>

using namespace programs;

namespace {

struct Result {
    int code;
    QString out;
};

Result RunCli(const QStringList& args) {
    QProcess p;
    p.start(Program(QStringLiteral("tesselcli")), args);
    // A run that hangs past 30 seconds gives -1, which matches none of the expected codes.
    if (!p.waitForFinished(30000))
        return {-1, {}};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

} // namespace

// The page declares windows-1251, so its title must be read in that charset. Entities are resolved
// and the spaces around the title are trimmed. Plain fetch prints the name line and then the
// description line, while --name and --description print one each. An HTTP 404 exits 1 with
// nothing printed, and bad calls exit 2.
TEST(CliFetch, PrintsTitleAndDescriptionAsTheyWouldFillABookmark) {
    CHttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.AddRoute("/page", 200, {{"Content-Type", "text/html"}},
                    "<html><head><meta charset=\"windows-1251\"><title> \xCF\xF0\xE8\xE2\xE5\xF2 "
                    "&amp; more </title><meta name=\"description\" content=\"A &quot;test&quot; "
                    "page\"></head></html>");
    server.AddRoute("/missing", 404, {}, "<title>Not here</title>");
    const QString url = server.Url("/page");

    struct Case {
        QStringList args;
        int code;
        QString out;
    };
    const Case cases[] = {
        {{"fetch", url}, 0, QString::fromUtf8("Привет & more\nA \"test\" page\n")},
        {{"fetch", url, "--name"}, 0, QString::fromUtf8("Привет & more\n")},
        {{"fetch", url, "--description"}, 0, "A \"test\" page\n"},
        {{"fetch", server.Url("/missing")}, 1, ""},
        {{"fetch"}, 2, ""},
        {{"fetch", url, "--both"}, 2, ""},
        {{"nonsense"}, 2, ""},
        {{}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = RunCli(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(CliUpdateCheck, PrintsTheAnswerOfTheServer) {
    CHttpTestServer server;
    ASSERT_TRUE(server.Start());
    struct Case {
        std::string reply;
        int status;
        int code;
        int textId;
    };
    const Case cases[] = {
        {"01", 200, 0, 328},   {"00", 200, 0, 329}, {"0G", 200, 0, 329},
        {"0001", 200, 1, 330}, {"01", 500, 1, 330},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply + " " + std::to_string(c.status));
        // Each round sets /check.php to the reply and status of its case.
        server.AddRoute("/check.php", c.status, {}, c.reply);
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        // Points the settings folder at a path that does not exist, keeping the run away from the
        // user's settings folder.
        env.insert("XDG_CONFIG_HOME", "/nonexistent-tessel-config");
        p.setProcessEnvironment(env);
        // server.Url("/") minus its last character is the origin without the trailing slash.
        QString origin = server.Url("/");
        origin.chop(1);
        p.start(Program("tesselcli"), {"update-check", "--server", origin});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), c.code);
        // The answer on stdout; a server that could not be asked on stderr.
        const QByteArray text = c.code == 0 ? p.readAllStandardOutput() : p.readAllStandardError();
        // The texts are compared trimmed, so line endings do not matter.
        EXPECT_EQ(QString::fromUtf8(text).trimmed(), StringTable::Text(c.textId).trimmed());
    }
    // A refused port: the server cannot be reached.
    QProcess p;
    p.start(Program("tesselcli"),
            {"update-check", "--server",
             QStringLiteral("http://127.0.0.1:%1").arg(CHttpTestServer::UnusedPort())});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_FALSE(p.readAllStandardError().trimmed().isEmpty());
}
