// The import and export windows: the bookmark file list (Netscape files and the browsers' own
// stores), the export settings, the favorites and synchronize dialogs, the text-file scan, the
// Opera and stock imports, the proprietary format, and the folder tree's import/export menus.

#include "WindowFixture.h"
#include "support/TreeUrls.h"

#include "app/SettingsStore.h"
#include "exchange/ImportExportBookmarks.h"
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "ui/commands/ActionCollection.h"
#include "ui/commands/PaneCommandRouter.h"
#include "ui/exchange/ImportExportCommands.h"
#include "ui/exchange/ImportExportSettingsDialog.h"
#include "ui/exchange/ImportShortcutFolderDialog.h"
#include "ui/exchange/ImportTextFileDialog.h"
#include "ui/exchange/NetscapeBookmarkFilesDialog.h"
#include "ui/exchange/SyncDialog.h"
#include "ui/panes/FolderTree.h"
#include "ui/panes/FolderTreeCommands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace {

// Queues the work for the next event-loop turn. That turn comes while the command under test runs
// its modal dialog, so WhenModal must be called before the command. If the modal widget is not a
// T, it records a failure and rejects any dialog that is open, so the test does not block.
template <class T> void WhenModal(std::function<void(T*)> work) {
    QTimer::singleShot(0, [work] {
        T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no modal " << T::staticMetaObject.className();
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                other->reject();
            return;
        }
        work(dialog);
    });
}

// Looks a child up by object name, records a failure when it is missing and still returns null.
template <class T> T* Child(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Creates the parent directories first; returns true only when the whole array was written.
bool Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A minimal Netscape file: one folder holding one bookmark with an ADD_DATE and a DD comment,
// which the comment options act on.
const QByteArray kNetscape = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                             "<DT><H3>From Netscape</H3>\n<DL><p>\n"
                             "<DT><A HREF=\"https://netscape.example/\" ADD_DATE=\"1600000000\">"
                             "Netscape page</A>\n<DD>A comment\n</DL><p>\n</DL><p>\n";

// A Chromium-style JSON store with one URL under bookmark_bar.
const QByteArray kChromium = R"({"roots": {"bookmark_bar": {"type": "folder",
  "name": "Bookmarks bar", "children": [{"type": "url", "name": "Chromium page",
  "url": "https://chromium.example/", "date_added": "13300000000000000"}]}}})";

// The ASSERTs inside this void helper return from MakePlaces only, not from the calling test.
void MakePlaces(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // The toolbar folder holds "Firefox page". Under tags, the folder "news" holds a second row
    // pointing at the same place with a NULL title; the first test expects "news" to arrive as a
    // document tag.
    const char* sql = R"(
CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,
  last_visit_date INTEGER);
CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, parent INTEGER,
  position INTEGER, title LONGVARCHAR, dateAdded INTEGER, lastModified INTEGER, guid TEXT);
INSERT INTO moz_places VALUES (1, 'https://firefox.example/', 'x', NULL);
INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, '', 0, 0, 'root________'),
  (2, 2, NULL, 1, 0, 'toolbar', 0, 0, 'toolbar_____'),
  (3, 2, NULL, 1, 1, 'tags', 0, 0, 'tags________'),
  (4, 1, 1, 2, 0, 'Firefox page', 1600000000000000, 0, 'bookmark0001'),
  (5, 2, NULL, 3, 0, 'news', 0, 0, 'tagfolder001'),
  (6, 1, 1, 5, 0, NULL, 0, 0, 'tagentry0001');)";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

class ImpexTest : public testing::Test {
protected:
    void SetUp() override {
        f.Make();
        commands = f.frame->Features().ImportExport;
        ASSERT_NE(commands, nullptr);
        // Cleared after setup so each test sees only the modification its own command makes.
        f.doc->SetModified(false);
    }

    CFolder* Root() const { return f.doc->FirstRoot(); }
    QString Path(const QString& name) const { return f.dir.filePath(name); }

    WindowFixture f;
    CImportExportCommands* commands = nullptr;
};

} // namespace

// --- the bookmark file list ---

TEST_F(ImpexTest, BookmarkFileListImportsEachTickedFileByItsKind) {
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
        QString expectedUrl; // empty: nothing arrives
        bool message;        // a store that cannot be read says so
    } cases[] = {
        {"Netscape file", [](const QString& p) { Write(p, kNetscape); },
         "https://netscape.example/", false},
        {"Chromium store", [](const QString& p) { Write(p, kChromium); },
         "https://chromium.example/", false},
        {"Firefox store", [](const QString& p) { MakePlaces(p); }, "https://firefox.example/",
         false},
        {"not a bookmark file", [](const QString& p) { Write(p, "just some text\n"); }, "", false},
        {"damaged Chromium store", [](const QString& p) { Write(p, kChromium.left(40)); }, "",
         true},
        {"damaged Firefox store",
         [](const QString& p) {
             // The file begins with the SQLite header text, but the rest is filler. It is taken
             // for a Firefox store that cannot be read, and the expected message says nothing was
             // imported.
             Write(p, QByteArray("SQLite format 3") + '\0' + QByteArray(3000, '\x07'));
         },
         "", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case file is named "store", so each gets its own subdirectory.
        const QString file = Path(QStringLiteral("case%1/store").arg(n++));
        c.make(file);
        // The file finder is replaced so the dialog lists exactly this one file.
        commands->SetFileFinder([file] { return QStringList{file}; });
        f.prompter.asked.clear();
        // Lets a failure message be answered Ok without queuing an answer for each case.
        f.prompter.answerOkWhenEmpty = true;
        const QStringList before = AllUrls(Root());
        WhenModal<CNetscapeBookmarkFilesDialog>([file](CNetscapeBookmarkFilesDialog* d) {
            EXPECT_EQ(d->CheckedFiles(), QStringList{file});
            d->accept();
        });
        commands->ImportNetscapeFiles(Root());
        const QStringList after = AllUrls(Root());
        // For a file that is not a bookmark file, the URLs must be unchanged and no message may
        // appear.
        if (c.expectedUrl.isEmpty()) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_TRUE(after.contains(c.expectedUrl)) << after.join(' ').toStdString();
        }
        EXPECT_EQ(f.prompter.asked.size(), c.message ? 1u : 0u);
        if (c.message && !f.prompter.asked.empty()) {
            EXPECT_TRUE(f.prompter.asked[0].text.contains(file));
            EXPECT_TRUE(f.prompter.asked[0].text.contains("Nothing was imported"));
        }
        // A ticked file marks the document modified, whatever it held.
        EXPECT_TRUE(f.doc->IsModified());
        f.doc->SetModified(false);
    }
    // The Firefox tag arrived as a tag of the document.
    EXPECT_NE(f.doc->Tags().FindByName("news"), nullptr);
}

// Each source gets a folder named after the browser, the profile ("Default", or "default-release"
// from the directory "abc.default-release") and the date SetToday supplies.
TEST_F(ImpexTest, BrowserImportLandsInItsOwnFolderWhichIsSelectedAndCounted) {
    const QString chromium = Path(".config/chromium/Default/Bookmarks");
    const QString firefox = Path(".mozilla/firefox/abc.default-release/places.sqlite");
    Write(chromium, kChromium);
    MakePlaces(firefox);
    commands->SetFileFinder([=] { return QStringList{chromium, firefox}; });
    commands->SetToday([] { return QDate(2026, 12, 13); });
    const qsizetype rootsBefore = Root()->Folders.size();
    const qsizetype loose = Root()->Bookmarks.size();

    WhenModal<CNetscapeBookmarkFilesDialog>([](CNetscapeBookmarkFilesDialog* d) { d->accept(); });
    EXPECT_TRUE(commands->ImportNetscapeFiles(Root()));

    // One new folder per source, named after it; nothing loose in the root.
    ASSERT_EQ(Root()->Folders.size(), rootsBefore + 2);
    EXPECT_EQ(Root()->Bookmarks.size(), loose);
    CFolder* first = Root()->Folders[rootsBefore];
    CFolder* second = Root()->Folders[rootsBefore + 1];
    EXPECT_EQ(first->Name, "Chromium (Default) 2026-12-13");
    EXPECT_EQ(second->Name, "Firefox (default-release) 2026-12-13");
    ASSERT_EQ(first->Folders.size(), 1);
    EXPECT_EQ(first->Folders[0]->Name, "Bookmarks bar");
    // The window shows the last of them and says what arrived.
    EXPECT_EQ(f.doc->CurrentFolder(), second);
    EXPECT_EQ(f.frame->statusBar()->currentMessage(),
              "Imported 2 bookmarks and 2 folders into 2 new folders.");
    // One bookmark gives the singular "bookmark", and a single target folder is named in curly
    // quotes. An empty report gives the "Nothing was imported." text.
    EXPECT_EQ(CImportExportCommands::ImportReportText({1, 1, 0, {"X 2026-12-13"}, nullptr}),
              "Imported 1 bookmark and 0 folders into \u201CX 2026-12-13\u201D.");
    EXPECT_EQ(CImportExportCommands::ImportReportText({}), "Nothing was imported.");
}

// File a is unticked and b stays ticked. The file added through the button comes from the queued
// file-dialog answer and must arrive ticked. Comments are switched off for all of them.
TEST_F(ImpexTest, BookmarkFileListOnlyTickedFilesAddedFilesAndCommentsChoice) {
    const QString a = Path("a/bookmarks.html");
    const QString b = Path("b/bookmarks.html");
    const QString added = Path("c/Bookmarks");
    Write(a, kNetscape);
    // A copy of the Netscape file whose address host is replaced, so its bookmark can be told
    // apart from a's.
    Write(b, QByteArray(kNetscape).replace("netscape.example", "second.example"));
    Write(added, kChromium);
    commands->SetFileFinder([a, b] { return QStringList{a, b}; });
    f.files.answers.push_back(added);
    WhenModal<CNetscapeBookmarkFilesDialog>([](CNetscapeBookmarkFilesDialog* d) {
        QTreeWidget* list = d->List();
        ASSERT_EQ(list->topLevelItemCount(), 2);
        list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        d->findChild<QPushButton*>("addFile")->click();
        ASSERT_EQ(list->topLevelItemCount(), 3);
        EXPECT_EQ(list->topLevelItem(2)->checkState(0), Qt::Checked);
        d->findChild<QCheckBox*>("includeComments")->setChecked(false);
        d->accept();
    });
    EXPECT_TRUE(commands->ImportNetscapeFiles(Root()));
    const QStringList urls = AllUrls(Root());
    EXPECT_FALSE(urls.contains("https://netscape.example/"));
    EXPECT_TRUE(urls.contains("https://second.example/"));
    EXPECT_TRUE(urls.contains("https://chromium.example/"));
    for (const CFolder* sub : Root()->Folders)
        for (const CBookmark* bm : sub->Bookmarks)
            EXPECT_TRUE(bm->Comment.isEmpty());

    // Cancel imports nothing and leaves the document as it was.
    f.doc->SetModified(false);
    // A cancelled list imports nothing, returns false and leaves the modified flag clear.
    WhenModal<CNetscapeBookmarkFilesDialog>([](CNetscapeBookmarkFilesDialog* d) { d->reject(); });
    EXPECT_FALSE(commands->ImportNetscapeFiles(Root()));
    EXPECT_FALSE(f.doc->IsModified());
}

// --- exports ---

TEST_F(ImpexTest, NetscapeAndHtmlExportsWithTheSettingsDialog) {
    // One folder with one commented bookmark, exported in each case below.
    auto* folder = new CFolder("Export me");
    Root()->AddFolder(folder);
    CImportExportBookmarks io(&f.doc->Urls());
    CBookmark* b = io.AddImportedBookmark(folder, "Page", "https://page.example/", {}, {});
    b->Comment = "my note";
    const struct {
        const char* name;
        bool html;
        bool comments;
        const char* mustHave;
    } cases[] = {
        {"Netscape with comments", false, true, "<DD>my note"},
        {"Netscape without comments", false, false, "<!DOCTYPE NETSCAPE-Bookmark-file-1>"},
        {"HTML page", true, true, "<html>"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = Path(QStringLiteral("export%1").arg(n++));
        f.files.answers.push_back(out);
        const bool comments = c.comments;
        // The Comments box decides whether "<DD>my note" appears, and the choice is stored as
        // ImportExport/Comments 1 or 0.
        WhenModal<CImportExportSettingsDialog>([comments](CImportExportSettingsDialog* d) {
            d->CommentsBox()->setChecked(comments);
            d->accept();
        });
        EXPECT_TRUE(commands->ExportNetscape(folder, c.html));
        // Without an extension the file gets ".html".
        const QByteArray text = Read(out + ".html");
        EXPECT_TRUE(text.contains(c.mustHave)) << text.toStdString();
        EXPECT_EQ(text.contains("<DD>my note"), c.comments);
        EXPECT_EQ(f.store->GetInt("ImportExport", "Comments", 1), c.comments ? 1 : 0);
    }
    // A name without extension whose ".html" file exists is replaced only after message 145.
    const QString taken = Path("export0");
    const QByteArray before = Read(taken + ".html");
    for (const PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
        f.prompter.asked.clear();
        f.prompter.Then(answer);
        f.files.answers.push_back(taken);
        WhenModal<CImportExportSettingsDialog>([](CImportExportSettingsDialog* d) {
            d->CommentsBox()->setChecked(false);
            d->accept();
        });
        EXPECT_EQ(commands->ExportNetscape(folder, false), answer == PromptAnswer::Yes);
        ASSERT_EQ(f.prompter.asked.size(), 1u);
        EXPECT_EQ(f.prompter.asked[0].messageId, 145);
        EXPECT_EQ(Read(taken + ".html") == before, answer == PromptAnswer::No);
    }
    // Cancel in the settings dialog or in the save dialog writes nothing.
    WhenModal<CImportExportSettingsDialog>([](CImportExportSettingsDialog* d) { d->reject(); });
    EXPECT_FALSE(commands->ExportNetscape(folder, false));
    WhenModal<CImportExportSettingsDialog>([](CImportExportSettingsDialog* d) { d->accept(); });
    // A nullopt answer stands for a cancelled save dialog after the settings were accepted.
    f.files.answers.push_back(std::nullopt);
    EXPECT_FALSE(commands->ExportNetscape(folder, false));
}

// --- favorites ---

TEST_F(ImpexTest, FavoritesDialogRefusesAMissingFolderThenImports) {
    // A Favorites tree with one shortcut in a subdirectory and one at the top, in the
    // InternetShortcut file format.
    const QString favorites = Path("Favorites");
    Write(favorites + "/Linux/Debian.url", "[InternetShortcut]\r\nURL=https://www.debian.org/\r\n");
    Write(favorites + "/Top.url", "[InternetShortcut]\r\nURL=https://top.example/\r\n");
    // One Ok is queued for the missing-folder message. The test then requires exactly one message.
    f.prompter.Then(PromptAnswer::Ok);
    WhenModal<CImportShortcutFolderDialog>([favorites](CImportShortcutFolderDialog* d) {
        EXPECT_TRUE(d->windowTitle().startsWith("Import"));
        EXPECT_FALSE(d->findChild<QCheckBox*>("deleteExisting")->isVisibleTo(d));
        // Both accepts run inside one callback because the first, refused by message 138, leaves
        // the dialog open.
        d->FolderEdit()->setText(favorites + "/missing");
        d->accept();
        // Message 138; the dialog stays open.
        EXPECT_TRUE(d->isVisible());
        d->FolderEdit()->setText(favorites);
        d->accept();
    });
    EXPECT_TRUE(commands->ImportFavorites(Root()));
    ASSERT_EQ(f.prompter.asked.size(), 1u);
    EXPECT_EQ(f.prompter.asked[0].messageId, 138);
    const QStringList urls = AllUrls(Root());
    EXPECT_TRUE(urls.contains("https://www.debian.org/"));
    EXPECT_TRUE(urls.contains("https://top.example/"));
    EXPECT_TRUE(f.doc->IsModified());
}

// The folder name "a/b" and the title "x:y" come out as a_b and x_y.url on disk. Exporting from
// this folder writes into its own directory inside the target, and old.txt is left alone.
TEST_F(ImpexTest, FavoritesExportFromHereWritesIntoTheFoldersOwnDirectory) {
    auto* folder = new CFolder("a/b");
    Root()->AddFolder(folder);
    CImportExportBookmarks io(&f.doc->Urls());
    io.AddImportedBookmark(folder, "x:y", "https://xy.example/", {}, {});
    const QString target = Path("Out");
    QDir().mkpath(target);
    Write(target + "/old.txt", "stays unless deleting");
    WhenModal<CImportShortcutFolderDialog>([target](CImportShortcutFolderDialog* d) {
        EXPECT_TRUE(d->windowTitle().startsWith("Export"));
        d->FolderEdit()->setText(target);
        d->accept();
    });
    EXPECT_TRUE(commands->ExportFavorites(folder, true));
    EXPECT_TRUE(Read(target + "/a_b/x_y.url").contains("URL=https://xy.example/"));
    EXPECT_TRUE(QFile::exists(target + "/old.txt"));
}

// --- synchronize ---

TEST_F(ImpexTest, SynchronizeDialogTaskRuleAndUpdateFavorites) {
    CImportExportBookmarks io(&f.doc->Urls());
    CFolder* mine = Root()->Folders.value(0);
    ASSERT_NE(mine, nullptr);
    io.AddImportedBookmark(mine, "Kept", "https://kept.example/", {}, {});
    const QString favorites = Path("SyncFav");
    Write(favorites + "/Stray.url", "[InternetShortcut]\r\nURL=https://stray.example/\r\n");
    f.prompter.Then(PromptAnswer::Ok);
    WhenModal<CSyncDialog>([favorites](CSyncDialog* d) {
        auto* copyTo = d->findChild<QCheckBox*>("copyToFavorites");
        auto* copyFrom = d->findChild<QCheckBox*>("copyToBookmarks");
        auto* delFav = d->findChild<QCheckBox*>("deleteFavorites");
        // Task 1 checks copying to bookmarks and locks it, and clears copying to favorites. Task 2
        // unlocks it again. Task 0 checks both copying to favorites and deleting favorites, and
        // locks deleting.
        d->TaskButton(1)->click();
        EXPECT_TRUE(copyFrom->isChecked());
        EXPECT_FALSE(copyTo->isChecked());
        EXPECT_FALSE(copyFrom->isEnabled());
        d->TaskButton(2)->click();
        EXPECT_TRUE(copyFrom->isEnabled());
        d->TaskButton(0)->click();
        EXPECT_TRUE(copyTo->isChecked());
        EXPECT_TRUE(delFav->isChecked());
        EXPECT_FALSE(delFav->isEnabled());
        d->FavoritesEdit()->setText(favorites + "/none");
        d->accept(); // message 138, stays open
        EXPECT_TRUE(d->isVisible());
        d->FavoritesEdit()->setText(favorites);
        d->accept();
    });
    // After task 0, Kept is written as a shortcut in a directory named after mine, Stray.url is
    // deleted, and 0 is stored as Sync/Task.
    commands->Synchronize(nullptr);
    ASSERT_EQ(f.prompter.asked.size(), 1u);
    EXPECT_EQ(f.prompter.asked[0].messageId, 138);
    EXPECT_TRUE(QFile::exists(favorites + "/" + mine->Name + "/Kept.url"));
    EXPECT_FALSE(QFile::exists(favorites + "/Stray.url"));
    EXPECT_EQ(f.store->GetInt("Sync", "Task", -1), 0);
}

// --- text files ---

TEST_F(ImpexTest, TextFileScanListsAddressesAndImportsThem) {
    const QString text = Path("links.txt");
    Write(text, "see www.example.com and https://a.example/x\nagain https://a.example/x, "
                "plain.host and mailto:me@example.org\n");
    // this is captured so the callback can queue an answer on the fixture's prompter.
    WhenModal<CImportTextFileDialog>([this, text](CImportTextFileDialog* d) {
        auto* import = d->findChild<QPushButton*>("import");
        EXPECT_FALSE(import->isEnabled());
        EXPECT_FALSE(d->findChild<QPushButton*>("stop")->isEnabled());
        // A file that does not exist: message 138, nothing starts.
        f.prompter.Then(PromptAnswer::Ok);
        d->findChild<QLineEdit*>("textFile")->setText(text + ".missing");
        d->findChild<QPushButton*>("start")->click();
        EXPECT_EQ(f.prompter.asked.size(), 1u);
        EXPECT_FALSE(d->Logic().Scanning());

        d->findChild<QLineEdit*>("textFile")->setText(text);
        // Title fetching is switched off, so the scan only reads the file.
        d->findChild<QCheckBox*>("fetchTitle")->setChecked(false);
        d->findChild<QPushButton*>("start")->click();
        // The scan runs while events are processed. qWaitFor spins the loop for up to 20 s until
        // it finishes.
        EXPECT_TRUE(QTest::qWaitFor([d] { return !d->Logic().Scanning(); }, 20000));
        EXPECT_TRUE(import->isEnabled());
        QStringList lines;
        for (int i = 0; i < d->List()->count(); ++i)
            lines << d->List()->item(i)->text();
        EXPECT_EQ(lines, QStringList({"http://www.example.com", "https://a.example/x",
                                      "https://a.example/x,", "mailto:me@example.org",
                                      QStringLiteral("4 unique URLs found in %1").arg(text)}));
        import->click();
    });
    // Only the four URLs become loose bookmarks in the root; the summary line is not imported.
    EXPECT_TRUE(commands->ImportTextFile(Root()));
    EXPECT_EQ(Root()->Bookmarks.size(), 4);
    EXPECT_TRUE(f.doc->IsModified());
}

TEST_F(ImpexTest, TextFileWithoutAddressesLeavesImportDisabled) {
    const QString text = Path("none.txt");
    Write(text, "nothing here at all\n");
    // With zero URLs only the summary line is listed and Import stays disabled. Rejecting then
    // returns false with the document unmodified.
    WhenModal<CImportTextFileDialog>([text](CImportTextFileDialog* d) {
        d->findChild<QLineEdit*>("textFile")->setText(text);
        d->findChild<QCheckBox*>("fetchTitle")->setChecked(false);
        d->findChild<QPushButton*>("start")->click();
        EXPECT_TRUE(QTest::qWaitFor([d] { return !d->Logic().Scanning(); }, 20000));
        EXPECT_FALSE(d->findChild<QPushButton*>("import")->isEnabled());
        ASSERT_EQ(d->List()->count(), 1);
        EXPECT_EQ(d->List()->item(0)->text(),
                  QStringLiteral("0 unique URLs found in %1").arg(text));
        d->reject();
    });
    EXPECT_FALSE(commands->ImportTextFile(Root()));
    EXPECT_FALSE(f.doc->IsModified());
}

// --- Opera, the stock set ---

TEST_F(ImpexTest, OperaImportAndCancel) {
    const QString adr = Path("bookmarks.adr");
    // An Opera hotlist: header line, a folder, a URL entry inside it, and "-" closing the folder.
    Write(adr, "Opera Hotlist version 2.0\n\n#FOLDER\n\tNAME=Opera folder\n\n#URL\n\tNAME=Opera "
               "page\n\tURL=https://opera.example/\n\n-\n");
    f.files.answers.push_back(adr);
    EXPECT_TRUE(commands->ImportOpera(Root()));
    EXPECT_TRUE(AllUrls(Root()).contains("https://opera.example/"));
    EXPECT_TRUE(f.doc->IsModified());
    f.doc->SetModified(false);
    // A cancelled file dialog returns false and leaves the document unmodified.
    f.files.answers.push_back(std::nullopt);
    EXPECT_FALSE(commands->ImportOpera(Root()));
    EXPECT_FALSE(f.doc->IsModified());
}

TEST_F(ImpexTest, StockSetOnlyWhenTheFileIsThere) {
    const QString program = Path("program");
    QDir().mkpath(program);
    commands->SetProgramFolder(program);
    // With no stock.dat in the program folder the import returns false and changes nothing. Once
    // the file holds Netscape data, it imports.
    EXPECT_FALSE(commands->ImportStockSet());
    EXPECT_FALSE(f.doc->IsModified());
    Write(program + "/stock.dat", kNetscape);
    EXPECT_TRUE(commands->ImportStockSet());
    EXPECT_TRUE(AllUrls(Root()).contains("https://netscape.example/"));
    EXPECT_TRUE(f.doc->IsModified());
}

// --- the proprietary format ---

TEST_F(ImpexTest, ProprietaryExportImportAndADamagedFile) {
    auto* from = new CFolder("From");
    auto* to = new CFolder("To");
    Root()->AddFolder(from);
    Root()->AddFolder(to);
    CImportExportBookmarks io(&f.doc->Urls());
    io.AddImportedBookmark(from, "A", "https://a.example/", {}, {});
    io.AddImportedBookmark(from, "B", "https://b.example/", {}, {});
    const QString file = Path("out");
    // The name is given without an extension, and the exported file gets ".tpf".
    f.files.answers.push_back(file);
    EXPECT_TRUE(commands->ExportProprietary(from));
    ASSERT_TRUE(QFile::exists(file + ".tpf"));

    f.files.answers.push_back(file + ".tpf");
    EXPECT_TRUE(commands->ImportProprietary(to));
    // Importing into "To" lists b before a, the reverse of the order they were added to "From".
    EXPECT_EQ(AllUrls(to), QStringList({"https://b.example/", "https://a.example/"}));
    EXPECT_TRUE(f.doc->IsModified());

    const QString bad = Path("bad.tpf");
    // A four-byte file that is not a readable export. The import returns false after message
    // 61728.
    Write(bad, QByteArray("\x03\0\0\0", 4));
    f.files.answers.push_back(bad);
    f.prompter.Then(PromptAnswer::Ok);
    EXPECT_FALSE(commands->ImportProprietary(to));
    ASSERT_EQ(f.prompter.asked.size(), 1u);
    EXPECT_EQ(f.prompter.asked[0].messageId, 61728);
}

// --- the folder tree ---

TEST_F(ImpexTest, FolderMenuHasImportAndExportSubMenusForItsFolder) {
    CFolderTree* view = f.frame->FolderTree();
    CFolder* mine = Root()->Folders.value(0);
    ASSERT_NE(mine, nullptr);
    auto* lvc = f.frame->findChild<CFolderTreeCommands*>();
    ASSERT_NE(lvc, nullptr);
    // Collects the object names of the sub-menu behind the action with the given name. An action
    // without a menu adds nothing.
    const auto subMenuTexts = [](QMenu* menu, const char* name) {
        QStringList texts;
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(name) && a->menu())
                for (QAction* sub : a->menu()->actions())
                    texts << sub->objectName();
        return texts;
    };
    std::unique_ptr<QMenu> menu(lvc->BuildContextMenu(mine, view));
    EXPECT_EQ(
        subMenuTexts(menu.get(), "menuFolderImport"),
        QStringList({"actionImportNetscapeHere", "actionImportFavoritesHere",
                     "actionImportOperaHere", "actionImportTextHere", "actionImportTpfHere"}));
    EXPECT_EQ(subMenuTexts(menu.get(), "menuFolderExport"),
              QStringList({"actionExportNetscapeHere", "actionExportHtmlHere",
                           "actionExportFavoritesHere", "actionExportTpfHere"}));
    bool sync = false;
    for (QAction* a : menu->actions())
        sync |= a->objectName() == "actionSynchronizeHere";
    EXPECT_TRUE(sync);
    // The trash's menu has no synchronize entry.
    std::unique_ptr<QMenu> trashMenu(lvc->BuildContextMenu(&f.doc->Trash(), view));
    for (QAction* a : trashMenu->actions())
        EXPECT_NE(a->objectName(), "actionSynchronizeHere");

    // "Import here" reads into the tree's folder.
    const QString adr = Path("here.adr");
    // This hotlist has no header line and still imports one bookmark.
    Write(adr, "#URL\n\tNAME=Here\n\tURL=https://here.example/\n\n");
    // The folder is selected, the tree made the active pane and the commands updated before
    // executing; the queued file answer is the .adr written above.
    view->SelectFolder(mine);
    f.frame->PaneCommands().SetActivePane(view);
    f.frame->UpdateCommands();
    f.files.answers.push_back(adr);
    // With the menu folder set to mine, command 33185 reads into mine, and the menu folder is
    // cleared afterwards.
    view->SetMenuFolder(mine);
    ASSERT_TRUE(f.frame->Actions().Execute(33185));
    view->SetMenuFolder(nullptr);
    EXPECT_EQ(AllUrls(mine), QStringList({"https://here.example/"}));
}
