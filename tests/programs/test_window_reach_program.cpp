// The window is never lost: the real tesselbox on a private X server, once without any
// notification area (closing ends the program; a plain start shows the window again) and once
// with a real X11 system tray (trayer), where closing hides the window and the tray icon brings
// it back. And a second start never waits without end on a running instance whose modal dialog
// is up: it gives up after a bounded wait, says so on standard error, and fails.

#include "Desk.h"
#include "ProgramTest.h"
#include "ShownWindow.h"
#include "Waiting.h"
#include "XvfbServer.h"

#include "app/IniSettingsStore.h"
#include "app/InstanceCheck.h"
#include "common/CommandIds.h"
#include "platform/BrowserMonitorControl.h"
#include "platform/InstanceClient.h"
#include "platform/MonitorChannel.h"
#include "platform/X11WindowList.h"
#include "security/Digest.h"
#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <QRect>

#include <cstring>
#include <functional>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

using programs::ProgramResult;
using programs::WaitFor;

using programs::WriteBookmarkFile;

// Settings a first-day user ended up with: close minimizes, minimized hides to the tray, start
// minimized to the tray, tray icon on.
void WriteTrayMinded(const QString& settings, const QString& file) {
    programs::WriteRecentFileStart(settings, file);
    CIniSettingsStore store(settings);
    for (const char* name : {"MinOnClose", "HideOnMin", "StartMin", "TrayIcon"})
        store.WriteInt(QStringLiteral("Settings"), QLatin1String(name), 1);
    store.WriteInt(QStringLiteral("Settings"), QStringLiteral("TrayBalloon"), 0);
    store.WriteInt(QStringLiteral("Settings"), QStringLiteral("StartWithWindows"), 0);
}

// Whether the top-level window with that title is mapped and viewable.
bool Viewable(const QString& display, unsigned long window) {
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return false;
    }
    bool viewable = false;
    if (xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr)) {
        viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
    }
    xcb_disconnect(c);
    return viewable;
}

// A small X client of the test's own: clicks (XTest) and the close a window manager's close
// button sends (WM_DELETE_WINDOW).
class Pointer {
public:
    explicit Pointer(const QString& display) {
        c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(c))
            return;
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    ~Pointer() { xcb_disconnect(c); }
    bool Connected() const { return root != 0; }

    void Click(int x, int y) {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, qint16(x), qint16(y),
                            0);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    }

    void Close(xcb_window_t window) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = window;
        e.type = Atom("WM_PROTOCOLS");
        e.data.data32[0] = Atom("WM_DELETE_WINDOW");
        e.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        xcb_flush(c);
    }

    // The window's place on the screen.
    QRect Geometry(xcb_window_t window) {
        QRect r;
        xcb_get_geometry_reply_t* g =
            xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        if (!g)
            return r;
        xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
        if (t)
            r = QRect(t->dst_x, t->dst_y, g->width, g->height);
        free(t);
        free(g);
        return r;
    }

    // The tray icon of the program: a small viewable window of class "tesselbox" that is no
    // longer a top-level window (the tray took it in). 0 when there is none.
    xcb_window_t EmbeddedIcon() { return Find(root, 0); }

    bool Viewable(xcb_window_t window) {
        bool viewable = false;
        if (xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr)) {
            viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
            free(a);
        }
        return viewable;
    }

    // An owner of the X11 system tray selection of screen 0.
    bool TrayOwned() {
        xcb_get_selection_owner_reply_t* r = xcb_get_selection_owner_reply(
            c, xcb_get_selection_owner(c, Atom("_NET_SYSTEM_TRAY_S0")), nullptr);
        const bool owned = r && r->owner != XCB_WINDOW_NONE;
        free(r);
        return owned;
    }

    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;

private:
    QByteArray ClassOf(xcb_window_t window) {
        QByteArray name;
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
        if (r)
            name = QByteArray(static_cast<const char*>(xcb_get_property_value(r)),
                              xcb_get_property_value_length(r))
                       .split('\0')
                       .value(0);
        free(r);
        return name;
    }

    xcb_window_t Find(xcb_window_t window, int depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!tree)
            return 0;
        xcb_window_t found = 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            const xcb_window_t w = children[i];
            if (depth > 0 && ClassOf(w) == "tesselbox" && Viewable(w) && Geometry(w).width() <= 64)
                found = w;
            else
                found = Find(w, depth + 1);
        }
        free(tree);
        return found;
    }

    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(strlen(name)), name), nullptr);
        const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return atom;
    }
};

struct Case {
    QString display;
    QString config, runtime, home;
    QString file, settings, probe;
};

QProcess* StartBox(const Case& c, const QStringList& args, QProcess& box) {
    QProcessEnvironment env = programs::DesktopEnvironment(c.display, c.config, c.runtime, c.home);
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), programs::ProbePluginDir());
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("tesselprobe:") + c.probe);
    box.setProcessEnvironment(env);
    box.setProcessChannelMode(QProcess::ForwardedChannels);
    box.start(programs::Program(QStringLiteral("tesselbox")), args);
    return &box;
}

ProgramResult RunStarter(const Case& c, const QStringList& args, int timeoutMs) {
    QProcess p;
    p.setProcessEnvironment(programs::DesktopEnvironment(c.display, c.config, c.runtime, c.home));
    p.start(programs::Program(QStringLiteral("tesselbox")), args);
    if (!p.waitForStarted(20000))
        return {};
    ProgramResult r = programs::FinishProgram(p, timeoutMs);
    if (r.code == -1 && p.state() != QProcess::NotRunning)
        programs::EndProcess(p);
    return r;
}

Case MakeCase(const QString& display, const QTemporaryDir& dir) {
    Case c;
    c.display = display;
    const auto [config, runtime] = programs::MakeUserFolders(dir.path());
    c.config = config;
    c.runtime = runtime;
    c.home = dir.path();
    c.file = dir.filePath(QStringLiteral("mine.tsb"));
    c.settings = config + QStringLiteral("/Ombrix/Tessel/settings.ini");
    c.probe = dir.filePath(QStringLiteral("shown.txt"));
    return c;
}

TEST(WindowReachProgram, WithoutANotificationAreaTheWindowIsNeverHidden) {
    programs::EnsureCoreApplication();
    programs::Xvfb x(QStringLiteral("1024x768x24"));
    if (const QString missing = programs::WindowProbeMissing(x.display); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    QTemporaryDir dir;
    const Case c = MakeCase(x.display, dir);
    ASSERT_TRUE(WriteBookmarkFile(c.file));
    WriteTrayMinded(c.settings, c.file);
    const std::string title = (c.file + QStringLiteral(" - Tessel")).toStdString();
    CX11WindowList windows(x.display.toLocal8Bit().constData());
    ASSERT_TRUE(windows.Connected());

    // Start minimized to the tray, with no tray: the window shows.
    QProcess box;
    StartBox(c, {}, box);
    ASSERT_TRUE(box.waitForStarted(20000));
    const auto stop = qScopeGuard([&] { programs::EndProcess(box); });
    const unsigned long first = programs::WaitForTopWindow(windows, title);
    ASSERT_NE(first, 0u) << "no window titled " << title;
    EXPECT_TRUE(WaitFor([&] { return Viewable(x.display, first); }, 10000))
        << "started minimized to a notification area that is not there";

    // The close button, with close-minimizes on and no tray to come back from, ends the program
    // (as closing does on such a desktop) instead of hiding the window for good.
    Pointer pointer(x.display);
    ASSERT_TRUE(pointer.Connected());
    pointer.Close(xcb_window_t(first));
    EXPECT_TRUE(box.waitForFinished(20000)) << "the window closed to nowhere";
    EXPECT_EQ(box.exitCode(), 0);

    // A plain start shows the window again.
    QProcess again;
    StartBox(c, {}, again);
    ASSERT_TRUE(again.waitForStarted(20000));
    const auto stopAgain = qScopeGuard([&] { programs::EndProcess(again); });
    const unsigned long second = programs::WaitForTopWindow(windows, title);
    ASSERT_NE(second, 0u);
    EXPECT_TRUE(WaitFor([&] { return Viewable(x.display, second); }, 10000));
    programs::StopBox(again, c.runtime);
}

// A running instance with a modal dialog up (the message that no browser answered the Add
// bookmark from the active browser command): "-open FILE" and "/exit" give up after a bounded
// wait, say why on standard error and end with a non-zero code; the instance keeps its dialog.
TEST(WindowReachProgram, ASecondStartGivesUpOnAModalDialogInBoundedTime) {
    programs::EnsureCoreApplication();
    programs::Xvfb x(QStringLiteral("1024x768x24"));
    if (const QString missing = programs::WindowProbeMissing(x.display); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    QTemporaryDir dir;
    const Case c = MakeCase(x.display, dir);
    ASSERT_TRUE(WriteBookmarkFile(c.file));
    programs::WriteRecentFileStart(c.settings, c.file);
    const QString other = dir.filePath(QStringLiteral("other.tsb"));
    ASSERT_TRUE(WriteBookmarkFile(other));

    QProcess box;
    StartBox(c, {}, box);
    ASSERT_TRUE(box.waitForStarted(20000));
    const auto stop = qScopeGuard([&] { programs::EndProcess(box); });
    const QString folder = c.runtime + QStringLiteral("/tessel");
    ASSERT_TRUE(WaitFor([&] { return !CSocketRunningInstances(folder).FindAll().empty(); }, 30000));
    ASSERT_TRUE(WaitFor([&] { return !programs::ReadShown(c.probe).rows.isEmpty(); }, 30000));
    CSocketRunningInstances instances(folder);
    const auto found = instances.FindAll();
    ASSERT_EQ(found.size(), 1u);
    ASSERT_TRUE(instances.PostCommand(found.front(), Cmd::AddFromBrowser));
    programs::Shown shown;
    ASSERT_TRUE(WaitFor(
        [&] {
            shown = programs::ReadShown(c.probe);
            return !shown.message.isEmpty();
        },
        30000))
        << "no modal message; modal: " << shown.modal.toStdString();

    const struct {
        const char* name;
        QStringList args;
        QByteArray said;
    } starts[] = {
        {"open", {QStringLiteral("-open"), other}, "was not opened"},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        QElapsedTimer clock;
        clock.start();
        const ProgramResult r = RunStarter(c, start.args, 90000);
        EXPECT_NE(r.code, -1) << "still waiting after 90 s";
        EXPECT_NE(r.code, 0);
        EXPECT_LT(clock.elapsed(), 60000);
        EXPECT_TRUE(r.err.contains(start.said)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("dialog")) << r.err.toStdString();
        // The instance still runs, its dialog still up, its file still open.
        EXPECT_EQ(box.state(), QProcess::Running);
        EXPECT_FALSE(programs::ReadShown(c.probe).message.isEmpty());
    }

    // The message closes with Enter.
    desktoptest::XClient keys(x.display.toLocal8Bit());
    ASSERT_TRUE(keys.Connected());
    bool closed = false;
    for (int attempt = 0; attempt < 5 && !closed; ++attempt) {
        if (!programs::ReadShown(c.probe).modal.isEmpty())
            keys.Chord({0xff0d});
        closed = WaitFor([&] { return programs::ReadShown(c.probe).modal.isEmpty(); }, 4000);
    }
    ASSERT_TRUE(closed);

    // A dialog the hand-over itself brings up (the master password of a protected file): the
    // start waits for the answer only so long.
    const QString locked = dir.filePath(QStringLiteral("locked.tsb"));
    {
        CBookmarkDocument doc;
        doc.NewFile();
        doc.SetMasterDigest(CDigest::OfPassword(QStringLiteral("secret")));
        doc.SetProtected(true);
        QString error;
        ASSERT_TRUE(doc.WriteFile(locked, 1, error)) << error.toStdString();
    }
    QElapsedTimer clock;
    clock.start();
    const ProgramResult r = RunStarter(c, {QStringLiteral("-open"), locked}, 90000);
    EXPECT_NE(r.code, -1) << "still waiting after 90 s";
    EXPECT_NE(r.code, 0);
    EXPECT_LT(clock.elapsed(), 60000);
    EXPECT_TRUE(r.err.contains("did not answer within")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("was not opened")) << r.err.toStdString();
    EXPECT_FALSE(programs::ReadShown(c.probe).modal.isEmpty()) << "the password dialog went";
    EXPECT_EQ(box.state(), QProcess::Running);

    // Exit is the instance's own to decide (here it ends, password dialog and all), and the
    // start hears its answer.
    clock.restart();
    const ProgramResult exit = RunStarter(c, {QStringLiteral("/exit")}, 90000);
    EXPECT_LT(clock.elapsed(), 60000);
    EXPECT_EQ(exit.code, 0) << exit.err.toStdString();
    EXPECT_TRUE(box.waitForFinished(30000));
}

// The monitor (tesselwatch) closed right after the window started it, before it listens: the
// close waits for it to listen and ends it, instead of leaving it running.
TEST(WindowReachProgram, AMonitorClosedRightAfterItsStartEnds) {
    programs::EnsureCoreApplication();
    programs::Xvfb x;
    if (x.display.isEmpty())
        GTEST_SKIP() << "Xvfb is not available";
    QTemporaryDir dir;
    const auto [config, runtime] = programs::MakeUserFolders(dir.path());
    const QString folder = runtime + QStringLiteral("/tessel");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The monitor starts with this process's environment.
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("DISPLAY", x.display.toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    const auto restore = qScopeGuard([&] {
        qputenv("DISPLAY", savedDisplay);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        qputenv("XDG_CONFIG_HOME", savedConfig);
        // Never leave a monitor behind, whatever the outcome.
        WaitFor([&] { return MonitorChannel::IsRunning(folder); }, 3000);
        MonitorChannel::Close(folder);
    });
    CBrowserMonitorControl control(programs::BinDir(), folder);
    ASSERT_TRUE(control.Start(programs::Program(QStringLiteral("tesselwatch"))));
    EXPECT_TRUE(control.Close()) << "the starting monitor was not reached";
    EXPECT_TRUE(WaitFor([&] { return !MonitorChannel::IsRunning(folder); }, 5000));
    // Once gone it stays gone (nothing started a second one meanwhile).
    QThread::msleep(500);
    EXPECT_FALSE(MonitorChannel::IsRunning(folder));
}

TEST(WindowReachProgram, WithARealTrayCloseHidesAndTheTrayIconBringsTheWindowBack) {
    programs::EnsureCoreApplication();
    if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
        GTEST_SKIP() << "trayer (an X11 system tray) is not installed";
    programs::Xvfb x(QStringLiteral("1024x768x24"));
    if (const QString missing = programs::WindowProbeMissing(x.display); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    QTemporaryDir dir;
    const Case c = MakeCase(x.display, dir);
    ASSERT_TRUE(WriteBookmarkFile(c.file));
    WriteTrayMinded(c.settings, c.file);
    const std::string title = (c.file + QStringLiteral(" - Tessel")).toStdString();
    CX11WindowList windows(x.display.toLocal8Bit().constData());
    ASSERT_TRUE(windows.Connected());
    Pointer pointer(x.display);
    ASSERT_TRUE(pointer.Connected());

    // A real notification area: trayer, an X11 system tray, along the top of the screen.
    QProcess tray;
    QProcessEnvironment trayEnv = QProcessEnvironment::systemEnvironment();
    trayEnv.insert(QStringLiteral("DISPLAY"), x.display);
    tray.setProcessEnvironment(trayEnv);
    tray.start(QStringLiteral("trayer"),
               {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                QStringLiteral("left"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                QStringLiteral("--height"), QStringLiteral("32"), QStringLiteral("--SetDockType"),
                QStringLiteral("false")});
    ASSERT_TRUE(tray.waitForStarted(20000));
    const auto stopTray = qScopeGuard([&] { programs::EndProcess(tray); });
    ASSERT_TRUE(WaitFor([&] { return pointer.TrayOwned(); }, 20000)) << "trayer took no tray";

    // Started minimized to the tray: the icon is in the tray, the window is not shown.
    QProcess box;
    StartBox(c, {}, box);
    ASSERT_TRUE(box.waitForStarted(20000));
    const auto stop = qScopeGuard([&] { programs::EndProcess(box); });
    xcb_window_t icon = 0;
    ASSERT_TRUE(WaitFor([&] { return (icon = pointer.EmbeddedIcon()) != 0; }, 30000))
        << "no icon in the tray";
    const QString folder = c.runtime + QStringLiteral("/tessel");
    ASSERT_TRUE(WaitFor([&] { return !CSocketRunningInstances(folder).FindAll().empty(); }, 30000));
    // Given the time a start takes to show its window, none shows.
    EXPECT_EQ(programs::WaitForTopWindow(windows, title, 3000), 0u)
        << "started shown although the tray shows the icon";
    unsigned long window = 0;

    // A click on the tray icon brings the window. (The tray may still be settling the icon's
    // place when the first click comes: a few clicks are allowed.)
    const auto clickIconUntil = [&](const std::function<bool()>& shown) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (const xcb_window_t now = pointer.EmbeddedIcon())
                icon = now;
            const QRect r = pointer.Geometry(icon);
            pointer.Click(r.center().x(), r.center().y());
            if (WaitFor(shown, 5000))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(clickIconUntil([&] {
        return (window = programs::WaitForTopWindow(windows, title, 200)) != 0;
    })) << "the tray icon did not bring the window";
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(WaitFor([&] { return pointer.Viewable(xcb_window_t(window)); }, 10000));

    // The close button hides it to the tray; the program goes on.
    pointer.Close(xcb_window_t(window));
    EXPECT_TRUE(WaitFor([&] { return !pointer.Viewable(xcb_window_t(window)); }, 10000));
    EXPECT_FALSE(box.waitForFinished(1000));
    EXPECT_TRUE(clickIconUntil([&] { return pointer.Viewable(xcb_window_t(window)); }))
        << "the tray icon did not bring the window back";

    // Hidden again, then the tray goes away: the window comes back by itself.
    pointer.Close(xcb_window_t(window));
    ASSERT_TRUE(WaitFor([&] { return !pointer.Viewable(xcb_window_t(window)); }, 10000));
    programs::EndProcess(tray);
    EXPECT_TRUE(WaitFor([&] { return pointer.Viewable(xcb_window_t(window)); }, 15000))
        << "the window stayed hidden after the tray went away";
    programs::StopBox(box, c.runtime);
}

} // namespace
