// The duplicate URL check as its window sees it: the groups, and how they follow the folders'
// events while the window is open.
#include "ModelFixture.h"

#include "store/DuplicateCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// "url: name name | url: name" in group order.
QString Describe(const CDuplicateCheck& check) {
    QStringList groups;
    for (const CDuplicateCheck::CGroup& g : check.Groups()) {
        QStringList names;
        for (const CBookmark* b : g.Bookmarks)
            names << b->Name;
        groups << g.Url + (g.IsFile ? " [file]" : "") + ": " + names.join(' ');
    }
    return groups.join(" | ");
}

// The folder takes the new bookmark, and the pointer is returned so the fixture can keep the ones
// the cases act on.
CBookmark* Add(CFolder* folder, const QString& url, const QString& name) {
    auto* b = new CBookmark(url, name);
    folder->AddBookmark(b);
    return b;
}

// Folders A and B under the root; a and a2 share a URL across folders, c is alone, e1/e2 have
// no URL, the trash holds one more bookmark of a's URL.
struct DupModel : Model {
    DupModel() {
        A = AddSubfolder(root, "A");
        B = AddSubfolder(root, "B");
        a = Add(A, "http://x/", "a");
        Add(A, "http://X/", "upper");
        Add(A, "http://x", "noslash");
        c = Add(A, "http://c/", "c");
        a2 = Add(B, "http://x/", "a2");
        // f1 and f2 are in different folders; together they form the one group that carries the
        // IsFile marker.
        Add(B, "FILE://doc", "f1");
        Add(A, "FILE://doc", "f2");
        // The two empty URLs form a group of their own, shown as ": e2 e1" with an empty URL
        // before the colon.
        Add(B, "", "e1");
        Add(B, "", "e2");
        Add(&trash, "http://x/", "gone");
    }
    CFolder* A;
    CFolder* B;
    CBookmark* a;
    CBookmark* a2;
    CBookmark* c;
};

using MakeCheck = std::function<std::unique_ptr<CDuplicateCheck>(DupModel&)>;

struct GroupCase {
    const char* name;
    MakeCheck make;
    QString groups;
};

// Each case turns one way of building a check into the groups it yields after Fill. The last two
// expectations show which inputs yield no check at all.
TEST(DuplicateCheck, GroupsOfEachKindOfCheck) {
    const GroupCase cases[] = {
        {"whole tree: exact URLs, no trash, empty URLs form one group",
         [](DupModel& m) { return std::make_unique<CDuplicateCheck>(m.root); },
         ": e2 e1 | FILE://doc [file]: f1 f2 | http://x/: a2 a"},
        {"the selection",
         [](DupModel& m) {
             // Of the two selected bookmarks, only a has a duplicate, so only a's group appears. c
             // is alone and adds nothing.
             return CDuplicateCheck::ForBookmarks(m.root, {m.a, m.c});
         },
         "http://x/: a2 a"},
        {"one folder with a URL that also occurs elsewhere",
         [](DupModel& m) { return CDuplicateCheck::ForFolder(m.root, m.B, false); },
         ": e2 e1 | FILE://doc [file]: f1 f2 | http://x/: a2 a"},
        {"a URL not bookmarked yet lists the bookmarks only",
         [](DupModel& m) { return CDuplicateCheck::ForUrl(m.root, "http://x/"); },
         "http://x/: a2 a"},
        {"a URL nobody has",
         [](DupModel& m) { return CDuplicateCheck::ForUrl(m.root, "http://nobody/"); }, ""},
    };
    for (const GroupCase& c : cases) {
        DupModel m;
        // Each case gets a fresh model, so no case sees another's bookmarks.
        std::unique_ptr<CDuplicateCheck> check = c.make(m);
        ASSERT_TRUE(check) << c.name;
        // In every case the groups are read only after Fill.
        check->Fill();
        EXPECT_EQ(Describe(*check), c.groups) << c.name;
    }
    DupModel m;
    // An empty selection and a null folder give a null check. This is why the loop above asserts a
    // non-null check before using it.
    EXPECT_EQ(CDuplicateCheck::ForBookmarks(m.root, {}), nullptr);
    EXPECT_EQ(CDuplicateCheck::ForFolder(m.root, nullptr, true), nullptr);
}

struct Mutation {
    const char* name;
    std::function<void(DupModel&)> change;
    QString groups;
    // The gone flag prints as "; gone". Comparing the cases, it is set when the whole group goes
    // and clear when the group stays.
    QStringList removed; // the rows the window is told to delete, "name...; gone" per call
    // This counts how many times Refilled fired during the change.
    int refills;
};

TEST(DuplicateCheck, FollowsTheFoldersWhileOpen) {
    // Rows are reported only for groups that exist. In the first two cases a pair loses a member,
    // so both rows go in one call with the group: "a a2; gone" lists the moved bookmark first.
    const Mutation cases[] = {
        {"deleting the second-to-last of a group removes the group; the last stays",
         [](DupModel& m) { CDuplicateCheck::MoveToTrash(m.a, &m.trash); },
         ": e2 e1 | FILE://doc [file]: f1 f2",
         {"a a2; gone"},
         0},
        {"moving a bookmark to another folder removes its row",
         [](DupModel& m) { m.B->RemoveBookmarks(m.B->FindBookmark(m.a2), 1, m.A); },
         ": e2 e1 | FILE://doc [file]: f1 f2",
         {"a2 a; gone"},
         0},
        {"a changed URL is found anew",
         [](DupModel& m) {
             // A bookmark of a folder with rows changed.
             m.c->SetUrl("http://x/");
             // The check learns of the new URL only through the folder's event. A has rows, so the
             // groups are rebuilt once: refills is 1, c joins a and a2, and nothing is reported
             // removed.
             m.A->RaiseBookmarkChanged(m.c);
         },
         ": e2 e1 | FILE://doc [file]: f1 f2 | http://x/: a2 a c",
         {},
         1},
        {"destroying a bookmark without a row forgets it",
         [](DupModel& m) {
             // Passing nullptr as the destination destroys c, which had no row because its URL was
             // unique.
             m.A->RemoveBookmarks(m.A->FindBookmark(m.c), 1, nullptr);
             // A bookmark of a row's folder takes the destroyed one's URL.
             m.a->SetUrl("http://c/");
             m.A->RaiseBookmarkChanged(m.a);
         },
         ": e2 e1 | FILE://doc [file]: f1 f2",
         {},
         1},
        {"a change in a folder without rows is not followed",
         [](DupModel& m) {
             CFolder* C = AddSubfolder(m.root, "C");
             CBookmark* d = Add(C, "http://x/", "d");
             C->RaiseBookmarkChanged(d);
         },
         ": e2 e1 | FILE://doc [file]: f1 f2 | http://x/: a2 a",
         {},
         0},
    };
    for (const Mutation& c : cases) {
        DupModel m;
        // A fresh model and check for each case keeps the counters independent.
        CDuplicateCheck check(m.root);
        QStringList removed;
        int refills = 0;
        // The callbacks are set before Fill, so they also count anything that Fill itself might
        // raise.
        check.Refilled = [&] { ++refills; };
        check.RowsRemoved = [&](const std::vector<CBookmark*>& rows, bool gone) {
            QStringList names;
            for (const CBookmark* b : rows)
                names << b->Name;
            removed << names.join(' ') + (gone ? "; gone" : "");
        };
        // The change runs against filled groups, which is the state the window is in while open.
        check.Fill();
        c.change(m);
        EXPECT_EQ(Describe(check), c.groups) << c.name;
        EXPECT_EQ(removed, c.removed) << c.name;
        EXPECT_EQ(refills, c.refills) << c.name;
    }
}

// With three bookmarks on one URL, losing one still leaves a pair. So only one row goes, and the
// group stays.
TEST(DuplicateCheck, ThreeOfAKindLoseOneRowAtATime) {
    DupModel m;
    CBookmark* a3 = Add(m.B, "http://x/", "a3");
    CDuplicateCheck check(m.root);
    QStringList removed;
    check.RowsRemoved = [&](const std::vector<CBookmark*>& rows, bool gone) {
        // Only the first row is recorded. The expectation below shows the call carried a3 alone,
        // without the gone flag.
        removed << rows.front()->Name + (gone ? "; gone" : "");
    };
    check.Fill();
    ASSERT_EQ(check.Groups().front().Bookmarks.size(), 3u);
    CDuplicateCheck::MoveToTrash(a3, &m.trash);
    // Only the first group is compared; the rest of the string is ignored.
    EXPECT_EQ(Describe(check).section(" | ", 0, 0), "http://x/: a2 a");
    EXPECT_EQ(removed, QStringList{"a3"});
    // GroupOf gives the group's index, and -1 for a bookmark in no group, as the removed a3 now
    // is.
    EXPECT_EQ(check.GroupOf(m.a), 0);
    EXPECT_EQ(check.GroupOf(a3), -1);
}

TEST(DuplicateCheck, TheTreeGoingAwayEmptiesTheGroups) {
    DupModel m;
    CDuplicateCheck check(m.root);
    check.Fill();
    // After Delete, m.root is set to null so nothing later in the test reaches the deleted folder.
    m.root->Delete(nullptr);
    m.root = nullptr;
    EXPECT_TRUE(check.Groups().empty());
    // Besides Groups(), the checker's source index is emptied as well.
    EXPECT_EQ(check.Checker().SourceIndex()->GetCount(), 0);
}

} // namespace

namespace {

// Deleting a duplicate that is in Deleted Bookmarks already (the check lists them too) kept
// it there instead of destroying it as it left the trash.
TEST(DuplicateCheck, ADuplicateInTheTrashIsNotDestroyedByMovingItThere) {
    DupModel m;
    CBookmark* gone = m.trash.Bookmarks.first();
    // MoveToTrash returns false for a bookmark already in the trash. The next checks show it is
    // still the trash's only bookmark, still the same object with its name intact.
    EXPECT_FALSE(CDuplicateCheck::MoveToTrash(gone, &m.trash));
    ASSERT_EQ(m.trash.Bookmarks.size(), 1);
    EXPECT_EQ(m.trash.Bookmarks.first(), gone);
    EXPECT_EQ(gone->Name, "gone");
}

} // namespace
