/*
 * Tests the .url shortcut reader and writer, the cleaning of names into file names, the export and
 * import of bookmark trees as folders of shortcut files, and the values behind the shortcut-folder
 * dialog. Each test builds a FavoritesTree or a set of files in a QTemporaryDir, runs
 * InternetShortcut or CFavoritesExchange, and then checks the files on disk or the tree that was
 * read back. Export checks read URLs back through ReadShortcutUrl, so they rely on the reader
 * tested first. Error prompts and dialog warnings go through scripted fakes, which record each
 * message id and text so the tests can check them.
 */
#include "app/IniSettingsStore.h"
#include "common/StringTable.h"
#include "exchange/Favorites.h"
#include "exchange/FavoritesDialog.h"
#include "exchange/InternetShortcut.h"
#include "support/Fakes.h"
#include "test_favorites_support.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Throws away the success flag. Because ReadShortcutUrl clears its out value on failure (checked
// at the end of the first test), an unreadable file or a missing key comes back as an empty
// string.
QString Url(const QString& file) {
    QString url;
    InternetShortcut::ReadShortcutUrl(file, url);
    return url;
}

} // namespace

// A key only counts inside the [InternetShortcut] section. Section and key names match without
// regard to case, a leading UTF-8 byte order mark is skipped, and an empty value reports false
// just as a missing key does.
TEST(InternetShortcut, ReadsTheUrlKeyOfItsSection) {
    struct Case {
        const char* label;
        QByteArray content;
        QString url;
        bool nonEmpty;
    };
    // This URL is 9 + 3000 = 3009 characters long. The reader keeps the first 2047 and still
    // reports true, so an overlong value is cut short rather than refused.
    const QByteArray longUrl = "http://x/" + QByteArray(3000, 'a');
    const Case cases[] = {
        {"plain", "[InternetShortcut]\r\nURL=http://a.example/\r\n", "http://a.example/", true},
        {"LF and other keys",
         "[DEFAULT]\nBASEURL=http://b/\n[InternetShortcut]\nIconIndex=0\nURL=http://c/\n",
         "http://c/", true},
        {"case of names ignored", "[internetshortcut]\nurl=http://d/\n", "http://d/", true},
        {"key in another section", "[Other]\nURL=http://e/\n", "", false},
        {"no key", "[InternetShortcut]\nIconFile=x\n", "", false},
        {"empty value", "[InternetShortcut]\nURL=\n", "", false},
        {"byte order mark", "\xEF\xBB\xBF[InternetShortcut]\nURL=http://f/\n", "http://f/", true},
        {"long value cut", "[InternetShortcut]\nURL=" + longUrl + "\n",
         QString::fromLatin1(longUrl.left(2047)), true},
    };
    QTemporaryDir dir;
    // Every case rewrites the same f.url, so no case can pass because of a file left over from an
    // earlier one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString file = dir.filePath("f.url");
        WriteTextFile(file, c.content);
        // Seeded with "stale" so that each case proves the reader overwrites or clears the out
        // value instead of leaving it alone.
        QString url = "stale";
        EXPECT_EQ(InternetShortcut::ReadShortcutUrl(file, url), c.nonEmpty);
        EXPECT_EQ(url, c.url);
    }
    QString url = "stale";
    // A file that cannot be opened gives false and an emptied out value, not the "stale" seed.
    EXPECT_FALSE(InternetShortcut::ReadShortcutUrl(dir.filePath("missing.url"), url));
    EXPECT_TRUE(url.isEmpty());
}

TEST(InternetShortcut, WritingReplacesOnlyTheUrlKey) {
    struct Case {
        const char* label;
        QByteArray before;
        QByteArray after;
    };
    // The writer emits CRLF on every line, even where the input used LF. An existing URL key is
    // replaced in place. A section without the key gets it appended after its last key, ahead of
    // the blank line before [X]. When the section is absent, it is added at the end of the file.
    const Case cases[] = {
        {"new file", "", "[InternetShortcut]\r\nURL=http://new/\r\n"},
        {"existing key, other lines kept",
         "[DEFAULT]\r\nBASEURL=http://old/\r\n[InternetShortcut]\r\nURL=http://old/"
         "\r\nIconIndex=1\r\n",
         "[DEFAULT]\r\nBASEURL=http://old/\r\n[InternetShortcut]\r\nURL=http://new/"
         "\r\nIconIndex=1\r\n"},
        {"section without key", "[InternetShortcut]\nIconIndex=1\n\n[X]\na=b\n",
         "[InternetShortcut]\r\nIconIndex=1\r\nURL=http://new/\r\n\r\n[X]\r\na=b\r\n"},
        {"no section", "[X]\na=b\n", "[X]\r\na=b\r\n[InternetShortcut]\r\nURL=http://new/\r\n"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString file = dir.filePath("w.url");
        // Removes the previous case's file so that "new file" really starts from nothing. Every
        // other case then writes its own starting bytes.
        QFile::remove(file);
        if (!c.before.isEmpty())
            WriteTextFile(file, c.before);
        ASSERT_TRUE(InternetShortcut::WriteShortcutUrl(file, "http://new/"));
        EXPECT_EQ(ReadTextFile(file), c.after);
        // Reads the written file back to confirm the reader finds the new value in every layout.
        EXPECT_EQ(Url(file), "http://new/");
    }
}

TEST(Favorites, MakeFavoriteNameReplacesTheNineCharacters) {
    struct Case {
        QString name;
        QString file;
    };
    const Case cases[] = {
        {"a/b:c", "a_b_c"},
        {"x?y", "x_y"},
        {"\"*/:<>?\\|", "_________"},
        {"Ünïcode & spaces. ok", "Ünïcode & spaces. ok"},
        {QString(300, 'n'), QString(300, 'n')},
        {".", "_"},
        {"..", "__"},
        {"...", "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(CFavoritesExchange::MakeFavoriteName(c.name), c.file);
    }
}

TEST(Favorites, ExportWritesNamesWithForbiddenCharactersReplaced) {
    QTemporaryDir dir;
    FavoritesTree tree;
    // The ".." folder puts the cleaning to work: unchanged, its contents would land one level
    // above the export folder.
    FavoritesTree::Add(tree.root.get(), "a/b:c", "http://abc/");
    CFolder* sub = FavoritesTree::Sub(tree.root.get(), "x?y");
    FavoritesTree::Add(sub, "inner", "http://inner/");
    CFolder* dots = FavoritesTree::Sub(tree.root.get(), "..");
    FavoritesTree::Add(dots, "escape", "http://escape/");

    const QString path = dir.filePath("fav") + "/";
    CFavoritesExchange exchange;
    CImportExportErrors errors;
    exchange.ExportFavorites(tree.root.get(), path, true, false, &errors);
    EXPECT_TRUE(errors.IsEmpty());
    // Expects exactly three entries: the cleaned shortcut file and the two cleaned folder names.
    EXPECT_EQ(SortedEntries(path), QStringList({"__", "a_b_c.url", "x_y"}));
    EXPECT_EQ(Url(path + "a_b_c.url"), "http://abc/");
    EXPECT_EQ(Url(path + "x_y/inner.url"), "http://inner/");
    EXPECT_EQ(Url(path + "__/escape.url"), "http://escape/");
    // Checks that escape.url did not appear next to "fav", that is, nothing was written outside
    // the export path.
    EXPECT_FALSE(QFile::exists(dir.filePath("escape.url")));
}

TEST(Favorites, SameFileNameKeepsTheUrlOfTheFirstBookmark) {
    QTemporaryDir dir;
    FavoritesTree tree;
    FavoritesTree::Add(tree.root.get(), "Same", "http://first/");
    // A second "Same" and the two names that clean to "Sa_me" all collide with files already
    // written. In each case the first bookmark wins and later ones do not overwrite it.
    FavoritesTree::Add(tree.root.get(), "Same", "http://second/");
    FavoritesTree::Add(tree.root.get(), "Sa:me", "http://third/");
    FavoritesTree::Add(tree.root.get(), "Sa/me", "http://fourth/");
    CFavoritesExchange().ExportFavorites(tree.root.get(), dir.path() + "/", true, false, nullptr);
    EXPECT_EQ(SortedEntries(dir.path()), QStringList({"Sa_me.url", "Same.url"}));
    EXPECT_EQ(Url(dir.filePath("Same.url")), "http://first/");
    EXPECT_EQ(Url(dir.filePath("Sa_me.url")), "http://third/");
}

TEST(Favorites, DeleteFirstRemovesEverythingBelowTheTarget) {
    struct Case {
        const char* label;
        bool deleteFirst;
        QStringList entries;
    };
    // With deleteFirst set, everything under the target is removed before writing, including plain
    // files, subfolders and hidden files. With it clear, those old entries stay next to the new
    // shortcut.
    const Case cases[] = {
        {"delete first", true, {"new.url"}},
        {"keep", false, {"new.url", "notes.txt", "old", "old.url"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        const QString path = dir.filePath("fav");
        WriteTextFile(path + "/old.url", "[InternetShortcut]\nURL=http://old/\n");
        WriteTextFile(path + "/notes.txt", "not a shortcut");
        WriteTextFile(path + "/old/deep/x.url", "[InternetShortcut]\nURL=http://x/\n");
        // A hidden file inside a subfolder shows that the delete is not limited to visible entries
        // or to .url files.
        WriteTextFile(path + "/old/.hidden", "h");
        FavoritesTree tree;
        FavoritesTree::Add(tree.root.get(), "new", "http://new/");
        CFavoritesExchange().ExportFavorites(tree.root.get(), path + "/", true, c.deleteFirst,
                                             nullptr);
        EXPECT_EQ(SortedEntries(path), c.entries);
    }
}

TEST(Favorites, DeleteFolderTreeRemovesLinksNotWhatTheyPointTo) {
    QTemporaryDir dir;
    WriteTextFile(dir.filePath("outside/keep.txt"), "keep");
    WriteTextFile(dir.filePath("fav/a.url"), "[InternetShortcut]\nURL=http://a/\n");
    // Puts a symbolic link inside the tree being deleted that points at a folder outside it.
    ASSERT_TRUE(QFile::link(dir.filePath("outside"), dir.filePath("fav/link")));
    // The test expects the whole fav folder to be gone while outside/keep.txt survives, so the
    // link itself is removed and never walked into.
    CFavoritesExchange::DeleteFolderTree(dir.filePath("fav") + "/");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("fav")));
    EXPECT_TRUE(QFile::exists(dir.filePath("outside/keep.txt")));
}

TEST(Favorites, ExportErrorsAreListedAndShownUntilCancel) {
    QTemporaryDir dir;
    FavoritesTree tree;
    CFolder* sub = FavoritesTree::Sub(tree.root.get(), "Sub");
    CBookmark* a = FavoritesTree::Add(sub, "blocked1", "http://a/");
    FavoritesTree::Add(sub, "fine", "http://fine/");
    CBookmark* b = FavoritesTree::Add(sub, "blocked2", "http://b/");
    // A directory where a shortcut file should go cannot be written as a file.
    QDir().mkpath(dir.filePath("Sub/blocked1.url"));
    // Both blocked shortcuts fail the same way, while "fine", between them, still has to be
    // written.
    QDir().mkpath(dir.filePath("Sub/blocked2.url"));

    CImportExportErrors errors;
    CFavoritesExchange().ExportFavorites(tree.root.get(), dir.path() + "/", true, false, &errors);
    // Errors are listed in reverse order of export: blocked2 is first although blocked1 was
    // exported earlier. A failed write is recorded with Kind 1.
    ASSERT_EQ(errors.GetCount(), 2);
    EXPECT_EQ(errors.Errors()[0].Bookmark, b); // last to first
    EXPECT_EQ(errors.Errors()[1].Bookmark, a);
    EXPECT_EQ(errors.Errors()[0].Kind, 1);
    EXPECT_EQ(Url(dir.filePath("Sub/fine.url")), "http://fine/");

    ScriptedPrompter all;
    // Two Ok answers let ShowErrors go through both entries and return true.
    all.Then(PromptAnswer::Ok).Then(PromptAnswer::Ok);
    EXPECT_TRUE(errors.ShowErrors(all));
    ASSERT_EQ(all.asked.size(), 2u);
    EXPECT_EQ(all.asked[0].messageId, 146);
    // Message 146 shows the folder path from the root name down, joined with "/", followed by the
    // bookmark's name.
    EXPECT_TRUE(
        all.asked[0].text.contains("Tessel folder:\nBookmarks/Sub\n\nBookmark name:\nblocked2"))
        << all.asked[0].text.toStdString();

    ScriptedPrompter cancel;
    cancel.Then(PromptAnswer::Cancel);
    // Cancel at the first prompt ends the display at once and makes ShowErrors return false, so
    // only one question is asked.
    EXPECT_FALSE(errors.ShowErrors(cancel));
    EXPECT_EQ(cancel.asked.size(), 1u);
}

TEST(Favorites, DatesTravelInTheFileModificationTime) {
    QTemporaryDir dir;
    FavoritesTree tree;
    CBookmark* dated = FavoritesTree::Add(tree.root.get(), "dated", "http://dated/");
    // Export stores DateAdded as the file's modification time, and import reads it back from
    // there.
    dated->DateAdded = COleDateTime(2011, 4, 5, 6, 7, 8);
    CBookmark* unset = FavoritesTree::Add(tree.root.get(), "unset", "http://unset/");
    unset->DateAdded = COleDateTime();
    CFavoritesExchange().ExportFavorites(tree.root.get(), dir.path() + "/", true, false, nullptr);

    const QDateTime mtime = QFileInfo(dir.filePath("dated.url")).lastModified();
    EXPECT_EQ(mtime, QDateTime(QDate(2011, 4, 5), QTime(6, 7, 8)));
    // A date that is not set leaves the time the file got when written.
    EXPECT_GT(QFileInfo(dir.filePath("unset.url")).lastModified().date().year(), 2020);

    FavoritesTree back;
    // The import turns the modification time back into DateAdded, which is checked down to the
    // second.
    ASSERT_TRUE(CFavoritesExchange().ImportFavorites(back.root.get(), dir.path() + "/", true));
    ASSERT_EQ(back.root->Bookmarks.size(), 2);
    for (CBookmark* b : back.root->Bookmarks) {
        if (b->Name == "dated") {
            EXPECT_EQ(b->DateAdded.GetYear(), 2011);
            EXPECT_EQ(b->DateAdded.GetMonth(), 4);
            EXPECT_EQ(b->DateAdded.GetSecond(), 8);
        }
    }
}

TEST(Favorites, ImportTwiceUpdatesInsteadOfDuplicating) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/";
    WriteTextFile(path + "One.url", "[InternetShortcut]\nURL=http://one/\n");
    // The upper-case ".URL" extension is still imported. readme.txt and the file named just "url"
    // are ignored, while ".url" gives a bookmark with an empty name.
    WriteTextFile(path + "Two.URL", "[InternetShortcut]\nURL=http://two/\n");
    // A shortcut without a URL key is still imported, as a bookmark with an empty URL.
    WriteTextFile(path + "empty.url", "[InternetShortcut]\n");
    WriteTextFile(path + "readme.txt", "ignored");
    WriteTextFile(path + ".url", "[InternetShortcut]\nURL=http://nameless/\n");
    WriteTextFile(path + "url", "too short");
    WriteTextFile(path + "Sub/Three.url", "[InternetShortcut]\nURL=http://three/\n");
    {
        QFile one(path + "One.url");
        ASSERT_TRUE(one.open(QIODevice::ReadWrite));
        // Gives One.url an old modification time so the test can see that the import moves it into
        // DateAdded.
        one.setFileTime(QDateTime(QDate(2005, 1, 2), QTime(3, 4, 5)),
                        QFileDevice::FileModificationTime);
    }

    FavoritesTree tree;
    // An existing bookmark with the same URL as One.url in the same folder is updated in place:
    // its name becomes "One" and its date becomes 2005, instead of a second bookmark being added.
    CBookmark* old = FavoritesTree::Add(tree.root.get(), "Old name", "http://one/");
    old->DateAdded = COleDateTime(1999, 1, 1);
    // The disk folder is "Sub" and the tree folder is "SUB". Folder names match without regard to
    // case, the tree's spelling is kept, and no second folder is made.
    CFolder* sub = FavoritesTree::Sub(tree.root.get(), "SUB");
    CFavoritesExchange exchange;
    ASSERT_TRUE(exchange.ImportFavorites(tree.root.get(), path, true));
    // Importing the same folder twice must leave exactly the set of names checked below, so the
    // second pass only updates.
    ASSERT_TRUE(exchange.ImportFavorites(tree.root.get(), path, true));

    QStringList names = FavoritesTree::Names(tree.root.get());
    names.sort();
    EXPECT_EQ(names, QStringList({"", "One", "Two", "empty"}));
    EXPECT_EQ(old->Name, "One");
    EXPECT_EQ(old->DateAdded.GetYear(), 2005);
    EXPECT_EQ(FavoritesTree::FolderNames(tree.root.get()), QStringList({"SUB"}));
    ASSERT_EQ(sub->Bookmarks.size(), 1);
    EXPECT_EQ(sub->Bookmarks[0]->Url(), "http://three/");
    for (CBookmark* b : tree.root->Bookmarks) {
        if (b->Name == "empty") {
            EXPECT_TRUE(b->Url().isEmpty());
        }
    }
}

TEST(Favorites, ImportWithoutSubfoldersReadsOnlyTheDirectoryItself) {
    QTemporaryDir dir;
    WriteTextFile(dir.filePath("top.url"), "[InternetShortcut]\nURL=http://top/\n");
    WriteTextFile(dir.filePath("Sub/deep.url"), "[InternetShortcut]\nURL=http://deep/\n");
    FavoritesTree tree;
    // With subfolders off, only the .url files directly in the folder are read and no folders are
    // created.
    ASSERT_TRUE(CFavoritesExchange().ImportFavorites(tree.root.get(), dir.path() + "/", false));
    EXPECT_EQ(FavoritesTree::Names(tree.root.get()), QStringList({"top"}));
    EXPECT_TRUE(tree.root->Folders.isEmpty());

    FavoritesTree none;
    // Importing from a folder that does not exist returns false.
    EXPECT_FALSE(
        CFavoritesExchange().ImportFavorites(none.root.get(), dir.filePath("missing/"), true));
}

TEST(Favorites, ImportDoesNotFollowALinkBackUpTheTree) {
    QTemporaryDir dir;
    WriteTextFile(dir.filePath("Sub/a.url"), "[InternetShortcut]\nURL=http://a/\n");
    // Sub/loop points back at the import root. Following it would recurse without end.
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath("Sub/loop")));
    FavoritesTree tree;
    ASSERT_TRUE(CFavoritesExchange().ImportFavorites(tree.root.get(), dir.path() + "/", true));
    ASSERT_EQ(tree.root->Folders.size(), 1);
    // Sub is imported but the loop link produces no folder under it.
    EXPECT_TRUE(tree.root->Folders[0]->Folders.isEmpty());
}

TEST(Favorites, ExportThenImportRoundTrip) {
    QTemporaryDir dir;
    FavoritesTree tree;
    FavoritesTree::Add(tree.root.get(), "A", "http://a/");
    CFolder* sub = FavoritesTree::Sub(tree.root.get(), "Folder");
    FavoritesTree::Add(sub, "B", "https://b.example/path?q=1&r=%20");
    // An empty folder has to survive the round trip as an empty directory that is read back as a
    // folder.
    FavoritesTree::Sub(sub, "Empty");
    CFavoritesExchange().ExportFavorites(tree.root.get(), dir.path() + "/", true, false, nullptr);
    FavoritesTree back;
    ASSERT_TRUE(CFavoritesExchange().ImportFavorites(back.root.get(), dir.path() + "/", true));
    EXPECT_EQ(FavoritesTree::Names(back.root.get()), QStringList({"A"}));
    ASSERT_EQ(back.root->Folders.size(), 1);
    CFolder* bsub = back.root->Folders[0];
    ASSERT_EQ(bsub->Bookmarks.size(), 1);
    // The query string with & and %20 comes back unchanged, so the shortcut format carries URLs
    // verbatim.
    EXPECT_EQ(bsub->Bookmarks[0]->Url(), "https://b.example/path?q=1&r=%20");
    EXPECT_EQ(FavoritesTree::FolderNames(bsub), QStringList({"Empty"}));
}

TEST(FavoritesDialog, OpensFromStoredFlagsAndRefusesAMissingFolder) {
    QTemporaryDir dir;
    CIniSettingsStore settings(dir.filePath("options.dat"));
    CImportShortcutFolderDialogValues importDlg(false);
    // Open with a path ending in "/" stores the folder without that final slash. With nothing
    // stored yet, IncludeSubfolders starts true and DeleteExisting false.
    importDlg.Open(settings, dir.filePath("fav/"));
    EXPECT_EQ(importDlg.Caption(), "Import Internet Shortcuts (.url files)");
    EXPECT_TRUE(importDlg.IncludeSubfolders);
    EXPECT_FALSE(importDlg.DeleteExisting);
    EXPECT_TRUE(importDlg.ShowsTip());
    EXPECT_FALSE(importDlg.ShowsDeleteBox());
    EXPECT_EQ(importDlg.Folder, dir.filePath("fav"));

    ScriptedPrompter prompter;
    prompter.Then(PromptAnswer::Ok);
    // Ok on a folder that does not exist shows warning 138 and returns false, so the dialog stays
    // open.
    EXPECT_FALSE(importDlg.Ok(prompter, settings));
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].messageId, 138);
    EXPECT_EQ(prompter.asked[0].icon, PromptIcon::Warning);

    QDir().mkpath(dir.filePath("chosen"));
    ScriptedFileChooser chooser;
    chooser.answers.push_back(dir.filePath("chosen"));
    CImportShortcutFolderDialogValues exportDlg(true);
    exportDlg.Open(settings);
    EXPECT_EQ(exportDlg.Caption(), "Export Internet Shortcuts (.url files)");
    EXPECT_TRUE(exportDlg.ShowsDeleteBox());
    // Browse takes the chooser's first answer as the folder.
    exportDlg.Browse(chooser);
    exportDlg.IncludeSubfolders = false;
    exportDlg.DeleteExisting = true;
    // A folder that exists is accepted, stored with a trailing "/", and the flags are saved: with
    // subfolders off and delete on, the stored value is 2.
    EXPECT_TRUE(exportDlg.Ok(prompter, settings));
    EXPECT_EQ(exportDlg.Folder, dir.filePath("chosen") + "/");
    EXPECT_EQ(settings.GetInt("Settings", "ImportIEFavDlgFlags", -1), 2);

    CImportShortcutFolderDialogValues again(true);
    again.Open(settings);
    EXPECT_FALSE(again.IncludeSubfolders);
    EXPECT_TRUE(again.DeleteExisting);
    // A new dialog reads both flags back from settings. Opened without a path, its folder defaults
    // to Favorites under the home directory.
    EXPECT_EQ(again.Folder, QDir::homePath() + "/Favorites");
}

TEST(FavoritesDialog, ExportFromHereStaysInsideTheChosenDirectory) {
    struct Case {
        QString name;
        QString dir;
    };
    // The name is cleaned as in MakeFavoriteName and appended to the base with a trailing "/", so
    // ".." gives "/f/__/" and stays inside /f.
    const Case cases[] = {
        {"News", "/f/News/"},
        {"a/b", "/f/a_b/"},
        {"..", "/f/__/"},
        {"What?", "/f/What_/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(CImportShortcutFolderDialogValues::ExportHereDirectory("/f", c.name), c.dir);
    }
}
