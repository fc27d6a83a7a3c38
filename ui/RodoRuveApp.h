#pragma once

#include "app/AppCommandLineInfo.h"
#include "app/PortablePathResolver.h"
#include "platform/InstanceServer.h"
#include "platform/TerminationSignals.h"

#include <QString>

#include <memory>

class CMainFrame;
class CIniSettingsStore;
class COptionsSheet;

// The application object of tesselbox: start-up, the running instance's side of the instance
// channel, and exit.
class CRodoRuveApp final : public IInstanceRequestHandler {
public:
    CRodoRuveApp();
    ~CRodoRuveApp() override;

    // The part of start-up that runs before the user interface exists: reads the command line
    // and hands it to a running instance. False when this process ends here (command handed
    // over, or the exit switch); needs no display.
    bool CheckCommandLine(const QStringList& arguments, const QString& programFolder);
    // The rest of start-up, once the framework's application object exists; false when there
    // is no main window.
    bool InitInstance();
    // Exit, after the event loop has ended; returns the exit code.
    int ExitInstance(int code);

    CMainFrame* MainFrame() const { return m_mainFrame.get(); }
    const QString& ProgramFolder() const { return m_programFolder; }
    bool IsPortable() const { return m_portable; }
    const CPortablePathResolver& PathResolver() const { return m_resolver; }
    COptionsSheet& Options() const { return *m_options; }
    const CAppCommandLineInfo& CommandLine() const { return m_cmdInfo; }

    int OnWindowCommand(int command) override;
    int OnCopyData(const CCopyDataRecord& record) override;
    bool IsMinimized() override;
    bool IsEnabled() override;
    void Restore() override;
    void BringToForeground() override;
    void BringPopupToForeground() override;

private:
    bool CheckSingleInstance();
    void ChooseSettingsStore();
    void LoadSettings();
    void SaveSettings();
    void CreateMainFrame();
    void ListenForInstances();
    void EndOnTerminationSignals();
    void ActOnCommandLine();

    CAppCommandLineInfo m_cmdInfo;
    QString m_programFolder;
    bool m_portable = false;
    CPortablePathResolver m_resolver{QString()};
    std::unique_ptr<CIniSettingsStore> m_store;
    std::unique_ptr<COptionsSheet> m_options;
    QString m_instanceFolder;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<CInstanceServer> m_instanceServer;
    std::unique_ptr<CTerminationSignals> m_terminationSignals;
};
