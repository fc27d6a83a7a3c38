/*
 * Tests CTagChoice, which lists a tag manager's tags as rows for a group of selected bookmarks,
 * keeps a set of checked tags, and writes that set back to the bookmarks. The fixture creates
 * three tags and three bookmarks in one folder, and records every BookmarkChanged announcement.
 * The tests cover the order of the rows, which tags start checked, toggling, checking a group of
 * rows at once, the change detection in Apply, and Refresh after the manager changes.
 */
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "store/TagManagerChoice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies the ids into a std::vector so the expectations below compare plain vectors.
std::vector<qint32> Vec(const QList<qint32>& ids) {
    return {ids.begin(), ids.end()};
}

struct Fixture {
    Fixture() {
        // A fresh manager hands out ids from 1, so news is 1, Art is 2 and Music is 3; the tests
        // below depend on these ids.
        mgr.CreateTag("news");
        mgr.CreateTag("Art");
        mgr.CreateTag("Music");
        for (int i = 0; i < 3; ++i) {
            auto* b = new CBookmark(QString("https://example.org/%1").arg(i));
            // Points each bookmark's tag set at this manager, so the set can turn ids into names,
            // as TagsText does later.
            b->Tags.Manager = &mgr;
            folder.AddBookmark(b);
            bookmarks.push_back(b);
        }
        // connection is declared last, so it is destroyed first and disconnects before the folder
        // and the changed list it writes to are destroyed.
        connection = folder.BookmarkChanged.connect(
            [this](CFolder*, CBookmarkEventArgs& a) { changed.push_back(a.Bookmark); });
    }
    CTagManager mgr;
    CFolder folder{"F"};
    std::vector<CBookmark*> bookmarks;
    std::vector<CBookmark*> changed;
    boost::signals2::scoped_connection connection;
};

QStringList Names(const CTagChoice& choice) {
    QStringList names;
    // Names come out in the choice's row order.
    for (const CTagChoice::Row& r : choice.Rows())
        names.append(r.Name);
    return names;
}

} // namespace

// Rows are sorted by name without regard to case, not by id. With a single bookmark, its tags
// start checked.
TEST(TagChoice, OneSelectedBookmarkStartsWithItsTagsChecked) {
    Fixture f;
    f.bookmarks[0]->Tags.Ids = {3, 1};
    CTagChoice one(f.mgr, {f.bookmarks[0]});
    EXPECT_EQ(Names(one), (QStringList{"Art", "Music", "news"}));
    EXPECT_EQ(Vec(one.CheckedIds()), (std::vector<qint32>{3, 1})); // Music, news: list order

    // With more than one bookmark selected, no tag starts checked.
    CTagChoice several(f.mgr, {f.bookmarks[0], f.bookmarks[1]});
    EXPECT_TRUE(several.CheckedIds().isEmpty());
}

TEST(TagChoice, ChecksFollowNoneToggleAndSelectedRows) {
    Fixture f;
    CTagChoice choice(f.mgr, {f.bookmarks[0], f.bookmarks[1]});
    // Row 0 is Art, so the only checked id is 2.
    choice.Toggle(0);
    EXPECT_EQ(Vec(choice.CheckedIds()), (std::vector<qint32>{2}));
    choice.Toggle(0);
    EXPECT_TRUE(choice.CheckedIds().isEmpty());
    // Rows 0, 1 and 2 are Art, Music and news, so the checked ids come back in row order: 2, 3, 1.
    choice.SetChecked(1, true, {0, 1, 2}); // a selected row: all selected rows follow
    EXPECT_EQ(Vec(choice.CheckedIds()), (std::vector<qint32>{2, 3, 1}));
    choice.SetChecked(0, false, {1}); // not among the selected rows: only itself
    EXPECT_EQ(Vec(choice.CheckedIds()), (std::vector<qint32>{3, 1}));
    choice.ClearChecks();
    EXPECT_TRUE(choice.CheckedIds().isEmpty());
}

// Apply gives every selected bookmark exactly the checked ids. It returns true when any bookmark's
// set differed, and announces only those bookmarks.
TEST(TagChoice, OkReplacesTagsAndAnnouncesOnlyChangedBookmarks) {
    Fixture f;
    f.bookmarks[0]->Tags.Ids = {2, 3}; // already the chosen set
    f.bookmarks[1]->Tags.Ids = {1};
    // bookmarks[2] has no tags
    std::vector<CBookmark*> selected = f.bookmarks;
    CTagChoice choice(f.mgr, selected);
    choice.Toggle(choice.RowOf(2));
    choice.Toggle(choice.RowOf(3));
    EXPECT_TRUE(choice.Apply(selected));
    for (CBookmark* b : f.bookmarks)
        EXPECT_EQ(Vec(b->Tags.Ids), (std::vector<qint32>{2, 3}));
    // bookmarks[0] already held {2, 3}, so only the other two bookmarks are announced.
    EXPECT_EQ(f.changed, (std::vector<CBookmark*>{f.bookmarks[1], f.bookmarks[2]}));
    // TagsText joins the tag names with single spaces, in id order here.
    EXPECT_EQ(f.bookmarks[2]->TagsText(), "Art Music");

    // Nothing differs any more.
    f.changed.clear();
    EXPECT_FALSE(choice.Apply(selected));
    EXPECT_TRUE(f.changed.empty());

    // No tag checked clears the tags; two empty sets are equal.
    choice.ClearChecks();
    EXPECT_TRUE(choice.Apply(selected));
    EXPECT_TRUE(f.bookmarks[0]->Tags.Ids.isEmpty());
    f.changed.clear();
    EXPECT_FALSE(choice.Apply(selected));
    EXPECT_TRUE(f.changed.empty());
}

// Refresh reads the manager again. The removed Art loses its row and its check, the renamed Music
// keeps its check because the check follows the id, and the new Books appears unchecked, with the
// rows sorted again.
TEST(TagChoice, RefreshAfterCustomizing) {
    Fixture f;
    CTagChoice choice(f.mgr, {f.bookmarks[0], f.bookmarks[1]});
    choice.Toggle(choice.RowOf(3)); // Music checked
    choice.Toggle(choice.RowOf(2)); // Art checked
    f.mgr.RemoveTag(2);
    f.mgr.FindTag(3)->Name = "Audio";
    f.mgr.CreateTag("Books");
    choice.Refresh();
    EXPECT_EQ(Names(choice), (QStringList{"Audio", "Books", "news"}));
    EXPECT_EQ(Vec(choice.CheckedIds()), (std::vector<qint32>{3}));
}
