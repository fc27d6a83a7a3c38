/*
 * Tests the Opera hotlist reader. Most cases put a fixed header before a body, import it into a
 * fresh ExchangeTree and check the result through the support helpers: folder paths, names of root
 * bookmarks and which folders are expanded. Further tests cover updating a bookmark that already
 * has the imported URL, byte encodings and over-long lines, the starting file and chooser of the
 * import command, and two corpus hotlists that are skipped when the corpus is absent.
 */
#include "exchange/ImportExportBookmarks.h"
#include "exchange/OperaFile.h"
#include "support/Fakes.h"
#include "test_netscape_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The blank line after the header lines separates them from the first entry.
const QByteArray kHeader = "Opera Hotlist version 2.0\nOptions: encoding = utf8, version=3\n\n";

// The import's result is ignored here; each test checks the tree instead.
void Import(ExchangeTree& tree, const QByteArray& body) {
    CImportExportBookmarks io;
    io.ImportOperaData(tree.Root(), kHeader + body);
}

} // namespace

TEST(OperaRead, EdgeCases) {
    // In the cases, folder markers and attribute names match in any case and after trimming, but
    // the value "yes" does not count for EXPANDED. An entry counts only once a blank line closes
    // it. A '-' line closes one folder level, and at the top level it ends the import.
    struct Case {
        const char* name;
        QByteArray body;
        QStringList folders;   // every folder, as paths
        QStringList rootNames; // bookmarks of the root folder
        QStringList expanded;  // folders that are expanded
    } cases[] = {
        {"EXPANDED=YES expands, yes does not",
         "#FOLDER\nNAME=Up\nEXPANDED=YES\n\n-\n#FOLDER\nNAME=Low\nEXPANDED=yes\n\n-\n",
         {"Up", "Low"},
         {},
         {"Up"}},
        {"missing blank line after the last entry drops it",
         "#URL\nNAME=One\nURL=http://1/\n\n#URL\nNAME=Two\nURL=http://2/\n",
         {},
         {"One"},
         {}},
        {"missing blank line between entries: the later attributes win",
         "#URL\nNAME=One\nURL=http://1/\n#URL\nNAME=Two\nURL=http://2/\n\n",
         {},
         {"Two"},
         {}},
        {"a top-level - ends the import",
         "#URL\nNAME=One\nURL=http://1/\n\n-\n#URL\nNAME=Two\nURL=http://2/\n\n",
         {},
         {"One"},
         {}},
        {"- closes a folder level",
         "#FOLDER\nNAME=F\n\n#URL\nNAME=In\nURL=http://in/\n\n-\n#URL\nNAME=Out\nURL=http://out/"
         "\n\n",
         {"F"},
         {"Out"},
         {}},
        {"markers with trailing blanks and any case",
         "#folder   \n  NAME=Blank  \n\n#Url \t\n\tname=In\n\turl=http://in/\n\n- "
         "\n#URL\nNAME=Out\n"
         "URL=http://out/\n\n",
         {"Blank"},
         {"Out"},
         {}},
        {"a marker with leading blanks is not one",
         " #URL\nNAME=One\nURL=http://1/\n\n#URL\nNAME=Two\nURL=http://2/\n\n",
         {},
         {"Two"},
         {}},
        {"other entries, header lines and unknown attributes are skipped",
         "#SEPERATOR\nID=3\n\n#NOTE\nNAME=N\nURL=http://note/\n\n#URL\nID=4\nNAME=A\nURL=http://a/"
         "\n"
         "UNIQUEID=X\nON PERSONALBAR=YES\n\n",
         {},
         {"A"},
         {}},
        {"folders of the same name are merged without regard to case",
         "#FOLDER\nNAME=Mix\n\n#URL\nNAME=A\nURL=http://a/"
         "\n\n-\n#FOLDER\nNAME=MIX\nEXPANDED=YES\n\n"
         "#URL\nNAME=A2\nURL=http://a/\n\n#URL\nNAME=B\nURL=http://b/\n\n-\n",
         {"Mix"},
         {},
         {"Mix"}},
        {"nested folders",
         "#FOLDER\nNAME=A\n\n#FOLDER\nNAME=B\n\n-\n-\n#FOLDER\nNAME=C\n\n",
         {"A", "A/B", "C"},
         {},
         {}},
        {"a folder entry cut off by the end of the file makes no folder",
         "#URL\nNAME=One\nURL=http://1/\n\n#FOLDER\nNAME=Lost\n",
         {},
         {"One"},
         {}},
    };
    // Each case gets its own tree, so folders or bookmarks from one case cannot merge into the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeTree tree;
        Import(tree, c.body);
        EXPECT_EQ(FolderPaths(tree.Root()), c.folders);
        EXPECT_EQ(BookmarkNames(tree.Root()), c.rootNames);
        QStringList expanded;
        // FolderAt cannot return null here because every path comes from FolderPaths of the same
        // tree.
        for (const QString& path : FolderPaths(tree.Root()))
            if (FolderAt(tree.Root(), path)->Expanded)
                expanded << path;
        EXPECT_EQ(expanded, c.expanded);
    }
}

TEST(OperaRead, AttributesDatesKeywordAndDescription) {
    struct Case {
        const char* name;
        QByteArray attrs;
        bool dateFromFile;
        bool visited;
    } cases[] = {
        {"created and visited", "CREATED=1400000000\nVISITED=1400000500\n", true, true},
        {"created 0", "CREATED=0\n", false, false},
        {"no dates", "", false, false},
        {"not a number", "CREATED=soon\nVISITED=x\n", false, false},
        {"before 1970", "CREATED=-86400\n", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeTree tree;
        // The bookmark has the same URL as the imported entry. The size check of 1 and the new
        // name show that the entry updates it rather than adding a second bookmark.
        auto* existing = new CBookmark("http://d/", "old");
        existing->Keyword = "oldkey";
        existing->Description = "old description";
        tree.Root()->AddBookmark(existing);
        // The old date is kept so a change shows whether CREATED was taken from the file. The
        // cases expect 0 and non-numbers to be ignored, and a value before 1970 to be accepted.
        const COleDateTime madeAt = existing->DateAdded;
        Import(tree, "#URL\nNAME=D\nURL=http://d/\n" + c.attrs + "\n");
        ASSERT_EQ(tree.Root()->Bookmarks.size(), 1);
        EXPECT_EQ(existing->Name, "D");
        // Keyword and description are set also when the file has none.
        EXPECT_EQ(existing->Keyword, "");
        EXPECT_EQ(existing->Description, "");
        if (c.dateFromFile)
            EXPECT_NE(existing->DateAdded, madeAt);
        else
            EXPECT_EQ(existing->DateAdded, madeAt);
        EXPECT_EQ(existing->LastVisit.IsSet(), c.visited);
        // A VISITED value sets the last visit and counts exactly one visit; without one the count
        // stays 0.
        EXPECT_EQ(existing->Visits, c.visited ? 1 : 0);
    }
    ExchangeTree tree;
    // "SHORT NAME" becomes the keyword. DESCRIPTION is split at its first '=' only, so " about =
    // this " keeps its inner '=' and its leading blank, while its trailing blank is trimmed (see
    // the expectation below).
    Import(tree, "#URL\nNAME=K\nURL=http://k/\nSHORT NAME=kk\nDESCRIPTION= about = this \n"
                 "CREATED=1400000000\n\n");
    ASSERT_EQ(tree.Root()->Bookmarks.size(), 1);
    const CBookmark* k = tree.Root()->Bookmarks[0];
    EXPECT_EQ(k->Keyword, "kk");
    EXPECT_EQ(k->Description, " about = this");
    // Reading back the stored date gives the same Unix seconds as CREATED, so the conversion in
    // each direction loses nothing.
    EXPECT_EQ(CImportExportBookmarks::UnixSecondsFromDate(k->DateAdded), 1400000000u);
}

TEST(OperaRead, EncodingsLineEndsAndLongLines) {
    // The body uses CRLF line ends, and every encoding case must still produce one bookmark with
    // the exact name.
    const QString body = QString::fromUtf8("#URL\r\nNAME=Zürich 東京\r\nURL=http://z/\r\n\r\n");
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"utf-8", body.toUtf8()},
        {"utf-8 bom", "\xEF\xBB\xBF" + body.toUtf8()},
        {"utf-16le bom",
         QByteArray("\xFF\xFE") +
             QByteArray(reinterpret_cast<const char*>(body.utf16()), body.size() * 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeTree tree;
        CImportExportBookmarks io;
        io.ImportOperaData(tree.Root(), c.bytes);
        ASSERT_EQ(tree.Root()->Bookmarks.size(), 1);
        EXPECT_EQ(tree.Root()->Bookmarks[0]->Name, QString::fromUtf8("Zürich 東京"));
    }
    // A line is read in pieces of 8191 characters; the rest of a longer line is a line of its
    // own (here an unknown one).
    ExchangeTree tree;
    // The URL line is "URL=" plus 9009 characters, 9013 in all. Its first 8191-character piece
    // holds "URL=" and 8187 URL characters. The remaining 822 characters form a separate line that
    // the reader does not recognise.
    const QByteArray longUrl = "http://l/" + QByteArray(9000, 'a');
    Import(tree, "#URL\nNAME=L\nURL=" + longUrl + "\n\n");
    ASSERT_EQ(tree.Root()->Bookmarks.size(), 1);
    EXPECT_EQ(tree.Root()->Bookmarks[0]->Url(), QString::fromLatin1(longUrl.left(8191 - 4)));
}

TEST(OperaRead, FilesOnDiskAndTheImportCommand) {
    QTemporaryDir home;
    ExchangeTree tree;
    CImportExportBookmarks io;
    // A file that cannot be opened makes the import report failure.
    EXPECT_FALSE(io.ImportOperaFile(tree.Root(), home.filePath("missing.adr")));

    // The dialog starts at the hotlist in Opera's profile folder when there is one.
    EXPECT_EQ(OperaFiles::InitialFileName(home.path()), home.path());
    QDir(home.path()).mkpath(".opera");
    EXPECT_EQ(OperaFiles::InitialFileName(home.path()), home.path() + "/.opera");
    ASSERT_TRUE(WriteBytes(home.filePath(".opera/opera6.adr"), kHeader));
    EXPECT_EQ(OperaFiles::InitialFileName(home.path()), home.path() + "/.opera/opera6.adr");
    const QString hotlist = home.filePath(".opera/bookmarks.adr");
    ASSERT_TRUE(WriteBytes(hotlist, kHeader + "#URL\nNAME=A\nURL=http://a/\n\n"));
    EXPECT_EQ(OperaFiles::InitialFileName(home.path()), hotlist);

    // The answers are used in order: the first call is cancelled, returns false and imports
    // nothing, and the second call gets the hotlist.
    ScriptedFileChooser chooser;
    chooser.answers.push_back(std::nullopt); // Cancel
    chooser.answers.push_back(hotlist);
    EXPECT_FALSE(OperaFiles::ImportOperaBookmarks(io, tree.Root(), chooser, home.path()));
    EXPECT_TRUE(tree.Root()->Bookmarks.isEmpty());
    EXPECT_TRUE(OperaFiles::ImportOperaBookmarks(io, tree.Root(), chooser, home.path()));
    EXPECT_EQ(BookmarkNames(tree.Root()), QStringList({"A"}));
}

TEST(OperaRead, HotlistFromTheCorpus) {
    const QString path = CorpusDir() + "/opera-hotlist.adr";
    if (!QFile::exists(path))
        GTEST_SKIP() << "corpus not found at " << path.toStdString();
    ExchangeTree tree;
    CImportExportBookmarks io;
    ASSERT_TRUE(io.ImportOperaFile(tree.Root(), path));
    // 356 link entries, two of which repeat a URL in the same folder; the three "Trash"
    // entries and "Opera"/"opera" are merged by name.
    EXPECT_EQ(tree.Root()->CountBookmarks(), 354);
    EXPECT_EQ(tree.Root()->CountFolders(), 27);
    const QStringList paths = FolderPaths(tree.Root());
    EXPECT_EQ(paths.value(0), "Trash");
    EXPECT_EQ(paths.value(1), "Trash/Opera");
    EXPECT_TRUE(paths.contains(QString::fromUtf8("资源/公开课")));
    CFolder* opera = FolderAt(tree.Root(), "Trash/Opera");
    ASSERT_NE(opera, nullptr);
    ASSERT_FALSE(opera->Bookmarks.isEmpty());
    EXPECT_EQ(opera->Bookmarks[0]->Name, "My Opera Community");
    EXPECT_EQ(CImportExportBookmarks::UnixSecondsFromDate(opera->Bookmarks[0]->DateAdded),
              1390839797u);
    const CFolder* resources = FolderAt(tree.Root(), QString::fromUtf8("资源"));
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(resources->Bookmarks.size() + resources->Folders[0]->Bookmarks.size(), 77);
    bool foundMiui = false;
    // The URL index holds every bookmark of the tree, so walking its arrays finds the URL in any
    // folder.
    for (const CBookmarkUrls::Array& array : tree.index)
        for (const CBookmark* b : array)
            foundMiui |= b->Url() == "http://www.miui.com/thread-1130127-1-1.html";
    // This URL is expected because a blank line closes the file's last entry; without that line
    // the entry would be dropped (see the edge cases above).
    EXPECT_TRUE(foundMiui) << "the last entry, closed by the file's final blank line";
}

TEST(OperaRead, HandEditedDistributionHotlistFromTheCorpus) {
    const QString path = CorpusDir() + "/opera-distribution-defaults.adr";
    if (!QFile::exists(path))
        GTEST_SKIP() << "corpus not found at " << path.toStdString();
    ExchangeTree tree;
    CImportExportBookmarks io;
    ASSERT_TRUE(io.ImportOperaFile(tree.Root(), path));
    // Its marker lines end in blanks ("#FOLDER "); compared after trimming, no folder is lost.
    EXPECT_EQ(FolderPaths(tree.Root()), QStringList({"OpenMandriva", "Community", "News"}));
    EXPECT_TRUE(tree.Root()->Bookmarks.isEmpty());
    EXPECT_EQ(FolderAt(tree.Root(), "OpenMandriva")->Bookmarks.size(), 3);
    EXPECT_EQ(FolderAt(tree.Root(), "Community")->Bookmarks.size(), 11);
    EXPECT_EQ(FolderAt(tree.Root(), "News")->Bookmarks.size(), 15);
    EXPECT_EQ(BookmarkNames(FolderAt(tree.Root(), "OpenMandriva")),
              QStringList({"OpenMandriva Web Site", "OpenMandriva Forums", "OpenMandriva Wiki"}));
    EXPECT_EQ(BookmarkNames(FolderAt(tree.Root(), "News")).last(), "RPM.org");
    EXPECT_EQ(FolderAt(tree.Root(), "News")->Bookmarks.last()->Url(), "http://www.rpm.org/");
}
