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
    bool Close() override;

private:
    QString m_programFolder;
    QString m_instanceFolder;
};
