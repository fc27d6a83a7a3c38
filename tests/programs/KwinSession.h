#pragma once

#include "SwaySession.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// A headless KWin (kwin_wayland --virtual) for the program tests of KDE Wayland sessions, with a
// private session bus of its own on which the desktop portal (xdg-desktop-portal with its KDE
// backend) starts on demand, as in a Plasma session. KWin runs as the tests' user (the
// unprivileged "tesselwl" when the tests run as root) from a copy of its binary: the installed
// one carries a file capability that a container may refuse. The test helper kwin_keys gets
// KWin's fake input (its desktop entry asks for it), standing in for the user's keyboard.
namespace programs {

class KwinSession {
public:
    // dir: the test's folder; it and everything in it are given to the user.
    explicit KwinSession(const QString& dir);
    ~KwinSession();
    KwinSession(const KwinSession&) = delete;
    KwinSession& operator=(const KwinSession&) = delete;

    // Why the session cannot run (empty when KWin and the bus run).
    const QString& Missing() const { return m_missing; }

    // The environment of a native Wayland program in the session (Plasma's: XDG_CURRENT_DESKTOP
    // KDE, the session bus, WAYLAND_DISPLAY, no DISPLAY), with HOME and the XDG folders below
    // dir.
    QProcessEnvironment Environment() const;
    void Start(QProcess& process, const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment) const;
    int Run(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment, QByteArray* out = nullptr) const;
    void GiveToUser(const QString& path) const;
    // Presses keys with kwin_keys ("enter", "ctrl+a"); its exit code.
    int Keys(const QStringList& keys) const;
    // What the desktop portal's processes wrote.
    QByteArray BusLog() const;

    QString dir;
    QString runtime; // XDG_RUNTIME_DIR
    QString config;  // XDG_CONFIG_HOME
    QString display; // WAYLAND_DISPLAY
    QString bus;     // DBUS_SESSION_BUS_ADDRESS

private:
    // Ends the processes the session's bus started (the portal and its helpers), by their ids.
    void EndBusChildren();

    TestUser m_user;
    QProcess m_bus;
    QProcess m_kwin;
    QString m_missing;
};

} // namespace programs
