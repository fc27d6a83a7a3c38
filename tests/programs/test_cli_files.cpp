// Runs the built tesselcli program for the commands that work on a bookmark file: import, find,
// export, check-links, sync, and what each says when it fails. The inputs are the small files of
// tests/programs/fixtures; the real files other programs wrote (the corpus) are used only when
// present.
#include "ProgramTest.h"

#include "support/HttpTestServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace programs;

namespace {

using Result = ProgramResult;

// Runs tesselcli with a settings store of its own (and the master password in passwordFile).
Result Cli(const QTemporaryDir& dir, const QStringList& args,
           const QString& passwordFile = QString()) {
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
    env.remove("TESSEL_PASSWORD_FILE");
    if (!passwordFile.isEmpty())
        env.insert("TESSEL_PASSWORD_FILE", passwordFile);
    p.setProcessEnvironment(env);
    p.start(Program("tesselcli"), args);
    return FinishProgram(p);
}

// The project's own small input files.
QString Fixture(const QString& name) {
    return qEnvironmentVariable("TESSEL_SOURCE_DIR") + "/tests/programs/fixtures/" + name;
}

// The folder of the real files other programs wrote: TESSEL_CORPUS_DIR, by default "corpus" in
// the "shared" folder beside the source tree. Tests that need it are skipped without it.
QString Corpus(const QString& name) {
    QString dir = qEnvironmentVariable("TESSEL_CORPUS_DIR");
    if (dir.isEmpty())
        dir = qEnvironmentVariable("TESSEL_SOURCE_DIR") + "/../shared/corpus";
    return QDir::cleanPath(dir + u'/' + name);
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first root folder of the file as "dump" prints it.
QJsonObject FirstRoot(const QTemporaryDir& dir, const QString& file) {
    const Result dumped = Cli(dir, {"dump", file});
    EXPECT_EQ(dumped.code, 0) << dumped.err.constData();
    return QJsonDocument::fromJson(dumped.out).object()["roots"].toArray()[0].toObject();
}

int CountBookmarks(const QJsonObject& folder) {
    int count = static_cast<int>(folder["bookmarks"].toArray().size());
    for (const QJsonValue& sub : folder["folders"].toArray())
        count += CountBookmarks(sub.toObject());
    return count;
}

// The fixtures hold this many bookmarks and folders.
constexpr int kNetscapeBookmarks = 8;
constexpr int kNetscapeFolders = 3;
constexpr int kOperaBookmarks = 4;

} // namespace

// The file commands read and write a real bookmark file through the same reader and safe save.
TEST(CliFiles, ImportFindExportAndCheckWorkOnTheBookmarkFile) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/my.tsb";
    const QString json = dir.path() + "/in.json";
    ASSERT_TRUE(WriteFile(json, R"({"roots":[{"name":"Bookmarks","bookmarks":[],"folders":[]}]})"));
    ASSERT_EQ(Cli(dir, {"create", file, "--from", json}).code, 0);

    const Result imported = Cli(dir, {"import", file, "--html", Fixture("netscape-export.html")});
    ASSERT_EQ(imported.code, 0) << imported.err.constData();
    EXPECT_EQ(imported.out, QByteArray("added 8, updated 0, folders added 3, failed 0\n"));
    const Result opera = Cli(dir, {"import", file, "--opera", Fixture("opera-hotlist.adr")});
    ASSERT_EQ(opera.code, 0) << opera.err.constData();
    // "Debian" is in both files, in the same folder: the second import updates it.
    EXPECT_EQ(opera.out, QByteArray("added 3, updated 1, folders added 2, failed 0\n"));

    const Result found = Cli(dir, {"find", file, "wikipedia", "--json"});
    ASSERT_EQ(found.code, 0) << found.err.constData();
    const QJsonArray matches = QJsonDocument::fromJson(found.out).array();
    ASSERT_EQ(matches.size(), 1);
    EXPECT_EQ(matches[0].toObject()["name"].toString(), QString::fromUtf8("München – Wikipedia"));
    EXPECT_EQ(matches[0].toObject()["folder"].toArray(), (QJsonArray{0, 1}));

    const QString html = dir.path() + "/out.html";
    const Result exported = Cli(dir, {"export", file, "--html", html});
    ASSERT_EQ(exported.code, 0) << exported.err.constData();
    EXPECT_EQ(exported.out, QByteArray("exported 11 bookmarks in 5 folders, failed 0\n"));
    EXPECT_EQ(ReadFile(html).count("<DT><A"), kNetscapeBookmarks + kOperaBookmarks - 1);

    // A small file checked against the loopback server: the scores are stored in the file.
    CHttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.AddRoute("/ok", 200, {}, "fine");
    server.AddRoute("/gone", 404, {}, "");
    const QString small = dir.path() + "/small.tsb";
    ASSERT_TRUE(
        WriteFile(json, QStringLiteral(R"({"roots":[{"name":"B","bookmarks":[)"
                                       R"({"Name":"ok","Url":"%1"},{"Name":"gone","Url":"%2"}]}]})")
                            .arg(server.Url("/ok"), server.Url("/gone"))
                            .toUtf8()));
    ASSERT_EQ(Cli(dir, {"create", small, "--from", json}).code, 0);
    const Result checked = Cli(dir, {"check-links", small, "--json"});
    ASSERT_EQ(checked.code, 0) << checked.err.constData();
    const QJsonArray rows = QJsonDocument::fromJson(checked.out).array();
    ASSERT_EQ(rows.size(), 2);
    for (const QJsonValue& row : rows) {
        const QJsonObject o = row.toObject();
        EXPECT_EQ(o["failed"].toBool(), o["name"].toString() == "gone");
    }
    const QJsonArray bookmarks = FirstRoot(dir, small)["bookmarks"].toArray();
    ASSERT_EQ(bookmarks.size(), 2);
    for (const QJsonValue& b : bookmarks)
        EXPECT_EQ(b.toObject()["CheckDate"].toObject()["status"].toInt(), 0); // valid: checked
}

// The real export of another browser, when the corpus is at hand.
TEST(CliFiles, CorpusFirefoxExportImportsAndExportsEveryBookmark) {
    const QString input = Corpus("firefox-export.html");
    if (!QFileInfo::exists(input))
        GTEST_SKIP() << "corpus not found at " << input.toStdString();
    QTemporaryDir dir;
    const QString file = dir.path() + "/corpus.tsb";
    const Result imported = Cli(dir, {"import", file, "--html", input});
    ASSERT_EQ(imported.code, 0) << imported.err.constData();
    EXPECT_TRUE(imported.out.startsWith("added 323,")) << imported.out.constData();
    const Result found = Cli(dir, {"find", file, "osint", "--json"});
    ASSERT_EQ(found.code, 0) << found.err.constData();
    EXPECT_FALSE(QJsonDocument::fromJson(found.out).array().isEmpty());
    const QString html = dir.path() + "/out.html";
    ASSERT_EQ(Cli(dir, {"export", file, "--html", html}).code, 0);
    EXPECT_EQ(ReadFile(html).count("<DT><A"), 323);
}

// Import into a path where no file is starts a new bookmark file in the form of a new document.
// A bookmark file tesselcli writes is its owner's alone, new or rewritten, under the usual umask.
TEST(CliFiles, WrittenBookmarkFilesAreTheOwnersAlone) {
    const mode_t oldMask = ::umask(022);
    const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
    QTemporaryDir dir;
    const QString file = dir.path() + "/shared.tsb";
    const auto mode = [&file] {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        return st.st_mode & 07777;
    };
    Result r = Cli(dir, {"import", file, "--html", Fixture("netscape-export.html")});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_EQ(mode(), 0600u);
    // An import that adds to the file rewrites it.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    r = Cli(dir, {"import", file, "--opera", Fixture("opera-hotlist.adr")});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_EQ(mode(), 0600u);
}

TEST(CliFiles, ImportIntoAMissingFileStartsANewBookmarkFile) {
    struct Case {
        const char* name;
        QStringList kind;
        QString into;
        int bookmarks;
    };
    const Case cases[] = {
        {"netscape into the root",
         {"--html", Fixture("netscape-export.html")},
         "",
         kNetscapeBookmarks},
        {"opera into My Bookmarks",
         {"--opera", Fixture("opera-hotlist.adr")},
         "My Bookmarks",
         kOperaBookmarks},
        {"netscape into Bookmarks/My Bookmarks",
         {"--html", Fixture("netscape-export.html")},
         "Bookmarks/My Bookmarks",
         kNetscapeBookmarks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.path() + "/new.tsb";
        QStringList args = QStringList{"import", file} + c.kind;
        if (!c.into.isEmpty())
            args << "--into" << c.into;
        const Result r = Cli(dir, args);
        ASSERT_EQ(r.code, 0) << r.err.constData();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        const QJsonObject root = FirstRoot(dir, file);
        EXPECT_EQ(root["name"].toString(), "Bookmarks");
        const QJsonArray folders = root["folders"].toArray();
        ASSERT_FALSE(folders.isEmpty());
        EXPECT_EQ(folders[0].toObject()["name"].toString(), "My Bookmarks");
        const QJsonObject target = c.into.isEmpty() ? root : folders[0].toObject();
        EXPECT_EQ(CountBookmarks(target), c.bookmarks);
        EXPECT_EQ(CountBookmarks(root), c.bookmarks);
    }

    // A failed import writes no file.
    QTemporaryDir dir;
    const QString file = dir.path() + "/never.tsb";
    const Result r = Cli(dir, {"import", file, "--html", dir.path() + "/none.html"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("cannot be read")) << r.err.constData();
    EXPECT_FALSE(QFileInfo::exists(file));

    // With a master password given, the new file is protected with it.
    const QString password = dir.path() + "/pw";
    ASSERT_TRUE(WriteFile(password, "open sesame\n"));
    ASSERT_TRUE(QFile::setPermissions(password, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString secret = dir.path() + "/secret.tsb";
    const Result imported =
        Cli(dir, {"import", secret, "--opera", Fixture("opera-hotlist.adr")}, password);
    ASSERT_EQ(imported.code, 0) << imported.err.constData();
    const Result locked = Cli(dir, {"dump", secret});
    EXPECT_EQ(locked.code, 1);
    EXPECT_TRUE(locked.err.contains("master password")) << locked.err.constData();
    const Result opened = Cli(dir, {"dump", secret}, password);
    ASSERT_EQ(opened.code, 0) << opened.err.constData();
    EXPECT_TRUE(QJsonDocument::fromJson(opened.out).object()["protected"].toBool());
}

// Every command that fails says why on standard error and leaves the bookmark file alone.
TEST(CliFiles, EveryFailureSaysWhyOnStandardError) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/b.tsb";
    ASSERT_EQ(Cli(dir, {"import", file, "--html", Fixture("netscape-export.html")}).code, 0);
    const QByteArray before = ReadFile(file);
    const QString missing = dir.path() + "/missing.tsb";
    const QString none = dir.path() + "/none";
    const QString badJson = dir.path() + "/bad.json";
    ASSERT_TRUE(WriteFile(badJson, R"({"roots":[{"name":"B","childs":[]}]})"));
    const QString unused =
        QStringLiteral("http://127.0.0.1:%1/").arg(CHttpTestServer::UnusedPort());
    struct Case {
        QStringList args;
        int code;
        const char* reason;
    };
    const Case cases[] = {
        {{"frobnicate"}, 2, "usage: tesselcli"},
        {{"find", missing, "x"}, 2, "cannot read"},
        {{"find", file, "zebra"}, 1, "nothing found"},
        {{"find", file, "x", "--folder", "Nope"}, 2, "no folder Nope"},
        {{"find", file, "x", "--colour"}, 2, "unknown option: --colour"},
        {{"searches", file, "--run", "nope"}, 2, "no saved search named nope"},
        {{"searches", missing}, 2, "cannot read"},
        {{"check-links", missing}, 1, "cannot read"},
        {{"check-links", file, "--bogus"}, 2, "usage"},
        {{"import", file, "--html", none}, 1, "cannot be read"},
        {{"import", file, "--opera", none}, 1, "cannot read"},
        {{"import", file, "--text", none}, 1, "cannot read"},
        {{"import", file, "--html", Fixture("netscape-export.html"), "--into", "Nope"},
         1,
         "no such folder: Nope"},
        {{"import", none + "/x.tsb", "--html", Fixture("netscape-export.html")}, 1, "cannot save"},
        {{"import", file, "--favorites", none}, 1, "Cannot list the favorites folder"},
        {{"import", file, "--tpf", none}, 1, "Cannot open"},
        {{"import", missing, "--tpf", none}, 2, "cannot read"},
        {{"import", file}, 2, "usage"},
        {{"export", missing, "--html", dir.path() + "/o.html"}, 1, "cannot read"},
        {{"export", file, "--html", none + "/o.html"}, 1, "cannot write"},
        {{"export", file, "--page", dir.path() + "/o.html", "--from", "Nope"}, 1, "no such folder"},
        {{"export", file, "--favorites", dir.path(), "--from", "Nope"}, 2, "no folder Nope"},
        {{"export", file, "--tpf", none + "/o.tpf"}, 1, "Cannot write"},
        {{"sync", file, none, "--ops", "1"}, 2, "does not exist"},
        {{"sync", file, dir.path()}, 2, "usage"},
        {{"dump", missing}, 1, "missing.tsb"},
        {{"create", dir.path() + "/c.tsb", "--from", none}, 1, "cannot read"},
        {{"create", dir.path() + "/c.tsb", "--from", badJson}, 1, "unknown key \"childs\""},
        {{"backup", missing}, 1, "no such file"},
        {{"config", "get", "Settings", "Missing", "--store", dir.path() + "/s.ini"},
         1,
         "Settings/Missing has no text value"},
        {{"fetch", unused}, 1, ""},
        {{"update-check", "--server", unused}, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = Cli(dir, c.args);
        EXPECT_EQ(r.code, c.code) << r.err.constData();
        EXPECT_FALSE(r.err.trimmed().isEmpty());
        EXPECT_TRUE(r.err.contains(c.reason)) << r.err.constData();
        EXPECT_EQ(ReadFile(file), before);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/c.tsb"));
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// Every command that takes a folder path reads it by one rule: with or without the root's name
// as its first part, names compared without regard to case.
TEST(CliFiles, FolderPathsFollowOneRuleInEveryCommand) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/b.tsb";
    ASSERT_EQ(Cli(dir, {"import", file, "--html", Fixture("netscape-export.html"), "--into",
                        "My Bookmarks"})
                  .code,
              0);
    const QString out = dir.path() + "/out";
    const QStringList paths = {"My Bookmarks/Reference", "Bookmarks/My Bookmarks/Reference",
                               "/bookmarks/my bookmarks/reference/", "my bookmarks//REFERENCE"};
    struct Command {
        const char* name;
        QStringList args; // the path follows
        QByteArray expected;
    };
    const Command commands[] = {
        {"find --folder", {"find", file, "reference", "--fields", "foldername", "--folder"}, "C++"},
        {"export --html --from",
         {"export", file, "--html", out + ".html", "--from"},
         "exported 4 bookmarks in 1 folder"},
        {"export --tpf --from",
         {"export", file, "--tpf", out + ".tpf", "--from"},
         "wrote 4 bookmarks in 1 folder"},
        {"export --favorites --from",
         {"export", file, "--favorites", dir.path() + "/fav", "--from"},
         "written 4 shortcut files"},
        {"sync --from", {"sync", file, dir.path() + "/fav", "--ops", "0", "--from"}, "before 4"},
        // The imports come last: they change the folder.
        {"import --html --into",
         {"import", file, "--html", Fixture("netscape-export.html"), "--into"},
         "updated 0"},
        {"import --opera --into",
         {"import", file, "--opera", Fixture("opera-hotlist.adr"), "--into"},
         "added"},
    };
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/fav"));
    for (const Command& c : commands) {
        for (const QString& path : paths) {
            SCOPED_TRACE(std::string(c.name) + " " + path.toStdString());
            const Result r = Cli(dir, c.args + QStringList{path});
            EXPECT_EQ(r.code, 0) << r.err.constData();
            EXPECT_TRUE(r.out.contains(c.expected)) << r.out.constData();
        }
    }
}
