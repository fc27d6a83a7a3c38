#include "DesktopTestSupport.h"
#include "PortalRequests.h"
#include "PrivateBus.h"

#include "app/IniSettingsStore.h"
#include "common/KeyboardInput.h"
#include "platform/PortalKeySink.h"
#include "platform/SessionKeySink.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

using namespace desktoptest;

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");

// A stand-in of the desktop portal's RemoteDesktop: records the calls and the keysyms, answers
// each request with a Response signal on its request object, and hands out a new restore token
// with every started session. On a thread of its own, as the portal in a process of its own, so
// that the sink's blocking calls are answered.
class StandInRemoteDesktop final : public QDBusVirtualObject {
public:
    explicit StandInRemoteDesktop(QDBusConnection bus) : m_bus(std::move(bus)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        const std::lock_guard lock(mutex);
        const QString member = message.member();
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
            member == QLatin1String("Get")) {
            const uint value =
                message.arguments().value(1).toString() == QLatin1String("AvailableDeviceTypes")
                    ? deviceTypes
                    : 2u;
            m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        if (message.interface() == QLatin1String("org.freedesktop.portal.Session") &&
            member == QLatin1String("Close")) {
            calls << QStringLiteral("Close ") + message.path();
            m_bus.send(message.createReply());
            return true;
        }
        if (message.interface() != kInterface)
            return false;
        calls << member;
        const QVariantList args = message.arguments();
        if (member == QLatin1String("CreateSession")) {
            Answer(message, qdbus_cast<QVariantMap>(args.at(0)), 0,
                   {{QStringLiteral("session_handle"), session}});
            return true;
        }
        if (member == QLatin1String("SelectDevices")) {
            sessions << args.at(0).value<QDBusObjectPath>().path();
            selected = qdbus_cast<QVariantMap>(args.at(1));
            Answer(message, selected, 0, {});
            return true;
        }
        if (member == QLatin1String("Start")) {
            sessions << args.at(0).value<QDBusObjectPath>().path();
            QVariantMap results;
            if (refuse == 0) {
                results[QStringLiteral("devices")] = uint(1);
                results[QStringLiteral("restore_token")] =
                    QStringLiteral("token-%1").arg(++tokensGiven);
            }
            Answer(message, qdbus_cast<QVariantMap>(args.at(2)), refuse, results);
            return true;
        }
        if (member == QLatin1String("NotifyKeyboardKeysym")) {
            sessions << args.at(0).value<QDBusObjectPath>().path();
            keys.emplace_back(args.at(2).toInt(), args.at(3).toUInt());
            m_bus.send(message.createReply());
            return true;
        }
        return false;
    }

    template <typename F> auto Read(F f) {
        const std::lock_guard lock(mutex);
        return f();
    }

    std::mutex mutex;
    QStringList calls;
    QStringList sessions;                   // the session handle of each call that names one
    QVariantMap selected;                   // the options of the last SelectDevices
    std::vector<std::pair<int, uint>> keys; // keysym, state (1 pressed, 0 released)
    int tokensGiven = 0;
    uint refuse = 0; // the Start response: 0 granted, 1 refused by the user
    uint deviceTypes = 7;
    const QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/1/keys");

private:
    void Answer(const QDBusMessage& message, const QVariantMap& options, uint response,
                const QVariantMap& results) {
        AnswerPortalRequest(m_bus, message, options, response, results, 20);
    }

    QDBusConnection m_bus;
};

// The stand-in on its own thread of a private bus, for one test.
struct PortalOnBus {
    PortalOnBus() {
        if (bus.address.isEmpty())
            return;
        portalBus = bus.Connect(QStringLiteral("portal"));
        thread.start();
        portal = std::make_unique<StandInRemoteDesktop>(portalBus);
        // Registered before it moves: the connection's helper object for its subtree moves too.
        ready = portalBus.registerVirtualObject(kPath, portal.get(), QDBusConnection::SubPath);
        portal->moveToThread(&thread);
        ready =
            ready && portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    ~PortalOnBus() {
        thread.quit();
        thread.wait();
    }
    PrivateBus bus;
    QDBusConnection portalBus{QString()};
    QThread thread;
    std::unique_ptr<StandInRemoteDesktop> portal;
    bool ready = false;
};

using KeyList = std::vector<std::pair<int, uint>>;

KeyList PressesAndReleases(std::initializer_list<int> keysyms) {
    KeyList keys;
    for (const int k : keysyms) {
        keys.emplace_back(k, 1u);
        keys.emplace_back(k, 0u);
    }
    return keys;
}

} // namespace

// The first text opens a session (keyboard, kept until revoked), types every character of the
// password as its keysym, and keeps the restore token in the settings; the next program start
// gives that token back, and keeps the new one.
TEST(PortalKeySink, TypesKeysymsAndKeepsTheRestoreToken) {
    EnsureApp();
    PortalOnBus p;
    if (p.bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon could not be started";
    ASSERT_TRUE(p.ready);
    StandInRemoteDesktop& portal = *p.portal;
    QTemporaryDir dir;
    CIniSettingsStore settings(dir.filePath(QStringLiteral("settings.ini")));
    QDBusConnection client = p.bus.Connect(QStringLiteral("client"));
    ASSERT_TRUE(CPortalKeySink::Offered(client));
    {
        auto keys = MakePortalKeySink(client, &settings);
        EXPECT_EQ(keys->Way(), QStringLiteral("the desktop's RemoteDesktop portal"));
        CKeyboardInput input(*keys);
        ASSERT_TRUE(input.TypeText(QStringLiteral("Pa$$ w\u00F6rd!7\u20AC"), false));
        const std::lock_guard lock(portal.mutex);
        EXPECT_EQ(portal.calls.mid(0, 3), (QStringList{"CreateSession", "SelectDevices", "Start"}));
        EXPECT_EQ(portal.selected.value("types").toUInt(), 1u);
        EXPECT_EQ(portal.selected.value("persist_mode").toUInt(), 2u);
        EXPECT_FALSE(portal.selected.contains("restore_token"));
        for (const QString& s : portal.sessions)
            EXPECT_EQ(s, portal.session);
        // The euro goes as the layouts' EuroSign.
        EXPECT_EQ(portal.keys, PressesAndReleases({'P', 'a', '$', '$', ' ', 'w', 0xF6, 'r', 'd',
                                                   '!', '7', 0x20AC}));
    }
    EXPECT_EQ(RemoteDesktopToken(settings), QStringLiteral("token-1"));
    EXPECT_TRUE(portal.Read([&] { return portal.calls.last(); }) ==
                QStringLiteral("Close ") + portal.session);

    // The next start: the kept token goes with SelectDevices; tokens of the keystroke script go
    // as their keys, a modifier held over the item after it.
    portal.Read([&] {
        portal.calls.clear();
        portal.keys.clear();
        return 0;
    });
    CIniSettingsStore reread(dir.filePath(QStringLiteral("settings.ini")));
    auto keys = MakePortalKeySink(client, &reread);
    CKeyboardInput input(*keys);
    ASSERT_TRUE(input.TypeText(QStringLiteral("x{TAB}{SHIFT}{END}"), true));
    const std::lock_guard lock(portal.mutex);
    EXPECT_EQ(portal.calls.mid(0, 3), (QStringList{"CreateSession", "SelectDevices", "Start"}));
    EXPECT_EQ(portal.selected.value("restore_token").toString(), QStringLiteral("token-1"));
    EXPECT_EQ(portal.keys, (KeyList{{'x', 1},
                                    {'x', 0},
                                    {0xFF09, 1},
                                    {0xFF09, 0},
                                    {0xFFE1, 1},
                                    {0xFF57, 1},
                                    {0xFF57, 0},
                                    {0xFFE1, 0}}));
    EXPECT_EQ(RemoteDesktopToken(reread), QStringLiteral("token-2"));
}

// A character without a keysym is not sent and is reported; the others are typed.
TEST(PortalKeySink, ACharacterWithoutKeysymIsNotSent) {
    EnsureApp();
    PortalOnBus p;
    if (p.bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon could not be started";
    ASSERT_TRUE(p.ready);
    QDBusConnection client = p.bus.Connect(QStringLiteral("client"));
    CPortalKeySink keys(client, {}, {});
    EXPECT_TRUE(keys.TypeChar(U'a'));
    EXPECT_FALSE(keys.TypeChar(char32_t(0x01)));
    EXPECT_FALSE(keys.TypeChar(char32_t(0xDC00)));
    EXPECT_TRUE(keys.TypeChar(U'\U0001F600'));
    keys.EndTyping();
    EXPECT_EQ(p.portal->Read([&] { return p.portal->keys; }),
              PressesAndReleases({'a', 0x0101F600}));
}

// Characters go as the keysyms the keyboard layouts name them by, else as Unicode keysyms.
TEST(PortalKeySink, CharactersGoAsTheLayoutsKeysyms) {
    const struct {
        char32_t character;
        std::uint32_t keysym;
    } cases[] = {{U'a', 'a'},         {U'\u00F6', 0xF6},    {U'\u20AC', 0x20AC},
                 {U'\u0430', 0x6C1},  {U'\u03B1', 0x7E1},   {U'\u0151', 0x1F5},
                 {U'\t', 0xFF09},     {U'\n', 0xFF0D},      {U'\U0001F600', 0x0101F600},
                 {char32_t(0x01), 0}, {char32_t(0xD800), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CPortalKeySink::KeysymForChar(c.character), c.keysym)
            << std::hex << std::uint32_t(c.character);
}

// A refused session types nothing, keeps no token, and the next text of the same typing does not
// ask again.
TEST(PortalKeySink, ARefusedSessionTypesNothingAndAsksOnce) {
    EnsureApp();
    PortalOnBus p;
    if (p.bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon could not be started";
    ASSERT_TRUE(p.ready);
    p.portal->Read([&] { return p.portal->refuse = 1; });
    QDBusConnection client = p.bus.Connect(QStringLiteral("client"));
    int saved = 0;
    CPortalKeySink keys(client, QStringLiteral("old"), [&](const QString&) { ++saved; });
    CKeyboardInput input(keys);
    input.TypeText(QStringLiteral("alice"), false);
    input.TypeText(QStringLiteral("{TAB}secret"), true);
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(keys.SessionHandle().isEmpty());
    const std::lock_guard lock(p.portal->mutex);
    EXPECT_TRUE(p.portal->keys.empty());
    EXPECT_EQ(p.portal->calls.count(QStringLiteral("Start")), 1);
    EXPECT_EQ(p.portal->selected.value("restore_token").toString(), QStringLiteral("old"));
}

// Without a keyboard among the portal's devices, or without a portal, it is not offered.
TEST(PortalKeySink, NotOfferedWithoutAKeyboardOrAPortal) {
    EnsureApp();
    PortalOnBus p;
    if (p.bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon could not be started";
    ASSERT_TRUE(p.ready);
    QDBusConnection client = p.bus.Connect(QStringLiteral("client"));
    p.portal->Read([&] { return p.portal->deviceTypes = 2; }); // a pointer only
    EXPECT_FALSE(CPortalKeySink::Offered(client));
    PrivateBus empty;
    EXPECT_FALSE(CPortalKeySink::Offered(empty.Connect(QStringLiteral("alone"))));
}
