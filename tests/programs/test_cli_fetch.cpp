#include "ProgramTest.h"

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
    if (!p.waitForFinished(30000))
        return {-1, {}};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

} // namespace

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
