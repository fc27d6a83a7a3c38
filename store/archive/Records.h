#pragma once

#include "store/archive/Archive.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

// The records of the bookmark file as plain structs, with the field order of every version
// that the reader accepts. The model classes copy their fields from and into these records.
//
// Objects inside a record (a folder's bookmarks and subfolders, the objects of the managers,
// the folder a search looks in) are read with the archive's object table and stay owned by the
// reader: whoever moves them into the model adopts them (CArchiveReader::Adopt). The class
// types are template parameters so that any registered class can stand in.
namespace Records {

// Class names and versions written.
inline constexpr char FolderClass[] = "CRodoRuveFolder";
inline constexpr char BookmarkClass[] = "CRodoRuveItem";
inline constexpr char TagClass[] = "CTagItem";
inline constexpr char HighlightClass[] = "CHighlightItem";
inline constexpr char SavedSearchClass[] = "CSavedSearchItem";
constexpr quint16 FolderVersion = 3;
constexpr quint16 BookmarkVersion = 11;
constexpr quint16 TagVersion = 2;
constexpr quint16 HighlightVersion = 2;
constexpr quint16 SavedSearchVersion = 2;

// The stored class versions each class reads.
bool FolderAccepts(quint32 version);      // any
bool BookmarkAccepts(quint32 version);    // any (above 11 read as 11)
bool TagAccepts(quint32 version);         // 1 and 2
bool HighlightAccepts(quint32 version);   // 1 and 2
bool SavedSearchAccepts(quint32 version); // 1 and 2

// ---------------------------------------------------------------------------------------------
// Bookmark ("CRodoRuveItem", class version 11)

struct CBookmarkRecord {
    QString Name;
    QString Url;
    QString Comment;
    QString Notes;
    qint32 Visits = 0;
    qint32 Rating = 0;
    CArchiveDateTime DateAdded;
    CArchiveDateTime LastVisit;
    qint32 Highlight = 0;
    qint32 CustomOrder = -1;
    qint32 Flags = 0;
    qint32 TabCount = 1;
    qint32 Browser = -1;
    qint32 CheckScore = 0;
    CArchiveDateTime CheckDate;
    qint32 Security = 1;
    QString UserName;
    QByteArray PasswordData;
    QByteArray CustomTextData;
    QList<qint32> Tags;
    QString Keyword;
    QString Description;

    bool operator==(const CBookmarkRecord&) const = default;
};

void WriteBookmark(CArchiveWriter& ar, const CBookmarkRecord& record);
// Reads the fields of the stored class version into the record; fields the version lacks keep
// the values the record had (the defaults of a new bookmark).
void ReadBookmark(CArchiveReader& ar, quint32 storedVersion, CBookmarkRecord& record);
// Writes a record in the layout of an old class version (1 to 11), texts of versions 1 to 7
// in the unmarked ANSI form; for building files of old versions.
void WriteBookmarkVersion(CArchiveWriter& ar, quint32 version, const CBookmarkRecord& record);

// ---------------------------------------------------------------------------------------------
// Folder ("CRodoRuveFolder", class version 3)

struct CFolderFields {
    qint32 Expanded = 0;
    qint32 Highlight = 0;
    qint32 CustomPosition = 0;
    qint32 SortColumn = 0;
    qint32 SortFlags = 0; // bit 0: ascending
    QString Name;
    QString Comment;

    bool SortAscending() const { return SortFlags & 1; }
    bool operator==(const CFolderFields&) const = default;
};

enum class FolderLayout {
    Nothing,     // stored class version 0
    Old,         // stored class version 2; the Deleted Bookmarks folder of content 4..15
    OldVersion1, // stored class version 1: the old layout, then SortAscending is set
    Current,     // stored class version 3 and any other: the record version byte first
};
FolderLayout FolderLayoutFor(quint32 storedVersion);

// The fields before the two object arrays. Returns whether the arrays follow (not for
// FolderLayout::Nothing). For OldVersion1 bit 0 of SortFlags is set after reading.
bool ReadFolderFields(CArchiveReader& ar, FolderLayout layout, CFolderFields& fields);
void WriteFolderFields(CArchiveWriter& ar, const CFolderFields& fields);
// The old layout's fields (for building files of old versions).
void WriteOldFolderFields(CArchiveWriter& ar, const CFolderFields& fields);

template <class Item, class Folder> struct CFolderRecord {
    CFolderFields Fields;
    QList<Item*> Bookmarks; // owned by the reader until adopted
    QList<Folder*> Folders;
};

template <class Item, class Folder>
void WriteFolder(CArchiveWriter& ar, const CFolderFields& fields, const QList<Item*>& bookmarks,
                 const QList<Folder*>& folders) {
    WriteFolderFields(ar, fields);
    ar.WriteObjectArray(bookmarks);
    ar.WriteObjectArray(folders);
}

template <class Item, class Folder>
void ReadFolder(CArchiveReader& ar, FolderLayout layout, CFolderRecord<Item, Folder>& record) {
    if (!ReadFolderFields(ar, layout, record.Fields))
        return;
    record.Bookmarks = ar.ReadObjectArray<Item>();
    record.Folders = ar.ReadObjectArray<Folder>();
}

// ---------------------------------------------------------------------------------------------
// Tag ("CTagItem", class version 2) and the tag manager record

struct CTagRecord {
    qint32 Id = 0;
    QString Name;
    bool operator==(const CTagRecord&) const = default;
};

void WriteTag(CArchiveWriter& ar, const CTagRecord& record);
void ReadTag(CArchiveReader& ar, quint32 storedVersion, CTagRecord& record);

template <class Tag> void WriteTagManager(CArchiveWriter& ar, const QList<Tag*>& tags) {
    ar.WriteInt(1);
    ar.WriteInt(static_cast<qint32>(tags.size()));
    for (const Tag* tag : tags)
        ar.WriteObject(tag);
}

// Reads the tag objects (a record version other than 1 reads nothing more). The caller
// clears the predefined tags first and sets the next free id afterwards.
template <class Tag> QList<Tag*> ReadTagManager(CArchiveReader& ar) {
    QList<Tag*> tags;
    if (ar.ReadInt() != 1)
        return tags;
    const qint32 count = ar.ReadInt();
    for (qint32 i = 0; i < count; ++i)
        tags.append(ar.ReadObject<Tag>());
    return tags;
}

// ---------------------------------------------------------------------------------------------
// Highlight ("CHighlightItem", class version 2); the highlight list is an object array.

struct CHighlightRecord {
    qint32 Id = 0;
    qint32 Background = 0; // COLORREF 0x00BBGGRR
    qint32 Text = 0;       // COLORREF
    qint32 SetFlags = 0;   // 1 text colour, 2 background colour, 4 font name
    qint32 StyleFlags = 0; // 1 bold, 2 italic, 4 underline, 8 strikeout
    QString Name;
    QString FontName;
    bool operator==(const CHighlightRecord&) const = default;
};

void WriteHighlight(CArchiveWriter& ar, const CHighlightRecord& record);
// A record version above 2 throws (a format error).
void ReadHighlight(CArchiveReader& ar, quint32 storedVersion, CHighlightRecord& record);

// ---------------------------------------------------------------------------------------------
// Master password record

struct CMasterPasswordRecord {
    // The digest of the empty password: no master password.
    std::array<quint32, 5> Digest = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    bool operator==(const CMasterPasswordRecord&) const = default;
};

void WriteMasterPassword(CArchiveWriter& ar, const CMasterPasswordRecord& record);
// A record version other than 1 reads nothing more.
void ReadMasterPassword(CArchiveReader& ar, CMasterPasswordRecord& record);

// ---------------------------------------------------------------------------------------------
// Search criteria and saved searches ("CSavedSearchItem", class version 2, record version 3)

template <class Folder> struct CSearchCriteriaRecord {
    qint32 FindFlags = 0;
    bool StartOver = false;
    qint32 MinRating = 0;
    qint32 MaxRating = 0;
    qint32 MinVisits = 0;
    qint32 MaxVisits = 0;
    CArchiveDateTime AddedFrom;
    CArchiveDateTime AddedTo;
    CArchiveDateTime VisitedFrom;
    CArchiveDateTime VisitedTo;
    Folder* SearchFolder = nullptr; // not owned
    QString SearchText;
};

template <class Folder>
void WriteSearchCriteria(CArchiveWriter& ar, const CSearchCriteriaRecord<Folder>& c) {
    ar.WriteByte(1);
    ar.WriteInt(c.FindFlags);
    ar.WriteByte(c.StartOver ? 1 : 0);
    ar.WriteInt(c.MinRating);
    ar.WriteInt(c.MaxRating);
    ar.WriteInt(c.MinVisits);
    ar.WriteInt(c.MaxVisits);
    ar.WriteDateTime(c.AddedFrom);
    ar.WriteDateTime(c.AddedTo);
    ar.WriteDateTime(c.VisitedFrom);
    ar.WriteDateTime(c.VisitedTo);
    ar.WriteObject(c.SearchFolder);
    ar.WriteText(c.SearchText);
}

// A record version byte of 0 reads nothing more.
template <class Folder>
void ReadSearchCriteria(CArchiveReader& ar, CSearchCriteriaRecord<Folder>& c) {
    if (ar.ReadByte() == 0)
        return;
    c.FindFlags = ar.ReadInt();
    c.StartOver = ar.ReadByte() != 0;
    c.MinRating = ar.ReadInt();
    c.MaxRating = ar.ReadInt();
    c.MinVisits = ar.ReadInt();
    c.MaxVisits = ar.ReadInt();
    c.AddedFrom = ar.ReadDateTime();
    c.AddedTo = ar.ReadDateTime();
    c.VisitedFrom = ar.ReadDateTime();
    c.VisitedTo = ar.ReadDateTime();
    c.SearchFolder = ar.ReadObject<Folder>();
    c.SearchText = ar.ReadText();
}

template <class Folder> struct CSavedSearchRecord {
    qint32 Id = 0;
    QString Name;
    CSearchCriteriaRecord<Folder> Criteria;
};

template <class Folder>
void WriteSavedSearch(CArchiveWriter& ar, const CSavedSearchRecord<Folder>& s) {
    ar.WriteByte(3);
    ar.WriteInt(s.Id);
    ar.WriteText(s.Name);
    WriteSearchCriteria(ar, s.Criteria);
}

// Stored class version 1: int id, old text name, old text search text, int find flags, object
// folder. Otherwise the record version byte: 2 gives int id, int find flags, object folder,
// UTF-8 name, UTF-8 search text; 3 gives int id, UTF-8 name and the search criteria; other
// values read nothing more.
template <class Folder>
void ReadSavedSearch(CArchiveReader& ar, quint32 storedVersion, CSavedSearchRecord<Folder>& s) {
    if (storedVersion == 1) {
        s.Id = ar.ReadInt();
        s.Name = ar.ReadWideText();
        s.Criteria.SearchText = ar.ReadWideText();
        s.Criteria.FindFlags = ar.ReadInt();
        s.Criteria.SearchFolder = ar.ReadObject<Folder>();
        return;
    }
    switch (ar.ReadByte()) {
    case 2:
        s.Id = ar.ReadInt();
        s.Criteria.FindFlags = ar.ReadInt();
        s.Criteria.SearchFolder = ar.ReadObject<Folder>();
        s.Name = ar.ReadText();
        s.Criteria.SearchText = ar.ReadText();
        break;
    case 3:
        s.Id = ar.ReadInt();
        s.Name = ar.ReadText();
        ReadSearchCriteria(ar, s.Criteria);
        break;
    default:
        break;
    }
}

template <class Search>
void WriteSavedSearchManager(CArchiveWriter& ar, const QList<Search*>& searches) {
    ar.WriteInt(1);
    ar.WriteInt(static_cast<qint32>(searches.size()));
    for (const Search* search : searches)
        ar.WriteObject(search);
}

// A record version below 1 reads nothing more. The caller removes all saved searches first.
template <class Search> QList<Search*> ReadSavedSearchManager(CArchiveReader& ar) {
    QList<Search*> searches;
    if (ar.ReadInt() < 1)
        return searches;
    const qint32 count = ar.ReadInt();
    for (qint32 i = 0; i < count; ++i)
        searches.append(ar.ReadObject<Search>());
    return searches;
}

// ---------------------------------------------------------------------------------------------
// Document record (content version 17)

// Which rows a document record of content version V holds.
struct DocumentRows {
    static bool HasHighlights(qint32 v) { return v >= 2; }
    static bool HasMasterPassword(qint32 v) { return v >= 3; }
    static bool HasDeletedFolder(qint32 v) { return v >= 4; }
    static bool DeletedFolderIsOld(qint32 v) { return v >= 4 && v <= 15; }
    static bool HasTags(qint32 v) { return v >= 8; }
    static bool HasSavedSearches(qint32 v) { return v >= 11; }
};

// The sort of the Search Results folder in row 3.
qint32 EncodeResultsSort(int sortColumn, bool ascending);
// Whether the row holds a sort (top bit set), and if so the column and direction.
bool DecodeResultsSort(qint32 value, int& sortColumn, bool& ascending);

// Types: a struct naming the classes: Folder, Item, Highlight, Tag, SavedSearch.
template <class Types> struct CDocumentRecord {
    using Folder = typename Types::Folder;
    using Item = typename Types::Item;

    Folder* CurrentFolder = nullptr;
    qint32 ContentVersion = 17;
    qint32 ResultsSort = 0;
    // Row 5: texts that readers ignore; the first keeps the ids of the tree (store/ItemIds.h).
    std::array<QString, 3> Reserved;
    QList<Folder*> Roots;
    Folder* Preselected = nullptr;
    QList<typename Types::Highlight*> Highlights;
    CMasterPasswordRecord MasterPassword;
    CFolderRecord<Item, Folder> Deleted;
    QList<typename Types::Tag*> Tags;
    QList<typename Types::SavedSearch*> SavedSearches;
    // Which of the optional rows the record held.
    bool HasHighlights = false;
    bool HasMasterPassword = false;
    bool HasDeleted = false;
    bool HasTags = false;
    bool HasSavedSearches = false;
};

template <class Types> void WriteDocument(CArchiveWriter& ar, const CDocumentRecord<Types>& d) {
    ar.WriteObject(d.CurrentFolder);
    ar.WriteInt(d.ContentVersion);
    ar.WriteInt(d.ResultsSort);
    for (int i = 0; i < 3; ++i)
        ar.WriteInt(0);
    for (const QString& text : d.Reserved)
        ar.WriteText(text);
    ar.WriteObjectArray(d.Roots);
    ar.WriteObject(d.Preselected);
    ar.WriteObjectArray(d.Highlights);
    WriteMasterPassword(ar, d.MasterPassword);
    WriteFolder(ar, d.Deleted.Fields, d.Deleted.Bookmarks, d.Deleted.Folders);
    WriteTagManager(ar, d.Tags);
    WriteSavedSearchManager(ar, d.SavedSearches);
}

template <class Types> void ReadDocument(CArchiveReader& ar, CDocumentRecord<Types>& d) {
    using Folder = typename Types::Folder;
    d.CurrentFolder = ar.ReadObject<Folder>();
    d.ContentVersion = ar.ReadInt();
    d.ResultsSort = ar.ReadInt();
    for (int i = 0; i < 3; ++i)
        ar.ReadInt();
    for (QString& text : d.Reserved)
        text = ar.ReadText();
    d.Roots = ar.ReadObjectArray<Folder>();
    d.Preselected = ar.ReadObject<Folder>();
    const qint32 v = d.ContentVersion;
    if ((d.HasHighlights = DocumentRows::HasHighlights(v)))
        d.Highlights = ar.ReadObjectArray<typename Types::Highlight>();
    if ((d.HasMasterPassword = DocumentRows::HasMasterPassword(v)))
        ReadMasterPassword(ar, d.MasterPassword);
    if ((d.HasDeleted = DocumentRows::HasDeletedFolder(v)))
        ReadFolder(ar,
                   DocumentRows::DeletedFolderIsOld(v) ? FolderLayout::Old : FolderLayout::Current,
                   d.Deleted);
    if ((d.HasTags = DocumentRows::HasTags(v)))
        d.Tags = ReadTagManager<typename Types::Tag>(ar);
    if ((d.HasSavedSearches = DocumentRows::HasSavedSearches(v)))
        d.SavedSearches = ReadSavedSearchManager<typename Types::SavedSearch>(ar);
}

} // namespace Records
