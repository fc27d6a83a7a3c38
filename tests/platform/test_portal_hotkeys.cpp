#include "DesktopTestSupport.h"
#include "PortalRequests.h"
#include "PrivateBus.h"

#include "platform/PortalHotKeys.h"
#include "platform/PortalShortcutsProcess.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <mutex>

using namespace desktoptest;

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// A stand-in of the desktop portal's GlobalShortcuts: records the calls, answers each request
// with a Response signal on its request object, as the portal does. It lives on a thread of its
// own, as the portal in a process of its own, so that a blocking call to it is answered.
class StandInPortal final : public QDBusVirtualObject {
public:
    explicit StandInPortal(QDBusConnection bus) : m_bus(std::move(bus)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        const std::lock_guard lock(mutex);
        const QString member = message.member();
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
            member == QLatin1String("Get")) {
            m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            return true;
        }
        if (message.interface() != kInterface)
            return false;
        calls << member;
        QVariantMap options;
        if (member == QLatin1String("CreateSession") && !refusal.isEmpty()) {
            m_bus.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.NotAllowed"), refusal));
            return true;
        }
        if (member == QLatin1String("CreateSession")) {
            options = qdbus_cast<QVariantMap>(message.arguments().at(0));
            Answer(message, options, {{QStringLiteral("session_handle"), session}});
            return true;
        }
        if (member == QLatin1String("BindShortcuts")) {
            bound.clear();
            boundSession = message.arguments().at(0).value<QDBusObjectPath>().path();
            const QDBusArgument list = message.arguments().at(1).value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                QString id;
                QVariantMap properties;
                list.beginStructure();
                list >> id >> properties;
                list.endStructure();
                bound[id] = properties.value(QStringLiteral("preferred_trigger")).toString();
                descriptions[id] = properties.value(QStringLiteral("description")).toString();
            }
            list.endArray();
            options = qdbus_cast<QVariantMap>(message.arguments().at(3));
            Answer(message, options, {});
            return true;
        }
        return false;
    }

    void Activate(const QString& sessionPath, const QString& id) {
        QDBusMessage signal =
            QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(sessionPath)) << id << qulonglong(1)
               << QVariantMap();
        m_bus.send(signal);
    }

    // What the portal was told, read under the lock.
    template <typename F> auto Read(F f) {
        const std::lock_guard lock(mutex);
        return f();
    }

    std::mutex mutex;
    QStringList calls;
    QString boundSession;
    std::map<QString, QString> bound;
    std::map<QString, QString> descriptions;
    QString refusal; // when set, CreateSession is refused with it
    const QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/1/tessel");

private:
    void Answer(const QDBusMessage& message, const QVariantMap& options,
                const QVariantMap& results) {
        AnswerPortalRequest(m_bus, message, options, 0, results, 50);
    }

    QDBusConnection m_bus;
};

// The stand-in on a thread of its own, serving its connection as the desktop portal.
struct PortalOnBus {
    explicit PortalOnBus(QDBusConnection bus) : portal(bus), connection(std::move(bus)) {
        thread.start();
        portal.moveToThread(&thread);
    }
    ~PortalOnBus() {
        thread.quit();
        thread.wait();
    }
    bool Serve() {
        return connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop")) &&
               connection.registerVirtualObject(kPath, &portal);
    }
    QThread thread;
    StandInPortal portal;
    QDBusConnection connection;
};

} // namespace

// The hot keys go to the portal as one session with the actions' ids and the stored keys as the
// preferred triggers; the portal's Activated signal for the session fires the hot key.
TEST(PortalHotKeys, BindsTheActionsAndFiresOnActivated) {
    EnsureApp();
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon could not be started";
    PortalOnBus served(bus.Connect(QStringLiteral("portal")));
    StandInPortal& portal = served.portal;
    ASSERT_TRUE(served.Serve());

    QDBusConnection client = bus.Connect(QStringLiteral("client"));
    ASSERT_TRUE(CPortalHotKeys::Offered(client));
    CPortalHotKeys keys(client);
    EXPECT_EQ(keys.Way(), QStringLiteral("the desktop's GlobalShortcuts portal"));
    std::vector<int> fired;
    keys.SetHandler([&](int id) { fired.push_back(id); });
    EXPECT_TRUE(keys.Register(3, 0x60070)); // Ctrl+Shift+F1
    EXPECT_TRUE(keys.Register(4, 0x60071));
    EXPECT_TRUE(keys.Register(1, 0x80041)); // Win+A
    EXPECT_FALSE(keys.Register(5, 0));
    ASSERT_TRUE(
        ServeUntil([&] { return portal.Read([&] { return portal.bound.size(); }) == 3; }, 10000));
    {
        const std::lock_guard lock(portal.mutex);
        EXPECT_EQ(portal.calls,
                  (QStringList{QStringLiteral("CreateSession"), QStringLiteral("BindShortcuts")}));
        EXPECT_EQ(portal.boundSession, portal.session);
        EXPECT_EQ(portal.bound, (std::map<QString, QString>{{"add-from-browser", "LOGO+a"},
                                                            {"type-user-name", "CTRL+SHIFT+F1"},
                                                            {"type-password", "CTRL+SHIFT+F2"}}));
        EXPECT_EQ(portal.descriptions["type-password"], QStringLiteral("Type the password"));
        EXPECT_EQ(keys.SessionHandle(), portal.session);
    }

    portal.Activate(portal.session, QStringLiteral("type-password"));
    ASSERT_TRUE(ServeUntil([&] { return !fired.empty(); }, 10000));
    EXPECT_EQ(fired, (std::vector<int>{4}));
    // Another session's, an unknown and an unregistered id fire nothing.
    portal.Activate(QStringLiteral("/org/freedesktop/portal/desktop/session/1/other"),
                    QStringLiteral("type-password"));
    portal.Activate(portal.session, QStringLiteral("type-everything"));
    portal.Activate(portal.session, QStringLiteral("type-custom-text"));
    // Unregistering binds again without the key.
    keys.Unregister(1);
    ASSERT_TRUE(
        ServeUntil([&] { return portal.Read([&] { return portal.bound.size(); }) == 2; }, 10000));
    portal.Activate(portal.session, QStringLiteral("add-from-browser"));
    portal.Activate(portal.session, QStringLiteral("type-user-name"));
    ASSERT_TRUE(ServeUntil([&] { return fired.size() >= 2; }, 10000));
    ServeUntil([] { return false; }, 300);
    EXPECT_EQ(fired, (std::vector<int>{4, 3}));
}

TEST(PortalHotKeys, WithoutAPortalNothingRegisters) {
    EnsureApp();
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon could not be started";
    QDBusConnection client = bus.Connect(QStringLiteral("alone"));
    EXPECT_FALSE(CPortalHotKeys::Offered(client));
    CPortalHotKeys keys(client);
    EXPECT_FALSE(keys.Register(3, 0x60070));
    EXPECT_EQ(keys.Way(), QStringLiteral("none: no GlobalShortcuts portal"));
}

// A portal that refuses the session (as it refuses a process that is not dumpable) is said in
// the way shown, not left as if the hot keys were bound.
TEST(PortalHotKeys, ARefusedSessionIsSaid) {
    EnsureApp();
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon could not be started";
    PortalOnBus served(bus.Connect(QStringLiteral("portal")));
    StandInPortal& portal = served.portal;
    portal.refusal = QStringLiteral("Unable to open /proc/1/root");
    ASSERT_TRUE(served.Serve());

    QDBusConnection client = bus.Connect(QStringLiteral("client"));
    CPortalHotKeys keys(client);
    EXPECT_TRUE(keys.Register(4, 0x60071));
    ASSERT_TRUE(ServeUntil([&] { return keys.Way().startsWith(QLatin1String("none")); }, 10000));
    EXPECT_EQ(keys.Way(), QStringLiteral("none: the GlobalShortcuts portal refused (Unable to "
                                         "open /proc/1/root)"));
    EXPECT_TRUE(keys.SessionHandle().isEmpty());
}

// tesselbox is not dumpable, so the real portal refuses it: the helper tesselkeys holds the
// session. The keys go to the portal from the helper and the portal's Activated comes back to
// tesselbox's handler; the portal's refusal of the helper reaches the way shown.
TEST(PortalHotKeys, TheHelperBindsForTesselboxAndRelaysActivated) {
    EnsureApp();
    const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/tesselkeys");
    if (!QFileInfo(helper).isExecutable())
        GTEST_SKIP() << "tesselkeys is not built beside the test";
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon could not be started";
    PortalOnBus served(bus.Connect(QStringLiteral("portal")));
    StandInPortal& portal = served.portal;
    ASSERT_TRUE(served.Serve());
    // The helper finds the private bus as its session bus.
    const QByteArray before = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
    struct Restore {
        QByteArray value;
        ~Restore() { qputenv("DBUS_SESSION_BUS_ADDRESS", value); }
    } restore{before};

    std::vector<int> fired;
    {
        CPortalShortcutsClient keys(helper);
        keys.SetHandler([&](int id) { fired.push_back(id); });
        EXPECT_TRUE(keys.Register(3, 0x60070)); // Ctrl+Shift+F1
        EXPECT_TRUE(keys.Register(4, 0x60071));
        EXPECT_FALSE(keys.Register(5, 0));
        ASSERT_TRUE(ServeUntil(
            [&] { return portal.Read([&] { return portal.bound.size(); }) == 2; }, 15000));
        EXPECT_EQ(portal.Read([&] { return portal.bound; }),
                  (std::map<QString, QString>{{"type-user-name", "CTRL+SHIFT+F1"},
                                              {"type-password", "CTRL+SHIFT+F2"}}));
        EXPECT_EQ(keys.Way(), QStringLiteral("the desktop's GlobalShortcuts portal"));
        portal.Activate(portal.session, QStringLiteral("type-password"));
        ASSERT_TRUE(ServeUntil([&] { return !fired.empty(); }, 10000));
        EXPECT_EQ(fired, (std::vector<int>{4}));
        keys.Unregister(4);
        ASSERT_TRUE(ServeUntil(
            [&] { return portal.Read([&] { return portal.bound.size(); }) == 1; }, 10000));
        portal.Activate(portal.session, QStringLiteral("type-password"));
        portal.Activate(portal.session, QStringLiteral("type-user-name"));
        ASSERT_TRUE(ServeUntil([&] { return fired.size() >= 2; }, 10000));
        ServeUntil([] { return false; }, 300);
        EXPECT_EQ(fired, (std::vector<int>{4, 3}));
    }

    // Refused (the helper is refused too where the portal cannot read its process): said.
    portal.Read([&] {
        portal.refusal = QStringLiteral("Unable to open /proc/1/root");
        return 0;
    });
    CPortalShortcutsClient refused(helper);
    EXPECT_TRUE(refused.Register(4, 0x60071));
    ASSERT_TRUE(ServeUntil([&] { return refused.Way().startsWith(QLatin1String("none")); }, 15000));
    EXPECT_EQ(refused.Way(), QStringLiteral("none: the GlobalShortcuts portal refused (Unable to "
                                            "open /proc/1/root)"));
}
