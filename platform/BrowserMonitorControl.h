#pragma once

#include "platform/DesktopServices.h"

// The browser monitor program "tesselwatch": found beside the running program or on PATH,
// started detached, and closed through its socket in the instance folder.
class CBrowserMonitorControl final : public IBrowserMonitorControl {
public:
    // An empty program folder means the folder of the running executable; an empty instance
    // folder means the instance folder of this user (InstanceChannel::Folder()).
    explicit CBrowserMonitorControl(QString programFolder = {}, QString instanceFolder = {});

    QString FindProgram() const override;
    // Started with no arguments, in a session of its own; the monitor outlives this program
    // and is not its child, so it never waits to be reaped.
    bool Start(const QString& program) override;
    // The close message. A monitor this object started that does not listen yet (it is still
    // starting) is waited for a little (up to kStartingWaitMs), so a close right after the start
    // still ends it.
    bool Close() override;

    static constexpr int kStartingWaitMs = 3000;

private:
    // Whether the monitor this object started still runs (its process is there and is the
    // monitor program).
    bool StartedOneRuns() const;

    QString m_programFolder;
    QString m_instanceFolder;
    qint64 m_startedPid = 0;
};
