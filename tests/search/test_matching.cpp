/*
 * Tests for the matching rules of CBookmarkFinder: how the search text splits into words, which
 * bookmark and folder fields each flag brings in, case-insensitive containment, the rating, visit
 * and date ranges with their Or, And and Any modes, and the defaults, scope text and ready-made
 * searches. Most tests call Matches(bookmark, folder) directly without a host walk, so only the
 * decision for one bookmark is tested. The folder argument supplies the folder name, path and
 * comment fields. Flags are built from FindFlag bits, and the word-level cases vary one flag or
 * word at a time against a single, fully filled bookmark.
 */
#include "SearchFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace FindFlag;

// Every text field flag and no match-mode bit. Cases remove one field from it to show that the
// match depends on that field.
constexpr quint32 kAllText = FindInName | FindInUrl | FindInComment | FindInFolderName |
                             FindInFolderPath | FindInFolderComment | FindInTags | FindInNotes |
                             FindInKeyword | FindInDescription;

// One bookmark "Alpha Site" (http://example.org/alpha) in Bookmarks/Work/Recipes, with a
// comment, notes, keyword, description and the tags "news tech"; the folder has a comment.
class MatchingTest : public ::testing::Test {
protected:
    // The tags resolve their names through tagNames. Ids 1 and 2 name "news" and "tech", and id 3
    // has no entry.
    void SetUp() override {
        tagNames.names = {{1, QStringLiteral("news")}, {2, QStringLiteral("tech")}};
        // id 3 is not in the table; "ghost" names nothing.
        work = AddFolder(host.root, QStringLiteral("Work"));
        recipes = AddFolder(work, QStringLiteral("Recipes"));
        recipes->Comment = QStringLiteral("Kitchen things");
        bookmark = AddBookmark(recipes, QStringLiteral("Alpha Site"),
                               QStringLiteral("http://example.org/alpha"));
        bookmark->Comment = QStringLiteral("betamax tapes");
        bookmark->Notes = QStringLiteral("remember the milk");
        bookmark->Keyword = QStringLiteral("kw42");
        bookmark->Description = QStringLiteral("A page about gamma rays");
        bookmark->Tags = CTags(&tagNames);
        bookmark->Tags.Add(1);
        bookmark->Tags.Add(2);
        bookmark->Tags.Add(3); // unknown to the manager
    }

    // Declared before host, so it is destroyed after the host's tree and outlives the tags that
    // refer to it.
    TestTagNames tagNames;
    TestHost host;
    CFolder* work = nullptr;
    CFolder* recipes = nullptr;
    CBookmark* bookmark = nullptr;
};

TEST_F(MatchingTest, TextWordsAndFields) {
    struct Case {
        const char* what;
        const char* text;
        quint32 flags;
        bool expected;
    };
    // Words match as parts of a field: "-beta" is found inside "betamax" in the comment, so the
    // bookmark is rejected. Tags are searched as "news tech", so "s t" spans the space but
    // "newstech" matches nothing. The folder path starts at the root name,
    // "Bookmarks/Work/Recipes". With neither match bit set, two words fail but no words still
    // match.
    const Case cases[] = {
        {"negative word nowhere, positive in other case", "ALPHA -zebra", Default, true},
        {"negative word as part of a longer word in the comment", "alpha -beta", Default, false},
        {"negative word only in a field that is not searched", "alpha -beta",
         Default & ~FindInComment, true},
        {"only spaces and commas: no words", " ,, ,  ,", Default, true},
        {"empty text", "", Default, true},
        {"two words, neither match bit", "alpha site", Default & ~(MatchAnyWord | MatchAllWords),
         false},
        {"no words, neither match bit", "  ", Default & ~(MatchAnyWord | MatchAllWords), true},
        {"all words, one missing", "alpha zebra", Default, false},
        {"any word, one missing", "alpha zebra", (Default & ~MatchAllWords) | MatchAnyWord, true},
        {"any word, only a negative one satisfied", "zebra -yak",
         (Default & ~MatchAllWords) | MatchAnyWord, true},
        {"commas split words", "alpha,site", Default, true},
        {"url", "example.org", FindInUrl | MatchAllWords, true},
        {"url off", "example.org", (kAllText & ~FindInUrl) | MatchAllWords, false},
        {"tags joined by one space", "s t", FindInTags | MatchAllWords, true},
        {"the second tag", "TECH", FindInTags | MatchAllWords, true},
        {"no word across two tags", "newstech", FindInTags | MatchAllWords, false},
        {"a tag the manager does not know", "ghost", FindInTags | MatchAllWords, false},
        {"description", "GAMMA", FindInDescription | MatchAllWords, true},
        {"comment", "tapes", FindInComment | MatchAllWords, true},
        {"keyword", "kw4", FindInKeyword | MatchAllWords, true},
        {"keyword off (the old default)", "kw4", Default & ~FindInKeyword, false},
        {"notes", "milk", FindInNotes | MatchAllWords, true},
        {"folder name", "recip", FindInFolderName | MatchAllWords, true},
        {"folder name does not hold the parent", "work", FindInFolderName | MatchAllWords, false},
        {"folder path with the root", "bookmarks/work/rec", FindInFolderPath | MatchAllWords, true},
        {"folder comment", "kitchen", FindInFolderComment | MatchAllWords, true},
        {"folder comment off by default", "kitchen", Default, false},
        {"a lone minus is an empty negative word, never satisfied", "alpha -", Default, false},
        {"no field at all", "alpha", MatchAllWords, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBookmarkFinder finder;
        finder.Text = QString::fromUtf8(c.text);
        finder.FindFlags = c.flags;
        // recipes is the bookmark's own folder, so the folder fields come from Recipes and the
        // path from its parents.
        EXPECT_EQ(finder.Matches(bookmark, recipes), c.expected);
    }
}

TEST(FinderWords, CaseInsensitiveContains) {
    struct Case {
        const char* name;
        const char* word;
        bool expected;
    };
    // "aab" inside "aaab" needs the search to restart after a partial match at the first "a". The
    // bracket and backtick cases check that folding changes only letters, since "[" and "{", and
    // "@" and "`", differ in ASCII just as upper- and lower-case letters do.
    const Case cases[] = {
        {"Kernel", "KERNEL", true},
        {"the kernel", "nel", true},
        {"aaab", "aab", true},
        {"aab", "aaab", false},
        {"xyz", "xyzw", false},
        {"ab", "b", true},
        {"Abc", "abd", false},
        {"\u212Aelvin", "kel", true},       // KELVIN SIGN folds to k
        {"Me\u017Fs", "mess", true},        // long s folds to s
        {"\u00C4PFEL", "\u00E4pfel", true}, // non-ASCII word
        {"stra\u00DFe", "STRA", true},
        {"caf\u00E9", "CAF\u00C9", true},
        // Longer fields go eight units at a time: block edges, the very end, late non-ASCII.
        {"abcdefghijklmnop", "nop", true},
        {"abcdefghijklmnopq", "HIJKLMNOPQ", true},
        {"abcdefghIJKLMNOPqrs", "hijklmnopqrs", true},
        {"aaaaaaaaaaaaaaaab", "aab", true},
        {"aaaaaaaaaaaaaaaaa", "aab", false},
        {"xxxxxxxxxxxxxxx\u212Aelvin", "kelvin", true},
        {"xxxxxxxxxxxxxxx\u00E9lan", "kelvin", false},
        {"0123456789abcdef", "9A", true},
        {"0123456789abcdef", "9ab0", false},
        {"{foo}{foo}{foo}[bar]", "[BAR]", true},
        {"{foo}{foo}{foo}{bar}", "[bar]", false},
        {"@@@@@@@@@@@@@@``````", "`", true},
        {"@@@@@@@@@@@@@@@@@@@@", "`", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // A fresh host per case keeps each bookmark alone in its root.
        TestHost host;
        CBookmark* b = AddBookmark(host.root, QString::fromUtf8(c.name), QStringLiteral("u:"));
        CBookmarkFinder finder;
        // Only the name is searched, so the case's name alone decides.
        finder.FindFlags = FindInName | MatchAllWords;
        finder.Text = QString::fromUtf8(c.word);
        EXPECT_EQ(finder.Matches(b, host.root), c.expected);
    }
}

TEST(FinderWords, SplitAtSpacesAndCommas) {
    struct Case {
        const char* text;
        QStringList words;
    };
    const Case cases[] = {
        {"", {}}, {" , ,", {}}, {"a", {"a"}}, {" a,,b  c ", {"a", "b", "c"}}, {"-x,y", {"-x", "y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CBookmarkFinder::SplitWords(QString::fromUtf8(c.text)), c.words);
    }
}

// Bookmarks rated 1..5 with 10 * rating visits; all named "item".
class RangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int r = 1; r <= 5; ++r) {
            CBookmark* b = AddBookmark(host.root, QStringLiteral("item%1").arg(r));
            b->Rating = r;
            b->Visits = 10 * r;
        }
    }
    // Checks each root bookmark in order and keeps the names that match.
    QStringList Find(const CBookmarkFinder& finder) {
        QStringList names;
        for (CBookmark* b : host.root->Bookmarks)
            if (finder.Matches(b, host.root))
                names << b->Name;
        return names;
    }
    TestHost host;
};

TEST_F(RangeTest, OrAndAndModes) {
    struct Case {
        const char* what;
        const char* text;
        FindRangeMode rating;
        int rmin, rmax;
        FindRangeMode visits;
        int vmin, vmax;
        QStringList expected;
    };
    const QStringList all = {"item1", "item2", "item3", "item4", "item5"};
    using M = FindRangeMode;
    // An empty text already matches, so Or adds nothing to it and And cuts it down. With a failing
    // text, Or ranges decide alone and And keeps it failed. "Or then And": rating 1..3 passes
    // item1 to item3, then visits 20..50 keeps item2 (20) and item3 (30).
    const Case cases[] = {
        {"rating 3..3 Or, empty text: the text already matches", "", M::Or, 3, 3, M::Any, 0, 0,
         all},
        {"rating 3..3 Or, text matching nothing", "zebra", M::Or, 3, 3, M::Any, 0, 0, {"item3"}},
        {"rating 3..3 And, empty text", "", M::And, 3, 3, M::Any, 0, 0, {"item3"}},
        {"rating And keeps a failed text failed", "zebra", M::And, 2, 4, M::Any, 0, 0, {}},
        {"rating And with a matching text",
         "item",
         M::And,
         2,
         4,
         M::Any,
         0,
         0,
         {"item2", "item3", "item4"}},
        {"both ends included", "zebra", M::Or, 2, 4, M::Any, 0, 0, {"item2", "item3", "item4"}},
        {"Or then And: And cuts", "zebra", M::Or, 1, 3, M::And, 20, 50, {"item2", "item3"}},
        {"Or after a failed Or", "zebra", M::Or, 1, 1, M::Or, 50, 50, {"item1", "item5"}},
        {"Any ignores the limits", "", M::Any, 9, 9, M::Any, 99, 99, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBookmarkFinder finder;
        finder.Text = QString::fromUtf8(c.text);
        finder.SetRangeMode(FindRating, c.rating);
        finder.RatingMin = c.rmin;
        finder.RatingMax = c.rmax;
        finder.SetRangeMode(FindVisits, c.visits);
        finder.VisitsMin = c.vmin;
        finder.VisitsMax = c.vmax;
        EXPECT_EQ(Find(finder), c.expected);
    }
}

TEST(FinderRanges, ModeBits) {
    struct Case {
        quint32 onBit;
        quint32 andBit;
    };
    // Each range flag is paired with its own And bit.
    const Case cases[] = {{FindRating, RatingAnd},
                          {FindVisits, VisitsAnd},
                          {FindAdded, AddedAnd},
                          {FindVisited, VisitedAnd}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onBit);
        CBookmarkFinder finder;
        finder.FindFlags = 0;
        // And sets both the flag bit and its And bit; Or keeps only the flag bit; Any clears both.
        finder.SetRangeMode(c.onBit, FindRangeMode::And);
        EXPECT_EQ(finder.FindFlags, c.onBit | c.andBit);
        EXPECT_EQ(finder.RangeMode(c.onBit), FindRangeMode::And);
        finder.SetRangeMode(c.onBit, FindRangeMode::Or);
        EXPECT_EQ(finder.FindFlags, c.onBit);
        EXPECT_EQ(finder.RangeMode(c.onBit), FindRangeMode::Or);
        finder.SetRangeMode(c.onBit, FindRangeMode::Any);
        EXPECT_EQ(finder.FindFlags, 0u);
        EXPECT_EQ(finder.RangeMode(c.onBit), FindRangeMode::Any);
    }
}

TEST(FinderRanges, WholeDays) {
    TestHost host;
    CBookmark* b = AddBookmark(host.root, QStringLiteral("b"));
    struct Case {
        const char* what;
        COleDateTime added;
        COleDateTime lastVisit;
        quint32 onBit;
        bool expected;
    };
    const COleDateTime from(2024, 5, 1, 0, 0, 0);
    const COleDateTime to(2024, 5, 3, 10, 0, 0); // "today" at 10:00
    // The end limit counts its whole day: "to" is 10:00 on the 3rd, yet 18:00 and 23:00 that day
    // still match, while one second into the 4th does not. A default LastVisit means never visited
    // and must fall outside.
    const Case cases[] = {
        {"added later on the last day", COleDateTime(2024, 5, 3, 18, 0, 0), {}, FindAdded, true},
        {"added on the first day before the start time",
         COleDateTime(2024, 5, 1, 0, 0, 0),
         {},
         FindAdded,
         true},
        {"added the day after", COleDateTime(2024, 5, 4, 0, 0, 1), {}, FindAdded, false},
        {"added the day before", COleDateTime(2024, 4, 30, 23, 59, 59), {}, FindAdded, false},
        {"visited later on the last day", COleDateTime(2020, 1, 1),
         COleDateTime(2024, 5, 3, 23, 0, 0), FindVisited, true},
        {"never visited lies outside", COleDateTime(2024, 5, 2), COleDateTime(), FindVisited,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        b->DateAdded = c.added;
        b->LastVisit = c.lastVisit;
        CBookmarkFinder finder;
        finder.FindFlags =
            c.onBit | CBookmarkFinder::AndBitOf(c.onBit) | AllFolders | IncludeSubfolders;
        finder.AddedFrom = finder.VisitedFrom = from;
        finder.AddedTo = finder.VisitedTo = to;
        EXPECT_EQ(finder.Matches(b, host.root), c.expected);
    }
    // A never-visited bookmark stays outside a range around the base day too.
    b->LastVisit = COleDateTime();
    CBookmarkFinder finder;
    finder.FindFlags = FindVisited | VisitedAnd;
    // This range brackets the base day, yet the never-visited value must still not count as inside
    // it.
    finder.VisitedFrom = COleDateTime(1899, 12, 29);
    finder.VisitedTo = COleDateTime(1899, 12, 31);
    EXPECT_FALSE(finder.Matches(b, host.root));
}

TEST(FinderDefaults, ConstructionAndReset) {
    const COleDateTime before = COleDateTime::GetCurrentTime();
    CBookmarkFinder finder;
    // The exact default flag value is fixed here as a whole, together with the other defaults
    // below.
    EXPECT_EQ(finder.FindFlags, 0x30320D7u);
    EXPECT_TRUE(finder.Text.isEmpty());
    EXPECT_EQ(finder.Folder, nullptr);
    EXPECT_TRUE(finder.StartOver);
    EXPECT_EQ(finder.RatingMin, 0);
    EXPECT_EQ(finder.RatingMax, 10);
    EXPECT_EQ(finder.VisitsMin, 0);
    EXPECT_EQ(finder.VisitsMax, 0);
    // AddedFrom starts at midnight on the same day as AddedTo, which is no earlier than the moment
    // before construction.
    EXPECT_EQ(finder.AddedFrom.GetHour(), 0);
    EXPECT_EQ(finder.AddedFrom.GetMinute(), 0);
    EXPECT_EQ(FinderDayNumber(finder.AddedFrom), FinderDayNumber(finder.AddedTo));
    EXPECT_GE(finder.AddedTo, before);
    EXPECT_EQ(finder.VisitedFrom, finder.AddedFrom);

    CFolder folder(QStringLiteral("f"));
    finder.Text = QStringLiteral("x");
    finder.FindFlags = 1;
    finder.Folder = &folder;
    finder.RatingMax = 3;
    // The copy keeps the same Folder pointer, not a copy of the folder.
    CBookmarkFinder copy(finder);
    EXPECT_EQ(copy.Folder, &folder); // shared, not copied
    EXPECT_EQ(copy.Text, finder.Text);
    // Reset restores the Default flags, clears Folder and Text and sets RatingMax back to 10.
    finder.ResetToDefaults();
    EXPECT_EQ(finder.FindFlags, FindFlag::Default);
    EXPECT_EQ(finder.Folder, nullptr);
    EXPECT_EQ(finder.RatingMax, 10);
    EXPECT_TRUE(finder.Text.isEmpty());
}

TEST(FinderScope, ScopeText) {
    CFolder root(QStringLiteral("Bookmarks"));
    CFolder* work = AddFolder(&root, QStringLiteral("Work"));
    struct Case {
        quint32 scope;
        const char* expected;
    };
    // The scope text names the folder by its path from the root, or says "All folders" when
    // AllFolders is set.
    const Case cases[] = {
        {0, "Bookmarks/Work folder only"},
        {IncludeSubfolders, "Bookmarks/Work and subfolders"},
        {IncludeSubfolders | AllFolders, "All folders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        CBookmarkFinder finder;
        finder.FindFlags = (Default & ~(IncludeSubfolders | AllFolders)) | c.scope;
        finder.Folder = work;
        EXPECT_EQ(finder.ScopeText(), QString::fromUtf8(c.expected));
    }
}

TEST(FinderReadyMade, FlagsAndRanges) {
    const COleDateTime now(2024, 6, 10, 12, 0, 0);
    struct Case {
        ReadyMadeSearch which;
        quint32 flags;
        int days;
        bool added;
    };
    // Each ready-made search fixes the whole flag value and fills only the added or visited range.
    const Case cases[] = {
        {ReadyMadeSearch::Added7Days, 0x10030400, 7, true},
        {ReadyMadeSearch::Added30Days, 0x10030400, 30, true},
        {ReadyMadeSearch::Visited7Days, 0x20030800, 7, false},
        {ReadyMadeSearch::Visited30Days, 0x20030800, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        const CBookmarkFinder finder = CBookmarkFinder::ReadyMade(c.which, now);
        EXPECT_EQ(finder.FindFlags, c.flags);
        EXPECT_TRUE(finder.Text.isEmpty());
        const COleDateTime& from = c.added ? finder.AddedFrom : finder.VisitedFrom;
        const COleDateTime& to = c.added ? finder.AddedTo : finder.VisitedTo;
        EXPECT_EQ(to, now);
        // The start is exactly the given number of days before now, at the same time of day, not
        // rounded to midnight.
        EXPECT_DOUBLE_EQ(now.DaysSince(from), c.days);
    }
}

} // namespace
