/*
 * Converts the model objects (bookmarks, folders, highlights, tags, saved searches) to and from
 * the plain records of Records, and registers one write and one read function per class in a
 * single archive registry. Each read function first fills its record from the object being read
 * into, so fields an older stored class version lacks keep that object's defaults. It then lets
 * Records read with the stored version and copies the record back. A folder's children are handed
 * to it through AdoptInto only after its own fields are set. The registry is built lazily on first
 * use and shared afterwards.
 */
#include "store/ModelArchive.h"

#include "store/Bookmark.h"
#include "store/Folder.h"
#include "store/HighlightItem.h"
#include "store/SavedSearch.h"
#include "store/TagItem.h"

namespace ModelArchive {

// Status is stored as its integer value and Value as the raw date number, so FromArchive restores
// both.
CArchiveDateTime ToArchive(const COleDateTime& date) {
    CArchiveDateTime d;
    d.Status = static_cast<qint32>(date.GetStatus());
    d.Value = date.GetValue();
    return d;
}

// Value is passed through unchanged whatever the status, so a null or invalid date keeps its
// stored number.
COleDateTime FromArchive(const CArchiveDateTime& date) {
    // A status outside the three known ones is kept as invalid.
    COleDateTime::DateTimeStatus status = COleDateTime::invalid;
    if (date.Status == CArchiveDateTime::Valid)
        status = COleDateTime::valid;
    else if (date.Status == CArchiveDateTime::Null)
        status = COleDateTime::null;
    return COleDateTime(date.Value, status);
}

// Dates go through ToArchive, Flags is reinterpreted as a signed 32-bit value, and Tags is reduced
// to its list of ids.
Records::CBookmarkRecord ToRecord(const CBookmark& b) {
    Records::CBookmarkRecord r;
    r.Name = b.Name;
    r.Url = b.Url();
    r.Comment = b.Comment;
    r.Notes = b.Notes;
    r.Visits = b.Visits;
    r.Rating = b.Rating;
    r.DateAdded = ToArchive(b.DateAdded);
    r.LastVisit = ToArchive(b.LastVisit);
    r.Highlight = b.Highlight;
    r.CustomOrder = b.CustomOrder;
    r.Flags = static_cast<qint32>(b.Flags);
    r.TabCount = b.TabCount;
    r.Browser = b.Browser;
    r.CheckScore = b.CheckScore;
    r.CheckDate = ToArchive(b.CheckDate);
    r.Security = b.Security;
    r.UserName = b.UserName;
    r.PasswordData = b.PasswordData;
    r.CustomTextData = b.CustomTextData;
    r.Tags = b.Tags.Ids;
    r.Keyword = b.Keyword;
    r.Description = b.Description;
    return r;
}

// The record is taken by value so its strings and byte arrays can be moved out; ReadItemObject
// passes it with std::move.
void FromRecord(Records::CBookmarkRecord r, CBookmark& b) {
    b.Name = std::move(r.Name);
    b.InitUrl(std::move(r.Url));
    b.Comment = std::move(r.Comment);
    b.Notes = std::move(r.Notes);
    b.Visits = r.Visits;
    b.Rating = r.Rating;
    b.DateAdded = FromArchive(r.DateAdded);
    b.LastVisit = FromArchive(r.LastVisit);
    b.Highlight = r.Highlight;
    b.CustomOrder = r.CustomOrder;
    // The signed and unsigned casts keep all 32 bits, so a flag word with the top bit set is
    // stored as a negative number and read back unchanged.
    b.Flags = static_cast<quint32>(r.Flags);
    b.TabCount = r.TabCount;
    b.Browser = r.Browser;
    b.CheckScore = r.CheckScore;
    b.CheckDate = FromArchive(r.CheckDate);
    b.Security = r.Security;
    b.UserName = std::move(r.UserName);
    b.PasswordData = std::move(r.PasswordData);
    b.CustomTextData = std::move(r.CustomTextData);
    b.Tags.Ids = std::move(r.Tags);
    b.Keyword = std::move(r.Keyword);
    b.Description = std::move(r.Description);
}

// Both booleans are written as 0 or 1; SortFlags carries only the sort direction here.
Records::CFolderFields ToFields(const CFolder& f) {
    Records::CFolderFields r;
    r.Expanded = f.Expanded ? 1 : 0;
    r.Highlight = f.Highlight;
    r.CustomPosition = f.CustomPosition;
    r.SortColumn = f.SortColumn;
    r.SortFlags = f.SortAscending ? 1 : 0;
    r.Name = f.Name;
    r.Comment = f.Comment;
    return r;
}

// Any non-zero Expanded counts as expanded; the direction comes from the record's SortAscending(),
// the counterpart of the 0 or 1 that ToFields writes into SortFlags.
void FromFields(const Records::CFolderFields& r, CFolder& f) {
    f.Expanded = r.Expanded != 0;
    f.Highlight = r.Highlight;
    f.CustomPosition = r.CustomPosition;
    f.SortColumn = r.SortColumn;
    f.SortAscending = r.SortAscending();
    f.Name = r.Name;
    f.Comment = r.Comment;
}

// Colours and flag words are cast to signed for the record; FontFace is stored under the record's
// FontName.
Records::CHighlightRecord ToRecord(const CHighlightItem& h) {
    Records::CHighlightRecord r;
    r.Id = h.Id;
    r.Background = static_cast<qint32>(h.BackColor);
    r.Text = static_cast<qint32>(h.TextColor);
    r.SetFlags = static_cast<qint32>(h.SetFlags);
    r.StyleFlags = static_cast<qint32>(h.Style);
    r.Name = h.Name;
    r.FontName = h.FontFace;
    return r;
}

// Refresh runs last so that it sees every field already copied.
void FromRecord(const Records::CHighlightRecord& r, CHighlightItem& h) {
    h.Id = r.Id;
    h.BackColor = static_cast<quint32>(r.Background);
    h.TextColor = static_cast<quint32>(r.Text);
    h.SetFlags = static_cast<quint32>(r.SetFlags);
    h.Style = static_cast<quint32>(r.StyleFlags);
    h.Name = r.Name;
    h.FontFace = r.FontName;
    h.Refresh();
}

// Folder is copied as the same pointer; the criteria record does not own it.
CSearchCriteria ToCriteria(const CFindCriteria& f) {
    CSearchCriteria c;
    c.FindFlags = static_cast<qint32>(f.FindFlags);
    c.StartOver = f.StartOver;
    c.MinRating = f.RatingMin;
    c.MaxRating = f.RatingMax;
    c.MinVisits = f.VisitsMin;
    c.MaxVisits = f.VisitsMax;
    c.AddedFrom = ToArchive(f.AddedFrom);
    c.AddedTo = ToArchive(f.AddedTo);
    c.VisitedFrom = ToArchive(f.VisitedFrom);
    c.VisitedTo = ToArchive(f.VisitedTo);
    c.SearchFolder = f.Folder;
    c.SearchText = f.Text;
    return c;
}

// Dates go back through FromArchive; Folder receives the pointer held in the record.
void FromCriteria(const CSearchCriteria& c, CFindCriteria& f) {
    f.FindFlags = static_cast<quint32>(c.FindFlags);
    f.StartOver = c.StartOver;
    f.RatingMin = c.MinRating;
    f.RatingMax = c.MaxRating;
    f.VisitsMin = c.MinVisits;
    f.VisitsMax = c.MaxVisits;
    f.AddedFrom = FromArchive(c.AddedFrom);
    f.AddedTo = FromArchive(c.AddedTo);
    f.VisitedFrom = FromArchive(c.VisitedFrom);
    f.VisitedTo = FromArchive(c.VisitedTo);
    f.Folder = c.SearchFolder;
    f.Text = c.SearchText;
}

// Null entries are skipped, and bookmarks are adopted before subfolders, each in list order. Adopt
// may throw on any entry.
void AdoptInto(CArchiveReader& ar, CFolder& folder, const QList<CBookmark*>& items,
               const QList<CFolder*>& folders) {
    QList<CBookmark*> bookmarks;
    bookmarks.reserve(items.size());
    QList<CFolder*> subfolders;
    subfolders.reserve(folders.size());
    try {
        for (CBookmark* item : items)
            if (item)
                bookmarks.append(ar.Adopt(item));
        for (CFolder* sub : folders)
            if (sub)
                subfolders.append(ar.Adopt(sub));
    } catch (...) {
        // Adopted entries belong to the folder even when a later one is refused.
        folder.AdoptBookmarks(bookmarks);
        // The entries adopted so far are handed over before the exception is rethrown, so each
        // object the reader accepted gets an owner.
        folder.AdoptFolders(subfolders);
        // A bare throw rethrows the original exception unchanged.
        throw;
    }
    // On success the folder receives both lists in the order they were read.
    folder.AdoptBookmarks(bookmarks);
    folder.AdoptFolders(subfolders);
}

namespace {

// Writes the folder's fields followed by its bookmark and subfolder lists.
void WriteFolderObject(CArchiveWriter& ar, const CFolder& f) {
    Records::WriteFolder(ar, ToFields(f), f.Bookmarks, f.Folders);
}

void ReadFolderObject(CArchiveReader& ar, CFolder& f) {
    Records::CFolderRecord<CBookmark, CFolder> record;
    // Fields the stored layout lacks keep the defaults of a new folder.
    record.Fields = ToFields(f);
    // The stored class version selects the folder layout, so files written by older versions read
    // with their own field set.
    Records::ReadFolder(ar, Records::FolderLayoutFor(ar.StoredClassVersion()), record);
    FromFields(record.Fields, f);
    // Children are adopted only after FromFields, once the folder's own fields are complete.
    AdoptInto(ar, f, record.Bookmarks, record.Folders);
}

void WriteItemObject(CArchiveWriter& ar, const CBookmark& b) {
    Records::WriteBookmark(ar, ToRecord(b));
}

void ReadItemObject(CArchiveReader& ar, CBookmark& b) {
    // Fields the stored version lacks keep the defaults of a new bookmark.
    Records::CBookmarkRecord record = ToRecord(b);
    Records::ReadBookmark(ar, ar.StoredClassVersion(), record);
    // The record is moved so its strings and byte arrays are not copied a second time.
    FromRecord(std::move(record), b);
}

void WriteTagObject(CArchiveWriter& ar, const CTagItem& t) {
    Records::WriteTag(ar, Records::CTagRecord{t.Id, t.Name});
}

// The record starts from the tag's current Id and Name, so a stored version without one of them
// keeps it.
void ReadTagObject(CArchiveReader& ar, CTagItem& t) {
    Records::CTagRecord record{t.Id, t.Name};
    Records::ReadTag(ar, ar.StoredClassVersion(), record);
    t.Id = record.Id;
    t.Name = record.Name;
}

void WriteHighlightObject(CArchiveWriter& ar, const CHighlightItem& h) {
    Records::WriteHighlight(ar, ToRecord(h));
}

// Seeding from the current item keeps its values for fields the stored version lacks; FromRecord
// then refreshes it.
void ReadHighlightObject(CArchiveReader& ar, CHighlightItem& h) {
    Records::CHighlightRecord record = ToRecord(h);
    Records::ReadHighlight(ar, ar.StoredClassVersion(), record);
    FromRecord(record, h);
}

// The record is templated on CFolder because its criteria hold a folder pointer, not a folder
// copy.
void WriteSavedSearchObject(CArchiveWriter& ar, const CSavedSearchItem& s) {
    Records::CSavedSearchRecord<CFolder> record;
    record.Id = s.Id;
    record.Name = s.Name;
    record.Criteria = ToCriteria(s.Finder);
    Records::WriteSavedSearch(ar, record);
}

void ReadSavedSearchObject(CArchiveReader& ar, CSavedSearchItem& s) {
    Records::CSavedSearchRecord<CFolder> record;
    record.Id = s.Id;
    record.Name = s.Name;
    // Criteria the stored version lacks keep the defaults of a new finder.
    record.Criteria = ToCriteria(s.Finder);
    // Id and Name are seeded too, so either one keeps its current value when the stored version
    // lacks it.
    Records::ReadSavedSearch(ar, ar.StoredClassVersion(), record);
    s.Id = record.Id;
    s.Name = record.Name;
    FromCriteria(record.Criteria, s.Finder);
    // The folder searched is a reference: it stays the reader's (or the tree's); the document
    // drops it when it is not part of the tree after the read.
}

// Each registration ties a class to its stored name, its current version, its writer and reader,
// and the Accepts predicate from Records.
CArchiveClassRegistry MakeRegistry() {
    CArchiveClassRegistry registry;
    registry.Register<CFolder>(Records::FolderClass, Records::FolderVersion, WriteFolderObject,
                               ReadFolderObject, Records::FolderAccepts);
    registry.Register<CBookmark>(Records::BookmarkClass, Records::BookmarkVersion, WriteItemObject,
                                 ReadItemObject, Records::BookmarkAccepts);
    registry.Register<CTagItem>(Records::TagClass, Records::TagVersion, WriteTagObject,
                                ReadTagObject, Records::TagAccepts);
    registry.Register<CHighlightItem>(Records::HighlightClass, Records::HighlightVersion,
                                      WriteHighlightObject, ReadHighlightObject,
                                      Records::HighlightAccepts);
    registry.Register<CSavedSearchItem>(Records::SavedSearchClass, Records::SavedSearchVersion,
                                        WriteSavedSearchObject, ReadSavedSearchObject,
                                        Records::SavedSearchAccepts);
    return registry;
}

} // namespace

// The function-local static is built once on the first call, with initialisation that C++ makes
// thread-safe, and the same registry is returned to every caller.
const CArchiveClassRegistry& Registry() {
    static const CArchiveClassRegistry registry = MakeRegistry();
    return registry;
}

} // namespace ModelArchive
