#pragma once

#include <QString>
#include <QStringList>

// The command line of tesselbox: the standard document part (new or open a named file) and the
// program's own switches.
//
// An argument that starts with "-" is always a switch. Because an absolute path starts with "/"
// here, an argument that starts with "/" is a switch only when the rest of it is one of the
// program's switch names ("/exit", "/ADDURLS"); any other such argument is a plain argument
// (a file name such as "/home/me/bookmarks.tsb"). Switch names ignore letter case; unknown
// switches are ignored.
//
// "addurls" takes the next argument as the URL list text, whatever it starts with; the first
// plain argument it does not take names the bookmark file to open, so a file name may stand
// before or after the pair. "addurlsinput" is "addurls" with the list read from standard input
// (UTF-8, to its end): a list too long for one argument comes that way. "siteiconsinput" says
// that file descriptor 3 holds the site icons of the pages added (siteicons/TabIcons.h), as
// tesselbridge hands over the icons of the add-on's tabs.
//
// Two switches serve the desktop entry: "open" hands the named file to a running instance to
// open (a plain file name only brings that instance forward), and "addclipboard" adds the
// clipboard's pages as the add-from-clipboard hot key does.
//
// "hotkey" takes the next argument as the name of a hot key action (HotKeyActions.h) and runs it
// in the running instance at once, as if its hot key had been pressed, without bringing that
// instance forward: the window with the keyboard focus keeps it.
//
// "help" (also "h") and "version" ask for the usage or the version on standard output instead
// of a start. A switch may also begin with "--", as "--help" and "--version" do.
class CAppCommandLineInfo {
public:
    enum class ShellCommand {
        FileNew,  // no file named: start with a new document
        FileOpen, // open m_strFileName
    };

    // Parses the arguments that follow the program name.
    void ParseCommandLine(const QStringList& arguments);

    // One argument: isFlag is true for a switch, whose text then comes without its "/" or "-".
    void ParseParam(const QString& param, bool isFlag);

    // True when the program was started with no argument at all (the program name only).
    bool IsEmpty() const { return m_nArguments == 0; }

    // The URL list text on standard input (fd): UTF-8 read to its end, at most kMaxUrlListInput
    // bytes (a longer input gives an empty list, which adds nothing).
    static constexpr qsizetype kMaxUrlListInput = qsizetype(16) << 20;
    static QString ReadUrlListInput(int fd);

    // True for one of the program's switch names, in any letter case.
    static bool IsKnownSwitch(const QString& name);

    ShellCommand m_nShellCommand = ShellCommand::FileNew;
    QString m_strFileName;

    bool m_bAddBookmark = false;
    bool m_bAddClipboard = false;
    bool m_bAddUrls = false;
    QString m_strUrlList;
    bool m_bUrlListFromInput = false;   // the caller reads m_strUrlList from standard input
    bool m_bSiteIconsFromInput = false; // the caller reads the pages' icons from descriptor 3
    bool m_bExit = false;
    bool m_bNewInstance = false;
    bool m_bOpen = false;
    bool m_bShow = false;
    bool m_bHotKey = false;
    QString m_strHotKeyAction; // as given
    int m_nHotKey = 0;         // its hot key id, 0 when the name is unknown
    bool m_bHelp = false;
    bool m_bVersion = false;

private:
    int m_nArguments = 0;
    bool m_bUrlListPending = false;
    bool m_bHotKeyPending = false;
};
