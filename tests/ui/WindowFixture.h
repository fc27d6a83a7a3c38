#pragma once

#include "app/IniSettingsStore.h"
#include "app/OptionsSheet.h"
#include "app/RecentFileList.h"
#include "platform/DesktopFakes.h"
#include "platform/SessionFakes.h"
#include "store/BookmarkDocument.h"
#include "support/FakeKeySink.h"
#include "support/Fakes.h"
#include "ui/DocumentCommands.h"
#include "ui/MainWindow.h"

#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <vector>

// A main window on a new document, with a settings file in a temporary folder and fakes for
// every desktop service.
struct WindowFixture {
    explicit WindowFixture(bool trayAvailable = true) {
        store = std::make_unique<CIniSettingsStore>(dir.filePath(QStringLiteral("settings.ini")));
        options = std::make_unique<COptionsSheet>(*store, false);
        // A cheap key derivation for the modern protection, as if this machine had been tuned
        // to it (tuning would take a second and 64 MiB in every test).
        store->WriteInt(QStringLiteral("Protection"), QStringLiteral("KdfPasses"), 1);
        store->WriteInt(QStringLiteral("Protection"), QStringLiteral("KdfMemoryKiB"), 256);
        trayOk = trayAvailable;
    }

    // Loads the settings as stored now and makes the window (not shown).
    CMainWindow& Make() {
        options->Load();
        CDocumentServices ds;
        ds.Prompter = &prompter;
        ds.Files = &files;
        ds.Options = options.get();
        doc = std::make_unique<CBookmarkDocument>(ds);
        doc->NewFile();
        CMainWindowServices s;
        s.Store = store.get();
        s.Options = options.get();
        s.Prompter = &prompter;
        s.Files = &files;
        s.HotKeys = &hotKeys;
        s.Idle = &idle;
        s.Autostart = &autostart;
        s.Monitor = &monitor;
        s.TrayAvailable = [this] { return trayOk; };
        s.ProgramPath = QStringLiteral("/opt/tessel/tesselbox");
        s.TypePasswordField = [this](int id) { typed.push_back(id); };
        s.Keys = &keys;
        s.ScreenSaver = &screenSaver;
        s.Sleep = &sleep;
        s.BrowserPages = browserPages;
        s.KeyboardFocus = keyboardFocus;
        s.OpenUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return openSucceeds;
        };
        s.ProgramFolder = programFolder;
        s.SiteIcons = siteIcons;
        // The list of a window made before goes with that window.
        auto newRecent = std::make_unique<CRecentFileList>(*store, nullptr);
        s.RecentFiles = newRecent.get();
        frame = std::make_unique<CMainWindow>(*doc, s);
        recent = std::move(newRecent);
        options->SetApplyHook(frame.get());
        return *frame;
    }

    ~WindowFixture() {
        if (options)
            options->SetApplyHook(nullptr);
        frame.reset();
        doc.reset();
    }

    QTemporaryDir dir;
    std::unique_ptr<CIniSettingsStore> store;
    std::unique_ptr<COptionsSheet> options;
    ScriptedPrompter prompter;
    ScriptedFileChooser files;
    CFakeHotKeys hotKeys;
    CFakeIdleTime idle;
    CFakeAutostart autostart;
    CFakeBrowserMonitorControl monitor;
    CFakeKeySink keys;
    CFakeScreenSaverState screenSaver;
    CFakeSleepNotifier sleep;
    bool trayOk = true;
    // Set before Make when a test needs them.
    IBrowserPageSource* browserPages = nullptr;
    IKeyboardFocusSource* keyboardFocus = nullptr;
    CSiteIcons* siteIcons = nullptr;
    std::vector<int> typed;
    // What the window asked the desktop to show, and whether the desktop could.
    std::vector<QUrl> opened;
    bool openSucceeds = true;
    // The program's folder as the window sees it (the user guide is looked for there).
    QString programFolder;
    std::unique_ptr<CBookmarkDocument> doc;
    std::unique_ptr<CRecentFileList> recent;
    std::unique_ptr<CMainWindow> frame;
};
