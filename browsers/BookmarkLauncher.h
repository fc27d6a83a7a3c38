#pragma once

#include "browsers/BrowserCatalogue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class CBookmarkDocument;
class CBookmark;
class IPrompter;

// What the launcher needs of the program around it. The desktop program starts programs with
// posix_spawn; tests record what would start.
class ILauncherHost {
public:
    virtual ~ILauncherHost() = default;
    // Starts the program with the argument vector (never through a shell) without waiting for
    // it; whether it started.
    virtual bool StartProgram(const QString& program, const QStringList& args) = 0;
    // Blocks for the given time (the pauses that let a starting browser take the next page).
    virtual void Wait(int ms) = 0;
    // MinOnOpenBM: minimizes the main window unless it is minimized already, hidden, or kept
    // visible by the user.
    virtual void MinimizeMainWindow() = 0;
};

// One command that opens bookmarks: which bookmarks, which browser, which mode.
struct SLaunchCommand {
    int Command;
    int Browser;      // -1: each bookmark's own choice (no override)
    int Mode;         // -1: new tab when OpenNewWnd is on, else same window
    bool WholeFolder; // the bookmarks directly in the selected folder, not the selection
};

// Opens a list of bookmarks one after another in the browser that each bookmark, the command
// or the settings choose, in the same window, a new window or a new tab, and counts visits.
//
// Programs start from an argument vector: the URL is always one argument of its own. A URL
// that begins with "-" could be taken for a switch: browsers that end their switches at "--"
// get "--" before it; for every other program it is refused. "file:" URLs and the default
// browser that the catalogue does not recognise go through xdg-open.
class CBookmarkLauncher {
public:
    enum OpenMode { SameWindow = 0, NewWindow = 1, NewTab = 2 };

    // prompter and doc may be null (no questions or messages; nothing marked modified).
    CBookmarkLauncher(const CBrowserCatalogue& catalogue, ILauncherHost& host, IPrompter* prompter,
                      CBookmarkDocument* doc);
    virtual ~CBookmarkLauncher();

    // The bookmarks to open, in order (not owned).
    QList<CBookmark*> Bookmarks;
    // When on, Browser replaces each bookmark's own choice.
    bool UseOverride = false;
    int Browser = BrowserCatalogue::kPreferred;
    int Mode = SameWindow;

    // Opens all bookmarks; true when every bookmark opened or the list is empty, false when
    // the user declined or an open failed (message 140 shown once, the rest not opened).
    bool Launch();
    bool OpenBookmark(CBookmark* bookmark);

    // The browser a bookmark opens in: the override or its own choice, -1 the preferred
    // browser, 0 the catalogue entry the default browser was recognised as (0 when none).
    int ResolveBrowser(const CBookmark& bookmark) const;

    // The ways a bookmark reaches a browser. DDE and the automation interfaces do not exist
    // on this platform: those ways report failure and the command line runs.
    bool OpenViaDde(CBookmark* bookmark, int browserId);
    bool OpenViaCommandLine(CBookmark* bookmark, int browserId, const QStringList& switches);
    bool OpenInInternetExplorer(CBookmark* bookmark);
    bool OpenInFirefox(CBookmark* bookmark);

    // The arguments that start a browser of that family with the switches and the URL; none
    // when the URL cannot be passed safely (empty, a NUL character, or a leading "-" for a
    // program that does not end its switches at "--").
    static std::optional<QStringList>
    MakeArguments(BrowserCatalogue::Family family, const QStringList& switches, const QString& url);
    // The switches a browser id takes for a mode.
    static QStringList SwitchesFor(int browserId, int mode);

    // The commands that open bookmarks; nullptr for another number.
    static const SLaunchCommand* Command(int command);
    static const QList<SLaunchCommand>& Commands();
    // The browser of an "Open with" command (32839 to 32900); -1 for other commands.
    static int CommandBrowser(int command);

private:
    bool OpenWithXdgOpen(const QString& url);
    bool StartBrowser(int browserId, const QStringList& switches, const QString& url);
    void CountVisit(CBookmark* bookmark);

    const CBrowserCatalogue& m_catalogue;
    ILauncherHost& m_host;
    IPrompter* m_prompter;
    CBookmarkDocument* m_doc;
};
