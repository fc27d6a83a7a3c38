#include "DesktopTestSupport.h"
#include "PrivateBus.h"

#include "platform/DBusScreenSaver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace desktoptest;

namespace {

// Builds an ActiveChanged signal with one boolean argument on the given path and interface, and
// sends it from the given connection, whose name is then the signal's sender.
void SendActiveChanged(QDBusConnection& bus, const char* path, const char* interface, bool active) {
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(path), QString::fromLatin1(interface), QStringLiteral("ActiveChanged"));
    signal << active;
    bus.send(signal);
}

} // namespace

// A stand-in of the desktop's ScreenSaver service says the saver started: the state says so and
// the started handler is called at once; it stops: the state follows. The GNOME form likewise.
TEST(DBusScreenSaver, FollowsTheDesktopsActiveChangedSignals) {
    EnsureApp();
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon could not be started";
    struct Case {
        const char* service;
        const char* path;
        const char* interface;
    };
    const Case cases[] = {
        {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
         "org.freedesktop.ScreenSaver"},
        {"org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver"},
        {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ++round;
        // Connection names carry the round number so that each round uses names of its own.
        QDBusConnection standIn = bus.Connect(QStringLiteral("standin%1").arg(round));
        ASSERT_TRUE(standIn.isConnected());
        ASSERT_TRUE(standIn.registerService(QString::fromLatin1(c.service)));
        QDBusConnection session = bus.Connect(QStringLiteral("session%1").arg(round));
        // The system connection points at a path that does not exist, so whatever the state object
        // does here can only come from the session bus.
        const QDBusConnection noSystem = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/tessel-bus"), QStringLiteral("nosystem"));
        CDBusScreenSaverState saver(session, noSystem);
        int started = 0;
        saver.SetStartedHandler([&] { ++started; });
        EXPECT_FALSE(saver.IsScreenSaverRunning());
        EXPECT_EQ(saver.Way(), QStringLiteral("the desktop's ScreenSaver service"));

        SendActiveChanged(standIn, c.path, c.interface, true);
        // The started handler must run exactly once, and the state must read as running.
        ASSERT_TRUE(ServeUntil([&] { return started == 1; }, 10000));
        EXPECT_TRUE(saver.IsScreenSaverRunning());
        SendActiveChanged(standIn, c.path, c.interface, false);
        ASSERT_TRUE(ServeUntil([&] { return !saver.IsScreenSaverRunning(); }, 10000));
        // The stop signal changes the state but does not call the started handler again.
        EXPECT_EQ(started, 1);

        // A signal of another sender with that path is not the service's.
        QDBusConnection other = bus.Connect(QStringLiteral("other%1").arg(round));
        SendActiveChanged(other, c.path, c.interface, true);
        // Nothing is awaited here: the event loop is served for 300 ms so that a wrongly accepted
        // signal would have time to arrive.
        ServeUntil([] { return false; }, 300);
        EXPECT_FALSE(saver.IsScreenSaverRunning());
        standIn.unregisterService(QString::fromLatin1(c.service));
    }
}
