#pragma once

#include "app/AppCommandLineInfo.h"
#include "platform/InstanceServer.h"
#include "platform/TerminationSignals.h"

#include <QString>

#include <memory>

class CMainFrame;

// The application object of tesselbox: start-up, the running instance's side of the instance
// channel, and exit.
class CRodoRuveApp final : public IInstanceRequestHandler {
public:
    CRodoRuveApp();
    ~CRodoRuveApp() override;

    // Start-up; false when this process ends without a main window (command handed over to the
    // running instance, or the exit switch).
    bool InitInstance(const QStringList& arguments);
    // Exit, after the event loop has ended; returns the exit code.
    int ExitInstance(int code);

    CMainFrame* MainFrame() const { return m_mainFrame.get(); }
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
    QString m_instanceFolder;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<CInstanceServer> m_instanceServer;
    std::unique_ptr<CTerminationSignals> m_terminationSignals;
};
