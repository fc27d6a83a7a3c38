/*
 * Tests for CBookmarkFinder::FindAll and the results folder it fills, over a tree whose matches
 * sit in the root, a subfolder, a nested subfolder, a sibling folder and the trash. FindAll
 * returns the number found and fills host.results. The tests then move, delete, rename and sort
 * those results to check that the results folder keeps following its bookmarks' real folders. They
 * also check which panes are shown and which messages are asked for found and not-found searches.
 * The last test covers FindInFolder, which steps through one folder's matches by index.
 */
#include "SearchFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace FindFlag;

// Bookmarks/            q1 x1
//   A/                  q2
//     A1/               q3
//   B/                  q4
// Deleted Bookmarks     q5
class FindAllTest : public ::testing::Test {
protected:
    // Every name but x1 contains "q", so the text "q" finds five bookmarks and leaves x1 out.
    void SetUp() override {
        AddBookmark(host.root, QStringLiteral("q1"));
        AddBookmark(host.root, QStringLiteral("x1"));
        a = AddFolder(host.root, QStringLiteral("A"));
        AddBookmark(a, QStringLiteral("q2"));
        a1 = AddFolder(a, QStringLiteral("A1"));
        AddBookmark(a1, QStringLiteral("q3"));
        b = AddFolder(host.root, QStringLiteral("B"));
        AddBookmark(b, QStringLiteral("q4"));
        AddBookmark(&host.trash, QStringLiteral("q5"));
    }

    TestHost host;
    CFolder* a = nullptr;
    CFolder* a1 = nullptr;
    CFolder* b = nullptr;
};

TEST_F(FindAllTest, ScopesAndTheDeletedBookmarks) {
    struct Case {
        const char* what;
        quint32 scope;
        // Indexes the folders array built in the loop below.
        int folder; // 0 none, 1 A, 2 trash, 3 root
        QStringList expected;
    };
    const Case cases[] = {
        {"all folders: tree depth first, then the trash",
         AllFolders | IncludeSubfolders,
         0,
         {"q1", "q2", "q3", "q4", "q5"}},
        {"all folders ignores the scope folder",
         AllFolders | IncludeSubfolders,
         1,
         {"q1", "q2", "q3", "q4", "q5"}},
        {"no folder: the first root with subfolders, never the trash",
         IncludeSubfolders,
         0,
         {"q1", "q2", "q3", "q4"}},
        {"no folder, this folder only", 0, 0, {"q1"}},
        {"root with subfolders", IncludeSubfolders, 3, {"q1", "q2", "q3", "q4"}},
        {"A only", 0, 1, {"q2"}},
        {"A with subfolders", IncludeSubfolders, 1, {"q2", "q3"}},
        {"the trash as the scope folder", 0, 2, {"q5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBookmarkFinder finder;
        finder.Text = QStringLiteral("q");
        // Both scope bits are cleared from Default before the case's bits are added, so the other
        // default flags, such as the fields searched, stay as they are.
        finder.FindFlags = (Default & ~(AllFolders | IncludeSubfolders)) | c.scope;
        CFolder* folders[] = {nullptr, a, &host.trash, host.root};
        finder.Folder = folders[c.folder];
        // The returned count must equal the number of results listed.
        EXPECT_EQ(finder.FindAll(host, false), c.expected.size());
        EXPECT_EQ(Names(host.results.Bookmarks), c.expected);
        // The results stay in their real folders.
        for (const CBookmark* result : host.results.Bookmarks)
            EXPECT_NE(result->Parent, &host.results);
    }
    // Every case finds something, so a non-quiet FindAll with matches never needs the prompter.
    EXPECT_TRUE(host.prompter.asked.empty());
}

TEST_F(FindAllTest, FoundAndNothingFound) {
    struct Case {
        const char* what;
        const char* text;
        bool quiet;
        int autoFind;
        int expectedCount;
        std::vector<int> asked;
        QStringList shown;
    };
    // A quiet call with AutoFind on leaves the focus in the box. A non-quiet one moves it to the
    // list. With nothing found, only the results-changed notice is recorded, plus message 141
    // unless quiet.
    const Case cases[] = {
        {"found, find bar off: the list takes the focus",
         "x1",
         false,
         0,
         1,
         {},
         {"results focus=1"}},
        {"found while typing: the box keeps the focus", "x1", true, 1, 1, {}, {"results focus=0"}},
        {"nothing: message 141", "zebra", false, 0, 0, {141}, {"results changed"}},
        {"nothing, quiet: no message", "zebra", true, 1, 0, {}, {"results changed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier results are dropped by every Find All.
        CBookmarkFinder everything;
        everything.Text = QStringLiteral("q");
        // Any prompt that comes from filling the results beforehand is answered OK without a
        // script.
        host.prompter.answerOkWhenEmpty = true;
        // Fills the results with all five q matches, so the size check below shows that the new
        // search replaced them.
        ASSERT_EQ(everything.FindAll(host, true), 5);
        host.prompter.asked.clear();
        host.shown.clear();

        CBookmarkFinder finder;
        finder.Text = QString::fromUtf8(c.text);
        host.AutoFind = c.autoFind;
        EXPECT_EQ(finder.FindAll(host, c.quiet), c.expectedCount);
        EXPECT_EQ(host.results.Bookmarks.size(), c.expectedCount);
        EXPECT_EQ(host.AskedIds(), c.asked);
        EXPECT_EQ(host.shown, c.shown);
        if (!c.asked.empty()) {
            // Message 141 is only information, not a question.
            EXPECT_EQ(host.prompter.asked.front().icon, PromptIcon::Information);
        }
    }
}

// The results folder follows the real folders: a result leaves when its bookmark leaves.
TEST_F(FindAllTest, ResultsLeaveWithTheirBookmarks) {
    CBookmarkFinder finder;
    finder.Text = QStringLiteral("q");
    ASSERT_EQ(finder.FindAll(host, false), 5);

    struct Case {
        const char* what;
        const char* bookmark;
        bool toTrash; // else into folder B
        QStringList remaining;
    };
    // Cases run in order on the same results, so each expected list is the previous one minus the
    // bookmark taken out. Whatever the destination, a bookmark leaving its real folder also leaves
    // the results.
    const Case cases[] = {
        {"moved into another folder", "q2", false, {"q1", "q3", "q4", "q5"}},
        {"deleted into the trash", "q3", true, {"q1", "q4", "q5"}},
        {"destroyed out of the trash", "q5", false, {"q1", "q4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBookmark* target = nullptr;
        for (CBookmark* r : host.results.Bookmarks)
            if (r->Name == QLatin1String(c.bookmark))
                target = r;
        ASSERT_NE(target, nullptr);
        // The result still has its real folder as Parent, so the removal happens there and not in
        // the results folder.
        CFolder* from = target->Parent;
        ASSERT_TRUE(
            from->RemoveBookmarks(from->FindBookmark(target), 1, c.toTrash ? &host.trash : b));
        EXPECT_EQ(Names(host.results.Bookmarks), c.remaining);
    }
}

// Removing through the results folder acts on the real folder. q2 leaves A and goes to the trash,
// and the results folder raises one BookmarkRemoved for it.
TEST_F(FindAllTest, DeletingAResultMovesItToTheTrash) {
    CBookmarkFinder finder;
    finder.Text = QStringLiteral("q2");
    ASSERT_EQ(finder.FindAll(host, false), 1);
    CBookmark* result = host.results.Bookmarks.first();
    int removedEvents = 0;
    auto c = host.results.BookmarkRemoved.connect(
        [&](CFolder*, CBookmarkEventArgs& args) { removedEvents += args.Bookmark == result; });
    ASSERT_TRUE(host.results.RemoveBookmarks(0, 1, &host.trash));
    c.disconnect();
    EXPECT_EQ(removedEvents, 1);
    EXPECT_TRUE(host.results.Bookmarks.isEmpty());
    EXPECT_TRUE(a->Bookmarks.isEmpty());
    EXPECT_EQ(result->Parent, &host.trash);
    // Index 1, because q5 already holds index 0 in the trash.
    EXPECT_EQ(host.trash.FindBookmark(result), 1);
}

// A change raised on the real folder A is passed on as BookmarkChanged from the results folder,
// with the new name visible.
TEST_F(FindAllTest, RenamingAResultRaisesChangedOnTheResults) {
    CBookmarkFinder finder;
    finder.Text = QStringLiteral("q");
    // With no scope folder and no AllFolders, the scope is the first root with subfolders, so q5
    // in the trash is left out and four are found.
    finder.FindFlags &= ~AllFolders; // q1 q2 q3 q4: q2 alone in A
    ASSERT_EQ(finder.FindAll(host, false), 4);
    CBookmark* a2 = a->Bookmarks.first();
    QStringList changed;
    auto c = host.results.BookmarkChanged.connect([&](CFolder* f, CBookmarkEventArgs& args) {
        changed << f->Name + ":" + args.Bookmark->Name;
    });
    a2->Name = QStringLiteral("renamed");
    a->RaiseBookmarkChanged(a2);
    c.disconnect();
    EXPECT_EQ(changed, QStringList{"Search Results:renamed"});
}

// The list pane and Find Next sort the results folder; each result must keep the connections
// of its own real folder, or a bookmark removed later would stay listed after it is gone.
TEST_F(FindAllTest, SortedResultsStillLeaveWithTheirBookmarks) {
    CBookmarkFinder finder;
    finder.Text = QStringLiteral("q");
    ASSERT_EQ(finder.FindAll(host, false), 5);
    // Descending by name puts the results in an order unlike their real folders, so each result
    // can no longer be matched to its folder by position in the results.
    host.results.SortBookmarks(CBookmark::CompareFunc(BookmarkColumn::Name, false));
    ASSERT_EQ(Names(host.results.Bookmarks), (QStringList{"q5", "q4", "q3", "q2", "q1"}));
    // q4 (in B) leaves, then q2 (in A): both must go from the results.
    ASSERT_TRUE(b->RemoveBookmarks(0, 1, nullptr));
    EXPECT_EQ(Names(host.results.Bookmarks), (QStringList{"q5", "q3", "q2", "q1"}));
    // A's index 0 is q2. A1 is a subfolder, not a bookmark.
    ASSERT_TRUE(a->RemoveBookmarks(0, 1, nullptr));
    EXPECT_EQ(Names(host.results.Bookmarks), (QStringList{"q5", "q3", "q1"}));
    // Index 0 of the trash is q5.
    ASSERT_TRUE(host.trash.RemoveBookmarks(0, 1, nullptr));
    EXPECT_EQ(Names(host.results.Bookmarks), (QStringList{"q3", "q1"}));
}

TEST_F(FindAllTest, ResultsFolderRefusesEmptyingAndDeleting) {
    CBookmarkFinder finder;
    finder.Text = QStringLiteral("q1");
    ASSERT_EQ(finder.FindAll(host, false), 1);
    EXPECT_FALSE(host.results.RemoveContents(nullptr));
    EXPECT_FALSE(host.results.Delete(nullptr));
    EXPECT_EQ(host.results.Bookmarks.size(), 1);
    // Root still holds q1 and x1, so the refused calls left the real folder alone.
    EXPECT_EQ(host.root->Bookmarks.size(), 2);
}

// Text "1" matches q1 and x1 at root indexes 0 and 1. After -1 comes 0, after 0 comes 1, and after
// 1 there is nothing (-1). An index past the end gives -1, any negative index starts from the top,
// and a null folder gives -1.
TEST_F(FindAllTest, FindInFolderStepsThroughMatches) {
    CBookmarkFinder finder;
    finder.Text = QStringLiteral("1");
    struct Case {
        qsizetype after;
        qsizetype expected;
    };
    const Case cases[] = {{-1, 0}, {0, 1}, {1, -1}, {5, -1}, {-7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        EXPECT_EQ(finder.FindInFolder(host.root, c.after), c.expected);
    }
    EXPECT_EQ(finder.FindInFolder(nullptr, -1), -1);
}

} // namespace
