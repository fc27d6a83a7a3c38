#include "ProgramTest.h"

#include "support/HttpTestServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace programs;

namespace {

struct Result {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Runs tesselcli with a settings store of its own.
Result Cli(const QTemporaryDir& dir, const QStringList& args) {
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
    p.setProcessEnvironment(env);
    p.start(Program("tesselcli"), args);
    Result r;
    if (!p.waitForFinished(120000))
        return r;
    r.code = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QString Corpus(const QString& name) {
    return qEnvironmentVariable("TESSEL_SOURCE_DIR") + "/../shared/corpus/" + name;
}

} // namespace

// The file commands read and write a real bookmark file through the same reader and safe save.
TEST(CliFiles, ImportFindExportAndCheckWorkOnTheBookmarkFile) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/my.tsb";
    const QString json = dir.path() + "/in.json";
    {
        QFile f(json);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"roots":[{"name":"Bookmarks","bookmarks":[],"folders":[]}]})");
    }
    ASSERT_EQ(Cli(dir, {"create", file, "--from", json}).code, 0);

    const Result imported = Cli(dir, {"import", file, "--html", Corpus("firefox-export.html")});
    ASSERT_EQ(imported.code, 0) << imported.err.constData();
    EXPECT_TRUE(imported.out.contains("added 323")) << imported.out.constData();

    const Result found = Cli(dir, {"find", file, "osint", "--json"});
    ASSERT_EQ(found.code, 0) << found.err.constData();
    const QJsonArray matches = QJsonDocument::fromJson(found.out).array();
    EXPECT_FALSE(matches.isEmpty());
    for (const QJsonValue& m : matches)
        EXPECT_TRUE(m.toObject().contains("url"));

    const QString html = dir.path() + "/out.html";
    ASSERT_EQ(Cli(dir, {"export", file, "--html", html}).code, 0);
    QFile out(html);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll().count("<DT><A"), 323);

    // A small file checked against the loopback server: the scores are stored in the file.
    CHttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.AddRoute("/ok", 200, {}, "fine");
    server.AddRoute("/gone", 404, {}, "");
    const QString small = dir.path() + "/small.tsb";
    {
        QFile f(json);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral(R"({"roots":[{"name":"B","bookmarks":[)"
                               R"({"Name":"ok","Url":"%1"},{"Name":"gone","Url":"%2"}]}]})")
                    .arg(server.Url("/ok"), server.Url("/gone"))
                    .toUtf8());
    }
    ASSERT_EQ(Cli(dir, {"create", small, "--from", json}).code, 0);
    const Result checked = Cli(dir, {"check-links", small, "--json"});
    ASSERT_EQ(checked.code, 0) << checked.err.constData();
    const QJsonArray rows = QJsonDocument::fromJson(checked.out).array();
    ASSERT_EQ(rows.size(), 2);
    for (const QJsonValue& row : rows) {
        const QJsonObject o = row.toObject();
        EXPECT_EQ(o["failed"].toBool(), o["name"].toString() == "gone");
    }
    const Result dumped = Cli(dir, {"dump", small});
    ASSERT_EQ(dumped.code, 0);
    const QJsonArray bookmarks = QJsonDocument::fromJson(dumped.out)
                                     .object()["roots"]
                                     .toArray()[0]
                                     .toObject()["bookmarks"]
                                     .toArray();
    ASSERT_EQ(bookmarks.size(), 2);
    for (const QJsonValue& b : bookmarks)
        EXPECT_EQ(b.toObject()["CheckDate"].toObject()["status"].toInt(), 0); // valid: checked

    EXPECT_EQ(Cli(dir, {"find", dir.path() + "/missing.tsb", "x"}).code, 2);
}
