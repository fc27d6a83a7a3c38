/*
 * Launches programs through ProcessStart::StartDetached and records each child pid. A QTimer then
 * polls every two seconds to reap ended children with a non-blocking waitpid. The timer runs only
 * while pids remain, and the destructor makes one last pass.
 */
#include "ui/browsers/SpawnLauncherHost.h"

#include "platform/ProcessStart.h"

#include <QFile>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <sys/wait.h>

namespace {
constexpr int kReapIntervalMs = 2000;
}

CSpawnLauncherHost::CSpawnLauncherHost(QWidget* window, std::function<bool()> keepVisible,
                                       QObject* parent)
    : QObject(parent), m_window(window), m_keepVisible(std::move(keepVisible)),
      m_reaper(new QTimer(this)) {
    m_reaper->setInterval(kReapIntervalMs);
    connect(m_reaper, &QTimer::timeout, this, &CSpawnLauncherHost::Reap);
}

CSpawnLauncherHost::~CSpawnLauncherHost() {
    // This is only a last non-blocking pass: children still running stay in the list and are not
    // waited for.
    Reap();
}

bool CSpawnLauncherHost::StartProgram(const QString& program, const QStringList& args) {
    std::vector<std::string> argv;
    argv.reserve(std::size_t(args.size()));
    for (const QString& a : args)
        argv.push_back(a.toStdString());
    int pid = 0;
    // The program path uses Qt's file-name encoding and the arguments use UTF-8. On failure
    // nothing is recorded.
    if (!ProcessStart::StartDetached(QFile::encodeName(program).toStdString(), argv, &pid))
        return false;
    m_children.push_back(pid);
    if (!m_reaper->isActive())
        m_reaper->start();
    return true;
}

void CSpawnLauncherHost::Reap() {
    std::erase_if(m_children, [](int pid) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        // A pid leaves the list when waitpid reaps it, or when ECHILD says it is no longer this
        // process's child. A return of 0 means the child is still running, so it stays.
        return done == pid || (done < 0 && errno == ECHILD);
    });
    if (m_children.empty())
        m_reaper->stop();
}

void CSpawnLauncherHost::Wait(int ms) {
    if (m_wait)
        m_wait(ms);
    else
        QThread::msleep(static_cast<unsigned long>(ms));
}

void CSpawnLauncherHost::MinimizeMainWindow() {
    // Nothing is done when the window is gone (the QPointer is null), already minimized or hidden.
    if (!m_window || m_window->isMinimized() || !m_window->isVisible())
        return;
    if (m_keepVisible && m_keepVisible())
        return;
    m_window->showMinimized();
}
