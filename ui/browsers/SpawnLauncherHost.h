#pragma once

#include "browsers/BookmarkLauncher.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QTimer;
class QWidget;

// Starts browsers with posix_spawn (an argument vector, never a shell), in sessions of their
// own, and reaps them when they end so that no zombie stays behind. Waits block the thread (as
// the pauses between bookmarks should); the main window is minimized when allowed.
class CSpawnLauncherHost final : public QObject, public ILauncherHost {
    Q_OBJECT
public:
    // window: the main window to minimize; keepVisible: whether the user keeps it visible.
    CSpawnLauncherHost(QWidget* window, std::function<bool()> keepVisible,
                       QObject* parent = nullptr);
    ~CSpawnLauncherHost() override;

    bool StartProgram(const QString& program, const QStringList& args) override;
    void Wait(int ms) override;
    void MinimizeMainWindow() override;

    // Replaces the blocking wait (tests record the pauses instead).
    void SetWaitFunction(std::function<void(int ms)> wait) { m_wait = std::move(wait); }
    // The started programs that have not been reaped yet.
    std::size_t RunningCount() const { return m_children.size(); }
    void Reap();

private:
    QPointer<QWidget> m_window;
    std::function<bool()> m_keepVisible;
    std::function<void(int)> m_wait;
    std::vector<int> m_children;
    QTimer* m_reaper;
};
