#pragma once

#include <QString>

#include <functional>

class COptionsSheet;
class CPortablePathResolver;
class CRecentFileList;
class IAutostart;
class IBrowserMonitorControl;
class IBrowserPageSource;
class IBrowserWindowSource;
class IFileChooser;
class IHotKeys;
class IIdleTime;
class IKeySink;
class IKeyboardFocusSource;
class IPrompter;
class IScreenSaverState;
class ISettingsStore;
class ISignInControl;
class ISleepNotifier;
class CSiteIcons;
class QUrl;

// What the main window needs of the program around it. Tests give fakes.
struct CMainWindowServices {
    ISettingsStore* Store = nullptr;
    COptionsSheet* Options = nullptr;
    IPrompter* Prompter = nullptr;
    IFileChooser* Files = nullptr;
    IHotKeys* HotKeys = nullptr;
    IIdleTime* Idle = nullptr;
    IAutostart* Autostart = nullptr;
    IBrowserMonitorControl* Monitor = nullptr;
    const CPortablePathResolver* PortablePaths = nullptr; // set in portable mode only
    // Whether the desktop has a notification area now (QSystemTrayIcon's answer when empty).
    std::function<bool()> TrayAvailable;
    // The running program, for the autostart entry.
    QString ProgramPath;
    // Types the user name (3), password (4) or custom text (5) of the bookmark that matches the
    // browser's page; empty until password typing exists.
    std::function<void(int hotKeyId)> TypePasswordField;
    // The master password's sign-in state for the property sheets and the password list; none:
    // the window's own (SignInControl()).
    ISignInControl* SignIn = nullptr;
    // The pages the browsers show (through the add-on); null: no page is known.
    IBrowserPageSource* BrowserPages = nullptr;
    // The browsers' windows; null: the X11 windows when the program runs on X11.
    IBrowserWindowSource* BrowserWindows = nullptr;
    // The window the typed keys reach; null: unknown (then the add-on's focused page counts).
    IKeyboardFocusSource* KeyboardFocus = nullptr;
    // Password typing and the automatic sign-out; each may be null (then nothing is typed, the
    // screen saver and sleep rules never fire).
    IKeySink* Keys = nullptr;
    IScreenSaverState* ScreenSaver = nullptr;
    ISleepNotifier* Sleep = nullptr;
    // Shows a web page or a folder in the desktop's own program; empty: QDesktopServices.
    std::function<bool(const QUrl&)> OpenUrl;
    // The folder of the running program, where its shipped files are found; empty: the
    // application's own folder.
    QString ProgramFolder;
    // The site icons of the bookmarks; null: the globe for every web page.
    CSiteIcons* SiteIcons = nullptr;
    // The recent file list of the File menu; null: the window has no document commands (New,
    // Open, Save...), as in the benches.
    CRecentFileList* RecentFiles = nullptr;
};
