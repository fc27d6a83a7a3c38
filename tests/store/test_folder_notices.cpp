// The before/after notices of a folder's two lists: a listener that keeps its own copy of every
// list, changed only by the notices, must always agree with the folders, whatever operation
// changed them.

#include "ModelFixture.h"

#include "store/SearchResultsFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

// Copies of the lists of the folders it watches, kept up to date from the notices alone.
class ListMirror {
public:
    // The mirror is declared after the Tree in the test, so it is destroyed first. Cutting every
    // connection here keeps the notices sent while the Tree tears down from reaching a destroyed
    // mirror.
    ~ListMirror() {
        for (auto& [folder, lists] : m_lists)
            for (auto& c : lists.links)
                c.disconnect();
    }

    // Watches the folder and everything below it.
    void Watch(CFolder* folder) {
        // Watch is reached both from its own recursion and from the folders-inserted handler. A
        // folder moved into the trash may already be known, so this guard keeps each notice from
        // being connected, and applied, twice.
        if (m_lists.count(folder))
            return;
        // The copy starts as the folder's lists at the moment of watching; from here on only the
        // after-notices change it.
        Lists& l = m_lists[folder];
        l.bookmarks = folder->Bookmarks;
        l.folders = folder->Folders;
        auto& c = l.links;
        // Before-notices change nothing. They only confirm that the copy still matches, since no
        // unannounced change came first, and that the announced range fits the current list.
        c.push_back(folder->BeforeBookmarksInserted.connect(
            [this](CFolder* f, CRangeEventArgs& r) { Before(f, "insert", r, true); }));
        // Entries First..Last are copied from the folder into the same indexes. value() returns
        // null for a bad index, so a wrong range shows up as a mismatch in Check rather than a
        // crash.
        c.push_back(folder->AfterBookmarksInserted.connect([this](CFolder* f, CRangeEventArgs& r) {
            auto& mine = Of(f).bookmarks;
            for (qsizetype i = r.First; i <= r.Last; ++i)
                mine.insert(i, f->Bookmarks.value(i));
            Check(f, "inserted");
        }));
        c.push_back(folder->BeforeBookmarksRemoved.connect(
            [this](CFolder* f, CRangeEventArgs& r) { Before(f, "remove", r, false); }));
        c.push_back(folder->AfterBookmarksRemoved.connect([this](CFolder* f, CRangeEventArgs& r) {
            Of(f).bookmarks.remove(r.First, r.Last - r.First + 1);
            Check(f, "removed");
        }));
        c.push_back(folder->BeforeBookmarksMoved.connect(
            [this](CFolder* f, CMoveEventArgs& m) { Before(f, "move", m, false); }));
        c.push_back(folder->AfterBookmarksMoved.connect([this](CFolder* f, CMoveEventArgs& m) {
            auto& mine = Of(f).bookmarks;
            // Destination is an index in the list before the move. With b0..b3, First 0, Last 1
            // and Destination 4, the run is b0,b1. Removing it leaves b2,b3, and to = 4 - 2 = 2,
            // which gives b2,b3,b0,b1.
            const qsizetype count = m.Last - m.First + 1;
            const QList<CBookmark*> run = mine.mid(m.First, count);
            mine.remove(m.First, count);
            const qsizetype to = m.Destination > m.First ? m.Destination - count : m.Destination;
            for (qsizetype i = 0; i < count; ++i)
                mine.insert(to + i, run.at(i));
            Check(f, "moved");
        }));
        c.push_back(folder->BeforeBookmarksReordered.connect(
            [this](CFolder* f, CEventArgs&) { Check(f, "before reorder"); }));
        // A reorder may only permute the entries. The copy is compared as a multiset, then takes
        // the folder's new order, because the notice carries no indexes.
        c.push_back(folder->AfterBookmarksReordered.connect([this](CFolder* f, CEventArgs&) {
            auto& mine = Of(f).bookmarks;
            if (!SameEntries(mine, f->Bookmarks))
                faults << f->Name + ": a reorder changed the bookmarks";
            mine = f->Bookmarks;
        }));
        c.push_back(folder->BeforeFoldersInserted.connect(
            [this](CFolder* f, CRangeEventArgs& r) { BeforeFolders(f, r, true); }));
        // Each new subfolder is watched at once, along with everything already below it. That
        // covers a whole subtree inserted in one step.
        c.push_back(folder->AfterFoldersInserted.connect([this](CFolder* f, CRangeEventArgs& r) {
            auto& mine = Of(f).folders;
            for (qsizetype i = r.First; i <= r.Last; ++i) {
                CFolder* sub = f->Folders.value(i);
                mine.insert(i, sub);
                if (sub)
                    Watch(sub);
            }
            Check(f, "folders inserted");
        }));
        c.push_back(folder->BeforeFoldersRemoved.connect(
            [this](CFolder* f, CRangeEventArgs& r) { BeforeFolders(f, r, false); }));
        c.push_back(folder->AfterFoldersRemoved.connect([this](CFolder* f, CRangeEventArgs& r) {
            Of(f).folders.remove(r.First, r.Last - r.First + 1);
            Check(f, "folders removed");
        }));
        c.push_back(folder->AfterFoldersReordered.connect([this](CFolder* f, CEventArgs&) {
            auto& mine = Of(f).folders;
            if (!SameEntries(mine, f->Folders))
                faults << f->Name + ": a reorder changed the folders";
            mine = f->Folders;
        }));
        // A folder must have announced the removal of every entry before it is destroyed. It is
        // recorded as gone so that CheckAll never reads it again; its entry in m_lists stays.
        c.push_back(folder->FolderDestroyed.connect([this](CFolder* f, CEventArgs&) {
            if (!Of(f).bookmarks.isEmpty() || !Of(f).folders.isEmpty())
                faults << f->Name + ": destroyed while its lists were not emptied by notices";
            m_gone.push_back(f);
        }));
        for (CFolder* sub : folder->Folders)
            Watch(sub);
    }

    // Every watched folder that still exists agrees with its copy.
    void CheckAll() {
        // Folders in m_gone are skipped because their pointers no longer refer to live objects.
        for (auto& [folder, lists] : m_lists)
            if (std::find(m_gone.begin(), m_gone.end(), folder) == m_gone.end())
                Check(folder, "at the end");
    }

    QStringList faults;

private:
    // The two copied lists of one folder and the connections that feed them.
    struct Lists {
        QList<CBookmark*> bookmarks;
        QList<CFolder*> folders;
        std::vector<boost::signals2::connection> links;
    };

    // operator[] creates an empty entry for a folder never watched. Check then reports any entries
    // such a folder holds.
    Lists& Of(CFolder* f) { return m_lists[f]; }

    // The lists are taken by value, so sorting leaves the callers' lists untouched. Equal means
    // the same pointers with the same counts.
    template <typename T> static bool SameEntries(QList<T> a, QList<T> b) {
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        return a == b;
    }

    // Insertion may start at n, which appends. Removal and move must end below n. With 4
    // bookmarks, insert 4..4 is accepted and remove 3..4 is a fault.
    void Before(CFolder* f, const char* what, const CRangeEventArgs& r, bool insert) {
        Check(f, QStringLiteral("before ") + QLatin1String(what));
        const qsizetype n = f->Bookmarks.size();
        if (r.First < 0 || r.Last < r.First || (insert ? r.First > n : r.Last >= n))
            faults << QStringLiteral("%1: bad range %2..%3 to %4")
                          .arg(f->Name)
                          .arg(r.First)
                          .arg(r.Last)
                          .arg(QLatin1String(what));
    }

    void BeforeFolders(CFolder* f, const CRangeEventArgs& r, bool insert) {
        Check(f, QStringLiteral("before folders"));
        const qsizetype n = f->Folders.size();
        if (r.First < 0 || r.Last < r.First || (insert ? r.First > n : r.Last >= n))
            faults << f->Name + ": bad folder range";
    }

    void Check(CFolder* f, const QString& when) {
        const Lists& l = Of(f);
        // Element by element: QList's == hands the null data of empty lists to memcmp.
        if (!std::equal(l.bookmarks.begin(), l.bookmarks.end(), f->Bookmarks.begin(),
                        f->Bookmarks.end()))
            faults << f->Name + ": bookmarks changed without notice (" + when + ")";
        if (!std::equal(l.folders.begin(), l.folders.end(), f->Folders.begin(), f->Folders.end()))
            faults << f->Name + ": folders changed without notice (" + when + ")";
    }

    // Keyed by folder pointer; Of and CheckAll find each folder's copy here.
    std::map<CFolder*, Lists> m_lists;
    std::vector<CFolder*> m_gone;
};

// Bookmarks > {A with a0..a2 and C with c0..c1, B with b0..b1}; search results hold a1 and c0.
struct Tree : Model {
    Tree() {
        a = AddSubfolder(root, "A");
        b = AddSubfolder(root, "B");
        c = AddSubfolder(a, "C");
        AddBookmarks(a, "a", 3);
        AddBookmarks(b, "b", 2);
        AddBookmarks(c, "c", 2);
        results.AddBookmark(a->Bookmarks.at(1));
        results.AddBookmark(c->Bookmarks.at(0));
    }
    // The destructor body runs before results and the base Model are destroyed. The results are
    // emptied while the bookmarks they list still exist.
    ~Tree() { results.ClearResults(); }
    CFolder* a;
    CFolder* b;
    CFolder* c;
    CSearchResultsFolder results;
};

struct Mutation {
    const char* name;
    std::function<void(Tree&)> run;
};

// Each mutation runs on a fresh Tree under a fresh mirror, so one mutation's notices never mix
// with another's.
const Mutation kMutations[] = {
    {"add a bookmark", [](Tree& t) { AddBookmarks(t.b, "n", 1); }},
    {"remove into a target", [](Tree& t) { t.a->RemoveBookmarks(0, 2, t.b); }},
    {"remove without target", [](Tree& t) { t.a->RemoveBookmarks(1, 5, nullptr); }},
    {"delete a folder to the trash", [](Tree& t) { t.a->Delete(&t.trash); }},
    {"delete a folder without target", [](Tree& t) { t.a->Delete(nullptr); }},
    {"empty the trash",
     [](Tree& t) {
         // The folder is deleted into the trash first, so emptying the trash removes a folder that
         // still has bookmarks and a subfolder.
         t.a->Delete(&t.trash);
         t.trash.RemoveContents(nullptr);
     }},
    {"move bookmarks forward", [](Tree& t) { t.a->MoveBookmarks(0, 2, 3); }},
    {"move a bookmark back", [](Tree& t) { t.a->MoveBookmarks(2, 1, 0); }},
    {"sort bookmarks",
     [](Tree& t) { t.a->SortBookmarks(CBookmark::CompareFunc(BookmarkColumn::Name, false)); }},
    {"add a folder", [](Tree& t) { AddSubfolder(t.b, "D"); }},
    {"renumber positions by name",
     [](Tree& t) {
         // The new folder is appended last but its name sorts first, so renumbering by name has to
         // move it to the front.
         AddSubfolder(t.root, "0 first");
         t.root->RenumberPositions(true);
     }},
    {"sort subfolders by name", [](Tree& t) { t.root->SortSubfoldersByName(false, nullptr); }},
    {"add a folder after a sibling",
     [](Tree& t) { t.root->AddFolderAfter(new CFolder(QStringLiteral("D")), t.a); }},
    {"adopt read entries",
     [](Tree& t) {
         // The adopted folder E arrives through the folders-inserted notice, so the mirror must
         // start watching it there.
         t.b->AdoptBookmarks({new CBookmark(QStringLiteral("http://x/"), QStringLiteral("x"))});
         t.b->AdoptFolders({new CFolder(QStringLiteral("E"))});
     }},
    {"remove a result from the search results",
     [](Tree& t) { t.results.RemoveBookmarks(0, 1, &t.trash); }},
    {"a result leaves with its real folder", [](Tree& t) { t.c->Delete(nullptr); }},
    {"clear the search results", [](Tree& t) { t.results.ClearResults(); }},
    {"add results at once",
     [](Tree& t) {
         // The list includes a null entry between the two bookmarks of B.
         t.results.AddResults({t.b->Bookmarks.at(0), nullptr, t.b->Bookmarks.at(1)});
         t.b->RemoveBookmarks(0, 1, nullptr); // the result leaves with its bookmark
     }},
    {"destroy the root", [](Tree& t) { delete std::exchange(t.root, nullptr); }},
};

} // namespace

// The Tree is declared before the mirror so that the mirror is destroyed first, as its destructor
// requires.
TEST(FolderNotices, EveryChangeOfTheListsIsAnnouncedBeforeAndAfter) {
    for (const Mutation& m : kMutations) {
        SCOPED_TRACE(m.name);
        Tree t;
        ListMirror mirror;
        mirror.Watch(t.root);
        mirror.Watch(&t.trash);
        mirror.Watch(&t.results);
        m.run(t);
        mirror.CheckAll();
        EXPECT_EQ(mirror.faults, QStringList());
    }
}

// The arguments are the first index, the count and a destination index in the list before the
// move. A destination inside the run or just after it moves nothing, as in 1,2,1 and 1,2,3. A run
// past the end, like 2,3,0 on four bookmarks, or a destination past the end, like 5, fails.
TEST(FolderNotices, MoveBookmarksPutsTheRunBeforeTheDestination) {
    struct Case {
        qsizetype first, count, destination;
        bool ok;
        QStringList order;
    };
    const Case cases[] = {
        {0, 2, 4, true, {"b2", "b3", "b0", "b1"}},  {3, 1, 0, true, {"b3", "b0", "b1", "b2"}},
        {1, 2, 1, true, {"b0", "b1", "b2", "b3"}},  {1, 2, 3, true, {"b0", "b1", "b2", "b3"}},
        {2, 3, 0, false, {"b0", "b1", "b2", "b3"}}, {0, 1, 5, false, {"b0", "b1", "b2", "b3"}},
    };
    for (const Case& c : cases) {
        Model m;
        AddBookmarks(m.root, "b", 4);
        int notices = 0;
        auto link =
            m.root->AfterBookmarksMoved.connect([&](CFolder*, CMoveEventArgs&) { ++notices; });
        EXPECT_EQ(m.root->MoveBookmarks(c.first, c.count, c.destination), c.ok);
        EXPECT_EQ(Names(m.root), c.order) << c.first << " " << c.count << " " << c.destination;
        // Nothing moved, nothing announced.
        EXPECT_EQ(notices, Names(m.root) == QStringList({"b0", "b1", "b2", "b3"}) ? 0 : 1);
        link.disconnect();
    }
}

// zed starts at custom position 0 and Alpha at 1. Renumbering by name reorders Folders to Alpha,
// zed and rewrites the positions to 0 and 1.
TEST(FolderNotices, RenumberingByNameMakesTheShownOrderTheCustomOrder) {
    Model m;
    CFolder* z = AddSubfolder(m.root, "zed");
    CFolder* a = AddSubfolder(m.root, "Alpha");
    z->CustomPosition = 0;
    a->CustomPosition = 1;
    m.root->RenumberPositions(true);
    EXPECT_EQ(m.root->Folders, (QList<CFolder*>{a, z}));
    EXPECT_EQ(a->CustomPosition, 0);
    EXPECT_EQ(z->CustomPosition, 1);
    EXPECT_EQ(m.root->SubfoldersInDisplayOrder(false), m.root->Folders);

    // Placed after a sibling, or first.
    auto* mid = new CFolder(QStringLiteral("mid"));
    auto* top = new CFolder(QStringLiteral("top"));
    // AddFolderAfter returns the new folder's index. After a, which sits at index 0, that is 1.
    // With no sibling the folder goes to index 0, and the later folders are renumbered, so zed
    // ends at position 3.
    EXPECT_EQ(m.root->AddFolderAfter(mid, a), 1);
    EXPECT_EQ(m.root->AddFolderAfter(top, nullptr), 0);
    EXPECT_EQ(m.root->SubfoldersInDisplayOrder(false), (QList<CFolder*>{top, a, mid, z}));
    EXPECT_EQ(mid->Parent, m.root);
    EXPECT_EQ(z->CustomPosition, 3);
}
