// Runs the built tesselcli program for its "config" commands.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// gtest calls this overload when it prints a QString in a failure message, so a failed EXPECT_EQ
// on two QStrings shows their text in quotes instead of gtest's generic byte dump.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The defaults describe a process that never ran: finished false, a crash exit and code -1. Fields
// that were never filled cannot pass for a clean exit with code 0.
struct Outcome {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString out;
    QString err;
};

class CliConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // CTest sets TESSEL_BIN_DIR; run by hand, the programs lie beside this test.
        QString binDir = qEnvironmentVariable("TESSEL_BIN_DIR");
        // Without the variable, the folder of the running test binary is used, found by resolving
        // the Linux link /proc/self/exe.
        if (binDir.isEmpty())
            binDir = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path();
        program = binDir + QStringLiteral("/tesselcli");
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
        // The portable test shows that an options.dat beside the program takes the settings. One
        // lying beside the built programs would send every run here to it, and the checks on
        // UserFile would no longer hold.
        ASSERT_FALSE(QFileInfo::exists(binDir + QStringLiteral("/options.dat")))
            << "an options.dat beside the built programs would make them portable";
    }

    // Passing exe runs another program file, such as the copy in the portable test. HOME and
    // XDG_CONFIG_HOME both point at the temporary folder, so the user settings land there
    // whichever one the program consults. LC_ALL is fixed so the output is UTF-8, as it is decoded
    // below. After the 30 second timeout, finished stays false and the other fields are still
    // read.
    Outcome Run(const QStringList& args, const QString& exe = QString()) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("HOME"), config.path());
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(env);
        p.start(exe.isEmpty() ? program : exe, args);
        Outcome o;
        o.finished = p.waitForFinished(30000);
        o.status = p.exitStatus();
        o.code = p.exitCode();
        o.out = QString::fromUtf8(p.readAllStandardOutput());
        o.err = QString::fromUtf8(p.readAllStandardError());
        return o;
    }

    // The settings file a run uses with neither --store nor an options.dat beside the program, as
    // WithoutOptionsDatTheUserFileIsUsed shows.
    QString UserFile() const {
        return config.path() + QStringLiteral("/Ombrix/Tessel/settings.ini");
    }

    QString program;
    QTemporaryDir config;
    QTemporaryDir work;
};

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look
// alike; tests check absence with QFileInfo::exists.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The steps share one store file and run in order, each depending on what the earlier ones left.
// Section and key names match without regard to case, so SETTINGS/infobartxt finds InfoBarTxt. get
// of a missing key exits 1 with no output. list prints the stored form: text saved as type text
// carries the |ex marker with its tab escaped, and binary appears in a different form from the hex
// given to set.
TEST_F(CliConfigTest, SetGetListUnsetOnAChosenStore) {
    const QString store = work.filePath(QStringLiteral("s.ini"));
    struct Step {
        QStringList args;
        int code;
        QString out;
    } steps[] = {
        {{"config", "set", "Settings", "AutoSaveMins", "15", "--type", "int"}, 0, ""},
        {{"config", "set", "Settings", "InfoBarTxt", "%1\t\u00e9", "--type", "text"}, 0, ""},
        {{"config", "set", "ColLayout0", "L2R", "000102", "--type", "binary"}, 0, ""},
        {{"config", "get", "Settings", "AutoSaveMins", "--type", "int"}, 0, "15\n"},
        {{"config", "get", "SETTINGS", "infobartxt"}, 0, "%1\t\u00e9\n"},
        {{"config", "get", "ColLayout0", "L2R", "--type", "binary"}, 0, "000102\n"},
        {{"config", "get", "Settings", "Nothing"}, 1, ""},
        {{"config", "list"},
         0,
         "Settings/AutoSaveMins=15\nSettings/InfoBarTxt|ex=%1\\t\u00e9\n"
         "ColLayout0/L2R=AABACA\n"},
        {{"config", "unset", "Settings", "AutoSaveMins"}, 0, ""},
        {{"config", "get", "Settings", "AutoSaveMins", "--type", "int"}, 1, ""},
        {{"config", "unset", "ColLayout0"}, 0, ""},
        {{"config", "list"}, 0, "Settings/InfoBarTxt|ex=%1\\t\u00e9\n"},
    };
    // SCOPED_TRACE names the failing command. A hung step stops the test, since the later steps
    // would check a state that never came about.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.args.join(u' ').toStdString());
        const Outcome o = Run(s.args + QStringList{QStringLiteral("--store"), store});
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(o.status, QProcess::NormalExit);
        EXPECT_EQ(o.code, s.code) << o.err.toStdString();
        EXPECT_EQ(o.out, s.out);
    }
    // Only InfoBarTxt is left. Lines end in CRLF, the é is stored as raw UTF-8, and unsetting the
    // whole ColLayout0 section removed its header too.
    EXPECT_EQ(ReadAll(store), QByteArray("[Settings]\r\nInfoBarTxt|ex=%1\\t\xC3\xA9\r\n"));
    // With --store, the run writes only the named file.
    EXPECT_FALSE(QFileInfo::exists(UserFile()));
}

TEST_F(CliConfigTest, WithoutOptionsDatTheUserFileIsUsed) {
    Outcome o = Run({"config", "set", "Settings", "ExitWithBrowser", "1", "--type", "int"});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_EQ(ReadAll(UserFile()), QByteArray("[Settings]\r\nExitWithBrowser=1\r\n"));
    o = Run({"config", "get", "Settings", "ExitWithBrowser", "--type", "int"});
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.out, QStringLiteral("1\n"));
}

// The program is copied into the work folder so an options.dat can be put beside it without
// touching the built programs. get reads the value from there, and set rewrites that file in
// place, keeping PortableIniVer and the key order.
TEST_F(CliConfigTest, OptionsDatBesideTheProgramMakesItPortable) {
    const QString copy = work.filePath(QStringLiteral("tesselcli"));
    ASSERT_TRUE(QFile::copy(program, copy));
    const QString options = work.filePath(QStringLiteral("options.dat"));
    {
        QFile f(options);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Settings]\r\nPortableIniVer=1\r\nAutoSave=0\r\n");
    }
    Outcome o = Run({"config", "get", "Settings", "AutoSave", "--type", "int"}, copy);
    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, QStringLiteral("0\n"));
    o = Run({"config", "set", "Settings", "AutoSave", "1", "--type", "int"}, copy);
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(ReadAll(options), QByteArray("[Settings]\r\nPortableIniVer=1\r\nAutoSave=1\r\n"));
    EXPECT_FALSE(QFileInfo::exists(UserFile()));

    // --portable points at another program folder.
    QTemporaryDir other;
    // --portable with a folder that holds no options.dat creates one, with PortableIniVer=1 put
    // before the new key.
    o = Run({"config", "set", "Settings", "X", "y", "--type", "text", "--portable", other.path()});
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(ReadAll(other.filePath(QStringLiteral("options.dat"))),
              QByteArray("[Settings]\r\nPortableIniVer=1\r\nX=y\r\n"));
}

// Each call is malformed: missing arguments, set without --type, a value that is no int, hex that
// is no binary, a name with '=', --store without its value, an unknown option, extra words, or an
// unknown command. Each must exit 2 with nothing on stdout and exactly one stderr line beginning
// with the usage text, and none may create the user file.
TEST_F(CliConfigTest, WrongCallsExitWithCode2AndAUsageLine) {
    const QStringList calls[] = {
        {},
        {"config"},
        {"config", "get"},
        {"config", "get", "S"},
        {"config", "set", "S", "N", "v"},
        {"config", "set", "S", "N", "v", "--type", "int"},
        {"config", "set", "S", "N", "zz", "--type", "binary"},
        {"config", "set", "S", "N=x", "1", "--type", "int"},
        {"config", "unset"},
        {"config", "list", "--store"},
        {"config", "list", "--bogus"},
        {"config", "list", "a", "b", "c"},
        {"bookmarks", "list"},
    };
    for (const QStringList& call : calls) {
        SCOPED_TRACE(call.join(u' ').toStdString());
        const Outcome o = Run(call);
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(o.status, QProcess::NormalExit);
        EXPECT_EQ(o.code, 2);
        EXPECT_TRUE(o.out.isEmpty());
        EXPECT_TRUE(o.err.startsWith(QLatin1String("usage: tesselcli"))) << o.err.toStdString();
        // One newline means a single line that ends in a newline.
        EXPECT_EQ(o.err.count(u'\n'), 1);
    }
    EXPECT_FALSE(QFileInfo::exists(UserFile()));
}
