// Choosing browsers (the picker, the Browser page of the options, the Browser Profile dialog)
// and opening bookmarks from the window in a stand-in browser that records its arguments.

#include "WindowFixture.h"
#include "browsers/BrowserFakes.h"
#include "programs/Waiting.h"

#include "app/PortablePathResolver.h"
#include "common/StringTable.h"
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "ui/browsers/BrowserCommands.h"
#include "ui/browsers/BrowserPicker.h"
#include "ui/browsers/BrowserProfileDialog.h"
#include "ui/browsers/SpawnLauncherHost.h"
#include "ui/commands/ActionCollection.h"
#include "ui/commands/PaneCommandRouter.h"
#include "ui/dialogs/OptionsBrowserPage.h"
#include "ui/dialogs/OptionsContext.h"
#include "ui/dialogs/OptionsDialog.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/BookmarkListModel.h"
#include "ui/panes/FolderTree.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Collects the picker's item texts in row order, so a whole list can be compared at once against
// an expected QStringList.
QStringList Names(const CBrowserPicker& picker) {
    QStringList names;
    for (int i = 0; i < picker.count(); ++i)
        names << picker.itemText(i);
    return names;
}

// ---------------------------------------------------------------------------------------------
// Picker

TEST(BrowserPicker, ListsObsoleteAndWindowsOnlyBrowsersOnlyWhenIncludedOrLocated) {
    // The plain list: the system default plus the eight browsers shown when obsolete ones are left
    // out and no extra browser has a stored location.
    const QStringList linux = {"<System default>", "Mozilla Firefox", "Google Chrome",  "Opera",
                               "Chromium",         "Brave",           "Microsoft Edge", "Vivaldi",
                               "LibreWolf"};
    // Each case sets whether obsolete browsers are included and which browser ids have stored
    // locations, then gives the names expected in picker order.
    const struct {
        const char* name;
        bool include;
        std::map<int, QString> locations;
        QStringList expected;
    } cases[] = {
        {"nothing located", false, {}, linux},
        {"located ones join in list order",
         false,
         {{6, "/usr/bin/seamonkey"}, {10, "/opt/safari"}, {7, ""}},
         {"<System default>", "Mozilla Firefox", "Google Chrome", "Opera", "Safari", "Mozilla",
          "Chromium", "Brave", "Microsoft Edge", "Vivaldi", "LibreWolf"}},
        {"whitespace is no location", false, {{1, "  "}}, linux},
        {"all included",
         true,
         {},
         {"<System default>", "Internet Explorer", "Mozilla Firefox", "Google Chrome", "Opera",
          "Safari", "Maxthon2", "Maxthon3", "Mozilla", "Netscape 7", "Netscape Browser 8",
          "NetCaptor", "Chromium", "Brave", "Microsoft Edge", "Vivaldi", "LibreWolf"}},
    };
    // Every case builds fresh values and a fresh picker; Attach reads UseObsoleteBrowsers and
    // BrowserPaths from the values and fills the list from them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        COptionsValues values;
        values.UseObsoleteBrowsers = c.include;
        values.BrowserPaths = c.locations;
        CBrowserPicker picker;
        picker.Attach(values);
        EXPECT_EQ(picker.IncludeObsolete(), c.include);
        EXPECT_EQ(Names(picker), c.expected);
        // Each item's data is a browser id, and its text must be that id's catalogue display name,
        // so text and id never drift apart after a fill.
        for (int i = 0; i < picker.count(); ++i)
            EXPECT_EQ(BrowserCatalogue::DisplayName(picker.itemData(i).toInt()),
                      picker.itemText(i));
    }
}

// A refill keeps the selected id only while that id is still listed; otherwise the selection
// becomes -1.
TEST(BrowserPicker, KeepsItsSelectionAcrossARefillWhileListed) {
    COptionsValues values;
    values.UseObsoleteBrowsers = true;
    CBrowserPicker picker;
    picker.Attach(values);
    // 15 is listed whether or not obsolete browsers are included, so it survives the refill below.
    picker.SelectId(15);
    EXPECT_EQ(picker.SelectedId(), 15);
    picker.SetIncludeObsolete(false);
    picker.Refill();
    EXPECT_EQ(picker.SelectedId(), 15);
    picker.SetIncludeObsolete(true);
    picker.Refill();
    // 10 has no location in these values, so it is listed only while obsolete browsers are
    // included, and the next refill drops it.
    picker.SelectId(10);
    picker.SetIncludeObsolete(false);
    picker.Refill();
    EXPECT_EQ(picker.SelectedId(), -1) << "Safari without a location is gone";
    // Selecting an id that is not listed leaves the selection as it was, here still -1.
    picker.SelectId(12);
    EXPECT_EQ(picker.SelectedId(), -1) << "12 is never listed";
}

// ---------------------------------------------------------------------------------------------
// Browser Profile dialog

class BrowserProfileTest : public testing::Test {
protected:
    // The prompter answers OK to any question the test has not scripted, and an empty file at
    // Browsers/vivaldi gives the dialog a location that names an existing file.
    BrowserProfileTest() {
        context.prompter = &prompter;
        prompter.answerOkWhenEmpty = true;
        QDir(dir.path()).mkpath(QStringLiteral("Browsers"));
        program = dir.filePath(QStringLiteral("Browsers/vivaldi"));
        QFile file(program);
        // Opening the file write-only creates it empty; it is closed when file goes out of scope
        // at the end of the constructor.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir;
    QString program;
    ScriptedPrompter prompter;
    // Holds the prompter and, in the portable test, the resolver and file chooser; all of them are
    // fixture members or locals that outlive the dialog.
    CBrowserProfileDialog::SContext context;
};

// A location that names no file is refused with message 138 and an OK button only; the text stays
// selected so it can be typed over, and an existing file is then accepted as typed.
TEST_F(BrowserProfileTest, OkRefusesALocationThatNamesNoFile) {
    CBrowserProfileDialog dialog(QStringLiteral("Vivaldi"), QStringLiteral("/nonexistent/vivaldi"),
                                 context);
    dialog.show();
    EXPECT_TRUE(dialog.findChild<QLineEdit*>(QStringLiteral("Name"))->isReadOnly());
    // It opens in the location, ready to be replaced.
    EXPECT_EQ(dialog.focusWidget(), dialog.LocationBox());
    EXPECT_EQ(dialog.LocationBox()->selectedText(), QStringLiteral("/nonexistent/vivaldi"));
    // accept() is refused here, so the dialog stays visible instead of closing.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].messageId, 138);
    EXPECT_EQ(prompter.asked[0].buttons, PromptButtons::Ok);
    EXPECT_EQ(dialog.LocationBox()->selectedText(), QStringLiteral("/nonexistent/vivaldi"));

    dialog.LocationBox()->setText(program);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Location(), program);
}

// An empty location stands for no location: it is accepted without any question.
TEST_F(BrowserProfileTest, AnEmptyLocationIsAccepted) {
    CBrowserProfileDialog dialog(QStringLiteral("Brave"), QString(), context);
    dialog.show();
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(prompter.asked.empty());
}

// In portable mode a chosen or typed absolute path is stored relative to the resolver's base
// folder, e.g. <dir>/Browsers/vivaldi becomes ./Browsers/vivaldi.
TEST_F(BrowserProfileTest, PortableModeStoresLocationsRelativeToTheProgramFolder) {
    CPortablePathResolver resolver(dir.path());
    ScriptedFileChooser chooser;
    // The scripted chooser hands out its queued answers in order; Browse consumes this one.
    chooser.answers.push_back(program);
    context.portable = true;
    context.resolver = &resolver;
    context.fileChooser = &chooser;
    CBrowserProfileDialog dialog(QStringLiteral("Vivaldi"), QString(), context);
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("Browse"))->click();
    EXPECT_EQ(dialog.LocationBox()->text(), QStringLiteral("./Browsers/vivaldi"));
    dialog.LocationBox()->setText(program); // typed in full: made relative by OK
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Location(), QStringLiteral("./Browsers/vivaldi"));
}

// ---------------------------------------------------------------------------------------------
// Browser page of the options

class BrowserPageTest : public testing::Test {
protected:
    BrowserPageTest() {
        context.prompter = &prompter;
        prompter.answerOkWhenEmpty = true;
    }

    // Reads the browser id kept in column 0 under Qt::UserRole of each top-level row, in row
    // order, so the rows can be checked against ListedIds.
    std::vector<int> RowIds(const COptionsBrowserPage& page) const {
        std::vector<int> ids;
        QTreeWidget* list = page.LocationList();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            ids.push_back(list->topLevelItem(i)->data(0, Qt::UserRole).toInt());
        return ids;
    }

    ScriptedPrompter prompter;
    COptionsDialogContext context;
    COptionsValues values;
};

// 8 is listed anyway, while 3 is listed only because it has a location; it appears in picker order
// after 4, giving ten rows with 8's location in column 1 of row 2.
TEST_F(BrowserPageTest, ListRowsFollowThePickerAndTheObsoleteBox) {
    values.BrowserPaths = {{8, "/opt/chrome"}, {3, "/opt/netscape7"}};
    COptionsDialog dialog(values, context);
    COptionsBrowserPage& page = *dialog.Browsers();
    EXPECT_EQ(RowIds(page), page.ListedIds());
    EXPECT_EQ(page.ListedIds(), (std::vector<int>{0, 7, 8, 4, 3, 13, 14, 15, 16, 17}));
    EXPECT_EQ(page.LocationList()->headerItem()->text(1), QStringLiteral("Program Location"));
    EXPECT_EQ(page.LocationList()->topLevelItem(2)->text(1), QStringLiteral("/opt/chrome"));
    // Internet Explorer's toolbar button is not offered.
    EXPECT_EQ(dialog.findChild<QCheckBox*>(QStringLiteral("AddToIE")), nullptr);

    // Ticking the obsolete box lists all 17 browsers, and the rows are refilled in step with the
    // picker.
    page.Picker()->SelectId(8);
    dialog.findChild<QCheckBox*>(QStringLiteral("UseObsoleteBrowsers"))->click();
    EXPECT_EQ(page.ListedIds().size(), 17u);
    EXPECT_EQ(RowIds(page), page.ListedIds());
    // Unticking drops the obsolete 5; on this page the selection then falls back to 0, the default
    // row, not to -1 as with the bare picker.
    page.Picker()->SelectId(5);
    dialog.findChild<QCheckBox*>(QStringLiteral("UseObsoleteBrowsers"))->click();
    EXPECT_EQ(page.Picker()->SelectedId(), 0) << "NetCaptor went: the default is selected";
}

TEST_F(BrowserPageTest, TheDefaultBrowsersRowCannotBeEditedOthersUseTheProfileDialog) {
    COptionsDialog dialog(values, context);
    COptionsBrowserPage& page = *dialog.Browsers();
    std::vector<int> edited;
    QStringList shown;
    // Stands in for the Browser Profile dialog: records each id and current location it is given,
    // and a returned value becomes the new location.
    page.SetLocationEditor([&](int id, const QString& location) -> std::optional<QString> {
        edited.push_back(id);
        shown.append(location);
        return QStringLiteral("/usr/bin/brave-browser");
    });
    // The default row cannot be edited: message 148 is shown and the editor is never called.
    page.ActivateRow(0);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].messageId, 148);
    EXPECT_TRUE(edited.empty());

    // ActivateRow takes a browser id, not a row index: only nine rows are listed here, so 14 can
    // only be an id; 14 has no location yet, so the editor is handed an empty string.
    page.ActivateRow(14);
    EXPECT_EQ(edited, std::vector<int>{14});
    EXPECT_EQ(shown, QStringList({QString()}));
    EXPECT_EQ(page.LocationOf(14), QStringLiteral("/usr/bin/brave-browser"));

    // Enter on a row edits it and leaves the Options dialog open.
    dialog.show();
    // The row is found by its id, because its position depends on which browsers are listed.
    QTreeWidget* list = page.LocationList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == 14)
            list->setCurrentItem(list->topLevelItem(i));
    list->setFocus();
    // Return on the list edits the current row rather than triggering the dialog's OK, so the
    // Options dialog stays open.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(edited, std::vector<int>({14, 14}));
    EXPECT_TRUE(dialog.isVisible());
    // Only the edited location reaches the stored values; the untouched rows add no entries.
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Values().BrowserPaths,
              (std::map<int, QString>{{14, QStringLiteral("/usr/bin/brave-browser")}}));
}

// A preferred browser whose location names no file asks Retry or Cancel with message 138's text
// followed by a newline and the path; Retry keeps the dialog open on the Browser page, Cancel
// accepts and keeps the values as they were.
TEST_F(BrowserPageTest, APreferredBrowserThatIsNoProgramAsksRetryOrKeep) {
    values.PrefBrowser = 7;
    values.BrowserPaths[7] = QStringLiteral("/nonexistent/firefox");
    {
        COptionsDialog dialog(values, context);
        dialog.show();
        prompter.Then(PromptAnswer::Retry);
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.Tabs()->currentIndex(), COptionsDialog::BrowserPage);
        ASSERT_EQ(prompter.asked.size(), 1u);
        EXPECT_EQ(prompter.asked[0].buttons, PromptButtons::RetryCancel);
        EXPECT_EQ(prompter.asked[0].text,
                  StringTable::Text(138) + QStringLiteral("\n/nonexistent/firefox"));
    }
    // This second dialog is never shown, yet accept still runs the check; the scripted Cancel
    // means keep the location.
    COptionsDialog dialog(values, context);
    prompter.Then(PromptAnswer::Cancel);
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Values().PrefBrowser, 7);
    EXPECT_EQ(dialog.Values().BrowserPaths.at(7), QStringLiteral("/nonexistent/firefox"));
}

// The desktop entry's Exec line is shown as the default row's location, without its %u argument,
// but it is not put into BrowserPaths, and since xdg-open is on the path no question is asked.
TEST_F(BrowserPageTest, TheDetectedDefaultBrowserIsShownButNeverStored) {
    FakeBrowserEnvironment env;
    env.defaultBrowser = QStringLiteral("ff.desktop");
    env.AddDesktopEntry(QStringLiteral("ff.desktop"), "[Desktop Entry]\nExec=/usr/bin/ff %u\n");
    env.onPath = {{"xdg-open", "/usr/bin/xdg-open"}};
    context.browserEnvironment = &env;
    COptionsDialog dialog(values, context);
    EXPECT_EQ(dialog.Browsers()->LocationList()->topLevelItem(0)->text(1),
              QStringLiteral("/usr/bin/ff"));
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(prompter.asked.empty()) << "the default browser is reached through xdg-open";
    EXPECT_TRUE(dialog.Values().BrowserPaths.empty());
}

// ---------------------------------------------------------------------------------------------
// Opening bookmarks from the window in a stand-in browser

class OpenInBrowserTest : public testing::Test {
protected:
    // TESSEL_BIN_DIR must name a folder holding an executable argv_recorder; each launched copy
    // writes its arguments into the folder named by TESSEL_ARGV_RECORD_DIR.
    void SetUp() override {
        recorder =
            QString::fromLocal8Bit(qgetenv("TESSEL_BIN_DIR")) + QStringLiteral("/argv_recorder");
        ASSERT_TRUE(QFileInfo(recorder).isExecutable()) << recorder.toStdString();
        ASSERT_TRUE(records.isValid());
        qputenv("TESSEL_ARGV_RECORD_DIR", QFile::encodeName(records.path()));
        f.options->AskBigOpen = false;
        // Both the Chrome and Firefox locations point at the recorder, and they are written before
        // Make() builds the window.
        f.store->WriteText(QStringLiteral("Settings"), QStringLiteral("PathChrome"), recorder);
        f.store->WriteText(QStringLiteral("Settings"), QStringLiteral("PathFirefox"), recorder);
        frame = &f.Make();
        commands = frame->Features().Browsers;
        ASSERT_NE(commands, nullptr);
        // xdg-open is found at the recorder too, so opening through the default browser is
        // recorded as well.
        env.onPath = {{"xdg-open", recorder}};
        commands->SetEnvironment(env);
        // Pauses between launches are recorded instead of slept, so a test can check the requested
        // delays without waiting.
        commands->Host().SetWaitFunction([this](int ms) { waits.push_back(ms); });
        folder = new CFolder(QStringLiteral("Web"));
        f.doc->FirstRoot()->Folders.first()->AddFolder(folder);
        list = frame->ListView();
        frame->resize(1000, 600);
        frame->show();
    }

    // The variable is removed again, so later tests start without a record folder set.
    void TearDown() override { qunsetenv("TESSEL_ARGV_RECORD_DIR"); }

    // The browser argument is stored as the bookmark's Browser; the cases pass -1 for a bookmark
    // without one of its own.
    CBookmark* Add(const QString& url, int browser = -1) {
        auto* b = new CBookmark(url, QStringLiteral("b"));
        b->Browser = browser;
        folder->AddBookmark(b);
        return b;
    }

    // Selects the bookmark in the list and runs the command as its menu item would.
    bool Run(CBookmark* bookmark, int command) {
        // The folder is shown, only this bookmark's row is selected, the list becomes the active
        // pane and the commands are updated, so that Execute sees the same state a menu click
        // would.
        list->ShowFolder(folder);
        list->clearSelection();
        const int row = int(folder->Bookmarks.indexOf(bookmark));
        list->selectionModel()->select(list->ListModel()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        frame->PaneCommands().SetActivePane(list);
        frame->UpdateCommands();
        return frame->Actions().Execute(command);
    }

    // The argument vectors recorded so far (in no particular order), once count have come.
    std::vector<QStringList> Recorded(std::size_t count) {
        // Waits up to 10 s for count .args files; on timeout it reads whatever has arrived, and
        // the caller's comparison then fails.
        const QDir dir(records.path());
        programs::WaitFor(
            [&] {
                return std::size_t(dir.entryList({QStringLiteral("*.args")}, QDir::Files).size()) >=
                       count;
            },
            10000);
        std::vector<QStringList> all;
        for (const QString& name : dir.entryList({QStringLiteral("*.args")}, QDir::Files)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QStringList args;
            // Each argument is NUL-terminated, so "a\0b\0" splits into a, b and an empty last
            // piece, which is then removed.
            for (const QByteArray& a : file.readAll().split('\0'))
                args << QString::fromUtf8(a);
            args.removeLast(); // after the last NUL
            all.push_back(args);
            file.close();
            // Each record is deleted after reading, so the next call sees only launches made
            // since.
            file.remove();
        }
        // Launches may finish in any order, so the vectors are sorted before being compared.
        std::sort(all.begin(), all.end());
        return all;
    }

    WindowFixture f;
    CMainWindow* frame = nullptr;
    CBrowserCommands* commands = nullptr;
    CBookmarkList* list = nullptr;
    CFolder* folder = nullptr;
    FakeBrowserEnvironment env;
    QTemporaryDir records;
    QString recorder;
    std::vector<int> waits;
};

// The URL reaches the browser as a single argument exactly as stored, shell characters and spaces
// included; a URL starting with -- is preceded by a lone "--" for Chrome.
TEST_F(OpenInBrowserTest, TheBrowserGetsItsSwitchesAndTheUrlAsOneUntouchedArgument) {
    const QString nasty = QStringLiteral("https://e.org/a b?q=\"x\"&y='z'; rm -rf ~; $(id) `id`");
    const struct {
        const char* name;
        QString url;
        int ownBrowser;
        int command;
        QStringList args;
    } cases[] = {
        {"new Chrome window", nasty, -1, 32883, {"--new-window", nasty}},
        {"Chrome, a URL like a switch",
         "--user-data-dir=/tmp/x",
         -1,
         32879,
         {"--", "--user-data-dir=/tmp/x"}},
        {"open: the bookmark's own browser", nasty, 7, 32785, {nasty}},
        {"new tab: Firefox's switch", nasty, 7, 33532, {"--new-tab", nasty}},
        {"the default browser through xdg-open", nasty, -1, 32845, {nasty}},
        {"a file through xdg-open", "file:///tmp/a%20b.txt", 8, 32879, {"file:///tmp/a%20b.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case adds a fresh bookmark and clears the modified flag, so one visit, a set
        // last-visit time and a modified document are all due to this case's open.
        CBookmark* b = Add(c.url, c.ownBrowser);
        f.doc->SetModified(false);
        ASSERT_TRUE(Run(b, c.command));
        EXPECT_EQ(Recorded(1), std::vector<QStringList>{c.args});
        EXPECT_EQ(b->Visits, 1);
        EXPECT_TRUE(b->LastVisit.GetValue() > 0);
        EXPECT_TRUE(f.doc->IsModified());
    }
    EXPECT_TRUE(f.prompter.asked.empty());
}

// A URL starting with - for browser 7 is refused with message 140: no visit is counted and no
// process is left running.
TEST_F(OpenInBrowserTest, AUrlFirefoxCouldTakeForASwitchIsRefused) {
    CBookmark* b = Add(QStringLiteral("-profile /tmp/evil"), 7);
    f.prompter.answerOkWhenEmpty = true;
    ASSERT_TRUE(Run(b, 32785));
    ASSERT_EQ(f.prompter.asked.size(), 1u);
    EXPECT_EQ(f.prompter.asked[0].messageId, 140);
    EXPECT_EQ(b->Visits, 0);
    EXPECT_EQ(commands->Host().RunningCount(), 0u);
}

// A browser location that names no program fails to start; it is reported with message 140, no
// visit is counted and the document stays unmodified.
TEST_F(OpenInBrowserTest, AProgramThatCannotStartIsAFailedOpen) {
    f.prompter.answerOkWhenEmpty = true;
    f.options->BrowserPaths[8] = records.filePath(QStringLiteral("no-such-browser"));
    CBookmark* b = Add(QStringLiteral("https://e.org/"), 8);
    f.doc->SetModified(false);
    ASSERT_TRUE(Run(b, 32785));
    ASSERT_EQ(f.prompter.asked.size(), 1u);
    EXPECT_EQ(f.prompter.asked[0].messageId, 140);
    EXPECT_EQ(b->Visits, 0);
    EXPECT_FALSE(f.doc->IsModified());
}

// Each bookmark opens in its own browser: 7's gets --new-tab, 8's gets the URL alone, and the two
// launches request a single pause of 1000 ms.
TEST_F(OpenInBrowserTest, OpenAllOpensTheFolderInNewTabs) {
    Add(QStringLiteral("https://one.example/"), 8);
    Add(QStringLiteral("https://two.example/"), 7);
    ASSERT_TRUE(frame->FolderTree()->SelectFolder(folder));
    frame->UpdateCommands();
    ASSERT_TRUE(frame->Actions().Execute(CBrowserCommands::OpenAll));
    EXPECT_EQ(Recorded(2), (std::vector<QStringList>{{"--new-tab", "https://two.example/"},
                                                     {"https://one.example/"}}));
    EXPECT_EQ(waits, std::vector<int>{1000});
}

// Before any change only the commands listed as shown are visible; once 13 has a location and the
// entries are refreshed, 32887 shows as well.
TEST_F(OpenInBrowserTest, OpenWithListsOnlyBrowsersWithALocation) {
    const struct {
        int command;
        bool shown;
    } before[] = {{32845, true},  {32879, true},  {32877, true}, {32841, false},
                  {32839, false}, {32887, false}, {32891, false}};
    for (const auto& c : before)
        EXPECT_EQ(frame->Actions().Action(c.command)->isVisible(), c.shown) << c.command;
    f.options->BrowserPaths[13] = QStringLiteral("/usr/bin/chromium");
    commands->UpdateOpenWithEntries();
    EXPECT_TRUE(frame->Actions().Action(32887)->isVisible());
}

} // namespace
