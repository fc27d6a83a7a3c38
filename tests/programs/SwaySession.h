#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// A headless sway for the program tests of Wayland sessions, with its own runtime folder. sway
// refuses to run as root: a test run as root runs sway and the programs as the unprivileged
// user "tesselwl" (made here when it is missing), through setpriv.
namespace programs {

// The user the programs of a test run as: this one, or when the tests run as root the
// unprivileged "tesselwl" (made when missing), through setpriv.
class TestUser {
public:
    TestUser();
    // Why no such user can be had (empty when it can).
    const QString& Missing() const { return m_missing; }
    bool IsOther() const { return m_asOther; }
    void Start(QProcess& process, const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment) const;
    // Runs a program as this user to its end (at most a minute); its exit code (-1: did not end
    // well), and what it wrote to standard output in out.
    int Run(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment, QByteArray* out = nullptr) const;
    // Gives the path (and what is below it) to the user.
    void Give(const QString& path) const;

private:
    bool m_asOther = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    QString m_missing;
};

// The environment of a native Wayland program in a test's session: this one's without DISPLAY,
// with the session's WAYLAND_DISPLAY and runtime folder, XDG_SESSION_TYPE=wayland,
// QT_QPA_PLATFORM=wayland, and HOME and XDG_CONFIG_HOME as given.
QProcessEnvironment WaylandEnvironment(const QString& display, const QString& runtime,
                                       const QString& home, const QString& config);

class SwaySession {
public:
    // dir: the test's folder; it and everything in it are given to the user.
    explicit SwaySession(const QString& dir);
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // Why the session cannot run (empty when sway runs).
    const QString& Missing() const { return m_missing; }

    // The environment of a native Wayland program in the session: this one's without DISPLAY,
    // with the session's WAYLAND_DISPLAY and runtime folder, QT_QPA_PLATFORM=wayland, and HOME
    // and XDG_CONFIG_HOME below dir.
    QProcessEnvironment Environment() const;
    // Starts a program in the session as the session's user.
    void Start(QProcess& process, const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment) const;
    // Runs a program as the session's user to its end; its exit code (-1: did not end well).
    int Run(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment, QByteArray* out = nullptr) const;
    // Gives the path (and what is below it) to the session's user.
    void GiveToUser(const QString& path) const;
    // swaymsg: the compositor's answer, empty on failure.
    QByteArray Message(const QStringList& arguments) const;
    // Waits until a window whose title contains text is in the compositor's tree.
    bool WaitForWindow(const QString& text, int timeoutMs = 30000) const;

    QString dir;
    QString runtime; // XDG_RUNTIME_DIR
    QString config;  // XDG_CONFIG_HOME
    QString display; // WAYLAND_DISPLAY

private:
    TestUser m_user;
    QString m_swaySocket;
    QProcess m_sway;
    QString m_missing;
};

} // namespace programs
