/*
 * Tests for CBookmarkFinder::FindNext, which steps from the host's selection to the next matching
 * bookmark and asks the host to show it. Select clears StartOver so each call continues from the
 * selection. Steps chains calls and relies on TestHost::ShowBookmark moving the selection to what
 * it showed. The cases cover the walk order by folder position or by name, wrapping and the
 * end-of-tree question 282, the not-found message 141, the StartOver flag, the list's sort order,
 * and the results folder being searched before the tree.
 */
#include "SearchFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace FindFlag;

// Bookmarks/          m1 other m2
//   Zed/  (pos 0)     m3
//   Alpha/ (pos 1)    m4
//     Deep/           m5
// Deleted Bookmarks   m6
// The tree pane shows Zed before Alpha by position, Alpha before Zed by name.
class FindNextTest : public ::testing::Test {
protected:
    void SetUp() override {
        AddBookmark(host.root, QStringLiteral("m1"));
        AddBookmark(host.root, QStringLiteral("other"));
        AddBookmark(host.root, QStringLiteral("m2"));
        zed = AddFolder(host.root, QStringLiteral("Zed"));
        AddBookmark(zed, QStringLiteral("m3"));
        alpha = AddFolder(host.root, QStringLiteral("Alpha"));
        AddBookmark(alpha, QStringLiteral("m4"));
        deep = AddFolder(alpha, QStringLiteral("Deep"));
        AddBookmark(deep, QStringLiteral("m5"));
        // Positions follow the insertion order, Zed then Alpha, so the walk by position differs
        // from the walk by name. m6 goes into the trash after this.
        host.root->RenumberPositions();
        AddBookmark(&host.trash, QStringLiteral("m6"));
        finder.Text = QStringLiteral("m");
        // Only names are searched, and "other" has no "m". No scope bits are set, so the scope
        // starts as this folder only.
        finder.FindFlags = FindInName | MatchAllWords;
        // Message 141 is acknowledged with OK; the questions are scripted per case.
        host.prompter.answerOkWhenEmpty = true;
    }

    void Select(CFolder* folder, qsizetype index) {
        host.selectedFolder = folder;
        host.selectedIndex = index;
        // With StartOver false the next FindNext continues after this selection instead of
        // starting at the top of the folder.
        finder.StartOver = false;
    }

    // Runs Find Next n times and lists the names selected.
    QStringList Steps(int n, bool quiet = true) {
        QStringList names;
        for (int i = 0; i < n; ++i)
            names << (finder.FindNext(host, quiet) ? host.SelectedName() : QStringLiteral("-"));
        return names;
    }

    TestHost host;
    CBookmarkFinder finder;
    CFolder* zed = nullptr;
    CFolder* alpha = nullptr;
    CFolder* deep = nullptr;
};

// By position the walk is root, Zed, Alpha, Deep; by name Alpha and its Deep come before Zed. The
// trash comes last, and the seventh step wraps to m1.
TEST_F(FindNextTest, WalksTheTreeInPaneOrderAndWraps) {
    struct Case {
        const char* what;
        bool byName;
        QStringList expected;
    };
    const Case cases[] = {
        {"folders by position", false, {"m1", "m2", "m3", "m4", "m5", "m6", "m1"}},
        {"folders by name", true, {"m1", "m2", "m4", "m5", "m3", "m6", "m1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scope bits are ORed in each time; setting them again in the second case changes
        // nothing.
        finder.FindFlags |= IncludeSubfolders | AllFolders;
        host.foldersByName = c.byName;
        // Index -1 makes the first step take m1 at index 0.
        Select(host.root, -1);
        // Quiet: the end of the tree starts again at the top without a question.
        EXPECT_EQ(Steps(7, true), c.expected);
        EXPECT_TRUE(host.prompter.asked.empty());
    }
}

TEST_F(FindNextTest, EndOfTreeQuestion) {
    struct Case {
        const char* what;
        bool subfolders;
        int startFolder; // 0 root, 1 Zed, 2 trash, 3 none selected
        qsizetype startIndex;
        std::vector<PromptAnswer> answers;
        bool found;
        QString selected;
        std::vector<int> asked;
    };
    // In the root, m2 at index 2 is the last match. In Zed, m3 is the only bookmark. In the trash,
    // m6 at index 0 is the last bookmark of the whole walk.
    const Case cases[] = {
        {"this folder only, last match selected, Yes: first match of the same folder",
         false,
         0,
         2,
         {PromptAnswer::Yes},
         true,
         "m1",
         {282}},
        {"this folder only, last match selected, No: 141",
         false,
         0,
         2,
         {PromptAnswer::No},
         false,
         "m2",
         {282, 141}},
        {"this folder only, nothing selected: its first match without asking",
         false,
         1,
         -1,
         {},
         true,
         "m3",
         {}},
        {"this folder only, its only match selected, Yes: the same one again",
         false,
         1,
         0,
         {PromptAnswer::Yes},
         true,
         "m3",
         {282}},
        {"subfolders from the trash's last bookmark, Yes: starts at the top",
         true,
         2,
         0,
         {PromptAnswer::Yes},
         true,
         "m1",
         {282}},
        {"subfolders from the trash's last bookmark, No",
         true,
         2,
         0,
         {PromptAnswer::No},
         false,
         "m6",
         {282, 141}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.prompter.asked.clear();
        host.prompter.answers.assign(c.answers.begin(), c.answers.end());
        // Sets or clears both scope bits together.
        finder.SetFlag(IncludeSubfolders | AllFolders, c.subfolders);
        CFolder* folders[] = {host.root, zed, &host.trash, nullptr};
        Select(folders[c.startFolder], c.startIndex);
        EXPECT_EQ(finder.FindNext(host, false), c.found);
        EXPECT_EQ(host.SelectedName(), c.selected);
        EXPECT_EQ(host.AskedIds(), c.asked);
        // StartOver is left false whatever the outcome, found or not.
        EXPECT_FALSE(finder.StartOver);
        // 282 is asked as a question and 141 is shown as information.
        for (const PromptRecord& r : host.prompter.asked)
            EXPECT_EQ(r.icon, r.messageId == 282 ? PromptIcon::Question : PromptIcon::Information);
    }
}

TEST_F(FindNextTest, NothingMatchingAnywhere) {
    finder.Text = QStringLiteral("zebra");
    struct Case {
        const char* what;
        bool subfolders;
        CFolder* folder;
        qsizetype index;
        bool quiet;
        std::vector<PromptAnswer> answers;
        std::vector<int> asked;
    };
    // With no bookmark selected the finder reports 141 at once. With one selected it first asks
    // 282 and, after Yes, searches again before reporting 141. A quiet call does neither.
    const Case cases[] = {
        {"nothing selected in the first top-level folder: 141 without 282",
         true,
         nullptr,
         -1,
         false,
         {},
         {141}},
        {"the results folder selected without a bookmark: the same",
         true,
         &host.results,
         -1,
         false,
         {},
         {141}},
        {"from a bookmark of the root: 282, Yes, then 141",
         true,
         host.root,
         0,
         false,
         {PromptAnswer::Yes},
         {282, 141}},
        {"this folder only with a selection: 282, Yes, then 141",
         false,
         host.root,
         0,
         false,
         {PromptAnswer::Yes},
         {282, 141}},
        {"quiet: neither question nor message", true, host.root, 0, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.prompter.asked.clear();
        host.prompter.answers.assign(c.answers.begin(), c.answers.end());
        finder.SetFlag(IncludeSubfolders | AllFolders, c.subfolders);
        Select(c.folder, c.index);
        EXPECT_FALSE(finder.FindNext(host, c.quiet));
        EXPECT_EQ(host.AskedIds(), c.asked);
    }
}

// StartOver wins over the selection at index 2, so the search begins at index 0 and selects m1
// without a prompt. With automatic OK turned off and no scripted answers, asked must stay empty.
TEST_F(FindNextTest, StartOverBeginsAtTheTopOfTheSelectedFolder) {
    Select(host.root, 2);
    finder.StartOver = true;
    host.prompter.answerOkWhenEmpty = false;
    ASSERT_TRUE(finder.FindNext(host, false));
    EXPECT_EQ(host.SelectedName(), QStringLiteral("m1"));
    EXPECT_FALSE(finder.StartOver);
    EXPECT_TRUE(host.prompter.asked.empty());
    // Not quiet, so the list takes the focus.
    EXPECT_EQ(host.shown.last(), QStringLiteral("Bookmarks[0] focus=1"));
}

// Sorting by name, descending, reorders root as other, m2, m1 in place. The first match is then m2
// at index 1 and the next is m1 at index 2.
TEST_F(FindNextTest, SortsEachFolderAsTheListShowsIt) {
    host.sortColumn = BookmarkColumn::Name;
    host.sortAscending = false;
    Select(host.root, -1);
    ASSERT_TRUE(finder.FindNext(host, true));
    EXPECT_EQ(host.SelectedName(), QStringLiteral("m2"));
    // The sort stays in the folder.
    EXPECT_EQ(Names(host.root->Bookmarks), (QStringList{"other", "m2", "m1"}));
    EXPECT_EQ(Steps(1), QStringList{"m1"});
    // Steps runs quietly, so the focus stays out of the list.
    EXPECT_EQ(host.shown.last(), QStringLiteral("Bookmarks[2] focus=0"));
}

// With nothing selected, the walk starts in the results folder (m5 at index 0) and then goes
// through the tree from m1.
TEST_F(FindNextTest, SearchesTheResultsFolderFirst) {
    CBookmarkFinder all;
    all.Text = QStringLiteral("m5");
    ASSERT_EQ(all.FindAll(host, true), 1);
    host.shown.clear();
    finder.FindFlags |= IncludeSubfolders | AllFolders;
    Select(nullptr, -1);
    // The results folder lists m5 first; the walk then goes through the tree.
    EXPECT_EQ(Steps(3), (QStringList{"m5", "m1", "m2"}));
    EXPECT_EQ(host.shown.first(), QStringLiteral("Search Results[0] focus=0"));
}

} // namespace
