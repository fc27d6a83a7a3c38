/*
 * Unit tests for CBookmark: the defaults of a new bookmark, flag bits, the first comment line,
 * folder path and tag text, URL scheme detection, the placeholder codes of Expand, the column
 * comparators and the upkeep of the URL index. Model, AddSubfolder and TableTagNames come from the
 * fixture header. Model gives a root folder, shown as "Bookmarks" in paths, and the URL index that
 * the tests check. TableTagNames maps tag ids to names, so TagsText can be checked against known
 * words.
 */
#include "ModelFixture.h"

#include <gtest/gtest.h>

TEST(Bookmark, DefaultsOfANewBookmark) {
    // Taking the time before and after creation brackets DateAdded, which must be stamped at
    // construction.
    const COleDateTime before = COleDateTime::GetCurrentTime();
    CBookmark item;
    const COleDateTime after = COleDateTime::GetCurrentTime();
    EXPECT_TRUE(item.Name.isEmpty());
    EXPECT_TRUE(item.Url().isEmpty());
    EXPECT_EQ(item.Parent, nullptr);
    EXPECT_TRUE(item.Description.isEmpty());
    EXPECT_TRUE(item.Comment.isEmpty());
    EXPECT_EQ(item.Visits, 0);
    EXPECT_EQ(item.Rating, 0);
    EXPECT_EQ(item.Security, 1);
    EXPECT_EQ(item.TabCount, 1);
    EXPECT_EQ(item.Browser, -1);
    EXPECT_EQ(item.CustomOrder, -1);
    EXPECT_EQ(item.Highlight, 0);
    EXPECT_EQ(item.Flags, 0u);
    EXPECT_EQ(item.CheckScore, 0);
    EXPECT_TRUE(item.PasswordData.isEmpty());
    EXPECT_TRUE(item.CustomTextData.isEmpty());
    EXPECT_TRUE(item.UserName.isEmpty());
    EXPECT_TRUE(item.Notes.isEmpty());
    EXPECT_TRUE(item.Keyword.isEmpty());
    EXPECT_TRUE(item.Tags.IsEmpty());
    // LastVisit starts unset but valid; only DateAdded is set.
    EXPECT_FALSE(item.LastVisit.IsSet());
    EXPECT_TRUE(item.LastVisit.IsValid());
    EXPECT_FALSE(item.CheckDate.IsSet());
    EXPECT_TRUE(item.DateAdded.IsSet());
    EXPECT_GE(item.DateAdded, before);
    EXPECT_LE(item.DateAdded, after);

    CBookmark named(QStringLiteral("http://x/"), QStringLiteral("X"));
    EXPECT_EQ(named.Url(), "http://x/");
    EXPECT_EQ(named.Name, "X");
}

TEST(Bookmark, FlagBits) {
    CBookmark item;
    item.SetFlag(CBookmark::SubmitLogon, true);
    item.SetFlag(CBookmark::SendPasswordAfterUserName, true);
    // Together the two flags give 0x5. Clearing SendPasswordAfterUserName leaves 0x4, so
    // SubmitLogon is 0x4 and the other is 0x1.
    EXPECT_EQ(item.Flags, 0x5u);
    item.SetFlag(CBookmark::SendPasswordAfterUserName, false);
    EXPECT_TRUE(item.HasFlag(CBookmark::SubmitLogon));
    EXPECT_FALSE(item.HasFlag(CBookmark::ExcludeFromDeadLinkCheck));
    EXPECT_EQ(item.Flags, 0x4u);
}

TEST(Bookmark, FirstCommentLine) {
    struct Case {
        QString comment, expected;
    };
    // A line ends at "\r\n", "\n" or "\r", and a comment that starts with a line break gives an
    // empty first line.
    const Case cases[] = {
        {"", ""},      {"one line", "one line"}, {"first\r\nsecond", "first"}, {"a\nb", "a"},
        {"a\rb", "a"}, {"\nstarts empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment.toStdString());
        CBookmark item;
        item.Comment = c.comment;
        EXPECT_EQ(item.FirstCommentLine(), c.expected);
    }
}

TEST(Bookmark, FolderPathAndTagsText) {
    Model m;
    CFolder* a = AddSubfolder(m.root, "A");
    CFolder* b = AddSubfolder(a, "B");
    auto* deep = new CBookmark("http://deep/", "deep");
    b->AddBookmark(deep);
    auto* top = new CBookmark("http://top/", "top");
    m.root->AddBookmark(top);
    CBookmark loose;
    // The path is made of the folder names from the root down to the bookmark's folder. A bookmark
    // with no parent gives an empty path.
    EXPECT_EQ(deep->FolderPath(), "Bookmarks/A/B");
    EXPECT_EQ(top->FolderPath(), "Bookmarks");
    EXPECT_EQ(loose.FolderPath(), "");

    TableTagNames names;
    names.names = {{1, "Art"}, {2, "News"}, {3, "Tools"}};
    CTags tags(&names);
    tags.Ids = {3, 1, 99, 3};
    // Assign copies the tag manager as well as the ids, as the next checks show.
    deep->Tags.Assign(tags);
    // Names are joined by spaces in id order, repeats included, and 99 has no name, so it is
    // skipped.
    EXPECT_EQ(deep->TagsText(), "Tools Art Tools"); // unknown ids contribute nothing
    EXPECT_EQ(deep->Tags.Manager, &names);
    EXPECT_TRUE(deep->Tags.Equals(tags));
    // RemoveId removes every occurrence of the id, so {3, 1, 99, 3} becomes {1, 99}, and a second
    // call returns false.
    EXPECT_TRUE(deep->Tags.RemoveId(3));
    EXPECT_FALSE(deep->Tags.RemoveId(3));
    EXPECT_EQ(deep->Tags.Ids, (QList<qint32>{1, 99}));
    EXPECT_FALSE(deep->Tags.Equals(tags));
    EXPECT_EQ(CBookmark().TagsText(), "");
}

TEST(Bookmark, NewTagSetsTakeTheDocumentManager) {
    TableTagNames names;
    names.names = {{5, "Music"}};
    // The document manager is taken when the bookmark is made. Resetting it afterwards leaves this
    // bookmark's manager as it was, while bookmarks made later get null.
    CTags::SetDocumentManager(&names);
    CBookmark item;
    CTags::SetDocumentManager(nullptr);
    item.Tags.Add(5);
    EXPECT_EQ(item.TagsText(), "Music");
    EXPECT_EQ(CBookmark().Tags.Manager, nullptr);
}

TEST(Bookmark, UrlScheme) {
    struct Case {
        const char* url;
        int scheme;
    };
    // Matching is case-insensitive. Text with no scheme is completed by a guess first, and empty
    // text or a scheme the library does not know gives -1.
    const Case cases[] = {
        {"javascript:alert(1)", 9},
        {"JavaScript:void(0)", 9},
        {"JAVASCRIPT:x", 9},
        {"http://example.com/", 3},
        {"HTTPS://example.com/a?b", 4},
        {"ftp://ftp.example.com/file", 1},
        {"file:///home/user/doc.pdf", 5},
        {"mailto:someone@example.com", 7},
        {"news:comp.lang.c", 6},
        {"gopher://old.example/", 2},
        {"vbscript:msgbox", 10},
        {"res://shell32.dll/1", 11},
        {"www.example.com", 3},      // completed with a guessed scheme
        {"ftp.example.com/pub", 1},  // guessed ftp
        {"/home/user/notes.txt", 5}, // a path becomes a file URL
        {"C:\\Documents\\a.doc", 5}, // so does a drive path
        {"about:blank", -1},         // a scheme the library does not know
        {"foo://bar", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        CBookmark item(QString::fromUtf8(c.url));
        EXPECT_EQ(item.UrlScheme(), c.scheme);
    }
}

TEST(Bookmark, ExpandCodes) {
    Model m;
    CFolder* a = AddSubfolder(m.root, "A");
    auto* item = new CBookmark("http://example.com/", "Example");
    a->AddBookmark(item);
    item->Comment = "first line\nsecond line";
    item->Visits = 42;
    item->Rating = 7;
    item->Keyword = "kw";
    item->Description = "A description";
    item->LastVisit = COleDateTime(2023, 6, 1, 12, 0, 0);
    item->DateAdded = COleDateTime(2021, 2, 3, 4, 5, 6);
    TableTagNames names;
    names.names = {{1, "Art"}, {2, "News"}};
    item->Tags.Manager = &names;
    item->Tags.Ids = {2, 1};
    // Expand takes "now" as a parameter, so the day count of %13 can be checked.
    const COleDateTime now = COleDateTime(2023, 6, 11, 18, 0, 0); // 10.25 days later

    struct Case {
        const char* pattern;
        QString expected;
    };
    // "%" followed by digits selects a code, and all the digits are read, leading zeros included.
    // "%%" gives a single "%". A "%" with no digits gives nothing, and codes outside 1 to 25 give
    // nothing.
    const Case cases[] = {
        {"%1 (%5)", "Example (7)"},
        {"100%%", "100%"},
        {"%%1", "%1"},
        {"%1", "Example"},
        {"%2", "http://example.com/"},
        {"%3", "first line"},
        {"%4 visits", "42 visits"},
        {"%12", "2023"},
        {"%13", "10"},
        {"%013", "10"}, // leading zeros are digits of the number
        {"%20", "2021"},
        {"%21", "Bookmarks/A"},
        {"%22", "A"},
        {"%23", "News Art"},
        {"%24", "kw"},
        {"%25", "A description"},
        {"[%99]", "[]"}, // selects nothing
        {"[%0]", "[]"},
        {"[%26]", "[]"},
        {"a%x", "ax"},         // no digits: nothing, the next character is text
        {"%1%2", "Example%2"}, // the character after the digits is ordinary text
        {"end%", "end"},
        {"%21  >  %2  %3", "Bookmarks/A  >  http://example.com/  first line"}, // info bar
        {"%1\r\n%2\r\n\r\n", "Example\r\nhttp://example.com/\r\n\r\n"},        // printing
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(item->Expand(QString::fromUtf8(c.pattern), now), c.expected);
    }
    // The seven date formats of codes 6..12 and 14..20 give something for a set date.
    for (int code = 6; code <= 20; ++code) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(item->Expand(QStringLiteral("%%1").arg(code), now).isEmpty());
    }
    // These three lines show codes mapped to Format strings: %6 is LastVisit with %x, %15 is
    // DateAdded with %X, and %9 is LastVisit with %A.
    EXPECT_EQ(item->Expand("%6", now), item->LastVisit.Format("%x"));
    EXPECT_EQ(item->Expand("%15", now), item->DateAdded.Format("%X"));
    EXPECT_EQ(item->Expand("%9", now), item->LastVisit.Format("%A"));
}

TEST(Bookmark, ExpandDatesThatAreNotSet) {
    CBookmark item("u", "n");
    // Resetting DateAdded leaves it unset, like LastVisit, so every date code gives nothing.
    item.DateAdded = COleDateTime();
    const COleDateTime now(2023, 6, 11, 18, 0, 0);
    for (int code = 6; code <= 20; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(item.Expand(QStringLiteral("<%%1>").arg(code), now), "<>");
    }
    // Folder path, folder name and tags are empty for a bookmark with no folder and no tags.
    EXPECT_EQ(item.Expand("%21|%22|%23", now), "||");
}

TEST(Bookmark, ExpandDaysSinceLastVisitRoundsByHalfASecond) {
    const COleDateTime now(2023, 6, 11, 12, 0, 0);
    const double second = 1.0 / 86400.0;
    struct Case {
        double daysBefore;
        QString expected;
    };
    // Half a second is added to the size of the difference, and the result is cut toward zero. So
    // 3 days minus 0.4 s counts as 3, but minus 0.6 s counts as 2. In the future, -1.5 gives -1
    // and -(2 minus 0.4 s) gives -2.
    const Case cases[] = {
        {3.4, "3"},
        {3.0 - 0.4 * second, "3"}, // within half a second of three days
        {3.0 - 0.6 * second, "2"},
        {0.2, "0"},
        {-1.5, "-1"}, // a visit in the future counts negative
        {-(2.0 - 0.4 * second), "-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.daysBefore);
        CBookmark item;
        item.LastVisit = now.AddDays(-c.daysBefore);
        EXPECT_EQ(item.Expand("%13", now), c.expected);
    }
}

TEST(Bookmark, ColumnComparisons) {
    Model m;
    CFolder* alpha = AddSubfolder(m.root, "alpha");
    CFolder* beta = AddSubfolder(m.root, "Beta");
    TableTagNames names;
    names.names = {{1, "art"}, {2, "Zoo"}};

    struct Case {
        int column;
        void (*setA)(CBookmark&);
        void (*setB)(CBookmark&);
    };
    // In every case a sorts before b.
    const Case cases[] = {
        {0, [](CBookmark& i) { i.Name = "apple"; }, [](CBookmark& i) { i.Name = "Banana"; }},
        {1, [](CBookmark& i) { i.InitUrl("http://a"); },
         [](CBookmark& i) { i.InitUrl("HTTP://B"); }},
        {2, [](CBookmark& i) { i.Comment = "same\na"; },
         [](CBookmark& i) { i.Comment = "SAME\nb"; }},
        {3, [](CBookmark& i) { i.Visits = 2; }, [](CBookmark& i) { i.Visits = 10; }},
        {4, [](CBookmark& i) { i.LastVisit = COleDateTime(-1.0); },
         [](CBookmark& i) { i.LastVisit = COleDateTime(-1.25); }},
        {5, [](CBookmark& i) { i.Rating = 2; }, [](CBookmark& i) { i.Rating = 10; }},
        {6, [](CBookmark& i) { i.DateAdded = COleDateTime(100.75); },
         [](CBookmark& i) { i.DateAdded = COleDateTime(200.5); }},
        {7, [](CBookmark& i) { i.Highlight = 2; }, [](CBookmark& i) { i.Highlight = 10; }},
        {8, [](CBookmark& i) { i.CustomOrder = -1; }, [](CBookmark& i) { i.CustomOrder = 0; }},
        {9, nullptr, nullptr},
        {10, [](CBookmark& i) { i.Tags.Ids = {1}; }, [](CBookmark& i) { i.Tags.Ids = {2}; }},
        {11, [](CBookmark& i) { i.Notes = "a"; }, [](CBookmark& i) { i.Notes = "B"; }},
        {12, [](CBookmark& i) { i.Keyword = "kw1"; }, [](CBookmark& i) { i.Keyword = "KW2"; }},
        {13, [](CBookmark& i) { i.Description = "alpha"; },
         [](CBookmark& i) { i.Description = "BETA"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        auto* a = new CBookmark("http://same", "same");
        auto* b = new CBookmark("http://same", "same");
        // The shared fields are made equal so that only the column under test can decide the
        // order.
        a->Tags.Manager = b->Tags.Manager = &names;
        a->DateAdded = b->DateAdded = COleDateTime(5.0);
        if (c.setA) {
            c.setA(*a);
            c.setB(*b);
            m.root->AddBookmark(a);
            m.root->AddBookmark(b);
        } else {
            alpha->AddBookmark(a);
            beta->AddBookmark(b);
        }
        BookmarkCompareFunc up = CBookmark::CompareFunc(c.column, true);
        BookmarkCompareFunc down = CBookmark::CompareFunc(c.column, false);
        ASSERT_NE(up, nullptr);
        EXPECT_LT(up(a, b), 0);
        EXPECT_GT(up(b, a), 0);
        EXPECT_EQ(up(a, a), 0);
        EXPECT_GT(down(a, b), 0);
        EXPECT_LT(down(b, a), 0);
        int column = -1;
        bool ascending = true;
        // IdentifyCompareFunc gets back the column and the direction from a function pointer that
        // CompareFunc returned.
        EXPECT_TRUE(CBookmark::IdentifyCompareFunc(down, column, ascending));
        EXPECT_EQ(column, c.column);
        EXPECT_FALSE(ascending);
    }
    // Only columns 0 to 13 have a comparator.
    EXPECT_EQ(CBookmark::CompareFunc(14, true), nullptr);
    EXPECT_EQ(CBookmark::CompareFunc(-1, true), nullptr);
}

TEST(Bookmark, TextComparisonIgnoresCaseAndFollowsTheLocale) {
    EXPECT_EQ(CBookmark::CompareText("ABC", "abc"), 0);
    EXPECT_EQ(CBookmark::CompareText("", ""), 0);
    EXPECT_LT(CBookmark::CompareText("", "a"), 0);
    // Comparison follows the locale's collation with case ignored, not character codes.
    EXPECT_LT(CBookmark::CompareText("a", "B"), 0);        // not by character code
    EXPECT_GT(CBookmark::CompareText("zeta", "Ärger"), 0); // Ä sorts with A
    EXPECT_LT(CBookmark::CompareText("eagle", "éclair"), 0);
    EXPECT_LT(CBookmark::CompareText("éclair", "fig"), 0);
}

TEST(Bookmark, HighlightOrdersById) {
    CBookmark a, b;
    a.Highlight = 2;
    b.Highlight = 10;
    // Highlight ids compare as numbers, so 2 comes before 10.
    EXPECT_LT(CBookmark::Compare(BookmarkColumn::Highlight, &a, &b), 0);
}

TEST(Bookmark, SetUrlKeepsTheIndexRight) {
    Model m;
    auto* item = new CBookmark("http://Example.com/", "x");
    m.root->AddBookmark(item);
    const quint64 generation = m.index.Generation();
    // Setting the same text leaves the index alone, so its generation does not change.
    item->SetUrl("http://Example.com/"); // same text: nothing happens
    EXPECT_EQ(m.index.Generation(), generation);

    // Index keys are case-sensitive: the old key is removed, and the new key holds only this
    // bookmark.
    item->SetUrl("http://example.com/"); // differs only in case: a different key
    EXPECT_EQ(m.index.Lookup("http://Example.com/"), nullptr);
    ASSERT_NE(m.index.Lookup("http://example.com/"), nullptr);
    EXPECT_EQ(*m.index.Lookup("http://example.com/"), CBookmarkUrls::Array{item});
    EXPECT_TRUE(m.IndexMatchesTree());

    CBookmark loose("a");
    // A bookmark outside any folder updates only its own URL.
    loose.SetUrl("b"); // no folder: no index to keep
    EXPECT_EQ(loose.Url(), "b");
    EXPECT_EQ(m.index.Lookup("b"), nullptr);
}
