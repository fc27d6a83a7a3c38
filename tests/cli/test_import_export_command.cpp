/*
 * Tests the import and export commands, with CliHarness standing in for the bookmark file. Its
 * Load hook hands over the test's ExchangeTree and tag manager and logs each file name and open
 * mode. Its Save hook logs the saved name, and either hook can be set to fail. Import and Export
 * clear the captured text, run the command and flush the streams. The cases expect usage errors to
 * return 2 before any load, failed imports to return 1 without saving, successful imports to print
 * a one-line count and save once, and exports never to save.
 */
#include "cli/ImportExportCommand.h"
#include "exchange/test_netscape_support.h"
#include "store/TagManager.h"

#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

// A bookmark file stood in for by a tree of the test; records loads and saves.
struct CliHarness {
    ExchangeTree tree;
    CTagManager tags;
    QString outText, errText;
    // out and err are built from pointers to outText and errText, so those strings must be
    // declared first to exist when the streams are initialised.
    QTextStream out{&outText};
    QTextStream err{&errText};
    QStringList loaded, saved;
    bool loadFails = false;
    bool saveFails = false;
    CCliIo io;
    // Passed to every RunImport call. programFolder is the folder where --stock looks for
    // stock.dat.
    ImportExportCommand::Options options;
    // Records the CliOpen mode of each load in order, so a test can check which mode import asked
    // for.
    QList<CliOpen> modes;

    CliHarness() {
        io.Load = [this](const QString& file, CliOpen mode, CCliDocument& doc, QString& error) {
            loaded << file;
            modes << mode;
            if (loadFails) {
                error = "damaged";
                return false;
            }
            doc.Roots = {tree.Root()};
            doc.Tags = &tags;
            return true;
        };
        io.Save = [this](const QString& file, QString& error) {
            if (saveFails) {
                error = "disk full";
                return false;
            }
            saved << file;
            return true;
        };
        io.Out = &out;
        io.Err = &err;
    }
    int Import(const QStringList& args) {
        outText.clear();
        errText.clear();
        const int code = ImportExportCommand::RunImport(args, io, options);
        out.flush();
        err.flush();
        return code;
    }
    int Export(const QStringList& args) {
        outText.clear();
        errText.clear();
        const int code = ImportExportCommand::RunExport(args, io);
        out.flush();
        err.flush();
        return code;
    }
};

// Folder F holds bookmark A with comment "c", and bookmark B sits at the top level. Importing it
// adds 2 bookmarks and 1 folder.
const QByteArray kHtml = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                         "<DT><H3>F</H3>\n<DL><p>\n<DT><A HREF=\"http://a/\">A</A>\n<DD>c\n"
                         "</DL><p>\n<DT><A HREF=\"http://b/\">B</A>\n</DL><p>\n";

} // namespace

// Each set must return 2 and print usage before Load or Save is touched. Export refuses --stock,
// --into and --delete-first, which the import cases show belong to import only.
TEST(ImportExportCommand, WrongArgumentsAreRefusedBeforeTheFileIsOpened) {
    struct Case {
        const char* name;
        QStringList args;
        bool import;
    } cases[] = {
        {"nothing", {}, true},
        {"no kind", {"b.tsb"}, true},
        {"two kinds", {"b.tsb", "--html", "x", "--opera", "y"}, true},
        {"kind without file", {"b.tsb", "--html"}, true},
        {"into without path", {"b.tsb", "--stock", "--into"}, true},
        {"unknown switch", {"b.tsb", "--stock", "--frobnicate"}, true},
        {"fetch without text", {"b.tsb", "--html", "x", "--fetch-title"}, true},
        {"two files", {"a.tsb", "b.tsb", "--stock"}, true},
        {"export page without file", {"b.tsb", "--page"}, false},
        {"export stock", {"b.tsb", "--stock"}, false},
        {"export with into", {"b.tsb", "--html", "x", "--into", "/"}, false},
        {"export unknown switch", {"b.tsb", "--html", "x", "--delete-first"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliHarness h;
        EXPECT_EQ(c.import ? h.Import(c.args) : h.Export(c.args), 2);
        EXPECT_TRUE(h.errText.contains("usage: tesselcli")) << h.errText.toStdString();
        EXPECT_TRUE(h.loaded.isEmpty());
        EXPECT_TRUE(h.saved.isEmpty());
    }
}

TEST(ImportExportCommand, ImportHtmlIntoAFolderReportsAndSaves) {
    QTemporaryDir dir;
    const QString in = dir.filePath("in.html");
    ASSERT_TRUE(WriteBytes(in, kHtml));
    CliHarness h;
    auto* target = new CFolder("Target");
    h.tree.Root()->AddFolder(target);

    // "/target" finds Target regardless of case and slashes. F is added under it with A inside and
    // B beside it, giving "added 2, folders added 1", followed by one save of b.tsb.
    EXPECT_EQ(h.Import({"b.tsb", "--html", in, "--into", "/target"}), 0);
    EXPECT_EQ(h.outText, "added 2, updated 0, folders added 1, failed 0\n");
    EXPECT_EQ(h.saved, QStringList({"b.tsb"}));
    EXPECT_EQ(FolderPaths(h.tree.Root()), QStringList({"Target", "Target/F"}));
    EXPECT_EQ(FolderAt(h.tree.Root(), "Target/F")->Bookmarks[0]->Comment, "c");

    // Again: nothing new, nothing changed.
    EXPECT_EQ(h.Import({"b.tsb", "--html", in, "--into", "Target"}), 0);
    EXPECT_EQ(h.outText, "added 0, updated 0, folders added 0, failed 0\n");

    // Without comments the comment stays; a renamed entry counts as updated.
    FolderAt(h.tree.Root(), "Target")->Bookmarks[0]->Name = "renamed";
    EXPECT_EQ(h.Import({"b.tsb", "--no-comments", "--html", in, "--into", "Target"}), 0);
    EXPECT_EQ(h.outText, "added 0, updated 1, folders added 0, failed 0\n");
    EXPECT_EQ(FolderAt(h.tree.Root(), "Target/F")->Bookmarks[0]->Comment, "c");
}

TEST(ImportExportCommand, ImportHtmlTakesTheTagsOfTheFile) {
    CliHarness h;
    QTemporaryDir dir;
    const QString in = dir.filePath("in.html");
    ASSERT_TRUE(WriteBytes(in,
                           "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                           "<DT><A HREF=\"http://a/\" TAGS=\"news,R&amp;D\">A</A>\n</DL><p>\n"));
    // The TAGS attribute "news,R&amp;D" ends up as the tag text "news R&D": the entity is decoded
    // and the comma list is shown space-separated.
    EXPECT_EQ(h.Import({"b.tsb", "--html", in}), 0) << h.errText.toStdString();
    ASSERT_EQ(h.tree.Root()->Bookmarks.size(), 1);
    EXPECT_EQ(h.tree.Root()->Bookmarks[0]->Tags.Text(), "news R&D");
}

// Each case must exit 1 with its message on err and nothing recorded as saved. A failing Save
// returns false before logging, so "save fails" also leaves saved empty.
TEST(ImportExportCommand, FailuresSaveNothing) {
    QTemporaryDir dir;
    const QString notBookmarks = dir.filePath("page.html");
    ASSERT_TRUE(WriteBytes(notBookmarks, "<html>hello</html>"));
    const QString good = dir.filePath("good.html");
    ASSERT_TRUE(WriteBytes(good, kHtml));
    struct Case {
        const char* name;
        QStringList args;
        bool loadFails;
        bool saveFails;
        const char* message;
    } cases[] = {
        {"not a bookmark file",
         {"b.tsb", "--html", notBookmarks},
         false,
         false,
         "is not a Netscape bookmark file"},
        {"missing opera file",
         {"b.tsb", "--opera", dir.filePath("none.adr")},
         false,
         false,
         "cannot read"},
        {"missing text file",
         {"b.tsb", "--text", dir.filePath("none.txt")},
         false,
         false,
         "cannot read"},
        {"no stock set", {"b.tsb", "--stock"}, false, false, "no stock.dat"},
        {"no such folder",
         {"b.tsb", "--html", good, "--into", "Nope/Deeper"},
         false,
         false,
         "no such folder"},
        {"bookmark file not loaded",
         {"b.tsb", "--html", good},
         true,
         false,
         "cannot read b.tsb: damaged"},
        {"save fails", {"b.tsb", "--html", good}, false, true, "disk full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliHarness h;
        // The folder holds no stock.dat at this point, so the --stock case fails with "no
        // stock.dat".
        h.options.programFolder = dir.path();
        h.loadFails = c.loadFails;
        h.saveFails = c.saveFails;
        EXPECT_EQ(h.Import(c.args), 1);
        EXPECT_TRUE(h.errText.contains(c.message)) << h.errText.toStdString();
        EXPECT_TRUE(h.saved.isEmpty());
    }
}

TEST(ImportExportCommand, OperaTextAndStock) {
    QTemporaryDir dir;
    const QString adr = dir.filePath("b.adr");
    ASSERT_TRUE(WriteBytes(adr, "Opera Hotlist version 2.0\n\n#FOLDER\nNAME=O\n\n#URL\nNAME=X\n"
                                "URL=http://x/\n\n-\n"));
    const QString txt = dir.filePath("t.txt");
    ASSERT_TRUE(WriteBytes(txt, "see www.example.org and http://y/ and http://y/\n"));
    ASSERT_TRUE(WriteBytes(dir.filePath("stock.dat"), kHtml));

    CliHarness h;
    h.options.programFolder = dir.path();
    EXPECT_EQ(h.Import({"b.tsb", "--opera", adr}), 0);
    EXPECT_EQ(h.outText, "added 1, updated 0, folders added 1, failed 0\n");
    EXPECT_EQ(h.Import({"b.tsb", "--text", txt, "--into", "O"}), 0);
    EXPECT_EQ(h.outText, "added 2, updated 0, folders added 0, failed 0\n");
    EXPECT_EQ(BookmarkNames(FolderAt(h.tree.Root(), "O")),
              QStringList({"X", "http://www.example.org", "http://y/"}));
    // --stock reads stock.dat from programFolder, which here holds kHtml, so the counts match an
    // HTML import of it. The root ends up collapsed.
    EXPECT_EQ(h.Import({"b.tsb", "--stock"}), 0);
    EXPECT_EQ(h.outText, "added 2, updated 0, folders added 1, failed 0\n");
    EXPECT_FALSE(h.tree.Root()->Expanded);

    // Three successful imports mean three saves. The first load asks for CreateMissing because
    // import may start a new file.
    EXPECT_EQ(h.saved.size(), 3);
    // Import may start a new file; the others need one.
    EXPECT_EQ(h.modes.value(0), CliOpen::CreateMissing);
}

TEST(ImportExportCommand, ExportHtmlAndPageFromAFolder) {
    CliHarness h;
    auto* sub = new CFolder("Sub");
    h.tree.Root()->AddFolder(sub);
    auto* b = new CBookmark("http://s/", "S");
    b->Comment = "comment";
    sub->AddBookmark(b);
    h.tree.Root()->AddBookmark(new CBookmark("http://r/", "R"));
    QTemporaryDir dir;

    // The whole tree gives S and R in the one folder Sub, and S's comment is written as a <DD>
    // line.
    EXPECT_EQ(h.Export({"b.tsb", "--html", dir.filePath("all.html")}), 0);
    EXPECT_EQ(h.outText, "exported 2 bookmarks in 1 folder, failed 0\n");
    EXPECT_TRUE(ReadBytes(dir.filePath("all.html")).contains("<DD>comment"));
    // --from sub selects Sub without regard to case: the file is titled Sub, has no comments, and
    // leaves out the root's R.
    EXPECT_EQ(
        h.Export({"b.tsb", "--html", dir.filePath("sub.html"), "--from", "sub", "--no-comments"}),
        0);
    const QByteArray subFile = ReadBytes(dir.filePath("sub.html"));
    EXPECT_TRUE(subFile.contains("<TITLE>Sub</TITLE>"));
    EXPECT_FALSE(subFile.contains("<DD>"));
    EXPECT_FALSE(subFile.contains("http://r/"));
    EXPECT_EQ(h.Export({"b.tsb", "--page", dir.filePath("page.html"), "--from", "/Sub"}), 0);
    EXPECT_TRUE(ReadBytes(dir.filePath("page.html")).contains("<DT><H3>Sub</H3>"));
    // A target in a missing directory, or a --from folder that does not resolve, makes export
    // return 1. No export ever saves the bookmark file.
    EXPECT_EQ(h.Export({"b.tsb", "--page", dir.filePath("no/such/dir.html")}), 1);
    EXPECT_EQ(h.Export({"b.tsb", "--page", dir.filePath("x.html"), "--from", "none"}), 1);
    EXPECT_TRUE(h.saved.isEmpty());
}
