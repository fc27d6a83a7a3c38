/*
 * Answers whether a tray icon would really be seen. Present asks Qt first, then looks for an X11
 * tray selection owner on the display's screen or a StatusNotifier host behind the session bus's
 * watcher. Each check returns false when its connection, bus or reply is missing.
 */
#include "ui/TrayHost.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QVariant>

#ifdef TESSEL_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace TrayHost {

namespace {

// The screen of DISPLAY (":1.0" is screen 0 of display 1); 0 when none is named.
int DisplayScreen() {
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    // Searching from the colon keeps a dot in the host name from counting: for "host.lan:0.2" the
    // dot after the colon gives screen 2, and ":0" without a dot gives 0.
    const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (colon < 0 || dot < 0)
        return 0;
    bool ok = false;
    const int screen = display.mid(dot + 1).toInt(&ok);
    return ok && screen >= 0 ? screen : 0;
}

} // namespace

bool X11TrayPresent() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DisplayScreen());
    // With only-if-exists set, an atom no client has made comes back as XCB_ATOM_NONE instead of
    // being created. The xcb replies are allocated with malloc, hence std::free.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, quint16(name.size()), name.constData()),
                              nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr),
        &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

bool StatusNotifierHostPresent() {
#ifdef TESSEL_HAVE_DBUS
    static const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(watcher))
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        watcher, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    // Blocks for at most 500 ms; a timeout or an error reply counts as no host.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
#else
    return false;
#endif
}

// Qt's answer comes first, so the X11 and D-Bus queries run only when Qt reports a tray.
bool Present() {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    return X11TrayPresent() || StatusNotifierHostPresent();
}

} // namespace TrayHost
