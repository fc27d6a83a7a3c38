// tesselcli as a program with the two forms of file protection: new protection is modern
// (Argon2id, XChaCha20-Poly1305) unless asked otherwise, "dump" says which form a file has, a
// file keeps its form when a command writes it back, the cost of the key is the file's own and
// a changed file is refused with one line.
#include "ProgramTest.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace programs;

namespace {

// Dump prints one of these two strings under "protection", and the tests compare whole strings, so
// the wording here and in the program must match exactly.
const char kModern[] = "modern (Argon2id, XChaCha20-Poly1305)";
const char kOriginal[] = "original (SHA-1 key, Blowfish ECB)";

// A file that cannot be opened gives an empty array rather than an error, so callers rely on the
// file having been written by a command that succeeded.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and every byte was written; Truncate makes each rewrite of
// case.tsb replace the previous case's content instead of overlaying it.
bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

class CliModernTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The two password files differ only in the first word, so "wrong" is a near miss that
        // must still be refused.
        ASSERT_TRUE(WriteAll(Path("pw"), "c\xc3\xb6rrect horse\n"));
        ASSERT_TRUE(WriteAll(Path("wrong"), "correct horse\n"));
        // Password files as a user keeps them: readable by the owner only.
        for (const char* name : {"pw", "wrong"})
            ASSERT_TRUE(QFile::setPermissions(Path(name),
                                              QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // Two bookmarks in one folder under the first root; BookmarkCount reads exactly this path,
        // and the tests expect 2.
        ASSERT_TRUE(WriteAll(Path("in.json"), R"({"roots": [{"name": "Bookmarks", "folders": [
            {"name": "My Bookmarks", "bookmarks": [
              {"Name": "One", "Url": "https://one.example/", "UserName": "me"},
              {"Name": "Two", "Url": "https://two.example/"}]}]}]})"));
    }

    // Every file lives in the temporary dir, which is removed together with the fixture.
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // A settings store as if this machine had been tuned cheaply (tuning itself is tested
    // once below).
    void CheapMachine() {
        // The path is the one Cli exposes through XDG_CONFIG_HOME, so the program reads these
        // values as its stored tuning; 1 pass and 64 KiB keep each key derivation fast, and the
        // first test checks that a new file carries exactly these numbers.
        QDir().mkpath(dir.filePath("config/Ombrix/Tessel"));
        ASSERT_TRUE(WriteAll(dir.filePath("config/Ombrix/Tessel/settings.ini"),
                             "[Protection]\nKdfPasses=1\nKdfMemoryKiB=64\n"));
    }

    // HOME and XDG_CONFIG_HOME inside the test dir keep the program away from any real settings.
    ProgramResult Cli(const QStringList& args, const QString& passwordFile = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("HOME", dir.path());
        // The variable is removed first so only the passwordFile argument can supply it; an empty
        // argument means no password at all, which the "no password" and "without" cases need.
        env.remove("TESSEL_PASSWORD_FILE");
        if (!passwordFile.isEmpty())
            env.insert("TESSEL_PASSWORD_FILE", passwordFile);
        p.setProcessEnvironment(env);
        p.start(Program("tesselcli"), args);
        return FinishProgram(p);
    }

    // Dump has to succeed; on failure the error text is shown and an empty object comes back, so
    // later checks fail instead of crashing.
    QJsonObject Dump(const QString& file, const QString& passwordFile) {
        const ProgramResult r = Cli({"dump", file, "--password-file", passwordFile});
        EXPECT_EQ(r.code, 0) << r.err.constData();
        return QJsonDocument::fromJson(r.out).object();
    }

    QTemporaryDir dir;
};

// A missing level anywhere on the path yields an empty array and a count of 0.
int BookmarkCount(const QJsonObject& dump) {
    return int(dump["roots"][0]["folders"][0]["bookmarks"].toArray().size());
}

TEST_F(CliModernTest, NewProtectionIsModernAndDumpSaysWhichForm) {
    CheapMachine();
    const QString modern = Path("modern.tsb");
    const QString original = Path("original.tsb");
    ASSERT_EQ(
        Cli({"create", modern, "--from", Path("in.json"), "--password-file", Path("pw")}).code, 0);
    const ProgramResult made = Cli({"create", original, "--from", Path("in.json"),
                                    "--password-file", Path("pw"), "--protection", "original"});
    ASSERT_EQ(made.code, 0) << made.err.constData();
    // Byte 8 holds the header version: 5 for the modern form and 4 for the original, as
    // headerVersion 5 in the dump confirms.
    EXPECT_EQ(quint8(ReadAll(modern).at(8)), 5);
    EXPECT_EQ(quint8(ReadAll(original).at(8)), 4);

    const QJsonObject m = Dump(modern, Path("pw"));
    EXPECT_EQ(m["protection"].toString(), QString::fromLatin1(kModern));
    EXPECT_TRUE(m["protected"].toBool());
    EXPECT_EQ(m["headerVersion"].toInt(), 5);
    // The cost recorded in the file equals the settings written by CheapMachine, not some fixed
    // default.
    EXPECT_EQ(m["kdf"].toObject(), (QJsonObject{{"passes", 1}, {"memoryKiB", 64}}));
    EXPECT_EQ(BookmarkCount(m), 2);
    const QJsonObject o = Dump(original, Path("pw"));
    EXPECT_EQ(o["protection"].toString(), QString::fromLatin1(kOriginal));
    // The original form has no key cost, so its dump leaves out kdf entirely.
    EXPECT_FALSE(o.contains("kdf"));
    EXPECT_EQ(BookmarkCount(o), 2);

    // The dump made into a file again keeps the form and the cost it names.
    ASSERT_TRUE(WriteAll(Path("again.json"), QJsonDocument(m).toJson()));
    // The dump's JSON carries protection and kdf, so creating a file from it with no --protection
    // reproduces the modern form.
    const ProgramResult again = Cli(
        {"create", Path("again.tsb"), "--from", Path("again.json"), "--password-file", Path("pw")});
    ASSERT_EQ(again.code, 0) << again.err.constData();
    EXPECT_EQ(Dump(Path("again.tsb"), Path("pw"))["protection"].toString(),
              QString::fromLatin1(kModern));
    // Without the password the modern form cannot be written.
    const ProgramResult without = Cli({"create", Path("nope.tsb"), "--from", Path("again.json")});
    // Exit code 1 and no file: the JSON names the modern form, which needs a password, so the
    // command fails before it writes anything.
    EXPECT_EQ(without.code, 1);
    EXPECT_TRUE(without.err.contains("--password-file")) << without.err.constData();
    EXPECT_FALSE(QFile::exists(Path("nope.tsb")));
    // An unknown --protection value is a usage error with code 2, distinct from the 1 of a failed
    // operation.
    EXPECT_EQ(
        Cli({"create", Path("x.tsb"), "--from", Path("in.json"), "--protection", "blowfish"}).code,
        2);
}

TEST_F(CliModernTest, WrongPasswordAndChangedFilesAreRefusedWithOneLine) {
    CheapMachine();
    const QString file = Path("modern.tsb");
    ASSERT_EQ(Cli({"create", file, "--from", Path("in.json"), "--password-file", Path("pw")}).code,
              0);
    // The untouched file; every case starts from this copy.
    const QByteArray bytes = ReadAll(file);
    struct Case {
        const char* what;
        QByteArray content;
        QString passwordFile;
        const char* says;
    };
    // Each call flips one bit (0x10) at one offset in a copy, leaving bytes intact for the next
    // case.
    auto flipped = [&](qsizetype at) {
        QByteArray b = bytes;
        b[at] = char(b.at(at) ^ 0x10);
        return b;
    };
    // Offsets 12 and 50 lie in the header, so the header checksum reports them; offset 120 and the
    // third byte from the end lie in the body and tag, which the integrity check reports.
    const std::vector<Case> cases = {
        {"wrong password", bytes, Path("wrong"), "Incorrect master password."},
        {"no password", bytes, QString(), "master password is needed"},
        {"salt", flipped(12), Path("pw"), "header does not match its checksum"},
        {"nonce", flipped(50), Path("pw"), "header does not match its checksum"},
        {"body", flipped(120), Path("pw"), "integrity check"},
        {"tag", flipped(bytes.size() - 3), Path("pw"), "integrity check"},
    };
    // Every case has to end with code 1, nothing on standard output and one line on standard error
    // that contains the expected phrase.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteAll(Path("case.tsb"), c.content));
        QStringList args = {"dump", Path("case.tsb")};
        if (!c.passwordFile.isEmpty())
            args << "--password-file" << c.passwordFile;
        const ProgramResult r = Cli(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.out.isEmpty());
        // Exactly one newline means a single error line with no trace or extra output.
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.constData();
    }
}

// A command that writes the file back keeps its form; the cost stays the file's own.
TEST_F(CliModernTest, ImportKeepsTheFormAndTheCost) {
    CheapMachine();
    const QString file = Path("modern.tsb");
    // A cost well above the machine's settings, so after the import the file's own cost can be
    // told apart from the settings' 1 pass and 64 KiB.
    ASSERT_TRUE(WriteAll(Path("costly.json"),
                         R"({"protection": "modern", "kdf": {"passes": 3, "memoryKiB": 1024}})"));
    ASSERT_EQ(
        Cli({"create", file, "--from", Path("costly.json"), "--password-file", Path("pw")}).code,
        0);
    ASSERT_TRUE(WriteAll(Path("one.html"), "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                                           "<DT><A HREF=\"https://three.example/\">Three</A>\n"
                                           "</DL><p>\n"));
    // Here the password comes through TESSEL_PASSWORD_FILE rather than --password-file.
    const ProgramResult imported = Cli({"import", file, "--html", Path("one.html")}, Path("pw"));
    ASSERT_EQ(imported.code, 0) << imported.err.constData();
    const QByteArray bytes = ReadAll(file);
    EXPECT_EQ(quint8(bytes.at(8)), 5);
    const QJsonObject dump = Dump(file, Path("pw"));
    // After the rewrite the cost is still 3 passes and 1024 KiB, not the cheap settings.
    EXPECT_EQ(dump["kdf"].toObject(), (QJsonObject{{"passes", 3}, {"memoryKiB", 1024}}));
    EXPECT_TRUE(QJsonDocument(dump).toJson().contains("https://three.example/"));

    // A new file from an import with a password is protected in the modern form.
    const QString fresh = Path("fresh.tsb");
    // fresh.tsb does not exist yet, so this import creates it.
    ASSERT_EQ(Cli({"import", fresh, "--html", Path("one.html")}, Path("pw")).code, 0);
    EXPECT_EQ(Dump(fresh, Path("pw"))["protection"].toString(), QString::fromLatin1(kModern));
}

// A machine is tuned once: the first modern key measures it and keeps the cost in the settings.
TEST_F(CliModernTest, TheMachineIsTunedOnceAndTheCostKept) {
    // No CheapMachine here: the settings file is absent, so the first create measures the machine
    // and stores its cost.
    const QString file = Path("tuned.tsb");
    ASSERT_EQ(Cli({"create", file, "--from", Path("in.json"), "--password-file", Path("pw")}).code,
              0);
    QSettings stored(dir.filePath("config/Ombrix/Tessel/settings.ini"), QSettings::IniFormat);
    const int passes = stored.value("Protection/KdfPasses").toInt();
    const int memory = stored.value("Protection/KdfMemoryKiB").toInt();
    // The tuning keeps memory at 64 MiB (65536 KiB) and picks at least 2 passes; the file then has
    // to carry exactly the stored pair.
    EXPECT_GE(passes, 2);
    EXPECT_EQ(memory, 64 * 1024);
    EXPECT_EQ(Dump(file, Path("pw"))["kdf"].toObject(),
              (QJsonObject{{"passes", passes}, {"memoryKiB", memory}}));
}

} // namespace
