/*
 * Runs a headless sway compositor for Wayland tests and starts programs in it as the right user.
 * TestUser decides at construction whether to run as the current user or, under an effective uid
 * of 0, as "tesselwl", which it makes with useradd when missing; its Start then goes through
 * setpriv. SwaySession owns a TestUser, writes a sway config, gives its folder to that user,
 * starts sway and polls the runtime folder for the display and IPC sockets. Environment, Run,
 * Message and WaitForWindow depend on those sockets, so Missing should be checked first: a
 * constructor that stopped early leaves them empty.
 */
#include "SwaySession.h"

#include "ProgramTest.h"
#include "Waiting.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

namespace programs {
namespace {

constexpr char kUser[] = "tesselwl";

bool FindUser(uid_t& uid, gid_t& gid) {
    const passwd* pw = ::getpwnam(kUser);
    if (!pw)
        return false;
    uid = pw->pw_uid;
    gid = pw->pw_gid;
    return true;
}

} // namespace

TestUser::TestUser() {
    // Only an effective uid of root switches to the other user.
    m_asOther = ::geteuid() == 0;
    if (m_asOther && !FindUser(m_uid, m_gid)) {
        // useradd's exit code is ignored; success is judged by looking the user up again.
        QProcess::execute(QStringLiteral("useradd"),
                          {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                           QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                           QString::fromLatin1(kUser)});
        if (!FindUser(m_uid, m_gid))
            m_missing = QStringLiteral("the user tesselwl could not be made");
    }
}

void TestUser::Start(QProcess& process, const QString& program, const QStringList& arguments,
                     const QProcessEnvironment& environment) const {
    process.setProcessEnvironment(environment);
    // Without a switch, the program runs directly as the current user with the given environment.
    if (!m_asOther) {
        process.start(program, arguments);
        return;
    }
    // setpriv replaces itself with the program: the process is the program's.
    process.start(QStringLiteral("setpriv"),
                  QStringList{QStringLiteral("--reuid=%1").arg(m_uid),
                              QStringLiteral("--regid=%1").arg(m_gid),
                              QStringLiteral("--clear-groups"), QStringLiteral("--"), program} +
                      arguments);
}

int TestUser::Run(const QString& program, const QStringList& arguments,
                  const QProcessEnvironment& environment, QByteArray* out) const {
    QProcess p;
    Start(p, program, arguments, environment);
    const ProgramResult r = FinishProgram(p, 60000);
    // out is optional; after a timeout or crash it receives the empty output that FinishProgram
    // returns.
    if (out)
        *out = r.out;
    return r.code;
}

QProcessEnvironment WaylandEnvironment(const QString& display, const QString& runtime,
                                       const QString& home, const QString& config) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without DISPLAY, the child cannot fall back to an X server.
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), display);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    return env;
}

void TestUser::Give(const QString& path) const {
    // Ownership changes only when programs run as the other user; otherwise the files are already
    // the current user's.
    if (m_asOther)
        QProcess::execute(
            QStringLiteral("chown"),
            {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(m_uid).arg(m_gid), path});
}

SwaySession::SwaySession(const QString& folder) : dir(folder) {
    const QString sway = QStandardPaths::findExecutable(QStringLiteral("sway"));
    // Each early return leaves runtime, config and display empty, with the reason in m_missing.
    if (sway.isEmpty()) {
        m_missing = QStringLiteral("sway is not installed");
        return;
    }
    if (!m_user.Missing().isEmpty()) {
        m_missing = m_user.Missing();
        return;
    }
    runtime = dir + QStringLiteral("/run");
    config = dir + QStringLiteral("/config");
    QDir().mkpath(runtime);
    QDir().mkpath(config);
    // The runtime folder is owner-only; it is given to the session user by the chown below.
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString swayConfig = dir + QStringLiteral("/sway.config");
    {
        QFile f(swayConfig);
        if (!f.open(QIODevice::WriteOnly))
            return;
        // Xwayland is off, and the single headless output gets a fixed size.
        f.write("xwayland disable\noutput HEADLESS-1 resolution 1024x768\n");
    }
    // The folder is open to the user; a test's temporary folder is its owner's only.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                   QFileDevice::ExeOther);
    GiveToUser(dir);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both display variables are removed so sway starts on its own rather than inside the test's
    // session; the WLR_ variables select wlroots' headless backend, no input devices and the
    // pixman software renderer.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("HOME"), dir);
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    m_sway.setProcessChannelMode(QProcess::MergedChannels);
    // Standard output and standard error are merged into sway.log, which the failure message below
    // points to.
    m_sway.setStandardOutputFile(dir + QStringLiteral("/sway.log"));
    Start(m_sway, sway, {QStringLiteral("-c"), swayConfig}, env);
    if (!m_sway.waitForStarted(10000)) {
        m_missing = QStringLiteral("sway did not start");
        return;
    }
    const bool up = WaitFor(
        [&] {
            // QDir::System is needed because sockets are not regular files to QDir's filters.
            const QStringList entries = QDir(runtime).entryList(QDir::System | QDir::Files);
            for (const QString& e : entries) {
                // The display is the "wayland-" entry that is not its lock file; with several
                // matches the last one listed wins, and likewise for the IPC socket.
                if (e.startsWith(QStringLiteral("wayland-")) &&
                    !e.endsWith(QStringLiteral(".lock")))
                    display = e;
                if (e.startsWith(QStringLiteral("sway-ipc.")))
                    m_swaySocket = runtime + u'/' + e;
            }
            return !display.isEmpty() && !m_swaySocket.isEmpty();
        },
        20000);
    if (!up)
        m_missing = QStringLiteral("sway did not open its display (see sway.log)");
}

SwaySession::~SwaySession() {
    EndProcess(m_sway);
}

QProcessEnvironment SwaySession::Environment() const {
    QProcessEnvironment env = WaylandEnvironment(display, runtime, dir, config);
    // SWAYSOCK points swaymsg at this session's sway and not at any other.
    env.insert(QStringLiteral("SWAYSOCK"), m_swaySocket);
    return env;
}

void SwaySession::Start(QProcess& process, const QString& program, const QStringList& arguments,
                        const QProcessEnvironment& environment) const {
    m_user.Start(process, program, arguments, environment);
}

int SwaySession::Run(const QString& program, const QStringList& arguments,
                     const QProcessEnvironment& environment, QByteArray* out) const {
    return m_user.Run(program, arguments, environment, out);
}

void SwaySession::GiveToUser(const QString& path) const {
    m_user.Give(path);
}

QByteArray SwaySession::Message(const QStringList& arguments) const {
    QByteArray out;
    // Any nonzero exit, including -1 for a timeout, gives an empty answer.
    if (Run(QStringLiteral("swaymsg"), arguments, Environment(), &out) != 0)
        return {};
    return out;
}

bool SwaySession::WaitForWindow(const QString& text, int timeoutMs) const {
    return WaitFor(
        [&] {
            // The text is matched against the whole JSON tree as bytes, so a match in any field
            // counts, not only in a title.
            return Message({QStringLiteral("-t"), QStringLiteral("get_tree")})
                .contains(text.toUtf8());
        },
        timeoutMs);
}

} // namespace programs
