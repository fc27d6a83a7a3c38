#include "ui/TesselApp.h"

#include "app/HotKeyActions.h"
#include "store/merge/MergeBases.h"

#include "app/InstanceCheck.h"
#include "app/OptionsSheet.h"
#include "app/RecentFileList.h"
#include "app/SettingsStoreChooser.h"
#include "browsers/BrowserCatalogue.h"
#include "browsers/BrowserPageSource.h"
#include "browsers/KeyboardFocus.h"
#include "common/CommandIds.h"
#include "common/FileChooser.h"
#include "common/KeyboardInput.h"
#include "common/PasswordProvider.h"
#include "common/Prompter.h"
#include "iconimage/QtIconDecoder.h"
#include "platform/DesktopServices.h"
#include "platform/InstanceChannel.h"
#include "platform/InstanceClient.h"
#include "platform/InstanceElection.h"
#include "platform/SessionEvents.h"
#include "siteicons/SiteIconCache.h"
#include "siteicons/TabIcons.h"
#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/journal/JournalFile.h"
#include "ui/DesktopServicesFactory.h"
#include "ui/DocumentCommands.h"
#include "ui/MainWindow.h"
#include "ui/commands/ActionCollection.h"
#include "ui/panes/SiteIcons.h"
#include "ui/siteicons/SiteIconPageObserver.h"
#include "webcheck/MakerHostsSettings.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <clocale>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kRecentOpenFailed = 284;
constexpr int kHotKeysChanged = 287;
constexpr int kHotKeyPage = 4;
} // namespace

CAppServices::CAppServices() = default;
CAppServices::~CAppServices() = default;
CAppServices::CAppServices(CAppServices&&) noexcept = default;
CAppServices& CAppServices::operator=(CAppServices&&) noexcept = default;

CTesselApp::CTesselApp() = default;

CTesselApp::~CTesselApp() {
    // In the order of exit: the channel, the window, the document, the settings.
    CWebPageFetcher::SetPageObserver({});
    CUrlCheckJob::SetLiveLinkObserver({});
    m_terminationSignals.reset();
    m_instanceServer.reset();
    CloseEarlyListener();
    CloseSplash();
    m_mainWindow.reset();
    m_doc.reset();
    m_recentFiles.reset();
    m_options.reset();
}

void CTesselApp::ParseCommandLine(const QStringList& arguments, const QString& programFolder) {
    m_programFolder = programFolder;
    m_resolver = CPortablePathResolver(programFolder);
    m_cmdInfo.ParseCommandLine(arguments);
}

bool CTesselApp::CheckCommandLine(const QStringList& arguments, const QString& programFolder) {
    ParseCommandLine(arguments, programFolder);
    return CheckSingleInstance();
}

bool CTesselApp::CheckSingleInstance() {
    QString error;
    m_instanceFolder = InstanceChannel::Folder(&error);
    if (m_instanceFolder.isEmpty())
        std::fprintf(stderr, "tesselbox: no instance channel: %s\n", qPrintable(error));
    if (m_cmdInfo.m_bUrlListFromInput)
        m_cmdInfo.m_strUrlList = CAppCommandLineInfo::ReadUrlListInput(STDIN_FILENO);
    if (m_cmdInfo.m_bSiteIconsFromInput)
        KeepTabIcons();
    CSocketRunningInstances instances(m_instanceFolder);
    // Looking for an instance and becoming one is a single step among processes started at the
    // same moment: the election lasts until this one's socket listens.
    CInstanceElection election(m_instanceFolder);
    // Handing over can take long: the others need not wait for it.
    CInstanceCheck check(instances);
    if (!check.Run(m_cmdInfo, [&election] { election.Release(); })) {
        // A start that did not get its way says why and fails.
        for (const QString& failure : check.Failures())
            std::fprintf(stderr, "tesselbox: %s\n", qPrintable(failure));
        m_starterExitCode = check.ExitCode();
        return false;
    }
    ListenEarly();
    return true;
}

void CTesselApp::KeepTabIcons() {
    // Only the host's in-memory file is read, once, and closed, so that no program started later
    // inherits it; a descriptor 3 of anything else is left alone.
    struct stat st {};
    if (::fstat(kTabIconsFd, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    const QByteArray list = TabIcons::ReadDescriptor(kTabIconsFd);
    ::close(kTabIconsFd);
    const std::vector<TabIcons::STabIcon> icons = TabIcons::Read(list);
    if (icons.empty())
        return;
    // Into the cache file before the pages are handed over: the instance that shows them (this
    // one, or the running one, which looks at the file again when pages arrive) finds them there.
    CSiteIconCache cache;
    if (!cache.Open(CSiteIconCache::DefaultPath()))
        return;
    const CQtIconDecoder decoder;
    TabIcons::Store(cache, decoder, icons);
}

void CTesselApp::ListenEarly() {
    if (m_instanceFolder.isEmpty() || m_earlyListenFd >= 0)
        return;
    // Requests wait in the socket's queue until the window exists and the server takes over.
    const QString name = InstanceChannel::InstanceSocketName(::getpid());
    QString error;
    m_earlyListenFd = InstanceChannel::ListenSocket(m_instanceFolder, name, &error);
    if (m_earlyListenFd < 0)
        std::fprintf(stderr, "tesselbox: %s\n", qPrintable(error));
    else
        m_earlyListenPath = m_instanceFolder + u'/' + name;
}

void CTesselApp::CloseEarlyListener() {
    if (m_earlyListenFd < 0)
        return;
    ::close(m_earlyListenFd);
    ::unlink(QFile::encodeName(m_earlyListenPath).constData());
    m_earlyListenFd = -1;
}

void CTesselApp::Trace(const QString& step) const {
    if (m_services.Trace)
        m_services.Trace(step);
}

bool CTesselApp::InitInstance(CAppServices services) {
    m_services = std::move(services);
    QApplication::setQuitOnLastWindowClosed(false);
    ChooseSettingsStore();
    m_recentFiles = std::make_unique<CRecentFileList>(*m_services.Store,
                                                      m_services.Portable ? &m_resolver : nullptr);
    m_recentFiles->ReadList();
    std::setlocale(LC_ALL, "");
    LoadSettings();
    MakeDesktopServices();
    CreateDocumentAndFrame();
    if (m_options->Splash)
        ShowSplash();
    const bool named = !m_cmdInfo.m_strFileName.isEmpty();
    if (named)
        OpenNamedFile();
    m_mainWindow->FirstShow();
    RunSetupWizard();
    if (!named)
        OpenMostRecentFile();
    // The settings reach the running program: hot keys, tray, timers, autostart, monitor,
    // panes, file watching.
    m_options->SetApplyHook(m_mainWindow.get());
    m_options->Apply();
    Trace(QStringLiteral("apply"));
    if (!m_mainWindow)
        return false;
    if (m_services.ListenForInstances) {
        EndOnTerminationSignals();
        ListenForInstances();
    }
    ActOnCommandLine();
    MigrateHotKeys();
    SaveSettings();
    Trace(QStringLiteral("saved"));
    return true;
}

int CTesselApp::ExitInstance(int code) {
    SaveSettings();
    CloseSplash();
    if (m_instanceServer)
        m_instanceServer->Close();
    if (m_options)
        m_options->SetApplyHook(nullptr);
    // Everything that holds windows or sockets of the window system goes while the
    // application object still exists.
    m_terminationSignals.reset();
    m_instanceServer.reset();
    m_mainWindow.reset();
    m_doc.reset();
    m_recentFiles.reset();
    m_options.reset();
    m_services = CAppServices();
    return code;
}

void CTesselApp::ChooseSettingsStore() {
    if (m_services.Store)
        return;
    CSettingsStoreChoice choice = CSettingsStoreChooser::Choose(m_programFolder);
    m_services.Store = std::move(choice.store);
    m_services.Portable = choice.portable;
}

void CTesselApp::LoadSettings() {
    COptionsMigration::Run(*m_services.Store, m_resolver);
    m_options = std::make_unique<COptionsSheet>(*m_services.Store, m_services.Portable);
    if (!m_services.BrowserDiscovery)
        m_services.BrowserDiscovery = std::make_unique<CBrowserDiscovery>();
    m_options->SetBrowserDiscovery(m_services.BrowserDiscovery.get());
    m_options->Load();
    LoadMakerHosts(*m_services.Store);
    CBookmark::SetScrambleKey(m_services.Store->GetText(QStringLiteral("Security"),
                                                        QStringLiteral("ScrambleKey"), QString()));
    Trace(QStringLiteral("settings"));
}

void CTesselApp::SaveSettings() {
    if (m_options)
        m_options->Save();
}

void CTesselApp::MakeDesktopServices() {
    DesktopServicesFactory::Complete(m_services);
}

void CTesselApp::CreateDocumentAndFrame() {
    CDocumentServices docServices;
    docServices.Prompter = m_services.Prompter.get();
    docServices.Passwords = m_services.Passwords.get();
    docServices.Files = m_services.Files.get();
    docServices.Options = m_options.get();
    docServices.Mail = m_services.Mail.get();
    docServices.PortablePaths = m_services.Portable ? &m_resolver : nullptr;
    docServices.LockFiles = true;
    // The versions merges of changes made elsewhere start from (the user's data folder).
    static const CMergeBases mergeBases;
    docServices.MergeBases = &mergeBases;
    // Every edit kept in a journal until it is saved (the user's state folder).
    docServices.JournalFolder = CJournalFile::DefaultFolder();
    m_doc = std::make_unique<CBookmarkDocument>(docServices);
    m_doc->NewFile();
    m_doc->SetPathName(QString());
    m_doc->SetModified(false);

    CMainWindowServices frame;
    frame.Store = m_services.Store.get();
    frame.Options = m_options.get();
    frame.Prompter = m_services.Prompter.get();
    frame.Files = m_services.Files.get();
    frame.HotKeys = m_services.HotKeys.get();
    frame.Idle = m_services.Idle.get();
    frame.Autostart = m_services.Autostart.get();
    frame.Monitor = m_services.Monitor.get();
    frame.Keys = m_services.Keys.get();
    frame.ScreenSaver = m_services.ScreenSaver.get();
    frame.Sleep = m_services.Sleep.get();
    frame.BrowserPages = m_services.BrowserPages.get();
    frame.KeyboardFocus = m_services.KeyboardFocus.get();
    frame.PortablePaths = m_services.Portable ? &m_resolver : nullptr;
    frame.TrayAvailable = m_services.TrayAvailable;
    frame.ProgramPath = QApplication::applicationFilePath();
    frame.RecentFiles = m_recentFiles.get();
    if (!m_services.SiteIcons) {
        auto cache = std::make_shared<CSiteIconCache>();
        // Without its cache folder the window still works, with the globe for every page.
        if (!cache->Open(CSiteIconCache::DefaultPath()))
            cache.reset();
        m_services.SiteIcons = std::make_unique<CSiteIcons>(std::move(cache));
    }
    frame.SiteIcons = m_services.SiteIcons.get();
    // The pages fetched anyway bring their sites' icons along while Options allow it; the
    // fetching threads read the option through its atomic copy.
    m_siteIconsFromWeb->store(m_options->SiteIconsFromWeb);
    CWebPageFetcher::SetPageObserver(
        SiteIconPageObserver::Make(m_services.SiteIcons->SharedCache(), m_services.SiteIcons.get(),
                                   [allowed = m_siteIconsFromWeb] { return allowed->load(); }));
    CUrlCheckJob::SetLiveLinkObserver(SiteIconPageObserver::MakeForLinkCheck(
        m_services.SiteIcons->SharedCache(), m_services.SiteIcons.get(),
        [allowed = m_siteIconsFromWeb] { return allowed->load(); }));
    m_mainWindow = std::make_unique<CMainWindow>(*m_doc, frame);
    DesktopServicesFactory::AttachToWindow(m_services, *m_mainWindow);
    m_mainWindow->Actions().SetHandler(Cmd::Options, [this] { ShowOptions(); });
    QObject::connect(m_mainWindow.get(), &CMainWindow::Closed, m_mainWindow.get(), [this] {
        // Gone from the channel before anyone is told, so that no sender finds it again.
        if (m_instanceServer)
            m_instanceServer->Close();
        QCoreApplication::quit();
    });
    Trace(QStringLiteral("frame"));
}

void CTesselApp::ShowSplash() {
    m_splash = DesktopServicesFactory::MakeSplash(m_programFolder);
    if (m_splash)
        Trace(QStringLiteral("splash"));
}

void CTesselApp::CloseSplash() {
    if (m_splash)
        m_splash->close();
}

bool CTesselApp::OpenNamedFile() {
    // The file is opened into the new empty document the window already shows; when it fails
    // the document's own message has been shown and the new document stays.
    const QString path = m_resolver.Resolve(m_cmdInfo.m_strFileName);
    Trace(QStringLiteral("open:") + path);
    return m_mainWindow->Features().Documents->OpenFile(path);
}

bool CTesselApp::OpenHandedOverFile(const QString& fileName) {
    if (!m_mainWindow || !m_doc)
        return false;
    const QString path = m_resolver.Resolve(fileName);
    Trace(QStringLiteral("handed-over:") + path);
    m_mainWindow->BringToFront();
    const QString open = m_doc->PathName();
    if (!open.isEmpty() &&
        QFileInfo(open).canonicalFilePath() == QFileInfo(path).canonicalFilePath())
        return true;
    if (!m_doc->SaveModified())
        return false;
    return m_mainWindow->Features().Documents->OpenFile(path);
}

void CTesselApp::RunSetupWizard() {
    // Cleared before the wizard runs, so that it never runs twice even when cancelled. While
    // the program has no wizard the mark stays, so the wizard still comes once it exists.
    if (!m_services.SetupWizard)
        return;
    if (m_services.Store->GetInt(QStringLiteral("Settings"), QStringLiteral("SetupWiz"), 1) == 0)
        return;
    m_options->SetupWiz = false;
    m_services.Store->WriteInt(QStringLiteral("Settings"), QStringLiteral("SetupWiz"), 0);
    CloseSplash();
    Trace(QStringLiteral("wizard"));
    m_services.SetupWizard(*m_mainWindow);
}

void CTesselApp::OpenMostRecentFile() {
    const QString path = m_recentFiles->First();
    if (path.isEmpty())
        return;
    Trace(QStringLiteral("recent:") + path);
    if (m_mainWindow->Features().Documents->OpenFile(path, /*quiet=*/true))
        return;
    if (m_services.Prompter)
        m_services.Prompter->Ask(kRecentOpenFailed, {path}, PromptButtons::Ok, PromptIcon::Warning);
    m_mainWindow->Features().Documents->NewFile(/*ask=*/false);
}

void CTesselApp::MigrateHotKeys() {
    const COptionsSheet& o = *m_options;
    const auto hasAlt = [](int value) { return (Hotkey::Modifiers(value) & Hotkey::ModAlt) != 0; };
    if (!hasAlt(o.HKUser) && !hasAlt(o.HKPwd) && !hasAlt(o.HKCustom))
        return;
    Trace(QStringLiteral("hotkey-migration"));
    const PromptAnswer answer =
        m_services.Prompter ? m_services.Prompter->Ask(kHotKeysChanged, {}, PromptButtons::YesNo,
                                                       PromptIcon::Question)
                            : PromptAnswer::No;
    m_mainWindow->UnregisterHotKeys();
    m_options->HKUser = Hotkey::CtrlShiftF1;
    m_options->HKPwd = Hotkey::CtrlShiftF2;
    m_options->HKCustom = Hotkey::CtrlShiftF3;
    m_mainWindow->RegisterHotKeys();
    if (answer == PromptAnswer::Yes) {
        m_options->StartPage = kHotKeyPage;
        ShowOptions();
        m_options->StartPage = 0;
    }
}

void CTesselApp::ShowOptions() {
    if (!m_mainWindow)
        return;
    // The W key held while the command is given runs the setup wizard again instead.
    if (m_services.SetupWizard && m_services.Keys && m_services.Keys->LetterKeyHeld(U'w')) {
        Trace(QStringLiteral("wizard again"));
        m_services.SetupWizard(*m_mainWindow);
        return;
    }
    if (!m_services.ShowOptions)
        return;
    m_mainWindow->UnregisterHotKeys();
    if (m_services.ShowOptions(*m_mainWindow)) {
        m_options->Save();
        m_siteIconsFromWeb->store(m_options->SiteIconsFromWeb);
        m_options->Apply();
    }
    m_mainWindow->RegisterHotKeys();
}

void CTesselApp::ListenForInstances() {
    if (m_instanceFolder.isEmpty())
        return;
    m_instanceServer = std::make_unique<CInstanceServer>(*this);
    if (m_earlyListenFd >= 0) {
        m_instanceServer->Adopt(m_earlyListenFd, m_earlyListenPath);
        m_earlyListenFd = -1;
        return;
    }
    QString error;
    if (!m_instanceServer->Listen(m_instanceFolder, InstanceChannel::InstanceSocketName(::getpid()),
                                  &error)) {
        std::fprintf(stderr, "tesselbox: %s\n", qPrintable(error));
        m_instanceServer.reset();
    }
}

void CTesselApp::EndOnTerminationSignals() {
    // Ended by the session or a terminal: leave as the Exit command does.
    m_terminationSignals =
        std::make_unique<CTerminationSignals>([this](int) { OnWindowCommand(Cmd::Exit); });
}

void CTesselApp::ActOnCommandLine() {
    if (m_cmdInfo.m_bShow)
        m_mainWindow->RestoreIfMinimized();
    if (m_cmdInfo.m_bAddBookmark)
        QTimer::singleShot(0, m_mainWindow.get(),
                           [this] { m_mainWindow->Actions().Execute(Cmd::AddFromBrowser); });
    if (m_cmdInfo.m_bAddClipboard)
        QTimer::singleShot(0, m_mainWindow.get(), [this] { OnWindowCommand(Cmd::Paste); });
    if (m_cmdInfo.m_bAddUrls)
        RunUrlListHere(*m_mainWindow, m_cmdInfo.m_strUrlList);
    // A hot key action that started the program: the typing ones would type into this new
    // window, so only the others run.
    if (m_cmdInfo.m_nHotKey != 0 && !HotKeyActions::Types(m_cmdInfo.m_nHotKey))
        QTimer::singleShot(0, m_mainWindow.get(), [this] { OnHotKey(m_cmdInfo.m_nHotKey); });
    else if (m_cmdInfo.m_nHotKey != 0)
        std::fprintf(stderr, "tesselbox: Tessel was not running: started it; nothing typed.\n");
    Trace(QStringLiteral("commandline"));
}

int CTesselApp::OnWindowCommand(int command) {
    if (!m_mainWindow)
        return 0;
    switch (command) {
    case Cmd::OpenTessel:
        m_mainWindow->OpenFromOutside();
        return 1;
    case Cmd::Exit:
        return m_mainWindow->Exit() ? 1 : 0;
    case Cmd::AddFromBrowser:
        return m_mainWindow->Actions().Execute(Cmd::AddFromBrowser) ? 1 : 0;
    case Cmd::Paste:
        // As the add-from-clipboard hot key: the window forward, then the clipboard pasted.
        m_mainWindow->BringToFront();
        return m_mainWindow->Actions().Execute(Cmd::Paste) ? 1 : 0;
    default:
        return 0;
    }
}

bool CTesselApp::OnHotKey(int id) {
    if (!m_mainWindow)
        return false;
    m_mainWindow->OnHotKey(id);
    return true;
}

int CTesselApp::OnCopyData(const CCopyDataRecord& record) {
    if (!m_mainWindow)
        return 0;
    if (record.dwData == quint32(Cmd::FileOpen))
        return ReceiveFileHandOver(
            record, [this](const QString& fileName) { return OpenHandedOverFile(fileName); });
    return ReceiveHandOver(record, *m_mainWindow);
}

bool CTesselApp::IsMinimized() {
    return m_mainWindow && (m_mainWindow->isMinimized() || m_mainWindow->isHidden());
}

bool CTesselApp::IsEnabled() {
    return QApplication::activeModalWidget() == nullptr;
}

void CTesselApp::Restore() {
    if (m_mainWindow)
        m_mainWindow->RestoreIfMinimized();
}

void CTesselApp::BringToForeground() {
    if (m_mainWindow)
        m_mainWindow->BringToFront();
}

void CTesselApp::BringPopupToForeground() {
    if (QWidget* popup = QApplication::activeModalWidget()) {
        popup->raise();
        popup->activateWindow();
    }
}
