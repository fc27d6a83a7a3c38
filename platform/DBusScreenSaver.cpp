/*
 * Tracks whether the screen saver is active, or this session is locked or idle, from D-Bus signals
 * with a polled fallback. The constructor connects to ActiveChanged on each service of kSavers,
 * asks GetActive once, looks up this process's logind session and follows its PropertiesChanged
 * signal, then reads the two hints. Both slots go through Update, which stores the saver and lock
 * flags and fires the started event only when neither flag was set before and one is set now.
 * IsScreenSaverRunning answers from those flags first and asks the fallback only when both are
 * clear. MakeSessionScreenSaver builds it with an X11 fallback outside Wayland.
 */
#include "platform/DBusScreenSaver.h"

#include "platform/SessionHotKeys.h"
#include "platform/X11ScreenSaver.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

#include <cstdio>
#include <unistd.h>

namespace {

// Each blocking call waits at most this long, so a service that does not answer delays the
// constructor or ReadLogind by half a second per call rather than hanging it.
constexpr int kCallTimeoutMs = 500;

// One screen saver endpoint on the session bus: the bus name, the object path and the interface of
// its ActiveChanged signal and GetActive method.
struct Saver {
    const char* service;
    const char* path;
    const char* interface;
};
// The freedesktop interface at two object paths plus the GNOME one; the constructor subscribes to
// the signal at all three.
constexpr Saver kSavers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
};

const QString kLogind = QStringLiteral("org.freedesktop.login1");

} // namespace

CDBusScreenSaverState::CDBusScreenSaverState(const QDBusConnection& session,
                                             const QDBusConnection& system,
                                             std::unique_ptr<IScreenSaverState> fallback)
    : m_session(session), m_system(system), m_fallback(std::move(fallback)) {
    if (m_session.isConnected()) {
        bool listening = false;
        for (const Saver& s : kSavers) {
            // The connect call is placed left of || so that it runs for every entry; with
            // listening on the left, the first success would skip the remaining subscriptions.
            listening =
                m_session.connect(QString::fromLatin1(s.service), QString::fromLatin1(s.path),
                                  QString::fromLatin1(s.interface), QStringLiteral("ActiveChanged"),
                                  this, SLOT(OnActiveChanged(bool))) ||
                listening;
        }
        if (listening)
            m_ways << QStringLiteral("the desktop's ScreenSaver service");
        // The state now, where a service runs.
        for (const Saver& s : {kSavers[0], kSavers[2]}) {
            // Only the first and third entries are asked, since the second has the same service
            // and interface at another path. Any true reply sets m_active directly rather than
            // through Update, so no started event fires here; a false or failed reply leaves it
            // unchanged.
            QDBusMessage call = QDBusMessage::createMethodCall(
                QString::fromLatin1(s.service), QString::fromLatin1(s.path),
                QString::fromLatin1(s.interface), QStringLiteral("GetActive"));
            const QDBusReply<bool> reply = m_session.call(call, QDBus::Block, kCallTimeoutMs);
            if (reply.isValid() && reply.value())
                m_active = true;
        }
    }
    if (m_system.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kLogind, QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"));
        // The session is looked up by this process's own id, so the hints read later are those of
        // the session this program runs in.
        call << quint32(::getpid());
        const QDBusReply<QDBusObjectPath> reply = m_system.call(call, QDBus::Block, kCallTimeoutMs);
        // Without logind, or for a process outside any session, the reply is invalid:
        // m_logindSession stays empty, nothing is connected and the hints are never read.
        if (reply.isValid()) {
            m_logindSession = reply.value().path();
            m_system.connect(kLogind, m_logindSession,
                             QStringLiteral("org.freedesktop.DBus.Properties"),
                             QStringLiteral("PropertiesChanged"), this,
                             SLOT(OnSessionPropertiesChanged(QString, QVariantMap, QStringList)));
            m_ways << QStringLiteral("logind");
            ReadLogind();
        }
    }
    if (m_fallback)
        m_ways << QStringLiteral("the X screen saver");
}

CDBusScreenSaverState::~CDBusScreenSaverState() = default;

QString CDBusScreenSaverState::Way() const {
    // With every source present this gives "the desktop's ScreenSaver service, logind, the X
    // screen saver".
    return m_ways.isEmpty() ? QStringLiteral("none") : m_ways.join(QStringLiteral(", "));
}

bool CDBusScreenSaverState::IsScreenSaverRunning() {
    if (m_active || m_locked)
        return true;
    // The fallback is queried on every call while both D-Bus flags are clear, since it has no
    // signal of its own here.
    return m_fallback && m_fallback->IsScreenSaverRunning();
}

void CDBusScreenSaverState::Update(bool saver, bool locked) {
    const bool before = m_active || m_locked;
    m_active = saver;
    m_locked = locked;
    // Only a rising edge fires: a saver turning on while the session is already locked, or either
    // flag turning off, fires nothing.
    if (!before && (m_active || m_locked))
        FireStarted();
}

void CDBusScreenSaverState::OnActiveChanged(bool active) {
    // Keeps the logind flag; only the saver flag comes from this signal.
    Update(active, m_locked);
}

void CDBusScreenSaverState::ReadLogind() {
    bool locked = false;
    // Either hint counts as locked, so an idle session reads the same as a locked one; a failed
    // Get counts as false.
    for (const char* name : {"LockedHint", "IdleHint"}) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            kLogind, m_logindSession, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << QStringLiteral("org.freedesktop.login1.Session") << QString::fromLatin1(name);
        const QDBusReply<QDBusVariant> reply = m_system.call(get, QDBus::Block, kCallTimeoutMs);
        if (reply.isValid() && reply.value().variant().toBool())
            locked = true;
    }
    // Keeps the saver flag; only the logind flag is replaced.
    Update(m_active, locked);
}

void CDBusScreenSaverState::OnSessionPropertiesChanged(const QString& interface,
                                                       const QVariantMap& changed,
                                                       const QStringList& invalidated) {
    if (interface != QLatin1String("org.freedesktop.login1.Session"))
        return;
    const auto concerns = [](const QString& name) {
        return name == QLatin1String("LockedHint") || name == QLatin1String("IdleHint");
    };
    // Both hints are re-read instead of taken from the changed map, since an invalidated name
    // carries no value and the combined flag needs both hints at once.
    bool relevant = false;
    for (auto it = changed.begin(); it != changed.end(); ++it)
        relevant = relevant || concerns(it.key());
    for (const QString& name : invalidated)
        relevant = relevant || concerns(name);
    if (relevant)
        ReadLogind();
}

std::unique_ptr<IScreenSaverState> MakeSessionScreenSaver() {
    std::unique_ptr<IScreenSaverState> x11;
    // The X11 screen saver is made the fallback only outside a Wayland session; under Wayland
    // there is none.
    if (!DesktopSession::IsWayland())
        x11 = std::make_unique<CX11ScreenSaver>();
    auto saver = std::make_unique<CDBusScreenSaverState>(
        QDBusConnection::sessionBus(), QDBusConnection::systemBus(), std::move(x11));
    // The sources in use are logged once at creation, so a missing service shows up on standard
    // error.
    std::fprintf(stderr, "tesselbox: screen saver and lock: %s\n", qUtf8Printable(saver->Way()));
    return saver;
}
