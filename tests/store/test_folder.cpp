/*
 * Unit tests of the folder tree built by the Model fixture. They cover deleting and removing
 * bookmarks to the trash, to another folder or for good, with the order of the events raised and
 * the URL index kept in step. They also cover adding, sorting (with stability checked below 200
 * bookmarks), custom order renumbering, paths, capabilities and default fields. The Search Results
 * folder is tested as a holder of references to bookmarks in other folders, and CSubfolderIndex is
 * checked against FindSubfolder. Most tests end by requiring IndexMatchesTree.
 */
#include "ModelFixture.h"

#include "store/SearchResultsFolder.h"
#include "store/SubfolderIndex.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Root "Bookmarks" > "A" > {"S1" with s1b0..2, "S2" with s2b0..2}.
struct TwoSubfolders : Model {
    TwoSubfolders() {
        a = AddSubfolder(root, "A");
        s1 = AddSubfolder(a, "S1");
        s2 = AddSubfolder(a, "S2");
        AddBookmarks(s1, "s1b", 3);
        AddBookmarks(s2, "s2b", 3);
    }
    // Kept so that tests can reach A and its two subfolders directly.
    CFolder* a;
    CFolder* s1;
    CFolder* s2;
};

} // namespace

// The log shows each subfolder emptied from its last bookmark to its first and then destroyed, S1
// before S2, with A destroyed last. The trash receives the bookmarks flat, in that removal order.
TEST(Folder, DeletingToTheTrashMovesEveryBookmarkFlat) {
    TwoSubfolders m;
    EventLog log;
    log.ListenTree(m.a);
    log.Listen(&m.trash);
    ASSERT_TRUE(m.a->Delete(&m.trash));

    const QStringList expected{
        "removed S1 s1b2", "removed S1 s1b1", "removed S1 s1b0", "destroyed S1", "removed S2 s2b2",
        "removed S2 s2b1", "removed S2 s2b0", "destroyed S2",    "destroyed A",
    };
    EXPECT_EQ(log.entries, expected);
    EXPECT_EQ(log.Count("removed"), 6);
    EXPECT_EQ(log.Count("destroyed"), 3);
    EXPECT_TRUE(m.root->Folders.isEmpty());
    EXPECT_EQ(Names(&m.trash), (QStringList{"s1b2", "s1b1", "s1b0", "s2b2", "s2b1", "s2b0"}));
    for (CBookmark* b : m.trash.Bookmarks)
        EXPECT_EQ(b->Parent, &m.trash);
    EXPECT_TRUE(m.IndexMatchesTree());
    // A URL whose only bookmark is in the trash is reported with the second argument true, and not
    // with false.
    EXPECT_TRUE(m.index.IsBookmarked("http://s1b0/", true));
    EXPECT_FALSE(m.index.IsBookmarked("http://s1b0/", false));
}

// With no target, the six bookmarks leave the index and the trash stays empty.
TEST(Folder, DeletingWithoutTargetDestroysTheBookmarks) {
    TwoSubfolders m;
    EventLog log;
    log.ListenTree(m.a);
    ASSERT_TRUE(m.a->Delete(nullptr));
    EXPECT_EQ(log.Count("removed"), 6);
    EXPECT_EQ(log.Count("destroyed"), 3);
    EXPECT_TRUE(m.trash.Bookmarks.isEmpty());
    EXPECT_EQ(m.index.GetCount(), 0);
    EXPECT_EQ(m.index.Lookup("http://s2b1/"), nullptr);
    EXPECT_TRUE(m.IndexMatchesTree());
}

TEST(Folder, RemovedEventSeesTheBookmarkStillInPlace) {
    Model m;
    CFolder* f = AddSubfolder(m.root, "F");
    AddBookmarks(f, "b", 2);
    CFolder target("T");
    target.SetUrlIndex(&m.index);
    int checked = 0;
    // The removal event is raised before the bookmark leaves: in the handler it still has its
    // folder as Parent, is still in the folder's list and is still in the index.
    auto c = f->BookmarkRemoved.connect([&](CFolder* folder, CBookmarkEventArgs& args) {
        EXPECT_EQ(folder, f);
        EXPECT_EQ(args.Bookmark->Parent, f);
        EXPECT_GE(f->FindBookmark(args.Bookmark), 0);
        EXPECT_TRUE(m.index.Contains(args.Bookmark));
        ++checked;
    });
    ASSERT_TRUE(f->RemoveBookmarks(0, 2, nullptr));
    EXPECT_EQ(checked, 2);
    c.disconnect();
}

TEST(Folder, RemoveBookmarksRanges) {
    struct Case {
        int size;
        qsizetype first, count;
        bool ok;
        QStringList left;
        QStringList moved;
    };
    // A count past the end is clamped: first 5, count 10 on seven bookmarks removes two. A first
    // index at or past the size of a non-empty folder, or a negative one, fails and changes
    // nothing. A count of 0 succeeds, and an empty folder succeeds for any range. Removal goes
    // from the last of the range to the first, so {7, 1, 3} moves b3, b2, b1 in that order.
    const Case cases[] = {
        {7, 5, 10, true, {"b0", "b1", "b2", "b3", "b4"}, {"b6", "b5"}},
        {7, 7, 1, false, {"b0", "b1", "b2", "b3", "b4", "b5", "b6"}, {}},
        {7, -1, 2, false, {"b0", "b1", "b2", "b3", "b4", "b5", "b6"}, {}},
        {7, 1, 3, true, {"b0", "b4", "b5", "b6"}, {"b3", "b2", "b1"}},
        {7, 3, 0, true, {"b0", "b1", "b2", "b3", "b4", "b5", "b6"}, {}},
        {7, 0, 7, true, {}, {"b6", "b5", "b4", "b3", "b2", "b1", "b0"}},
        {0, 0, 1, true, {}, {}},
        {0, 5, 3, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.first << " " << c.count);
        Model m;
        CFolder* f = AddSubfolder(m.root, "F");
        CFolder* target = AddSubfolder(m.root, "T");
        AddBookmarks(f, "b", c.size);
        EventLog log;
        log.Listen(f);
        EXPECT_EQ(f->RemoveBookmarks(c.first, c.count, target), c.ok);
        EXPECT_EQ(Names(f), c.left);
        EXPECT_EQ(Names(target), c.moved);
        // One removed event per moved bookmark; a refused or empty range raises none.
        EXPECT_EQ(log.Count("removed"), c.moved.size());
        for (CBookmark* b : target->Bookmarks)
            EXPECT_EQ(b->Parent, target);
        EXPECT_TRUE(m.IndexMatchesTree());
    }
}

// The trash holds b2, b1, b0 after the reversed removal. Removing index 1 with f as the target
// destroys b1 instead of moving it, which leaves b2 and b0 and no URL for b1.
TEST(Folder, TheTrashDestroysWhatLeavesItEvenWithATarget) {
    Model m;
    CFolder* f = AddSubfolder(m.root, "F");
    AddBookmarks(f, "b", 3);
    ASSERT_TRUE(f->RemoveBookmarks(0, 3, &m.trash));
    EventLog log;
    log.Listen(&m.trash);
    ASSERT_TRUE(m.trash.RemoveBookmarks(1, 1, f));
    EXPECT_EQ(log.entries, QStringList{"removed Deleted Bookmarks b1"});
    EXPECT_TRUE(f->Bookmarks.isEmpty());
    EXPECT_EQ(Names(&m.trash), (QStringList{"b2", "b0"}));
    EXPECT_EQ(m.index.Lookup("http://b1/"), nullptr);
    EXPECT_TRUE(m.IndexMatchesTree());

    // Emptying the trash with a target destroys as well: the target stays empty and the index ends
    // with nothing.
    ASSERT_TRUE(m.trash.RemoveContents(f)); // "Empty Deleted Bookmarks"
    EXPECT_TRUE(m.trash.Bookmarks.isEmpty());
    EXPECT_TRUE(f->Bookmarks.isEmpty());
    EXPECT_EQ(m.index.GetCount(), 0);
}

TEST(Folder, AddBookmarkAndAddFolder) {
    Model m;
    // A null bookmark is refused with -1; otherwise the result is the new position, and the
    // bookmark keeps its CustomOrder.
    EXPECT_EQ(m.root->AddBookmark(nullptr), -1);
    EXPECT_TRUE(m.root->Bookmarks.isEmpty());
    auto* b = new CBookmark("http://x/", "x");
    b->CustomOrder = 17;
    EXPECT_EQ(m.root->AddBookmark(b), 0);
    EXPECT_EQ(b->Parent, m.root);
    EXPECT_EQ(b->CustomOrder, 17);
    EXPECT_TRUE(m.index.Contains(b));

    // A folder built apart keeps its bookmarks as they are when it is added.
    auto* built = new CFolder("built");
    AddBookmarks(built, "c", 2);
    // The folder's bookmarks are not indexed before it is added, nor by AddFolder; IndexFolder
    // adds them explicitly.
    EXPECT_EQ(m.index.GetBookmarkCount(), 1);
    EXPECT_EQ(m.root->AddFolder(built), 0);
    EXPECT_EQ(built->Parent, m.root);
    EXPECT_EQ(m.index.GetBookmarkCount(), 1);
    m.index.IndexFolder(built, false);
    EXPECT_TRUE(m.IndexMatchesTree());
}

TEST(Folder, DocumentIndexServesFoldersWithoutOne) {
    CBookmarkUrls documentIndex;
    // The document index is process-wide state, and it points at this local object, so it is reset
    // to null before the object is destroyed. A folder with no index of its own uses it, including
    // for URL changes.
    CBookmarkUrls::SetDocumentIndex(&documentIndex);
    {
        CFolder loose("loose");
        AddBookmarks(&loose, "d", 2);
        EXPECT_EQ(documentIndex.GetBookmarkCount(), 2);
        loose.Bookmarks.first()->SetUrl("http://changed/");
        EXPECT_NE(documentIndex.Lookup("http://changed/"), nullptr);
        EXPECT_EQ(loose.UrlIndex(), &documentIndex);
    }
    // Destroying a folder that still holds bookmarks takes them out of the index.
    EXPECT_EQ(documentIndex.GetBookmarkCount(), 0);
    CBookmarkUrls::SetDocumentIndex(nullptr);
}

TEST(Folder, StableSortBelow200QuickSortFrom200) {
    // Ratings cycle by (i * 7) % 5: i = 0..4 gives 0, 2, 4, 1, 3. Every size must come out ordered
    // by rating, but only sizes below 200 must keep equal ratings in creation order.
    for (int n : {2, 3, 199, 200, 1000}) {
        SCOPED_TRACE(n);
        Model m;
        CFolder* f = AddSubfolder(m.root, "F");
        // Rating cycles 0..4; within a rating the names keep their creation order when stable.
        for (int i = 0; i < n; ++i) {
            auto* b = new CBookmark(QString(), QStringLiteral("%1").arg(i, 4, 10, QChar('0')));
            b->Rating = (i * 7) % 5;
            f->AddBookmark(b);
        }
        f->SortBookmarks(CBookmark::CompareFunc(BookmarkColumn::Rating, true));
        ASSERT_EQ(f->Bookmarks.size(), n);
        bool stable = true;
        for (int i = 1; i < n; ++i) {
            const CBookmark* p = f->Bookmarks[i - 1];
            const CBookmark* q = f->Bookmarks[i];
            ASSERT_LE(p->Rating, q->Rating);
            if (p->Rating == q->Rating && p->Name > q->Name)
                stable = false;
        }
        if (n < 200) {
            EXPECT_TRUE(stable); // from 200 on the order of equal keys is not guaranteed
        }
    }
}

// 199 equal names keep their order in both directions, so a descending sort does not reverse equal
// keys.
TEST(Folder, EqualKeysKeepTheirOrderAt199) {
    Model m;
    CFolder* f = AddSubfolder(m.root, "F");
    for (int i = 0; i < 199; ++i)
        f->AddBookmark(new CBookmark(QString::number(i), "same"));
    const QList<CBookmark*> before = f->Bookmarks;
    f->SortBookmarks(CBookmark::CompareFunc(BookmarkColumn::Name, true));
    EXPECT_EQ(f->Bookmarks, before);
    f->SortBookmarks(CBookmark::CompareFunc(BookmarkColumn::Name, false));
    EXPECT_EQ(f->Bookmarks, before);
}

// Names compare without regard to case. SortBookmarks with no argument uses the folder's own
// SortColumn and SortAscending. Bookmarks made without a custom order hold -1 and keep it.
TEST(Folder, SortsDescendingBySwappedComparison) {
    Model m;
    CFolder* f = AddSubfolder(m.root, "F");
    for (const char* name : {"beta", "Alpha", "gamma", "alpha2", "Delta"})
        f->AddBookmark(new CBookmark(QString(), name));
    f->SortBookmarks(CBookmark::CompareFunc(BookmarkColumn::Name, true));
    EXPECT_EQ(Names(f), (QStringList{"Alpha", "alpha2", "beta", "Delta", "gamma"}));
    f->SortColumn = BookmarkColumn::Name;
    f->SortAscending = false;
    f->SortBookmarks();
    EXPECT_EQ(Names(f), (QStringList{"gamma", "Delta", "beta", "alpha2", "Alpha"}));
    for (CBookmark* b : f->Bookmarks)
        EXPECT_EQ(b->CustomOrder, -1); // only the custom order renumbers
}

TEST(Folder, CustomOrderRenumbering) {
    // With n = 5 the custom orders are 0, 20, 40, 10, 30, so the ascending sort gives b0, b3, b1,
    // b4, b2, renumbered 0..4. Descending numbers them n - 1 down to 0, so sorting again in the
    // same direction keeps the list.
    for (int n : {5, 250}) {
        for (bool ascending : {true, false}) {
            SCOPED_TRACE(testing::Message() << n << (ascending ? " ascending" : " descending"));
            Model m;
            CFolder* f = AddSubfolder(m.root, "F");
            for (int i = 0; i < n; ++i) {
                auto* b = new CBookmark(QString(), QString::number(i));
                b->CustomOrder = (i * 37) % n * 10; // distinct, with gaps
                f->AddBookmark(b);
            }
            f->SortBookmarks(CBookmark::CompareFunc(BookmarkColumn::CustomOrder, ascending));
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(f->Bookmarks[i]->CustomOrder, ascending ? i : n - 1 - i);
            EXPECT_EQ(f->Bookmarks.last()->CustomOrder, ascending ? n - 1 : 0);
            // The numbers describe the order again: ascending by number gives the same list.
            const QList<CBookmark*> sorted = f->Bookmarks;
            f->SortBookmarks(CBookmark::CompareFunc(BookmarkColumn::CustomOrder, ascending));
            EXPECT_EQ(f->Bookmarks, sorted);
        }
    }
}

TEST(Folder, PathForms) {
    Model m;
    CFolder* a = AddSubfolder(m.root, "A");
    CFolder* b = AddSubfolder(a, "B");
    struct Case {
        const CFolder* folder;
        const char* separator;
        bool includeRoot;
        QString expected;
    };
    // Without the root, the path starts with the separator, so the root alone gives the empty
    // string.
    const Case cases[] = {
        {b, "/", true, "Bookmarks/A/B"},
        {b, "\\", false, "\\A\\B"},
        {b, "/", false, "/A/B"},
        {a, "/", true, "Bookmarks/A"},
        {m.root, "/", false, ""},
        {m.root, "/", true, "Bookmarks"},
        {&m.trash, "/", true, "Deleted Bookmarks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(c.folder->Path(QString::fromUtf8(c.separator), c.includeRoot), c.expected);
    }
}

TEST(Folder, FindSubfolderCountFoldersApplySort) {
    Model m;
    CFolder* news = AddSubfolder(m.root, "news");
    CFolder* deep = AddSubfolder(AddSubfolder(news, "x"), "y");
    // FindSubfolder ignores case, returns the first match and looks only at direct subfolders.
    // CountFolders counts all descendants, so the root has news, x, y and NEWS, which makes four.
    AddSubfolder(m.root, "NEWS"); // a second match is not returned
    EXPECT_EQ(m.root->FindSubfolder("NEWS"), news);
    EXPECT_EQ(m.root->FindSubfolder("News"), news);
    EXPECT_EQ(m.root->FindSubfolder("x"), nullptr); // direct subfolders only
    EXPECT_EQ(m.root->CountFolders(), 4);
    EXPECT_EQ(news->CountFolders(), 2);
    EXPECT_EQ(deep->CountFolders(), 0);

    // ApplySort sets the column and direction on news and every folder below it; the root keeps
    // its defaults.
    news->ApplySort(BookmarkColumn::Rating, false);
    EXPECT_EQ(m.root->SortColumn, 0);
    EXPECT_TRUE(m.root->SortAscending);
    EXPECT_EQ(deep->SortColumn, BookmarkColumn::Rating);
    EXPECT_FALSE(deep->SortAscending);
    EXPECT_EQ(news->SortColumn, BookmarkColumn::Rating);
}

TEST(Folder, CapabilitiesPerFolderKind) {
    Model m;
    CFolder plain("plain");
    CSearchResultsFolder results;
    struct Case {
        const CFolder* folder;
        quint32 caps;
        QString name;
    };
    // Each folder kind starts with its own name and capability mask; the masks are compared here
    // as whole numbers.
    const Case cases[] = {
        {&plain, 0x7F, "plain"},
        {m.root, 0x7D, "Bookmarks"},
        {&m.trash, 0x71, "Deleted Bookmarks"},
        {&results, 0x61, "Search Results"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(c.folder->Capabilities, c.caps);
        EXPECT_EQ(c.folder->Name, c.name);
    }
    EXPECT_TRUE(plain.HasCapability(FolderCaps::AddInto | FolderCaps::Rename));
    EXPECT_FALSE(m.root->HasCapability(FolderCaps::MoveDelete));
    EXPECT_FALSE(m.trash.HasCapability(FolderCaps::AddInto));
    EXPECT_TRUE(m.trash.HasCapability(FolderCaps::CopyOut | FolderCaps::DeleteBookmarks));
    EXPECT_FALSE(results.HasCapability(FolderCaps::Regular));
}

TEST(Folder, DefaultsOfANewFolder) {
    CFolder f("F");
    EXPECT_EQ(f.Parent, nullptr);
    EXPECT_EQ(f.Capabilities, 0x7Fu);
    EXPECT_TRUE(f.Expanded);
    EXPECT_EQ(f.Highlight, 0);
    EXPECT_EQ(f.CustomPosition, 0);
    EXPECT_EQ(f.SortColumn, 0);
    EXPECT_TRUE(f.SortAscending);
    EXPECT_TRUE(f.Comment.isEmpty());
    EXPECT_TRUE(f.Folders.isEmpty());
    EXPECT_TRUE(f.Bookmarks.isEmpty());
}

// The events are logged in the order they are raised: visited, then changed.
TEST(Folder, VisitRaisesVisitedThenChanged) {
    Model m;
    CFolder* f = AddSubfolder(m.root, "F");
    AddBookmarks(f, "b", 1);
    EventLog log;
    log.Listen(f);
    CBookmark* b = f->Bookmarks.first();
    f->RaiseBookmarkVisited(b);
    f->RaiseBookmarkChanged(b);
    EXPECT_EQ(log.entries, (QStringList{"visited F b0", "changed F b0"}));
}

TEST(Folder, SubfoldersByNameAndByPosition) {
    Model m;
    CFolder* c = AddSubfolder(m.root, "charlie");
    CFolder* a = AddSubfolder(m.root, "Alpha");
    CFolder* b = AddSubfolder(m.root, "bravo");
    c->CustomPosition = 2;
    a->CustomPosition = 0;
    b->CustomPosition = 1;
    // Display order follows CustomPosition; with true it follows names without regard to case.
    EXPECT_EQ(m.root->SubfoldersInDisplayOrder(false), (QList<CFolder*>{a, b, c}));
    b->CustomPosition = 5;
    EXPECT_EQ(m.root->SubfoldersInDisplayOrder(false), (QList<CFolder*>{a, c, b}));
    EXPECT_EQ(m.root->SubfoldersInDisplayOrder(true), (QList<CFolder*>{a, b, c}));

    ScriptedPrompter prompter;
    prompter.Then(PromptAnswer::Ok);
    // With true, one Ok prompt is shown, false is returned and the folder list keeps its order.
    EXPECT_FALSE(m.root->SortSubfoldersByName(true, &prompter));
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].messageId, 348);
    EXPECT_EQ(prompter.asked[0].buttons, PromptButtons::Ok);
    EXPECT_EQ(m.root->Folders, (QList<CFolder*>{c, a, b}));

    // With false, the list is sorted by name and CustomPosition renumbered 0..2, with no second
    // prompt.
    EXPECT_TRUE(m.root->SortSubfoldersByName(false, &prompter));
    EXPECT_EQ(m.root->Folders, (QList<CFolder*>{a, b, c}));
    EXPECT_EQ(a->CustomPosition, 0);
    EXPECT_EQ(b->CustomPosition, 1);
    EXPECT_EQ(c->CustomPosition, 2);
    EXPECT_EQ(prompter.asked.size(), 1u);
}

TEST(SearchResultsFolder, HoldsReferencesAndFollowsTheRealFolders) {
    Model m;
    CFolder* f = AddSubfolder(m.root, "F");
    AddBookmarks(f, "b", 3);
    CSearchResultsFolder results;
    // Adding a result leaves the bookmark's Parent and the index count unchanged, and a null is
    // refused with -1.
    for (CBookmark* b : f->Bookmarks)
        results.AddBookmark(b);
    EXPECT_EQ(results.AddBookmark(nullptr), -1);
    EXPECT_EQ(f->Bookmarks.first()->Parent, f); // Parent untouched
    EXPECT_EQ(m.index.GetBookmarkCount(), 3);   // not indexed twice

    EventLog log;
    log.Listen(&results);
    f->RaiseBookmarkChanged(f->Bookmarks.at(1));
    // Once per result that shares the real folder.
    EXPECT_EQ(log.Count("changed Search Results b1"), 3);

    log.entries.clear();
    // Deleting a result moves the real bookmark out of its folder into the trash.
    ASSERT_TRUE(results.RemoveBookmarks(0, 1, &m.trash)); // deleting a result
    EXPECT_EQ(log.entries, QStringList{"removed Search Results b0"});
    EXPECT_EQ(Names(&results), (QStringList{"b1", "b2"}));
    EXPECT_EQ(Names(&m.trash), QStringList{"b0"});
    EXPECT_EQ(Names(f), (QStringList{"b1", "b2"}));

    // A bookmark that leaves its real folder drops out of the results as well.
    f->RemoveBookmarks(1, 1, nullptr); // leaving its folder drops the result
    EXPECT_EQ(Names(&results), QStringList{"b1"});

    // The results folder refuses RemoveContents and Delete; only ClearResults empties it, and the
    // bookmarks themselves are left in place.
    EXPECT_FALSE(results.RemoveContents(nullptr));
    EXPECT_FALSE(results.Delete(nullptr));
    results.ClearResults();
    EXPECT_TRUE(results.Bookmarks.isEmpty());
    EXPECT_EQ(Names(f), QStringList{"b1"}); // the bookmarks themselves are untouched
    EXPECT_TRUE(m.IndexMatchesTree());
}

TEST(Folder, TextSortEqualsThePairwiseComparison) {
    const char* const words[] = {"éclair",  "Eagle",    "eagle",  "fig", "Ärger",
                                 "apple",   "Zebra",    "zoo",    "",    "straße",
                                 "Strasse", "10 items", "9 items"};
    // Sizes 150 and 300 fall on either side of 200. Below it the result must equal
    // std::stable_sort with the same comparison; at both sizes every neighbouring pair must
    // compare less or equal.
    for (int n : {150, 300}) {
        for (bool ascending : {true, false}) {
            SCOPED_TRACE(testing::Message() << n << ascending);
            Model m;
            CFolder* f = AddSubfolder(m.root, "F");
            for (int i = 0; i < n; ++i) {
                // The thirteen words include accents, ß, an empty name and numbers, spread by (i *
                // 7) % 13.
                auto* b = new CBookmark(QString(), QString::fromUtf8(words[(i * 7) % 13]));
                b->Notes = QString::number(i); // tells equal names apart
                f->AddBookmark(b);
            }
            QList<CBookmark*> expected = f->Bookmarks;
            BookmarkCompareFunc compare = CBookmark::CompareFunc(0, ascending);
            std::stable_sort(expected.begin(), expected.end(),
                             [&](CBookmark* a, CBookmark* b) { return compare(a, b) < 0; });
            f->SortBookmarks(compare);
            if (n < 200) {
                EXPECT_EQ(f->Bookmarks, expected);
            }
            for (int i = 1; i < n; ++i)
                ASSERT_LE(compare(f->Bookmarks[i - 1], f->Bookmarks[i]), 0);
        }
    }
}

TEST(Folder, DestroyingAFolderThatStillHoldsBookmarksEmptiesItFirst) {
    Model m;
    auto* f = new CFolder("F");
    m.root->AddFolder(f);
    CFolder* sub = AddSubfolder(f, "Sub");
    AddBookmarks(f, "f", 2);
    AddBookmarks(sub, "s", 1);
    CSearchResultsFolder results;
    results.AddBookmark(f->Bookmarks.at(0));
    results.AddBookmark(sub->Bookmarks.at(0));
    EventLog log;
    log.ListenTree(f);
    // The folder is unlinked from the root's list first and then deleted directly. Its bookmarks
    // are removed last to first, then Sub's, with each folder's destroyed event after its
    // removals. The results that referred to them are dropped, and the index ends empty.
    m.root->Folders.removeOne(f);
    delete f;
    EXPECT_EQ(log.entries, (QStringList{"removed F f1", "removed F f0", "removed Sub s0",
                                        "destroyed Sub", "destroyed F"}));
    EXPECT_TRUE(results.Bookmarks.isEmpty());
    EXPECT_EQ(m.index.GetCount(), 0);
}

// The index must answer as FindSubfolder does, both below and above the size at which it
// starts keeping keys, and must see folders added through it.
TEST(SubfolderIndex, FindsAsFindSubfolderDoesAndSeesAddedFolders) {
    // Three and forty subfolders, below and above the size at which the index starts keeping keys.
    for (int count : {3, 40}) {
        SCOPED_TRACE(count);
        Model m;
        QList<CFolder*> made;
        for (int i = 0; i < count; ++i)
            made.append(AddSubfolder(m.root, QStringLiteral("Folder %1").arg(i)));
        // Twin and twin: Find must return the first one, as FindSubfolder does.
        CFolder* firstTwin = AddSubfolder(m.root, QStringLiteral("Twin"));
        AddSubfolder(m.root, QStringLiteral("twin"));
        AddSubfolder(m.root, QStringLiteral("Über"));

        CSubfolderIndex index;
        // These queries include a prefix, a trailing space, a different case, a non-ASCII capital
        // and the empty string, and each must match FindSubfolder's answer.
        for (const QString& name :
             {QStringLiteral("folder 0"), QStringLiteral("FOLDER 2"), QStringLiteral("TWIN"),
              QStringLiteral("über"), QStringLiteral("Folder"), QStringLiteral("Folder 2 "),
              QString()}) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(index.Find(m.root, name), m.root->FindSubfolder(name));
        }
        EXPECT_EQ(index.Find(m.root, QStringLiteral("twin")), firstTwin);
        EXPECT_EQ(index.Find(m.root, QStringLiteral("folder 1")), made[1]);
        EXPECT_EQ(index.Find(m.root, QStringLiteral("Missing")), nullptr);

        auto* added = new CFolder(QStringLiteral("Added"));
        // Add sets the new folder's Parent, and the index must find the folder afterwards without
        // being rebuilt.
        index.Add(m.root, added);
        EXPECT_EQ(added->Parent, m.root);
        EXPECT_EQ(index.Find(m.root, QStringLiteral("ADDED")), added);
        // Looking into the new folder works too.
        EXPECT_EQ(index.Find(added, QStringLiteral("x")), nullptr);
    }
}
