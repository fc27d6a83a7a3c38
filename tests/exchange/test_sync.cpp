/*
 * Tests the two-way synchronisation between a bookmark tree and a folder of `.url` shortcut files,
 * and the dialog values that choose its operations. `SyncFixture` builds one fixed tree and one
 * fixed directory that differ in known ways, runs `CFavoritesSynchronizer` with a flag set, and
 * flattens both sides into sorted `name=url` lines so they can be compared directly. A callback
 * counts how often the synchronizer reports that the bookmarks changed. The dialog tests drive
 * `CSyncDialogValues` through `Open`, `ClickTask`, `Browse` and `Ok` against an INI store. They
 * then hand the result to `TakeDialog`, which runs a synchronisation.
 */
#include "app/IniSettingsStore.h"
#include "exchange/InternetShortcut.h"
#include "exchange/Sync.h"
#include "exchange/SyncDialog.h"
#include "support/Fakes.h"
#include "test_favorites_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns whatever `ReadShortcutUrl` leaves in a string that starts out empty. The fixture uses it
// to turn each `.url` file back into its address.
QString Url(const QString& file) {
    QString url;
    InternetShortcut::ReadShortcutUrl(file, url);
    return url;
}

// Writes the minimal INI form of an Internet shortcut, with a section header and one `URL=` key,
// using CRLF line ends.
void Shortcut(const QString& file, const QString& url) {
    WriteTextFile(file, "[InternetShortcut]\r\nURL=" + url.toUtf8() + "\r\n");
}

// Bookmarks: root {Keep http://keep/, Changed http://mine/, Local http://local/,
// Sub {Inner http://inner/}, OnlyHere {X http://x/}}.
// Favorites: Keep.url http://keep/, Changed.url http://theirs/, Remote.url http://remote/,
// Sub/Inner.url, Sub/Extra.url, OnlyThere/Y.url, notes.txt.
struct SyncFixture {
    // Owns the temporary directory for the fixture's lifetime, so every file written below is
    // removed when the fixture is destroyed.
    QTemporaryDir dir;
    FavoritesTree tree;
    // Always ends in `/`, so the fixture can append file names directly and the synchronizer
    // receives a path with its separator.
    QString path;
    // Incremented by the synchronizer's change callback. The cases expect 1 exactly when the
    // bookmark tree was modified and 0 when only files changed.
    int marked = 0;

    SyncFixture() : path(dir.path() + "/") {
        FavoritesTree::Add(tree.root.get(), "Keep", "http://keep/");
        FavoritesTree::Add(tree.root.get(), "Changed", "http://mine/");
        FavoritesTree::Add(tree.root.get(), "Local", "http://local/");
        CFolder* sub = FavoritesTree::Sub(tree.root.get(), "Sub");
        FavoritesTree::Add(sub, "Inner", "http://inner/");
        CFolder* only = FavoritesTree::Sub(tree.root.get(), "OnlyHere");
        FavoritesTree::Add(only, "X", "http://x/");
        Shortcut(path + "Keep.url", "http://keep/");
        Shortcut(path + "Changed.url", "http://theirs/");
        Shortcut(path + "Remote.url", "http://remote/");
        Shortcut(path + "Sub/Inner.url", "http://inner/");
        Shortcut(path + "Sub/Extra.url", "http://extra/");
        Shortcut(path + "OnlyThere/Y.url", "http://y/");
        WriteTextFile(path + "notes.txt", "kept");
    }

    // Builds a fresh synchronizer on every run, so no state carries over between runs except the
    // tree and the directory themselves.
    void Run(int flags) {
        CFavoritesSynchronizer sync(tree.root.get(), [this] { ++marked; });
        sync.Path = path;
        sync.Synchronize(flags);
    }

    QStringList BookmarkLines() const { return Lines(tree.root.get()); }
    // Sorting makes the comparison independent of the order in which children are stored or
    // created.
    static QStringList Lines(const CFolder* folder) {
        QStringList lines;
        Collect(folder, QString(), lines);
        lines.sort();
        return lines;
    }
    static void Collect(const CFolder* f, const QString& prefix, QStringList& lines) {
        for (const CBookmark* b : f->Bookmarks)
            lines << prefix + b->Name + "=" + b->Url();
        for (const CFolder* s : f->Folders) {
            lines << prefix + s->Name + "/";
            Collect(s, prefix + s->Name + "/", lines);
        }
    }
    QStringList FileLines() const {
        QStringList lines;
        CollectFiles(path, QString(), lines);
        lines.sort();
        return lines;
    }
    static void CollectFiles(const QString& dirPath, const QString& prefix, QStringList& lines) {
        for (const QFileInfo& e :
             QDir(dirPath).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (e.isDir()) {
                lines << prefix + e.fileName() + "/";
                CollectFiles(e.filePath(), prefix + e.fileName() + "/", lines);
            } else if (e.fileName().endsWith(".url")) {
                // `chopped(4)` drops the `.url` extension, so the file name lines up with the
                // bookmark name.
                lines << prefix + e.fileName().chopped(4) + "=" + Url(e.filePath());
            } else {
                lines << prefix + e.fileName();
            }
        }
    }
};

} // namespace

// Runs each operation flag on its own, plus the two `ExcludeSubfolders` combinations, against an
// identical fresh fixture. This shows exactly what each bit adds, removes or overwrites.
TEST(Sync, EachOperationBitAlone) {
    const QStringList bookmarksBefore = {"Changed=http://mine/",   "Keep=http://keep/",
                                         "Local=http://local/",    "OnlyHere/",
                                         "OnlyHere/X=http://x/",   "Sub/",
                                         "Sub/Inner=http://inner/"};
    const QStringList filesBefore = {
        "Changed=http://theirs/",  "Keep=http://keep/",       "OnlyThere/",
        "OnlyThere/Y=http://y/",   "Remote=http://remote/",   "Sub/",
        "Sub/Extra=http://extra/", "Sub/Inner=http://inner/", "notes.txt"};
    struct Case {
        const char* label;
        int flags;
        QStringList bookmarks;
        QStringList files;
        int marked;
    };
    const Case cases[] = {
        {"none", 0, bookmarksBefore, filesBefore, 0},
        {"copy bookmarks to favorites",
         SyncOps::CopyBookmarksToFavorites,
         bookmarksBefore,
         {"Changed=http://mine/", "Keep=http://keep/", "Local=http://local/", "OnlyHere/",
          "OnlyHere/X=http://x/", "OnlyThere/", "OnlyThere/Y=http://y/", "Remote=http://remote/",
          "Sub/", "Sub/Extra=http://extra/", "Sub/Inner=http://inner/", "notes.txt"},
         0},
        {"copy favorites to bookmarks",
         SyncOps::CopyFavoritesToBookmarks,
         {"Changed=http://mine/", "Changed=http://theirs/", "Keep=http://keep/",
          "Local=http://local/", "OnlyHere/", "OnlyHere/X=http://x/", "OnlyThere/",
          "OnlyThere/Y=http://y/", "Remote=http://remote/", "Sub/", "Sub/Extra=http://extra/",
          "Sub/Inner=http://inner/"},
         filesBefore,
         1},
        {"delete favorites not in bookmarks",
         SyncOps::DeleteFavoritesNotBookmarks,
         bookmarksBefore,
         {"Changed=http://theirs/", "Keep=http://keep/", "Sub/", "Sub/Inner=http://inner/",
          "notes.txt"},
         0},
        {"delete bookmarks not in favorites",
         SyncOps::DeleteBookmarksNotFavorites,
         {"Keep=http://keep/", "Sub/", "Sub/Inner=http://inner/"},
         filesBefore,
         1},
        {"deletions without subfolders",
         SyncOps::DeleteBookmarksNotFavorites | SyncOps::DeleteFavoritesNotBookmarks |
             SyncOps::ExcludeSubfolders,
         {"Keep=http://keep/", "OnlyHere/", "OnlyHere/X=http://x/", "Sub/",
          "Sub/Inner=http://inner/"},
         {"Keep=http://keep/", "OnlyThere/", "OnlyThere/Y=http://y/", "Sub/",
          "Sub/Extra=http://extra/", "Sub/Inner=http://inner/", "notes.txt"},
         1},
        {"copy without subfolders",
         SyncOps::CopyBookmarksToFavorites | SyncOps::ExcludeSubfolders,
         bookmarksBefore,
         {"Changed=http://mine/", "Keep=http://keep/", "Local=http://local/", "OnlyThere/",
          "OnlyThere/Y=http://y/", "Remote=http://remote/", "Sub/", "Sub/Extra=http://extra/",
          "Sub/Inner=http://inner/", "notes.txt"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new fixture per case, and the two preconditions re-check the starting state, so one
        // case's changes cannot leak into the next.
        SyncFixture f;
        ASSERT_EQ(f.BookmarkLines(), bookmarksBefore);
        ASSERT_EQ(f.FileLines(), filesBefore);
        f.Run(c.flags);
        EXPECT_EQ(f.BookmarkLines(), c.bookmarks);
        EXPECT_EQ(f.FileLines(), c.files);
        EXPECT_EQ(f.marked, c.marked);
    }
}

TEST(Sync, UpdateFavoritesTaskMirrorsTheBookmarks) {
    SyncFixture f;
    // Same URL under another name: still deleted, URLs are not compared.
    Shortcut(f.path + "Keep copy.url", "http://keep/");
    f.Run(SyncOps::CopyBookmarksToFavorites | SyncOps::DeleteFavoritesNotBookmarks);
    EXPECT_EQ(f.FileLines(),
              QStringList({"Changed=http://mine/", "Keep=http://keep/", "Local=http://local/",
                           "OnlyHere/", "OnlyHere/X=http://x/", "Sub/", "Sub/Inner=http://inner/",
                           "notes.txt"}));
    EXPECT_EQ(f.marked, 0);
}

TEST(Sync, UpdateBookmarksTaskDestroysABookmarkWhoseFileHoldsAnotherUrl) {
    SyncFixture f;
    f.Run(SyncOps::CopyFavoritesToBookmarks | SyncOps::DeleteBookmarksNotFavorites);
    EXPECT_EQ(f.BookmarkLines(),
              QStringList({"Changed=http://theirs/", "Keep=http://keep/", "OnlyThere/",
                           "OnlyThere/Y=http://y/", "Remote=http://remote/", "Sub/",
                           "Sub/Extra=http://extra/", "Sub/Inner=http://inner/"}));
    EXPECT_EQ(f.marked, 1);
    // Destroyed, not moved anywhere: the index no longer knows the URL.
    EXPECT_FALSE(f.tree.urls.IsBookmarked("http://mine/", true));
    EXPECT_FALSE(f.tree.urls.IsBookmarked("http://x/", true));
}

// Files and bookmarks are matched by exact name when deciding which files to delete, but without
// regard to case when deciding which bookmarks to delete. Directories match folders without regard
// to case in both directions.
TEST(Sync, DeletionsCompareNamesWithLetterCase) {
    struct Case {
        const char* label;
        int flags;
        QStringList bookmarks;
        QStringList files;
    };
    const Case cases[] = {
        // The bookmark "example" does not own the file "Example.url".
        {"favorites not in bookmarks",
         SyncOps::DeleteFavoritesNotBookmarks,
         {"example=http://e/", "sub/"},
         {"SUB/"}},
        // The other way the file is found without regard to case (as the import pairs them):
        // same URL, the bookmark stays; directory "SUB" keeps folder "sub".
        {"bookmarks not in favorites",
         SyncOps::DeleteBookmarksNotFavorites,
         {"example=http://e/", "sub/"},
         {"Example=http://e/", "SUB/"}},
        {"update bookmarks",
         SyncOps::CopyFavoritesToBookmarks | SyncOps::DeleteBookmarksNotFavorites,
         {"Example=http://e/", "sub/", "sub/In=http://in/"},
         {"Example=http://e/", "SUB/", "SUB/In=http://in/"}},
    };
    // Each case gets its own directory and tree instead of the shared fixture, so that only the
    // two names under test exist.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        FavoritesTree tree;
        FavoritesTree::Add(tree.root.get(), "example", "http://e/");
        // Directories match folders without regard to case: "SUB" is kept for folder "sub".
        FavoritesTree::Sub(tree.root.get(), "sub");
        Shortcut(dir.filePath("Example.url"), "http://e/");
        Shortcut(dir.filePath("SUB/In.url"), "http://in/");
        // Only the copy case keeps `SUB/In.url`. The deletion cases therefore see an empty `SUB`
        // directory, and only names are at stake.
        if (!(c.flags & SyncOps::CopyFavoritesToBookmarks))
            QFile::remove(dir.filePath("SUB/In.url"));
        // No change callback is passed here, since this test checks only the two trees.
        CFavoritesSynchronizer sync(tree.root.get());
        sync.Path = dir.path();
        sync.Synchronize(c.flags);
        EXPECT_EQ(SyncFixture::Lines(tree.root.get()), c.bookmarks);
        QStringList files;
        SyncFixture::CollectFiles(dir.path(), QString(), files);
        files.sort();
        EXPECT_EQ(files, c.files);
    }
}

TEST(Sync, DeleteDirectoryContentsTakesHiddenEntriesAndLeavesLinkedData) {
    QTemporaryDir dir;
    WriteTextFile(dir.filePath("t/.hidden"), "h");
    WriteTextFile(dir.filePath("t/a.url"), "a");
    WriteTextFile(dir.filePath("t/d/e/f.txt"), "f");
    WriteTextFile(dir.filePath("keep/k.txt"), "k");
    ASSERT_TRUE(QFile::link(dir.filePath("keep"), dir.filePath("t/link")));
    // Empties `t` completely, hidden entries and nested folders included. The symbolic link itself
    // is removed, but the recursion does not follow it into `keep`.
    CFavoritesSynchronizer::DeleteDirectoryContents(dir.filePath("t"), "*", true);
    EXPECT_TRUE(SortedEntries(dir.filePath("t")).isEmpty());
    EXPECT_TRUE(QFile::exists(dir.filePath("keep/k.txt")));
}

// Task 0 and task 1 replace the stored operations with fixed values and disable the boxes. Task 2
// shows the stored value with the boxes enabled. An unknown task such as 7 keeps the stored value
// but leaves the boxes disabled.
TEST(SyncDialog, TaskRule) {
    struct Case {
        const char* label;
        int storedOps;
        int task;
        int flags;
        bool enabled;
    };
    const Case cases[] = {
        {"update favorites", 0x1A, 0, 0x05, false},
        {"update bookmarks", 0x15, 1, 0x0A, false},
        {"advanced keeps boxes, subfolders from the stored value", 0x1A, 2, 0x1A, true},
        {"advanced with subfolders", 0x06, 2, 0x06, true},
        {"no task chosen", 0x03, 7, 0x03, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        CIniSettingsStore settings(dir.filePath("options.dat"));
        settings.WriteInt("Sync", "Ops", c.storedOps);
        settings.WriteInt("Sync", "Task", c.task);
        FavoritesTree tree;
        CSyncDialogValues dlg;
        dlg.Open(settings, tree.root.get());
        EXPECT_EQ(dlg.Flags(), c.flags);
        EXPECT_EQ(dlg.BoxesEnabled, c.enabled);
    }

    // Clicking through the tasks: advanced restores "include subfolders" as it was at opening.
    QTemporaryDir dir;
    CIniSettingsStore settings(dir.filePath("options.dat"));
    // In these assertions the `0x10` bit appears exactly when `IncludeSubfolders` is false.
    // Opening with `0x18` therefore starts with subfolders excluded.
    settings.WriteInt("Sync", "Ops", 0x10 | 0x08);
    settings.WriteInt("Sync", "Task", 2);
    FavoritesTree tree;
    CSyncDialogValues dlg;
    dlg.Open(settings, tree.root.get());
    EXPECT_FALSE(dlg.IncludeSubfolders);
    // Choosing task 0 switches `IncludeSubfolders` on along with the fixed operations.
    dlg.ClickTask(0);
    EXPECT_TRUE(dlg.IncludeSubfolders);
    EXPECT_EQ(dlg.Flags(), 0x05);
    // Back in task 2 the boxes keep task 0's operations (`0x05`) but regain the subfolder choice
    // from opening. This gives `0x05 | 0x10 = 0x15`, not the stored `0x18`.
    dlg.ClickTask(2);
    EXPECT_FALSE(dlg.IncludeSubfolders);
    EXPECT_EQ(dlg.Flags(), 0x15);
    EXPECT_TRUE(dlg.BoxesEnabled);
}

TEST(SyncDialog, DefaultsOkAndStoredChoices) {
    QTemporaryDir dir;
    CIniSettingsStore settings(dir.filePath("options.dat"));
    FavoritesTree tree;
    CFolder* sub = FavoritesTree::Sub(tree.root.get(), "Sub");
    CSyncDialogValues dlg;
    // With nothing stored, the dialog starts on task 0, proposes `Favorites` under the home
    // directory, and names the chosen bookmark folder by its path from the root.
    dlg.Open(settings, tree.root.get(), sub);
    EXPECT_EQ(dlg.TaskChoice, 0);
    EXPECT_EQ(dlg.Flags(), 5);
    EXPECT_EQ(dlg.FavoritesFolder, QDir::homePath() + "/Favorites");
    EXPECT_EQ(dlg.BookmarkFolderText(), "Bookmarks/Sub");

    dlg.FavoritesFolder = dir.filePath("missing");
    ScriptedPrompter prompter;
    prompter.Then(PromptAnswer::Ok);
    // A favorites folder that does not exist makes `Ok` fail after one prompt. The failure happens
    // before any choice is written to the settings.
    EXPECT_FALSE(dlg.Ok(prompter, settings));
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].messageId, 138);
    EXPECT_FALSE(settings.ReadInt("Sync", "Ops").has_value());

    ScriptedFileChooser chooser;
    chooser.answers.push_back(dir.path());
    // The chooser's answer replaces the favorites folder, so the following `Ok` sees an existing
    // directory.
    dlg.Browse(chooser);
    dlg.ClickTask(1);
    EXPECT_TRUE(dlg.Ok(prompter, settings));
    // Task 1's fixed operations are stored together with the task number, ready for the next
    // `Open`.
    EXPECT_EQ(settings.GetInt("Sync", "Ops", -1), 0x0A);
    EXPECT_EQ(settings.GetInt("Sync", "Task", -1), 1);

    // The run takes the dialog's folders: a favorite appears in the chosen bookmark folder.
    Shortcut(dir.filePath("Fav.url"), "http://fav/");
    int marked = 0;
    CFavoritesSynchronizer sync(tree.root.get(), [&] { ++marked; });
    // `TakeDialog` copies the dialog's folder, adding a trailing separator, and runs the
    // synchronisation with the stored task. `Fav.url` therefore lands in `Sub` and not in the
    // root, and the change callback fires once.
    sync.TakeDialog(dlg);
    EXPECT_EQ(sync.Path, dir.path() + "/");
    EXPECT_EQ(SyncFixture::Lines(sub), QStringList({"Fav=http://fav/"}));
    EXPECT_EQ(marked, 1);
}

TEST(SyncDialog, SynchronizeHerePresetsTheFolderPath) {
    FavoritesTree tree;
    CFolder* a = FavoritesTree::Sub(tree.root.get(), "News");
    CFolder* b = FavoritesTree::Sub(a, "What?");
    // Repeated trailing slashes on the base collapse to one before the folder names from the root
    // down are appended. Names are used as they stand, including characters such as `?`.
    EXPECT_EQ(CSyncDialogValues::PresetFavoritesFolder("/home/u/Favorites//", b),
              "/home/u/Favorites/News/What?");
    // For the root folder nothing is appended, and the base keeps a single trailing slash.
    EXPECT_EQ(CSyncDialogValues::PresetFavoritesFolder("/home/u/Favorites/", tree.root.get()),
              "/home/u/Favorites/");

    // A name with a character the file names replace gives a folder that does not exist.
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("News/What_"));
    CIniSettingsStore settings(dir.filePath("options.dat"));
    CSyncDialogValues dlg;
    // The preset path ends in `What?` while the directory on disk is `What_`. `Ok` therefore finds
    // no folder and asks once.
    dlg.Open(settings, tree.root.get(), b, CSyncDialogValues::PresetFavoritesFolder(dir.path(), b));
    ScriptedPrompter prompter;
    prompter.Then(PromptAnswer::Ok);
    EXPECT_FALSE(dlg.Ok(prompter, settings));
    EXPECT_EQ(prompter.asked.size(), 1u);
}
