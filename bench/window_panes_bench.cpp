// The two panes over a large document: 100,000 bookmarks in 1,000 folders, one more folder of
// 100,000 bookmarks and Search Results holding 100,000 references. Prints the times of filling
// the folder tree, showing folders of 100,000 and of 100 bookmarks in the list (model alone and
// view with its first paint), sorting, and removing all rows of a shown folder. Each figure is
// the best of five rounds unless it changes the document.
#include "BenchDocument.h"
#include "store/BookmarkDocument.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/BookmarkListModel.h"
#include "ui/panes/FolderTree.h"
#include "ui/panes/FolderTreeModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QSplitter>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

namespace {

using bench::Words;

// Appends count new bookmarks straight onto folder->Bookmarks and sets each Parent by hand. serial
// is shared across calls, so URLs and LastVisit values keep rising over the whole document. For
// example, the first bookmark of the second call continues from where the first call stopped.
void AddBookmarks(CFolder* folder, int count, std::mt19937& rng, int& serial) {
    std::uniform_int_distribution<int> visits(0, 200);
    for (int i = 0; i < count; ++i, ++serial) {
        // The host label is 4 to 12 random words joined by hyphens, and the serial number makes
        // every page path distinct.
        auto* b = new CBookmark(QStringLiteral("https://www.%1.example.com/page-%2.html")
                                    .arg(Words(rng, 4, 12).replace(u' ', u'-'))
                                    .arg(serial),
                                Words(rng, 15, 60));
        // Only every third bookmark gets a comment, so the list holds rows both with and without
        // one.
        if (serial % 3 == 0)
            b->Comment = Words(rng, 20, 120);
        b->Visits = visits(rng);
        // LastVisit grows by 0.013 per serial, so later bookmarks sort as later visits. For
        // example, serial 1000 gives 44013.0.
        b->LastVisit = COleDateTime(44000.0 + serial * 0.013);
        b->Parent = folder;
        folder->Bookmarks.append(b);
    }
}

// Pointers to two folders that Fill adds to the document, which holds them. big has 100,000
// bookmarks and small has 100.
struct BigDocument {
    CFolder* big = nullptr;
    CFolder* small = nullptr;
};

// 1,000 folders of 100 bookmarks (100 folders below My Bookmarks with 9 subfolders each),
// a folder "Everything" of 100,000 more, and every bookmark of the 1,000 folders as a result.
BigDocument Fill(CBookmarkDocument& doc) {
    // NewFile starts from an empty document. The fixed seed 17 makes every run build the same
    // names and URLs, so figures from different runs compare.
    doc.NewFile();
    std::mt19937 rng(17);
    int serial = 0;
    CFolder* mine = doc.FirstRoot()->Folders.first();
    BigDocument out;
    for (int f = 0; f < 100; ++f) {
        auto* top = new CFolder(Words(rng, 5, 25));
        mine->AddFolder(top);
        AddBookmarks(top, 100, rng, serial);
        for (int s = 0; s < 9; ++s) {
            auto* sub = new CFolder(Words(rng, 5, 25));
            top->AddFolder(sub);
            AddBookmarks(sub, 100, rng, serial);
        }
        // small is the first top folder, which holds 100 bookmarks of its own besides its 9
        // subfolders.
        if (!out.small)
            out.small = top;
    }
    // Search Results is filled before Everything is added, so it holds exactly 100 × 100 + 100 × 9
    // × 100 = 100,000 bookmarks and none of Everything's.
    for (CFolder* top : std::as_const(mine->Folders)) {
        for (CBookmark* b : std::as_const(top->Bookmarks))
            doc.SearchResults().AddBookmark(b);
        for (CFolder* sub : std::as_const(top->Folders))
            for (CBookmark* b : std::as_const(sub->Bookmarks))
                doc.SearchResults().AddBookmark(b);
    }
    // Added last, so its serials run on from 100,000 and its URLs differ from every earlier one.
    out.big = new CFolder(QStringLiteral("Everything"));
    mine->AddFolder(out.big);
    AddBookmarks(out.big, 100000, rng, serial);
    return out;
}

// Runs prepare outside the timed span, so resetting state before a round is not counted. Returns
// the smallest round time, or -1 when rounds is 0.
double Best(int rounds, const std::function<void()>& prepare, const std::function<void()>& run) {
    double best = -1;
    for (int i = 0; i < rounds; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer t;
        t.start();
        run();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (best < 0 || ms < best)
            best = ms;
    }
    return best;
}

void Print(const char* what, double ms) {
    // The label is padded to 62 columns so the figures line up in one column.
    std::printf("%-62s %9.2f ms\n", what, ms);
}

} // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a platform already set in the environment. Only when none is set
    // do the panes run offscreen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    constexpr int rounds = 5;

    CBookmarkDocument doc;
    QElapsedTimer build;
    build.start();
    const BigDocument d = Fill(doc);
    std::printf("document: %d folders, %d bookmarks, %lld search results (built in %lld ms)\n",
                doc.FirstRoot()->CountFolders(), doc.FirstRoot()->CountBookmarks(),
                (long long)doc.SearchResults().Bookmarks.size(), (long long)build.elapsed());

    // The folder tree.
    {
        CFolderTreeModel model;
        model.SetDocument(&doc);
        Print("tree model fill (1,002 folders)", Best(rounds, {}, [&] { model.Reset(); }));
        // The second fill differs only in skipping the sort by name, so the gap between the two
        // figures is that sort.
        model.SetAutoSortByName(false);
        Print("tree model fill, folders by position", Best(rounds, {}, [&] { model.Reset(); }));
    }
    {
        CFolderTree tree;
        tree.resize(300, 600);
        tree.show();
        // grab paints the widget into a pixmap, which forces a paint even offscreen, so each round
        // includes its first paint.
        Print("tree view: document set, all expanded, first paint", Best(rounds, {}, [&] {
                  tree.SetDocument(&doc);
                  tree.grab();
              }));
    }

    // The list model alone.
    {
        CBookmarkListModel model;
        // Clearing the folder first makes every timed SetFolder load from an empty model rather
        // than from the folder it already shows.
        Print("list model SetFolder, 100,000 bookmarks",
              Best(
                  rounds, [&] { model.SetFolder(nullptr); }, [&] { model.SetFolder(d.big); }));
        Print("list model SetFolder, 100 bookmarks",
              Best(
                  rounds, [&] { model.SetFolder(nullptr); }, [&] { model.SetFolder(d.small); }));
        Print("list model SetFolder, Search Results of 100,000",
              Best(
                  rounds, [&] { model.SetFolder(nullptr); },
                  [&] { model.SetFolder(&doc.SearchResults()); }));
        model.SetFolder(d.big);
        std::mt19937 shuffle(3);
        // Shuffles the stored order with its own seeded generator and refreshes the model. Both
        // happen in prepare, so each sort starts unsorted and untimed.
        auto unsort = [&] {
            std::shuffle(d.big->Bookmarks.begin(), d.big->Bookmarks.end(), shuffle);
            model.Refresh();
        };
        Print("sort by name, 100,000 (shuffled before each)",
              Best(rounds, unsort, [&] { model.sort(BookmarkColumn::Name, Qt::AscendingOrder); }));
        // Preparing with an ascending sort makes every timed round reverse a list that is already
        // in order.
        Print("sort by name descending, 100,000 (from ascending)",
              Best(
                  rounds, [&] { model.sort(BookmarkColumn::Name, Qt::AscendingOrder); },
                  [&] { model.sort(BookmarkColumn::Name, Qt::DescendingOrder); }));
        Print("sort by visits, 100,000 (shuffled before each)", Best(rounds, unsort, [&] {
                  model.sort(BookmarkColumn::Visits, Qt::AscendingOrder);
              }));
        Print("sort by URL, 100,000 (shuffled before each)",
              Best(rounds, unsort, [&] { model.sort(BookmarkColumn::Url, Qt::AscendingOrder); }));
        // Sorting the stored bookmarks by name ascending and recording that on the folder gives
        // IsSorted a folder in its stored order, so it checks all 100,000.
        d.big->SortColumn = BookmarkColumn::Name;
        d.big->SortAscending = true;
        d.big->SortBookmarks();
        Print("sorted check of a folder in its stored order, 100,000",
              Best(rounds, {}, [&] { CBookmarkListModel::IsSorted(d.big); }));
        model.SetFolder(nullptr);
    }

    // The panes as the window shows them.
    {
        QSplitter splitter;
        // Created with new because the splitter takes ownership and deletes them with itself.
        auto* tree = new CFolderTree;
        auto* list = new CBookmarkList;
        splitter.addWidget(tree);
        splitter.addWidget(list);
        LinkPanes(*tree, *list);
        list->SetDocument(&doc);
        tree->SetDocument(&doc);
        splitter.resize(1200, 800);
        splitter.show();
        // Lets the shown splitter lay out and paint before anything is timed, so setup work is not
        // counted in the first figure.
        QCoreApplication::processEvents();
        {
            // A pane that has not seen the folder yet compares its bookmarks once.
            CBookmarkList fresh;
            fresh.resize(900, 700);
            fresh.show();
            QElapsedTimer t;
            t.start();
            fresh.ShowFolder(d.big);
            fresh.grab();
            Print("list view first show of the sorted 100,000 + first paint",
                  double(t.nsecsElapsed()) / 1e6);
        }
        // Each prepare shows the other folder, so every timed round is a real switch and not a
        // repeat of the folder already shown.
        Print("list view show folder of 100,000 again + first paint",
              Best(
                  rounds,
                  [&] {
                      list->ShowFolder(d.small);
                      list->grab();
                  },
                  [&] {
                      list->ShowFolder(d.big);
                      list->grab();
                  }));
        Print("list view show folder of 100 + first paint", Best(
                                                                rounds,
                                                                [&] {
                                                                    list->ShowFolder(d.big);
                                                                    list->grab();
                                                                },
                                                                [&] {
                                                                    list->ShowFolder(d.small);
                                                                    list->grab();
                                                                }));
        Print("list view show Search Results of 100,000 + first paint",
              Best(
                  rounds,
                  [&] {
                      list->ShowFolder(d.small);
                      list->grab();
                  },
                  [&] {
                      list->ShowFolder(&doc.SearchResults());
                      list->grab();
                  }));
        // Times a selection in the tree. Only the link made above carries it to the list, and the
        // whole splitter is grabbed to include both panes' painting.
        Print("tree selection of the 100,000 folder + list first paint",
              Best(
                  rounds,
                  [&] {
                      tree->SelectFolder(d.small);
                      splitter.grab();
                  },
                  [&] {
                      tree->SelectFolder(d.big);
                      splitter.grab();
                  }));
        list->ShowFolder(d.big);
        list->selectAll();
        // Each round clicks twice, descending then ascending, so both clicks reorder rows. Halving
        // gives the cost of one click.
        Print("header click sort, 100,000 all selected",
              Best(rounds, {}, [&] {
                  list->sortByColumn(BookmarkColumn::Visits, Qt::DescendingOrder);
                  list->sortByColumn(BookmarkColumn::Visits, Qt::AscendingOrder);
              }) / 2);
        list->clearSelection();
        QElapsedTimer t;
        t.start();
        // Removes every bookmark of the shown folder in one call. The printed row count shows
        // whether the list followed, and 0 is expected.
        d.big->RemoveBookmarks(0, d.big->Bookmarks.size(), nullptr);
        list->grab();
        Print("shown folder of 100,000 emptied (one row each) + paint",
              double(t.nsecsElapsed()) / 1e6);
        std::printf("rows left: %d\n", list->ListModel()->rowCount());
    }
    return 0;
}
