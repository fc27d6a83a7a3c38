// Start-up of the program in one process: the order of its steps, the file named on the
// command line, the most recent file, the first-run wizard and the hot key migration.

#include "WindowFixture.h"

#include "app/RecentFileList.h"
#include "common/CommandIds.h"
#include "store/BookmarkDocument.h"
#include "store/HighlightManager.h"
#include "support/FakeKeySink.h"
#include "ui/TesselApp.h"
#include "ui/commands/ActionCollection.h"

#include <QApplication>
#include <QFontDatabase>
#include <gtest/gtest.h>

namespace {

// This section holds the first-run mark, the splash flag and the hot keys that these tests read
// and write.
const QString kSettings = QStringLiteral("Settings");

// One run of the program's start-up with fakes for the desktop.
struct StartUp {
    // The folder lives as long as the fixture, so the settings file and the bookmark files persist
    // across several Runs in one test.
    QTemporaryDir dir;
    QString settingsFile = dir.filePath(QStringLiteral("settings.ini"));
    // These point at the fakes moved into the last Run's services, and each Run replaces them.
    ScriptedPrompter* prompter = nullptr;
    CFakeHotKeys* hotKeys = nullptr;
    CFakeKeySink* keys = nullptr;
    int optionsShown = 0;
    QStringList trace;
    int wizardRuns = 0;
    bool withWizard = true;

    // Each Run builds a new app over the same settings file. When scripted is false, the prompter
    // answers OK to every ask. When true, answer1 is queued as its only answer.
    std::unique_ptr<CTesselApp> Run(const QStringList& args, PromptAnswer answer1 = {},
                                    bool scripted = false) {
        auto app = std::make_unique<CTesselApp>();
        app->ParseCommandLine(args, dir.path());
        CAppServices s;
        s.Store = std::make_unique<CIniSettingsStore>(settingsFile);
        auto p = std::make_unique<ScriptedPrompter>();
        p->answerOkWhenEmpty = !scripted;
        if (scripted)
            p->Then(answer1);
        prompter = p.get();
        s.Prompter = std::move(p);
        s.Files = std::make_unique<ScriptedFileChooser>();
        s.Passwords = std::make_unique<ScriptedPasswordProvider>();
        auto h = std::make_unique<CFakeHotKeys>();
        hotKeys = h.get();
        s.HotKeys = std::move(h);
        s.Idle = std::make_unique<CFakeIdleTime>();
        s.Autostart = std::make_unique<CFakeAutostart>();
        s.Monitor = std::make_unique<CFakeBrowserMonitorControl>();
        auto k = std::make_unique<CFakeKeySink>();
        keys = k.get();
        s.Keys = std::move(k);
        s.TrayAvailable = [] { return false; };
        // Counts each request for the Options dialog. Returning false reports it as not confirmed.
        s.ShowOptions = [this](CMainWindow&) {
            ++optionsShown;
            return false;
        };
        s.ListenForInstances = false;
        // Records the names of the start-up steps in the order the app reports them.
        s.Trace = [this](const QString& step) { trace << step; };
        if (withWizard)
            s.SetupWizard = [this](CMainWindow&) { ++wizardRuns; };
        // Cleared so that the trace holds only this run's steps.
        trace.clear();
        EXPECT_TRUE(app->InitInstance(std::move(s)));
        return app;
    }

    // Writes a bookmark file with one extra folder and returns its path.
    QString MakeFile(const QString& name, const QString& folder) {
        CBookmarkDocument doc;
        doc.NewFile();
        // The extra folder lets a test tell which file was opened, using FindSubfolder.
        doc.FirstRoot()->AddFolder(new CFolder(folder));
        const QString path = dir.filePath(name);
        QString error;
        EXPECT_TRUE(doc.WriteFile(path, 1, error));
        return path;
    }

    // Each call gives a new store over the same file. It reads what the last run saved and writes
    // what the next Run will read.
    std::unique_ptr<CIniSettingsStore> Store() const {
        return std::make_unique<CIniSettingsStore>(settingsFile);
    }
};

TEST(AppStartup, NamedFileIsOpenedBeforeTheWizardAndTheRecentFileIsNot) {
    StartUp s;
    const QString recent = s.MakeFile(QStringLiteral("recent.tsb"), QStringLiteral("Recent"));
    s.Store()->WriteText(QStringLiteral("Recent File List"), QStringLiteral("File1"), recent);
    const QString named = s.MakeFile(QStringLiteral("named.tsb"), QStringLiteral("Named"));
    s.Store()->WriteInt(kSettings, QStringLiteral("Splash"), 0);
    auto app = s.Run({named});
    // The named file opens after the frame and before the wizard. No "recent:" step appears
    // because a file was named.
    EXPECT_EQ(s.trace, (QStringList{QStringLiteral("settings"), QStringLiteral("frame"),
                                    QStringLiteral("open:") + named, QStringLiteral("wizard"),
                                    QStringLiteral("apply"), QStringLiteral("commandline"),
                                    QStringLiteral("saved")}));
    ASSERT_NE(app->Document()->FirstRoot(), nullptr);
    EXPECT_NE(app->Document()->FirstRoot()->FindSubfolder(QStringLiteral("Named")), nullptr);
    EXPECT_EQ(app->Document()->PathName(), named);
    // The opened file is now the most recent one.
    EXPECT_EQ(s.Store()->GetText(QStringLiteral("Recent File List"), QStringLiteral("File1")),
              named);
    // After the wizard has run, the first-run mark is off.
    EXPECT_EQ(app->Options().SetupWiz, false);
    app->MainWindow()->Exit();
}

TEST(AppStartup, MostRecentFileOpensWhenNoneIsNamed) {
    StartUp s;
    const QString recent = s.MakeFile(QStringLiteral("recent.tsb"), QStringLiteral("Recent"));
    s.Store()->WriteText(QStringLiteral("Recent File List"), QStringLiteral("File1"), recent);
    auto app = s.Run({});
    // With no file named, the first entry of the recent list opens, and no message is shown.
    EXPECT_TRUE(s.trace.contains(QStringLiteral("recent:") + recent));
    EXPECT_NE(app->Document()->FirstRoot()->FindSubfolder(QStringLiteral("Recent")), nullptr);
    EXPECT_TRUE(s.prompter->asked.empty());
    app->MainWindow()->Exit();
}

TEST(AppStartup, MissingRecentFileIsReportedAndANewDocumentIsOpen) {
    StartUp s;
    const QString gone = s.dir.filePath(QStringLiteral("gone.tsb"));
    s.Store()->WriteText(QStringLiteral("Recent File List"), QStringLiteral("File1"), gone);
    // The scripted Ok answers the single message about the file that failed to open. The app then
    // keeps a new, unnamed document.
    auto app = s.Run({}, PromptAnswer::Ok, /*scripted=*/true);
    ASSERT_EQ(s.prompter->asked.size(), 1u);
    EXPECT_EQ(s.prompter->asked[0].messageId, 284);
    EXPECT_EQ(s.prompter->asked[0].text,
              QStringLiteral("The bookmark file '%1' failed to automatically open at startup.")
                  .arg(gone));
    ASSERT_NE(app->Document()->FirstRoot(), nullptr);
    EXPECT_TRUE(app->Document()->PathName().isEmpty());
    app->MainWindow()->Exit();
}

TEST(AppStartup, SetupWizardRunsOnceEvenWhenCancelled) {
    StartUp s;
    {
        auto app = s.Run({});
        EXPECT_EQ(s.wizardRuns, 1);
        app->MainWindow()->Exit();
        // ExitInstance stores the first-run mark as 0 even though the fake wizard did nothing. The
        // second Run therefore does not call the wizard.
        app->ExitInstance(0);
    }
    EXPECT_EQ(s.Store()->GetInt(kSettings, QStringLiteral("SetupWiz"), 1), 0);
    auto again = s.Run({});
    EXPECT_EQ(s.wizardRuns, 1);
    again->MainWindow()->Exit();
}

TEST(AppStartup, OptionsWithTheWKeyHeldRunsTheWizardAgain) {
    StartUp s;
    auto app = s.Run({});
    ASSERT_EQ(s.wizardRuns, 1);
    // The cases run in order on one window, so the expected counts accumulate from one case to the
    // next.
    struct Case {
        const char* name;
        QString held;
        int wizardRuns;
        int optionsShown;
    };
    const Case cases[] = {
        {"nothing held: the Options dialog", QString(), 1, 1},
        {"another letter held: the Options dialog", QStringLiteral("q"), 1, 2},
        {"W held: the wizard, not the dialog", QStringLiteral("w"), 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets which letters the fake key sink reports as held while the Options command runs.
        s.keys->heldLetters = c.held;
        app->MainWindow()->Actions().Execute(Cmd::Options);
        EXPECT_EQ(s.wizardRuns, c.wizardRuns);
        EXPECT_EQ(s.optionsShown, c.optionsShown);
    }
    app->MainWindow()->Exit();
}

TEST(AppStartup, WithoutAWizardTheFirstRunMarkStays) {
    StartUp s;
    s.withWizard = false;
    auto app = s.Run({});
    app->MainWindow()->Exit();
    app->ExitInstance(0);
    // Without a wizard hook, the first-run mark stays 1 after exit, so a later run would still
    // offer the wizard.
    EXPECT_EQ(s.Store()->GetInt(kSettings, QStringLiteral("SetupWiz"), 1), 1);
}

TEST(AppStartup, HotKeysWithAltAreMigratedOnce) {
    StartUp s;
    s.Store()->WriteInt(kSettings, QStringLiteral("HKPwd"), 0x10071); // Alt+F2
    s.Store()->WriteInt(kSettings, QStringLiteral("SetupWiz"), 0);
    {
        // Even with No as the answer, the keys are registered with the values checked below, and
        // HKPwd is stored with its new value.
        auto app = s.Run({}, PromptAnswer::No, /*scripted=*/true);
        ASSERT_EQ(s.prompter->asked.size(), 1u);
        EXPECT_EQ(s.prompter->asked[0].messageId, 287);
        EXPECT_EQ(s.prompter->asked[0].buttons, PromptButtons::YesNo);
        EXPECT_EQ(s.hotKeys->Registered().at(Hotkey::User), 0x60070);
        EXPECT_EQ(s.hotKeys->Registered().at(Hotkey::Password), 0x60071);
        EXPECT_EQ(s.hotKeys->Registered().at(Hotkey::Custom), 0x60072);
        app->MainWindow()->Exit();
        app->ExitInstance(0);
    }
    EXPECT_EQ(s.Store()->GetInt(kSettings, QStringLiteral("HKPwd"), 0), 0x60071);
    // The second run asks nothing, which shows the migration happens only once.
    auto again = s.Run({}, PromptAnswer::Ok, /*scripted=*/false);
    EXPECT_TRUE(s.prompter->asked.empty());
    again->MainWindow()->Exit();
}

TEST(AppStartup, ExitSavesPlacementAndSettings) {
    StartUp s;
    s.Store()->WriteInt(kSettings, QStringLiteral("SetupWiz"), 0);
    auto app = s.Run({});
    app->MainWindow()->Exit();
    app->ExitInstance(0);
    const auto store = s.Store();
    // Exit writes the window placement and splitter state. These must be non-empty; their format
    // is not checked.
    EXPECT_FALSE(store->GetText(QStringLiteral("FrmWnd"), QStringLiteral("Rect")).isEmpty());
    EXPECT_FALSE(store->GetText(QStringLiteral("FrmWnd"), QStringLiteral("Split")).isEmpty());
    EXPECT_EQ(store->GetInt(QStringLiteral("FrmWnd"), QStringLiteral("BarsMask"), 0), 31);
    EXPECT_EQ(store->GetInt(kSettings, QStringLiteral("OptionsVer"), 0), 2);
}

// A new document's styles that name a face use the desktop's own fonts.
TEST(AppStartup, NewDocumentsHighlightFacesAreTheDesktopsFonts) {
    StartUp s;
    auto app = s.Run({});
    // NewFile builds the default highlight styles that are checked below.
    app->Document()->NewFile();
    const struct {
        int style;
        QFontDatabase::SystemFont font;
    } cases[] = {{7, QFontDatabase::FixedFont}, {12, QFontDatabase::GeneralFont}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        const CHighlightItem* style = app->Document()->Highlights().FindHighlight(c.style);
        ASSERT_NE(style, nullptr);
        EXPECT_TRUE(style->HasFontFace());
        EXPECT_EQ(style->FontFace, QFontDatabase::systemFont(c.font).family());
    }
    app->MainWindow()->Exit();
}

} // namespace
