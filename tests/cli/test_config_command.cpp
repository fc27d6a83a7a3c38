/*
 * These tests drive the tool's config subcommand through ConfigCommand::Run, capturing its output
 * and error text. The store is a temporary settings file, a portable folder, or a program folder.
 * Each call gets a second temporary folder as the program folder, and one test shows that an
 * options.dat placed there makes that folder the store. The cases expect exit code 2 with a usage
 * line for any malformed call, 1 for a missing or mistyped value and for a failed write, and 0
 * otherwise.
 */
#include "app/SettingsTestFiles.h"
#include "cli/ConfigCommand.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The code stays -1 only if Run never sets it.
struct Result {
    int code = -1;
    QString out;
    QString err;
};

class ConfigCommandTest : public ::testing::Test {
protected:
    // The streams write into r's strings. The program path always comes from the second temporary
    // folder, so a test can put an options.dat there.
    Result Run(QStringList args) {
        Result r;
        QTextStream out(&r.out);
        QTextStream err(&r.err);
        r.code = ConfigCommand::Run(args, program.path(), out, err);
        return r;
    }
    Result RunOnStore(const QStringList& args) {
        return Run(QStringList{QStringLiteral("config"), QStringLiteral("--store"), Store()} +
                   args);
    }
    // The file lives in the temporary folder and is created only by a write.
    QString Store() const { return dir.filePath(QStringLiteral("settings.ini")); }
    QTemporaryDir dir;
    QTemporaryDir program;
};

} // namespace

// Each call is malformed: a missing or extra argument, an unknown --type or one without a value,
// set without --type, a value that does not parse as its type, a key or section with a forbidden
// character, --portable without a folder or together with --store, or an empty section. Each one
// must give code 2, no output, and a usage line on err.
TEST_F(ConfigCommandTest, WrongCallsGiveUsageAndCode2) {
    const QStringList calls[] = {
        {},
        {QStringLiteral("bogus")},
        {QStringLiteral("config")},
        {QStringLiteral("config"), QStringLiteral("frob")},
        {QStringLiteral("config"), QStringLiteral("get"), QStringLiteral("Settings")},
        {QStringLiteral("config"), QStringLiteral("get"), QStringLiteral("S"), QStringLiteral("N"),
         QStringLiteral("extra")},
        {QStringLiteral("config"), QStringLiteral("get"), QStringLiteral("S"), QStringLiteral("N"),
         QStringLiteral("--type"), QStringLiteral("float")},
        {QStringLiteral("config"), QStringLiteral("get"), QStringLiteral("S"), QStringLiteral("N"),
         QStringLiteral("--type")},
        {QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("S"), QStringLiteral("N"),
         QStringLiteral("1")}, // no --type
        {QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("S"), QStringLiteral("N"),
         QStringLiteral("12x"), QStringLiteral("--type"), QStringLiteral("int")},
        {QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("S"), QStringLiteral("N"),
         QStringLiteral("99999999999"), QStringLiteral("--type"), QStringLiteral("int")},
        {QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("S"), QStringLiteral("N"),
         QStringLiteral("abc"), QStringLiteral("--type"), QStringLiteral("binary")},
        {QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("S"), QStringLiteral("N"),
         QStringLiteral("3c0"), QStringLiteral("--type=binary")},
        {QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("S"),
         QStringLiteral("a=b"), QStringLiteral("1"), QStringLiteral("--type=int")},
        {QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("S]"), QStringLiteral("N"),
         QStringLiteral("1"), QStringLiteral("--type=int")},
        {QStringLiteral("config"), QStringLiteral("unset")},
        {QStringLiteral("config"), QStringLiteral("unset"), QStringLiteral("S"),
         QStringLiteral("N"), QStringLiteral("x")},
        {QStringLiteral("config"), QStringLiteral("list"), QStringLiteral("A"),
         QStringLiteral("B")},
        {QStringLiteral("config"), QStringLiteral("list"), QStringLiteral("--type=int")},
        {QStringLiteral("config"), QStringLiteral("list"), QStringLiteral("--portable")},
        {QStringLiteral("config"), QStringLiteral("list"), QStringLiteral("--portable"),
         QStringLiteral("/x"), QStringLiteral("--store"), QStringLiteral("/y")},
        {QStringLiteral("config"), QStringLiteral("list"), QStringLiteral("--verbose")},
        {QStringLiteral("config"), QStringLiteral("get"), QStringLiteral(""), QStringLiteral("N")},
    };
    for (const QStringList& call : calls) {
        SCOPED_TRACE(call.join(u' ').toStdString());
        const Result r = Run(call);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith(QLatin1String("usage: tesselcli config")))
            << r.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(Store()));
}

// The steps run in order on one store, so each get, list and unset depends on the sets before it.
TEST_F(ConfigCommandTest, SetGetListUnset) {
    struct Step {
        QStringList args;
        int code;
        QString out;
    } steps[] = {
        {{"set", "Settings", "AutoSaveMins", "15", "--type", "int"}, 0, ""},
        {{"set", "Settings", "HKUser", "0x60070", "--type", "int"}, 0, ""},
        {{"set", "Settings", "Neg", "-4", "--type=int"}, 0, ""},
        {{"set", "Settings", "InfoBarTxt", "a\tb \u00fc", "--type", "text"}, 0, ""},
        {{"set", "Settings", "Spaced", "  x ", "--type", "text"}, 0, ""},
        {{"set", "StdButtons", "Cfg", "3C00ff", "--type", "binary"}, 0, ""},
        {{"set", "Settings", "Dash", "--type", "text", "--", "--dash"}, 0, ""},
        {{"get", "settings", "autosavemins", "--type", "int"}, 0, "15\n"},
        {{"get", "Settings", "HKUser", "--type", "int"}, 0, "393328\n"},
        {{"get", "Settings", "InfoBarTxt"}, 0, "a\tb \u00fc\n"},
        {{"get", "Settings", "Spaced", "--type", "text"}, 0, "  x \n"},
        {{"get", "StdButtons", "Cfg", "--type", "binary"}, 0, "3c00ff\n"},
        {{"get", "Settings", "Dash"}, 0, "--dash\n"},
        {{"get", "Settings", "Missing"}, 1, ""},
        {{"get", "Settings", "InfoBarTxt", "--type", "int"}, 1, ""},
        {{"get", "Settings", "AutoSaveMins", "--type", "binary"}, 1, ""},
        {{"list"},
         0,
         "Settings/AutoSaveMins=15\nSettings/HKUser=393328\nSettings/Neg=-4\n"
         "Settings/InfoBarTxt|ex=a\\tb \u00fc\nSettings/Spaced=\"  x \"\nSettings/Dash=--dash\n"
         "StdButtons/Cfg=MDAAPP\n"},
        {{"list", "stdbuttons"}, 0, "StdButtons/Cfg=MDAAPP\n"},
        {{"list", "Nowhere"}, 0, ""},
        {{"unset", "Settings", "InfoBarTxt"}, 0, ""},
        {{"get", "Settings", "InfoBarTxt"}, 1, ""},
        {{"unset", "Settings", "InfoBarTxt"}, 0, ""},
        {{"unset", "Settings"}, 0, ""},
        {{"list"}, 0, "StdButtons/Cfg=MDAAPP\n"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.args.join(u' ').toStdString());
        const Result r = RunOnStore(s.args);
        EXPECT_EQ(r.code, s.code) << r.err.toStdString();
        EXPECT_EQ(r.out, s.out);
        // Every failure says why.
        EXPECT_EQ(r.err.isEmpty(), s.code == 0) << r.err.toStdString();
    }
}

// Reading from a portable folder leaves options.dat untouched. The first write runs the first-run
// reset before storing, so Old is dropped and PortableIniVer=1 is written ahead of New=2.
TEST_F(ConfigCommandTest, PortableFolderGetsTheFirstRunResetBeforeAWrite) {
    const QString options = dir.filePath(QStringLiteral("options.dat"));
    ASSERT_TRUE(WriteFileBytes(options, "[Settings]\r\nOld=1\r\n"));
    // Reading leaves a fresh copy as it is.
    Result r = Run({"config", "get", "Settings", "Old", "--portable", dir.path()});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, QStringLiteral("1\n"));
    EXPECT_EQ(ReadFileBytes(options), QByteArray("[Settings]\r\nOld=1\r\n"));
    // A write first runs the reset that tesselbox would run, so the value survives it.
    r = Run({"config", "set", "Settings", "New", "2", "--type", "int", "--portable", dir.path()});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(ReadFileBytes(options), QByteArray("[Settings]\r\nPortableIniVer=1\r\nNew=2\r\n"));
}

// No --store or --portable is given. The options.dat in the program folder alone makes that folder
// the store.
TEST_F(ConfigCommandTest, ProgramFolderWithOptionsDatIsPortable) {
    const QString options = program.filePath(QStringLiteral("options.dat"));
    ASSERT_TRUE(WriteFileBytes(options, "[Settings]\r\nPortableIniVer=1\r\nAutoSave=0\r\n"));
    const Result r = Run({"config", "get", "Settings", "AutoSave", "--type", "int"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, QStringLiteral("0\n"));
}

TEST_F(ConfigCommandTest, FailedWriteGivesCode1) {
    // The store's folder cannot be created: a file stands where it should be.
    ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("blocker")), "x"));
    // The store's parent path is a file, so creating the folder fails and set returns 1.
    const Result r = Run({"config", "set", "S", "N", "1", "--type", "int", "--store",
                          dir.filePath(QStringLiteral("blocker/settings.ini"))});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("cannot write")));
}
