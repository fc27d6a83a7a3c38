#pragma once

#include <QString>
#include <QStringList>

#include <map>

class IPrompter;
struct COptionsValues;

// The answers of the first-run setup wizard and the rules of its pages, without widgets: where
// the bookmark file lives, the two main hot keys, the preferred browser with its location
// table, the first-run imports, the start-up behaviour and the browser toolbar option. The
// wizard's pages draw and read these values; the finish copies them into the settings.
struct CSetupWizardValues {
    static constexpr int CancelQuestion = 211;
    static constexpr int ReplaceQuestion = 145;
    static constexpr int InvalidPathMessage = 138;
    // Ctrl+Alt+Shift+A.
    static constexpr int DefaultAddBookmarkHotKey = 0x70041;

    enum FileChoice { InDocuments = 0, InProgramFolder = 1, OpenExisting = 2, NoFile = 3 };

    // "TesselBookmarks" + ".tsb".
    static QString DefaultFileName();
    // The user's documents folder and "/Tessel".
    static QString DefaultDocumentsTarget();
    // The import page's box for the browsers' bookmarks, naming the browsers found:
    // "Import bookmarks from &Firefox and Chromium"; "Import bookmarks from &browser files"
    // when none was found.
    static QString BrowserImportText(const QStringList& browsers);

    // The defaults of every page and the File page's opening rule: the proposed path is the
    // program folder (portable) or the documents target, "/" and the default file name; when
    // that file exists, choice 2 with its path. "Start minimized to the notification area" is
    // proposed only where a notification area shows the icon (HasTray): nothing the wizard
    // proposes hides the window where the user could not bring it back.
    void Init(bool portable, const QString& programFolder,
              const QString& documentsTarget = DefaultDocumentsTarget());

    // The proposed file of choices 0 and 1.
    QString PathFor(int choice) const;
    // Choice 1 is offered only in portable mode.
    bool ProgramFolderChoiceEnabled() const { return Portable; }
    // The edit box and Browse are enabled only with choice 2.
    bool PathEditEnabled() const { return Choice == OpenExisting; }

    // Leaving the File page with Next: choices 0 and 1 ask message 145 before an existing file
    // is replaced (No keeps the page), choice 2 needs an existing file (message 138), choice 3
    // has no path. On success Path holds the full path of the file (empty for choice 3).
    bool LeaveFilePage(IPrompter& prompter);

    // The Startup page's rule: clearing "start with the browser" clears and disables "exit with
    // the browser".
    void SetStartWithBrowser(bool on);
    bool ExitWithBrowserEnabled() const { return StartWithBrowser; }
    // The start boxes of the Startup page are disabled in portable mode.
    bool StartBoxesEnabled() const { return !Portable; }
    // The Web Browser Options page (Internet Explorer's toolbar) is part of the wizard only when
    // not portable, and only where that browser exists, which is not this platform.
    static constexpr bool kHasInternetExplorer = false;
    bool ShowsBrowserOptionsPage() const { return !Portable && kHasInternetExplorer; }

    // Whether any first-run import was ticked.
    bool AnyImport() const {
        return ImportStock || ImportFavorites || ImportNetscape || ImportOpera;
    }

    // Copies the answers into the settings: the start-up choices, the two hot keys, the
    // preferred browser and the location table, the toolbar option (off in portable mode).
    void CopyTo(COptionsValues& options) const;

    bool Portable = false;
    // Whether the desktop shows the program's notification-area icon (set before Init).
    bool HasTray = true;
    QString ProgramFolder;
    QString DocumentsTarget;

    // File page.
    int Choice = InDocuments;
    QString Path; // the edit box of choice 2; after LeaveFilePage the chosen file

    // HotKey page.
    int HKAddBookmark = DefaultAddBookmarkHotKey;
    int HKMainWnd = 0;

    // Browser page.
    int PrefBrowser = 0;
    std::map<int, QString> BrowserPaths;

    // Import page.
    bool ImportStock = false;
    bool ImportFavorites = false;
    bool ImportNetscape = false;
    // The browsers whose bookmarks were found on this machine ("Firefox", "Chromium"...).
    QStringList FoundBrowsers;
    bool ImportOpera = false;

    // Startup page.
    bool StartWithWindows = true;
    bool StartMin = true;
    bool StartWithBrowser = true;
    bool ExitWithBrowser = false;

    // Web Browser Options page.
    bool AddToIE = true;
};
