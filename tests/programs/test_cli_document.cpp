// Runs the built tesselcli program for its "dump", "create" and "backup" commands.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// out stays raw bytes because the dump output is both parsed as JSON and compared byte for byte
// with a second dump.
struct Outcome {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QByteArray out;
    QString err;
};

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate drops the tail of an earlier, longer file at the same path. A failed open or a short
// write gives false.
bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A master password file as a user keeps one: readable by its owner only.
bool WritePasswordFile(const QString& path, const QByteArray& bytes) {
    // The file is written first and then set to owner read and write only (0600), a mode the
    // permission test below shows is accepted.
    return WriteAll(path, bytes) &&
           QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A document with every kind of content; dates whose value needs all 17 digits.
const char kDocument[] = R"({
  "currentFolder": [0, 0, 1],
  "preselectedFolder": [0, 0],
  "searchResults": {"sortColumn": 5, "sortAscending": false},
  "digest": "0123456789abcdef0123456789abcdef01234567",
  "roots": [{
    "name": "Bookmarks", "comment": "top",
    "folders": [{
      "name": "My Bookmarks \u00e9", "expanded": false, "highlight": 2, "customPosition": 4,
      "sortColumn": 3, "sortAscending": false,
      "bookmarks": [{
        "Name": "N\u00e4me \ud83d\ude00", "Url": "https://example.org/\u00fc",
        "Description": "Beschreibung \u0416", "Comment": "c\r\nd", "Visits": 12, "Rating": 7,
        "DateAdded": {"status": 0, "value": 45123.123456789013},
        "LastVisit": {"status": 1, "value": 0.10000000000000001},
        "Highlight": 3, "CustomOrder": 9, "UserName": "me", "PasswordData": "00112233aabbccdd",
        "CustomTextData": "", "Security": 2, "Flags": 5, "TabCount": 2, "Tags": [2, 1, 2],
        "Browser": 4, "CheckScore": -3, "CheckDate": {"status": 2, "value": -1.25},
        "Notes": "n", "Keyword": "k\u00e9y"
      }],
      "folders": [{"name": "A"}, {"name": "B", "comment": "current"}]
    }]
  }],
  "trash": {"name": "Deleted Bookmarks", "bookmarks": [{"Name": "gone", "Url": "http://gone/"}]},
  "highlights": [{"id": 4, "name": "Mine", "fontFace": "Serif", "textColor": 255,
                  "backColor": 16776960, "setFlags": 7, "style": 9}],
  "tags": [{"id": 1, "name": "one"}, {"id": 2, "name": "two"}, {"id": 5, "name": "f\u00fcnf"}],
  "savedSearches": [{"id": 3, "name": "Saved", "FindFlags": 50536663, "Text": "word",
                     "Folder": [0, 0, 0], "StartOver": false, "RatingMin": 1, "RatingMax": 9,
                     "VisitsMin": 2, "VisitsMax": 8,
                     "AddedFrom": {"status": 0, "value": 44000.25},
                     "AddedTo": {"status": 0, "value": 44001.75},
                     "VisitedFrom": {"status": 2, "value": 0},
                     "VisitedTo": {"status": 0, "value": 45000.000011574077}}]
})";

// Each test gets its own folder for documents and another for HOME and XDG_CONFIG_HOME, which
// keeps the runs away from the user's real settings folder.
class CliDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString binDir = qEnvironmentVariable("TESSEL_BIN_DIR");
        if (binDir.isEmpty())
            binDir = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path();
        program = binDir + QStringLiteral("/tesselcli");
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    }

    // stdout is kept as bytes and stderr is decoded as UTF-8. After the 60 second timeout,
    // finished is false.
    Outcome Run(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("HOME"), config.path());
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(env);
        p.start(program, args);
        Outcome o;
        o.finished = p.waitForFinished(60000);
        o.status = p.exitStatus();
        o.code = p.exitCode();
        o.out = p.readAllStandardOutput();
        o.err = QString::fromUtf8(p.readAllStandardError());
        return o;
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    QString program;
    QTemporaryDir dir;
    QTemporaryDir config;
};

// Each level given to --level makes its own file, and dump must give back what kDocument holds.
// Dates must print with 17 significant digits, the fewest that always bring a double back
// unchanged. nextTagId 6 is one above the highest tag id in kDocument, which is 5. The surrogate
// pair in the JSON name decodes to the one code point U+1F600. Finally the dump is fed back to
// create and dumped again. The bytes must match, so create accepts every key that dump writes,
// contentVersion and nextTagId included.
TEST_F(CliDocumentTest, CreateThenDumpGivesTheSameJsonBack) {
    ASSERT_TRUE(WriteAll(Path("in.json"), kDocument));
    for (const char* level : {"0", "1", "5", "9"}) {
        SCOPED_TRACE(level);
        const QString file = Path(QStringLiteral("doc%1.tsb").arg(level));
        Outcome created =
            Run({"create", file, "--from", Path("in.json"), "--level", QString::fromLatin1(level)});
        ASSERT_TRUE(created.finished);
        ASSERT_EQ(created.code, 0) << created.err.toStdString();
        Outcome dumped = Run({"dump", file});
        ASSERT_EQ(dumped.code, 0) << dumped.err.toStdString();
        const QByteArray first = dumped.out;
        // The values given come back, the exact dates with 17 significant digits.
        EXPECT_TRUE(first.contains("\"value\": 45123.123456789013")) << first.constData();
        EXPECT_TRUE(first.contains("\"value\": 0.10000000000000001"));
        EXPECT_TRUE(first.contains("\"value\": 45000.000011574077"));
        const QJsonObject o = QJsonDocument::fromJson(first).object();
        EXPECT_EQ(o["contentVersion"].toInt(), 17);
        EXPECT_EQ(o["headerVersion"].toInt(), 4);
        EXPECT_EQ(o["currentFolder"].toArray(), QJsonArray({0, 0, 1}));
        EXPECT_EQ(o["nextTagId"].toInt(), 6);
        const QJsonObject b = o["roots"][0]["folders"][0]["bookmarks"][0].toObject();
        EXPECT_EQ(b["Name"].toString(), QStringLiteral("N\u00e4me \U0001F600"));
        EXPECT_EQ(b["Keyword"].toString(), QStringLiteral("k\u00e9y"));
        EXPECT_EQ(b["PasswordData"].toString(), QStringLiteral("00112233aabbccdd"));
        EXPECT_EQ(b["Tags"].toArray(), QJsonArray({2, 1, 2}));
        EXPECT_EQ(o["savedSearches"][0]["Folder"].toArray(), QJsonArray({0, 0, 0}));
        // The dump made into a file again dumps the same.
        ASSERT_TRUE(WriteAll(Path("again.json"), first));
        // again.tsb is rewritten in every round and is created without --level.
        ASSERT_EQ(Run({"create", Path("again.tsb"), "--from", Path("again.json")}).code, 0);
        EXPECT_EQ(Run({"dump", Path("again.tsb")}).out, first);
    }
}

// A file created with a password opens with it and reports protected as true. A wrong password, or
// none at all, must exit 1 with no stdout and a one-line error, and neither attempt may rewrite
// the file.
TEST_F(CliDocumentTest, ProtectedFileAndWrongPassword) {
    ASSERT_TRUE(WriteAll(Path("in.json"), kDocument));
    // The literal is split because a hex escape runs on over hex digits: written as one piece, the
    // c after \xa9 would become part of the escape.
    ASSERT_TRUE(WritePasswordFile(Path("pw"), "s\xc3\xa9"
                                              "cret\n"));
    // This password differs from the right one only in its second character.
    ASSERT_TRUE(WritePasswordFile(Path("wrong"), "secret\n"));
    const QString file = Path("p.tsb");
    ASSERT_EQ(Run({"create", file, "--from", Path("in.json"), "--password-file", Path("pw")}).code,
              0);
    const QByteArray bytes = ReadAll(file);
    const Outcome ok = Run({"dump", file, "--password-file", Path("pw")});
    ASSERT_EQ(ok.code, 0) << ok.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(ok.out).object()["protected"].toBool(), true);
    for (const QStringList& args :
         {QStringList{"dump", file, "--password-file", Path("wrong")}, QStringList{"dump", file}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Outcome bad = Run(args);
        ASSERT_TRUE(bad.finished);
        EXPECT_EQ(bad.status, QProcess::NormalExit);
        EXPECT_EQ(bad.code, 1);
        EXPECT_TRUE(bad.out.isEmpty());
        EXPECT_EQ(bad.err.count(u'\n'), 1) << bad.err.toStdString();
    }
    // Both refused dumps left the protected file byte for byte as create wrote it.
    EXPECT_EQ(ReadAll(file), bytes);
}

// A master password in a file that other users may read is no secret: refused as ssh refuses
// such a key, naming the file and how to mend it. A pipe of the user's shell is read.
TEST_F(CliDocumentTest, PasswordFileOthersMayReadIsRefused) {
    ASSERT_TRUE(WriteAll(Path("in.json"), kDocument));
    ASSERT_TRUE(WritePasswordFile(Path("pw"), "secret\n"));
    const QString file = Path("p.tsb");
    ASSERT_EQ(Run({"create", file, "--from", Path("in.json"), "--password-file", Path("pw")}).code,
              0);
    struct Case {
        QFileDevice::Permissions permissions;
        bool opens;
    };
    using P = QFileDevice;
    const Case cases[] = {
        {P::ReadOwner | P::WriteOwner, true},
        {P::ReadOwner, true},
        {P::ReadOwner | P::WriteOwner | P::ReadGroup, false},
        {P::ReadOwner | P::ReadOther, false},
        {P::ReadOwner | P::WriteOwner | P::WriteGroup, false},
        {P::ReadOwner | P::WriteOther, false},
    };
    for (const Case& c : cases) {
        // The trace shows the permission flags in hex.
        SCOPED_TRACE(QString::number(int(c.permissions), 16).toStdString());
        ASSERT_TRUE(QFile::setPermissions(Path("pw"), c.permissions));
        const Outcome o = Run({"dump", file, "--password-file", Path("pw")});
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(o.code, c.opens ? 0 : 1) << o.err.toStdString();
        if (!c.opens) {
            EXPECT_TRUE(o.out.isEmpty());
            EXPECT_TRUE(o.err.contains(Path("pw")) && o.err.contains("other users") &&
                        o.err.contains("chmod 600"))
                << o.err.toStdString();
        }
    }
    // Process substitution hands the program a /dev/fd path to a pipe, which must still be read.
    // The program and the document come in as $0 and $1 after the -c script, so their paths need
    // no quoting inside it.
    QProcess shell;
    shell.start(QStringLiteral("bash"), {QStringLiteral("-c"),
                                         QStringLiteral("\"$0\" dump \"$1\" --password-file "
                                                        "<(printf 'secret\\n')"),
                                         program, file});
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    EXPECT_TRUE(
        QJsonDocument::fromJson(shell.readAllStandardOutput()).object()["protected"].toBool());
}

// The damaged inputs are made from a good file. cut loses its last third by integer division (900
// bytes would keep 600). flipped has bit 0x40 of byte 60 toggled, which needs good.tsb to be at
// least 61 bytes long. For these, plain text and an empty file, dump must exit 1 with one error
// line and leave each file byte for byte as it was.
TEST_F(CliDocumentTest, DamagedAndForeignFilesGiveOneLineAndNoWrite) {
    ASSERT_TRUE(WriteAll(Path("in.json"), kDocument));
    ASSERT_EQ(Run({"create", Path("good.tsb"), "--from", Path("in.json")}).code, 0);
    QByteArray cut = ReadAll(Path("good.tsb"));
    cut.chop(cut.size() / 3);
    QByteArray flipped = ReadAll(Path("good.tsb"));
    flipped[60] = char(flipped[60] ^ 0x40);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"cut.tsb", cut},
                 {"flipped.tsb", flipped},
                 {"text.tsb", "just some text\n"},
                 {"empty.tsb", QByteArray()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteAll(Path(c.name), c.bytes));
        const Outcome o = Run({"dump", Path(c.name)});
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(o.status, QProcess::NormalExit);
        EXPECT_EQ(o.code, 1);
        EXPECT_EQ(o.err.count(u'\n'), 1) << o.err.toStdString();
        EXPECT_EQ(ReadAll(Path(c.name)), c.bytes);
    }
    // A missing file is an error, and dump must not create it.
    EXPECT_EQ(Run({"dump", Path("missing.tsb")}).code, 1);
    EXPECT_FALSE(QFile::exists(Path("missing.tsb")));
    // Bad JSON for create: nothing written.
    ASSERT_TRUE(WriteAll(Path("bad.json"), "{\"roots\": 5}"));
    const Outcome bad = Run({"create", Path("new.tsb"), "--from", Path("bad.json")});
    EXPECT_EQ(bad.code, 1);
    EXPECT_FALSE(QFile::exists(Path("new.tsb")));
    // dump without a file and create without --from are usage errors, so they exit 2.
    EXPECT_EQ(Run({"dump"}).code, 2);
    EXPECT_EQ(Run({"create", Path("x.tsb")}).code, 2);
}

// A create from {} gets the parts of a new document: the Bookmarks root with its My Bookmarks
// folder, the trash, 29 tags, 12 highlights and no protection.
TEST_F(CliDocumentTest, MissingKeysTakeTheDefaultsOfANewDocument) {
    ASSERT_TRUE(WriteAll(Path("empty.json"), "{}"));
    ASSERT_EQ(Run({"create", Path("new.tsb"), "--from", Path("empty.json")}).code, 0);
    const Outcome o = Run({"dump", Path("new.tsb")});
    ASSERT_EQ(o.code, 0);
    const QJsonObject d = QJsonDocument::fromJson(o.out).object();
    EXPECT_EQ(d["roots"][0]["name"].toString(), QStringLiteral("Bookmarks"));
    EXPECT_EQ(d["roots"][0]["folders"][0]["name"].toString(), QStringLiteral("My Bookmarks"));
    EXPECT_EQ(d["tags"].toArray().size(), 29);
    EXPECT_EQ(d["highlights"].toArray().size(), 12);
    EXPECT_EQ(d["protected"].toBool(), false);
    EXPECT_EQ(d["trash"]["name"].toString(), QStringLiteral("Deleted Bookmarks"));
}

// Each case holds one key that create does not know, at a different level of the document. Several
// differ from a known key only in case (URL, Value, Bookmarks), so keys must match exactly. The
// error is one exact line naming the JSON file, the key and where it was found, and the trash
// counts as a folder. Each case is tried on a new target, which must not appear, and on an
// existing document, which must keep its bytes.
TEST_F(CliDocumentTest, UnknownKeysAreRefusedAndNothingIsWritten) {
    struct Case {
        const char* json;
        const char* key;
        const char* where;
    };
    const Case cases[] = {
        {R"({"savedSearches": [{"name": "s", "criteria": {"Text": "a"}}]})", "criteria",
         "a saved search"},
        {R"({"root": [{"name": "B"}]})", "root", "the document"},
        {R"({"roots": [{"name": "B", "subfolders": []}]})", "subfolders", "a folder"},
        {R"({"roots": [{"name": "B", "bookmarks": [{"Name": "x", "URL": "http://x/"}]}]})", "URL",
         "a bookmark"},
        {R"({"roots": [{"bookmarks": [{"DateAdded": {"status": 0, "Value": 1}}]}]})", "Value",
         "a date"},
        {R"({"trash": {"name": "T", "Bookmarks": []}})", "Bookmarks", "a folder"},
        {R"({"tags": [{"id": 1, "label": "x"}]})", "label", "a tag"},
        {R"({"highlights": [{"id": 1, "colour": 3}]})", "colour", "a highlight"},
        {R"({"searchResults": {"sortColumn": 1, "ascending": true}})", "ascending",
         "\"searchResults\""},
    };
    const QString existing = Path("existing.tsb");
    ASSERT_TRUE(WriteAll(Path("empty.json"), "{}"));
    ASSERT_EQ(Run({"create", existing, "--from", Path("empty.json")}).code, 0);
    const QByteArray before = ReadAll(existing);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        ASSERT_TRUE(WriteAll(Path("bad.json"), c.json));
        for (const QString& target : {Path("new.tsb"), existing}) {
            const Outcome o = Run({"create", target, "--from", Path("bad.json")});
            EXPECT_EQ(o.code, 1);
            EXPECT_EQ(o.out, QByteArray());
            EXPECT_EQ(o.err,
                      QStringLiteral("tesselcli: %1: unknown key \"%2\" in %3\n")
                          .arg(Path("bad.json"), QLatin1String(c.key), QLatin1String(c.where)));
        }
        EXPECT_FALSE(QFileInfo::exists(Path("new.tsb")));
        EXPECT_EQ(ReadAll(existing), before);
    }
}

// backup writes a copy with .BAK1 added to the name, beside the file and equal to it byte for
// byte. A file that does not exist gives exit 1.
TEST_F(CliDocumentTest, BackupBesideTheFile) {
    ASSERT_TRUE(WriteAll(Path("in.json"), "{}"));
    const QString file = Path("b.tsb");
    ASSERT_EQ(Run({"create", file, "--from", Path("in.json")}).code, 0);
    const Outcome o = Run({"backup", file});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_EQ(ReadAll(file + QStringLiteral(".BAK1")), ReadAll(file));
    EXPECT_EQ(Run({"backup", Path("none.tsb")}).code, 1);
}

} // namespace
