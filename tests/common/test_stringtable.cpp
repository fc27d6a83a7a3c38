#include "common/StringTable.h"

#include <gtest/gtest.h>

TEST(StringTable, FormatsInsertsAndKeepsUnknownMarkers) {
    struct Case {
        QString text;
        QStringList inserts;
        QString expected;
    };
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
    EXPECT_FALSE(StringTable::Has(1));
    EXPECT_TRUE(StringTable::Text(1).isEmpty());
}
