/*
 * Sets up a headless KDE Wayland session for program tests. The constructor checks its tools in
 * order and stops at the first one missing, recording why. It then lays out the folders, writes
 * config files and a desktop entry for kwin_keys, and copies the KWin binary. Next it starts a
 * private session bus, whose first output line gives its address, and then KWin, whose display
 * socket must appear in the runtime folder. Environment builds each program's environment from
 * these fields. Process starts go through the test user. The destructor ends KWin, the bus's
 * children and then the bus.
 */
#include "KwinSession.h"

#include "ProgramTest.h"
#include "Waiting.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <csignal>

namespace programs {
namespace {

// The Wayland socket name; KWin creates this file in the runtime folder, and the constructor waits
// for it.
constexpr char kSocket[] = "wayland-tessel";

// Returns the first executable path in the list, or an empty string when none is.
QString Find(const QStringList& places) {
    for (const QString& p : places)
        if (QFileInfo(p).isExecutable())
            return p;
    return {};
}

} // namespace

KwinSession::KwinSession(const QString& folder) : dir(folder) {
    const QString kwin = QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
    const QString portal = Find({QStringLiteral("/usr/libexec/xdg-desktop-portal")});
    const QString kdePortal =
        Find({QStringLiteral("/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde"),
              QStringLiteral("/usr/libexec/xdg-desktop-portal-kde")});
    const QString keys = Program(QStringLiteral("kwin_keys"));
    // Only the first thing missing is recorded, in this order.
    if (kwin.isEmpty())
        m_missing = QStringLiteral("kwin_wayland is not installed (package kwin-wayland)");
    else if (portal.isEmpty() || kdePortal.isEmpty())
        m_missing = QStringLiteral("the desktop portal is not installed (packages "
                                   "xdg-desktop-portal, xdg-desktop-portal-kde)");
    else if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        m_missing = QStringLiteral("dbus-daemon is not installed");
    else if (!QFileInfo(keys).isExecutable())
        m_missing = QStringLiteral("kwin_keys was not built (package plasma-wayland-protocols)");
    else if (!m_user.Missing().isEmpty())
        m_missing = m_user.Missing();
    // With anything missing, nothing is created or started.
    if (!m_missing.isEmpty())
        return;

    runtime = dir + QStringLiteral("/run");
    config = dir + QStringLiteral("/config");
    for (const QString& sub : {QStringLiteral("/run"), QStringLiteral("/config"),
                               QStringLiteral("/data/applications"), QStringLiteral("/cache")})
        QDir().mkpath(dir + sub);
    // The runtime folder is made owner-only, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // KWin gives its fake input only to the programs whose desktop entry asks for it.
    {
        QFile entry(dir + QStringLiteral("/data/applications/tessel-test-kwin-keys.desktop"));
        if (!entry.open(QIODevice::WriteOnly))
            return;
        entry.write("[Desktop Entry]\nType=Application\nName=Tessel test keys\nNoDisplay=true\n"
                    "Exec=" +
                    QFileInfo(keys).canonicalFilePath().toUtf8() +
                    "\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n");
    }
    // No animations: the portal's window is there at once.
    {
        QFile rc(config + QStringLiteral("/kwinrc"));
        if (rc.open(QIODevice::WriteOnly))
            rc.write(
                "[Compositing]\nAnimationSpeed=0\n[Windows]\nFocusStealingPreventionLevel=0\n");
    }
    // A German keyboard layout: it has keys for "ö" and "€" (AltGr+E), which KDE's portal can
    // type only from the layout.
    {
        QFile rc(config + QStringLiteral("/kxkbrc"));
        if (rc.open(QIODevice::WriteOnly))
            rc.write("[Layout]\nLayoutList=de\nUse=true\n");
    }
    const QString copy = dir + QStringLiteral("/kwin_wayland");
    QFile::copy(kwin, copy);
    // The copy and the test folder are opened to other users so the test user can enter the folder
    // and run KWin from it.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                   QFileDevice::ExeOther);
    GiveToUser(dir);
    display = QString::fromLatin1(kSocket);

    // The bus first: what it starts on demand (the portal) inherits its environment.
    // The KDE portal says what it is asked (BusLog).
    QProcessEnvironment busEnv = Environment();
    // The logging rule turns on the portal's xdp-kde categories. Their output goes to stderr,
    // which the bus's children share through bus.log.
    busEnv.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("xdp-kde*=true"));
    m_bus.setStandardErrorFile(dir + QStringLiteral("/bus.log"));
    // --nofork keeps the bus as the tracked child process. --print-address=1 writes its address as
    // the first stdout line.
    Start(m_bus, QStringLiteral("dbus-daemon"),
          {QStringLiteral("--session"), QStringLiteral("--nofork"),
           QStringLiteral("--print-address=1")},
          busEnv);
    if (!m_bus.waitForStarted(10000) || !m_bus.waitForReadyRead(10000)) {
        m_missing = QStringLiteral("the session bus did not start");
        return;
    }
    // The trimmed address line is stored in bus, which Environment passes on as
    // DBUS_SESSION_BUS_ADDRESS.
    bus = QString::fromUtf8(m_bus.readLine().trimmed());

    m_kwin.setProcessChannelMode(QProcess::MergedChannels);
    m_kwin.setStandardOutputFile(dir + QStringLiteral("/kwin.log"));
    // --virtual runs KWin without a real screen on the named socket. Lock screen, global shortcuts
    // and activities are turned off.
    Start(m_kwin, copy,
          {QStringLiteral("--virtual"), QStringLiteral("--socket"), display,
           QStringLiteral("--no-lockscreen"), QStringLiteral("--no-global-shortcuts"),
           QStringLiteral("--no-kactivities")},
          Environment());
    if (!m_kwin.waitForStarted(10000)) {
        m_missing = QStringLiteral("kwin_wayland did not start");
        return;
    }
    // KWin may exit after starting, so it must still be running once the socket appears, with up
    // to 30 s allowed.
    if (!WaitFor([&] { return QFile::exists(runtime + u'/' + display); }, 30000) ||
        m_kwin.state() != QProcess::Running)
        m_missing = QStringLiteral("kwin_wayland did not open its display (see kwin.log)");
}

KwinSession::~KwinSession() {
    // The bus's children are found through its process id, so they are ended before the bus itself
    // stops.
    EndProcess(m_kwin);
    EndBusChildren();
    EndProcess(m_bus);
}

void KwinSession::EndBusChildren() {
    const qint64 busPid = m_bus.processId();
    // No bus process means no children to look for.
    if (busPid <= 0)
        return;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& e : entries) {
        bool number = false;
        const qint64 pid = e.toLongLong(&number);
        // Non-numeric entries of /proc, such as "self", are not processes.
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, so read after its ')'.
        const QByteArray line = stat.readAll();
        // For "812 (my app) S 640 …", reading from two characters after the last ")" gives "S 640
        // …". Here rest[0] is the state and rest[1] the parent id, 640. Only direct children of
        // the bus are signalled.
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1].toLongLong() == busPid)
            ::kill(pid_t(pid), SIGTERM);
    }
}

QProcessEnvironment KwinSession::Environment() const {
    QProcessEnvironment env = WaylandEnvironment(display, runtime, dir, config);
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    env.insert(QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("true"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir + QStringLiteral("/cache"));
    // Without a bus, any address already in the environment is removed, so no program reaches
    // another session's bus.
    if (!bus.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    else
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return env;
}

void KwinSession::Start(QProcess& process, const QString& program, const QStringList& arguments,
                        const QProcessEnvironment& environment) const {
    // Processes start through the test user, so they run as the same user as KWin.
    m_user.Start(process, program, arguments, environment);
}

int KwinSession::Run(const QString& program, const QStringList& arguments,
                     const QProcessEnvironment& environment, QByteArray* out) const {
    return m_user.Run(program, arguments, environment, out);
}

void KwinSession::GiveToUser(const QString& path) const {
    m_user.Give(path);
}

int KwinSession::Keys(const QStringList& keys) const {
    // kwin_keys gets the session's environment, so it connects to this KWin's display.
    return Run(Program(QStringLiteral("kwin_keys")), keys, Environment());
}

QByteArray KwinSession::BusLog() const {
    // The bus and the processes it starts share this file as their stderr.
    QFile f(dir + QStringLiteral("/bus.log"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace programs
