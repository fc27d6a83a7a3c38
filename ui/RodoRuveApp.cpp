/*
 * Runs the start-up, request handling and exit of the application object. CheckCommandLine runs
 * before any window exists and decides through the instance check whether this process goes on.
 * InitInstance then sets up everything else in a fixed order: it chooses the settings store, loads
 * the options, shows the main frame, hooks termination signals, listens on the instance channel
 * and acts on the command line. Other instances reach the main frame through the request-handler
 * methods below. ExitInstance saves the options and leaves the channel.
 */
#include "ui/RodoRuveApp.h"

#include "app/InstanceCheck.h"
#include "app/OptionsSheet.h"
#include "app/SettingsStoreChooser.h"
#include "common/CommandIds.h"
#include "platform/InstanceChannel.h"
#include "platform/InstanceClient.h"
#include "store/RodoRuveItem.h"
#include "ui/MainFrame.h"
#include "webcheck/MakerHostsSettings.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

CRodoRuveApp::CRodoRuveApp() = default;

// Reset in this order so that nothing calls into the main frame after it is gone: first the signal
// handler, whose callback uses OnWindowCommand, then the server, which was built with a reference
// to this object.
CRodoRuveApp::~CRodoRuveApp() {
    m_terminationSignals.reset();
    m_instanceServer.reset();
    m_mainFrame.reset();
}

bool CRodoRuveApp::CheckCommandLine(const QStringList& arguments, const QString& programFolder) {
    m_programFolder = programFolder;
    m_resolver = CPortablePathResolver(programFolder);
    m_cmdInfo.ParseCommandLine(arguments);
    // False means the check ended this process, for example because the command went to a running
    // instance.
    return CheckSingleInstance();
}

bool CRodoRuveApp::InitInstance() {
    ChooseSettingsStore();
    LoadSettings();
    CreateMainFrame();
    EndOnTerminationSignals();
    ListenForInstances();
    ActOnCommandLine();
    SaveSettings();
    return true;
}

int CRodoRuveApp::ExitInstance(int code) {
    SaveSettings();
    if (m_instanceServer)
        m_instanceServer->Close();
    return code;
}

bool CRodoRuveApp::CheckSingleInstance() {
    QString error;
    m_instanceFolder = InstanceChannel::Folder(&error);
    // An empty folder is not fatal: start-up goes on, and ListenForInstances later skips
    // listening.
    if (m_instanceFolder.isEmpty())
        std::fprintf(stderr, "tesselbox: no instance channel: %s\n", qPrintable(error));
    CSocketRunningInstances instances(m_instanceFolder);
    return CInstanceCheck(instances).Run(m_cmdInfo);
}

void CRodoRuveApp::ChooseSettingsStore() {
    CSettingsStoreChoice choice = CSettingsStoreChooser::Choose(m_programFolder);
    m_store = std::move(choice.store);
    m_portable = choice.portable;
}

void CRodoRuveApp::LoadSettings() {
    // Migration runs before the sheet loads, so Load reads the migrated keys.
    COptionsMigration::Run(*m_store, m_resolver);
    m_options = std::make_unique<COptionsSheet>(*m_store, m_portable);
    m_options->Load();
    LoadMakerHosts(*m_store);
    CRodoRuveItem::SetScrambleKey(
        m_store->GetText(QStringLiteral("Security"), QStringLiteral("ScrambleKey"), QString()));
}

void CRodoRuveApp::SaveSettings() {
    if (m_options)
        m_options->Save();
}

void CRodoRuveApp::CreateMainFrame() {
    m_mainFrame = std::make_unique<CMainFrame>();
    m_mainFrame->show();
}

void CRodoRuveApp::ListenForInstances() {
    if (m_instanceFolder.isEmpty())
        return;
    // The server passes incoming requests back to this object. If Listen fails, the server is
    // dropped and this instance does not answer other ones.
    m_instanceServer = std::make_unique<CInstanceServer>(*this);
    QString error;
    if (!m_instanceServer->Listen(m_instanceFolder, InstanceChannel::InstanceSocketName(::getpid()),
                                  &error)) {
        std::fprintf(stderr, "tesselbox: %s\n", qPrintable(error));
        m_instanceServer.reset();
    }
}

void CRodoRuveApp::EndOnTerminationSignals() {
    // Ended by the session or a terminal: leave as the Exit command does.
    m_terminationSignals =
        std::make_unique<CTerminationSignals>([this](int) { OnWindowCommand(Cmd::Exit); });
}

void CRodoRuveApp::ActOnCommandLine() {
    if (m_cmdInfo.m_bShow)
        m_mainFrame->RestoreIfMinimized();
    if (m_cmdInfo.m_bAddBookmark)
        QTimer::singleShot(0, m_mainFrame.get(), [this] { OnWindowCommand(Cmd::AddFromBrowser); });
    if (m_cmdInfo.m_bAddUrls)
        RunUrlListHere(*m_mainFrame, m_cmdInfo.m_strUrlList);
}

// Returns 1 when the command was carried out and 0 otherwise.
int CRodoRuveApp::OnWindowCommand(int command) {
    switch (command) {
    case Cmd::OpenTessel:
        m_mainFrame->OpenFromOutside();
        return 1;
    case Cmd::Exit:
        // close() returns false when the window refuses to close; the program then keeps running
        // and the sender gets 0.
        if (!m_mainFrame->close())
            return 0;
        // Gone from the channel before the sender hears the answer, so that it does not find
        // this instance again.
        if (m_instanceServer)
            m_instanceServer->Close();
        QCoreApplication::quit();
        return 1;
    case Cmd::AddFromBrowser:
        return 0;
    default:
        return 0;
    }
}

int CRodoRuveApp::OnCopyData(const CCopyDataRecord& record) {
    return ReceiveHandOver(record, *m_mainFrame);
}

bool CRodoRuveApp::IsMinimized() {
    return m_mainFrame->isMinimized();
}

bool CRodoRuveApp::IsEnabled() {
    // The application counts as enabled while no modal dialog is open.
    return QApplication::activeModalWidget() == nullptr;
}

void CRodoRuveApp::Restore() {
    m_mainFrame->RestoreIfMinimized();
}

void CRodoRuveApp::BringToForeground() {
    m_mainFrame->BringToFront();
}

void CRodoRuveApp::BringPopupToForeground() {
    if (QWidget* popup = QApplication::activeModalWidget()) {
        popup->raise();
        popup->activateWindow();
    }
}
