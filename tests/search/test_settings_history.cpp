/*
 * Tests for keeping search state in an INI-backed settings store. CBookmarkFinder writes its
 * advanced-find criteria to the FindAdv section and reads them back. On reading, MigrationId
 * decides whether stored flags gain an extra bit. RunAdvancedFind loads those criteria, lets a
 * callback edit them, and writes back only when the callback accepts. CHistoryList keeps
 * most-recent-first entries under numbered keys plus a key for the current text, and FindHistory
 * builds the find box and clears the search histories. StoreTest gives each test a fresh file in a
 * temporary directory and can reopen it to check what reached disk.
 */
#include "SearchFixture.h"
#include "app/IniSettingsStore.h"
#include "search/BookmarkFinder.h"
#include "search/HistoryList.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed temporary directory aborts the test before any store is built on a bad path.
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<CIniSettingsStore>(dir.filePath(QStringLiteral("settings.ini")));
    }
    // A fresh store over the same file, as after a restart.
    std::unique_ptr<CIniSettingsStore> Reopen() const {
        return std::make_unique<CIniSettingsStore>(dir.filePath(QStringLiteral("settings.ini")));
    }
    // Members are destroyed in reverse order, so store goes before dir removes the directory and
    // its file.
    QTemporaryDir dir;
    std::unique_ptr<CIniSettingsStore> store;
};

const QString kFindAdv = QStringLiteral("FindAdv");

// Saving writes MigrationId 1 and dates as "yyyy-MM-dd HH:mm:ss" text. Reading from a reopened
// store shows the values reached the file, including the leap day 2024-02-29. Because MigrationId
// is 1, the flags come back exactly as saved.
TEST_F(StoreTest, FindAdvRoundTrip) {
    CBookmarkFinder saved;
    saved.FindFlags = FindFlag::FindInName | FindFlag::MatchAnyWord | FindFlag::FindRating;
    saved.Text = QStringLiteral("two words");
    saved.RatingMin = 2;
    saved.RatingMax = 7;
    saved.VisitsMin = 5;
    saved.VisitsMax = 50;
    saved.AddedFrom = COleDateTime(2023, 1, 2, 3, 4, 5);
    saved.AddedTo = COleDateTime(2023, 2, 3, 4, 5, 6);
    saved.VisitedFrom = COleDateTime(2022, 12, 31, 23, 59, 59);
    saved.VisitedTo = COleDateTime(2024, 2, 29, 0, 0, 0);
    saved.SaveSettings(*store);

    EXPECT_EQ(store->GetInt(kFindAdv, QStringLiteral("MigrationId"), 0), 1);
    EXPECT_EQ(store->GetText(kFindAdv, QStringLiteral("DateAdded")),
              QStringLiteral("2023-01-02 03:04:05"));
    EXPECT_EQ(store->GetText(kFindAdv, QStringLiteral("DateVisitedEnd")),
              QStringLiteral("2024-02-29 00:00:00"));

    CBookmarkFinder loaded;
    loaded.LoadSettings(*Reopen());
    EXPECT_EQ(loaded.FindFlags, saved.FindFlags); // MigrationId 1: no Keyword bit added
    EXPECT_EQ(loaded.Text, saved.Text);
    EXPECT_EQ(loaded.RatingMin, 2);
    EXPECT_EQ(loaded.RatingMax, 7);
    EXPECT_EQ(loaded.VisitsMin, 5);
    EXPECT_EQ(loaded.VisitsMax, 50);
    EXPECT_EQ(loaded.AddedFrom.Format("%Y-%m-%d %H:%M:%S"), QStringLiteral("2023-01-02 03:04:05"));
    EXPECT_EQ(loaded.AddedTo.Format("%Y-%m-%d %H:%M:%S"), QStringLiteral("2023-02-03 04:05:06"));
    EXPECT_EQ(loaded.VisitedFrom.Format("%Y-%m-%d %H:%M:%S"),
              QStringLiteral("2022-12-31 23:59:59"));
    EXPECT_EQ(loaded.VisitedTo.Format("%Y-%m-%d %H:%M:%S"), QStringLiteral("2024-02-29 00:00:00"));
}

// Stored flags with no MigrationId, or with MigrationId 0, get 0x1000000 OR-ed in when read. With
// MigrationId 1 they are taken as stored. With no FindFlags value at all, the finder keeps
// FindFlag::Default.
TEST_F(StoreTest, FindAdvMigrationAndBadValues) {
    struct Case {
        const char* what;
        std::optional<int> migration;
        bool storeFlags; // the old default stored as "FindFlags"
        quint32 expected;
    };
    // old is Default with FindInKeyword cleared, written as the stored flag set.
    constexpr quint32 old = FindFlag::Default & ~FindFlag::FindInKeyword;
    const Case cases[] = {
        {"no migration id: Keyword turned on", std::nullopt, true, old | 0x1000000},
        {"migration id 0: Keyword turned on", 0, true, old | 0x1000000},
        {"migration id 1: flags as stored", 1, true, old},
        {"nothing stored: the default", std::nullopt, false, FindFlag::Default},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty section so that values from the previous case cannot leak
        // into it.
        ASSERT_TRUE(store->DeleteSection(kFindAdv));
        if (c.migration)
            store->WriteInt(kFindAdv, QStringLiteral("MigrationId"), *c.migration);
        if (c.storeFlags)
            store->WriteInt(kFindAdv, QStringLiteral("FindFlags"), int(old));
        CBookmarkFinder finder;
        finder.LoadSettings(*store);
        EXPECT_EQ(finder.FindFlags, c.expected);
    }

    // Dates that do not parse keep their defaults; numbers that do not parse likewise.
    ASSERT_TRUE(store->DeleteSection(kFindAdv));
    store->WriteText(kFindAdv, QStringLiteral("DateAdded"), QStringLiteral("yesterday-ish"));
    store->WriteText(kFindAdv, QStringLiteral("DateVisitedEnd"), QStringLiteral("2021-13-45"));
    store->WriteText(kFindAdv, QStringLiteral("DateVisited"), QStringLiteral("2021-03-04"));
    store->WriteText(kFindAdv, QStringLiteral("RatingEnd"), QStringLiteral("lots"));
    CBookmarkFinder finder;
    const CBookmarkFinder defaults;
    finder.LoadSettings(*store);
    EXPECT_EQ(FinderDayNumber(finder.AddedFrom), FinderDayNumber(defaults.AddedFrom));
    EXPECT_EQ(FinderDayNumber(finder.VisitedTo), FinderDayNumber(defaults.VisitedTo));
    EXPECT_EQ(finder.VisitedFrom.Format("%Y-%m-%d %H:%M"), QStringLiteral("2021-03-04 00:00"));
    EXPECT_EQ(finder.RatingMax, 10);
}

// The callback sees the criteria read from the store, with Text "stale" and Folder set to the
// passed scope. It then narrows the search to "kiwi" inside Fruit alone by clearing AllFolders, so
// only one bookmark is found. On cancel nothing runs and the return is -1. With history off, only
// an empty Text is written.
TEST_F(StoreTest, AdvancedFind) {
    struct Case {
        const char* what;
        bool ok;
        bool history;
        int expected;
        const char* storedText; // "FindAdv"/"Text" afterwards
    };
    const Case cases[] = {
        {"OK with history: criteria stored", true, true, 1, "kiwi"},
        {"OK without history: only the text, emptied", true, false, 1, ""},
        {"cancelled: nothing runs, nothing stored", false, true, -1, "stale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(store->DeleteSection(kFindAdv));
        store->WriteText(kFindAdv, QStringLiteral("Text"), QStringLiteral("stale"));
        store->WriteInt(kFindAdv, QStringLiteral("MigrationId"), 1);
        TestHost host;
        CFolder* fruit = AddFolder(host.root, QStringLiteral("Fruit"));
        AddBookmark(fruit, QStringLiteral("kiwi"));
        AddBookmark(host.root, QStringLiteral("kiwi outside"));
        CFolder* seenScope = nullptr;
        QString seenText;
        const int found = RunAdvancedFind(*store, host, fruit, c.history, [&](CBookmarkFinder& f) {
            seenScope = f.Folder;
            seenText = f.Text;
            f.Text = QStringLiteral("kiwi");
            f.FindFlags &= ~FindFlag::AllFolders;
            return c.ok;
        });
        EXPECT_EQ(seenScope, fruit);
        EXPECT_EQ(seenText, "stale");
        EXPECT_EQ(found, c.expected);
        EXPECT_EQ(store->GetText(kFindAdv, QStringLiteral("Text")),
                  QString::fromUtf8(c.storedText));
        // FindFlags is written only when the callback accepted and history is on.
        EXPECT_EQ(store->ReadInt(kFindAdv, QStringLiteral("FindFlags")).has_value(),
                  c.ok && c.history);
    }
}

// RangesOrdered holds when each minimum is at most its maximum and each start is not after its
// end; equal limits pass. The default VisitsMax is below 1, so VisitsMin 1 already reverses it.
// Half a day out of order fails, so dates are compared finer than whole days.
TEST(FinderRanges, OrderedForTheDialog) {
    struct Case {
        const char* what;
        void (*change)(CBookmarkFinder&);
        bool expected;
    };
    // In "rating reversed" the comma operator runs both assignments.
    const Case cases[] = {
        {"defaults", [](CBookmarkFinder&) {}, true},
        {"equal limits", [](CBookmarkFinder& f) { f.RatingMin = f.RatingMax = 4; }, true},
        {"rating reversed", [](CBookmarkFinder& f) { f.RatingMin = 5, f.RatingMax = 4; }, false},
        {"visits reversed", [](CBookmarkFinder& f) { f.VisitsMin = 1; }, false},
        {"added end before start",
         [](CBookmarkFinder& f) { f.AddedTo = f.AddedFrom.AddDays(-0.5); }, false},
        {"visited end before start",
         [](CBookmarkFinder& f) { f.VisitedFrom = f.VisitedTo.AddDays(1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBookmarkFinder finder;
        c.change(finder);
        EXPECT_EQ(finder.RangesOrdered(), c.expected);
    }
}

// ParseFinderDate trims spaces and takes a space or T between date and time. Seconds may be left
// out, and so may the whole time, which gives midnight. Empty text, words and impossible dates
// such as 2024-02-30 fail. The 2000-01-01 seed shows that a failure leaves value as it was.
TEST(FinderDates, Parse) {
    struct Case {
        const char* text;
        const char* expected; // null: not a date
    };
    const Case cases[] = {
        {"2024-05-01 13:45:10", "2024-05-01 13:45:10"},
        {" 2024-05-01 13:45 ", "2024-05-01 13:45:00"},
        {"2024-05-01", "2024-05-01 00:00:00"},
        {"2024-05-01T08:09:10", "2024-05-01 08:09:10"},
        {"", nullptr},
        {"tomorrow", nullptr},
        {"2024-02-30", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        COleDateTime value(2000, 1, 1);
        const bool ok = ParseFinderDate(QString::fromUtf8(c.text), value);
        EXPECT_EQ(ok, c.expected != nullptr);
        const QString expected = c.expected ? QString::fromUtf8(c.expected)
                                            : QStringLiteral("2000-01-01 00:00:00"); // untouched
        EXPECT_EQ(value.Format("%Y-%m-%d %H:%M:%S"), expected);
    }
}

// The find box trims the text and ignores it when empty. It puts the new text first and removes
// any entry equal to it ignoring case, unless AllowDuplicates is set. It then cuts from the bottom
// beyond the maximum and selects entry 0. Example: b c d with maximum 3 plus a gives a b c d, cut
// to a b c.
TEST(History, AddToHistoryRules) {
    struct Case {
        const char* what;
        QStringList start;
        const char* add;
        int maximum;
        bool duplicates;
        QStringList expected;
    };
    const Case cases[] = {
        {"new text on top", {"b", "c"}, "a", 10, false, {"a", "b", "c"}},
        {"trimmed", {"b"}, "  a  ", 10, false, {"a", "b"}},
        {"an equal entry further down goes", {"b", "a", "c"}, "a", 10, false, {"a", "b", "c"}},
        {"equal ignoring case goes too", {"b", "Alpha"}, "alpha", 10, false, {"alpha", "b"}},
        {"duplicates allowed", {"b", "a"}, "a", 10, true, {"a", "b", "a"}},
        {"beyond the maximum from the bottom", {"b", "c", "d"}, "a", 3, false, {"a", "b", "c"}},
        {"empty text is not remembered", {"b"}, "   ", 10, false, {"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHistoryList box = FindHistory::MakeFindBox();
        box.AllowDuplicates = c.duplicates;
        // The maximum is raised while seeding so the start list is never cut. It is lowered only
        // just before the add under test.
        box.SetMaxEntries(100);
        // Seeding runs bottom-up because each add goes on top, which leaves the entries in the
        // listed order.
        for (qsizetype i = c.start.size() - 1; i >= 0; --i)
            box.AddToHistory(c.start.at(i));
        box.SetMaxEntries(c.maximum);
        box.AddToHistory(QString::fromUtf8(c.add));
        EXPECT_EQ(box.Entries(), c.expected);
        EXPECT_EQ(box.Selected(), 0);
        EXPECT_EQ(box.EditText(), c.expected.first());
    }
    // Without section or prefix the text is simply appended.
    CHistoryList plain;
    plain.AddToHistory(QStringLiteral("x"));
    plain.AddToHistory(QStringLiteral(" y "));
    plain.AddToHistory(QStringLiteral("x"));
    // The plain list does not trim, keeps both copies of x and adds at the end.
    EXPECT_EQ(plain.Entries(), (QStringList{"x", " y ", "x"}));
}

// SaveHistory first makes the edit text the top entry. It writes the entries to Recent0 onward,
// removes higher Recent keys left from the longer list, and writes the current text under Recent.
// LoadHistory on the reopened store restores the entries and selects the one equal to the current
// text. ClearHistory with the store leaves the section with no values.
TEST_F(StoreTest, HistorySaveLoadAndClear) {
    // A longer stored list than the box keeps: entries after the saved ones are cleared.
    for (int i = 0; i < 15; ++i)
        store->WriteText(QStringLiteral("Find"), QStringLiteral("Recent%1").arg(i),
                         QStringLiteral("old%1").arg(i));
    CHistoryList box = FindHistory::MakeFindBox();
    box.AddToHistory(QStringLiteral("second"));
    box.AddToHistory(QStringLiteral("first"));
    box.SetEditText(QStringLiteral("typed"));
    box.SaveHistory(*store);
    EXPECT_EQ(box.Entries(), (QStringList{"typed", "first", "second"}));
    EXPECT_EQ(store->GetText(QStringLiteral("Find"), QStringLiteral("Recent0")), "typed");
    EXPECT_EQ(store->GetText(QStringLiteral("Find"), QStringLiteral("Recent2")), "second");
    EXPECT_FALSE(store->ReadText(QStringLiteral("Find"), QStringLiteral("Recent3")));
    EXPECT_FALSE(store->ReadText(QStringLiteral("Find"), QStringLiteral("Recent14")));
    EXPECT_EQ(store->GetText(QStringLiteral("Find"), QStringLiteral("Recent")), "typed");

    CHistoryList again = FindHistory::MakeFindBox();
    again.LoadHistory(*Reopen(), true);
    EXPECT_EQ(again.Entries(), (QStringList{"typed", "first", "second"}));
    EXPECT_EQ(again.Selected(), 0);
    EXPECT_EQ(again.EditText(), "typed");

    again.ClearHistory(store.get(), true);
    EXPECT_TRUE(again.Entries().isEmpty());
    const QStringList left = Reopen()->ValueNames(QStringLiteral("Find"));
    EXPECT_TRUE(left.isEmpty()) << left.join(u',').toStdString();
}

// The current text's key is the given key when set, otherwise the prefix itself, and "Last" when
// there is no prefix either.
TEST_F(StoreTest, HistoryKeysOfTheCurrentText) {
    struct Case {
        const char* prefix;
        const char* currentKey;
        const char* expected;
    };
    const Case cases[] = {{"Recent", "Now", "Now"}, {"Recent", "", "Recent"}, {"", "", "Last"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        CHistoryList box(QStringLiteral("S"), QString::fromUtf8(c.prefix),
                         QString::fromUtf8(c.currentKey));
        EXPECT_EQ(box.CurrentKey(), QString::fromUtf8(c.expected));
    }
    // A current text that is no entry goes into the edit box.
    store->WriteText(QStringLiteral("Find"), QStringLiteral("Recent0"), QStringLiteral("a"));
    store->WriteText(QStringLiteral("Find"), QStringLiteral("Recent"), QStringLiteral("half typ"));
    CHistoryList box = FindHistory::MakeFindBox();
    box.LoadHistory(*store, true);
    // -1 means no entry is selected.
    EXPECT_EQ(box.Selected(), -1);
    EXPECT_EQ(box.EditText(), "half typ");
}

// StartFindBarHistory loads only the first ten stored entries, s0 through s9, and then raises the
// maximum to 40. Later adds grow the list until it reaches 40 and cut it there, so ten entries
// plus fifty adds end at 40.
TEST_F(StoreTest, FindBarStartsWithTenEntriesThenKeepsForty) {
    for (int i = 0; i < 40; ++i)
        store->WriteText(QStringLiteral("Find"), QStringLiteral("Recent%1").arg(i),
                         QStringLiteral("s%1").arg(i));
    CHistoryList box = FindHistory::MakeFindBox();
    FindHistory::StartFindBarHistory(box, *store);
    EXPECT_EQ(box.Entries().size(), 10);
    EXPECT_EQ(box.Entries().last(), "s9");
    EXPECT_EQ(box.MaxEntries(), 40);
    for (int i = 0; i < 50; ++i)
        box.AddToHistory(QStringLiteral("n%1").arg(i));
    EXPECT_EQ(box.Entries().size(), 40);
}

// ClearAllSearchHistory empties the box and removes every value in Find and FolderSelector.
// FindAdv's Text is kept but emptied: ReadText must return an empty text, not a missing value.
// Reopening shows all of it reached the file.
TEST_F(StoreTest, ClearAllSearchHistory) {
    store->WriteText(QStringLiteral("Find"), QStringLiteral("Recent0"), QStringLiteral("a"));
    store->WriteText(QStringLiteral("Find"), QStringLiteral("Recent"), QStringLiteral("a"));
    store->WriteText(kFindAdv, QStringLiteral("Text"), QStringLiteral("advanced"));
    store->WriteText(QStringLiteral("FolderSelector"), QStringLiteral("Recent0"), "Bookmarks/A");
    store->WriteText(QStringLiteral("FolderSelector"), QStringLiteral("Recent1"), "Bookmarks/B");
    CHistoryList box = FindHistory::MakeFindBox();
    box.LoadHistory(*store, true);
    FindHistory::ClearAllSearchHistory(box, *store);
    auto reopened = Reopen();
    EXPECT_TRUE(box.Entries().isEmpty());
    EXPECT_TRUE(reopened->ValueNames(QStringLiteral("Find")).isEmpty());
    EXPECT_TRUE(reopened->ValueNames(QStringLiteral("FolderSelector")).isEmpty());
    EXPECT_EQ(reopened->ReadText(kFindAdv, QStringLiteral("Text")), QString());
}

} // namespace
