/*
 * Builds bookmark documents and the bytes of older file layouts for the document tests. Small
 * helpers read and write whole files and link new folders and bookmarks into a tree by setting
 * `Parent` and appending to the parent's lists. `SetEveryField` and `FillFullDocument` give every
 * field a non-default value, so a lost field shows up after a round trip. `OldRegistry` supplies
 * writers for chosen class versions, and `OldArchive` uses them to write a document as an older
 * content version. `HeaderVersion3File` then wraps such an archive in the version 3 file header.
 */
#pragma once

#include "store/BookmarkDocument.h"
#include "store/ModelArchive.h"
#include "store/SavedSearch.h"
#include "store/TagItem.h"
#include "store/archive/BookmarkFile.h"

#include <QFile>

#include <zlib.h>

// Building documents and files of every layout for the document tests.
namespace doctest {

// A missing file and an empty file both give empty bytes.
inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and every byte was written. `Truncate` drops any longer earlier
// content.
inline bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Links by setting `Parent` and appending to `Bookmarks` directly, not through the folder's own
// add method used in `ModelFixture.h`.
inline CBookmark* AddBookmark(CFolder* folder, const QString& name, const QString& url) {
    auto* b = new CBookmark(url, name);
    b->Parent = folder;
    folder->Bookmarks.append(b);
    return b;
}

inline CFolder* AddFolder(CFolder* parent, const QString& name) {
    auto* f = new CFolder(name);
    f->Parent = parent;
    parent->Folders.append(f);
    return f;
}

// A bookmark with every field set to a value other than its default.
inline void SetEveryField(CBookmark& b, int n) {
    // Name, Description and Notes mix accented, CJK and emoji characters. The emoji needs a
    // surrogate pair in UTF-16, so both byte and code-unit counts are exercised.
    b.Name = QStringLiteral("Bookmark %1 \u00e9\u4e2d\U0001F600").arg(n);
    b.InitUrl(QStringLiteral("https://example.org/%1?q=\u00fc").arg(n));
    b.Description = QStringLiteral("Wide description \u0416\U0001F680 %1").arg(n);
    // A CRLF inside the comment checks that line breaks are kept as stored.
    b.Comment = QStringLiteral("Line one\r\nLine two %1").arg(n);
    b.Visits = 17 + n;
    b.Rating = 9;
    // The date value has a long fraction and is shifted by n days, so each bookmark's date
    // differs.
    b.DateAdded = COleDateTime(45123.123456789012 + n);
    // `LastVisit` and `CheckDate` pair a value with the invalid or null status, so the status must
    // be kept apart from the number.
    b.LastVisit = COleDateTime(45200.5, COleDateTime::invalid);
    b.Highlight = 3;
    b.CustomOrder = 42 + n;
    b.UserName = QStringLiteral("user\u00df");
    b.PasswordData = QByteArray::fromHex("0011223344556677");
    b.CustomTextData = QByteArray::fromHex("8899aabbccddeeff");
    b.Security = 2;
    b.Flags = 0x7;
    b.TabCount = 4;
    // Tag ids are unsorted and hold a duplicate.
    b.Tags.Ids = {3, 1, 3};
    b.Browser = 8;
    b.CheckScore = -12;
    b.CheckDate = COleDateTime(-1.25, COleDateTime::null);
    b.Notes = QStringLiteral("Notes \u2603 %1").arg(n);
    b.Keyword = QStringLiteral("k\u00e9y%1").arg(n);
}

// A document with every kind of content: two levels of folders, a full Deleted Bookmarks
// folder, current and preselected folders, custom highlights, tags, a saved search limited to
// a folder, a master password digest and a sort of the results folder.
inline void FillFullDocument(CBookmarkDocument& doc) {
    // `first()` below relies on `NewFile` leaving at least one folder under the first root.
    doc.NewFile();
    CFolder* root = doc.FirstRoot();
    CFolder* mine = root->Folders.first();
    mine->Comment = QStringLiteral("Folder comment \u00e4");
    mine->Highlight = 2;
    mine->CustomPosition = 5;
    mine->SortColumn = 6;
    mine->SortAscending = false;
    mine->Expanded = false;
    CFolder* deep = AddFolder(mine, QStringLiteral("Deep \u65e5\u672c"));
    AddFolder(root, QStringLiteral("Second"));
    for (int i = 0; i < 3; ++i)
        SetEveryField(*AddBookmark(i == 1 ? deep : mine, QString(), QString()), i);
    // Numbers 9 and 10 keep the trash bookmarks' values apart from those in the tree.
    SetEveryField(*AddBookmark(&doc.Trash(), QString(), QString()), 9);
    CFolder* trashSub = AddFolder(&doc.Trash(), QStringLiteral("Deleted folder"));
    SetEveryField(*AddBookmark(trashSub, QString(), QString()), 10);
    doc.Trash().Comment = QStringLiteral("trash comment");
    // Current and preselected are different folders, so each reference must survive on its own.
    doc.SetCurrentFolder(deep);
    doc.SetPreselectedFolder(mine);
    doc.SearchResults().SortColumn = 4;
    doc.SearchResults().SortAscending = false;
    auto style = std::make_unique<CHighlightItem>(QStringLiteral("Custom \u00c5"));
    style->SetTextColor(0x123456);
    style->SetBackColor(0x00abcdef);
    style->SetFontFace(QStringLiteral("DejaVu Sans"));
    style->Style = CHighlightItem::Bold | CHighlightItem::Strikeout;
    doc.Highlights().AddHighlight(std::move(style));
    doc.Tags().CreateTag(QStringLiteral("\u00dcber"));
    CFindCriteria finder;
    finder.FindFlags = 0x30324D7;
    finder.Text = QStringLiteral("find \u00e9");
    // The saved search points at `deep`, so writing it needs an object reference into the folder
    // tree.
    finder.Folder = deep;
    finder.StartOver = false;
    finder.RatingMin = 2;
    finder.RatingMax = 7;
    finder.VisitsMin = 1;
    finder.VisitsMax = 99;
    finder.AddedFrom = COleDateTime(44000.25);
    finder.AddedTo = COleDateTime(44001.75);
    // `VisitedFrom` has null status while the other three bounds are valid dates.
    finder.VisitedFrom = COleDateTime(0.0, COleDateTime::null);
    finder.VisitedTo = COleDateTime(45000.0);
    auto search = std::make_unique<CSavedSearchItem>(QStringLiteral("Saved \u00f8"), finder);
    search->Id = 7;
    doc.SavedSearches().AddSavedSearch(std::move(search));
    doc.SetMasterDigest(CDigest::OfPassword(QStringLiteral("secret")));
}

// Class versions (and the highlight record version) of an old file.
struct OldLayout {
    quint16 Bookmark = 11;
    quint16 Folder = 3;
    quint16 Tag = 2;
    quint16 Highlight = 2;
    quint16 SavedSearch = 2;
    // Used only when `Highlight` is not 1. Value 2 writes the current highlight record, and any
    // other value is written as the first byte of a record built by hand.
    quint8 HighlightRecord = 2;
};

// Registers writers for folders, bookmarks, tags, highlights and saved searches under the versions
// in `L`. Every read function is empty, so the registry serves writing only.
inline CArchiveClassRegistry OldRegistry(const OldLayout& L) {
    using namespace ModelArchive;
    CArchiveClassRegistry r;
    auto noRead = [](CArchiveReader&, auto&) {};
    // Each lambda captures `L` by value, so the writers stay usable after the caller's `OldLayout`
    // is gone.
    r.Register<CFolder>(
        "CRodoRuveFolder", L.Folder,
        [L](CArchiveWriter& ar, const CFolder& f) {
            // Folder version 0 writes an empty record, versions 1 and 2 the old field layout,
            // later versions the current one. Bookmarks then subfolders follow.
            if (L.Folder == 0)
                return;
            if (L.Folder == 1 || L.Folder == 2)
                Records::WriteOldFolderFields(ar, ToFields(f));
            else
                Records::WriteFolderFields(ar, ToFields(f));
            ar.WriteObjectArray(f.Bookmarks);
            ar.WriteObjectArray(f.Folders);
        },
        [](CArchiveReader&, CFolder&) {});
    r.Register<CBookmark>(
        "CRodoRuveItem", L.Bookmark,
        [L](CArchiveWriter& ar, const CBookmark& b) {
            Records::WriteBookmarkVersion(ar, L.Bookmark, ToRecord(b));
        },
        [](CArchiveReader&, CBookmark&) {});
    r.Register<CTagItem>(
        "CTagItem", L.Tag,
        [L](CArchiveWriter& ar, const CTagItem& t) {
            // Version 1 tags hold only the id and the name as wide text.
            if (L.Tag == 1) {
                ar.WriteInt(t.Id);
                ar.WriteWideText(t.Name);
            } else {
                Records::WriteTag(ar, {t.Id, t.Name});
            }
        },
        [](CArchiveReader&, CTagItem&) {});
    r.Register<CHighlightItem>(
        "CHighlightItem", L.Highlight,
        [L](CArchiveWriter& ar, const CHighlightItem& h) {
            const Records::CHighlightRecord rec = ToRecord(h);
            // Version 1 writes id, wide name, background, text colour, both flag words and the
            // wide font name, with no record version byte.
            if (L.Highlight == 1) {
                ar.WriteInt(rec.Id);
                ar.WriteWideText(rec.Name);
                ar.WriteInt(rec.Background);
                ar.WriteInt(rec.Text);
                ar.WriteInt(rec.SetFlags);
                ar.WriteInt(rec.StyleFlags);
                ar.WriteWideText(rec.FontName);
                return;
            }
            if (L.HighlightRecord == 2) {
                Records::WriteHighlight(ar, rec);
                return;
            }
            // Any record version other than 2 starts with that number as a byte, then writes the
            // numbers before the name and font, both as UTF-8 text.
            ar.WriteByte(L.HighlightRecord);
            ar.WriteInt(rec.Id);
            ar.WriteInt(rec.Background);
            ar.WriteInt(rec.Text);
            ar.WriteInt(rec.SetFlags);
            ar.WriteInt(rec.StyleFlags);
            ar.WriteText(rec.Name);
            ar.WriteText(rec.FontName);
        },
        [](CArchiveReader&, CHighlightItem&) {});
    r.Register<CSavedSearchItem>(
        "CSavedSearchItem", L.SavedSearch,
        [L](CArchiveWriter& ar, const CSavedSearchItem& s) {
            // Version 1 saved searches write fields by hand, with the folder as an object
            // reference.
            if (L.SavedSearch == 1) {
                ar.WriteInt(s.Id);
                ar.WriteWideText(s.Name);
                ar.WriteWideText(s.Finder.Text);
                ar.WriteInt(qint32(s.Finder.FindFlags));
                ar.WriteObject(s.Finder.Folder);
                return;
            }
            Records::CSavedSearchRecord<CFolder> rec;
            rec.Id = s.Id;
            rec.Name = s.Name;
            rec.Criteria = ToCriteria(s.Finder);
            Records::WriteSavedSearch(ar, rec);
        },
        [](CArchiveReader&, CSavedSearchItem&) {});
    (void)noRead;
    return r;
}

// The document record of an older content version in the given class layout.
inline QByteArray OldArchive(const CBookmarkDocument& doc, qint32 contentVersion,
                             const OldLayout& layout = {}) {
    // The body goes out in a fixed order: current folder, content version, results sort, three
    // zero ints, three empty texts, roots, preselected folder, then sections added by version.
    // Highlights come from 2, master password from 3, trash from 4, tags from 8 and saved searches
    // from 11. For example, version 5 writes highlights, password and trash in the old field
    // layout, but no tags or searches.
    const CArchiveClassRegistry registry = OldRegistry(layout);
    CArchiveWriter ar(registry);
    // The current folder is written in full first, so it reappears as a back-reference when the
    // roots are written.
    ar.WriteObject(doc.CurrentFolder());
    ar.WriteInt(contentVersion);
    ar.WriteInt(Records::EncodeResultsSort(doc.SearchResults().SortColumn,
                                           doc.SearchResults().SortAscending));
    for (int i = 0; i < 3; ++i)
        ar.WriteInt(0);
    for (int i = 0; i < 3; ++i)
        ar.WriteText(QString());
    ar.WriteObjectArray(doc.Roots());
    ar.WriteObject(doc.PreselectedFolder());
    if (contentVersion >= 2) {
        // The highlights are gathered into a list so they go out as one object array.
        QList<CHighlightItem*> styles;
        for (int i = 0; i < doc.Highlights().Count(); ++i)
            styles.append(doc.Highlights().At(i));
        ar.WriteObjectArray(styles);
    }
    if (contentVersion >= 3) {
        Records::CMasterPasswordRecord master;
        master.Digest = doc.MasterDigest().Words;
        Records::WriteMasterPassword(ar, master);
    }
    if (contentVersion >= 4) {
        const Records::CFolderFields fields = ModelArchive::ToFields(doc.Trash());
        // The trash switches to the current field layout from content version 16.
        if (contentVersion <= 15)
            Records::WriteOldFolderFields(ar, fields);
        else
            Records::WriteFolderFields(ar, fields);
        ar.WriteObjectArray(doc.Trash().Bookmarks);
        ar.WriteObjectArray(doc.Trash().Folders);
    }
    if (contentVersion >= 8) {
        QList<CTagItem*> tags;
        for (CTagItem* t : doc.Tags().Tags())
            tags.append(t);
        Records::WriteTagManager(ar, tags);
    }
    if (contentVersion >= 11)
        Records::WriteSavedSearchManager(ar, doc.SavedSearches().SavedSearches());
    return ar.TakeData();
}

// A file of header version 3: no content version field, body at offset 29.
inline QByteArray HeaderVersion3File(const QByteArray& archive) {
    // The header is signature, version byte 3, 16 zero bytes and the uncompressed archive size as
    // 4 little-endian bytes, then the archive compressed at level 6. For example, a size of 300
    // (0x12C) is written as 2C 01 00 00.
    QByteArray file(BookmarkFile::Signature, BookmarkFile::SignatureSize);
    file.append(char(3));
    file.append(QByteArray(16, '\0'));
    const quint32 n = quint32(archive.size());
    for (int i = 0; i < 4; ++i)
        file.append(char((n >> (8 * i)) & 0xFF));
    file.append(BookmarkFile::Compress(archive, 6));
    return file;
}

} // namespace doctest
