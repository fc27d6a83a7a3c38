/*
 * Subscribes to logind's PrepareForSleep on the system bus when the build has D-Bus and the bus is
 * connected. Only the before-sleep edge is passed on, through Fire.
 */
#include "ui/auth/LogindSleepNotifier.h"

#ifdef TESSEL_HAVE_DBUS
#include <QDBusConnection>
#endif

CLogindSleepNotifier::CLogindSleepNotifier(QObject* parent) : QObject(parent) {
#ifdef TESSEL_HAVE_DBUS
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected())
        m_listening = bus.connect(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
            this, SLOT(OnPrepareForSleep(bool)));
#endif
}

void CLogindSleepNotifier::OnPrepareForSleep(bool starting) {
    // The signal comes with true before sleeping and with false after waking up.
    if (starting)
        Fire();
}
