#pragma once

#include "app/AppCommandLineInfo.h"
#include "app/PortablePathResolver.h"
#include "platform/InstanceServer.h"
#include "platform/TerminationSignals.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class CMainWindow;
class CRecentFileList;
class CBookmarkDocument;
class COptionsSheet;
class IAutostart;
class IBrowserDiscovery;
class IBrowserPageSource;
class IBrowserMonitorControl;
class IFileChooser;
class IHotKeys;
class IIdleTime;
class IKeyboardFocusSource;
class IKeySink;
class IScreenSaverState;
class ISleepNotifier;
class IMailSender;
class IPasswordProvider;
class IPrompter;
class ISettingsStore;
class QWidget;
struct CMainWindowServices;
class CSiteIcons;

// The services of one run of the program. Every empty member is made by the program itself
// (the desktop forms); tests fill in fakes.
struct CAppServices {
    CAppServices();
    ~CAppServices();
    CAppServices(CAppServices&&) noexcept;
    CAppServices& operator=(CAppServices&&) noexcept;

    // The settings; when empty the store is chosen as usual (options.dat or the user's file).
    std::unique_ptr<ISettingsStore> Store;
    bool Portable = false;
    std::unique_ptr<IPrompter> Prompter;
    std::unique_ptr<IFileChooser> Files;
    std::unique_ptr<IPasswordProvider> Passwords;
    std::unique_ptr<IMailSender> Mail;
    std::unique_ptr<IHotKeys> HotKeys;
    std::unique_ptr<IIdleTime> Idle;
    std::unique_ptr<IAutostart> Autostart;
    std::unique_ptr<IBrowserMonitorControl> Monitor;
    // The defaults of the browser location settings; empty: the browsers found on PATH.
    std::unique_ptr<IBrowserDiscovery> BrowserDiscovery;
    // Password typing and the automatic sign-out on the screen saver and on sleep.
    std::unique_ptr<IKeySink> Keys;
    std::unique_ptr<IScreenSaverState> ScreenSaver;
    std::unique_ptr<ISleepNotifier> Sleep;
    // The pages of the browsers, as their add-on reports them.
    std::unique_ptr<IBrowserPageSource> BrowserPages;
    // The window with the keyboard focus, which the typed keys reach.
    std::unique_ptr<IKeyboardFocusSource> KeyboardFocus;
    std::function<bool()> TrayAvailable;
    // The site icons; when empty the program opens the user's icon cache
    // (CSiteIconCache::DefaultPath()).
    std::unique_ptr<CSiteIcons> SiteIcons;
    // Runs the first-run setup wizard; empty while the program has none.
    std::function<void(CMainWindow&)> SetupWizard;
    // Opens the Options dialog (on the start page of the settings); whether OK was chosen.
    std::function<bool(CMainWindow&)> ShowOptions;
    // Listen on the instance channel and end on termination signals (off in tests that run
    // several applications in one process).
    bool ListenForInstances = true;
    // Each start-up step reports its name here, in order (for tests).
    std::function<void(const QString&)> Trace;
};

// The application object of tesselbox: start-up, the running instance's side of the instance
// channel, and exit.
class CTesselApp final : public IInstanceRequestHandler {
public:
    CTesselApp();
    ~CTesselApp() override;

    // The part of start-up that runs before the user interface exists: reads the command line
    // and hands it to a running instance. False when this process ends here (command handed
    // over, the exit switch, or the help or version printed); needs no display.
    bool CheckCommandLine(const QStringList& arguments, const QString& programFolder);
    // The exit code of a start that ended in CheckCommandLine: 0, or 1 when its open or exit
    // switch did not get its way (said on standard error).
    int StarterExitCode() const { return m_starterExitCode; }
    // Reads the command line only (tests, and a start that skips the instance check).
    void ParseCommandLine(const QStringList& arguments, const QString& programFolder);
    // The rest of start-up, once the framework's application object exists; false when there
    // is no main window.
    bool InitInstance(CAppServices services = {});
    // Exit, after the event loop has ended; returns the exit code.
    int ExitInstance(int code);

    CMainWindow* MainWindow() const { return m_mainWindow.get(); }
    CBookmarkDocument* Document() const { return m_doc.get(); }
    const QString& ProgramFolder() const { return m_programFolder; }
    bool IsPortable() const { return m_services.Portable; }
    const CPortablePathResolver& PathResolver() const { return m_resolver; }
    COptionsSheet& Options() const { return *m_options; }
    ISettingsStore& Store() const { return *m_services.Store; }
    CRecentFileList& RecentFiles() const { return *m_recentFiles; }
    const CAppCommandLineInfo& CommandLine() const { return m_cmdInfo; }

    // The Options command: hot keys off while the dialog is up, saved and applied on OK.
    void ShowOptions();

    int OnWindowCommand(int command) override;
    int OnCopyData(const CCopyDataRecord& record) override;
    bool IsMinimized() override;
    bool IsEnabled() override;
    void Restore() override;
    void BringToForeground() override;
    void BringPopupToForeground() override;
    bool OnHotKey(int id) override;

private:
    bool CheckSingleInstance();
    // "/siteiconsinput": the icons of the pages handed over, from descriptor 3, into the site
    // icon cache.
    static constexpr int kTabIconsFd = 3;
    void KeepTabIcons();
    void ChooseSettingsStore();
    void LoadSettings();
    void SaveSettings();
    void MakeDesktopServices();
    void CreateDocumentAndFrame();
    void ShowSplash();
    void CloseSplash();
    bool OpenNamedFile();
    // A file handed over by another start with the open switch: the save question for the open
    // document, then the file; a file that is already open is only brought forward.
    bool OpenHandedOverFile(const QString& fileName);
    void RunSetupWizard();
    void OpenMostRecentFile();
    void MigrateHotKeys();
    void ListenForInstances();
    // The instance's socket, made while the election holds (see CheckSingleInstance).
    void ListenEarly();
    void CloseEarlyListener();
    void EndOnTerminationSignals();
    void ActOnCommandLine();
    void Trace(const QString& step) const;

    CAppCommandLineInfo m_cmdInfo;
    QString m_programFolder;
    CPortablePathResolver m_resolver{QString()};
    CAppServices m_services;
    std::unique_ptr<COptionsSheet> m_options;
    // "Get site icons from the web" for the page fetchers' threads.
    std::shared_ptr<std::atomic<bool>> m_siteIconsFromWeb =
        std::make_shared<std::atomic<bool>>(true);
    std::unique_ptr<CRecentFileList> m_recentFiles;
    QString m_instanceFolder;
    int m_earlyListenFd = -1;
    int m_starterExitCode = 0;
    QString m_earlyListenPath;
    std::unique_ptr<CBookmarkDocument> m_doc;
    std::unique_ptr<CMainWindow> m_mainWindow;
    QPointer<QWidget> m_splash;
    std::unique_ptr<CInstanceServer> m_instanceServer;
    std::unique_ptr<CTerminationSignals> m_terminationSignals;
};
