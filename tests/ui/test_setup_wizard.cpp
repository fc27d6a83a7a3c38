// The first-run setup wizard: its pages in order, Cancel with message 211, the File page's
// checks, the Startup page's rule, the browser picker, and the finish sequence on a real main
// window (imports, settings, the bookmark file created or opened).

#include "WindowFixture.h"
#include "support/TreeUrls.h"

#include "app/SettingsStore.h"
#include "exchange/BrowserStores.h"
#include "platform/HotKeyMapping.h"
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "ui/browsers/BrowserProfileDialog.h"
#include "ui/dialogs/HotKeyEdit.h"
#include "ui/dialogs/OptionsBrowserPage.h"
#include "ui/exchange/ImportExportCommands.h"
#include "ui/exchange/NetscapeBookmarkFilesDialog.h"
#include "ui/wizard/SetupWizard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWizardPage>

#include <optional>

#include <gtest/gtest.h>

namespace {

// Creates the parent folder first, because opening a QFile for writing does not create missing
// folders. Returns true only if the file opened and every byte was written, so a failed open and a
// short write both give false.
bool Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Builds the smallest Netscape-format bookmark file: one link titled "Page" to the given URL. The
// finish test writes two of these with different URLs, so each import can be traced by the one URL
// it brings in.
QByteArray NetscapeFile(const char* url) {
    return QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><A HREF=\"") + url +
           "\">Page</A>\n</DL><p>\n";
}

// Returns an empty string when no page is current, so the name can be collected or printed without
// dereferencing a null page.
QString PageName(const QWizard& w) {
    return w.currentPage() ? w.currentPage()->objectName() : QString();
}

// Each test gets a fresh WindowFixture and two paths under its folder. Only the program folder is
// created here; the documents path is just a name.
class SetupWizardTest : public testing::Test {
protected:
    void SetUp() override {
        f.Make();
        program = f.dir.filePath("program");
        documents = f.dir.filePath("Documents/Tessel");
        QDir().mkpath(program);
    }

    WindowFixture f;
    QString program;
    QString documents;
};

} // namespace

// Runs the same walk twice, installed and then portable. The only expected difference is on the
// Startup page, and SCOPED_TRACE labels each failure with its mode.
TEST_F(SetupWizardTest, PagesInOrderAndCancel) {
    for (const bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "portable" : "installed");
        CSetupWizardValues values;
        values.Init(portable, program, documents);
        CSetupWizard wizard(values, f.prompter, &f.files);
        wizard.show();
        QStringList pages{PageName(wizard)};
        // Cancel is there from the first page on, and asks 211 there too: No stays.
        EXPECT_TRUE(wizard.button(QWizard::CancelButton)->isEnabled());
        // Then queues answers that the prompter gives in order, and `asked` records every
        // question. It is cleared after each check so the next count starts at zero.
        f.prompter.Then(PromptAnswer::No);
        wizard.button(QWizard::CancelButton)->click();
        EXPECT_TRUE(wizard.isVisible());
        ASSERT_EQ(f.prompter.asked.size(), 1u);
        EXPECT_EQ(f.prompter.asked[0].messageId, 211);
        f.prompter.asked.clear();
        // Steps with next() until Complete is reached. The ASSERT_NE stops the test when a page
        // refuses to advance; without it, a page that keeps saying no would make the loop run
        // forever.
        while (wizard.currentId() != CSetupWizard::Complete) {
            const int before = wizard.currentId();
            wizard.next();
            ASSERT_NE(wizard.currentId(), before) << PageName(wizard).toStdString();
            pages << PageName(wizard);
            // Installed mode enables and ticks start-with-login and enables start-with-browser.
            // Portable mode disables both, and leaves login unticked.
            if (wizard.currentId() == CSetupWizard::Startup) {
                auto* login = wizard.currentPage()->findChild<QCheckBox*>("startWithLogin");
                auto* withBrowser = wizard.currentPage()->findChild<QCheckBox*>("startWithBrowser");
                EXPECT_EQ(login->isEnabled(), !portable);
                EXPECT_EQ(login->isChecked(), !portable);
                EXPECT_EQ(withBrowser->isEnabled(), !portable);
            }
        }
        // Seven pages in this fixed order in both modes, with no page skipped in either.
        EXPECT_EQ(pages, QStringList({"pageWelcome", "pageFile", "pageHotKey", "pageBrowser",
                                      "pageImport", "pageStartup", "pageComplete"}));
        EXPECT_TRUE(wizard.button(QWizard::CancelButton)->isEnabled());
        // Cancel asks 211: No stays, Yes ends the wizard as cancelled.
        f.prompter.Then(PromptAnswer::No).Then(PromptAnswer::Yes);
        // reject() is what Cancel runs, so calling it directly asks 211 as the button did. The
        // queued No keeps the wizard shown; the Yes closes it with the Rejected result.
        wizard.reject();
        EXPECT_TRUE(wizard.isVisible());
        wizard.reject();
        EXPECT_FALSE(wizard.isVisible());
        EXPECT_EQ(wizard.result(), QDialog::Rejected);
        // There were two questions, one for each reject().
        ASSERT_EQ(f.prompter.asked.size(), 2u);
        EXPECT_EQ(f.prompter.asked[0].messageId, 211);
        f.prompter.asked.clear();
    }
}

TEST_F(SetupWizardTest, FilePageChecksAndStartupRule) {
    CSetupWizardValues values;
    values.Init(false, program, documents);
    CSetupWizard wizard(values, f.prompter, &f.files);
    wizard.show();
    // A single next() from Welcome lands on the File page.
    wizard.next();
    QWizardPage* page = wizard.currentPage();
    auto* programChoice = page->findChild<QRadioButton*>("fileChoice1");
    auto* open = page->findChild<QRadioButton*>("fileChoice2");
    auto* path = page->findChild<QLineEdit*>("filePath");
    auto* target = page->findChild<QLabel*>("fileTarget");
    ASSERT_NE(target, nullptr);
    // In installed mode the program-folder choice (fileChoice1) is disabled and fileChoice0 is the
    // default. The path box stays disabled, since that choice needs no typed path.
    EXPECT_FALSE(programChoice->isEnabled());
    EXPECT_TRUE(page->findChild<QRadioButton*>("fileChoice0")->isChecked());
    EXPECT_FALSE(path->isEnabled());
    // The page says where the file of the chosen place goes.
    EXPECT_TRUE(target->isVisible());
    EXPECT_TRUE(target->text().endsWith(documents + "/TesselBookmarks.tsb"))
        << target->text().toStdString();
    // Choosing to open an existing file enables the path box and hides the target label, since no
    // new file will be placed.
    open->setChecked(true);
    EXPECT_TRUE(path->isEnabled());
    EXPECT_FALSE(target->isVisible());
    // A file that does not exist: message 138, the page stays.
    path->setText(f.dir.filePath("none.tsb"));
    // The Ok answer closes message 138. The page still refuses to leave, so currentId stays File
    // and exactly one question is recorded.
    f.prompter.Then(PromptAnswer::Ok);
    wizard.next();
    EXPECT_EQ(wizard.currentId(), CSetupWizard::File);
    ASSERT_EQ(f.prompter.asked.size(), 1u);
    EXPECT_EQ(f.prompter.asked[0].messageId, 138);
    // Browse fills the box.
    const QString existing = f.dir.filePath("mine.tsb");
    Write(existing, "x");
    // The file chooser passed to the wizard returns this queued path when Browse is clicked, and
    // the page copies it into the box.
    f.files.answers.push_back(existing);
    page->findChild<QAbstractButton*>("fileBrowse")->click();
    EXPECT_EQ(path->text(), existing);
    // Now the path names a file that exists, so the page lets go, and values.Path holds it once
    // the page is left.
    wizard.next();
    EXPECT_EQ(wizard.currentId(), CSetupWizard::HotKey);
    EXPECT_EQ(values.Path, existing);

    while (wizard.currentId() != CSetupWizard::Startup)
        wizard.next();
    page = wizard.currentPage();
    auto* withBrowser = page->findChild<QCheckBox*>("startWithBrowser");
    auto* exitWith = page->findChild<QCheckBox*>("exitWithBrowser");
    // Rule: exit-with-browser depends on start-with-browser. Unticking start-with-browser also
    // unticks and disables exit-with-browser. Ticking it again only re-enables the box and leaves
    // it unticked.
    EXPECT_TRUE(exitWith->isEnabled());
    exitWith->setChecked(true);
    withBrowser->setChecked(false);
    EXPECT_FALSE(exitWith->isChecked());
    EXPECT_FALSE(exitWith->isEnabled());
    withBrowser->setChecked(true);
    EXPECT_TRUE(exitWith->isEnabled());
    EXPECT_FALSE(exitWith->isChecked());
}

TEST_F(SetupWizardTest, BrowserPageListsTheCatalogueAndFoundLocations) {
    // The first listed browser after the system default.
    int chosen = 0;
    // Takes the first id in kListOrder that is neither 0 nor obsolete. It must differ from the
    // last listed id for the missing-program case below.
    for (int id : BrowserCatalogue::kListOrder)
        if (id != 0 && !BrowserCatalogue::IsObsolete(id)) {
            chosen = id;
            break;
        }
    ASSERT_NE(chosen, 0);
    // A real file is written so that the location the finder reports names an existing program.
    const QString found = f.dir.filePath("bin/browser");
    Write(found, "#!/bin/sh\n");
    // The finder is static, so the wizard built below uses it. It reports the written file only
    // for `chosen` and an empty string for every other id, so only one browser starts with a
    // program.
    SetupWizard::SetLocationFinder(
        [chosen, found](int id) { return id == chosen ? found : QString(); });
    CSetupWizardValues values;
    values.Init(false, program, documents);
    CSetupWizard wizard(values, f.prompter, &f.files);
    wizard.show();
    while (wizard.currentId() != CSetupWizard::Browser)
        wizard.next();
    auto* picker = wizard.currentPage()->findChild<QComboBox*>("preferredBrowser");
    // The picker's item data are browser ids. They must equal kListOrder with only the obsolete
    // ids removed, in the same order, and id 0 is kept.
    std::vector<int> ids;
    for (int i = 0; i < picker->count(); ++i)
        ids.push_back(picker->itemData(i).toInt());
    std::vector<int> expected;
    for (int id : BrowserCatalogue::kListOrder)
        if (!BrowserCatalogue::IsObsolete(id))
            expected.push_back(id);
    EXPECT_EQ(ids, expected);
    // A preferred browser without a program: Retry stays on the page, Cancel keeps the choice.
    const int other = expected.back();
    ASSERT_NE(other, chosen);
    picker->setCurrentIndex(picker->findData(other));
    f.prompter.Then(PromptAnswer::Retry).Then(PromptAnswer::Cancel);
    wizard.next();
    EXPECT_EQ(wizard.currentId(), CSetupWizard::Browser);
    wizard.next();
    EXPECT_EQ(wizard.currentId(), CSetupWizard::Import);
    // One question per next() while the chosen browser lacks a program, so two in all; the choice
    // is still stored.
    EXPECT_EQ(f.prompter.asked.size(), 2u);
    EXPECT_EQ(values.PrefBrowser, other);
    // back() returns to the Browser page so the choice can be made again.
    wizard.back();
    // A browser whose program was found goes on without a question.
    picker->setCurrentIndex(picker->findData(chosen));
    wizard.next();
    EXPECT_EQ(wizard.currentId(), CSetupWizard::Import);
    // The count is unchanged: choosing a browser whose program was found asks nothing.
    EXPECT_EQ(f.prompter.asked.size(), 2u);
    EXPECT_EQ(values.PrefBrowser, chosen);
    // BrowserPaths maps ids to locations. Only the found one is stored; the browser without a
    // program gets no entry.
    EXPECT_EQ(values.BrowserPaths, (std::map<int, QString>{{chosen, found}}));
    // The finder is cleared so the static does not carry into later tests.
    SetupWizard::SetLocationFinder({});
}

// A location is edited in the Browser Profile dialog, not in the cell: activating a row hands
// the browser and its location to the editor; what it returns is shown and kept, a cancelled
// edit changes nothing.
TEST_F(SetupWizardTest, BrowserPageEditsALocationInTheProfileDialog) {
    const QString found = f.dir.filePath("bin/found");
    const QString chosenProgram = f.dir.filePath("bin/chosen");
    Write(found, "#!/bin/sh\n");
    Write(chosenProgram, "#!/bin/sh\n");
    // The finder gives `found` for every id, so each row starts with that location.
    SetupWizard::SetLocationFinder([found](int) { return found; });
    CSetupWizardValues values;
    values.Init(false, program, documents);
    CSetupWizard wizard(values, f.prompter, &f.files);
    std::vector<std::pair<int, QString>> asked;
    std::optional<QString> answer = chosenProgram;
    // SetLocationEditor replaces the Profile dialog with this function. It records each (id,
    // location) it is handed and returns `answer`, where an empty optional stands for a cancelled
    // edit.
    wizard.SetLocationEditor([&](int id, const QString& location) {
        asked.emplace_back(id, location);
        return answer;
    });
    wizard.show();
    while (wizard.currentId() != CSetupWizard::Browser)
        wizard.next();
    auto* table = wizard.currentPage()->findChild<QTableWidget*>("browserLocations");
    ASSERT_NE(table, nullptr);
    // Row 1 is used, so at least two rows are needed. Column 0 carries the browser id under
    // Qt::UserRole, and column 1 shows the location.
    ASSERT_GE(table->rowCount(), 2);
    const int id = table->item(1, 0)->data(Qt::UserRole).toInt();

    // Focuses the table, selects the row's location cell and presses Return, which activates the
    // row and calls the editor.
    const auto activate = [&](int row) {
        table->setFocus();
        table->setCurrentCell(row, 1);
        QTest::keyClick(table, Qt::Key_Return);
    };
    // The cell itself takes no typing: F2 opens no editor in it.
    table->setFocus();
    table->setCurrentCell(1, 1);
    QTest::keyClick(table, Qt::Key_F2);
    // No QLineEdit appears in the viewport and the editor is not called: F2 neither edits in place
    // nor opens the dialog.
    EXPECT_EQ(table->viewport()->findChild<QLineEdit*>(), nullptr);
    EXPECT_TRUE(asked.empty());
    activate(1);
    ASSERT_EQ(asked.size(), 1u);
    // The editor receives the row's id and its current location, `found`. The path it returns
    // replaces the cell's text.
    EXPECT_EQ(asked[0], std::make_pair(id, found));
    EXPECT_EQ(table->item(1, 1)->text(), chosenProgram);
    answer.reset(); // cancelled
    activate(1);
    // The editor was asked a second time. With no answer, the cell keeps chosenProgram from the
    // first edit.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(table->item(1, 1)->text(), chosenProgram);

    // The real dialog: it shows the row's browser and location; OK takes the edited one.
    wizard.SetLocationEditor({});
    QString shown;
    // A zero-delay timer fires inside the dialog's own event loop, where it is the active modal
    // widget. The callback reads the shown location, types `found` and accepts. If no dialog is
    // active it does nothing, `shown` stays empty, and the check below fails.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CBrowserProfileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = dialog->LocationBox()->text();
        dialog->LocationBox()->setText(found);
        dialog->accept();
    });
    activate(1);
    // The dialog showed the cell's current value from the earlier edit, and OK wrote the edited
    // value back into the cell.
    EXPECT_EQ(shown, chosenProgram);
    EXPECT_EQ(table->item(1, 1)->text(), found);

    // Leaving the page copies the table's locations into values.BrowserPaths.
    wizard.next();
    EXPECT_EQ(values.BrowserPaths.at(id), found);
    SetupWizard::SetLocationFinder({});
}

// In portable mode a preferred browser's location may be relative to the program folder: one
// that names a program there goes on without a question.
TEST_F(SetupWizardTest, PortableBrowserLocationsAreCheckedFromTheProgramFolder) {
    // The program lies below the program folder, and the finder reports the same relative
    // location, "./Browsers/browser", for every id.
    Write(program + "/Browsers/browser", "#!/bin/sh\n");
    SetupWizard::SetLocationFinder([](int) { return QStringLiteral("./Browsers/browser"); });
    CSetupWizardValues values;
    values.Init(true, program, documents);
    CSetupWizard wizard(values, f.prompter, &f.files);
    wizard.show();
    while (wizard.currentId() != CSetupWizard::Browser)
        wizard.next();
    auto* picker = wizard.currentPage()->findChild<QComboBox*>("preferredBrowser");
    ASSERT_GE(picker->count(), 2);
    // Takes the second entry; its id is read back from the item data, not assumed.
    picker->setCurrentIndex(1);
    const int preferred = picker->currentData().toInt();
    wizard.next();
    EXPECT_EQ(wizard.currentId(), CSetupWizard::Import);
    // No question was asked, because the relative location resolves from the program folder to an
    // existing file. BrowserPaths keeps the relative text unchanged.
    EXPECT_TRUE(f.prompter.asked.empty());
    EXPECT_EQ(values.BrowserPaths.at(preferred), QStringLiteral("./Browsers/browser"));
    SetupWizard::SetLocationFinder({});
}

TEST_F(SetupWizardTest, FinishImportsCopiesSettingsAndCreatesOrOpensTheFile) {
    // stock.dat in the program folder carries the URL that the stock import is expected to bring
    // in.
    Write(program + "/stock.dat", NetscapeFile("https://stock.example/"));
    const QString found = f.dir.filePath("profile/bookmarks.html");
    Write(found, NetscapeFile("https://found.example/"));
    // The search for browser bookmark files is replaced by one that returns only the file written
    // here.
    f.frame->Features().ImportExport->SetFileFinder([found] { return QStringList{found}; });

    // Documents folder, with two imports.
    CSetupWizardValues values;
    // Installed mode with both imports ticked, start-minimized and start-with-browser off, and a
    // hotkey value. After Finish that value must appear in both the live options and the settings
    // store.
    values.Init(false, program, documents);
    values.ImportStock = true;
    values.ImportNetscape = true;
    values.StartMin = false;
    values.SetStartWithBrowser(false);
    values.HKMainWnd = 0x30042;
    // The prompter gets no scripted answers. Leaving the File page must succeed for the documents
    // target, whose file does not exist yet.
    ScriptedPrompter none;
    ASSERT_TRUE(values.LeaveFilePage(none));
    // The Netscape import shows the bookmark file list modally. This zero-delay timer accepts it
    // from inside that dialog's loop, and records a failure if no such dialog is active when it
    // fires.
    QTimer::singleShot(0, [] {
        if (auto* d =
                qobject_cast<CNetscapeBookmarkFilesDialog*>(QApplication::activeModalWidget()))
            d->accept();
        else
            ADD_FAILURE() << "no bookmark file list";
    });
    // A folder added beforehand must be gone after Finish, showing that the window ends up on the
    // new document, not the old one.
    f.doc->FirstRoot()->AddFolder(new CFolder("Left from before"));
    SetupWizard::Finish(f.frame->Context(), f.frame->Features().Documents,
                        f.frame->Features().ImportExport, values, program);
    const QString file = documents + "/TesselBookmarks.tsb";
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(f.doc->PathName(), file);
    // The file exists, is the document's path and is unmodified, so the imported content was saved
    // into it.
    EXPECT_FALSE(f.doc->IsModified());
    const QStringList urls = AllUrls(f.doc->FirstRoot());
    EXPECT_TRUE(urls.contains("https://stock.example/"));
    EXPECT_TRUE(urls.contains("https://found.example/"));
    EXPECT_EQ(f.doc->FirstRoot()->FindSubfolder("Left from before"), nullptr);
    // The found file arrived in a folder of its own, which the window shows.
    CFolder* landed = f.doc->FirstRoot()->FindSubfolder("bookmarks.html " +
                                                        QDate::currentDate().toString(Qt::ISODate));
    ASSERT_NE(landed, nullptr);
    EXPECT_EQ(f.doc->CurrentFolder(), landed);
    // The message counts the one link of the found file and no folders, and names the landing
    // folder in curly quotes.
    EXPECT_EQ(f.frame->statusBar()->currentMessage(),
              "Imported 1 bookmark and 0 folders into \u201C" + landed->Name + "\u201D.");
    // The chosen settings reach the live options and the store, and the new file heads the recent
    // list.
    EXPECT_FALSE(f.options->StartMin);
    EXPECT_FALSE(f.options->StartWithBrowser);
    EXPECT_EQ(f.options->HKMainWnd, 0x30042);
    EXPECT_EQ(f.store->GetInt("Settings", "HKMainWnd", 0), 0x30042);
    EXPECT_EQ(f.recent->First(), file);

    // Opening an existing file with imports ticked: the opened file replaces the imports.
    CSetupWizardValues again;
    again.Init(false, program, documents);
    // The first Finish created the file, so Init now defaults the choice to opening it.
    EXPECT_EQ(again.Choice, CSetupWizardValues::OpenExisting);
    again.ImportStock = true;
    // This folder exists only in memory; it disappears once Finish opens the saved file.
    f.doc->FirstRoot()->AddFolder(new CFolder("Only in memory"));
    ASSERT_TRUE(again.LeaveFilePage(none));
    SetupWizard::Finish(f.frame->Context(), f.frame->Features().Documents,
                        f.frame->Features().ImportExport, again, program);
    EXPECT_EQ(f.doc->PathName(), file);
    EXPECT_FALSE(f.doc->IsModified());
    EXPECT_EQ(f.doc->FirstRoot()->FindSubfolder("Only in memory"), nullptr);
    // Exactly one copy of the stock URL: the one saved by the first Finish, with no second import
    // on top.
    EXPECT_EQ(AllUrls(f.doc->FirstRoot()).count("https://stock.example/"), 1);

    // No file: the new document stays without a path.
    CSetupWizardValues none3;
    none3.Init(false, program, documents);
    // NoFile is set explicitly even though the file exists, overriding the OpenExisting default.
    none3.Choice = CSetupWizardValues::NoFile;
    ASSERT_TRUE(none3.LeaveFilePage(none));
    SetupWizard::Finish(f.frame->Context(), f.frame->Features().Documents,
                        f.frame->Features().ImportExport, none3, program);
    EXPECT_TRUE(f.doc->PathName().isEmpty());
}

// A hotkey grabs its key in every program: the hot-key page takes none that programs need for
// themselves, and the keys that move through the wizard keep doing so.
TEST_F(SetupWizardTest, HotKeyPageRefusesTheKeysOtherProgramsNeed) {
    CSetupWizardValues values;
    values.Init(false, program, documents);
    CSetupWizard wizard(values, f.prompter, &f.files);
    wizard.show();
    // Window shortcuts such as Alt+N fire only in the active window, so the wizard is activated
    // and the test waits until it is.
    QApplication::setActiveWindow(&wizard);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard));
    while (wizard.currentId() != CSetupWizard::HotKey)
        wizard.next();
    // Ctrl+Alt+B is the start value. Each case begins from it, so a refused key shows up as an
    // unchanged value.
    const int before =
        HotKeyMapping::MakeValue(HotKeyMapping::kModControl | HotKeyMapping::kModAlt, 'B');
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int taken; // 0: refused, the box keeps its value
    };
    // Ctrl+C, Shift+A, Alt+Q and Alt+7 are refused. Ctrl+Alt+K is taken as itself, and Alt+F5 is
    // taken as the value MakeValue builds from Alt and 0x74.
    const Case cases[] = {
        {Qt::Key_C, Qt::ControlModifier, 0},
        {Qt::Key_A, Qt::ShiftModifier, 0},
        {Qt::Key_Q, Qt::AltModifier, 0},
        {Qt::Key_7, Qt::AltModifier, 0},
        {Qt::Key_K, Qt::ControlModifier | Qt::AltModifier,
         HotKeyMapping::MakeValue(HotKeyMapping::kModControl | HotKeyMapping::kModAlt, 'K')},
        {Qt::Key_F5, Qt::AltModifier, HotKeyMapping::MakeValue(HotKeyMapping::kModAlt, 0x74)},
    };
    // Both hotkey boxes on the page must follow the same rules.
    for (const char* name : {"hotKeyAddBookmark", "hotKeyMainWindow"}) {
        auto* edit = wizard.currentPage()->findChild<CHotKeyEdit*>(name);
        ASSERT_NE(edit, nullptr) << name;
        edit->setFocus();
        for (const Case& c : cases) {
            SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
            edit->SetValue(before);
            QTest::keyClick(edit, c.key, c.modifiers);
            EXPECT_EQ(edit->Value(), c.taken ? c.taken : before) << name;
            // No key in the list turns the page, refused or taken.
            EXPECT_EQ(wizard.currentId(), CSetupWizard::HotKey);
        }
        // Restored so both boxes hold `before` when Alt+N is pressed.
        edit->SetValue(before);
    }
    // Alt+N is the wizard's Next: it turns the page (the button clicks once the event loop
    // runs) and becomes no hotkey.
    QSignalSpy turned(&wizard, &QWizard::currentIdChanged);
    QTest::keyClick(wizard.currentPage()->findChild<CHotKeyEdit*>("hotKeyMainWindow"), Qt::Key_N,
                    Qt::AltModifier);
    // wait() runs the event loop until currentIdChanged arrives or QSignalSpy's default timeout
    // passes.
    ASSERT_TRUE(turned.wait());
    EXPECT_EQ(wizard.currentId(), CSetupWizard::Browser);
    // Neither box took Alt+N, so both still hold the start value.
    EXPECT_EQ(values.HKAddBookmark, before);
    EXPECT_EQ(values.HKMainWnd, before);
}
