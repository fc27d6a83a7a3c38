// The window is never lost: it hides to the notification area, starts minimized to it and
// minimizes on close only while a tray really shows the icon; it follows a tray that appears or
// goes away while the program runs. Exit ends a browser monitor the program started once
// starting with the browser is off. (The desktop's tray is a fake here; the program tests run
// the real window with and without a real X11 tray.)

#include "WindowFixture.h"

#include "app/SetupWizardValues.h"
#include "common/CommandIds.h"
#include "ui/TrayIcon.h"
#include "ui/commands/ActionCollection.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

const QString kSettings = QStringLiteral("Settings");

void Settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void TrayMinded(WindowFixture& f) {
    for (const char* name : {"MinOnClose", "HideOnMin", "StartMin", "TrayIcon"})
        f.store->WriteInt(kSettings, QLatin1String(name), 1);
}

bool Minimized(const CMainWindow& w) {
    return w.isMinimized() || (w.windowState() & Qt::WindowMinimized);
}

// Without a notification area every setting that would hide the window gives way: the window
// starts shown (not minimized) and the close button ends the program.
TEST(WindowReach, WithoutATrayTheWindowStartsShownAndCloseEndsTheProgram) {
    WindowFixture f(/*trayAvailable=*/false);
    TrayMinded(f);
    CMainWindow& w = f.Make();
    w.FirstShow();
    Settle();
    EXPECT_FALSE(w.TrayShown());
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(Minimized(w));

    bool closed = false;
    QObject::connect(&w, &CMainWindow::Closed, [&] { closed = true; });
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(closed);
}

// With a tray the same settings hide the window into it, and its icon brings it back.
TEST(WindowReach, WithATrayCloseHidesAndTheIconRestores) {
    WindowFixture f(/*trayAvailable=*/true);
    TrayMinded(f);
    f.store->WriteInt(kSettings, QStringLiteral("StartMin"), 0);
    CMainWindow& w = f.Make();
    w.FirstShow();
    Settle();
    ASSERT_TRUE(w.TrayShown());
    EXPECT_FALSE(w.close());
    Settle();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.IsExiting());
    Q_EMIT w.TrayIcon()->OpenRequested();
    Settle();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(Minimized(w));
}

// The tray goes away while the window is hidden in it: the window comes back by itself; the
// close button then ends the program. The tray comes back: the icon shows again and the close
// button hides to it again.
TEST(WindowReach, TheWindowFollowsATrayThatComesAndGoes) {
    WindowFixture f(/*trayAvailable=*/true);
    TrayMinded(f);
    CMainWindow& w = f.Make();
    w.FirstShow();
    Settle();
    ASSERT_TRUE(w.TrayShown());
    EXPECT_FALSE(w.isVisible()); // started hidden to the tray

    f.trayOk = false;
    w.TrayIcon()->Recheck();
    Settle();
    EXPECT_FALSE(w.TrayShown());
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(Minimized(w));

    f.trayOk = true;
    w.TrayIcon()->Recheck();
    Settle();
    EXPECT_TRUE(w.TrayShown());
    EXPECT_FALSE(w.close());
    Settle();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.IsExiting());
}

// Turning the tray icon off while the window is hidden in it shows the window.
TEST(WindowReach, TurningTheIconOffShowsAHiddenWindow) {
    WindowFixture f(/*trayAvailable=*/true);
    TrayMinded(f);
    CMainWindow& w = f.Make();
    w.FirstShow();
    Settle();
    ASSERT_FALSE(w.isVisible());
    f.options->TrayIcon = false;
    f.options->Apply();
    Settle();
    EXPECT_TRUE(w.isVisible());
}

// The first-run wizard proposes starting minimized to the notification area only where one
// shows the icon.
TEST(WindowReach, TheWizardProposesNoHiddenStartWithoutATray) {
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "tray" : "no tray");
        CSetupWizardValues values;
        values.HasTray = tray;
        values.Init(/*portable=*/false, QStringLiteral("/opt/tessel"),
                    QStringLiteral("/nonexistent/Documents/Tessel"));
        EXPECT_EQ(values.StartMin, tray);
        COptionsValues options;
        values.CopyTo(options);
        EXPECT_EQ(options.StartMin, tray);
    }
}

// Exit ends the monitor this run started once starting with the browser is off; with it on the
// monitor goes on (it starts the program with the next browser).
TEST(WindowReach, ExitEndsTheMonitorItStartedWhenStartWithTheBrowserIsOff) {
    for (const bool stillOn : {false, true}) {
        SCOPED_TRACE(stillOn ? "start with the browser on" : "turned off");
        WindowFixture f;
        f.store->WriteInt(kSettings, QStringLiteral("StartWithBrowser"), 1);
        CMainWindow& w = f.Make();
        f.options->Apply();
        ASSERT_EQ(f.monitor.Starts().size(), 1);
        // The monitor could not be reached when the setting was turned off (it was still
        // starting), so it still runs.
        f.options->StartWithBrowser = stillOn;
        const int closesBefore = f.monitor.Closes();
        EXPECT_TRUE(w.Actions().Execute(Cmd::Exit));
        EXPECT_EQ(f.monitor.Closes() - closesBefore, stillOn ? 0 : 1);
        EXPECT_EQ(f.monitor.Running(), stillOn);
    }
}

} // namespace
