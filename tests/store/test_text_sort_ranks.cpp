#include "ModelFixture.h"

#include "store/SearchResultsFolder.h"
#include "store/TextSortRanks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

namespace {

const char* const kWords[] = {"éclair",  "Eagle", "eagle", "fig",    "Ärger",      "apple",
                              "Zebra",   "zoo",   "",      "straße", "Strasse",    "10 items",
                              "9 items", "fig",   "Fig",   "kernel", "kernel docs"};

QList<CBookmark*> StableSorted(QList<CBookmark*> items, int column, bool ascending) {
    BookmarkCompareFunc compare = CBookmark::CompareFunc(column, ascending);
    std::stable_sort(items.begin(), items.end(),
                     [&](CBookmark* a, CBookmark* b) { return compare(a, b) < 0; });
    return items;
}

} // namespace

// Result sets drawn again and again from a changing pool (renamed bookmarks, names changed in
// place, new and destroyed bookmarks, a destroyed one's address possibly reused) sort exactly
// as a stable sort by the column's comparison, equal texts keeping their order, in both
// directions, after column changes, and with a second sorter taking turns on the same
// bookmarks.
TEST(TextSortRanks, SortsEveryResultSetAsTheStableSortDoes) {
    std::mt19937 random(7);
    std::vector<std::unique_ptr<CBookmark>> pool;
    auto make = [&] {
        const int w = int(random() % std::size(kWords));
        auto item = std::make_unique<CBookmark>(
            QStringLiteral("http://h%1.example/").arg(random() % 50), QString::fromUtf8(kWords[w]));
        item->Notes = QString::number(random() % 1000);
        return item;
    };
    for (int i = 0; i < 400; ++i)
        pool.push_back(make());

    CTextSortRanks ranks;
    CTextSortRanks other;
    for (int round = 0; round < 80; ++round) {
        SCOPED_TRACE(round);
        switch (random() % 5) {
        case 0: // renamed
            for (int i = 0; i < 5; ++i)
                pool[random() % pool.size()]->Name = QString::fromUtf8(kWords[random() % 17]);
            break;
        case 1: // destroyed and made anew (the allocator may hand out the same address)
            for (int i = 0; i < 5; ++i)
                pool[random() % pool.size()] = make();
            break;
        case 2:
            pool.push_back(make());
            break;
        case 3: // changed in place, and one name given the characters of another
            for (int i = 0; i < 5; ++i) {
                QString& name = pool[random() % pool.size()]->Name;
                if (name.isEmpty())
                    name += u'a';
                else
                    name[0] = name.at(0) == u'z' ? u'a' : u'z';
            }
            pool[random() % pool.size()]->Name = pool[random() % pool.size()]->Name;
            break;
        default:
            break;
        }
        const int column = round < 50 ? 0 : (round < 65 ? 1 : 0); // Name, then URL, then Name
        const bool ascending = random() % 2 == 0;
        QList<CBookmark*> set;
        const unsigned keep = 1 + random() % 4; // about all, half, a third, a quarter
        for (const auto& item : pool)
            if (random() % keep == 0)
                set.push_back(item.get());
        const QList<CBookmark*> expected = StableSorted(set, column, ascending);
        const bool turn = round % 7 == 3;
        (turn ? other : ranks).Sort(set, column, ascending);
        ASSERT_EQ(set, expected);
    }
    EXPECT_LE(ranks.Remembered(), 250000u);
}

// The Search Results folder sorts through its kept ranks: a narrower search after a wider one
// and a bookmark renamed between them come out in the right order.
TEST(TextSortRanks, SearchResultsSortAsAnyFolderDoes) {
    Model m;
    CFolder* f = AddSubfolder(m.root, "F");
    for (int i = 0; i < 300; ++i) {
        auto* b = new CBookmark(QStringLiteral("http://x%1.example/").arg(i),
                                QString::fromUtf8(kWords[(i * 7) % 17]));
        b->Notes = QString::number(i);
        f->AddBookmark(b);
    }
    CSearchResultsFolder results;
    for (bool ascending : {true, false}) {
        results.ClearResults();
        results.AddResults(f->Bookmarks);
        results.SortBookmarks(CBookmark::CompareFunc(0, ascending));
        EXPECT_EQ(results.Bookmarks, StableSorted(f->Bookmarks, 0, ascending));

        QList<CBookmark*> narrower;
        for (qsizetype i = 0; i < f->Bookmarks.size(); i += 3)
            narrower.push_back(f->Bookmarks[i]);
        narrower.front()->Name = QStringLiteral("zzz last");
        results.ClearResults();
        results.AddResults(narrower);
        results.SortBookmarks(CBookmark::CompareFunc(0, ascending));
        EXPECT_EQ(results.Bookmarks, StableSorted(narrower, 0, ascending));
        results.ClearResults();
    }
}
