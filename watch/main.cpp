#include "platform/InstanceChannel.h"
#include "platform/MonitorChannel.h"
#include "platform/ProcessStart.h"
#include "watch/MonitorApp.h"

#include <QCoreApplication>

#include <csignal>

// tesselwatch: starts tesselbox with the first web browser and, when the setting asks for it,
// ends it with the last. No window, no output; exit code 0 in every orderly end.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString folder = InstanceChannel::Folder();
    if (folder.isEmpty() || MonitorChannel::IsRunning(folder))
        return 0; // one monitor at a time
    const std::string selfDir = ProcessStart::SelfDirectory();
    const std::string program = ProcessStart::FindProgram("tesselbox", selfDir);
    if (program.empty())
        return 0;
    // Started programs are not waited for.
    std::signal(SIGCHLD, SIG_IGN);

    watch::CMonitorApp monitor(folder, program, QString::fromStdString(selfDir));
    if (!monitor.Start())
        return 0; // no X display, or the socket cannot be had
    app.exec();
    return 0;
}
