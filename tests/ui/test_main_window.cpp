// The main window as a user meets it: closing and minimizing, start minimized to the tray, the
// bars, hot keys, applying the settings, the save question on Exit and outside changes.

#include "WindowFixture.h"

#include "app/RecentFileList.h"
#include "common/CommandIds.h"
#include "common/FileFilters.h"
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "ui/DocumentCommands.h"
#include "ui/TrayIcon.h"
#include "ui/bars/StandardToolBar.h"
#include "ui/bars/ToolbarCustomizeDialog.h"
#include "ui/bars/ToolbarLayout.h"
#include "ui/commands/ActionCollection.h"
#include "ui/commands/PaneCommandRouter.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/FolderTree.h"
#include "ui/search/FindBar.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Drives a fully built main window through WindowFixture, which supplies a settings store, an
// options sheet, and fake hot keys, autostart, monitor, idle time, prompter and file chooser, plus
// a temporary directory. Each test writes its settings into the store before f.Make() builds the
// window, so the values are in place when the window and its options are set up. The tests then
// act as a user would, by closing, triggering actions, pressing fake hot keys and answering
// prompts, and check the window, the store and the fakes. Prompt answers are queued with Then
// before the call that asks and are used up in order.
const QString kSettings = QStringLiteral("Settings");
const QString kFrm = QStringLiteral("FrmWnd");

// Runs five rounds of processEvents because a handler run in one round can post further events,
// such as a minimize that later changes the window state or a focus change the pane router reacts
// to. A fixed count keeps the tests free of timers.
void Settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

TEST(MainWindow, CloseButtonWithMinOnCloseAndKeepVisibleDoesNothingExitStillCloses) {
    WindowFixture f;
    f.store->WriteInt(kSettings, QStringLiteral("MinOnClose"), 1);
    CMainWindow& w = f.Make();
    w.show();
    // KeepWindowVisible is set after Make, so it only affects how the close is handled. With it
    // on, the close is refused and the window is neither hidden nor minimized.
    f.options->KeepWindowVisible = true;
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());

    f.options->KeepWindowVisible = false;
    EXPECT_FALSE(w.close()); // minimized instead
    Settle();
    // The minimize may reach the widget only after the platform applies it, so either the widget
    // query or the state flag counts.
    EXPECT_TRUE(w.isMinimized() || (w.windowState() & Qt::WindowMinimized));
    // The refused close must leave IsExiting false; only the Exit command below really closes.
    EXPECT_FALSE(w.IsExiting());

    // Exit bypasses MinOnClose. Execute returns true because the command has a handler, and the
    // window ends hidden.
    EXPECT_TRUE(w.Actions().Execute(Cmd::Exit));
    EXPECT_FALSE(w.isVisible());
}

TEST(MainWindow, CloseButtonWithoutMinOnCloseExits) {
    WindowFixture f;
    f.store->WriteInt(kSettings, QStringLiteral("MinOnClose"), 0);
    CMainWindow& w = f.Make();
    w.show();
    bool closed = false;
    // The connection is made before close() so the signal emitted during an accepted close is
    // seen.
    QObject::connect(&w, &CMainWindow::Closed, [&] { closed = true; });
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(closed);
}

TEST(MainWindow, HideOnMinAndStartMinShowOnlyTheTrayIconAndBalloon) {
    WindowFixture f;
    f.store->WriteInt(kSettings, QStringLiteral("StartMin"), 1);
    f.store->WriteInt(kSettings, QStringLiteral("HideOnMin"), 1);
    f.store->WriteInt(kSettings, QStringLiteral("TrayIcon"), 1);
    CMainWindow& w = f.Make();
    // FirstShow is the call that honours StartMin. With HideOnMin and a tray icon, only the tray
    // is shown and the window stays hidden.
    w.FirstShow();
    Settle();
    EXPECT_FALSE(w.isVisible());
    ASSERT_NE(w.TrayIcon(), nullptr);
    EXPECT_TRUE(w.TrayIcon()->IsShown());
    // The tray's open restores the window.
    Q_EMIT w.TrayIcon()->OpenRequested();
    Settle();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.windowState() & Qt::WindowMinimized);
}

TEST(MainWindow, WithoutNotificationAreaTheWindowBehavesAsWithoutTrayIcon) {
    // With trayAvailable false, the fixture reports no notification area, so HideOnMin cannot hide
    // the window.
    WindowFixture f(/*trayAvailable=*/false);
    f.store->WriteInt(kSettings, QStringLiteral("StartMin"), 1);
    f.store->WriteInt(kSettings, QStringLiteral("HideOnMin"), 1);
    CMainWindow& w = f.Make();
    w.FirstShow();
    Settle();
    // The tray icon object still exists and can be queried, but it is not shown.
    EXPECT_FALSE(w.TrayIcon()->IsShown());
    // Minimized but still a window the user can reach.
    EXPECT_TRUE(w.isVisible());
}

TEST(MainWindow, BarsFollowVisBarsAndAreSavedWithTheSplit) {
    WindowFixture f;
    // VisBars is a set of Bars flags, and BarsMask and Split sit in the same section. SaveState
    // writes all three back.
    f.store->WriteInt(kFrm, QStringLiteral("VisBars"), Bars::Toolbar | Bars::InfoBar);
    f.store->WriteInt(kFrm, QStringLiteral("BarsMask"), 31);
    // The split "10 20" is narrower than the layout allows. The saved first size ends at 40 or
    // more, so SaveState stores the splitter's real sizes rather than echoing the stored string.
    f.store->WriteText(kFrm, QStringLiteral("Split"), QStringLiteral("10 20"));
    CMainWindow& w = f.Make();
    w.show();
    Settle();
    EXPECT_EQ(w.VisibleBars(), Bars::Toolbar | Bars::InfoBar);
    EXPECT_FALSE(w.FindBar()->isVisible());
    EXPECT_FALSE(w.BookmarkBar()->isVisible());
    // "Find" shows the find bar and gives it the focus.
    EXPECT_TRUE(w.Actions().Execute(57636));
    // The find command adds FindBar to the visible set, which SaveState later writes.
    EXPECT_TRUE(w.VisibleBars() & Bars::FindBar);
    // View menu toggles.
    w.Actions().ActionNamed(QStringLiteral("actionStatusBar"))->trigger();
    EXPECT_TRUE(w.VisibleBars() & Bars::StatusBar);
    // UpdateAll refreshes check states from the window, so the action's checked flag follows
    // VisibleBars.
    w.Actions().UpdateAll();
    EXPECT_TRUE(w.Actions().ActionNamed(QStringLiteral("actionStatusBar"))->isChecked());

    w.SaveState();
    // Worked value: the starting Toolbar|InfoBar gains FindBar from the find command and StatusBar
    // from the toggle, and exactly that union is stored, while BarsMask 31 is kept as it was.
    EXPECT_EQ(f.store->GetInt(kFrm, QStringLiteral("VisBars"), 0),
              Bars::Toolbar | Bars::InfoBar | Bars::FindBar | Bars::StatusBar);
    EXPECT_EQ(f.store->GetInt(kFrm, QStringLiteral("BarsMask"), 0), 31);
    const QStringList split = f.store->GetText(kFrm, QStringLiteral("Split")).split(u' ');
    ASSERT_EQ(split.size(), 2);
    EXPECT_GE(split[0].toInt(), 40);
    // SaveState also records the standard buttons' configuration version, 4, in its own section.
    EXPECT_EQ(f.store->GetInt(QStringLiteral("StdButtons"), QStringLiteral("CfgVer"), 0), 4);
}

TEST(MainWindow, ShowHideHotKeyMinimizesAndRestores) {
    WindowFixture f;
    f.store->WriteInt(kSettings, QStringLiteral("HKMainWnd"), 0x60074);
    // With the tray icon off, the hot key's effect shows in the minimized state rather than in
    // hiding.
    f.store->WriteInt(kSettings, QStringLiteral("TrayIcon"), 0);
    CMainWindow& w = f.Make();
    // Apply registers the hot keys from the loaded settings; without it, IsRegistered below would
    // fail.
    f.options->Apply();
    w.show();
    // The window is made active and this is asserted first; the first press then minimizes it, and
    // the second restores and shows it.
    QApplication::setActiveWindow(&w);
    Settle();
    ASSERT_TRUE(f.hotKeys.IsRegistered(Hotkey::MainWindow));
    ASSERT_TRUE(w.isActiveWindow());
    f.hotKeys.Press(Hotkey::MainWindow);
    Settle();
    EXPECT_TRUE(w.windowState() & Qt::WindowMinimized);
    f.hotKeys.Press(Hotkey::MainWindow);
    Settle();
    EXPECT_FALSE(w.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(w.isVisible());
}

TEST(MainWindow, PasswordHotKeysGoToTheTyperAndClipboardHotKeyPastes) {
    WindowFixture f;
    CMainWindow& w = f.Make();
    f.options->Apply();
    bool pasted = false;
    // Paste is the transfers'; a command has one handler, so theirs makes way for the probe.
    w.Actions().RemoveHandler(57637);
    w.Actions().SetHandler(57637, [&] { pasted = true; });
    // f.typed records what the typer receives, one entry per press in press order.
    for (int id : {Hotkey::User, Hotkey::Password, Hotkey::Custom})
        f.hotKeys.Press(id);
    EXPECT_EQ(f.typed, (std::vector<int>{3, 4, 5}));
    // The clipboard hot key is written after Apply and only counts once Load rereads the settings.
    // The press then runs the paste command, which is the probe set above.
    f.store->WriteInt(kSettings, QStringLiteral("HKAddBookmarkClipboard"), 0x30056);
    f.options->Load();
    f.hotKeys.Press(Hotkey::AddBookmarkClipboard);
    EXPECT_TRUE(pasted);
}

TEST(MainWindow, ApplyRegistersHotKeysInOrderAndKeepsAutostartEntries) {
    WindowFixture f;
    f.store->WriteInt(kSettings, QStringLiteral("HKAddBookmark"), 0x30041);
    f.store->WriteInt(kSettings, QStringLiteral("HKMainWnd"), 0x30042);
    f.store->WriteInt(kSettings, QStringLiteral("StartWithWindows"), 1);
    f.store->WriteInt(kSettings, QStringLiteral("StartWithBrowser"), 1);
    f.monitor.SetProgram(QStringLiteral("/opt/tessel/tesselwatch"));
    f.hotKeys.Refuse(0x30042); // taken by another program: ignored
    f.Make();
    // ClearLog drops the registrations made while building the window, so the log holds only what
    // this Apply does.
    f.hotKeys.ClearLog();
    f.options->Apply();
    std::vector<int> order;
    // Registrations lists each attempt in call order. The attempt refused by the fake still leaves
    // IsRegistered false below.
    for (const CFakeHotKeys::Call& call : f.hotKeys.Registrations())
        order.push_back(call.id);
    // Value 0 (the clipboard hot key) is not registered.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(f.hotKeys.IsRegistered(Hotkey::MainWindow));
    // Autostart gets the main program's path and, with StartWithBrowser, the monitor path the fake
    // reports. The monitor is also started once.
    EXPECT_EQ(f.autostart.Program(QStringLiteral("Tessel")),
              QStringLiteral("/opt/tessel/tesselbox"));
    EXPECT_EQ(f.autostart.Program(QStringLiteral("TesselMonitor")),
              QStringLiteral("/opt/tessel/tesselwatch"));
    EXPECT_EQ(f.monitor.Starts(), QStringList{QStringLiteral("/opt/tessel/tesselwatch")});

    // Turned off: the entries go and a running monitor is asked to close.
    f.options->StartWithWindows = false;
    f.options->StartWithBrowser = false;
    // Changing HKUser in the same Apply shows that registration picks up the new value.
    f.options->HKUser = 0x60075;
    f.options->Apply();
    EXPECT_TRUE(f.autostart.Entries().empty());
    // Closes counts close requests to the running monitor. One Apply that turns StartWithBrowser
    // off sends exactly one.
    EXPECT_EQ(f.monitor.Closes(), 1);
    EXPECT_EQ(f.hotKeys.Registered().at(Hotkey::User), 0x60075);
}

TEST(MainWindow, MonitorNotFoundChangesNothing) {
    WindowFixture f;
    f.store->WriteInt(kSettings, QStringLiteral("StartWithBrowser"), 1);
    // An empty program path from the monitor fake means it is not found. Neither a start nor an
    // autostart entry follows, even with StartWithBrowser on.
    f.monitor.SetProgram(QString());
    f.Make();
    f.options->Apply();
    EXPECT_TRUE(f.monitor.Starts().isEmpty());
    EXPECT_FALSE(f.autostart.Exists(QStringLiteral("TesselMonitor")));
}

TEST(MainWindow, PortableModeLeavesAutostartAlone) {
    WindowFixture f;
    // The options sheet is replaced before Make so that the window is built around the portable
    // one.
    f.options = std::make_unique<COptionsSheet>(*f.store, /*portable=*/true);
    f.store->WriteInt(kSettings, QStringLiteral("StartWithWindows"), 1);
    f.Make();
    // The flag is set directly as well as stored, so the result does not hinge on reading the
    // setting. In portable mode, Apply still writes no entry.
    f.options->StartWithWindows = true;
    f.options->Apply();
    EXPECT_FALSE(f.autostart.Exists(QStringLiteral("Tessel")));
}

TEST(MainWindow, TimersFollowTheSettings) {
    WindowFixture f;
    f.store->WriteInt(kSettings, QStringLiteral("AutoSave"), 1);
    f.store->WriteInt(kSettings, QStringLiteral("AutoSaveMins"), 7);
    f.store->WriteInt(kSettings, QStringLiteral("ExitOnIdle"), 1);
    CMainWindow& w = f.Make();
    f.options->Apply();
    EXPECT_TRUE(w.Timer(CMainWindow::kAutoSaveTimer)->isActive());
    // AutoSaveMins is in minutes, so 7 gives an interval of 7 * 60000 = 420000 ms.
    EXPECT_EQ(w.Timer(CMainWindow::kAutoSaveTimer)->interval(), 7 * 60000);
    // The idle interval comes from no setting here: it is 300000 ms, five minutes.
    EXPECT_EQ(w.Timer(CMainWindow::kIdleTimer)->interval(), 300000);
    // Turning both off and applying again must stop the running timers, not just leave them as
    // they were.
    f.options->AutoSave = false;
    f.options->ExitOnIdle = false;
    f.options->Apply();
    EXPECT_FALSE(w.Timer(CMainWindow::kAutoSaveTimer)->isActive());
    EXPECT_FALSE(w.Timer(CMainWindow::kIdleTimer)->isActive());
}

TEST(MainWindow, IdleTimerExitsOnlyAfterFiveMinutesWithoutInput) {
    struct Case {
        // The idle time the fake reports in milliseconds; nullopt is no reading at all.
        std::optional<quint32> idle;
        bool exits;
    } cases[] = {{std::nullopt, false}, {299999, false}, {300000, false}, {300001, true}};
    for (const Case& c : cases) {
        // Each case gets its own fixture, since an exit leaves the window hidden.
        WindowFixture f;
        CMainWindow& w = f.Make();
        w.show();
        f.idle.Set(c.idle);
        // OnIdleTimer is called directly so the test does not wait for the timer.
        w.OnIdleTimer();
        Settle();
        EXPECT_EQ(!w.isVisible(), c.exits) << c.idle.value_or(0);
    }
}

TEST(MainWindow, IdleTimerWaitsForAnOperationUnderWayInAModalDialog) {
    // An import adding its bookmarks shows a modal progress dialog and serves the window's
    // timers meanwhile: the idle exit must not close the document under it.
    WindowFixture f;
    CMainWindow& w = f.Make();
    w.show();
    // 600000 ms is well past the five-minute limit, so only the open modal dialog holds the exit
    // back.
    f.idle.Set(600000);
    auto* busy = new QProgressDialog(&w);
    busy->setWindowModality(Qt::WindowModal);
    busy->show();
    Settle();
    w.OnIdleTimer();
    Settle();
    EXPECT_TRUE(w.isVisible());
    // Deleting the dialog ends the modal state, so the next tick exits with the same idle time.
    delete busy;
    w.OnIdleTimer();
    Settle();
    EXPECT_FALSE(w.isVisible());
}

TEST(MainWindow, ExitAsksToSaveAChangedNewFile) {
    // SaveOnExit saves without asking only a document that has a path.
    struct Case {
        PromptAnswer answer;
        // The file name the fake chooser returns for the save. It is nullopt for No and Cancel,
        // which queue no chooser answer.
        std::optional<QString> savedAs;
        bool closes;
    } cases[] = {
        {PromptAnswer::Yes, QStringLiteral("saved.tsb"), true},
        {PromptAnswer::No, std::nullopt, true},
        {PromptAnswer::Cancel, std::nullopt, false},
    };
    for (const Case& c : cases) {
        WindowFixture f;
        CMainWindow& w = f.Make();
        w.show();
        // A new document has no path, so marking it modified is enough to raise the question on
        // Exit.
        f.doc->SetModified(true);
        f.prompter.Then(c.answer);
        QString target;
        if (c.savedAs) {
            target = f.dir.filePath(*c.savedAs);
            // files.answers queues the path that the fake file chooser gives back when the save
            // asks where to write.
            f.files.answers.push_back(target);
        }
        // Exit returns whether the window closed. Yes saves and closes, No closes without saving,
        // and Cancel keeps it open.
        EXPECT_EQ(w.Exit(), c.closes);
        ASSERT_EQ(f.prompter.asked.size(), 1u);
        // The question names Untitled since the document has no path.
        EXPECT_EQ(f.prompter.asked[0].text, QStringLiteral("Save changes to Untitled?"));
        EXPECT_EQ(f.prompter.asked[0].buttons, PromptButtons::YesNoCancel);
        EXPECT_EQ(w.isVisible(), !c.closes);
        if (c.savedAs) {
            EXPECT_TRUE(QFile::exists(target));
        }
    }
}

TEST(MainWindow, OutsideChangeAsksToReload) {
    for (const PromptAnswer answer : {PromptAnswer::Yes, PromptAnswer::No}) {
        WindowFixture f;
        // WatchDoc turns on watching. The test saves and opens a real file and runs Apply before
        // asserting that watching is on.
        f.store->WriteInt(kSettings, QStringLiteral("WatchDoc"), 1);
        CMainWindow& w = f.Make();
        const QString path = f.dir.filePath(QStringLiteral("watched.tsb"));
        ASSERT_TRUE(f.doc->SaveFile(path));
        ASSERT_TRUE(w.Features().Documents->OpenFile(path));
        f.options->Apply();
        ASSERT_TRUE(f.doc->IsWatching());
        // Another program writes a file with one more folder.
        {
            CBookmarkDocument other;
            other.NewFile();
            other.FirstRoot()->AddFolder(new CFolder(QStringLiteral("From outside")));
            QString error;
            // The wait exceeds one second so the file gets a new modification time even where
            // timestamps only count whole seconds.
            QTest::qWait(1100); // a new modification time
            ASSERT_TRUE(other.WriteFile(path, 1, error)) << error.toStdString();
        }
        f.prompter.Then(answer);
        // The change is noticed asynchronously, so the test polls for up to five seconds until the
        // question is asked.
        QTRY_VERIFY_WITH_TIMEOUT(!f.prompter.asked.empty(), 5000);
        EXPECT_EQ(f.prompter.asked[0].messageId, 261);
        EXPECT_TRUE(f.prompter.asked[0].text.startsWith(path));
        // The folder added outside is present only when Yes reloaded the file; No keeps the
        // document in memory.
        const bool reloaded = f.doc->FirstRoot()->FindSubfolder(QStringLiteral("From outside"));
        EXPECT_EQ(reloaded, answer == PromptAnswer::Yes);
    }
}

TEST(MainWindow, TitleShowsThePathOrUntitledAndOpenedFilesEnterTheRecentList) {
    WindowFixture f;
    CMainWindow& w = f.Make();
    // A document without a path shows as Untitled before the application name.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Untitled - Tessel"));
    const QString path = f.dir.filePath(QStringLiteral("a.tsb"));
    ASSERT_TRUE(f.doc->SaveFile(path));
    ASSERT_TRUE(w.Features().Documents->OpenFile(path));
    EXPECT_EQ(w.windowTitle(), path + QStringLiteral(" - Tessel"));
    // Opening writes the path into the first slot of the Recent File List section and adds one
    // menu action whose text ends with it.
    EXPECT_EQ(f.store->GetText(QStringLiteral("Recent File List"), QStringLiteral("File1")), path);
    ASSERT_EQ(w.Features().Documents->RecentActions().size(), 1);
    EXPECT_TRUE(w.Features().Documents->RecentActions()[0]->text().endsWith(path));
    // A file that cannot be read leaves the open file open and the recent list as it was.
    const QString bad = f.dir.filePath(QStringLiteral("bad.tsb"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a bookmark file");
    file.close();
    // Whatever it asks (the upgrade of an old file, or the error) is answered Cancel.
    f.prompter.Then(PromptAnswer::Cancel);
    f.prompter.Then(PromptAnswer::Cancel);
    EXPECT_FALSE(w.Features().Documents->OpenFile(bad));
    // Leftover answers are cleared so none is used by a later question.
    f.prompter.answers.clear();
    EXPECT_EQ(w.windowTitle(), path + QStringLiteral(" - Tessel"));
    // The failed open keeps the document's path and root as they were.
    EXPECT_EQ(f.doc->PathName(), path);
    ASSERT_NE(f.doc->FirstRoot(), nullptr);
    EXPECT_EQ(f.store->GetText(QStringLiteral("Recent File List"), QStringLiteral("File1")), path);
    EXPECT_EQ(w.Features().Documents->RecentActions().size(), 1);
}

TEST(MainWindow, ToolbarCustomizeResetAsksYesNoCancel) {
    // The layout the dialog opens with. Each case appends the Options entry, so the edited layout
    // has one more entry before Reset.
    const QList<int> custom = {57603, -1, 32781};
    struct Case {
        PromptAnswer answer;
        QList<int> expected;
    } cases[] = {
        {PromptAnswer::Yes, ToolbarLayout::Default()},
        {PromptAnswer::No, custom},
        {PromptAnswer::Cancel, {57603, -1, 32781, 32772}},
    };
    for (const Case& c : cases) {
        WindowFixture f;
        CMainWindow& w = f.Make();
        CToolbarCustomizeDialog dlg(custom, w.Actions(), f.prompter, &w);
        // A change made in the dialog: Options added at the end.
        dlg.CurrentList()->setCurrentRow(dlg.CurrentList()->count() - 1);
        for (int row = 0; row < dlg.AvailableList()->count(); ++row) {
            QListWidgetItem* item = dlg.AvailableList()->item(row);
            // Only the Options item stays selected, so exactly one entry is added.
            item->setSelected(item->text() == QStringLiteral("Options"));
        }
        dlg.AddSelected();
        ASSERT_EQ(dlg.Layout(), (QList<int>{57603, -1, 32781, 32772}));
        f.prompter.Then(c.answer);
        // Reset asks Yes/No/Cancel. Yes restores ToolbarLayout::Default, No returns to the layout
        // the dialog opened with, and Cancel keeps the edit.
        dlg.Reset();
        EXPECT_EQ(f.prompter.asked.at(0).messageId, 131);
        EXPECT_EQ(dlg.Layout(), c.expected);
    }
}

TEST(MainWindow, CommandsWithoutHandlerAreDisabledAndMenusHoldTheActions) {
    WindowFixture f;
    CMainWindow& w = f.Make();
    // UpdateCommands sets each action's enabled state; actions without a handler are disabled.
    w.UpdateCommands();
    EXPECT_TRUE(w.Actions().ActionNamed(QStringLiteral("actionExit"))->isEnabled());
    EXPECT_TRUE(w.Actions().ActionNamed(QStringLiteral("actionFileSave"))->isEnabled());
    // Empty Deleted Bookmarks is enabled only with something in Deleted Bookmarks.
    QAction* empty = w.Actions().Action(33180);
    EXPECT_FALSE(empty->isEnabled());
    f.doc->Trash().AddBookmark(new CBookmark);
    w.UpdateCommands();
    EXPECT_TRUE(empty->isEnabled());
    // Execute returns true because the command ran. The trash is then empty and the action is
    // disabled again without another UpdateCommands.
    EXPECT_TRUE(w.Actions().Execute(33180));
    EXPECT_TRUE(f.doc->Trash().Bookmarks.isEmpty());
    EXPECT_FALSE(empty->isEnabled());

    QMenu* file = w.menuBar()->findChild<QMenu*>(QStringLiteral("menuFile"));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->actions().contains(w.Actions().Action(Cmd::Exit)));
    // The tray menu: Open Tessel is its default item.
    EXPECT_EQ(w.TrayMenu()->defaultAction(), w.Actions().Action(Cmd::OpenTessel));
    // The tray menu holds eight actions, with the open command as its default.
    EXPECT_EQ(w.TrayMenu()->actions().size(), 8);
}

// A command has one handler: a second one for the same number is a programming error. Debug
// builds stop at it; others refuse it and keep the first, so that the window does not depend on
// which part registered last.
TEST(MainWindow, ASecondHandlerForOneCommandIsRefused) {
    QWidget window;
    // A bare collection on a plain widget checks the handler rules without the rest of the window.
    CActionCollection actions(&window);
    QStringList ran;
    ASSERT_TRUE(actions.SetHandler(Cmd::BookmarkBar, [&] { ran << QStringLiteral("first"); }));
#ifdef QT_NO_DEBUG
    EXPECT_FALSE(actions.SetHandler(Cmd::BookmarkBar, [&] { ran << QStringLiteral("second"); }));
#else
    EXPECT_DEATH(actions.SetHandler(Cmd::BookmarkBar, [] {}), "second handler");
#endif
    // Either way, the first handler is the one that runs.
    EXPECT_TRUE(actions.Execute(Cmd::BookmarkBar));
    EXPECT_EQ(ran, QStringList{QStringLiteral("first")});
    // RemoveHandler frees the number for another handler.
    actions.RemoveHandler(Cmd::BookmarkBar);
    // With no handler left, Execute returns false.
    EXPECT_FALSE(actions.Execute(Cmd::BookmarkBar));
    EXPECT_TRUE(actions.SetHandler(Cmd::BookmarkBar, [&] { ran << QStringLiteral("third"); }));
    EXPECT_TRUE(actions.Execute(Cmd::BookmarkBar));
    EXPECT_EQ(ran.last(), QStringLiteral("third"));
    // A number that is no command takes no handler.
    EXPECT_FALSE(actions.SetHandler(1, [] {}));
}

// The assembled window registers every command once (the two panes share theirs through the
// pane router).
TEST(MainWindow, TheAssembledWindowClaimsNoCommandTwice) {
    // QtMessageHandler is a plain function pointer, so the lambda cannot capture, and the list it
    // fills must be static.
    static QStringList refused;
    refused.clear();
    // Only critical messages saying a command has a handler already are kept. All other messages
    // are dropped while this handler is installed.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg && text.contains(QStringLiteral("has a handler already")))
                refused << text;
        });
    {
        // The fixture lives in its own scope so that the window is built and torn down before the
        // previous handler is restored.
        WindowFixture f;
        f.Make();
    }
    // Restoring the previous handler hands later tests' messages back to it.
    qInstallMessageHandler(previous);
    EXPECT_EQ(refused, QStringList{});
}

TEST(MainWindow, KeepVisibleAndAlwaysOnTopMakeTheWindowTopmost) {
    WindowFixture f;
    CMainWindow& w = f.Make();
    w.show();
    f.options->Apply();
    // After Apply with default settings, the window is not topmost.
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    // The command toggles KeepWindowVisible and the stay-on-top flag. Changing window flags hides
    // a widget in Qt, so the visibility check below matters.
    w.Actions().Action(32777)->trigger();
    EXPECT_TRUE(f.options->KeepWindowVisible);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w.Actions().Action(32777)->isChecked());
    EXPECT_TRUE(w.isVisible());
    w.Actions().Action(32777)->trigger();
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(MainWindow, PaneCommandsGoToThePaneWithTheFocus) {
    WindowFixture f;
    CMainWindow& w = f.Make();
    w.show();
    QApplication::setActiveWindow(&w);
    // The router follows keyboard focus, and focus needs an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    constexpr int kCopy = 57634;
    constexpr int kRenameOnlyInTree = 32918; // folder properties: the list has no handler
    QStringList ran;
    CPaneCommandRouter& router = w.PaneCommands();
    // Handlers are registered per pane under one command number, and the router sends each Execute
    // to the active pane's handler.
    router.SetHandler(w.FolderTree(), kCopy, [&] { ran << QStringLiteral("tree"); });
    router.SetHandler(w.ListView(), kCopy, [&] { ran << QStringLiteral("list"); });
    router.SetHandler(w.FolderTree(), kRenameOnlyInTree, [&] { ran << QStringLiteral("rename"); });

    w.ListView()->setFocus();
    Settle();
    EXPECT_EQ(router.ActivePane(), w.ListView());
    EXPECT_TRUE(w.Actions().Execute(kCopy));
    // With the list active, the tree-only command finds no handler and Execute returns false.
    EXPECT_FALSE(w.Actions().Execute(kRenameOnlyInTree));

    w.FolderTree()->setFocus();
    Settle();
    EXPECT_EQ(router.ActivePane(), w.FolderTree());
    EXPECT_TRUE(w.Actions().Execute(kCopy));
    EXPECT_TRUE(w.Actions().Execute(kRenameOnlyInTree));

    // The focus in the find bar leaves the tree active.
    w.FindBar()->FocusBox();
    Settle();
    EXPECT_EQ(router.ActivePane(), w.FolderTree());
    w.ListView()->setFocus();
    Settle();
    w.Actions().UpdateAll();
    // After focus returns to the list, UpdateAll disables the command only the tree handles.
    EXPECT_FALSE(w.Actions().Action(kRenameOnlyInTree)->isEnabled());
    // Each run is logged once, in order: the list's copy, the tree's copy, then the tree's rename.
    EXPECT_EQ(ran, (QStringList{QStringLiteral("list"), QStringLiteral("tree"),
                                QStringLiteral("rename")}));
}

// A folder of bookmarks whose names are megabytes long shows like any other: the list, the tree,
// the info bar and the bookmark bar lay out only what they can show. The bound is no speed goal:
// laying the names out whole took the window minutes.
TEST(MainWindow, AFolderOfGiantNamesShowsWithoutFreezingTheWindow) {
    WindowFixture f;
    CMainWindow& w = f.Make();
    w.resize(1000, 700);
    w.show();
    // The folder name is 1,048,576 characters long, and each of the ten bookmark names below is
    // 4,194,304 characters long.
    CFolder* giants = new CFolder(QStringLiteral("Giants ") + QString(1 << 20, u'g'));
    f.doc->CurrentFolder()->AddFolder(giants);
    for (int i = 0; i < 10; ++i)
        giants->AddBookmark(new CBookmark(QStringLiteral("https://giant.example/%1").arg(i),
                                          QString::number(i) + QString(4 << 20, u'w')));
    QElapsedTimer clock;
    clock.start();
    // Selecting the folder fills the list, and grab forces a full paint, so layout in all panes
    // and bars is inside the timed span.
    w.FolderTree()->SelectFolder(giants);
    QApplication::processEvents();
    w.grab();
    EXPECT_EQ(w.ListView()->FirstSelectedBookmark(), giants->Bookmarks.first());
    // The five-second bound covers selecting, event processing and painting together.
    EXPECT_LT(clock.elapsed(), 5000);
}

// While the automatic saves fail, the status bar says so; a save that succeeds clears it.
TEST(MainWindow, TheStatusBarShowsAFailingAutomaticSaveUntilASaveSucceeds) {
    WindowFixture f;
    CMainWindow& w = f.Make();
    w.show();
    // The label is found by object name and starts hidden while nothing has failed.
    auto* state = w.findChild<QLabel*>(QStringLiteral("saveStatus"));
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->isHidden());
    const QString path = f.dir.filePath(QStringLiteral("status.tsb"));
    QString error;
    // The file is written and given as the document's path so that an automatic save has a target.
    ASSERT_TRUE(f.doc->WriteFile(path, 1, error));
    f.doc->SetPathName(path);
    f.doc->SetModified();
    // The document is marked modified first so that PrepareAutoSave yields a pending save.
    std::optional<CBookmarkDocument::CPendingSave> pending = f.doc->PrepareAutoSave();
    ASSERT_TRUE(pending);
    // An Ok answer is queued for any message the failed finish raises.
    f.prompter.Then(PromptAnswer::Ok);
    // Passing false reports the save as failed with the given error text. UpdateTitle then
    // refreshes the status label.
    f.doc->FinishAutoSave(*pending, false, QStringLiteral("No space left on device"));
    w.UpdateTitle();
    EXPECT_FALSE(state->isHidden());
    EXPECT_EQ(
        state->text(),
        QStringLiteral("Not saved, retrying: Cannot save %1: No space left on device.").arg(path));
    // A regular save that succeeds clears the failure, and the next UpdateTitle hides the label.
    ASSERT_TRUE(f.doc->SaveFile(path));
    w.UpdateTitle();
    EXPECT_TRUE(state->isHidden());
}

} // namespace

namespace {

// Returns a marker when the label is missing, so a comparison fails with readable output instead
// of dereferencing null.
QString FolderStatusText(const CMainWindow& w) {
    const auto* label = w.findChild<QLabel*>(QStringLiteral("folderStatus"));
    return label ? label->text() : QStringLiteral("<no label>");
}

// After a file opens from the recent list (a menu entry, with the tree holding the keyboard
// focus), the tree selects the file's current folder, the list shows it and the status bar
// counts its bookmarks: the three agree without a click, whatever was selected before
// (Deleted Bookmarks and Search Results belong to every document).
TEST(MainWindow, AfterOpeningARecentFileTreeListAndStatusBarAgree) {
    // Each starting selection gets its own fixture and document.
    for (const char* before : {"Travel", "Deleted Bookmarks", "Search Results", "My Bookmarks"}) {
        SCOPED_TRACE(before);
        WindowFixture f;
        CMainWindow& w = f.Make();
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QApplication::setActiveWindow(&w);
        // Travel is added under the first folder of the first root. A bookmark goes into the trash
        // so that Deleted Bookmarks is not empty.
        CFolder* mine = f.doc->FirstRoot()->Folders.first();
        auto* travel = new CFolder(QStringLiteral("Travel"));
        mine->AddFolder(travel);
        for (const char* name : {"a", "b", "c"})
            travel->AddBookmark(
                new CBookmark(QStringLiteral("http://%1.example/").arg(QLatin1String(name)),
                              QString::fromLatin1(name)));
        f.doc->Trash().AddBookmark(
            new CBookmark(QStringLiteral("http://gone.example/"), QStringLiteral("gone")));
        // Travel is selected before saving, so it is stored as the file's current folder.
        ASSERT_TRUE(w.FolderTree()->SelectFolder(travel));
        const QString path = f.dir.filePath(QStringLiteral("travel.tsb"));
        ASSERT_TRUE(f.doc->SaveFile(path));
        CDocumentCommands* commands = w.Features().Documents;
        ASSERT_TRUE(commands->OpenFile(path)); // enters the recent list
        // Picks the folder to select before the reopen. It is looked up from the document afresh
        // rather than reusing the travel pointer from before the open.
        CFolder* shownBefore =
            QLatin1String(before) == QLatin1String("Deleted Bookmarks") ? &f.doc->Trash()
            : QLatin1String(before) == QLatin1String("Search Results")  ? &f.doc->SearchResults()
            : QLatin1String(before) == QLatin1String("Travel")
                ? f.doc->FirstRoot()->Folders.first()->Folders.first()
                : f.doc->FirstRoot()->Folders.first();
        ASSERT_TRUE(w.FolderTree()->SelectFolder(shownBefore));
        f.doc->SetModified(false); // no save question before the open
        // The tree holds the focus, as when the user opens the menu from it.
        w.FolderTree()->setFocus();
        Settle();

        // value(0) yields null when the list is empty, and the assert turns that into a failure.
        QAction* entry = commands->RecentActions().value(0);
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        Settle();

        CFolder* current = f.doc->CurrentFolder();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->Name, QStringLiteral("Travel"));
        EXPECT_EQ(w.FolderTree()->SelectedFolder(), current);
        EXPECT_EQ(w.ListView()->Folder(), current);
        // The three bookmarks a, b and c give three rows and the count in the status text.
        EXPECT_EQ(w.ListView()->model()->rowCount(), 3);
        EXPECT_EQ(FolderStatusText(w), QStringLiteral("Travel contains 3 bookmarks"));
    }
}

// The exchange menus name what the files are on this desktop.
TEST(MainWindow, ExchangeEntriesNameTheirFiles) {
    WindowFixture f;
    CMainWindow& w = f.Make();
    // Several commands share one label, so each is checked by its number.
    const std::pair<int, const char*> entries[] = {
        {32784, "&Folder of Windows Internet Shortcuts (.url)..."},
        {32831, "&Folder of Windows Internet Shortcuts (.url)..."},
        {32920, "&Folder of Windows Internet Shortcuts (.url)..."},
        {33183, "&Folder of Windows Internet Shortcuts (.url)..."},
        {Cmd::ImportOpera, "&Opera 12 bookmarks (.adr)..."},
        {Cmd::ImportOperaHere, "&Opera 12 bookmarks (.adr)..."},
        {33418, "Tessel &exchange file (.tpf)..."},
        {33419, "Tessel &exchange file (.tpf)..."},
        {33420, "Tessel &exchange file (.tpf)..."},
        {33421, "Tessel &exchange file (.tpf)..."},
    };
    // A missing action fails with its number in the message rather than crashing on null.
    for (const auto& [id, text] : entries) {
        QAction* action = w.Actions().Action(id);
        ASSERT_NE(action, nullptr) << id;
        EXPECT_EQ(action->text(), QString::fromLatin1(text)) << id;
    }
    // The file choosers say the same.
    const std::pair<FileFilters::Id, const char*> filters[] = {
        {FileFilters::Id::Tpf, "Tessel exchange files (*.tpf)"},
        {FileFilters::Id::Opera, "Opera 12 bookmarks (*.adr)"},
    };
    for (const auto& [id, text] : filters)
        EXPECT_EQ(FileFilters::Filter(id), QString::fromLatin1(text));
}

} // namespace
