#include "platform/BrowserMonitorControl.h"

#include "platform/InstanceChannel.h"
#include "platform/MonitorChannel.h"
#include "platform/ProcessStart.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <signal.h>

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
    qint64 pid = 0;
    if (!QProcess::startDetached(program, {}, QString(), &pid))
        return false;
    m_startedPid = pid;
    return true;
}

bool CBrowserMonitorControl::StartedOneRuns() const {
    if (m_startedPid <= 0 || ::kill(pid_t(m_startedPid), 0) != 0)
        return false;
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(m_startedPid)).symLinkTarget();
    return QFileInfo(exe).fileName() == QLatin1String(kMonitorProgram);
}

bool CBrowserMonitorControl::Close() {
    const QString folder =
        m_instanceFolder.isEmpty() ? InstanceChannel::Folder() : m_instanceFolder;
    if (MonitorChannel::Close(folder))
        return true;
    QElapsedTimer clock;
    clock.start();
    while (StartedOneRuns() && clock.elapsed() < kStartingWaitMs) {
        QThread::msleep(50);
        if (MonitorChannel::Close(folder))
            return true;
    }
    return false;
}
