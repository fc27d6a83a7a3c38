/*
 * Tests for saved-search bookkeeping and the saved-search menu. CSavedSearchManager takes ids from
 * a counter shared across managers, stores and removes items, and drops the items scoped to a
 * folder. CSavedSearchMenuFill appends one command per saved search after the popup's fixed items
 * and keeps a command-to-id map that each refill replaces. TidySeparators strips surplus
 * separators at any depth. RunSavedSearch looks a search up by id and runs it against a TestHost.
 * Menus are compared through Describe, which flattens them into strings.
 */
#include "SearchFixture.h"
#include "search/SavedSearchMenu.h"

#include <gtest/gtest.h>

namespace {

using SavedSearchMenu::MenuItem;

// Builds a heap item whose name doubles as its search text, so running it finds bookmarks of that
// name. With the default id 0, the manager assigns the next counter value, as the tests below rely
// on.
CSavedSearchItem* NewSearch(const QString& name, qint32 id = 0) {
    auto* item = new CSavedSearchItem;
    item->Name = name;
    item->Id = id;
    item->Finder.Text = name;
    return item;
}

// The menu as text: "-" for a separator, "text=command" for an item.
QStringList Describe(const QList<MenuItem>& menu) {
    // Submenus recurse, with their entries joined by spaces inside braces, so a nested menu reads
    // for example as "sub{a=1 - b=2}".
    QStringList out;
    for (const MenuItem& item : menu) {
        if (item.IsSeparator())
            out << QStringLiteral("-");
        else if (!item.SubMenu.isEmpty())
            out << item.Text + "{" + Describe(item.SubMenu).join(u' ') + "}";
        else
            out << QStringLiteral("%1=%2").arg(item.Text).arg(item.Command);
    }
    return out;
}

// The two fixed items come from SavedSearchMenu's own command numbers. The fill appends after
// them, so every expected list below starts with these two.
QList<MenuItem> SavedSearchesPopup() {
    return {
        MenuItem{SavedSearchMenu::AddCommand, QStringLiteral("A&dd to saved searches..."), 0, {}},
        MenuItem{SavedSearchMenu::CustomizeCommand,
                 QStringLiteral("&Customize saved searches..."),
                 0,
                 {}}};
}

// The counter is static: accepting an id at or above it moves it to that id plus one. After
// start+40 and then start+3, only the larger counts, so the next id is start+41.
TEST(SavedSearchManager, IdCounterIsProgramWide) {
    const qint32 start = CSavedSearchManager::NextSavedSearchId();
    {
        CSavedSearchManager read;
        // A file whose saved searches carry ids up to start + 40.
        read.AddSavedSearch(NewSearch(QStringLiteral("a"), start + 40));
        read.AddSavedSearch(NewSearch(QStringLiteral("b"), start + 3));
        EXPECT_EQ(CSavedSearchManager::NextSavedSearchId(), start + 41);
        CSavedSearchItem* fresh = read.AddSavedSearch(NewSearch(QStringLiteral("c")));
        EXPECT_EQ(fresh->Id, start + 41);
        EXPECT_EQ(read.FindSavedSearch(start + 3)->Name, "b");
    }
    // A new empty document keeps counting.
    CSavedSearchManager empty;
    CSavedSearchItem* next = empty.AddSavedSearch(NewSearch(QStringLiteral("d")));
    // A new manager continues from the shared counter instead of starting over. Only a lower bound
    // is checked, because "c" already took start+41.
    EXPECT_GE(next->Id, start + 42);
    // An id below the counter leaves it alone.
    const qint32 before = CSavedSearchManager::NextSavedSearchId();
    empty.AddSavedSearch(NewSearch(QStringLiteral("e"), 1));
    EXPECT_EQ(CSavedSearchManager::NextSavedSearchId(), before);
}

// RemoveSearchesScopedTo returns how many items it dropped. Here that is a and c, scoped to Work;
// b, scoped to the parent root, stays.
TEST(SavedSearchManager, AddRemoveAndScopedRemoval) {
    CFolder root(QStringLiteral("Bookmarks"));
    CFolder* work = AddFolder(&root, QStringLiteral("Work"));
    CSavedSearchManager mgr;
    CSavedSearchItem* a = mgr.AddSavedSearch(NewSearch(QStringLiteral("a")));
    CSavedSearchItem* b = mgr.AddSavedSearch(NewSearch(QStringLiteral("b")));
    CSavedSearchItem* c = mgr.AddSavedSearch(NewSearch(QStringLiteral("c")));
    a->Finder.Folder = work;
    c->Finder.Folder = work;
    b->Finder.Folder = &root;
    EXPECT_EQ(mgr.GetCount(), 3);

    // Two saved searches with the same id are both kept.
    const qint32 bId = b->Id;
    // Entering an item under b's id gives the newcomer a different id. b keeps its own id and both
    // stay findable.
    CSavedSearchItem* clash = mgr.AddSavedSearch(NewSearch(QStringLiteral("clash"), bId));
    EXPECT_NE(clash->Id, bId);
    EXPECT_EQ(mgr.FindSavedSearch(bId), b);
    EXPECT_EQ(mgr.FindSavedSearch(clash->Id), clash);

    EXPECT_EQ(mgr.RemoveSearchesScopedTo(work), 2);
    EXPECT_EQ(mgr.GetCount(), 2);
    EXPECT_EQ(mgr.FindSavedSearch(bId), b);
    EXPECT_TRUE(mgr.RemoveSavedSearch(b));
    // Removal needs the very object entered under that id. Null and a separate object carrying
    // clash's id are both refused, and the count stays the same.
    EXPECT_FALSE(mgr.RemoveSavedSearch(nullptr));
    CSavedSearchItem stranger;
    stranger.Id = clash->Id;
    EXPECT_FALSE(mgr.RemoveSavedSearch(&stranger)); // not the one entered under that id
    EXPECT_EQ(mgr.GetCount(), 1);
    mgr.RemoveAll();
    EXPECT_EQ(mgr.GetCount(), 0);
}

// Names sort with upper case before lower case, and command numbers follow that order from 33265.
// The separator after the fixed items appears only when at least one search exists. A literal & is
// doubled.
TEST(SavedSearchMenu, FillOrderEscapingAndSeparators) {
    struct Case {
        const char* what;
        QStringList names;
        QStringList expected; // after the two fixed items
    };
    const Case cases[] = {
        {"none: no trailing separator", {}, {}},
        {"upper case first",
         {"news", "News", "apple", "Zoo"},
         {"-", "News=33265", "Zoo=33266", "apple=33267", "news=33268"}},
        {"ampersand shows as written", {"R&D"}, {"-", "R&&D=33265"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSavedSearchManager mgr;
        for (const QString& name : c.names)
            mgr.AddSavedSearch(NewSearch(name));
        QList<MenuItem> menu = SavedSearchesPopup();
        SavedSearchMenu::CSavedSearchMenuFill fill;
        fill.FillMenu(menu, mgr);
        QStringList expected = {"A&dd to saved searches...=33251",
                                "&Customize saved searches...=33252"};
        expected += c.expected;
        EXPECT_EQ(Describe(menu), expected);
        // Each saved-search command must map back through the fill to the id stored on the item.
        // The item's text must be that search's name, escaped.
        for (const MenuItem& item : menu) {
            if (item.Command >= SavedSearchMenu::FirstCommand) {
                EXPECT_EQ(fill.SavedSearchIdOf(item.Command), item.SavedSearchId);
                EXPECT_EQ(
                    SavedSearchMenu::EscapeMenuText(mgr.FindSavedSearch(item.SavedSearchId)->Name),
                    item.Text);
            }
        }
    }
}

// A refill replaces the items the last fill added instead of appending again, and it numbers from
// 33265 afresh. After "one" goes, "two" moves to 33265, and 33266 maps to 0, meaning no search.
TEST(SavedSearchMenu, RefillReplacesThePreviousItems) {
    CSavedSearchManager mgr;
    CSavedSearchItem* one = mgr.AddSavedSearch(NewSearch(QStringLiteral("one")));
    QList<MenuItem> menu = SavedSearchesPopup();
    SavedSearchMenu::CSavedSearchMenuFill fill;
    fill.FillMenu(menu, mgr);
    mgr.AddSavedSearch(NewSearch(QStringLiteral("two")));
    fill.FillMenu(menu, mgr);
    EXPECT_EQ(Describe(menu).mid(2), (QStringList{"-", "one=33265", "two=33266"}));
    EXPECT_EQ(fill.SavedSearchIdOf(33265), one->Id);
    mgr.RemoveSavedSearch(one);
    fill.FillMenu(menu, mgr);
    EXPECT_EQ(Describe(menu).mid(2), (QStringList{"-", "two=33265"}));
    EXPECT_EQ(fill.SavedSearchIdOf(33266), 0);
}

// TidySeparators drops leading, trailing and repeated separators and leaves nothing when a list
// holds only separators. It applies the same rules inside submenus, so sub's sep a sep sep b sep
// becomes a - b.
TEST(SavedSearchMenu, TidySeparators) {
    // A default-constructed MenuItem is what IsSeparator reports as a separator.
    const MenuItem sep;
    const MenuItem a{1, QStringLiteral("a"), 0, {}};
    const MenuItem b{2, QStringLiteral("b"), 0, {}};
    MenuItem sub{0, QStringLiteral("sub"), 0, {sep, a, sep, sep, b, sep}};
    struct Case {
        const char* what;
        QList<MenuItem> menu;
        QStringList expected;
    };
    const Case cases[] = {
        {"leading and trailing", {sep, a, sep}, {"a=1"}},
        {"doubled", {a, sep, sep, sep, b}, {"a=1", "-", "b=2"}},
        {"only separators", {sep, sep}, {}},
        {"nested", {a, sep, sub, sep}, {"a=1", "-", "sub{a=1 - b=2}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<MenuItem> menu = c.menu;
        SavedSearchMenu::TidySeparators(menu);
        EXPECT_EQ(Describe(menu), c.expected);
    }
}

// RunSavedSearch returns the number of bookmarks found, 1 for "pear". An unknown id gives -1 and
// leaves the earlier results in place. A run with no hits gives 0 and empties the results.
TEST(SavedSearchMenu, RunningASavedSearch) {
    TestHost host;
    AddBookmark(host.root, QStringLiteral("apple"));
    AddBookmark(host.root, QStringLiteral("pear"));
    CSavedSearchManager mgr;
    CSavedSearchItem* search = mgr.AddSavedSearch(NewSearch(QStringLiteral("pear")));
    EXPECT_EQ(SavedSearchMenu::RunSavedSearch(mgr, search->Id, host), 1);
    EXPECT_EQ(Names(host.results.Bookmarks), QStringList{"pear"});
    // A saved search that no longer exists does nothing.
    EXPECT_EQ(SavedSearchMenu::RunSavedSearch(mgr, search->Id + 1000, host), -1);
    EXPECT_EQ(Names(host.results.Bookmarks), QStringList{"pear"});
    // Not quiet: nothing found shows 141.
    search->Finder.Text = QStringLiteral("plum");
    // The answer is queued before the run. AskedIds records each prompt shown, so exactly one
    // prompt appeared.
    host.prompter.Then(PromptAnswer::Ok);
    EXPECT_EQ(SavedSearchMenu::RunSavedSearch(mgr, search->Id, host), 0);
    EXPECT_EQ(host.AskedIds(), std::vector<int>{141});
    EXPECT_TRUE(host.results.Bookmarks.isEmpty());
}

} // namespace
