/*
 * These tests run the favorites import, export and sync commands and the TPF import and export
 * commands against a bookmark tree held in memory. A ToolHarness hands out that tree through
 * CCliIo callbacks and counts loads and saves; Load and Save succeed only for "book.tsb", and Load
 * also fails when loadFails is set. The tests check exit codes, the summary lines on out and the
 * messages on err. They also check whether the tree was saved, and which shortcut files end up in
 * the favorites folder.
 */
#include "cli/FavoritesCommand.h"
#include "cli/TpfCommand.h"
#include "exchange/InternetShortcut.h"
#include "exchange/test_favorites_support.h"
#include "store/HighlightManager.h"
#include "store/TagManager.h"

#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

// A "bookmark file" kept in memory: load hands out the tree, save counts the writes.
struct ToolHarness {
    FavoritesTree tree;
    CTagManager tags;
    CHighlightManager highlights;
    QString out;
    QString err;
    QTextStream outStream{&out};
    QTextStream errStream{&err};
    int loads = 0;
    int saves = 0;
    bool loadFails = false;

    // The callbacks capture this, so the harness must outlive the CCliIo it returns. Save leaves
    // the error text empty when it fails.
    CCliIo Io() {
        CCliIo io;
        io.Load = [this](const QString& file, CliOpen, CCliDocument& model, QString& error) {
            ++loads;
            if (loadFails || file != "book.tsb") {
                error = "no such file";
                return false;
            }
            model.Roots = {tree.root.get()};
            model.Tags = &tags;
            model.Highlights = &highlights;
            return true;
        };
        io.Save = [this](const QString& file, QString&) {
            ++saves;
            return file == "book.tsb";
        };
        io.Out = &outStream;
        io.Err = &errStream;
        return io;
    }
};

QString Url(const QString& file) {
    QString url;
    InternetShortcut::ReadShortcutUrl(file, url);
    return url;
}

} // namespace

// No case saves, and each writes something to err. Bad or missing arguments, an unknown --into
// folder, a book file Load rejects and a missing sync folder give 2. A missing favorites folder on
// import and a missing TPF file give 1.
TEST(FavoritesCommand, ArgumentsAndFailuresGiveExitCodes) {
    QTemporaryDir dir;
    struct Case {
        const char* label;
        int (*run)(const QStringList&, const CCliIo&);
        QStringList args;
        int exit;
    };
    const QString d = dir.path();
    const Case cases[] = {
        {"import without dir", RunFavoritesImport, {"book.tsb"}, 2},
        {"import unknown option", RunFavoritesImport, {"book.tsb", "--favorites", d, "--x"}, 2},
        {"import value missing", RunFavoritesImport, {"book.tsb", "--favorites"}, 2},
        {"import unknown folder",
         RunFavoritesImport,
         {"book.tsb", "--favorites", d, "--into", "Nope"},
         2},
        {"import unreadable file", RunFavoritesImport, {"other.tsb", "--favorites", d}, 2},
        {"import missing dir", RunFavoritesImport, {"book.tsb", "--favorites", d + "/missing"}, 1},
        {"sync without ops", RunSync, {"book.tsb", d}, 2},
        {"sync bad ops", RunSync, {"book.tsb", d, "--ops", "32"}, 2},
        {"sync not a number", RunSync, {"book.tsb", d, "--ops", "x"}, 2},
        {"sync missing dir", RunSync, {"book.tsb", d + "/missing", "--ops", "1"}, 2},
        {"tpf import missing", RunTpfImport, {"book.tsb", "--tpf", d + "/none.tpf"}, 1},
        {"tpf export without out", RunTpfExport, {"book.tsb"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ToolHarness h;
        // A fresh harness per case keeps the save count at zero unless that case saved.
        EXPECT_EQ(c.run(c.args, h.Io()), c.exit);
        EXPECT_EQ(h.saves, 0);
        EXPECT_FALSE(h.err.isEmpty());
    }
}

TEST(FavoritesCommand, ImportIntoAFolderAndSave) {
    QTemporaryDir dir;
    WriteTextFile(dir.filePath("A.url"), "[InternetShortcut]\nURL=http://a/\n");
    WriteTextFile(dir.filePath("Sub/B.url"), "[InternetShortcut]\nURL=http://b/\n");
    ToolHarness h;
    CFolder* target = FavoritesTree::Sub(h.tree.root.get(), "Target");
    FavoritesTree::Add(target, "old", "http://a/");
    EXPECT_EQ(
        RunFavoritesImport({"book.tsb", "--favorites", dir.path(), "--into", "target"}, h.Io()), 0);
    EXPECT_EQ(h.saves, 1);
    // The stream is flushed so that out holds the summary before it is compared.
    h.outStream.flush();
    EXPECT_EQ(h.out, "added 1 bookmark, updated 1, new folders 1\n");
    EXPECT_EQ(FavoritesTree::Names(target), QStringList({"A"}));
    EXPECT_EQ(target->CountBookmarks(), 2);
}

TEST(FavoritesCommand, ExportReportsBookmarksThatCouldNotBeWritten) {
    QTemporaryDir dir;
    ToolHarness h;
    CFolder* sub = FavoritesTree::Sub(h.tree.root.get(), "Sub");
    FavoritesTree::Add(sub, "ok", "http://ok/");
    FavoritesTree::Add(sub, "blocked", "http://blocked/");
    // A folder named blocked.url stands where that shortcut would be written. The export reports
    // the failure, returns 1 and never saves the book.
    QDir().mkpath(dir.filePath("blocked.url"));
    WriteTextFile(dir.filePath("stale.txt"), "x");
    EXPECT_EQ(RunFavoritesExport({"book.tsb", "--favorites", dir.path(), "--from", "Sub"}, h.Io()),
              1);
    h.outStream.flush();
    h.errStream.flush();
    EXPECT_EQ(h.out, "written 1 shortcut files, failed 1\n");
    EXPECT_EQ(h.err, "could not export: Bookmarks/Sub | blocked\n");
    EXPECT_EQ(h.saves, 0);

    ToolHarness again;
    FavoritesTree::Add(again.tree.root.get(), "x", "http://x/");
    // --delete-first empties the favorites folder before writing, removing stale.txt and the
    // blocking folder, so only x.url is left.
    EXPECT_EQ(
        RunFavoritesExport({"book.tsb", "--favorites", dir.path(), "--delete-first"}, again.Io()),
        0);
    EXPECT_EQ(SortedEntries(dir.path()), QStringList({"x.url"}));
}

TEST(FavoritesCommand, SyncSavesOnlyWhenBookmarksChanged) {
    QTemporaryDir dir;
    WriteTextFile(dir.filePath("Fav.url"), "[InternetShortcut]\nURL=http://fav/\n");
    ToolHarness h;
    FavoritesTree::Add(h.tree.root.get(), "Mine", "http://mine/");
    // With ops 0x5 the folder ends up holding only Mine.url, with Mine's URL, and Fav is not
    // imported. The bookmarks are unchanged, so nothing is saved.
    EXPECT_EQ(RunSync({"book.tsb", dir.path(), "--ops", "0x5"}, h.Io()), 0);
    EXPECT_EQ(h.saves, 0);
    EXPECT_EQ(SortedEntries(dir.path()), QStringList({"Mine.url"}));
    EXPECT_EQ(Url(dir.filePath("Mine.url")), "http://mine/");

    WriteTextFile(dir.filePath("Fav.url"), "[InternetShortcut]\nURL=http://fav/\n");
    // With ops 10 the Fav shortcut is imported as a bookmark, so the book is saved once.
    EXPECT_EQ(RunSync({"book.tsb", dir.path(), "--ops", "10"}, h.Io()), 0);
    EXPECT_EQ(h.saves, 1);
    QStringList names = FavoritesTree::Names(h.tree.root.get());
    names.sort();
    EXPECT_EQ(names, QStringList({"Fav", "Mine"}));
}

TEST(FavoritesCommand, TpfExportAndImportThroughTheCommands) {
    QTemporaryDir dir;
    const QString file = dir.filePath("x.tpf");
    ToolHarness src;
    FavoritesTree::Add(src.tree.root.get(), "A", "http://a/");
    FavoritesTree::Add(src.tree.root.get(), "B", "http://b/");
    // Exporting only reads the book and saves nothing. Importing into "In" saves once and yields
    // the bookmarks in the order B, A.
    EXPECT_EQ(RunTpfExport({"book.tsb", "--tpf", file}, src.Io()), 0);
    EXPECT_EQ(src.saves, 0);

    ToolHarness dst;
    FavoritesTree::Sub(dst.tree.root.get(), "In");
    EXPECT_EQ(RunTpfImport({"book.tsb", "--tpf", file, "--into", "In"}, dst.Io()), 0);
    EXPECT_EQ(dst.saves, 1);
    EXPECT_EQ(FavoritesTree::Names(dst.tree.root->Folders[0]), QStringList({"B", "A"}));

    // A damaged file: what was read is saved, the exit code says it failed.
    QByteArray bytes = ReadTextFile(file);
    // Cutting the last three bytes damages the file. Import still saves what it read, both
    // bookmarks, but returns 1 and writes the format message.
    WriteTextFile(file, bytes.left(bytes.size() - 3));
    ToolHarness bad;
    EXPECT_EQ(RunTpfImport({"book.tsb", "--tpf", file}, bad.Io()), 1);
    bad.errStream.flush();
    EXPECT_EQ(bad.err, "Unexpected file format.\n");
    EXPECT_EQ(bad.saves, 1);
    EXPECT_EQ(FavoritesTree::Names(bad.tree.root.get()), QStringList({"B", "A"}));
}
