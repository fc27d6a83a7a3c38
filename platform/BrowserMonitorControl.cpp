#include "platform/BrowserMonitorControl.h"

#include "platform/InstanceChannel.h"
#include "platform/MonitorChannel.h"
#include "platform/ProcessStart.h"

#include <QFile>
#include <QProcess>

namespace {
constexpr char kMonitorProgram[] = "tesselwatch";
}

CBrowserMonitorControl::CBrowserMonitorControl(QString programFolder, QString instanceFolder)
    : m_programFolder(std::move(programFolder)), m_instanceFolder(std::move(instanceFolder)) {}

QString CBrowserMonitorControl::FindProgram() const {
    const std::string folder = m_programFolder.isEmpty()
                                   ? ProcessStart::SelfDirectory()
                                   : QFile::encodeName(m_programFolder).toStdString();
    return QFile::decodeName(ProcessStart::FindProgram(kMonitorProgram, folder).c_str());
}

bool CBrowserMonitorControl::Start(const QString& program) {
    if (program.isEmpty())
        return false;
    // A double fork into a session of its own: the monitor is adopted by init, so this
    // program needs no SIGCHLD handling (which would disturb QProcess) and leaves no zombie
    // when the monitor ends first. The program runs from its argument vector, never a shell.
    return QProcess::startDetached(program, {});
}

bool CBrowserMonitorControl::Close() {
    const QString folder =
        m_instanceFolder.isEmpty() ? InstanceChannel::Folder() : m_instanceFolder;
    return MonitorChannel::Close(folder);
}
