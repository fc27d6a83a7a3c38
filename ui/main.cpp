#include "browsers/BrowserCatalogue.h"
#include "security/ProcessHardening.h"
#include "ui/MainWindow.h"
#include "ui/TesselApp.h"
#include "ui/wizard/SetupWizard.h"

#include <QApplication>
#include <QFileInfo>

#include <csignal>
#include <cstdio>

namespace {

QString ProgramFolder() {
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return QFileInfo(self.symLinkTarget()).absolutePath();
}

} // namespace

int main(int argc, char** argv) {
    // A write past a file size limit fails with its reason ("File too large") instead of ending
    // the program with the changes unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    // Master keys and passwords live in this process: no other process of the user reads them.
    const ProcessHardening::Result hardening = ProcessHardening::KeepSecretsIn();
    if (!hardening.error.isEmpty())
        std::fprintf(stderr, "tesselbox: %s\n", qUtf8Printable(hardening.error));
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    // A second start hands its command over before any window system connection is made.
    CTesselApp app;
    if (!app.CheckCommandLine(arguments, ProgramFolder()))
        return app.StarterExitCode();

    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessel"));
    QApplication::setOrganizationName(QStringLiteral("Ombrix"));
    // The desktop entry installed with the program (dist/), for the shell's icon and name.
    QApplication::setDesktopFileName(QStringLiteral("org.ombrix.Tessel"));

    CAppServices services;
    services.SetupWizard = [&app](CMainWindow& frame) {
        // The browser page suggests the programs found on this machine.
        SetupWizard::SetLocationFinder(
            [](int browserId) { return BrowserCatalogue::DiscoverBrowserLocation(browserId); });
        SetupWizard::Run(frame.Context(), frame.Features().Documents, frame.Features().ImportExport,
                         app.ProgramFolder(), app.IsPortable());
    };
    if (!app.InitInstance(std::move(services)))
        return 0;
    return app.ExitInstance(qapp.exec());
}
