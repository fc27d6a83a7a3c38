#include "store/archive/Records.h"

#include "store/archive/BookmarkFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Records;

namespace {

// Stand-ins for the model classes, each holding its record.
struct RItem {
    CBookmarkRecord Rec;
};
// Owns its bookmarks and subfolders through raw pointers and deletes them in the destructor.
// Copying is deleted because a copy would delete the same children twice.
struct RFolder {
    CFolderFields Fields;
    QList<RItem*> Bookmarks;
    QList<RFolder*> Folders;
    RFolder() = default;
    explicit RFolder(const QString& name) { Fields.Name = name; }
    RFolder(const RFolder&) = delete;
    RFolder& operator=(const RFolder&) = delete;
    ~RFolder() {
        qDeleteAll(Bookmarks);
        qDeleteAll(Folders);
    }
};
struct RTag {
    CTagRecord Rec;
};
struct RHighlight {
    CHighlightRecord Rec;
};
struct RSearch {
    CSavedSearchRecord<RFolder> Rec;
};
struct Types {
    using Folder = RFolder;
    using Item = RItem;
    using Highlight = RHighlight;
    using Tag = RTag;
    using SavedSearch = RSearch;
};

// The layout comes from the class version stored with the object. Each raw child pointer in the
// record is passed through Adopt, so f, whose destructor deletes them, takes them over from the
// reader.
void ReadFolderObject(CArchiveReader& ar, RFolder& f) {
    CFolderRecord<RItem, RFolder> rec;
    ReadFolder(ar, FolderLayoutFor(ar.StoredClassVersion()), rec);
    f.Fields = rec.Fields;
    for (RItem* item : rec.Bookmarks)
        f.Bookmarks.append(ar.Adopt(item));
    for (RFolder* sub : rec.Folders)
        f.Folders.append(ar.Adopt(sub));
}

CArchiveClassRegistry MakeRegistry() {
    CArchiveClassRegistry r;
    r.Register<RFolder>(
        FolderClass, FolderVersion,
        [](CArchiveWriter& ar, const RFolder& f) {
            WriteFolder(ar, f.Fields, f.Bookmarks, f.Folders);
        },
        ReadFolderObject, FolderAccepts);
    r.Register<RItem>(
        BookmarkClass, BookmarkVersion,
        [](CArchiveWriter& ar, const RItem& i) { WriteBookmark(ar, i.Rec); },
        [](CArchiveReader& ar, RItem& i) { ReadBookmark(ar, ar.StoredClassVersion(), i.Rec); },
        BookmarkAccepts);
    r.Register<RTag>(
        TagClass, TagVersion, [](CArchiveWriter& ar, const RTag& t) { WriteTag(ar, t.Rec); },
        [](CArchiveReader& ar, RTag& t) { ReadTag(ar, ar.StoredClassVersion(), t.Rec); },
        TagAccepts);
    r.Register<RHighlight>(
        HighlightClass, HighlightVersion,
        [](CArchiveWriter& ar, const RHighlight& h) { WriteHighlight(ar, h.Rec); },
        [](CArchiveReader& ar, RHighlight& h) {
            ReadHighlight(ar, ar.StoredClassVersion(), h.Rec);
        },
        HighlightAccepts);
    r.Register<RSearch>(
        SavedSearchClass, SavedSearchVersion,
        [](CArchiveWriter& ar, const RSearch& s) { WriteSavedSearch(ar, s.Rec); },
        [](CArchiveReader& ar, RSearch& s) { ReadSavedSearch(ar, ar.StoredClassVersion(), s.Rec); },
        SavedSearchAccepts);
    return r;
}

// A class tag of the given name and version, as the first object of an archive.
QByteArray ClassTag(const QByteArray& name, quint16 version) {
    // An empty registry is enough because only raw words and bytes are written, never an object.
    const CArchiveClassRegistry none;
    CArchiveWriter w(none);
    // The tag is the 0xFFFF marker, then the class version, then the name length and the name
    // bytes. HeaderlessFileOfAnOldVersion writes the same sequence inline.
    w.WriteWord(0xFFFF);
    w.WriteWord(version);
    w.WriteWord(static_cast<quint16>(name.size()));
    w.WriteRaw(name.constData(), name.size());
    return w.TakeData();
}

// QByteArray::fromHex skips characters that are not hex digits, so the literals below may use
// spaces to group fields.
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Sets every field to a value other than its default, so a round trip that drops or swaps a field
// fails the comparison. The non-ASCII characters in Name, Keyword and Description check which text
// encoding each of those fields uses.
CBookmarkRecord FullBookmark() {
    CBookmarkRecord b;
    b.Name = QStringLiteral("N\u00e4me");
    b.Url = "https://example.com/";
    b.Comment = "comment";
    b.Notes = "notes";
    b.Visits = 12;
    b.Rating = 7;
    b.DateAdded = {0, 45000.5};
    b.LastVisit = {0, 45001.25};
    b.Highlight = 3;
    b.CustomOrder = 4;
    b.Flags = 0x6;
    b.TabCount = 2;
    b.Browser = 5;
    b.CheckScore = 200;
    // The same {2, 0.0} value is what the version 2 case below expects for the last visit its
    // comment calls null.
    b.CheckDate = {2, 0.0};
    b.Security = 2;
    b.UserName = "me";
    b.PasswordData = Hex("0102030405060708");
    b.CustomTextData = Hex("aabbccddeeff0011");
    b.Tags = {3, 9};
    b.Keyword = QStringLiteral("k\u00e9y");
    b.Description = QStringLiteral("d\u00e9sc");
    return b;
}

} // namespace

// Writes with WriteBookmark and reads back as version 11, the newest layout the version rules
// below tell apart. AtEnd checks that reader and writer agree on the length as well as on the
// values.
TEST(ArchiveRecords, BookmarkRoundTripInTheCurrentLayout) {
    const CArchiveClassRegistry registry;
    const CBookmarkRecord b = FullBookmark();
    CArchiveWriter w(registry);
    WriteBookmark(w, b);
    // Name is UTF-8; Keyword and Description are wide texts at the end.
    EXPECT_EQ(w.Data().left(6).toHex(), QByteArray("054ec3a46d65"));
    EXPECT_TRUE(w.Data().endsWith(Hex("fffeff04 6400 e900 7300 6300")));
    CArchiveReader r(registry, w.Data());
    CBookmarkRecord read;
    ReadBookmark(r, 11, read);
    EXPECT_EQ(read, b);
    EXPECT_TRUE(r.AtEnd());
}

// Each case reads bytes laid out by hand for one stored version, so a layout change that a round
// trip would hide still fails here.
TEST(ArchiveRecords, BookmarkVersionsFromHandBuiltBytes) {
    const CArchiveClassRegistry registry;
    // Version 2: ANSI texts, rating on the 0..100 scale.
    const QByteArray v2 = Hex("0141 0175 00"               // name "A", url "u", comment
                              "03000000 4b000000"          // visits 3, rating 75
                              "00000000 0000000010f9e540"  // added 45000.5
                              "02000000 0000000000000000"  // last visit: null
                              "02000000 05000000 01000000" // highlight, custom order, flags
                              "09000000 04000000 07000000" // tab count, browser, check score
                              "00000000 016e 00 00"        // ignored int, notes "n", two ignored
                              "00000000 02e9e8 0200aabb 0000"); // security, user, pw, custom
    // Version 8: UTF-8 texts; flag 0x1 also sets 0x4.
    const QByteArray v8 = Hex("02c3a9 00 00 00"
                              "00000000 07000000"
                              "00000000 0000000000000000"
                              "00000000 0000000000000000"
                              "00000000 ffffffff 01000000"
                              "01000000 03000000 00000000"
                              "00000000 0000000000000000"
                              "02000000 00 0000 0000"
                              "0200 05000000 07000000");
    CBookmarkRecord expected2;
    expected2.Name = "A";
    expected2.Url = "u";
    expected2.Visits = 3;
    // The stored 75 is on the 0..100 scale and becomes 8, which fits dividing by ten and rounding
    // half up.
    expected2.Rating = 8;
    expected2.DateAdded = {0, 45000.5};
    expected2.LastVisit = {2, 0.0};
    expected2.Highlight = 2;
    expected2.CustomOrder = 5;
    expected2.Flags = 1;
    // Tab count and browser are present in the bytes, but this version keeps the defaults 1 and
    // -1, as the version rules table also shows.
    expected2.TabCount = 1;
    expected2.Browser = -1;
    expected2.CheckScore = 7;
    expected2.Notes = "n";
    // Security is read from the bytes here, so it is 0 rather than the default 1 that versions 0
    // and 1 get.
    expected2.Security = 0;
    expected2.UserName = QStringLiteral("\u00e9\u00e8");
    expected2.PasswordData = Hex("aabb");
    CBookmarkRecord expected8;
    expected8.Name = QStringLiteral("\u00e9");
    expected8.Rating = 7;
    // The stored flags value 1 reads as 5, by the rule in the version 8 comment.
    expected8.Flags = 5;
    expected8.Browser = 3;
    expected8.Security = 2;
    expected8.Tags = {5, 7};

    struct Case {
        quint32 version;
        QByteArray data;
        CBookmarkRecord expected;
    } cases[] = {{2, v2, expected2}, {8, v8, expected8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CArchiveReader r(registry, c.data);
        CBookmarkRecord read;
        ReadBookmark(r, c.version, read);
        EXPECT_EQ(read, c.expected);
        EXPECT_TRUE(r.AtEnd());
    }
}

// Writes the full bookmark at each version and reads it back at the same version, checking which
// fields survive. A field a version does not store reads as its default: tab count 1, browser -1,
// empty tags, an empty check date, security 1 and empty texts. Version 0 also leaves rating and
// flags at 0.
TEST(ArchiveRecords, BookmarkVersionRules) {
    const CBookmarkRecord full = FullBookmark();
    struct Case {
        quint32 version;
        qint32 rating, tabCount, browser, flags;
        bool tags, checkDate, security, keyword, description;
    } cases[] = {
        // version, rating, tab count, browser, flags, tags, check date, security, kw, desc
        {0, 0, 1, -1, 0, false, false, false, false, false},
        {1, 1, 1, -1, 0x6, false, false, false, false, false},
        {2, 1, 1, -1, 0x6, false, false, true, false, false},
        {3, 7, 1, -1, 0x6, false, false, true, false, false},
        {4, 7, 2, -1, 0x6, false, false, true, false, false},
        {5, 7, 2, -1, 0x6, true, false, true, false, false},
        {6, 7, 2, 5, 0x6, true, false, true, false, false},
        {7, 7, 2, 5, 0x6, true, true, true, false, false},
        {8, 7, 2, 5, 0x6, true, true, true, false, false},
        {9, 7, 2, 5, 0x6, true, true, true, false, false},
        {10, 7, 2, 5, 0x6, true, true, true, true, false},
        {11, 7, 2, 5, 0x6, true, true, true, true, true},
        {12, 7, 2, 5, 0x6, true, true, true, true, true}, // read as 11
    };
    const CArchiveClassRegistry registry;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CArchiveWriter w(registry);
        // The writer stops at 11, so the version 12 row checks that a newer stored version is read
        // with the version 11 layout.
        WriteBookmarkVersion(w, std::min<quint32>(c.version, 11), full);
        CArchiveReader r(registry, w.Data());
        CBookmarkRecord read;
        ReadBookmark(r, c.version, read);
        EXPECT_TRUE(r.AtEnd());
        // From version 3 on, the rating is kept as written. Versions 1 and 2 return the written 7
        // as 1, the same divide-by-ten rounding as the 75-to-8 case above.
        EXPECT_EQ(read.Rating, c.rating);
        EXPECT_EQ(read.TabCount, c.tabCount);
        EXPECT_EQ(read.Browser, c.browser);
        EXPECT_EQ(read.Flags, c.flags);
        EXPECT_EQ(read.Tags, c.tags ? full.Tags : QList<qint32>{});
        EXPECT_EQ(read.CheckDate, c.checkDate ? full.CheckDate : CArchiveDateTime{});
        EXPECT_EQ(read.Security, c.security ? full.Security : 1);
        EXPECT_EQ(read.Keyword, c.keyword ? full.Keyword : QString());
        EXPECT_EQ(read.Description, c.description ? full.Description : QString());
        // Name and notes survive from version 1 on; version 0 reads both as empty.
        EXPECT_EQ(read.Name, c.version ? full.Name : QString());
        EXPECT_EQ(read.Notes, c.version ? full.Notes : QString());
    }
    // An old rating that would overflow when scaled.
    CArchiveWriter w(registry);
    CBookmarkRecord big;
    big.Rating = std::numeric_limits<qint32>::max();
    // INT_MAX written at version 1 must come back as 214748365, INT_MAX divided by ten and
    // rounded, rather than as a wrapped value.
    WriteBookmarkVersion(w, 1, big);
    CArchiveReader r(registry, w.Data());
    CBookmarkRecord read;
    ReadBookmark(r, 1, read);
    EXPECT_EQ(read.Rating, 214748365);
}

// Reads folders through the registry, so the class version in each class tag picks the layout via
// FolderLayoutFor. From class version 3 on, a record version byte follows the tag and selects the
// layout, as the last two cases show.
TEST(ArchiveRecords, FolderLayouts) {
    const CArchiveClassRegistry registry = MakeRegistry();
    const QByteArray oldFields = Hex("0446 6f6c64" // name "Fold" (ANSI)
                                     "01000000 02000000 03000000 04000000 00000000"
                                     "63000000 0143 00 00"); // ignored, comment "C", two ignored
    // The folder's two object arrays, both empty, which follow the fields in every case except
    // class version 0.
    const QByteArray arrays = Hex("0000 0000");
    struct Case {
        const char* name;
        QByteArray data;
        CFolderFields expected;
    } cases[] = {
        {"class version 2",
         ClassTag(FolderClass, 2) + oldFields + arrays,
         {1, 2, 3, 4, 0, "Fold", "C"}},
        {"class version 1 sets ascending",
         ClassTag(FolderClass, 1) + oldFields + arrays,
         {1, 2, 3, 4, 1, "Fold", "C"}},
        {"class version 0 reads nothing", ClassTag(FolderClass, 0), {}},
        {"record version 2: only the arrays", ClassTag(FolderClass, 3) + Hex("02") + arrays, {}},
        {"class version 9, record version 3",
         ClassTag(FolderClass, 9) +
             Hex("03 01000000 00000000 00000000 05000000 01000000"
                 "02c3a9 00") +
             arrays,
         {1, 0, 0, 5, 1, QStringLiteral("\u00e9"), ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CArchiveReader r(registry, c.data);
        RFolder* f = r.ReadObject<RFolder>();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Fields, c.expected);
        EXPECT_TRUE(r.AtEnd());
    }
}

// Each block reads one object after a hand-made class tag. The blocks check that an old class
// version reads its own layout, that a record version byte can select an empty record, and that a
// rejected record version throws.
TEST(ArchiveRecords, TagHighlightAndSavedSearchVersions) {
    const CArchiveClassRegistry registry = MakeRegistry();
    {
        CArchiveReader r(registry, ClassTag(TagClass, 1) + Hex("07000000 03 776562"));
        EXPECT_EQ(r.ReadObject<RTag>()->Rec, (CTagRecord{7, "web"}));
        EXPECT_TRUE(r.AtEnd());
    }
    {
        // Class version 2 with record version 1 yields a default record, with nothing after the
        // version byte.
        CArchiveReader r(registry, ClassTag(TagClass, 2) + Hex("01"));
        EXPECT_EQ(r.ReadObject<RTag>()->Rec, CTagRecord{});
        EXPECT_TRUE(r.AtEnd());
    }
    {
        // Record version 2 is rejected for tags with CArchiveException even though bytes follow
        // it.
        CArchiveReader r(registry, ClassTag(TagClass, 3) + Hex("02 07000000 00"));
        EXPECT_THROW(r.ReadObject<RTag>(), CArchiveException);
    }
    {
        CArchiveReader r(registry, ClassTag(HighlightClass, 1) +
                                       Hex("04000000 0152 ff000000 00ff0000 03000000 01000000"
                                           "05417269616c"));
        EXPECT_EQ(r.ReadObject<RHighlight>()->Rec,
                  (CHighlightRecord{4, 0xFF, 0xFF00, 3, 1, "R", "Arial"}));
        EXPECT_TRUE(r.AtEnd());
    }
    {
        // A highlight record version of 3 under class version 2 must fail as BadSchema. The try
        // block checks the cause, which EXPECT_THROW cannot.
        CArchiveReader r(registry, ClassTag(HighlightClass, 2) + Hex("03"));
        try {
            r.ReadObject<RHighlight>();
            ADD_FAILURE() << "record version 3 was read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.GetCause(), CArchiveException::Cause::BadSchema);
        }
    }
    {
        // Version 1 refers to a folder; record version 2 refers back to the same folder.
        RFolder folder("F");
        // WriteObject puts the folder's class tag and body in the stream first, so the
        // saved-search bytes appended after it can point back to it.
        CArchiveWriter w(registry);
        w.WriteObject(&folder);
        QByteArray data = w.TakeData();
        data += ClassTag(SavedSearchClass, 1) + Hex("05000000 0141 0162 09000000 0200");
        data += ClassTag(SavedSearchClass, 2) +
                Hex("02 06000000 0a000000 0200 0143 0144"); // id 6, flags 10, folder, C, D
        CArchiveReader r(registry, data);
        RFolder* f = r.ReadObject<RFolder>();
        const RSearch* s1 = r.ReadObject<RSearch>();
        const RSearch* s2 = r.ReadObject<RSearch>();
        EXPECT_EQ(s1->Rec.Id, 5);
        EXPECT_EQ(s1->Rec.Name, "A");
        EXPECT_EQ(s1->Rec.Criteria.SearchText, "b");
        EXPECT_EQ(s1->Rec.Criteria.FindFlags, 9);
        // The reference resolves to the folder instance read above, not to a new object.
        EXPECT_EQ(s1->Rec.Criteria.SearchFolder, f);
        EXPECT_EQ(s2->Rec.Id, 6);
        EXPECT_EQ(s2->Rec.Criteria.FindFlags, 10);
        EXPECT_EQ(s2->Rec.Criteria.SearchFolder, f);
        EXPECT_EQ(s2->Rec.Name, "C");
        EXPECT_EQ(s2->Rec.Criteria.SearchText, "D");
        EXPECT_TRUE(r.AtEnd());
    }
}

// Worked values: column 4 ascending encodes as 0x80010004, with the column in the low word, 0x8000
// in the high word and 1 added there for ascending. Decoding 0x80400007 gives column 7 ascending,
// so 0x0040 in that word also counts as ascending. 0x00010004, lacking the high bit, is refused.
TEST(ArchiveRecords, ResultsSortRow) {
    EXPECT_EQ(static_cast<quint32>(EncodeResultsSort(4, true)), 0x80010004u);
    EXPECT_EQ(static_cast<quint32>(EncodeResultsSort(2, false)), 0x80000002u);
    int column = -1;
    bool ascending = false;
    EXPECT_TRUE(DecodeResultsSort(static_cast<qint32>(0x80400007u), column, ascending));
    EXPECT_EQ(column, 7);
    EXPECT_TRUE(ascending);
    EXPECT_FALSE(DecodeResultsSort(0x00010004, column, ascending));
}

namespace {

// Owns what a document record read from an archive holds.
struct DocumentOwner {
    // Each vector takes ownership of what the reader handed out for one document list.
    std::vector<std::unique_ptr<RFolder>> roots;
    std::vector<std::unique_ptr<RHighlight>> highlights;
    std::vector<std::unique_ptr<RTag>> tags;
    std::vector<std::unique_ptr<RSearch>> searches;
    // Holds the deleted folder by value; its destructor deletes the bookmarks and folders moved or
    // adopted into it.
    RFolder deleted;

    // Roots are adopted first, so a current folder inside the tree is no longer owned by the
    // reader when the Deleted lists are handled, and copy stays null. Only a current folder read
    // as a separate copy is still owned by the reader.
    void Take(CArchiveReader& r, CDocumentRecord<Types>& d) {
        for (RFolder* f : d.Roots)
            roots.emplace_back(r.Adopt(f));
        for (RHighlight* h : d.Highlights)
            highlights.emplace_back(r.Adopt(h));
        for (RTag* t : d.Tags)
            tags.emplace_back(r.Adopt(t));
        for (RSearch* s : d.SavedSearches)
            searches.emplace_back(r.Adopt(s));
        deleted.Fields = d.Deleted.Fields;
        // When the current folder was the Deleted Bookmarks folder, row 1 holds a copy of it
        // that already took the bookmarks row 10 refers to: move them out of the copy.
        RFolder* copy = d.CurrentFolder && r.Owns(d.CurrentFolder) ? d.CurrentFolder : nullptr;
        for (RItem* i : d.Deleted.Bookmarks) {
            // An item the reader no longer owns already belongs to the copy through
            // ReadFolderObject. Moving it out of the copy stops the copy's destructor, run when
            // the reader frees it, from deleting it a second time. Anything else is adopted
            // directly.
            if (!r.Owns(i) && copy && copy->Bookmarks.removeOne(i))
                deleted.Bookmarks.append(i);
            else
                deleted.Bookmarks.append(r.Adopt(i));
        }
        // Subfolders follow the same rule as bookmarks.
        for (RFolder* f : d.Deleted.Folders) {
            if (!r.Owns(f) && copy && copy->Folders.removeOne(f))
                deleted.Folders.append(f);
            else
                deleted.Folders.append(r.Adopt(f));
        }
    }
};

} // namespace

// Writes a document whose current and preselected folder lies inside the root tree, reads it back,
// and checks that every list, reference and the sort value survive. The stack objects are only
// read by the writer, while root owns mine and item.
TEST(ArchiveRecords, DocumentRoundTrip) {
    const CArchiveClassRegistry registry = MakeRegistry();
    RFolder root("Bookmarks");
    RFolder* mine = new RFolder("My Bookmarks");
    root.Folders.append(mine);
    auto* item = new RItem;
    item->Rec = FullBookmark();
    mine->Bookmarks.append(item);
    RHighlight hl;
    hl.Rec = {1, 0xFF, 0, 2, 1, "Red", ""};
    RTag tag;
    tag.Rec = {3, "news"};
    RSearch search;
    search.Rec.Id = 1;
    search.Rec.Name = "s";
    search.Rec.Criteria.SearchFolder = &root;
    search.Rec.Criteria.SearchText = "x";
    search.Rec.Criteria.AddedFrom = {0, 44000.25};

    CDocumentRecord<Types> doc;
    doc.CurrentFolder = mine;
    doc.ResultsSort = EncodeResultsSort(1, true);
    doc.Roots = {&root};
    doc.Preselected = mine;
    doc.Highlights = {&hl};
    doc.Tags = {&tag};
    doc.SavedSearches = {&search};
    doc.Deleted.Fields.Name = "Deleted Bookmarks";
    CArchiveWriter w(registry);
    WriteDocument(w, doc);
    const QByteArray data = w.TakeData();
    // Row 1 holds the current folder in full: the class tag of "CRodoRuveFolder" version 3.
    EXPECT_EQ(data.left(6).toHex(), QByteArray("ffff03000f00"));

    CArchiveReader r(registry, data);
    CDocumentRecord<Types> read;
    ReadDocument(r, read);
    EXPECT_TRUE(r.AtEnd());
    DocumentOwner owner;
    owner.Take(r, read);
    ASSERT_EQ(owner.roots.size(), 1u);
    RFolder* readRoot = owner.roots[0].get();
    EXPECT_EQ(readRoot->Fields.Name, "Bookmarks");
    ASSERT_EQ(readRoot->Folders.size(), 1);
    // The full copy in row 1 and the reference from the roots array resolve to one object. So the
    // current and preselected folders point into the tree, and the reader no longer owns that
    // folder once the roots are adopted.
    EXPECT_EQ(read.CurrentFolder, readRoot->Folders[0]);
    EXPECT_EQ(read.Preselected, readRoot->Folders[0]);
    EXPECT_FALSE(r.Owns(read.CurrentFolder));
    EXPECT_EQ(readRoot->Folders[0]->Bookmarks[0]->Rec, FullBookmark());
    // Content version 17 is stored by WriteDocument; the test never sets it.
    EXPECT_EQ(read.ContentVersion, 17);
    EXPECT_EQ(read.ResultsSort, EncodeResultsSort(1, true));
    EXPECT_EQ(owner.highlights[0]->Rec, hl.Rec);
    EXPECT_EQ(owner.tags[0]->Rec, tag.Rec);
    EXPECT_EQ(owner.searches[0]->Rec.Criteria.SearchFolder, readRoot);
    EXPECT_EQ(owner.searches[0]->Rec.Criteria.AddedFrom, search.Rec.Criteria.AddedFrom);
    EXPECT_EQ(owner.deleted.Fields.Name, "Deleted Bookmarks");
    // No master password was set, so the record reads as its default while HasMasterPassword is
    // still true, because the current layout carries that row.
    EXPECT_EQ(read.MasterPassword, CMasterPasswordRecord{});
    EXPECT_TRUE(read.HasHighlights && read.HasMasterPassword && read.HasDeleted && read.HasTags &&
                read.HasSavedSearches);
}

// build writes a document record by hand, row by row, for one stored version, adding each later
// row only from the version that introduced it. The reader must stop after exactly those rows
// (AtEnd) and leave the Has flags of missing rows false.
TEST(ArchiveRecords, OldDocumentRecordsHoldFewerRows) {
    const CArchiveClassRegistry registry = MakeRegistry();
    RFolder root("Root");
    auto build = [&](qint32 version) {
        CArchiveWriter w(registry);
        // A null current folder, so no full folder copy precedes the rows.
        w.WriteObject<RFolder>(nullptr);
        w.WriteInt(version);
        w.WriteInt(0);
        for (int i = 0; i < 3; ++i)
            w.WriteInt(0);
        for (int i = 0; i < 3; ++i)
            w.WriteAnsiText({});
        w.WriteObjectArray(QList<RFolder*>{&root});
        w.WriteObject<RFolder>(nullptr);
        if (version >= 2)
            w.WriteObjectArray(QList<RHighlight*>{});
        if (version >= 3) {
            // The master password row: an int, then five words that read back into
            // MasterPassword.Digest.
            w.WriteInt(1);
            for (quint32 word : {1u, 2u, 3u, 4u, 5u})
                w.WriteUInt(word);
        }
        // The deleted folder is stored in the old fields layout with two empty arrays, and only
        // for versions 4 through 15. The loop tests no version above 15.
        if (version >= 4 && version <= 15) {
            CFolderFields fields;
            fields.Name = "Trash";
            WriteOldFolderFields(w, fields);
            w.WriteObjectArray(QList<RItem*>{});
            w.WriteObjectArray(QList<RFolder*>{});
        }
        if (version >= 8) {
            w.WriteInt(1);
            w.WriteInt(0);
        }
        if (version >= 11) {
            w.WriteInt(1);
            w.WriteInt(0);
        }
        return w.TakeData();
    };
    // The versions sit at each boundary where a row is added, plus a few in between.
    for (qint32 version : {0, 1, 2, 3, 4, 7, 8, 10, 11, 15}) {
        SCOPED_TRACE(version);
        CArchiveReader r(registry, build(version));
        CDocumentRecord<Types> read;
        ReadDocument(r, read);
        EXPECT_TRUE(r.AtEnd());
        DocumentOwner owner;
        owner.Take(r, read);
        ASSERT_EQ(owner.roots.size(), 1u);
        EXPECT_EQ(owner.roots[0]->Fields.Name, "Root");
        EXPECT_EQ(read.HasMasterPassword, version >= 3);
        if (version >= 3) {
            EXPECT_EQ(read.MasterPassword.Digest, (std::array<quint32, 5>{1, 2, 3, 4, 5}));
        }
        EXPECT_EQ(owner.deleted.Fields.Name, version >= 4 ? "Trash" : "");
        EXPECT_EQ(read.HasTags, version >= 8);
        EXPECT_EQ(read.HasSavedSearches, version >= 11);
    }
}

// The current folder is the deleted folder, which is not in the root tree. So row 1 carries a
// separate copy of it, whose bookmarks the deleted row then refers to.
TEST(ArchiveRecords, CurrentFolderThatIsTheDeletedBookmarksFolder) {
    const CArchiveClassRegistry registry = MakeRegistry();
    RFolder root("Bookmarks");
    RFolder trash("Deleted Bookmarks");
    for (const char* name : {"one", "two"}) {
        auto* item = new RItem;
        item->Rec.Name = name;
        trash.Bookmarks.append(item);
    }
    CDocumentRecord<Types> doc;
    doc.CurrentFolder = &trash;
    doc.Roots = {&root};
    doc.Deleted.Fields = trash.Fields;
    // Deleted shares the bookmark pointers with trash, which still owns them; the writer only
    // reads them.
    doc.Deleted.Bookmarks = trash.Bookmarks;
    CArchiveWriter w(registry);
    WriteDocument(w, doc);

    CArchiveReader r(registry, w.TakeData());
    CDocumentRecord<Types> read;
    ReadDocument(r, read);
    EXPECT_TRUE(r.AtEnd());
    ASSERT_EQ(read.Deleted.Bookmarks.size(), 2);
    // Row 10 refers back to the bookmarks the row 1 copy holds.
    EXPECT_EQ(read.CurrentFolder->Bookmarks, read.Deleted.Bookmarks);
    DocumentOwner owner;
    // Take moves the two bookmarks from the copy into owner.deleted in the order Deleted lists
    // them.
    owner.Take(r, read);
    EXPECT_EQ(owner.deleted.Fields.Name, "Deleted Bookmarks");
    ASSERT_EQ(owner.deleted.Bookmarks.size(), 2);
    EXPECT_EQ(owner.deleted.Bookmarks[1]->Rec.Name, "two");
    EXPECT_TRUE(read.CurrentFolder->Bookmarks.isEmpty());
    EXPECT_TRUE(r.Owns(read.CurrentFolder)); // the copy goes with the reader
}

// Writes a document with every list filled, then reads every shorter prefix and every byte under
// three bit flips. A prefix must fail with CArchiveException; a flip may succeed or fail. Any
// other exception escapes readAll and fails the test.
TEST(ArchiveRecords, DamagedDocumentsFailCleanly) {
    const CArchiveClassRegistry registry = MakeRegistry();
    RFolder root("Bookmarks");
    RFolder* mine = new RFolder("My Bookmarks");
    root.Folders.append(mine);
    for (int i = 0; i < 3; ++i) {
        auto* item = new RItem;
        item->Rec = FullBookmark();
        mine->Bookmarks.append(item);
    }
    RHighlight hl;
    hl.Rec = {1, 0xFF, 0, 2, 1, "Red", "Arial"};
    RTag tag;
    tag.Rec = {3, "news"};
    RSearch search;
    search.Rec.Criteria.SearchFolder = mine;
    CDocumentRecord<Types> doc;
    doc.CurrentFolder = mine;
    doc.Roots = {&root};
    doc.Preselected = mine;
    doc.Highlights = {&hl};
    doc.Tags = {&tag};
    doc.SavedSearches = {&search};
    CArchiveWriter w(registry);
    WriteDocument(w, doc);
    const QByteArray archive = w.TakeData();

    // Only CArchiveException counts as a clean failure. On success the owner adopts everything the
    // read returned, so nothing read is left behind.
    auto readAll = [&](const QByteArray& data) {
        try {
            CArchiveReader r(registry, data);
            CDocumentRecord<Types> read;
            ReadDocument(r, read);
            DocumentOwner owner;
            owner.Take(r, read);
            return true;
        } catch (const CArchiveException&) {
            return false;
        }
    };
    ASSERT_TRUE(readAll(archive));
    // Truncation at any length, from empty up to one byte short, must be detected.
    for (qsizetype n = 0; n < archive.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(readAll(archive.left(n)));
    }
    for (qsizetype i = 0; i < archive.size(); ++i)
        for (unsigned char mask : {0x01, 0x80, 0xFF}) {
            QByteArray damaged = archive;
            damaged[i] = static_cast<char>(damaged[i] ^ mask);
            readAll(damaged); // either result, but no crash, leak or endless loop
        }
}

// Wraps the written archive in a file with BookmarkFile, writes it to a temporary folder, opens it
// again, and reads the document from the archive bytes that OpenFile returns.
TEST(ArchiveRecords, NewDocumentThroughAFileOnDisk) {
    const CArchiveClassRegistry registry = MakeRegistry();
    RFolder root("Bookmarks");
    RFolder* mine = new RFolder("My Bookmarks");
    root.Folders.append(mine);
    CDocumentRecord<Types> doc;
    doc.CurrentFolder = mine;
    doc.Roots = {&root};
    doc.Preselected = mine;
    doc.Deleted.Fields.Name = "Deleted Bookmarks";
    CArchiveWriter w(registry);
    WriteDocument(w, doc);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("new.tsb");
    ASSERT_TRUE(BookmarkFile::WriteFileSafely(path, BookmarkFile::BuildFile(w.Data(), 5)));
    const BookmarkFile::COpenResult opened = BookmarkFile::OpenFile(path, {});
    ASSERT_EQ(opened.Status, BookmarkFile::OpenStatus::Ok);
    EXPECT_EQ(opened.ContentVersion, 17);
    EXPECT_FALSE(opened.Protected);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().mid(9, 16), QByteArray(16, '\0'));

    CArchiveReader r(registry, opened.Archive);
    CDocumentRecord<Types> read;
    ReadDocument(r, read);
    EXPECT_TRUE(r.AtEnd());
    DocumentOwner owner;
    owner.Take(r, read);
    ASSERT_EQ(owner.roots.size(), 1u);
    EXPECT_EQ(owner.roots[0]->Fields.Name, "Bookmarks");
    ASSERT_EQ(owner.roots[0]->Folders.size(), 1);
    EXPECT_EQ(owner.roots[0]->Folders[0]->Fields.Name, "My Bookmarks");
    EXPECT_EQ(read.CurrentFolder, owner.roots[0]->Folders[0]);
    EXPECT_EQ(read.Preselected, owner.roots[0]->Folders[0]);
    EXPECT_EQ(read.ContentVersion, 17);
}

TEST(ArchiveRecords, HeaderlessFileOfAnOldVersion) {
    // Content version 1: a folder of class version 1 with a bookmark of class version 1, all
    // texts in the ANSI code page, no header and no compression.
    const CArchiveClassRegistry registry = MakeRegistry();
    CArchiveWriter w(registry);
    // The same rows as the build lambda of OldDocumentRecordsHoldFewerRows, with 1 as the version.
    w.WriteObject<RFolder>(nullptr);
    w.WriteInt(1);
    w.WriteInt(0);
    for (int i = 0; i < 3; ++i)
        w.WriteInt(0);
    for (int i = 0; i < 3; ++i)
        w.WriteAnsiText({});
    // The roots array is written by hand as a count, then each element as a class tag and body.
    // The tag is inline so that it stores class version 1 instead of the version registered in
    // MakeRegistry.
    w.WriteCount(1);
    const QByteArray folderClass(FolderClass);
    const QByteArray itemClass(BookmarkClass);
    w.WriteWord(0xFFFF);
    w.WriteWord(1);
    w.WriteWord(static_cast<quint16>(folderClass.size()));
    w.WriteRaw(folderClass.constData(), folderClass.size());
    CFolderFields fields;
    fields.Name = QStringLiteral("Caf\u00e9");
    WriteOldFolderFields(w, fields);
    // The folder's bookmark array holds one bookmark of class version 1 in its version 1 layout;
    // the zero count after it is the subfolder array.
    w.WriteCount(1);
    w.WriteWord(0xFFFF);
    w.WriteWord(1);
    w.WriteWord(static_cast<quint16>(itemClass.size()));
    w.WriteRaw(itemClass.constData(), itemClass.size());
    CBookmarkRecord b;
    b.Name = QStringLiteral("\u20ac page");
    b.Url = "http://example.com/";
    b.Rating = 100;
    WriteBookmarkVersion(w, 1, b);
    w.WriteCount(0);
    w.WriteObject<RFolder>(nullptr);

    // OpenBytes accepts the bare archive with no header and reports header and content version 0,
    // although the record inside says 1.
    const BookmarkFile::COpenResult opened = BookmarkFile::OpenBytes(w.Data(), {});
    ASSERT_EQ(opened.Status, BookmarkFile::OpenStatus::Ok);
    EXPECT_EQ(opened.HeaderVersion, 0);
    EXPECT_EQ(opened.ContentVersion, 0);
    CArchiveReader r(registry, opened.Archive);
    CDocumentRecord<Types> read;
    ReadDocument(r, read);
    EXPECT_TRUE(r.AtEnd());
    DocumentOwner owner;
    owner.Take(r, read);
    ASSERT_EQ(owner.roots.size(), 1u);
    RFolder* root = owner.roots[0].get();
    EXPECT_EQ(root->Fields.Name, QStringLiteral("Caf\u00e9"));
    // Class version 1 folders read as sorting ascending, as in the FolderLayouts case.
    EXPECT_TRUE(root->Fields.SortAscending());
    ASSERT_EQ(root->Bookmarks.size(), 1);
    EXPECT_EQ(root->Bookmarks[0]->Rec.Name, QStringLiteral("\u20ac page"));
    // The stored 100 on the old 0..100 scale reads as 10, and browser keeps the -1 default of
    // layouts before 6.
    EXPECT_EQ(root->Bookmarks[0]->Rec.Rating, 10);
    EXPECT_EQ(root->Bookmarks[0]->Rec.Browser, -1);
    // Version 1 comes before the highlight, master password and deleted folder rows, so none of
    // those flags is set.
    EXPECT_FALSE(read.HasHighlights || read.HasMasterPassword || read.HasDeleted);
}
