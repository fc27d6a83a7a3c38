#pragma once

#include "app/SettingsStore.h"

#include <QString>

#include <map>

class COptionsSheet;

// Hotkey values: modifier bits (RegisterHotKey encoding) in the high 16 bits, the virtual-key
// code in the low 16 bits; 0 means no hotkey.
namespace Hotkey {
constexpr int ModAlt = 1;
constexpr int ModControl = 2;
constexpr int ModShift = 4;
constexpr int ModWin = 8;
constexpr int CtrlShiftF1 = 0x60070;
constexpr int CtrlShiftF2 = 0x60071;
constexpr int CtrlShiftF3 = 0x60072;

constexpr int Modifiers(int value) {
    return (value >> 16) & 0xFFFF;
}
constexpr int VirtualKey(int value) {
    return value & 0xFFFF;
}
constexpr int Make(int modifiers, int virtualKey) {
    return ((modifiers & 0xFFFF) << 16) | (virtualKey & 0xFFFF);
}

// Hotkey ids, registered in the order AddBookmark, AddBookmarkClipboard, MainWindow, User,
// Password, Custom.
enum Id {
    AddBookmark = 1,
    MainWindow = 2,
    User = 3,
    Password = 4,
    Custom = 5,
    AddBookmarkClipboard = 6,
};
} // namespace Hotkey

// Makes the running program follow the settings (hotkeys, tray icon, timers, autostart
// entries, browser monitor, pane appearance, file watching). The main window implements it.
class IOptionsApplier {
public:
    virtual ~IOptionsApplier() = default;
    virtual void ApplyOptions(const COptionsSheet& options) = 0;
};

// Finds the program location of a browser of the catalogue (browser ids 1 to 17); an empty
// text when the browser is not found.
class IBrowserDiscovery {
public:
    virtual ~IBrowserDiscovery() = default;
    virtual QString FindBrowser(int browserId) = 0;
};

// The values of the section "Settings", with their defaults. Copyable: each page of the
// Options dialog works on a copy and OK takes it over.
struct COptionsValues {
    explicit COptionsValues(bool portable = false);

    // Window and start-up
    bool MinOnOpenBM = false;
    bool MinOnSwitch = false;
    bool MinOnClose = true;
    bool AlwaysOnTop = false;
    bool HideOnMin = true;
    bool TrayIcon = true;
    bool WatchDoc = false;
    QString InfoBarTxt = QStringLiteral("%21  >  %2  %3");
    bool StartWithWindows = true;
    bool StartWithBrowser = false;
    bool ExitWithBrowser = false;
    bool ExitOnIdle = false;
    bool Splash = true;
    bool StartMin = false;
    bool ReselectFolder = true;
    bool TrayBalloon = true;
    bool SetupWiz = true;
    int OptionsVer = 0;
    int PortableIniVer = 0; // read only: the portable reset writes it, Save does not

    // Hotkeys
    int HKAddBookmark = 0;
    int HKAddBookmarkClipboard = 0;
    int HKMainWnd = 0;
    int HKUser = Hotkey::CtrlShiftF1;
    int HKPwd = Hotkey::CtrlShiftF2;
    int HKCustom = Hotkey::CtrlShiftF3;

    // Web browsers
    int PrefBrowser = 0; // 0..11, 13..17
    bool OpenNewWnd = false;
    bool AddToIE = true; // false in portable mode
    bool UseObsoleteBrowsers = false;
    // Browser location table: browser id -> program location as the user gave it.
    std::map<int, QString> BrowserPaths;

    // Bookmark list, folder tree, search
    bool GridLines = false;
    bool InfoTip = true;
    int InfoTipDur = 10;   // seconds, 1..1000
    bool OneClick = false; // "1Click"
    bool ClkRenameBM = true;
    bool EditOnDrop = true;
    // Site icons may be fetched from the web ("Get site icons", and the pages the dead link check
    // and "Retrieve from website" fetch anyway).
    bool SiteIconsFromWeb = true;
    bool PwdFallbackDomain = false;
    bool PwdFallbackSelected = true;
    // Seconds after which a password copied to the clipboard is cleared from it, 1..3600.
    int PwdClipboardClearSecs = 30;
    int BookmarkPaneZoom = 100; // 100..300 in steps of 25
    int FolderPaneZoom = 100;
    bool FolderAutoSortByName = true;
    bool FolderSingleExpand = false;
    bool EmptyTrashOnExit = false;
    int FindBarAutoFind = 1; // 0 disabled, 1 find all, 2 find next
    bool FindBarListInteract = true;
    bool FindBarFocus = false;
    bool FindBarBeep = true;
    bool FindBarHistory = true;
    bool FindBarClickLocate = false;

    // Confirmations, saving, backup, printing
    bool AskDelBM = true;
    bool AskDelFolder = true;
    bool AskMoveBM = true;
    bool AskMoveFolder = true;
    bool AskBigOpen = true;
    int AskBigOpenVal = 6; // 1..100
    bool SaveOnExit = true;
    bool AutoSave = true;
    int AutoSaveMins = 10; // 1..1000
    int CompressLvl = 1;   // 0, 1, 5 or 9
    bool BackupOnExit = true;
    bool BackupOnAutoSave = false;
    int MaxBackups = 3;     // 1..9
    int BackupToMethod = 0; // 0 beside the file, 1 BackupStaticPath
    QString BackupStaticPath;
    QString PrnTemplate = QStringLiteral("%1\r\n%2\r\n\r\n"); // at most 1024 characters
    double PrnMarginL = 0.5;
    double PrnMarginT = 0.5;
    double PrnMarginR = 0.5;
    double PrnMarginB = 0.5;
    QString PrnFontName = QStringLiteral("Courier");
    int PrnFontSize = 10; // 4..24

    // Values of other owners in the same section
    int ImportIEFavDlgFlags = 1;
    int PrnRange = 1; // 0 all, 1 selected folder, 2 selected folder and subfolders

    // Never stored
    bool KeepWindowVisible = false;
    int StartPage = 0; // Options dialog page to open on

    // The rules the Options dialog enforces when it is closed with OK: HideOnMin off while
    // TrayIcon is off, ClkRenameBM off with 1Click, and in portable mode no start with the
    // desktop session or the browser.
    void ApplyDialogRules(bool portable);

    // Tool-tip display time of the bookmark list in milliseconds (InfoTipDur seconds).
    int InfoTipDisplayMs() const { return InfoTipDur * 1000; }
};

// The settings object: the values of "Settings" held for the whole run, loaded once at
// start-up, saved at the end of start-up, after OK in Options and at exit.
//
// Loading keeps every value in its range: a number outside its range is moved to the nearest
// end (InfoTipDur and AutoSaveMins 1..1000, MaxBackups 1..9, AskBigOpenVal 1..100,
// FindBarAutoFind 0..2, BackupToMethod 0..1, PrnFontSize 4..24, PrnRange 0..2); a zoom is
// moved to the nearest of 100, 125, ... 300 and a compression level to the
// nearest of 0, 1, 5, 9 (ties downwards, negative as 0); a PrefBrowser outside 0..17 or 12 and a
// margin that is no number or negative take their defaults; PrnTemplate is cut to 1024
// characters.
class COptionsSheet : public COptionsValues {
public:
    static constexpr int kBrowserLocations = 16;
    // The highest browser id (ids 13 and above are the Linux additions).
    static constexpr int kLastBrowserId = 17;
    static constexpr int kPrnTemplateMax = 1024;

    COptionsSheet(ISettingsStore& store, bool portable);

    bool IsPortable() const { return m_portable; }
    ISettingsStore& Store() const { return *m_store; }

    // Takes over the values of a copy (the Options dialog's OK).
    void TakeOver(const COptionsValues& values) { static_cast<COptionsValues&>(*this) = values; }

    void SetApplyHook(IOptionsApplier* hook) { m_applier = hook; }
    // nullptr: no discovery (every browser location defaults to empty).
    void SetBrowserDiscovery(IBrowserDiscovery* discovery) { m_discovery = discovery; }

    void ResetToDefaults();
    // Reads every value of "Settings" (defaults for what is absent), then Apply.
    void Load();
    // Writes every value of "Settings" in one write of the store; whether it succeeded.
    bool Save();
    // Lets the apply hook make the program follow the values; nothing while no hook is set.
    void Apply();

    // The value name of a browser location ("PathChrome" for 8), empty for other ids; the
    // names in their stored order with their browser ids.
    static QString LocationName(int browserId);
    struct BrowserLocation {
        const char* name;
        int browserId;
    };
    static const BrowserLocation (&BrowserLocations())[kBrowserLocations];

    static int NearestZoom(int value);
    static int NearestCompressLevel(int value);

private:
    ISettingsStore* m_store;
    bool m_portable;
    IOptionsApplier* m_applier = nullptr;
    IBrowserDiscovery* m_discovery = nullptr;
};
