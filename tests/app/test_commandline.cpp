/*
 * Checks how CAppCommandLineInfo turns an argument list into flags and strings. Each case parses
 * into a fresh object and compares every public field with an Expected value whose defaults stand
 * for an empty command line. Switches take a slash or a dash in any case. "addurls" and "hotkey"
 * consume the next argument, whatever it looks like. The first plain argument becomes the file and
 * decides the shell command. Help and version are recognised in several spellings, but only as
 * switches.
 */
#include "app/AppCommandLineInfo.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One parse's expected fields; the cases use designated initializers, so each case names only the
// fields its arguments should change from these defaults.
struct Expected {
    bool addBookmark = false;
    bool addClipboard = false;
    bool addUrls = false;
    QString urlList;
    bool exit = false;
    bool newInstance = false;
    bool open = false;
    bool show = false;
    QString file; // empty: no file, the shell command is FileNew
    bool empty = false;
    bool fromInput = false;
    bool iconsFromInput = false;
};

// A readable name for SCOPED_TRACE, the arguments as the program would receive them after its own
// name, and the expected outcome.
struct CommandLineCase {
    const char* name;
    QStringList arguments;
    Expected expected;
};

} // namespace

// The cases fix the parsing rules. A value-taking switch consumes the next argument even when that
// argument is empty or reads as a switch. An unknown dash word is dropped. An unknown slash word,
// or a path such as "/exit/a.tsb", is a plain argument. Only the first plain argument becomes the
// file, before or after a switch pair.
TEST(AppCommandLineInfo, ParsesSwitchesAndPlainArguments) {
    const CommandLineCase cases[] = {
        {"no arguments", {}, {.empty = true}},
        {"file only", {u"books.tsb"_s}, {.file = u"books.tsb"_s}},
        {"addurls takes the next plain argument",
         {u"/addurls"_s, u"http://a/,A"_s},
         {.addUrls = true, .urlList = u"http://a/,A"_s}},
        {"capital ADDURLS",
         {u"/ADDURLS"_s, u"http://a/,A"_s},
         {.addUrls = true, .urlList = u"http://a/,A"_s}},
        {"dash and mixed case", {u"-AddUrls"_s, u"u,t"_s}, {.addUrls = true, .urlList = u"u,t"_s}},
        {"file before the addurls pair",
         {u"books.tsb"_s, u"/addurls"_s, u"u,t"_s},
         {.addUrls = true, .urlList = u"u,t"_s, .file = u"books.tsb"_s}},
        {"file after the addurls pair",
         {u"/addurls"_s, u"u,t"_s, u"books.tsb"_s},
         {.addUrls = true, .urlList = u"u,t"_s, .file = u"books.tsb"_s}},
        {"the argument after addurls is its list, even a switch name",
         {u"/addurls"_s, u"/show"_s, u"u,t"_s},
         {.addUrls = true, .urlList = u"/show"_s, .file = u"u,t"_s}},
        {"a list whose first URL starts with a dash",
         {u"/addurls"_s, u"-u,t"_s, u"-show"_s},
         {.addUrls = true, .urlList = u"-u,t"_s, .show = true}},
        {"addurlsinput takes no argument",
         {u"/addurlsinput"_s, u"a.tsb"_s},
         {.addUrls = true, .file = u"a.tsb"_s, .fromInput = true}},
        {"the host's icons after its list",
         {u"/addurls"_s, u"u,t"_s, u"/siteiconsinput"_s},
         {.addUrls = true, .urlList = u"u,t"_s, .fromInput = false, .iconsFromInput = true}},
        {"the host's icons with a list on standard input",
         {u"/addurlsinput"_s, u"-SiteIconsInput"_s},
         {.addUrls = true, .fromInput = true, .iconsFromInput = true}},
        {"absolute path is a file", {u"/home/x/a.tsb"_s}, {.file = u"/home/x/a.tsb"_s}},
        {"absolute path named like a switch with a folder",
         {u"/exit/a.tsb"_s},
         {.file = u"/exit/a.tsb"_s}},
        {"newinstance with a file",
         {u"-newinstance"_s, u"/home/x/a.tsb"_s},
         {.newInstance = true, .file = u"/home/x/a.tsb"_s}},
        {"unknown dash switch is ignored", {u"-frobnicate"_s, u"a.tsb"_s}, {.file = u"a.tsb"_s}},
        {"unknown slash word is a plain argument", {u"/p"_s}, {.file = u"/p"_s}},
        {"exit", {u"/Exit"_s}, {.exit = true}},
        {"show and addbookmark",
         {u"/show"_s, u"-addbookmark"_s},
         {.addBookmark = true, .show = true}},
        {"only the first plain argument names the file",
         {u"a.tsb"_s, u"b.tsb"_s},
         {.file = u"a.tsb"_s}},
        {"addurls without its text", {u"/addurls"_s}, {.addUrls = true}},
        {"addclipboard", {u"/AddClipboard"_s}, {.addClipboard = true}},
        {"open before the file",
         {u"-open"_s, u"/home/x/a.tsb"_s},
         {.open = true, .file = u"/home/x/a.tsb"_s}},
        {"open after the file",
         {u"/home/x/a.tsb"_s, u"/OPEN"_s},
         {.open = true, .file = u"/home/x/a.tsb"_s}},
        {"empty URL list argument",
         {u"/addurls"_s, u""_s, u"a.tsb"_s},
         {.addUrls = true, .file = u"a.tsb"_s}},
    };
    // A fresh object per case, so no flag carries over from an earlier parse.
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        CAppCommandLineInfo info;
        info.ParseCommandLine(c.arguments);
        const Expected& e = c.expected;
        EXPECT_EQ(info.m_bAddBookmark, e.addBookmark);
        EXPECT_EQ(info.m_bAddClipboard, e.addClipboard);
        EXPECT_EQ(info.m_bAddUrls, e.addUrls);
        EXPECT_EQ(info.m_strUrlList, e.urlList);
        EXPECT_EQ(info.m_bExit, e.exit);
        EXPECT_EQ(info.m_bNewInstance, e.newInstance);
        EXPECT_EQ(info.m_bOpen, e.open);
        EXPECT_EQ(info.m_bShow, e.show);
        EXPECT_EQ(info.m_strFileName, e.file);
        // The shell command is derived rather than listed per case: FileOpen whenever a file name
        // was taken, FileNew otherwise; "file only" expects FileOpen, "exit" expects FileNew.
        EXPECT_EQ(info.m_nShellCommand, e.file.isEmpty()
                                            ? CAppCommandLineInfo::ShellCommand::FileNew
                                            : CAppCommandLineInfo::ShellCommand::FileOpen);
        // Only "no arguments" expects IsEmpty; "addurls without its text" takes no list but still
        // sets a flag, so it is not empty.
        EXPECT_EQ(info.IsEmpty(), e.empty);
        EXPECT_EQ(info.m_bUrlListFromInput, e.fromInput);
        EXPECT_EQ(info.m_bSiteIconsFromInput, e.iconsFromInput);
    }
}

// IsKnownSwitch is given the bare name without slash or dash. A prefix ("add"), a longer word
// ("exits"), a one-letter word or a path part must all be rejected.
TEST(AppCommandLineInfo, KnownSwitchNamesIgnoreCase) {
    for (const char* name :
         {"addbookmark", "ADDURLS", "AddUrlsInput", "Exit", "newInstance", "SHOW"})
        EXPECT_TRUE(CAppCommandLineInfo::IsKnownSwitch(QString::fromLatin1(name))) << name;
    // The empty name is rejected too, so a lone slash or dash cannot count as a switch.
    for (const char* name : {"", "add", "exits", "p", "home/x"})
        EXPECT_FALSE(CAppCommandLineInfo::IsKnownSwitch(QString::fromLatin1(name))) << name;
}

// The hotkey switch takes the next argument as its action name, kept as written, and maps known
// names to ids without regard to case: "Type-Password" gives 4. An unknown or missing name gives
// 0. After "type-user-name", the following "a.tsb" is still the file.
TEST(AppCommandLineInfo, HotKeyTakesTheNextArgumentAsItsActionName) {
    struct Case {
        QStringList arguments;
        QString action;
        int id;
        QString file;
    };
    const Case cases[] = {
        {{u"/hotkey"_s, u"add-from-browser"_s}, u"add-from-browser"_s, 1, {}},
        {{u"-HOTKEY"_s, u"Type-Password"_s}, u"Type-Password"_s, 4, {}},
        {{u"/hotkey"_s, u"type-user-name"_s, u"a.tsb"_s}, u"type-user-name"_s, 3, u"a.tsb"_s},
        {{u"/hotkey"_s, u"type-custom-text"_s}, u"type-custom-text"_s, 5, {}},
        {{u"/hotkey"_s, u"show-hide"_s}, u"show-hide"_s, 2, {}},
        {{u"/hotkey"_s, u"add-from-clipboard"_s}, u"add-from-clipboard"_s, 6, {}},
        // The argument after the switch is its name, even one that looks like a switch.
        {{u"/hotkey"_s, u"/exit"_s}, u"/exit"_s, 0, {}},
        {{u"/hotkey"_s, u"frobnicate"_s}, u"frobnicate"_s, 0, {}},
        {{u"/hotkey"_s}, {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        CAppCommandLineInfo info;
        info.ParseCommandLine(c.arguments);
        // The flag is set even when the name is missing or unknown, so the caller can tell a bad
        // hotkey request from none.
        EXPECT_TRUE(info.m_bHotKey);
        EXPECT_EQ(info.m_strHotKeyAction, c.action);
        EXPECT_EQ(info.m_nHotKey, c.id);
        EXPECT_EQ(info.m_strFileName, c.file);
        // A name that reads as "/exit" is consumed as the action and must not also request exit.
        EXPECT_FALSE(info.m_bExit);
    }
    EXPECT_TRUE(CAppCommandLineInfo::IsKnownSwitch(u"HotKey"_s));
}

// Help answers to --help, -h, and -help or /help in any case; version answers to --version and
// -version. A file before the switch does not hide it.
TEST(AppCommandLineInfo, HelpAndVersionInTheirShortLongAndOwnForms) {
    struct Case {
        QStringList arguments;
        bool help;
        bool version;
    };
    // "/h" is not help although "-h" is, and three dashes are not a switch.
    const Case cases[] = {
        {{u"--help"_s}, true, false},
        {{u"-h"_s}, true, false},
        {{u"-HELP"_s}, true, false},
        {{u"/help"_s}, true, false},
        {{u"--version"_s}, false, true},
        {{u"-Version"_s}, false, true},
        {{u"a.tsb"_s, u"--version"_s}, false, true},
        // Only a switch: a file name, or the list after "addurls", is no request for help.
        {{u"/h"_s}, false, false},
        {{u"help"_s}, false, false},
        {{u"/addurls"_s, u"--help"_s}, false, false},
        {{u"---help"_s}, false, false},
    };
    // The remaining fields are not checked here; the earlier tests cover them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        CAppCommandLineInfo info;
        info.ParseCommandLine(c.arguments);
        EXPECT_EQ(info.m_bHelp, c.help);
        EXPECT_EQ(info.m_bVersion, c.version);
    }
}
