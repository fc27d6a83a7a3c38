// tesselbox in a Wayland session, as programs under a headless sway: running natively, it types
// a bookmark's log-on details into a native Wayland window on a hot key action started by its
// command line (as a desktop shortcut runs it), through the compositor's virtual keyboard.

#include "KwinSession.h"
#include "ProgramTest.h"
#include "SwaySession.h"
#include "Waiting.h"

#include "app/IniSettingsStore.h"
#include "platform/WaylandIdleTime.h"
#include "security/Blowfish.h"
#include "store/BookmarkDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

namespace {

using programs::WaitFor;

struct FormState {
    QString user;
    QString password;
    int enters = -1;
};

FormState ReadForm(QProcess& form) {
    FormState s;
    form.write("text\n");
    form.waitForBytesWritten(1000);
    if (!form.waitForReadyRead(3000))
        return s;
    QByteArray line = form.readLine();
    if (line.endsWith('\n'))
        line.chop(1);
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3)
        return s;
    s.user = QString::fromUtf8(QByteArray::fromBase64(parts[0]));
    s.password = QString::fromUtf8(QByteArray::fromBase64(parts[1]));
    s.enters = parts[2].toInt();
    return s;
}

// A bookmark file with one log-on (user name, Tab, password), and the settings of a quiet start
// that types the selected bookmark's details.
bool WriteLogonFile(const QString& file, const QString& configDir, const QString& user,
                    const QString& password) {
    CBookmarkDocument doc;
    doc.NewFile();
    auto* folder = new CFolder(QStringLiteral("Log-ons"));
    doc.FirstRoot()->AddFolder(folder);
    auto* b = new CBookmark(QStringLiteral("https://login.example.com/"),
                            QStringLiteral("Log-on of ") + user);
    b->UserName = user;
    b->Security = 0;
    b->SetFlag(CBookmark::SendPasswordAfterUserName, true);
    b->TabCount = 1;
    const CBlowfish unused;
    if (!b->EncodeField(password, &unused, b->PasswordData))
        return false;
    folder->AddBookmark(b);
    doc.SetCurrentFolder(folder);
    QString error;
    if (!doc.WriteFile(file, 1, error))
        return false;
    const QString settings = configDir + QStringLiteral("/Ombrix/Tessel/settings.ini");
    QDir().mkpath(configDir + QStringLiteral("/Ombrix/Tessel"));
    programs::WriteQuietStart(settings);
    CIniSettingsStore store(settings);
    store.WriteInt(QStringLiteral("Settings"), QStringLiteral("PwdFallbackSelected"), 1);
    // No find bar: Tab goes from the folder tree to the bookmark list.
    store.WriteInt(QStringLiteral("FrmWnd"), QStringLiteral("VisBars"), 31 & ~8);
    return true;
}

// Whether the compositor's tree (swaymsg -t get_tree) has a shown window whose name ends so.
bool WindowVisible(const QJsonObject& node, const QString& name) {
    if (node.value(QStringLiteral("name")).toString().endsWith(name) &&
        node.value(QStringLiteral("visible")).toBool())
        return true;
    for (const char* list : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QLatin1String(list)).toArray())
            if (WindowVisible(child.toObject(), name))
                return true;
    return false;
}

bool WindowVisible(const QByteArray& tree, const QString& name) {
    return WindowVisible(QJsonDocument::fromJson(tree).object(), name);
}

bool InstanceListens(const QString& runtime) {
    return !QDir(runtime + QStringLiteral("/tessel"))
                .entryList({QStringLiteral("Tessel.*")}, QDir::System)
                .isEmpty();
}

// Reads what tesselbox writes into log until it holds every text, for at most timeoutMs.
void ReadLogUntil(QProcess& box, QByteArray& log, std::initializer_list<const char*> texts,
                  int timeoutMs) {
    WaitFor(
        [&] {
            box.waitForReadyRead(100);
            log += box.readAll();
            return std::all_of(texts.begin(), texts.end(),
                               [&log](const char* text) { return log.contains(text); });
        },
        timeoutMs);
}

// Starts the logon form in the session; it says "ready" once it shows.
template <class Session>
::testing::AssertionResult StartForm(const Session& session, QProcess& form,
                                     const QProcessEnvironment& env) {
    session.Start(form, programs::Program(QStringLiteral("logon_form")), {}, env);
    if (!form.waitForStarted(10000))
        return ::testing::AssertionFailure() << "the logon form did not start";
    if (!form.waitForReadyRead(30000))
        return ::testing::AssertionFailure() << "the logon form said nothing";
    if (const QByteArray line = form.readLine().trimmed(); line != "ready")
        return ::testing::AssertionFailure() << "the logon form said " << line.constData();
    return ::testing::AssertionSuccess();
}

// What the form holds once the password arrived in it, or after 20 s.
FormState WaitForPassword(QProcess& form, const QString& password) {
    FormState state;
    WaitFor(
        [&] {
            state = ReadForm(form);
            return state.password == password;
        },
        20000);
    return state;
}

// Closes the form, then asks tesselbox to exit as a user would and waits for its end.
template <class Session>
void EndFormAndBox(const Session& session, QProcess& form, QProcess& box,
                   const QProcessEnvironment& env) {
    form.closeWriteChannel();
    if (!form.waitForFinished(10000))
        form.kill();
    EXPECT_EQ(
        session.Run(programs::Program(QStringLiteral("tesselbox")), {QStringLiteral("/exit")}, env),
        0);
    EXPECT_TRUE(box.waitForFinished(30000));
    programs::EndProcess(box);
}

} // namespace

TEST(WaylandPrograms, HotKeyCommandTypesTheSelectedLogonIntoANativeWaylandWindow) {
    programs::EnsureCoreApplication();
    QTemporaryDir temp;
    programs::SwaySession sway(temp.path());
    if (!sway.Missing().isEmpty())
        GTEST_SKIP() << sway.Missing().toStdString();

    const QString user = QStringLiteral("alice");
    const QString password = QStringLiteral("Pa$$ w\u00F6rd!7\u20AC");
    const QString file = sway.dir + QStringLiteral("/logons.tsb");
    ASSERT_TRUE(WriteLogonFile(file, sway.config, user, password));
    sway.GiveToUser(sway.dir);
    const QProcessEnvironment env = sway.Environment();

    QProcess box;
    box.setProcessChannelMode(QProcess::MergedChannels);
    sway.Start(box, programs::Program(QStringLiteral("tesselbox")), {file}, env);
    ASSERT_TRUE(box.waitForStarted(20000));
    ASSERT_TRUE(sway.WaitForWindow(QStringLiteral("logons.tsb - Tessel")))
        << "tesselbox showed no window";
    ASSERT_TRUE(WaitFor([&] { return InstanceListens(sway.runtime); }, 30000));
    // Native, and the ways it takes are said in its log.
    QByteArray log;
    ReadLogUntil(box, log, {"password typing:", "hot keys:"}, 10000);
    EXPECT_TRUE(log.contains("password typing: the Wayland virtual keyboard")) << log.constData();
    EXPECT_TRUE(log.contains("hot keys: the desktop's own keyboard shortcuts")) << log.constData();

    // Select the bookmark: Tab to the list, select all (its only bookmark).
    ASSERT_EQ(sway.Run(programs::Program(QStringLiteral("wayland_keys")),
                       {QStringLiteral("{TAB}"), QStringLiteral("{CTRL}a")}, env),
              0);

    // The form gets the keyboard as the newest window.
    QProcess form;
    ASSERT_TRUE(StartForm(sway, form, env));

    // What a desktop shortcut bound to "Type the user name" runs: the user name, a Tab, the
    // password, handed to the running instance at once.
    EXPECT_EQ(sway.Run(programs::Program(QStringLiteral("tesselbox")),
                       {QStringLiteral("/hotkey"), QStringLiteral("type-user-name")}, env),
              0);
    const FormState state = WaitForPassword(form, password);
    EXPECT_EQ(state.user, user);
    EXPECT_EQ(state.password, password);
    EXPECT_EQ(state.enters, 0);

    // A picture of the session for whoever looks (TESSEL_WAYLAND_SCREENSHOT names the file).
    const QString shot = qEnvironmentVariable("TESSEL_WAYLAND_SCREENSHOT");
    if (!shot.isEmpty()) {
        sway.Message({QStringLiteral("[title=\"Tessel\"]"), QStringLiteral("focus")});
        QThread::msleep(500);
        const QString inside = sway.dir + QStringLiteral("/shot.png");
        if (sway.Run(QStringLiteral("grim"), {inside}, env) == 0) {
            QFile::remove(shot);
            QFile::copy(inside, shot);
        }
    }

    EndFormAndBox(sway, form, box, env);
}

// Under KDE Plasma's compositor, which offers no virtual keyboard, tesselbox types through the
// desktop's RemoteDesktop portal (by its helper tesselkeys: the portal refuses tesselbox itself,
// which is not dumpable): the user name, Tab and password reach a native Wayland window, "ö" and
// "€" from the German layout's keys.
TEST(WaylandPrograms, UnderKwinTheRemoteDesktopPortalTypesTheLogon) {
    programs::EnsureCoreApplication();
    QTemporaryDir temp;
    programs::KwinSession kwin(temp.path());
    if (!kwin.Missing().isEmpty())
        GTEST_SKIP() << kwin.Missing().toStdString();

    const QString user = QStringLiteral("alice");
    const QString password = QStringLiteral("Pa$$ w\u00F6rd!7\u20AC");
    const QString file = kwin.dir + QStringLiteral("/logons.tsb");
    ASSERT_TRUE(WriteLogonFile(file, kwin.config, user, password));
    kwin.GiveToUser(kwin.dir);
    const QProcessEnvironment env = kwin.Environment();

    QProcess box;
    box.setProcessChannelMode(QProcess::MergedChannels);
    kwin.Start(box, programs::Program(QStringLiteral("tesselbox")), {file}, env);
    ASSERT_TRUE(box.waitForStarted(20000));
    ASSERT_TRUE(WaitFor([&] { return InstanceListens(kwin.runtime); }, 60000))
        << "tesselbox did not start";
    QByteArray log;
    ReadLogUntil(box, log, {"password typing:", "idle time:"}, 20000);
    EXPECT_TRUE(log.contains("password typing: the desktop's RemoteDesktop portal"))
        << log.constData();
    EXPECT_TRUE(log.contains("idle time: the compositor's idle notification")) << log.constData();

    // Select the bookmark: Tab to the list, select all (its only bookmark).
    ASSERT_EQ(kwin.Keys({QStringLiteral("tab"), QStringLiteral("ctrl+a")}), 0);

    QProcess form;
    ASSERT_TRUE(StartForm(kwin, form, env));
    QThread::msleep(500);

    EXPECT_EQ(kwin.Run(programs::Program(QStringLiteral("tesselbox")),
                       {QStringLiteral("/hotkey"), QStringLiteral("type-user-name")}, env),
              0);
    // The keyboard session was asked for and given (Plasma 5.27's portal with xdg-desktop-portal
    // 1.16 asks no question for the keyboard alone, and keeps no permission: it has no restore
    // tokens for remote desktop sessions).
    EXPECT_TRUE(WaitFor([&] { return kwin.BusLog().contains("Only stream input"); }, 30000))
        << kwin.BusLog().constData();

    const FormState state = WaitForPassword(form, password);
    box.waitForReadyRead(100);
    log += box.readAll();
    EXPECT_EQ(state.user, user) << log.constData() << kwin.BusLog().constData();
    EXPECT_EQ(state.password, password) << log.constData() << kwin.BusLog().constData();
    EXPECT_EQ(state.enters, 0);

    EndFormAndBox(kwin, form, box, env);
}

// KWin says when the seat has had no input for the notification's time, and when input comes
// again: the idle time counts from then, and input ends it.
TEST(WaylandPrograms, UnderKwinTheIdleTimeComesFromTheCompositor) {
    programs::EnsureCoreApplication();
    QTemporaryDir temp;
    programs::KwinSession kwin(temp.path());
    if (!kwin.Missing().isEmpty())
        GTEST_SKIP() << kwin.Missing().toStdString();
    const QByteArray socket = (kwin.runtime + u'/' + kwin.display).toUtf8();
    CWaylandIdleTime idle(2000, socket.constData());
    ASSERT_TRUE(idle.Usable());
    const auto idleFor = [&](quint32 atLeast) {
        return WaitFor(
            [&] {
                QCoreApplication::processEvents();
                const std::optional<quint32> ms = idle.MillisecondsSinceInput();
                return ms && *ms >= atLeast;
            },
            20000);
    };
    // No input since the start: idle after the notification's time, and counting.
    ASSERT_TRUE(idleFor(2000));
    ASSERT_TRUE(idleFor(2500));
    // A key: active again.
    ASSERT_EQ(kwin.Keys({QStringLiteral("shift")}), 0);
    EXPECT_TRUE(WaitFor(
        [&] {
            QCoreApplication::processEvents();
            return idle.MillisecondsSinceInput() == std::optional<quint32>(0);
        },
        5000));
    // And idle again the notification's time after it.
    EXPECT_TRUE(idleFor(2000));
}

// sway has no notification area (no StatusNotifier host, no X tray): with every tray setting on,
// the window still starts shown, and closing it ends the program instead of hiding it in a tray
// that is not there.
TEST(WaylandPrograms, WithoutANotificationAreaTheWindowNeverHidesIntoIt) {
    programs::EnsureCoreApplication();
    QTemporaryDir temp;
    programs::SwaySession sway(temp.path());
    if (!sway.Missing().isEmpty())
        GTEST_SKIP() << sway.Missing().toStdString();
    const QString file = sway.dir + QStringLiteral("/logons.tsb");
    ASSERT_TRUE(WriteLogonFile(file, sway.config, QStringLiteral("alice"), QStringLiteral("pw")));
    {
        CIniSettingsStore store(sway.config + QStringLiteral("/Ombrix/Tessel/settings.ini"));
        for (const char* name : {"TrayIcon", "StartMin", "HideOnMin", "MinOnClose"})
            store.WriteInt(QStringLiteral("Settings"), QString::fromLatin1(name), 1);
    }
    sway.GiveToUser(sway.dir);
    QProcessEnvironment env = sway.Environment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));

    QProcess box;
    box.setProcessChannelMode(QProcess::MergedChannels);
    sway.Start(box, programs::Program(QStringLiteral("tesselbox")), {file}, env);
    ASSERT_TRUE(box.waitForStarted(20000));
    ASSERT_TRUE(sway.WaitForWindow(QStringLiteral("logons.tsb - Tessel")))
        << "the window was not shown";
    ASSERT_TRUE(WaitFor([&] { return InstanceListens(sway.runtime); }, 30000));
    QThread::msleep(1000);
    const QByteArray tree = sway.Message({QStringLiteral("-t"), QStringLiteral("get_tree")});
    EXPECT_TRUE(WindowVisible(tree, QStringLiteral("logons.tsb - Tessel"))) << tree.constData();
    // Closing the window (as its close button does) ends the program.
    sway.Message({QStringLiteral("[title=\"Tessel\"]"), QStringLiteral("kill")});
    EXPECT_TRUE(box.waitForFinished(30000)) << "the window hid instead of closing";
    programs::EndProcess(box);
}
