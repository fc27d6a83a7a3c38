/*
 * Tests CXdgAutostart, the writer of desktop autostart entries. ExecValue is checked twice for
 * each parameter case: against the exact expected text, and through ReadExec, a separate reader
 * that must get back the program path as one argument. A fixture with a fresh temporary folder
 * checks the files that Set, Exists and Remove leave behind. It covers folder creation, replacing
 * an entry, refused names, and failure when the folder cannot be made. The last test checks how
 * DefaultFolder follows XDG_CONFIG_HOME.
 */
#include "platform/XdgAutostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>

namespace {

// A reader of Exec values written from the rules of the Desktop Entry format, independent of
// the writer: first the escapes of a string value, then the quoting of arguments, then "%%".
std::optional<QStringList> ReadExec(const QString& value) {
    // Pass one undoes the string-value escapes. For example, the file text
    // `"/opt/back\\\\slash/t"` becomes `"/opt/back\\slash/t"` here, and the quoting pass below
    // turns that into /opt/back\slash/t.
    QString text;
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\') {
            text += value[i];
            continue;
        }
        // A backslash that ends the value escapes nothing, so the value is malformed.
        if (++i == value.size())
            return std::nullopt;
        switch (value[i].unicode()) {
        case u's':
            text += u' ';
            break;
        case u'n':
            text += u'\n';
            break;
        case u't':
            text += u'\t';
            break;
        case u'r':
            text += u'\r';
            break;
        case u'\\':
            text += u'\\';
            break;
        // Any other escape is refused, so a "$" meant to be quoted must be written as "\\$": it
        // becomes "\$" here and "$" inside the quotes.
        default:
            return std::nullopt;
        }
    }
    // inArgument marks that an argument has begun. Runs of spaces then add nothing, while an empty
    // pair of quotes still adds an empty argument.
    QStringList args;
    QString current;
    bool inArgument = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u' ') {
            if (inArgument)
                args << current;
            current.clear();
            inArgument = false;
        } else if (c == u'"') {
            // A quoted part joins the current argument, so a"b c" reads as the single argument `ab
            // c`.
            inArgument = true;
            for (++i; i < text.size() && text[i] != u'"'; ++i) {
                if (text[i] == u'\\') {
                    if (++i == text.size() || !QStringLiteral("\"`$\\").contains(text[i]))
                        return std::nullopt;
                }
                current += text[i];
            }
            if (i == text.size())
                return std::nullopt; // no closing quote
        } else if (QStringLiteral("\t\n'\\><~|&;$*?#()`").contains(c)) {
            return std::nullopt; // reserved outside quotes
        } else {
            inArgument = true;
            current += c;
        }
    }
    if (inArgument)
        args << current;
    // Field codes are read last, after quoting, so "%%" inside quotes still becomes one percent
    // sign: "/opt/%%f %%u/t" gives /opt/%f %u/t.
    for (QString& a : args) {
        // Field codes: only "%%" may appear, and it is a percent sign.
        QString plain;
        for (int i = 0; i < a.size(); ++i) {
            if (a[i] == u'%') {
                // A lone "%" at the end, or one followed by anything but "%" (a field code such as
                // %f), rejects the argument.
                if (++i == a.size() || a[i] != u'%')
                    return std::nullopt;
            }
            plain += a[i];
        }
        a = plain;
    }
    return args;
}

// One parameter: a program path and the exact Exec value expected for it.
struct ExecCase {
    const char* program;
    const char* exec;
};

// Used by gtest to name a failing parameter by its program path.
void PrintTo(const ExecCase& c, std::ostream* os) {
    *os << c.program;
}

class ExecQuoting : public ::testing::TestWithParam<ExecCase> {};

// The exact text alone would not show that the value reads back as the path in one piece. The
// read-back alone would accept other quoting. So both are checked.
TEST_P(ExecQuoting, RunsExactlyTheProgram) {
    const QString program = QString::fromUtf8(GetParam().program);
    const QString exec = CXdgAutostart::ExecValue(program);
    EXPECT_EQ(exec, QString::fromUtf8(GetParam().exec));
    const std::optional<QStringList> args = ReadExec(exec);
    // ASSERT ends the test here, so the optional is never dereferenced when empty.
    ASSERT_TRUE(args.has_value()) << exec.toStdString();
    EXPECT_EQ(*args, QStringList{program}) << exec.toStdString();
}

// Plain paths, including "=", ",", "+" and non-ASCII letters, stay unquoted. A lone "%" is doubled
// without quotes. A tab or newline is written as a string escape inside quotes.
INSTANTIATE_TEST_SUITE_P(
    Programs, ExecQuoting,
    ::testing::Values(ExecCase{"/usr/bin/tesselbox", "/usr/bin/tesselbox"},
                      ExecCase{"/opt/Tessel 1.0/tesselbox", R"("/opt/Tessel 1.0/tesselbox")"},
                      ExecCase{"/opt/a$HOME/tesselbox", R"("/opt/a\\$HOME/tesselbox")"},
                      ExecCase{R"(/opt/back\slash/t)", R"("/opt/back\\\\slash/t")"},
                      ExecCase{R"(/opt/q"uote/t)", R"("/opt/q\\"uote/t")"},
                      ExecCase{"/opt/tick`id`/t", R"("/opt/tick\\`id\\`/t")"},
                      ExecCase{"/opt/it's/t", R"("/opt/it's/t")"},
                      ExecCase{"/opt/a;rm -rf ~/t", R"("/opt/a;rm -rf ~/t")"},
                      ExecCase{"/opt/x|y&z>w/t", R"("/opt/x|y&z>w/t")"},
                      ExecCase{"/opt/100%/t", "/opt/100%%/t"},
                      ExecCase{"/opt/%f %u/t", R"("/opt/%%f %%u/t")"},
                      ExecCase{"/opt/a\tb/t", R"("/opt/a\tb/t")"},
                      ExecCase{"/opt/a\nb/t", R"("/opt/a\nb/t")"},
                      ExecCase{"/opt/a=b,c+d/t", "/opt/a=b,c+d/t"},
                      ExecCase{"/opt/Übersicht/Tessel", "/opt/Übersicht/Tessel"}));

// Each test gets its own temporary folder, removed when the fixture is destroyed.
class XdgAutostartFiles : public ::testing::Test {
protected:
    QString ReadFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QStringList FilesIn(const QString& folder) {
        // Hidden and System entries are listed too, so a leftover dot-named temporary file would
        // make the comparison fail.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir dir;
};

// The autostart folder and its parent config folder do not exist yet, so Set must create both.
TEST_F(XdgAutostartFiles, WritesTheEntryInAFolderItCreates) {
    const QString folder = dir.path() + "/config/autostart";
    CXdgAutostart autostart(folder);
    EXPECT_FALSE(autostart.Exists("Tessel"));
    ASSERT_TRUE(autostart.Set("Tessel", "/opt/Tessel 1.0/tesselbox"));
    EXPECT_TRUE(autostart.Exists("Tessel"));
    EXPECT_EQ(FilesIn(folder), QStringList{"Tessel.desktop"}) << "no temporary file left";
    // The whole file is compared, so the key order and the final newline are fixed.
    EXPECT_EQ(ReadFile(folder + "/Tessel.desktop"), "[Desktop Entry]\n"
                                                    "Type=Application\n"
                                                    "Name=Tessel\n"
                                                    "Exec=\"/opt/Tessel 1.0/tesselbox\"\n"
                                                    "X-GNOME-Autostart-enabled=true\n");
}

// Setting "Tessel" again must replace its file, and removing it must leave "TesselMonitor"
// untouched.
TEST_F(XdgAutostartFiles, OverwritesAndRemovesOnlyItsOwnEntry) {
    CXdgAutostart autostart(dir.path());
    ASSERT_TRUE(autostart.Set("Tessel", "/old/tesselbox"));
    ASSERT_TRUE(autostart.Set("TesselMonitor", "/usr/bin/tesselwatch"));
    ASSERT_TRUE(autostart.Set("Tessel", "/new/tesselbox"));
    EXPECT_TRUE(ReadFile(dir.path() + "/Tessel.desktop").contains("\nExec=/new/tesselbox\n"));
    EXPECT_FALSE(ReadFile(dir.path() + "/Tessel.desktop").contains("/old/"));

    EXPECT_TRUE(autostart.Remove("Tessel"));
    EXPECT_FALSE(autostart.Exists("Tessel"));
    EXPECT_TRUE(autostart.Exists("TesselMonitor"));
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"TesselMonitor.desktop"});
    // Removing a name with no file still returns true.
    EXPECT_TRUE(autostart.Remove("Tessel")) << "no entry left counts as removed";
}

// Each refused name is one that is empty, is a dot entry, or has a path separator. An empty
// program is refused as well. Nothing may be written, not even the folder.
TEST_F(XdgAutostartFiles, RefusesNamesThatAreNoPlainFileName) {
    const QString folder = dir.path() + "/autostart";
    CXdgAutostart autostart(folder);
    for (const QString& name : {QString(), QStringLiteral("."), QStringLiteral(".."),
                                QStringLiteral("../Tessel"), QStringLiteral("a/b")}) {
        EXPECT_FALSE(autostart.Set(name, "/usr/bin/tesselbox")) << name.toStdString();
        EXPECT_FALSE(autostart.Remove(name)) << name.toStdString();
        EXPECT_FALSE(autostart.Exists(name)) << name.toStdString();
    }
    EXPECT_FALSE(autostart.Set("Tessel", QString()));
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// A regular file at the folder's path makes creating the folder fail, so Set returns false.
TEST_F(XdgAutostartFiles, FailsWhenTheFolderCannotBeMade) {
    QFile blocker(dir.path() + "/autostart");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    CXdgAutostart autostart(dir.path() + "/autostart");
    EXPECT_FALSE(autostart.Set("Tessel", "/usr/bin/tesselbox"));
}

// The variable is saved first and restored at the end, so later tests see the process environment
// unchanged.
TEST(XdgAutostartFolder, FollowsXdgConfigHome) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/srv/conf");
    EXPECT_EQ(CXdgAutostart::DefaultFolder(), "/srv/conf/autostart");
    // The default constructor takes its folder from DefaultFolder.
    EXPECT_EQ(CXdgAutostart().Folder(), "/srv/conf/autostart");
    qputenv("XDG_CONFIG_HOME", "relative/conf"); // not absolute: ignored
    EXPECT_EQ(CXdgAutostart::DefaultFolder(), QDir::homePath() + "/.config/autostart");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(CXdgAutostart::DefaultFolder(), QDir::homePath() + "/.config/autostart");
    // It is only put back when it was set. Otherwise the qunsetenv above already left it as it
    // was.
    if (wasSet)
        qputenv("XDG_CONFIG_HOME", saved);
}

} // namespace
