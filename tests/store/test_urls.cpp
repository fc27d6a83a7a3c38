/*
 * Tests CBookmarkUrls, an index from the exact URL string to an array of bookmarks, and
 * CDuplicateURLChecker, which walks the groups of bookmarks that share a URL. The Model fixture's
 * index follows the tree as bookmarks are added, moved, deleted and given new URLs, and
 * IndexMatchesTree compares the two after each change. Other tests cover what IndexBookmark and
 * UnindexBookmark return, bookmarks whose URL changed behind the index, IsBookmarked with the
 * trash, the order IndexFolder uses, duplicate groups over the whole tree or a caller's source
 * index, and a random run checked against a std::map.
 */
#include "ModelFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>

// A difference in host case or a trailing slash makes a different key, both for Lookup and for
// IsBookmarked.
TEST(BookmarkUrls, ExactKeysWithoutNormalisation) {
    Model m;
    CFolder* f = AddSubfolder(m.root, "F");
    auto* lower = new CBookmark("http://example.com/a", "lower");
    auto* upper = new CBookmark("http://EXAMPLE.com/a", "upper");
    auto* slash = new CBookmark("http://example.com/a/", "slash");
    f->AddBookmark(lower);
    f->AddBookmark(upper);
    f->AddBookmark(slash);
    EXPECT_EQ(m.index.GetCount(), 3);
    EXPECT_EQ(m.index.GetBookmarkCount(), 3);
    EXPECT_EQ(*m.index.Lookup("http://example.com/a"), CBookmarkUrls::Array{lower});
    EXPECT_EQ(m.index.Lookup("http://example.com/A"), nullptr);
    EXPECT_FALSE(m.index.IsBookmarked("http://Example.com/a", true));
    EXPECT_TRUE(m.index.IsBookmarked("http://example.com/a/", false));

    CDuplicateURLChecker checker(m.root);
    checker.StartWalk();
    EXPECT_EQ(checker.NextGroup(), nullptr); // no duplicates among the three
}

TEST(BookmarkUrls, IndexAndUnindexRules) {
    CBookmarkUrls index;
    CBookmark a("u", "a"), b("u", "b");
    // Null is refused by IndexBookmark, UnindexBookmark and IndexFolder. A bookmark goes under a
    // key only once, and an array keeps the order in which bookmarks were indexed.
    EXPECT_FALSE(index.IndexBookmark(nullptr));
    EXPECT_FALSE(index.UnindexBookmark(nullptr));
    EXPECT_TRUE(index.IndexBookmark(&a));
    EXPECT_FALSE(index.IndexBookmark(&a)); // at most once per key
    EXPECT_TRUE(index.IndexBookmark(&b));
    EXPECT_EQ(*index.Lookup("u"), (CBookmarkUrls::Array{&a, &b}));
    EXPECT_TRUE(index.UnindexBookmark(&a));
    EXPECT_TRUE(index.UnindexBookmark(&a)); // not there: still true
    EXPECT_EQ(*index.Lookup("u"), CBookmarkUrls::Array{&b});
    EXPECT_TRUE(index.UnindexBookmark(&b));
    EXPECT_EQ(index.Lookup("u"), nullptr); // an emptied key goes
    EXPECT_EQ(index.GetCount(), 0);
    EXPECT_FALSE(index.IndexFolder(nullptr, true));
}

// InitUrl changes the URL without the index seeing it. Indexing again adds a second key, and
// GetBookmarkCount counts entries, so it reads 2. UnindexBookmark still removes both entries, so
// it cannot rely only on the current URL.
TEST(BookmarkUrls, UnindexFindsABookmarkWhoseUrlChangedBehindTheIndex) {
    CBookmarkUrls index;
    CBookmark a("old", "a");
    index.IndexBookmark(&a);
    a.InitUrl("new"); // changed without SetUrl, as in a private index of the duplicate check
    EXPECT_TRUE(index.IndexBookmark(&a));
    EXPECT_EQ(index.GetCount(), 2);
    EXPECT_EQ(index.GetBookmarkCount(), 2);
    EXPECT_TRUE(index.UnindexBookmark(&a));
    EXPECT_EQ(index.GetCount(), 0);
    EXPECT_EQ(index.GetBookmarkCount(), 0);
    EXPECT_FALSE(index.Contains(&a));
}

// Each step must leave the index equal to the tree: moves, SetUrl in a folder or in the trash,
// destroying, and deleting a folder. Trace of x1: A's x0 is set to x1, and A's original x1 goes to
// the trash and is renamed. B's copies are destroyed or emptied from the trash, so one x1 is left.
TEST(BookmarkUrls, InvariantsAfterMovesDeletesAndSetUrl) {
    Model m;
    CFolder* a = AddSubfolder(m.root, "A");
    CFolder* b = AddSubfolder(m.root, "B");
    AddBookmarks(a, "x", 5);
    AddBookmarks(b, "x", 3); // x0..x2 occur twice
    struct Step {
        const char* what;
        void (*run)(Model&, CFolder*, CFolder*);
    };
    const Step steps[] = {
        {"move two to B", [](Model&, CFolder* a, CFolder* b) { a->RemoveBookmarks(3, 2, b); }},
        {"SetUrl to an existing URL",
         [](Model&, CFolder* a, CFolder*) { a->Bookmarks.at(0)->SetUrl("http://x1/"); }},
        {"SetUrl differing in case",
         [](Model&, CFolder*, CFolder* b) { b->Bookmarks.at(0)->SetUrl("http://X0/"); }},
        {"delete one to the trash",
         [](Model& m, CFolder* a, CFolder*) { a->RemoveBookmarks(1, 1, &m.trash); }},
        {"SetUrl in the trash",
         [](Model& m, CFolder*, CFolder*) { m.trash.Bookmarks.at(0)->SetUrl("http://trashed/"); }},
        {"destroy one", [](Model&, CFolder*, CFolder* b) { b->RemoveBookmarks(0, 1, nullptr); }},
        {"delete folder B to the trash",
         [](Model& m, CFolder*, CFolder* b) { b->Delete(&m.trash); }},
        {"empty the trash", [](Model& m, CFolder*, CFolder*) { m.trash.RemoveContents(nullptr); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.run(m, a, b);
        EXPECT_TRUE(m.IndexMatchesTree());
    }
    EXPECT_EQ(m.index.Lookup("http://X0/"), nullptr);
    EXPECT_EQ(m.index.Lookup("http://trashed/"), nullptr);
    ASSERT_NE(m.index.Lookup("http://x1/"), nullptr);
    EXPECT_EQ(m.index.Lookup("http://x1/")->size(), 1);
}

TEST(BookmarkUrls, IsBookmarkedAndTheDeletedBookmarks) {
    Model m;
    CFolder* f = AddSubfolder(m.root, "F");
    AddBookmarks(f, "t", 2);
    // t0 is only in the trash, so it counts only when deleted bookmarks are included.
    f->RemoveBookmarks(0, 1, &m.trash);
    struct Case {
        const char* url;
        bool includeDeleted, expected;
    };
    const Case cases[] = {
        {"http://t0/", false, false}, // only in the trash
        {"http://t0/", true, true},   {"http://t1/", false, true},
        {"http://t1/", true, true},   {"http://none/", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(m.index.IsBookmarked(c.url, c.includeDeleted), c.expected);
    }
    // A second copy outside the trash makes the URL count without the flag as well.
    f->AddBookmark(new CBookmark("http://t0/", "again"));
    EXPECT_TRUE(m.index.IsBookmarked("http://t0/", false));
}

// Without recursion, IndexFolder takes just the root's own bookmarks. The arrays list each
// folder's bookmarks last to first, and with recursion subfolder B comes before A.
TEST(BookmarkUrls, IndexFolderOrder) {
    Model m;
    CFolder* a = AddSubfolder(m.root, "A");
    CFolder* b = AddSubfolder(m.root, "B");
    for (CFolder* f : {m.root, a, b})
        for (int i = 0; i < 2; ++i)
            f->AddBookmark(new CBookmark("same", f->Name + QString::number(i)));
    CBookmarkUrls flat;
    flat.IndexFolder(m.root, false);
    QStringList names;
    for (CBookmark* x : *flat.Lookup("same"))
        names << x->Name;
    EXPECT_EQ(names, (QStringList{"Bookmarks1", "Bookmarks0"}));

    CBookmarkUrls deep;
    deep.IndexFolder(m.root, true);
    names.clear();
    for (CBookmark* x : *deep.Lookup("same"))
        names << x->Name;
    EXPECT_EQ(names, (QStringList{"Bookmarks1", "Bookmarks0", "B1", "B0", "A1", "A0"}));
    // RemoveAll leaves no keys, and iteration is empty.
    deep.RemoveAll();
    EXPECT_EQ(deep.GetCount(), 0);
    EXPECT_EQ(deep.begin(), deep.end());
}

namespace {

// Walks from StartWalk until NextGroup gives null, then sorts the groups. The result does not
// depend on the order of the groups, but the names inside each group keep the walk's order.
QList<QStringList> Groups(CDuplicateURLChecker& checker) {
    QList<QStringList> groups;
    checker.StartWalk();
    while (const CBookmarkUrls::Array* group = checker.NextGroup()) {
        QStringList names;
        for (const CBookmark* b : *group)
            names << b->Name;
        groups << names;
    }
    std::sort(groups.begin(), groups.end());
    return groups;
}

} // namespace

// Empty URLs form one group, and single URLs form none. g2 is in the trash, so g1 stands alone.
// The owned index holds the 7 bookmarks outside the trash.
TEST(DuplicateURLChecker, GroupsOfTheWholeTree) {
    Model m;
    CFolder* a = AddSubfolder(m.root, "A");
    a->AddBookmark(new CBookmark("http://dup/", "d1"));
    a->AddBookmark(new CBookmark("http://single/", "s"));
    m.root->AddBookmark(new CBookmark("http://dup/", "d2"));
    a->AddBookmark(new CBookmark("", "e1"));
    a->AddBookmark(new CBookmark("", "e2"));
    a->AddBookmark(new CBookmark("", "e3"));
    a->AddBookmark(new CBookmark("http://gone/", "g1"));
    m.root->AddBookmark(new CBookmark("http://gone/", "g2"));
    // Moves the last root bookmark, g2, into the trash.
    m.root->RemoveBookmarks(m.root->FindBookmark(m.root->Bookmarks.last()), 1, &m.trash);

    CDuplicateURLChecker checker(m.root);
    // Empty URLs form one group; the trash is not seen; d1/d2 in IndexFolder order.
    EXPECT_EQ(Groups(checker), (QList<QStringList>{{"d2", "d1"}, {"e3", "e2", "e1"}}));
    EXPECT_EQ(checker.NextGroup(), nullptr); // the walk is over
    EXPECT_EQ(checker.OwnedIndex()->GetBookmarkCount(), 7);

    CDuplicateURLChecker none(nullptr);
    none.StartWalk();
    EXPECT_EQ(none.NextGroup(), nullptr);
}

// With a source index, only the URLs in the source are grouped, and the groups hold the tree's
// bookmarks, never the source's own objects. A lone tree bookmark forms a group when the source
// bookmark is a different object, as onlyB does, but not when the source holds that very bookmark.
TEST(DuplicateURLChecker, SourceIndexOfTheCaller) {
    Model m;
    CFolder* a = AddSubfolder(m.root, "A");
    CFolder* b = AddSubfolder(m.root, "B");
    a->AddBookmark(new CBookmark("http://shared/", "inA"));
    b->AddBookmark(new CBookmark("http://shared/", "inB"));
    b->AddBookmark(new CBookmark("http://onlyB/", "onlyB"));
    CDuplicateURLChecker checker(m.root);

    // Folder check of A: its one bookmark also occurs in B.
    {
        SCOPED_TRACE("folder A");
        CBookmarkUrls source;
        source.IndexFolder(a, false);
        checker.SetSourceIndex(&source);
        EXPECT_EQ(Groups(checker), (QList<QStringList>{{"inB", "inA"}}));
    }
    // The add-bookmark dialog: a temporary bookmark with the dialog's URL.
    {
        SCOPED_TRACE("temporary bookmark");
        CBookmark temporary("http://shared/");
        CBookmarkUrls source;
        source.IndexBookmark(&temporary);
        checker.SetSourceIndex(&source);
        EXPECT_EQ(Groups(checker), (QList<QStringList>{{"inB", "inA"}}));
        CBookmark other("http://onlyB/");
        CBookmarkUrls one;
        one.IndexBookmark(&other);
        checker.SetSourceIndex(&one);
        EXPECT_EQ(Groups(checker), (QList<QStringList>{{"onlyB"}})); // differs from the temporary
        CBookmark fresh("http://nowhere/");
        CBookmarkUrls nowhere;
        nowhere.IndexBookmark(&fresh);
        checker.SetSourceIndex(&nowhere);
        EXPECT_TRUE(Groups(checker).isEmpty());
    }
    // A selection of one bookmark that is alone under its URL.
    {
        SCOPED_TRACE("selection");
        CBookmarkUrls source;
        source.IndexBookmark(b->Bookmarks.at(1));
        checker.SetSourceIndex(&source);
        EXPECT_TRUE(Groups(checker).isEmpty());
    }
    checker.SetSourceIndex(nullptr);
    checker.StartWalk();
    EXPECT_EQ(checker.NextGroup(), nullptr);
}

// Removing a bookmark from the owned index ends the current walk. A new walk finds the two groups
// that still hold two bookmarks.
TEST(DuplicateURLChecker, AWalkEndsWhenTheSourceChanges) {
    Model m;
    for (int i = 0; i < 3; ++i) {
        m.root->AddBookmark(new CBookmark(QStringLiteral("http://%1/").arg(i), "a"));
        m.root->AddBookmark(new CBookmark(QStringLiteral("http://%1/").arg(i), "b"));
    }
    CDuplicateURLChecker checker(m.root);
    checker.StartWalk();
    const CBookmarkUrls::Array* group = checker.NextGroup();
    ASSERT_NE(group, nullptr);
    CBookmark* first = group->first();
    checker.OwnedIndex()->UnindexBookmark(first);
    EXPECT_EQ(checker.NextGroup(), nullptr);
    checker.StartWalk();
    int groups = 0;
    while (checker.NextGroup())
        ++groups;
    EXPECT_EQ(groups, 2);
}

// Entries move inside the index when others go; whatever the mix of entering, taking out and
// URLs changed behind the index's back, every lookup must give the arrays a plain map gives.
TEST(BookmarkUrls, AgreesWithAPlainMapThroughRandomChanges) {
    // Each item starts with an empty URL. keysOf records every key an item was indexed under, so
    // the expected map can drop the item from all of them when it is unindexed.
    std::vector<std::unique_ptr<CBookmark>> items;
    for (int i = 0; i < 60; ++i)
        items.push_back(std::make_unique<CBookmark>(QString(), QString::number(i)));
    QStringList urls;
    for (int i = 0; i < 25; ++i)
        urls << QStringLiteral("http://site%1.example/").arg(i);

    CBookmarkUrls index;
    std::map<QString, CBookmarkUrls::Array> expected;
    std::map<const CBookmark*, QStringList> keysOf;
    // A fixed seed makes every run take the same steps, and the step is printed with each failure.
    std::mt19937 random(11);
    for (int step = 0; step < 6000; ++step) {
        CBookmark* item = items[random() % items.size()].get();
        switch (random() % 4) {
        case 0: // the URL changes without the index knowing
            item->InitUrl(urls[random() % urls.size()]);
            break;
        case 1:
        case 2: {
            QStringList& keys = keysOf[item];
            // IndexBookmark returns true only when the item is not yet under its current URL.
            const bool fresh = !keys.contains(item->Url());
            EXPECT_EQ(index.IndexBookmark(item), fresh);
            if (fresh) {
                keys << item->Url();
                expected[item->Url()].append(item);
            }
            break;
        }
        default:
            EXPECT_TRUE(index.UnindexBookmark(item));
            for (const QString& key : keysOf[item]) {
                expected[key].removeAll(item);
                if (expected[key].isEmpty())
                    expected.erase(key);
            }
            keysOf.erase(item);
        }
        for (const QString& url : std::as_const(urls)) {
            const auto it = expected.find(url);
            const CBookmarkUrls::Array* array = index.Lookup(url);
            ASSERT_EQ(array != nullptr, it != expected.end()) << step;
            if (array) {
                ASSERT_EQ(*array, it->second) << step;
            }
        }
        // The number of keys must also match, which counts keys outside the 25 looked-up URLs,
        // such as the empty one.
        ASSERT_EQ(index.GetCount(), qsizetype(expected.size()));
    }
    // Summing all the array sizes must give GetBookmarkCount, so iteration reaches every entry.
    qsizetype walked = 0;
    for (const CBookmarkUrls::Array& array : index)
        walked += array.size();
    EXPECT_EQ(walked, index.GetBookmarkCount());
}
