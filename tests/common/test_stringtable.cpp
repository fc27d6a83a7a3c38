/*
 * Checks StringTable. FormatText fills %1, %2 markers in a single pass, and Format looks up a
 * numbered text by id and fills it the same way. Count and several messages choose singular or
 * plural from a count insert. Confirmations name a single item in curly quotes and switch to a
 * count when several are concerned.
 */
#include "common/StringTable.h"

#include <gtest/gtest.h>

#include <tuple>

TEST(StringTable, FormatsInsertsAndKeepsUnknownMarkers) {
    struct Case {
        QString text;
        QStringList inserts;
        QString expected;
    };
    // A marker with no insert, such as %2 with one insert, is kept as it is, and so is a percent
    // sign not followed by a digit. A "!d!" suffix after a marker is dropped, but "!d" with no
    // closing mark stays as text.
    const Case cases[] = {
        {"The bookmark file '%1' failed.", {"a.tsb"}, "The bookmark file 'a.tsb' failed."},
        {"%2 before %1", {"x", "y"}, "y before x"},
        {"%1 and %2", {"only"}, "only and %2"},
        {"100% sure %1", {"!"}, "100% sure !"},
        {"%1", {"%2"}, "%2"}, // an insert is not expanded again
        {"%1!d! bookmarks", {"3"}, "3 bookmarks"},
        {"%1!d", {"3"}, "3!d"}, // no closing mark: kept as text
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringTable::FormatText(c.text, c.inserts), c.expected) << c.text.toStdString();
}

TEST(StringTable, NumberedTexts) {
    EXPECT_EQ(StringTable::Format(284, {"/x/my.tsb"}),
              "The bookmark file '/x/my.tsb' failed to automatically open at startup.");
    EXPECT_EQ(StringTable::Text(StringTable::Untitled), "Untitled");
    // An id with no text gives an empty string rather than failing.
    EXPECT_FALSE(StringTable::Has(1));
    EXPECT_TRUE(StringTable::Text(1).isEmpty());
}

TEST(StringTable, CountMessagesAgreeWithTheirNumbers) {
    struct Case {
        int id;
        QStringList inserts;
        QString expected;
    };
    // Each count insert picks its own word. In 255 the two counts are judged apart, and in 59142
    // only the second insert counts, so a name of "1" does not make the text singular.
    const Case cases[] = {
        {59142, {"Company", "0"}, "Company contains 0 bookmarks"},
        {59142, {"Company", "1"}, "Company contains 1 bookmark"},
        {59142, {"Company", "2"}, "Company contains 2 bookmarks"},
        {59142, {"1", "15"}, "1 contains 15 bookmarks"}, // a name is no count
        {255, {"0", "0"}, "0 Bookmarks, 0 Subfolders"},
        {255, {"1", "2"}, "1 Bookmark, 2 Subfolders"},
        {255, {"2", "1"}, "2 Bookmarks, 1 Subfolder"},
        {255, {"1", "1"}, "1 Bookmark, 1 Subfolder"},
        {214, {"1"}, "Are you sure you want to open 1 bookmark?"},
        {214, {"2"}, "Are you sure you want to open 2 bookmarks?"},
        {347, {"0", "a.txt"}, "0 unique URLs found in a.txt"},
        {347, {"1", "a.txt"}, "1 unique URL found in a.txt"},
        {347, {"2", "a.txt"}, "2 unique URLs found in a.txt"},
        {322, {"1"}, "Apply changes to 1 bookmark?\n\nMake sure you have reviewed the changes."},
        {322, {"2"}, "Apply changes to 2 bookmarks?\n\nMake sure you have reviewed the changes."},
        {61700, {"1"}, "Please enter no more than 1 character."},
        {61700, {"56"}, "Please enter no more than 56 characters."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringTable::Format(c.id, c.inserts), c.expected) << c.id;
    EXPECT_TRUE(StringTable::Format(333, {"1"})
                    .startsWith("Tessel recommends to apply changes to 1 bookmark.\n"));
    EXPECT_TRUE(StringTable::Format(333, {"4"})
                    .startsWith("Tessel recommends to apply changes to 4 bookmarks.\n"));

    // Only exactly 1 takes the singular; 0 and negative counts take the plural.
    const std::tuple<qint64, QString> counts[] = {
        {0, "0 bookmarks"}, {1, "1 bookmark"}, {2, "2 bookmarks"}, {-1, "-1 bookmarks"}};
    for (const auto& [n, expected] : counts)
        EXPECT_EQ(StringTable::Count(n, "bookmark", "bookmarks"), expected);
}

TEST(StringTable, ConfirmationsNameWhatTheyConcern) {
    struct Case {
        int id;
        QStringList inserts;
        QString expected;
    };
    // For 204 and 213 the second insert is the count. With "1" the name in the first insert is
    // shown in quotes; with "3" the name is left out and the count is shown. The destination in
    // 213 is always named, and 212 has no count at all.
    const Case cases[] = {
        {204, {"Bank", "1"}, QString::fromUtf8("Delete \u201CBank\u201D?")},
        {204, {"Bank", "3"}, "Delete 3 bookmarks?"},
        {213,
         {"Bank", "1", "Travel"},
         QString::fromUtf8("Move \u201CBank\u201D to \u201CTravel\u201D?")},
        {213,
         {"Bank", "3", "Travel"},
         QString::fromUtf8("Move 3 bookmarks to \u201CTravel\u201D?")},
        {212,
         {"Work", "Archive"},
         QString::fromUtf8("Move the folder \u201CWork\u201D into \u201CArchive\u201D?")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringTable::Format(c.id, c.inserts), c.expected) << c.id;
}
