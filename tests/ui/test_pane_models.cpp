// The two model adapters follow the store's notices: after every kind of change of the folder
// tree and of a folder's bookmarks, checked by QAbstractItemModelTester, the models show exactly
// what the store holds, without being rebuilt.

#include "ModelTestLog.h"

#include "store/BookmarkDocument.h"
#include "ui/panes/BookmarkListModel.h"
#include "ui/panes/FolderTreeModel.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A new document: Bookmarks > {My Bookmarks, zeta (position 0), Alpha (2) > {sub}, beta (1)};
// Alpha holds a0..a3; the search results hold a1 and a2.
struct Doc {
    // Builds the same fixture for every mutation. The custom positions are zeta 0, beta 1, Alpha 2
    // and My Bookmarks 3, so the custom order under the root differs from the name order.
    Doc() {
        doc.NewFile();
        root = doc.FirstRoot();
        mine = root->Folders.first();
        // My Bookmarks comes from NewFile. Giving it position 3 puts it after the three added
        // folders in custom order.
        mine->CustomPosition = 3;
        zeta = Folder(root, "zeta", 0);
        alpha = Folder(root, "Alpha", 2);
        beta = Folder(root, "beta", 1);
        sub = Folder(alpha, "sub", 0);
        // Alpha gets four bookmarks so that the mutations' bookmark indices (1..2, 0..3, 3) all
        // fall inside it.
        for (int i = 0; i < 4; ++i)
            Bookmark(alpha, QStringLiteral("a%1").arg(i));
        Bookmark(sub, QStringLiteral("s0"));
        // The search results point at bookmarks that stay in Alpha. A change made through Alpha
        // must therefore also reach the results list, and a change made through the results must
        // reach Alpha's list.
        doc.SearchResults().AddBookmark(alpha->Bookmarks.at(1));
        doc.SearchResults().AddBookmark(alpha->Bookmarks.at(2));
    }
    // Sets the position before AddFolder, so the parent already sees the final position when the
    // folder is inserted.
    static CFolder* Folder(CFolder* parent, const char* name, int position) {
        auto* f = new CFolder(QString::fromLatin1(name));
        f->CustomPosition = position;
        parent->AddFolder(f);
        return f;
    }
    static CBookmark* Bookmark(CFolder* folder, const QString& name) {
        auto* b = new CBookmark(QStringLiteral("https://example.com/") + name, name);
        folder->AddBookmark(b);
        return b;
    }
    CBookmarkDocument doc;
    CFolder* root;
    CFolder* mine;
    CFolder* zeta;
    CFolder* alpha;
    CFolder* beta;
    CFolder* sub;
};

// Whether the tree below parent shows the folders in display order, at every depth.
bool TreeMatches(const CFolderTreeModel& model, const QModelIndex& parent,
                 const QList<CFolder*>& wanted, bool byName, QString& why) {
    // The row count is checked first so that the row loop below never asks for an index past the
    // model's rows. On a mismatch, why names the parent and both counts.
    if (model.rowCount(parent) != wanted.size()) {
        why = QStringLiteral("%1 rows below %2, %3 folders")
                  .arg(model.rowCount(parent))
                  .arg(parent.data().toString())
                  .arg(wanted.size());
        return false;
    }
    for (int row = 0; row < wanted.size(); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        CFolder* folder = model.FolderFor(index);
        // Compares both the folder behind the index and the text the model shows. A rename that
        // moved the right folder but left its old text in place still fails here.
        if (folder != wanted.at(row) || index.data().toString() != folder->Name) {
            why = QStringLiteral("row %1 below %2 is %3, not %4")
                      .arg(row)
                      .arg(parent.data().toString(), index.data().toString(), wanted.at(row)->Name);
            return false;
        }
        // Descends with the same ordering flag, so every depth is compared against
        // SubfoldersInDisplayOrder.
        if (!TreeMatches(model, index, folder->SubfoldersInDisplayOrder(byName), byName, why))
            return false;
    }
    return true;
}

// The model must have exactly three top-level rows in this order: Search Results, the first root,
// then the trash.
bool TreeMatches(const CFolderTreeModel& model, CBookmarkDocument& doc, QString& why) {
    const QList<CFolder*> top{&doc.SearchResults(), doc.FirstRoot(), &doc.Trash()};
    if (model.rowCount() != 3) {
        why = QStringLiteral("%1 top-level rows").arg(model.rowCount());
        return false;
    }
    for (int row = 0; row < 3; ++row) {
        const QModelIndex index = model.index(row, 0);
        if (model.FolderFor(index) != top.at(row)) {
            why = QStringLiteral("top-level row %1").arg(row);
            return false;
        }
        // Name sorting is expected only below the Bookmarks root (row 1). Subfolders of Search
        // Results and of the trash are compared in custom order even when the model sorts by name.
        const bool byName = row == 1 && model.AutoSortByName();
        if (!TreeMatches(model, index, top.at(row)->SubfoldersInDisplayOrder(byName), byName, why))
            return false;
    }
    return true;
}

// The list must show the folder's Bookmarks in store order, matching row for row by pointer and by
// shown name. A model that kept its own order or stale names fails.
bool ListMatches(const CBookmarkListModel& model) {
    const CFolder* folder = model.Folder();
    if (model.rowCount() != folder->Bookmarks.size())
        return false;
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.BookmarkAt(row) != folder->Bookmarks.at(row) ||
            model.data(model.index(row, 0)).toString() != folder->Bookmarks.at(row)->Name)
            return false;
    return true;
}

// A named change that is applied to a freshly built Doc.
struct Mutation {
    const char* name;
    std::function<void(Doc&)> run;
};

// Each entry drives one kind of store notice; the comparison helpers then check the models' state.
// The indices assume the fixture's four bookmarks in Alpha and one in sub.
const Mutation kMutations[] = {
    {"add a bookmark", [](Doc& d) { Doc::Bookmark(d.alpha, QStringLiteral("new")); }},
    {"remove bookmarks into the trash",
     [](Doc& d) { d.alpha->RemoveBookmarks(1, 2, &d.doc.Trash()); }},
    {"destroy bookmarks", [](Doc& d) { d.alpha->RemoveBookmarks(0, 4, nullptr); }},
    {"move bookmarks", [](Doc& d) { d.alpha->MoveBookmarks(0, 2, 4); }},
    {"move a bookmark to the front", [](Doc& d) { d.alpha->MoveBookmarks(3, 1, 0); }},
    {"sort the bookmarks",
     [](Doc& d) { d.alpha->SortBookmarks(CBookmark::CompareFunc(BookmarkColumn::Name, false)); }},
    {"sort the search results",
     [](Doc& d) {
         // Sorting the results folder reorders only that list; Alpha's own order is left to its
         // model.
         d.doc.SearchResults().SortBookmarks(CBookmark::CompareFunc(BookmarkColumn::Name, false));
     }},
    {"find all again",
     [](Doc& d) {
         // The results first shrink to nothing and then grow by one, both in the same mutation.
         d.doc.SearchResults().ClearResults();
         d.doc.SearchResults().AddBookmark(d.alpha->Bookmarks.at(3));
     }},
    {"add results at once",
     [](Doc& d) {
         // Adds two bookmarks from two different folders in one call.
         d.doc.SearchResults().AddResults({d.alpha->Bookmarks.at(0), d.sub->Bookmarks.at(0)});
     }},
    {"delete a folder to the trash", [](Doc& d) { d.alpha->Delete(&d.doc.Trash()); }},
    {"delete a subfolder without target", [](Doc& d) { d.sub->Delete(nullptr); }},
    {"empty the trash",
     [](Doc& d) {
         // Moves all of Alpha's bookmarks to the trash first, so that EmptyTrash has bookmarks to
         // destroy.
         d.alpha->RemoveBookmarks(0, 4, &d.doc.Trash());
         d.doc.EmptyTrash();
     }},
    {"add a folder", [](Doc& d) { Doc::Folder(d.root, "Middle", 1); }},
    {"add a folder below a folder", [](Doc& d) { Doc::Folder(d.sub, "deep", 0); }},
    {"add a folder after a sibling",
     [](Doc& d) { d.root->AddFolderAfter(new CFolder(QStringLiteral("after")), d.zeta); }},
    {"rename a folder to another place",
     [](Doc& d) {
         // Only the name changes, so RaiseFolderChanged is the sole notice. By name, "aardvark"
         // moves to the first row under the root; in custom order zeta keeps position 0.
         d.zeta->Name = QStringLiteral("aardvark");
         d.zeta->RaiseFolderChanged();
     }},
    {"renumber positions by name", [](Doc& d) { d.root->RenumberPositions(true); }},
    {"sort subfolders by name", [](Doc& d) { d.root->SortSubfoldersByName(false, nullptr); }},
    {"new positions",
     [](Doc& d) {
         // Position 9 is above every sibling's, so renumbering in custom order moves zeta to the
         // last row.
         d.zeta->CustomPosition = 9;
         d.root->RenumberPositions(false);
     }},
};

} // namespace

// Runs every mutation once with the tree sorted by name and once in custom order. For each run it
// checks the tree and three lists against the store, with no resets and with persistent indexes
// still pointing at their items.
TEST(PaneModels, FollowEveryChangeOfTheStore) {
    for (const bool byName : {true, false}) {
        for (const Mutation& m : kMutations) {
            SCOPED_TRACE(std::string(m.name) + (byName ? " (sorted by name)" : " (custom order)"));
            // Created before the testers, so every message they report while the models are
            // attached is collected.
            CModelTestLog log;
            // A fresh document for each run keeps one mutation's changes out of the next.
            Doc d;
            CFolderTreeModel tree;
            // The ordering is set before the document, so the first fill of the tree already uses
            // it.
            tree.SetAutoSortByName(byName);
            tree.SetDocument(&d.doc);
            // One list each for Alpha, the search results and the trash. A single mutation thus
            // reaches three lists.
            CBookmarkListModel list, results, trash;
            list.SetFolder(d.alpha);
            results.SetFolder(&d.doc.SearchResults());
            trash.SetFolder(&d.doc.Trash());
            for (CBookmarkListModel* model : {&list, &results, &trash})
                model->SetDocument(&d.doc);
            using Tester = QAbstractItemModelTester;
            // Warning mode makes the testers report broken contracts as messages instead of
            // aborting. The log turns those messages into a failure at the end.
            const auto mode = Tester::FailureReportingMode::Warning;
            Tester t1(&tree, mode), t2(&list, mode), t3(&results, mode), t4(&trash, mode);
            // A persistent index on a bookmark and on a folder stays with it.
            const QPersistentModelIndex a3(list.index(list.RowOf(d.alpha->Bookmarks.at(3)), 0));
            const QPersistentModelIndex beta(tree.IndexFor(d.beta));
            // Counting resets proves that the models follow the store with fine-grained signals
            // rather than rebuilding.
            QSignalSpy treeResets(&tree, &QAbstractItemModel::modelReset);
            QSignalSpy listResets(&list, &QAbstractItemModel::modelReset);

            m.run(d);

            QString why;
            EXPECT_TRUE(TreeMatches(tree, d.doc, why)) << why.toStdString();
            EXPECT_EQ(treeResets.count(), 0);
            for (CBookmarkListModel* model : {&list, &results, &trash}) {
                // A list whose folder was destroyed (for example Alpha deleted to the trash) has
                // no folder left and nothing to compare.
                if (model->Folder()) {
                    EXPECT_TRUE(ListMatches(*model)) << model->Folder()->Name.toStdString();
                }
            }
            // The reset count and the persistent index are only meaningful while Alpha is still
            // shown.
            if (list.Folder()) {
                EXPECT_EQ(listResets.count(), 0);
                // a3 becomes invalid when its row is removed. While it is valid, it must still sit
                // on a3 after moves and sorts.
                if (a3.isValid()) {
                    EXPECT_EQ(list.BookmarkAt(a3.row())->Name, QStringLiteral("a3"));
                }
            }
            // No mutation destroys beta, so its persistent index must still resolve to beta after
            // rows were moved around it.
            EXPECT_EQ(tree.FolderFor(beta), d.beta);
            EXPECT_TRUE(log.Messages().isEmpty()) << log.Messages().join('\n').toStdString();
        }
    }
}

// Moving a bookmark into the trash must emit dataChanged for the trash row, since its icon depends
// on whether it holds bookmarks.
TEST(PaneModels, TrashIconFollowsItsBookmarks) {
    Doc d;
    CFolderTreeModel tree;
    tree.SetDocument(&d.doc);
    const QModelIndex trash = tree.IndexFor(&d.doc.Trash());
    QSignalSpy changed(&tree, &QAbstractItemModel::dataChanged);
    d.alpha->RemoveBookmarks(0, 1, &d.doc.Trash());
    ASSERT_GE(changed.count(), 1);
    // Only the last signal is checked, so other rows may also have been reported before it.
    EXPECT_EQ(changed.last().at(0).toModelIndex(), trash);
    changed.clear();
    // Emptying the trash through RemoveContents must report a change as well.
    d.doc.Trash().RemoveContents(nullptr);
    EXPECT_GE(changed.count(), 1);
}
