// The three-way merge of two versions of a 100,000-bookmark document, each with 1,000 changes
// of its own (renames, moves, new bookmarks, deletions, comments) and 50 bookmarks renamed
// differently on both: prints the time of each step and the memory held. Then a folder to which
// one side added 100,000 bookmarks, merged both ways (10,000, 50,000 and 100,000, to show the
// growth).
#include "BenchDocument.h"
#include "BenchMemory.h"
#include "store/BookmarkDocument.h"
#include "store/merge/DocumentTree.h"

#include <QElapsedTimer>

#include <cstdio>
#include <random>

namespace {

QList<CBookmark*> AllBookmarks(CFolder* folder) {
    QList<CBookmark*> out = folder->Bookmarks;
    for (CFolder* f : folder->Folders)
        out += AllBookmarks(f);
    return out;
}

// The list starts with the folder itself, so the root is also a possible target for moves and new
// bookmarks.
QList<CFolder*> AllFolders(CFolder* folder) {
    QList<CFolder*> out{folder};
    for (CFolder* f : folder->Folders)
        out += AllFolders(f);
    return out;
}

// 1,000 changes of one side: 300 renames, 200 moves, 200 new bookmarks, 150 deletions, 150
// comments; the first 50 of the renames touch the same bookmarks on both sides.
void Edit(CBookmarkDocument& doc, unsigned seed, const QString& tag) {
    // Fixed seeds make each side's changes the same on every run, and seeds 1 and 2 make the two
    // sides differ.
    std::mt19937 rng(seed);
    QList<CBookmark*> bookmarks = AllBookmarks(doc.FirstRoot());
    const QList<CFolder*> folders = AllFolders(doc.FirstRoot());
    std::uniform_int_distribution<qsizetype> pickFolder(0, folders.size() - 1);
    // The indices 0, 97, and so on up to 4,753 all lie below 5,000. The shuffle leaves them in
    // place, and both sides read the same archive, so the same bookmarks get different names on
    // each side.
    for (int i = 0; i < 50; ++i)
        bookmarks[i * 97]->Name += QStringLiteral(" (%1)").arg(tag);
    // Only positions from 5,000 onward are shuffled. at then walks through them in order: 250
    // renames, 150 comments, 200 moves and 150 deletions touch 750 different bookmarks, none of
    // them among the first 50. The document must therefore hold at least 5,750 bookmarks.
    std::shuffle(bookmarks.begin() + 5000, bookmarks.end(), rng);
    int at = 5000;
    for (int i = 0; i < 250; ++i)
        bookmarks[at++]->Name += QStringLiteral(" renamed %1").arg(tag);
    for (int i = 0; i < 150; ++i)
        bookmarks[at++]->Comment = QStringLiteral("comment %1 %2").arg(tag).arg(i);
    for (int i = 0; i < 200; ++i) {
        CBookmark* b = bookmarks[at++];
        CFolder* from = b->Parent;
        // The destination is a random folder, which can be the one the bookmark is already in.
        from->RemoveBookmarks(from->FindBookmark(b), 1, folders[pickFolder(rng)]);
    }
    for (int i = 0; i < 150; ++i) {
        CBookmark* b = bookmarks[at++];
        // Passing nullptr instead of a folder gives the deletions.
        b->Parent->RemoveBookmarks(b->Parent->FindBookmark(b), 1, nullptr);
    }
    // The tag in each URL keeps the two sides' new bookmarks apart.
    for (int i = 0; i < 200; ++i)
        folders[pickFolder(rng)]->AddBookmark(
            new CBookmark(QStringLiteral("https://new.example.com/%1/%2").arg(tag).arg(i),
                          QStringLiteral("New %1 %2").arg(tag).arg(i)));
}

} // namespace

int main() {
    const int count = 100000;
    QElapsedTimer t;
    t.start();
    CBookmarkDocument base;
    bench::Fill(base, count, 1000);
    base.ReadArchive(base.WriteArchive()); // indexed and numbered as a file read would be
    CBookmarkDocument ours, theirs;
    // Both sides start as copies of the same base archive, so their differences come only from
    // Edit.
    ours.ReadArchive(base.WriteArchive());
    theirs.ReadArchive(base.WriteArchive());
    Edit(ours, 1, QStringLiteral("here"));
    Edit(theirs, 2, QStringLiteral("there"));
    std::printf("three documents of %d bookmarks built: %lld ms, %ld KiB held\n", count,
                static_cast<long long>(t.restart()), bench::CurrentRssKb());

    // Building the trees is timed apart from the merge.
    const Merge::CTree b = Merge::TreeOf(base);
    const Merge::CTree o = Merge::TreeOf(ours);
    const Merge::CTree th = Merge::TreeOf(theirs);
    std::printf("three merge trees: %lld ms, %ld KiB held\n", static_cast<long long>(t.restart()),
                bench::CurrentRssKb());

    Merge::CPolicy policy;
    policy.TheirsNewer = true;
    const Merge::CResult r = Merge::ThreeWay(b, o, th, Merge::DocumentSchema(), policy);
    // One less than the merged tree's size is printed as the entry count.
    std::printf("three-way merge: %lld ms, %ld KiB held, %d entries, %lld changes noted, %d "
                "conflicts\n",
                static_cast<long long>(t.restart()), bench::CurrentRssKb(), r.Merged.Size() - 1,
                static_cast<long long>(r.Changes.size()), r.Conflicts);

    CBookmarkDocument merged;
    // The merged document starts as a copy of ours, and Rebuild then applies the merged tree to
    // it.
    merged.ReadArchive(ours.WriteArchive());
    Merge::Rebuild(r.Merged, merged);
    std::printf("merged document rebuilt: %lld ms, %lld bookmarks\n",
                static_cast<long long>(t.restart()),
                static_cast<long long>(merged.Urls().GetBookmarkCount()));

    CBookmarkDocument merged2;
    t.restart();
    // This runs the whole pipeline in one call, for comparison with the sum of the separate steps
    // above.
    Merge::MergeDocuments(base, ours, theirs, policy, merged2);
    std::printf("whole document merge (trees, merge, rebuild): %lld ms\n",
                static_cast<long long>(t.restart()));
    for (const int added : {10000, 50000, 100000}) {
        // Each tree has a root with id 100, n children with ids from 1000 up, and a trash entry;
        // with n of 0, both the base and one side are left with no children.
        const auto tree = [](int n) {
            Merge::CTree tree;
            const int root = tree.Add(tree.Top(), 100, true, {QStringLiteral("Root")});
            for (int i = 0; i < n; ++i)
                tree.Add(root, 1000 + quint64(i), false,
                         {QStringLiteral("n%1").arg(i), QStringLiteral("http://n/%1").arg(i)});
            tree.Add(tree.Top(), Merge::CTree::TrashId, true, {QStringLiteral("Deleted")});
            return tree;
        };
        const Merge::CTree none = tree(0);
        const Merge::CTree many = tree(added);
        t.restart();
        // The added bookmarks come from theirs here and from ours in the next call, so the two
        // directions can be compared at each size.
        Merge::ThreeWay(none, none, many, Merge::DocumentSchema(), policy);
        const long long theirs = t.restart();
        Merge::ThreeWay(none, many, none, Merge::DocumentSchema(), policy);
        std::printf("one folder, %d siblings added on one side: merged %lld ms (theirs), %lld ms "
                    "(ours)\n",
                    added, theirs, static_cast<long long>(t.restart()));
    }
    std::printf("peak memory: %ld KiB\n", bench::PeakRssKb());
    return 0;
}
